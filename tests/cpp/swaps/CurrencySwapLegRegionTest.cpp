// Cross-currency legs over negative, zero and high rates and negative coupons and margins: a
// fixed leg against its discounting sum, and a floating leg with both principal exchanges, which
// projects continuously compounded period rates and adds the margin.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "kez/swaps/CurrencySwapLeg.hpp"
#include "support/Expect.hpp"
#include "swaps/SwapFixtures.hpp"
#include "swaps/XccyFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace currency_swap_leg_region_test {

using namespace kez_test;
using kez::CurrencySwapLeg;

namespace {

struct LegRegion {
    const char* name;
    double coupon; // fixed coupon, or the floating margin
    double z;      // flat continuous curve rate
};

std::ostream& operator<<(std::ostream& os, const LegRegion& r) { return os << r.name; }

class CurrencyLegRegion : public ::testing::TestWithParam<LegRegion> {};

TEST_P(CurrencyLegRegion, FixedLegIsItsDiscountingSum) {
    const LegRegion& r = GetParam();
    const double N = 1e6;
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    const kez::YieldCurve curve = flatCurve(kXccyRef, r.z);
    const auto build = [&] {
        return CurrencySwapLeg(kXccyRef, kXccyStart, kXccyEnd, kez::Date(), 1, N, r.coupon, curve, curve,
                               kez::Calendar(), kez::Quarterly, kez::ModifiedFollowing, dc, kez::Quarterly,
                               kez::ModifiedFollowing, dc, true, true);
    };
    // Negative coupons (negative-rate markets) are discounted like any other.
    const CurrencySwapLeg leg = build();
    const std::vector<kez::Date> q = xccyQuarterEnds();
    double npv = -N * flatDf(r.z, kXccyRef, q[0]);
    for (std::size_t i = 1; i < q.size(); ++i)
        npv += N * (r.coupon * act365(q[i - 1], q[i]) + (i + 1 == q.size() ? 1.0 : 0.0)) * flatDf(r.z, kXccyRef, q[i]);
    ASSERT_TRUE(std::isfinite(leg.NPV()));
    EXPECT_NEAR(leg.NPV(), npv, 1e-8 * N);
}

TEST_P(CurrencyLegRegion, FloatingLegIsItsProjectedCouponsAndExchanges) {
    const LegRegion& r = GetParam();
    const double N = 1e6;
    const kez::CurrencySwapLegPtr leg = kez::XCurrencySwap::BuildLeg(
        kXccyRef, kXccyStart, kXccyEnd, kez::Date(), N, 1, floatingTemplate(r.coupon, r.z, r.z), true, true, nullptr);
    // The leg's index is quoted continuously compounded; a period pays the curve's growth, so its
    // coupon before the margin is N (DF(start) / DF(end) - 1); the margin accrues on Act/360.
    const std::vector<kez::Date> q = xccyQuarterEnds();
    double npv = -N * flatDf(r.z, kXccyRef, q[0]) + N * flatDf(r.z, kXccyRef, q.back());
    for (std::size_t i = 1; i < q.size(); ++i) {
        const double df0 = flatDf(r.z, kXccyRef, q[i - 1]), df1 = flatDf(r.z, kXccyRef, q[i]);
        npv += N * (df0 / df1 - 1.0 + r.coupon * (q[i] - q[i - 1]) / 360.0) * df1;
    }
    ASSERT_TRUE(std::isfinite(leg->NPV()));
    EXPECT_NEAR(leg->NPV(), npv, 1e-8 * N);
}

INSTANTIATE_TEST_SUITE_P(Regions, CurrencyLegRegion,
                         ::testing::Values(LegRegion{"ordinary", 0.04, 0.03}, LegRegion{"negativeRates", 0.0, -0.0075}, LegRegion{"negativeMargin", -0.005, -0.0075},
                                           LegRegion{"deeplyNegative", -0.02, -0.03}, LegRegion{"zero", 0.0, 0.0},
                                           LegRegion{"negativeCouponPositiveRate", -0.01, 0.02},
                                           LegRegion{"high", 0.25, 0.3}));

} // namespace

}  // namespace currency_swap_leg_region_test
}  // namespace
