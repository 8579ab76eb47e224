// Single-currency spread curves over negative, zero and positive base rates with negative,
// zero and positive spreads: the spread curve over a flat base must come back as their sum.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <ostream>

#include "kez/curves/SingleCurrencySpreadCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "support/Expect.hpp"
#include "swaps/BasisFixtures.hpp"

using namespace kez_test;
using kez::YieldCurvePtr;

namespace {

const kez::Date kRef = ymd(2025, 1, 15);

struct SpreadRegion {
    const char* name;
    double rate, spread;
    int variable; // 5: spread over the underlying curve; 1: the solved curve's own rates
};

std::ostream& operator<<(std::ostream& os, const SpreadRegion& r) { return os << r.name; }

class SpreadCurveRegion : public ::testing::TestWithParam<SpreadRegion> {};

TEST_P(SpreadCurveRegion, FlatSpreadOverAFlatRateIsTheirSum) {
    const SpreadRegion& p = GetParam();
    const YieldCurvePtr market = flatCurvePtr(kRef, p.rate), target = flatCurvePtr(kRef, p.rate + p.spread);
    auto set = boost::make_shared<kez::CalibrationSet>();
    for (int y = 1; y <= 10; ++y) {
        BasisTerms terms;
        terms.end = ymd(2025 + y, 1, 15);
        auto swap = boost::make_shared<kez::BasisSwap>(terms.build());
        swap->m_tenor = kez::Period(y, kez::Years);
        swap->Quote(swap->FairValue(target, market, market, market, 1.0));
        set->add(swap);
    }
    const auto curve = boost::make_shared<kez::SingleCurrencySpreadCurve>(
        kRef, set, p.variable == 5 ? market : YieldCurvePtr(), p.variable, 2, false, 1, YieldCurvePtr(), market,
        market, market, 0);
    const YieldCurvePtr solved = curve;
    for (const auto& swap : set->m_basisSwapObjects) {
        const double pv = swap->Price(solved, market, market, market, 1.0);
        ASSERT_TRUE(std::isfinite(pv));
        EXPECT_NEAR(pv, 0.0, 1e-8 * 1e6) << swap->Label();
    }
    const kez::DayCounter act365(kez::DayCounter::Act365Fixed);
    for (const kez::Date& d : {ymd(2025, 7, 15), ymd(2026, 1, 15), ymd(2029, 7, 1), ymd(2035, 1, 15)}) {
        const double z = curve->ZeroRate(d, act365, true, kez::Continuous);
        EXPECT_NEAR(z, p.rate + p.spread, 1e-9) << d.ToISOString();
        EXPECT_NEAR(curve->DiscountFactor(d), std::exp(-(p.rate + p.spread) * (d - kRef) / 365.0), 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, SpreadCurveRegion,
                         ::testing::Values(SpreadRegion{"negativeSpread", 0.03, -0.004, 5},
                                           SpreadRegion{"negativeSpreadOwnRates", 0.03, -0.004, 1},
                                           SpreadRegion{"bothNegative", -0.005, -0.002, 5},
                                           SpreadRegion{"bothNegativeOwnRates", -0.005, -0.002, 1},
                                           SpreadRegion{"zeroRateNegativeSpread", 0.0, -0.01, 5},
                                           SpreadRegion{"spreadCrossesZero", 0.002, -0.006, 5},
                                           SpreadRegion{"zeroSpread", 0.02, 0.0, 5},
                                           SpreadRegion{"deeplyNegative", -0.02, -0.01, 5}));

} // namespace
