/*
 * Checks which side of a bid/ask forward curve a forward is valued on, and how its value, price
 * and delta follow from that. The parameterised test runs pairs of quote side and direction, and
 * the last test covers the fallbacks for an empty discount curve and an unknown side name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/options/FXForward2.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Period.hpp"

namespace {

using kez::Date;

const Date kRef(15, 1, 2025);
const Date kDelivery(15, 7, 2025);

kez::FXForwardPointsCurve2 pointsCurve() {
    // Spots 7.0 and 7.2 give the mid of 7.1 used below. Ten points over 10000 add 0.001.
    return kez::FXForwardPointsCurve2(kRef, 7.0, {10, 20}, 7.2, {12, 24}, {kez::Period("1M"), kez::Period("1Y")}, 2,
                                      kez::Calendar(), 10000, 1);
}

kez::YieldCurve flat(double r) {
    return kez::YieldCurve(kRef, {Date(15, 1, 2026), Date(15, 1, 2030)}, {r, r}, kez::Continuous, 1, 2);
}

// (quote side, buy/sell) -> which outright the market value and the mirror price use.
struct SideCase {
    int side, buySell;
    bool valuesAtAsk;
};

class FXForward2Sides : public ::testing::TestWithParam<SideCase> {};

TEST_P(FXForward2Sides, MarketValueAndMirrorPriceTakeOppositeOutrights) {
    const SideCase c = GetParam();
    const auto curve = pointsCurve();
    const auto discount = flat(0.03);
    const kez::FXForward2 f(7.1, curve, discount, kDelivery, c.buySell, 2.0, c.side);
    const double bid = curve.FXForwardOutright(kDelivery, "BID"), ask = curve.FXForwardOutright(kDelivery, "ASK");
    const double df = discount.DiscountFactor(kDelivery);
    // The ask applies when side and direction are both 1 or both -1. Any other pair listed,
    // including sides 0 and 7, falls to the bid.
    const double at = c.valuesAtAsk ? ask : bid, mirror = c.valuesAtAsk ? bid : ask;
    // The strike 7.1 lies between the outrights, near 7.00 and 7.20, so the wrong side would flip
    // the sign.
    EXPECT_DOUBLE_EQ(f.MarketValue(true), (at - 7.1) * c.buySell * 2.0);
    EXPECT_DOUBLE_EQ(f.MarketValue(false), (at - 7.1) * c.buySell);
    EXPECT_DOUBLE_EQ(f.PV(true), f.MarketValue(true) * df);
    EXPECT_DOUBLE_EQ(f.Price(true), (mirror - 7.1) * -c.buySell * 2.0 * df);
}

INSTANTIATE_TEST_SUITE_P(Cases, FXForward2Sides,
                         ::testing::Values(SideCase{1, 1, true}, SideCase{-1, -1, true}, SideCase{1, -1, false},
                                           SideCase{-1, 1, false}, SideCase{0, 1, false}, SideCase{0, -1, false},
                                           SideCase{7, 1, false}));

TEST(FXForward2, CopiesItsCurvesAndReadsThemBack) {
    auto curve = pointsCurve();
    // The empty curve is a temporary that ends with this statement, so the calls below need the
    // forward to hold its own copy.
    const kez::FXForward2 f(7.1, curve, kez::YieldCurve(), kDelivery, 1, 1e6, -1);
    // A discount curve without pillars discounts nothing.
    EXPECT_EQ(f.DiscountFactor(), 1.0);
    EXPECT_EQ(f.PV(true), f.MarketValue(true));
    EXPECT_DOUBLE_EQ(f.MidSpot(), 7.1);
    // An unrecognised side name gives the mid.
    EXPECT_DOUBLE_EQ(f.Forward("XYZ"), curve.FXForwardOutright(kDelivery, "MID"));
    EXPECT_DOUBLE_EQ(f.Forward("BID"), f.BidOutright());
    EXPECT_EQ(f.Delta(false, false), 1.0);
    EXPECT_EQ(f.Delta(false, true), 1e6);
    // The first flag turns the delta into an amount at the mid spot: 1e6 x 7.1.
    EXPECT_DOUBLE_EQ(f.Delta(true, true), 1e6 * 7.1);
}

} // namespace
