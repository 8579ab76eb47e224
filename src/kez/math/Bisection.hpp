#pragma once

// Bisection for f(x) = target on [m_lowerBound, m_upperBound], f a member function of the owner.
// Failures are thrown as bare texts; what f throws passes through unchanged.

#include <cmath>
#include <cstdint>
#include <limits>

#include "kez/math/SolvedMember.hpp"

namespace kez {

template <class Owner>
class Bisection {
public:
    using Function = typename SolvedMember<Owner>::type;

    Bisection(Owner* owner, Function function) : m_owner(owner), m_function(function) {}

    // A point x of the domain where f(x) - target changes sign within m_accuracy (absolute, on x):
    // the end of the last bracket at which f(x) - target <= 0.
    double Solve(double target) {
        if (!m_domainSet) throw "Bisection: Domain is not set";
        if (!m_owner || !m_function) throw "Bisection: no function to solve";
        m_iterations = 0;
        const double gl = (m_owner->*m_function)(m_lowerBound) - target;
        const double gu = (m_owner->*m_function)(m_upperBound) - target;
        // Signs, not the product: a product of two tiny values underflows to 0, and a NaN at an end
        // brackets nothing.
        if (!((gl < 0.0 && gu > 0.0) || (gl > 0.0 && gu < 0.0))) throw "Bisection: root must be bracketed";
        double root, dx, groot;
        if (gl < 0.0) {
            root = m_lowerBound;
            dx = m_upperBound - m_lowerBound;
            groot = gl;
        } else {
            root = m_upperBound;
            dx = m_lowerBound - m_upperBound;
            groot = gu;
        }
        for (std::int32_t i = 0; i < m_maxIterations; ++i) {
            dx *= 0.5;
            const double mid = root + dx;
            const double gm = (m_owner->*m_function)(mid) - target;
            // A NaN inside the bracket would be read as positive and steer the search blindly.
            if (std::isnan(gm)) throw "Bisection: function value is not a number";
            if (gm <= 0.0) {
                root = mid;
                groot = gm;
            }
            if (std::fabs(dx) < m_accuracy || gm == 0.0) {
                m_iterations = i;
                // A sign change at a pole or a jump is no root.
                if (!(std::fabs(groot) <= m_valueAccuracy) || std::isinf(groot))
                    throw "Bisection: no root where the function changes sign";
                return root;
            }
        }
        throw "Bisection: too many bisections";
    }

    Owner* m_owner;
    Function m_function;
    double m_lowerBound = 0.0;
    double m_upperBound = 0.0;
    bool m_domainSet = false;
    double m_accuracy = 1e-8;
    std::int32_t m_maxIterations = 100;
    std::int32_t m_iterations = 0;
    std::int32_t m_evaluationLimit = 10000; // read by neither method
    // Largest |f(x) - target| accepted at the returned point; callers that know f's scale set it.
    double m_valueAccuracy = std::numeric_limits<double>::infinity();
};

} // namespace kez
