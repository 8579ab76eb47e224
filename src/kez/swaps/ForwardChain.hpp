#pragma once

#include <cmath>

#include "kez/curves/YieldCurve.hpp"

namespace kez {
namespace detail {

// Forward rates of one curve over a run of periods where each usually starts where the last one
// ended: the discount factor at a shared date is read once. The rates are those of
// YieldCurve::ForwardRate, which is called itself where they do not come from the discount
// factors (spline tables) or where it is to raise its error (compounding without a frequency).
class ForwardChain {
public:
    ForwardChain(const YieldCurve& curve, bool compounded, Frequency frequency)
        : m_curve(curve), m_compounded(compounded), m_frequency(frequency),
          m_direct(curve.m_interpolationMethod != 9 && !(compounded && (frequency == Once || frequency == NoFrequency))) {}

    double operator()(const Date& from, const Date& to, const DayCounter& dayCounter) {
        if (!m_direct) return m_curve.ForwardRate(from, to, dayCounter, m_compounded, m_frequency);
        const double dfFrom = m_has && from == m_last ? m_lastFactor : m_curve.DiscountFactor(from);
        const double dfTo = m_curve.DiscountFactor(to);
        m_last = to;
        m_lastFactor = dfTo;
        m_has = true;
        return fromFactors(dfFrom, dfTo, from, to, dayCounter);
    }

    // Whether the rates come from the discount factors alone (else from ForwardRate).
    bool direct() const { return m_direct; }
    // The rate of a direct chain from the discount factors at its two dates.
    double fromFactors(double dfFrom, double dfTo, const Date& from, const Date& to,
                       const DayCounter& dayCounter) const {
        const double F = dfFrom / dfTo;
        const double tau = dayCounter.YearFraction(from, to);
        if (tau == 0.0) return 0.0;
        if (!m_compounded) return (F - 1.0) / tau;
        if (m_frequency == Continuous) return std::log(F) / tau;
        const double f = static_cast<double>(m_frequency);
        return (std::pow(F, 1.0 / (f * tau)) - 1.0) * f;
    }

private:
    const YieldCurve& m_curve;
    bool m_compounded;
    Frequency m_frequency;
    bool m_direct;
    bool m_has = false;
    Date m_last;
    double m_lastFactor = 0.0;
};

} // namespace detail
} // namespace kez
