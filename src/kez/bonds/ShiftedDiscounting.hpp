#pragma once

#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// Discount factors of a yield curve whose zero rates are shifted by a constant, read without
// touching the curve: the curve keeps whatever spread it carries, and several bonds with
// different spreads can price on one curve at the same time. With a shift of 0 every answer is
// the curve's own.
class ShiftedDiscounting {
public:
    // The curve's own tolerance for two equal times: the factor between them is 1.
    static constexpr double kSameTime = 1e-10;

    ShiftedDiscounting(const YieldCurve& curve, double shift) : m_curve(curve), m_shift(shift) {}

    const YieldCurve& curve() const { return m_curve; }
    double shift() const { return m_shift; }

    // At a time in years from the curve's reference date.
    double DiscountFactor(double t) const;
    // Between two times: the later one's factor over the earlier one's, 1 for equal times.
    double DiscountFactor(double t1, double t2) const;
    double DiscountFactor(const Date& date) const;
    double DiscountFactor(const Date& date1, const Date& date2) const;
    // The curve's year fraction of a date from its reference date.
    double Time(const Date& date) const;

private:
    const YieldCurve& m_curve;
    double m_shift;
};

} // namespace kez
