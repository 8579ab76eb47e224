#pragma once

#include <boost/make_shared.hpp>

#include <cmath>
#include <map>
#include <vector>

#include "kez/swaps/VanillaSwap.hpp"
#include "swaps/LegFixtures.hpp"

namespace kez_test {

// A convention whose legs telescope on one curve: quarterly both legs, Act/365F everywhere,
// a 3M index fixed in advance without lag, simple forwards, no payment lag, no margin.
inline kez::RateConvention plainConvention() {
    kez::RateConvention c;
    c.swapStartLag = 0;
    c.fixedFrequency = kez::Quarterly;
    c.floatFrequency = kez::Quarterly;
    c.fixedDayCount = kez::DayCounter(kez::DayCounter::Act365Fixed);
    c.floatDayCount = kez::DayCounter(kez::DayCounter::Act365Fixed);
    c.fixingDayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    c.fixingIndexTenor = kez::Period("3M");
    c.fixingMethod = 1;
    c.fixInAdvance = true;
    c.fixDaysBackward = 0;
    c.floatCompounding = false;
    c.floatCompoundingFrequency = kez::NoFrequency;
    c.forwardRateCompoundingFrequency = kez::NoFrequency;
    c.fixedPaymentDateAdjuster = kez::ModifiedFollowing;
    c.fixedResetDateAdjuster = kez::ModifiedFollowing;
    c.floatPaymentDateAdjuster = kez::ModifiedFollowing;
    c.floatResetDateAdjuster = kez::ModifiedFollowing;
    c.fixingDateAdjuster = kez::ModifiedFollowing;
    c.marginBps = 0.0;
    return c;
}

// A two-year swap paying 4 % from 2025-01-15 on a flat curve of rate z, dated at its start.
inline kez::VanillaSwap plainSwap(double z, double coupon = 0.04, int payReceive = -1,
                                  const kez::Date& end = ymd(2027, 1, 15),
                                  const kez::RateConvention& c = plainConvention()) {
    const kez::Date start = ymd(2025, 1, 15);
    const kez::YieldCurve curve = flatCurve(start, z);
    return kez::VanillaSwap(start, start, end, payReceive, c, coupon, 1e6, curve, curve, curve, kez::Calendar(), {});
}

// The quarter ends of the plain swap (weekends only; none of these falls on a weekend).
inline std::vector<kez::Date> plainQuarterEnds() {
    return {ymd(2025, 1, 15), ymd(2025, 4, 15), ymd(2025, 7, 15), ymd(2025, 10, 15), ymd(2026, 1, 15),
            ymd(2026, 4, 15), ymd(2026, 7, 15), ymd(2026, 10, 15), ymd(2027, 1, 15)};
}

// Sum of tau_i DF(e_i), tau Act/365F, DF of a flat continuous rate z from the first date.
inline double flatAnnuity(double z, const std::vector<kez::Date>& dates) {
    double a = 0.0;
    for (std::size_t i = 1; i < dates.size(); ++i)
        a += act365(dates[i - 1], dates[i]) * flatDf(z, dates.front(), dates[i]);
    return a;
}

} // namespace kez_test
