#pragma once

#include <boost/make_shared.hpp>

#include "kez/swaps/BasisSwap.hpp"
#include "swaps/LegFixtures.hpp"

namespace kez_test {

// The terms of a two-year basis swap from 2025-01-15 on a weekends-only calendar: 1m notional,
// Act/365F on both legs, modified following, no known fixings, fixing in advance without lag.
struct BasisTerms {
    kez::Date settlement = ymd(2025, 1, 15);
    kez::Date start = ymd(2025, 1, 15);
    kez::Date end = ymd(2027, 1, 15);
    double notional = 1e6;
    kez::Frequency baseFrequency = kez::Quarterly;
    kez::Frequency termFrequency = kez::Quarterly;
    double baseMargin = 0.0;
    double termMargin = 0.0;
    int baseCompounding = 0;

    kez::BasisSwap build() const {
        const auto cal = boost::make_shared<kez::Calendar>();
        const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
        return kez::BasisSwap(settlement, start, end, baseMargin, cal, baseFrequency, dc, termFrequency, dc, nullptr,
                              baseCompounding, 0, notional, -100.0, -100.0, -100.0, -100.0, kez::ModifiedFollowing,
                              kez::ModifiedFollowing, false, false, termMargin, true, 0, 0, cal, cal, true, 0, 0, cal,
                              cal, 0, 0);
    }
};

} // namespace kez_test
