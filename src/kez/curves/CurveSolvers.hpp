#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/math/Statistics.hpp"

namespace kez {

class BootstrappedCurve;

// One-dimensional Newton search with central differences of +-10 % of x, bound to a member
// function of an object.
template <typename Object>
class Newton {
public:
    using Function = double (Object::*)(double);

    Newton(Object& object, Function function, double tolerance)
        : m_object(&object), m_function(function), m_tolerance(tolerance) {}

    // The root of f, from the guess: steps until one is below 1e-10.
    double solve(double guess) const {
        double x = guess;
        if (std::fabs(x) <= 1e-10) x += 0.1;
        for (int i = 0; i < 1000; ++i) {
            const double fx = f(x);
            const double slope = (f(1.1 * x) - f(0.9 * x)) / (0.2 * x);
            const double step = fx / slope;
            // A non-finite step never recovers; fail at once rather than after 1000 rounds.
            if (!std::isfinite(step)) break;
            x -= step;
            if (std::fabs(step) < 1e-10) return x;
        }
        KEZ_FAIL_IN("Newton::solve", "Newton: cannot calibrate");
    }

    // The x at which f equals the target. Steps that repeat themselves end the search only when
    // they are also small or the target is met: equal large steps are a stall, not convergence.
    double solve(double guess, double target) const {
        double x = guess;
        if (std::fabs(x) < 1e-10) x += 0.1;
        std::vector<double> steps;
        for (int i = 0; i < 1000; ++i) {
            const double fx = f(x);
            const double step = (fx - target) / ((f(1.1 * x) - f(0.9 * x)) / (0.2 * x));
            steps.push_back(step);
            if (i > 4) {
                const std::vector<double> last(steps.end() - 4, steps.end());
                const bool small = std::fabs(step) < std::max(m_tolerance, 1e-9) || std::fabs(fx - target) < 1e-12;
                if (standardDeviation(last) < 1e-9 && small) return x;
            }
            if (!std::isfinite(step)) break;
            x -= step;
            if (std::fabs(step) < m_tolerance) return x;
            if (std::fabs(x) < 1e-10) {
                if (i == 0)
                    x += 0.1;
                else
                    return x;
            }
        }
        throw "Newton: can not calibrate";
    }

private:
    double f(double x) const { return (m_object->*m_function)(x); }

    Object* m_object;
    Function m_function;
    double m_tolerance;
};

// Brent's method on a curve's scalar objective within a bracket. Failures are thrown as texts:
// the message, with " (must be bracketed)" or " (within bounds)" where they apply.
struct Brent {
    static double solve(BootstrappedCurve& curve, double guess, double lower, double upper, const std::string& message,
                        double bound);
};

// Damped multi-dimensional Newton on a curve's vector objective, with a forward-difference
// Jacobian rebuilt at every iteration.
struct NewtonGlobal {
    static std::vector<double> solve(BootstrappedCurve& curve, std::vector<double> x, unsigned maxIterations,
                                     double tolerance, double stepSize, bool relativeStep);
};

} // namespace kez
