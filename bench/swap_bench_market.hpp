// The one-curve market and the annual-against-quarterly convention the swap benchmarks value on.
#pragma once

#include "kez/curves/YieldCurve.hpp"
#include "kez/swaps/RateConvention.hpp"

#include <boost/make_shared.hpp>

#include <vector>

namespace bench_swap_market {

inline const kez::Date kVal(15, 1, 2025);

// A flat curve on the key tenors from 3M to 30Y, Act/360.
inline boost::shared_ptr<kez::YieldCurve> keyPillarCurve(double rate) {
    const std::vector<kez::Period> pillars = {kez::Period("3M"), kez::Period("6M"), kez::Period("1Y"),
                                              kez::Period("2Y"), kez::Period("5Y"), kez::Period("10Y"),
                                              kez::Period("30Y")};
    return boost::make_shared<kez::YieldCurve>(kVal, pillars, std::vector<double>(pillars.size(), rate),
                                               kez::NoFrequency, 0, 2, kez::Calendar(),
                                               kez::DayCounter(kez::DayCounter::Act360), kez::Date());
}

// Fixed 30/360 against a simple floating Act/360 leg fixed in advance on the given index.
inline kez::RateConvention convention(kez::Frequency fixedFrequency = kez::Annual,
                                      kez::Frequency floatFrequency = kez::Quarterly, const char* index = "3M") {
    kez::RateConvention c;
    c.swapStartLag = 0;
    c.fixedFrequency = fixedFrequency;
    c.floatFrequency = floatFrequency;
    c.fixedDayCount = kez::DayCounter(kez::DayCounter::Thirty360);
    c.floatDayCount = kez::DayCounter(kez::DayCounter::Act360);
    c.fixingDayCounter = kez::DayCounter(kez::DayCounter::Act360);
    c.fixingIndexTenor = kez::Period(index);
    c.fixingMethod = 1;
    c.fixInAdvance = true;
    c.fixDaysBackward = 0;
    c.floatCompounding = false;
    c.floatCompoundingFrequency = kez::NoFrequency;
    c.forwardRateCompoundingFrequency = kez::NoFrequency;
    c.marginBps = 0.0;
    return c;
}

} // namespace bench_swap_market
