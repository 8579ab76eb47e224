#pragma once

#include <cmath>

#include "kez/curves/YieldCurve.hpp"

namespace kez {
namespace detail {

// Forward rates of one curve over a run of periods where each usually starts where the last one
// ended: the discount factor at a shared date is read once. A leg pays its period's rate as simple
// interest r tau, so the rate is the simple one, (DF(from) / DF(to) - 1) / tau: a forward quoted
// with a compounding f pays (1 + r / f)^(f tau) - 1, which is the same growth. The index's
// compounding is still checked: compounding without a frequency raises in
// YieldCurve::ForwardRate, which also gives the rates of spline tables (not from discount factors).
class ForwardChain {
public:
    ForwardChain(const YieldCurve& curve, bool compounded, Frequency frequency)
        : m_curve(curve), m_compounded(compounded), m_frequency(frequency),
          m_direct(curve.m_interpolationMethod != 9 && !(compounded && (frequency == Once || frequency == NoFrequency))) {}

    double operator()(const Date& from, const Date& to, const DayCounter& dayCounter) {
        if (!m_direct) return m_curve.ForwardRate(from, to, dayCounter, m_compounded && !paidSimple(), m_frequency);
        const double dfFrom = m_has && from == m_last ? m_lastFactor : m_curve.DiscountFactor(from);
        const double dfTo = m_curve.DiscountFactor(to);
        m_last = to;
        m_lastFactor = dfTo;
        m_has = true;
        return fromFactors(dfFrom, dfTo, from, to, dayCounter);
    }

    // A spline table's rate is its own; otherwise a compounded index with a frequency pays simple.
    bool paidSimple() const {
        return m_curve.m_interpolationMethod != 9 && m_frequency != Once && m_frequency != NoFrequency;
    }
    // Whether the rates come from the discount factors alone (else from ForwardRate).
    bool direct() const { return m_direct; }
    // The rate of a direct chain from the discount factors at its two dates.
    double fromFactors(double dfFrom, double dfTo, const Date& from, const Date& to,
                       const DayCounter& dayCounter) const {
        return periodRate(dfFrom / dfTo, dayCounter.YearFraction(from, to));
    }

    // The simple rate that grows by F over tau.
    static double periodRate(double F, double tau) { return tau == 0.0 ? 0.0 : (F - 1.0) / tau; }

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
