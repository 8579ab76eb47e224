#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/Expect.hpp"
#include "swaps/SwapFixtures.hpp"

using namespace kez_test;
using kez::VanillaSwap;
using kez::YieldCurvePtr;

namespace {

struct RateCase {
    double z;
    double coupon;
    int years;
};

class FairRateOnOneCurve : public ::testing::TestWithParam<RateCase> {};

// On one curve the floating leg is worth DF(start) - DF(end) per unit of notional, so the fair
// rate is that over the fixed annuity; negative rates and long swaps follow the same formula.
TEST_P(FairRateOnOneCurve, IsDiscountFactorDropOverAnnuity) {
    const RateCase p = GetParam();
    const kez::Date start = ymd(2025, 1, 15);
    const kez::Date end = ymd(2025 + p.years, 1, 15);
    VanillaSwap swap = plainSwap(p.z, p.coupon, -1, end);
    // Quarter ends of the swap: the 15th is moved off weekends by modified following.
    const std::vector<kez::Date> ends = swap.FixedLegAccrEndDates();
    std::vector<kez::Date> dates{start};
    dates.insert(dates.end(), ends.begin(), ends.end());
    ASSERT_EQ(dates.back(), kez::Calendar().Adjust(end, kez::ModifiedFollowing));
    const double expected = (1.0 - flatDf(p.z, start, dates.back())) / flatAnnuity(p.z, dates);
    const YieldCurvePtr c = flatCurvePtr(start, p.z);
    EXPECT_NEAR(swap.FairValue(c, c, c, c), expected, 1e-10);
    // The swap solved back from its own value gives its coupon.
    EXPECT_NEAR(swap.CalculateSwapRateFromNPV(swap.NPV()), p.coupon, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Rates, FairRateOnOneCurve,
                         ::testing::Values(RateCase{0.03, 0.04, 2}, RateCase{-0.005, 0.0, 2}, RateCase{0.05, 0.01, 5},
                                           RateCase{0.02, 0.03, 50}));

} // namespace
