#pragma once

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kez/swaps/FixedLeg.hpp"
#include "kez/time/Calendar.hpp"

namespace kez_test {

inline kez::Date ymd(int y, int m, int d) { return kez::Date(d, m, y); }

// A curve of one continuously compounded zero rate z, times in days / 365, so that
// DF(d) = exp(-z (d - ref) / 365) at every date after the reference date.
inline kez::YieldCurve flatCurve(const kez::Date& ref, double z) {
    const kez::Date pillar(std::min(ref.SerialNumber() + 365, kez::Date::MaxSerial));
    kez::YieldCurve curve(ref, {pillar}, {z}, kez::Continuous, 1, 2);
    curve.m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return curve;
}

inline kez::YieldCurvePtr flatCurvePtr(const kez::Date& ref, double z) {
    return boost::make_shared<kez::YieldCurve>(flatCurve(ref, z));
}

inline double flatDf(double z, const kez::Date& ref, const kez::Date& d) {
    return d <= ref ? 1.0 : std::exp(-z * (d - ref) / 365.0);
}

inline double act365(const kez::Date& a, const kez::Date& b) { return (b - a) / 365.0; }
inline double act360(const kez::Date& a, const kez::Date& b) { return (b - a) / 360.0; }

// The terms of a fixed leg with plain defaults: receive, 1m notional, 4 % quarterly coupon,
// Act/365F, weekends-only calendar, modified following, no exchange, no amortisation.
struct FixedTerms {
    kez::Date reference = ymd(2025, 1, 15);
    kez::Date start = ymd(2025, 1, 15);
    kez::Date maturity = ymd(2027, 1, 15);
    kez::Date roll;
    int payReceive = 1;
    double notional = 1e6;
    double coupon = 0.04;
    double curveRate = 0.03;
    kez::Frequency frequency = kez::Quarterly;
    int paymentType = 0;
    std::vector<kez::Date> customDates;
    std::vector<double> periodRates;
    std::vector<double> amortization;
    bool endOfMonth = false, longStub = false, forward = true, adjustFirst = true, adjustLast = true;
    int exchange = 3;
    double balloon = 0.0;
    int balloonIsRatio = 0;
    kez::Date firstAmortization;
    int amortizationType = 0;

    kez::FixedLeg build() const {
        const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
        return kez::FixedLeg(reference, start, maturity, roll, payReceive, notional, coupon,
                             flatCurve(reference, curveRate), kez::Calendar(), frequency, kez::ModifiedFollowing, dc,
                             frequency, kez::ModifiedFollowing, dc, paymentType, customDates, periodRates,
                             amortization, endOfMonth, longStub, forward, adjustFirst, adjustLast, exchange, balloon,
                             balloonIsRatio, firstAmortization, amortizationType);
    }
};

} // namespace kez_test
