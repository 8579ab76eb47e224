// Cross-currency swaps with negative and zero rates in either currency: fixed against fixed by
// hand, and the par coupon and par spread that make them worth nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "kez/swaps/XCurrencySwap.hpp"
#include "support/Expect.hpp"
#include "swaps/XccyFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace x_currency_swap_region_test {

using namespace kez_test;
using kez::XCurrencySwap;

namespace {

const double kN = 1e6;

double fixedLegByHand(int s, double N, double c, double z) {
    const std::vector<kez::Date> q = xccyQuarterEnds();
    double v = -N * flatDf(z, kXccyRef, q.front()) + N * flatDf(z, kXccyRef, q.back());
    for (std::size_t i = 1; i < q.size(); ++i) v += N * c * act365(q[i - 1], q[i]) * flatDf(z, kXccyRef, q[i]);
    return s * v;
}

struct XccyRegion {
    const char* name;
    double baseCoupon, baseRate, termCoupon, termRate, fx;
};

std::ostream& operator<<(std::ostream& os, const XccyRegion& r) { return os << r.name; }

class XCurrencySwapRegion : public ::testing::TestWithParam<XccyRegion> {};

TEST_P(XCurrencySwapRegion, FixedFixedByHandAndAtPar) {
    const XccyRegion& r = GetParam();
    XCurrencySwap swap(kXccyRef, kXccyStart, kXccyEnd, kN, fixedTemplate(r.baseCoupon, r.baseRate),
                       fixedTemplate(r.termCoupon, r.termRate), 1, r.fx, true, true, 0.0);
    const double b = fixedLegByHand(1, kN, r.baseCoupon, r.baseRate);
    const double t = fixedLegByHand(-1, kN * r.fx, r.termCoupon, r.termRate);
    ASSERT_TRUE(std::isfinite(swap.NPV(false)));
    EXPECT_NEAR(swap.NPV(false), b + t / r.fx, 1e-6);
    EXPECT_NEAR(swap.NPV(true), b * r.fx + t, 1e-6);
    // The base coupon that balances the legs, by hand: -(t / fx + exchanges) over the annuity.
    const std::vector<kez::Date> q = xccyQuarterEnds();
    double annuity = 0.0;
    for (std::size_t i = 1; i < q.size(); ++i) annuity += kN * act365(q[i - 1], q[i]) * flatDf(r.baseRate, kXccyRef, q[i]);
    const double par = -(t / r.fx + fixedLegByHand(1, kN, 0.0, r.baseRate)) / annuity;
    if (par >= 0.0) {
        EXPECT_NEAR(swap.ParCoupon(true, false), par, 1e-12);
    }
}

TEST_P(XCurrencySwapRegion, FloatingBaseParSpreadRepricesToZero) {
    const XccyRegion& r = GetParam();
    const auto build = [&](double margin) {
        return XCurrencySwap(kXccyRef, kXccyStart, kXccyEnd, kN, floatingTemplate(margin, r.baseRate, r.baseRate),
                             fixedTemplate(r.termCoupon, r.termRate), -1, r.fx, true, true, 0.0);
    };
    XCurrencySwap swap = build(0.0);
    const double spread = swap.ParSpread(true, false);
    ASSERT_TRUE(std::isfinite(spread));
    EXPECT_NEAR(build(spread).NPV(false), 0.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Regions, XCurrencySwapRegion,
                         ::testing::Values(XccyRegion{"ordinary", 0.04, 0.03, 0.02, 0.01, 1.25},
                                           XccyRegion{"negativeTerm", 0.03, 0.03, 0.0, -0.0075, 1.1},
                                           XccyRegion{"negativeBase", 0.0, -0.005, 0.02, 0.025, 0.9},
                                           XccyRegion{"bothNegative", 0.0, -0.01, 0.0, -0.006, 130.0},
                                           XccyRegion{"zeroRates", 0.0, 0.0, 0.0, 0.0, 1.0}));

} // namespace

}  // namespace x_currency_swap_region_test
}  // namespace
