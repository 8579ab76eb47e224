#pragma once

// Secant iteration for f(x) = target whose slope comes from a relative step δ·x, f a member
// function of the owner. m_lowerBound holds the start point and is left at the last point tried.
// Failures are thrown as bare texts; what f throws passes through unchanged.

#include <cmath>
#include <cstdint>
#include <limits>

#include "kez/math/SolvedMember.hpp"

namespace kez {

template <class Owner>
class ModifiedSecant {
public:
    using Function = typename SolvedMember<Owner>::type;

    ModifiedSecant(Owner* owner, Function function) : m_owner(owner), m_function(function) {}

    // A point x whose next secant step moves by less than m_accuracy relative to the step's end.
    double Solve(double target) {
        if (!m_domainSet) throw "ModifiedSecant: Domain is not set";
        if (!m_owner || !m_function) throw "ModifiedSecant: no function to solve";
        double x = m_lowerBound;
        double g0 = 0.0;
        double next = step(x, target, g0);
        for (std::int32_t i = 1; i < m_maxIterations; ++i) {
            x = next;
            m_lowerBound = x;
            next = step(x, target, g0);
            m_iterations = i;
            if (std::fabs(next - x) / std::fabs(next) < m_accuracy) {
                if (!(std::fabs(g0) <= m_valueAccuracy) || std::isinf(g0)) throw "ModifiedSecant: not find root!";
                return x;
            }
        }
        throw "ModifiedSecant: not find root!";
    }

    Owner* m_owner;
    Function m_function;
    double m_lowerBound = 0.0;
    double m_upperBound = 0.0; // not read
    bool m_domainSet = false;
    double m_accuracy = 1e-8;
    std::int32_t m_maxIterations = 100;
    std::int32_t m_iterations = 0;
    std::int32_t m_evaluationLimit = 10000; // read by neither method
    double m_relativeStep = 0.01;
    // Largest |f(x) - target| accepted at the returned point; callers that know f's scale set it.
    double m_valueAccuracy = std::numeric_limits<double>::infinity();

private:
    // The secant estimate from x; g0 gets f(x) - target. A flat slope (a start at 0 among others)
    // or a value that is not a number leaves nowhere to step: the search ends there.
    double step(double x, double target, double& g0) {
        const double h = m_relativeStep * x;
        g0 = (m_owner->*m_function)(x) - target;
        const double g1 = (m_owner->*m_function)(x + h) - target;
        const double next = x - h * g0 / (g1 - g0);
        if (g1 == g0 || !std::isfinite(next)) throw "ModifiedSecant: not find root!";
        return next;
    }
};

} // namespace kez
