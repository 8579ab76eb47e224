#include "kez/bonds/ShiftedDiscounting.hpp"

#include <cmath>

namespace kez {

double ShiftedDiscounting::Time(const Date& date) const {
    return m_curve.m_dayCounter.YearFraction(m_curve.m_referenceDate, date);
}

double ShiftedDiscounting::DiscountFactor(double t) const {
    if (m_shift == 0.0 || t <= 0.0) return m_curve.DiscountFactor(t);
    // The shift adds to the zero rate in the compounding the curve quotes it in; fitted and
    // implied curves quote continuous rates whatever their variable says.
    const bool ownRates = !(m_curve.m_isParametricCurve && m_curve.m_parametricForm) && !m_curve.m_isImpliedCurve;
    if (ownRates && m_curve.m_interpolatedVariable == -1)
        return std::pow(1.0 + m_curve.InterpolatedValue(t) + m_shift, -t);
    if (ownRates && m_curve.m_interpolatedVariable == 0)
        return 1.0 / (1.0 + (m_curve.InterpolatedValue(t) + m_shift) * t);
    return m_curve.DiscountFactor(t) * std::exp(-m_shift * t);
}

double ShiftedDiscounting::DiscountFactor(double t1, double t2) const {
    if (std::fabs(t1 - t2) <= kSameTime) return 1.0;
    return t2 > t1 ? DiscountFactor(t2) / DiscountFactor(t1) : DiscountFactor(t1) / DiscountFactor(t2);
}

double ShiftedDiscounting::DiscountFactor(const Date& date) const { return DiscountFactor(Time(date)); }

double ShiftedDiscounting::DiscountFactor(const Date& date1, const Date& date2) const {
    return DiscountFactor(Time(date1), Time(date2));
}

} // namespace kez
