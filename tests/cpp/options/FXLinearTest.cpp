/*
 * Checks linear FX products and cross forward points against figures worked out by hand. The first
 * group covers a forward built from quotes or from curves, and a swap made of two such legs; the
 * second covers a plain forward that takes a market forward or derives one from spot and rates;
 * the last covers the points of a cross rate. Small helpers supply flat curves and a constant
 * points curve, so each expected number can be rebuilt from a few inputs. Refusals are tested next
 * to the values, mostly by exact message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/instruments/FXForward.hpp"
#include "kez/math/CrossForwardPoints.hpp"
#include "kez/options/FXForward.hpp"
#include "kez/options/FXSwap.hpp"
#include "support/Expect.hpp"

namespace {

using kez::Calendar;
using kez::Date;
using kez::DayCounter;
using kez_test::errorMessage;
using kez_test::thrownText;

const Date kRef(15, 1, 2025);
const Date kDelivery(15, 7, 2025); // 181 days after kRef
const double kT = 181.0 / 365.0;
const DayCounter kAct365(DayCounter::Act365Fixed);

// Only direction and delivery vary between tests. The points set the forward: the rates of 2% and
// 4% would by themselves imply about 7.03, not 7.125.
Experimental::FXForward quoted(std::int32_t buySell, const Date& delivery = kDelivery) {
    return Experimental::FXForward(7.10, 250.0, 7.0, kRef, delivery, buySell, 1e6, Calendar(), kAct365, 0.02, 0.04,
                                   "USD/CNY");
}

// ---- Experimental::FXForward from quotes ----

TEST(ExperimentalFXForward, FromQuotesGivesTheHandFigures) {
    const auto f = quoted(1);
    // forward 7.10 + 250 / 10000; MV = (7.125 - 7.0) x 1e6; DMV = MV exp(-0.02 x 181/365).
    EXPECT_NEAR(f.Price(false), 7.125, 1e-15);
    EXPECT_NEAR(f.Price(true), 7.125, 1e-15);
    EXPECT_NEAR(f.MarketValue(true), 125000.0, 1e-8);
    // With the flag off the figure is per unit of notional: 125000 / 1e6.
    EXPECT_NEAR(f.MarketValue(false), 0.125, 1e-14);
    EXPECT_NEAR(f.DiscMarketValue(true), 123766.401382, 1e-6);
    EXPECT_NEAR(f.DiscMarketValue(true), 125000.0 * std::exp(-0.02 * kT), 1e-8);
    EXPECT_DOUBLE_EQ(f.PV(true), f.DiscMarketValue(true));
    // The second argument is added to the value, so a cost goes in as a negative number: 125000 -
    // 1000.
    EXPECT_NEAR(f.PnL(true, -1000.0), 124000.0, 1e-8);
    EXPECT_NEAR(f.DiscPnL(true, 10.0), f.DiscMarketValue(true) + 10.0, 1e-8);
    // Delta: 1e6 less DMV / spot.
    EXPECT_NEAR(f.Delta(false, true), 982568.112481, 1e-6);
    // With the first flag on, the DMV / spot term is left out and the full notional remains.
    EXPECT_NEAR(f.Delta(true, true), 1e6, 1e-9);
    EXPECT_NEAR(f.Delta(true, false), 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(f.ForwardDelta(false, true), f.Delta(false, true));
    // Theta: 0.125 x (-0.02) / 365 x 1e6.
    EXPECT_NEAR(f.Theta(false, true), -6.849315, 1e-6);
    // Rho: d DMV / d rd = -t DMV, per 1%.
    EXPECT_NEAR(f.Rho(false, true), -613.745716, 1e-6);
    EXPECT_NEAR(f.Rho(false, true), -kT * 125000.0 * std::exp(-0.02 * kT) / 100.0, 1e-8);
    EXPECT_EQ(f.Rho(true, true), 0.0);
    // The flag works in opposite senses for the two: Rho(false) and Phi(true) carry the
    // sensitivity, while Rho(true) and Phi(false) are zero.
    EXPECT_DOUBLE_EQ(f.Phi(true, true), f.Rho(false, true));
    EXPECT_DOUBLE_EQ(f.Phi(false, true), f.Rho(true, true));
    // The value is linear in spot and has no volatility input, so these four are exactly zero
    // under every flag pair.
    for (bool a : {false, true})
        for (bool b : {false, true}) {
            EXPECT_EQ(f.Gamma(a, b), 0.0);
            EXPECT_EQ(f.Vega(a, b), 0.0);
            EXPECT_EQ(f.Vanna(a, b), 0.0);
            EXPECT_EQ(f.Volga(a, b), 0.0);
        }
    EXPECT_NEAR(f.GetTimeToDelivery(), kT, 1e-15);
    EXPECT_EQ(f.GetScaleFactor(), 10000.0);
}

TEST(ExperimentalFXForward, RhoIsTheDerivativeOfTheDiscountedValue) {
    // Rebuilding with rd +- 1bp: the domestic rho is the change of DMV per 1%, even at a zero rate.
    for (double rd : {0.0, 0.02, -0.01}) {
        // Only the domestic rate changes between rebuilds. The forward comes from the points and
        // stays at 7.125, so the difference measures discounting alone.
        auto make = [&](double r) {
            return Experimental::FXForward(7.10, 250.0, 7.0, kRef, kDelivery, 1, 1e6, Calendar(), kAct365, r, 0.04,
                                           "USD/CNY");
        };
        const double h = 1e-4;
        // Dividing by 2h gives the slope per unit of rate, and by 100 the change per 1%. At a zero
        // rate that is -(181 / 365) x 125000 / 100, about -619.86. The step's own error, near
        // 2.5e-7, stays inside the tolerance.
        const double fd = (make(rd + h).DiscMarketValue(true) - make(rd - h).DiscMarketValue(true)) / (2 * h) / 100;
        EXPECT_NEAR(make(rd).Rho(false, true), fd, 1e-6) << rd;
        // Guards the zero-rate case: a rho that had the rate as a factor would vanish there.
        EXPECT_NE(make(rd).Rho(false, true), 0.0) << rd;
    }
}

TEST(ExperimentalFXForward, EveryCodeOtherThanOneSells) {
    // The code selects a direction and is not a multiplier: 2 gives -125000, not twice that
    // amount.
    for (int code : {0, -1, 2}) {
        const auto f = quoted(code);
        EXPECT_NEAR(f.MarketValue(true), -125000.0, 1e-8) << code;
        EXPECT_NEAR(f.Delta(true, true), -1e6, 1e-8) << code;
        EXPECT_NEAR(f.Theta(false, true), 6.849315, 1e-6) << code;
        EXPECT_NEAR(f.Rho(false, true), 613.745716, 1e-6) << code;
    }
}

TEST(ExperimentalFXForward, DeliveredForwardContributesNothing) {
    // Delivery on the reference date itself already counts as delivered, as does a date before it.
    // The values drop to zero, but the quoted forward can still be read.
    for (const Date& d : {kRef, Date(10, 1, 2025)}) {
        const auto f = quoted(1, d);
        EXPECT_EQ(f.MarketValue(true), 0.0);
        EXPECT_EQ(f.DiscMarketValue(true), 0.0);
        EXPECT_EQ(f.Delta(false, true), 0.0);
        EXPECT_EQ(f.Theta(false, true), 0.0);
        EXPECT_EQ(f.Rho(false, true), 0.0);
        EXPECT_NEAR(f.Price(true), 7.125, 1e-15);
    }
}

TEST(ExperimentalFXForward, NaNSpotGivesNaNFigures) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Experimental::FXForward f(nan, 250.0, 7.0, kRef, kDelivery, 1, 1e6, Calendar(), kAct365, 0.02, 0.04,
                                    "USD/CNY");
    // A bad spot has to stay visible as NaN. A zero here would look like a delivered forward.
    EXPECT_TRUE(std::isnan(f.MarketValue(true)));
    EXPECT_TRUE(std::isnan(f.Delta(false, true)));
    EXPECT_TRUE(std::isnan(f.Rho(false, true)));
}

TEST(ExperimentalFXForward, UnknownPairRaisesTheCurrencyError) {
    // Only the fact of a refusal is checked here, not its wording.
    EXPECT_NE(thrownText([] {
                  Experimental::FXForward(7.1, 250, 7.0, kRef, kDelivery, 1, 1, Calendar(), kAct365, 0.02, 0.04,
                                          "QQQ/ZZZ");
              }),
              kez_test::nothingThrown);
}

TEST(ExperimentalFXForward, NullDatesAreRefused) {
    // Each of the two calls leaves one date null and keeps the other valid, so both checks are
    // exercised separately.
    EXPECT_NE(errorMessage([] {
                  Experimental::FXForward(7.1, 250, 7.0, Date(), kDelivery, 1, 1, Calendar(), kAct365, 0.02, 0.04,
                                          "USD/CNY");
              }),
              kez_test::nothingThrown);
    EXPECT_NE(errorMessage([] {
                  Experimental::FXForward(7.1, 250, 7.0, kRef, Date(), 1, 1, Calendar(), kAct365, 0.02, 0.04,
                                          "USD/CNY");
              }),
              kez_test::nothingThrown);
    // Built from times instead of dates, this form constructs without trouble and raises only when
    // a date is asked for.
    const kez::FXForward numeric(7.0, 7.10, 0.02, 0.04, 7.125, 0.5, 0.5);
    EXPECT_EQ(errorMessage([&] { numeric.SpotDate(); }), "a forward without a reference date has no spot date");
}

// ---- Forms from curves ----

kez::YieldCurve flat(double rate) {
    std::vector<Date> dates;
    for (int years : {1, 2, 5}) dates.push_back(Date(15, 1, 2025 + years));
    return kez::YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

std::vector<kez::Period> tenors(std::initializer_list<const char*> texts) {
    std::vector<kez::Period> out;
    for (const char* t : texts) out.emplace_back(t);
    return out;
}

// USD/CNY points -1800 at every pillar on spot 7.1: outright 6.92 beyond the spot date.
kez::FXForwardPointsCurve pointsCurve() {
    const auto t = tenors({"1M", "3M", "6M", "1Y", "2Y"});
    return kez::FXForwardPointsCurve(kRef, t, std::vector<double>(t.size(), -1800.0), 7.1, 2, Calendar(), "USD/CNY",
                                     10000.0);
}

TEST(ExperimentalFXForward, FromAPointsCurveReadsMidOutrightAndCurves) {
    const auto dom = flat(0.03), fgn = flat(0.01);
    const Experimental::FXForward f(pointsCurve(), 6.9, kRef, kDelivery, 1, 1e6, Calendar(), kAct365, dom, fgn,
                                    "USD/CNY");
    EXPECT_NEAR(f.GetSpot(), 7.1, 1e-15);
    // The curve gives 7.1 - 1800 / 10000 = 6.92. Against the strike 6.9 that leaves the 0.02 per
    // unit used in the last check.
    EXPECT_NEAR(f.GetForward(), 6.92, 1e-12);
    EXPECT_NEAR(f.GetDomesticRate(), 0.03, 1e-12);
    EXPECT_NEAR(f.GetForeignRate(), 0.01, 1e-12);
    EXPECT_NEAR(f.GetDiscountFactor(), dom.DiscountFactor(kDelivery), 1e-15);
    EXPECT_NEAR(f.DiscMarketValue(true), 0.02 * 1e6 * dom.DiscountFactor(kDelivery), 1e-6);
}

TEST(ExperimentalFXForward, FromABidAskCurveBuyerTakesTheAsk) {
    const kez::FXForwardPointsCurve2 curve(kRef, 7.0, {10, 20}, 7.2, {12, 24}, tenors({"1M", "1Y"}), 2, Calendar(),
                                           10000, 1);
    const auto dom = flat(0.03), fgn = flat(0.01);
    // Direction alone picks the side for both spot and outright, as this form takes no separate
    // side argument. The seller is coded 0 here.
    const Experimental::FXForward buy(curve, 7.0, kRef, kDelivery, 1, 1.0, Calendar(), kAct365, dom, fgn, "USD/CNY");
    const Experimental::FXForward sell(curve, 7.0, kRef, kDelivery, 0, 1.0, Calendar(), kAct365, dom, fgn, "USD/CNY");
    EXPECT_DOUBLE_EQ(buy.GetSpot(), 7.2);
    EXPECT_DOUBLE_EQ(sell.GetSpot(), 7.0);
    EXPECT_DOUBLE_EQ(buy.GetForward(), curve.FXForwardOutright(kDelivery, "ASK"));
    EXPECT_DOUBLE_EQ(sell.GetForward(), curve.FXForwardOutright(kDelivery, "BID"));
    EXPECT_GT(buy.GetForward(), 7.2);
    // The bid points are at most 20, or 0.002, so the bid outright stays close to 7.002.
    EXPECT_LT(sell.GetForward(), 7.01);
}

TEST(ExperimentalFXForward, PointsCurveWithoutSpotRaises) {
    const kez::FXForwardPointsCurve empty;
    // The refusal comes from the constructor, before any figure is requested.
    EXPECT_EQ(errorMessage([&] {
                  Experimental::FXForward(empty, 6.9, kRef, kDelivery, 1, 1, Calendar(), kAct365, flat(0.03),
                                          flat(0.01), "USD/CNY");
              }),
              "FXSpotRates size zero!");
}

// ---- Experimental::FXSwap ----

TEST(ExperimentalFXSwap, LegsValuedAtTheirOwnDates) {
    const auto dom = flat(0.03), fgn = flat(0.01);
    const Date nearDate(15, 4, 2025), farDate(15, 10, 2025);
    // Swap rate 7.0, near points -400, far points -1200: strikes 6.96 and 6.88; outrights 6.92.
    const Experimental::FXSwap swap(pointsCurve(), 7.0, -400.0, kRef, farDate, nearDate, 1, 1e6, Calendar(), kAct365,
                                    dom, fgn, "USD/CNY", -1200.0);
    const double tn = (nearDate - kRef) / 365.0, tf = (farDate - kRef) / 365.0;
    const double Dn = dom.DiscountFactor(nearDate), Df = dom.DiscountFactor(farDate);
    EXPECT_NEAR(swap.GetNearStrike(), 6.96, 1e-12);
    EXPECT_NEAR(swap.GetFarStrike(), 6.88, 1e-12);
    EXPECT_NEAR(swap.Price(true), 0.0, 1e-9);
    // Direction 1 buys the far leg and sells the near one, hence the minus sign. Each leg gains
    // 0.04, so the undiscounted total is 80000.
    const double farMV = (6.92 - 6.88), nearMV = -(6.92 - 6.96);
    EXPECT_NEAR(swap.MarketValue(true), (farMV + nearMV) * 1e6, 1e-6);
    // Each leg is discounted from its own date. One common factor would miss this figure.
    EXPECT_NEAR(swap.DiscMarketValue(true), (farMV * Df + nearMV * Dn) * 1e6, 1e-6);
    // The two notionals offset each other, so what remains in the adjusted delta below is the
    // discounted value over spot.
    EXPECT_NEAR(swap.Delta(true, true), 0.0, 1e-9);
    EXPECT_NEAR(swap.Delta(false, true), -swap.DiscMarketValue(true) / 7.1, 1e-6);
    // The carry applies to the gap between the strikes: 0.02 x (-0.08) / 365 x 1e6, about -4.38 a
    // day.
    EXPECT_NEAR(swap.Theta(false, true), (0.03 - 0.01) * (6.88 - 6.96) / 365 * 1e6, 1e-6);
    // Each leg is weighted by its own time, 273 days for the far leg and 90 for the near one.
    EXPECT_NEAR(swap.Rho(false, true), -(tf * farMV * Df + tn * nearMV * Dn) * 1e6 / 100, 1e-6);
    EXPECT_EQ(swap.Rho(true, true), 0.0);
    EXPECT_DOUBLE_EQ(swap.Phi(true, false), swap.Rho(false, false));
    EXPECT_DOUBLE_EQ(swap.ForwardDelta(false, true), swap.Delta(false, true));
}

TEST(ExperimentalFXSwap, PassedNearLegLeavesTheFarTerm) {
    const auto dom = flat(0.03), fgn = flat(0.01);
    const Date nearDate(10, 1, 2025), farDate(15, 10, 2025);
    const Experimental::FXSwap swap(pointsCurve(), 7.0, -400.0, kRef, farDate, nearDate, 1, 1e6, Calendar(), kAct365,
                                    dom, fgn, "USD/CNY", -1200.0);
    const double tf = (farDate - kRef) / 365.0, Df = dom.DiscountFactor(farDate);
    EXPECT_NEAR(swap.MarketValue(true), (6.92 - 6.88) * 1e6, 1e-6);
    // With the near leg gone nothing offsets the far notional, so the delta is the whole 1e6
    // instead of zero.
    EXPECT_NEAR(swap.Delta(true, true), 1e6, 1e-9);
    // Both strikes still enter the carry.
    const double carry = swap.GetDomesticRate() - swap.GetForeignRate();
    EXPECT_NEAR(swap.Theta(false, true), carry * (6.88 - 6.96) / 365 * 1e6, 1e-6);
    EXPECT_NEAR(swap.Rho(false, true), -tf * (6.92 - 6.88) * Df * 1e6 / 100, 1e-6);
}

// ---- kez::FXForward ----

TEST(PlainFXForward, PriceAgainstTheMarketForward) {
    const kez::FXForward f(7.0, 7.10, 0.02, 0.04, 7.125, 0.5, 0.5, 1, 1, 1e6);
    // -1 x 1e6 x (7.125 - 7.0) x exp(-0.02 x 0.5).
    EXPECT_NEAR(f.Price(1, true), -123756.229219, 1e-6);
    // The second flag scales by notional; the first argument chooses the source of the forward.
    EXPECT_NEAR(f.Price(1, false), -0.123756229219, 1e-12);
    EXPECT_NEAR(f.Price(7, true), f.Price(1, true), 1e-9); // the forward of type 1 is the market forward
    // PV has the opposite sign to Price: a buyer with a gain shows a positive PV and a negative
    // price.
    EXPECT_NEAR(f.PV(true), 123756.229219, 1e-6);
    EXPECT_NEAR(f.MarketValue(true), 125000.0, 1e-6);
    EXPECT_NEAR(f.DiscMarketValue(true), 125000.0, 1e-6); // no dates: nothing to discount
    // These two measure how the forward itself moves with a rate. A forward given by the market
    // does not move, so both are zero.
    EXPECT_EQ(f.Phi(false, true), 0.0);
    EXPECT_EQ(f.Rho(false, true), 0.0);
    EXPECT_EQ(f.Delta(false, true), 1e6);
    // The first flag multiplies by the spot of 7.10, but only together with scaling, as the
    // unscaled case below shows.
    EXPECT_EQ(f.Delta(true, true), 7.10e6);
    EXPECT_EQ(f.Delta(true, false), 1.0);
    const kez::FXForward sold(7.0, 7.10, 0.02, 0.04, 7.125, 0.5, 0.5, 1, -1, 1e6);
    EXPECT_NEAR(sold.Price(1, true), 123756.229219, 1e-6);
}

TEST(PlainFXForward, ModelForwardFromSpotAndRates) {
    const kez::FXForward f(1.10, 1.00, 0.03, 0.01, 0.0, 0.5, 0.5, 2, 1, 1.0);
    // forward exp(-0.005) / exp(-0.015); price -(F - 1.10) exp(-0.015).
    const double F = std::exp(-0.005) / std::exp(-0.015);
    EXPECT_NEAR(f.GetForward(), F, 1e-15);
    EXPECT_NEAR(f.Price(2, false), 0.0886106544, 1e-10);
    // Without a source argument the forward's own type decides, here 2.
    EXPECT_NEAR(f.Price(false), 0.0886106544, 1e-10);
    // dF/drf = -T F, dF/drd = T F, each times -buySell.
    EXPECT_NEAR(f.Phi(false, false), 0.5 * F, 1e-6);
    EXPECT_NEAR(f.Rho(false, false), -0.5 * F, 1e-6);
    EXPECT_NEAR(f.Rho(true, false), -0.5 * F, 1e-6); // face value only with scaled
    EXPECT_NEAR(f.Phi(true, true), 1.00 * 0.5 * F, 1e-6);
}

TEST(PlainFXForward, AnyFiniteAccrualRatePrices) {
    // The model path accepted only positive rates; a zero or negative rate is a market fact.
    for (int source : {1, 2}) {
        const kez::FXForward f(7.0, 7.10, -0.005, 0.04, 7.125, 0.5, 0.5, 1, 1, 1e6);
        // A negative rate makes the discount factor exceed one: 125000 x exp(0.0025). Source 2
        // gives the same number because the object was built as type 1 and keeps the market
        // forward.
        EXPECT_NEAR(f.Price(source, true), -125312.890951, 1e-6) << source;
        const kez::FXForward zero(7.0, 7.10, 0.0, 0.04, 7.125, 0.5, 0.5, 1, 1, 1e6);
        EXPECT_NEAR(zero.Price(source, true), -125000.0, 1e-8) << source;
    }
    const kez::FXForward model(1.10, 1.00, 0.0, 0.01, 0.0, 0.5, 0.5, 2, 1, 1.0);
    // At a zero domestic rate nothing is discounted, and the model forward is exp(-0.005).
    EXPECT_NEAR(model.Price(false), -(std::exp(-0.005) - 1.10), 1e-15);
}

TEST(PlainFXForward, Refusals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double forward : {0.0, -1.0, nan}) {
        // Construction accepts these values; the refusal comes when a figure that needs the market
        // forward is requested.
        const kez::FXForward f(7.0, 7.10, 0.02, 0.04, forward, 0.5, 0.5, 1, 1, 1e6);
        EXPECT_EQ(errorMessage([&] { f.Price(1, true); }), "no market forward price!") << forward;
        EXPECT_EQ(errorMessage([&] { f.MarketValue(true); }), "no market forward price!") << forward;
    }
    // Rates that are not finite are refused on the model path, while a NaN spot, tested at the
    // end, passes through as NaN.
    for (double rate : {nan, std::numeric_limits<double>::infinity()}) {
        const kez::FXForward f(1.10, 1.00, rate, 0.01, 0.0, 0.5, 0.5, 2, 1, 1.0);
        // The comparison covers the whole text, spelling included, so the message and this line
        // must change together.
        EXPECT_EQ(errorMessage([&] { f.Price(2, true); }), "no ccy intereest rate!");
    }
    const kez::FXForward f(7.0, 7.10, 0.02, 0.04, 7.125, 0.5, 0.5, 1, 1, 1e6);
    // Caught by hand because the check looks in what() for the name of the raising function, which
    // the message comparison above does not cover. The first call must succeed; the second
    // forward, with a market forward of 0, must throw before FAIL is reached.
    try {
        f.Price(1, false);
        const kez::FXForward g(7.0, 7.10, 0.02, 0.04, 0.0, 0.5, 0.5, 1, 1, 1e6);
        g.Price(1, false);
        FAIL();
    } catch (const kez::Error& e) {
        EXPECT_NE(std::string(e.what()).find("kez::FXForward::Price"), std::string::npos);
    }
    // A NaN spot gives a NaN model forward, not a number.
    const kez::FXForward g(1.10, nan, 0.03, 0.01, 0.0, 0.5, 0.5, 2, 1, 1.0);
    EXPECT_TRUE(std::isnan(g.Price(false)));
}

TEST(PlainFXForward, DatedFormTimesAndDiscounting) {
    // Expiry is 181 days out and delivery 183, so that the two times can be told apart in the
    // discounting below.
    const kez::FXForward f(7.0, 7.10, 0.02, 0.04, 7.125, kRef, kDelivery, Date(17, 7, 2025), Calendar(), kAct365, 1, 1,
                           1e6);
    EXPECT_NEAR(f.GetTimeToExpiry(), 181.0 / 365, 1e-15);
    EXPECT_NEAR(f.GetTimeToDelivery(), 183.0 / 365, 1e-15);
    // The value is discounted over the time to expiry and then carried forward over the time to
    // delivery. The two-day gap lifts 125000 to about 125013.70.
    EXPECT_NEAR(f.MarketValue(true), 125000.0 * std::exp(-0.02 * 181.0 / 365) / std::exp(-0.02 * 183.0 / 365), 1e-6);
    EXPECT_NEAR(f.DiscMarketValue(true), 125000.0 * std::exp(-0.02 * 181.0 / 365), 1e-6);
}

TEST(PlainFXForward, PayoffProfile) {
    const kez::FXForward f(7.0, 7.10, 0.02, 0.04, 7.125, kRef, kDelivery, Date(17, 7, 2025), Calendar(), kAct365, 1, 1,
                           1e6);
    // The first row holds the spot levels and the second the payoff at each of them.
    const auto rows = f.Payoff(kRef);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 100u);
    ASSERT_EQ(rows[1].size(), 100u);
    // From 0.7 x 7 to 1.3 x 7 in 99 steps of 4.2 / 99, rounded to 6 decimals.
    EXPECT_DOUBLE_EQ(rows[0][0], 4.9);
    EXPECT_DOUBLE_EQ(rows[0][1], 4.942424);
    EXPECT_DOUBLE_EQ(rows[0][99], 9.1);
    // At 9.1: 2.1 x 1e6 x exp(-0.02 x 183 / 365).
    EXPECT_NEAR(rows[1][99], 2079047.689882, 1e-6);
    EXPECT_NEAR(rows[1][99], 2.1e6 * std::exp(-0.02 * 183.0 / 365), 1e-6);
    // After the expiry: undiscounted.
    const auto later = f.Payoff(Date(1, 8, 2025), {9.1, 5.0});
    // The levels went in as 9.1 and 5.0 and come back ascending, with the payoffs following their
    // level: (5 - 7) x 1e6 belongs to the first entry.
    EXPECT_DOUBLE_EQ(later[0][0], 5.0);
    EXPECT_NEAR(later[1][1], 2.1e6, 1e-6);
    EXPECT_NEAR(later[1][0], -2.0e6, 1e-6);
    // A NaN has no place in an ascending order, so the whole request is refused.
    EXPECT_EQ(errorMessage([&] { f.Payoff(kRef, {7.0, std::numeric_limits<double>::quiet_NaN()}); }),
              "a payoff spot level is not a number");
    // A tiny strike: the 0.01 floor lies above 1.3 K, so the levels come back ascending.
    const kez::FXForward tiny(0.005, 7.10, 0.02, 0.04, 7.125, 0.5, 0.5, 1, 1, 1.0);
    // The range would run from 0.0035 to 0.0065. The floor lifts its start to 0.01, past its end,
    // and sorting puts 0.0065 first.
    const auto low = tiny.Payoff(Date());
    EXPECT_DOUBLE_EQ(low[0].front(), 0.0065);
    EXPECT_DOUBLE_EQ(low[0].back(), 0.01);
}

TEST(PlainFXForward, PairFormImpliesPayoffRates) {
    const Date spotDate(17, 1, 2025), settle(17, 7, 2025);
    const kez::FXForward model(kRef, spotDate, kDelivery, settle, 7.0, 7.10, 0.02, 0.04, 7.125, kAct365, 1, 1e6, 1,
                               "USD/CNY");
    // The last number before the pair name selects the form: 1 gives the model forward (type 2),
    // and 2 gives the market forward (type 1).
    EXPECT_EQ(model.GetForwardType(), 2);
    // The time used is that of the 15 July date, 181 days, not that of the later settlement date.
    EXPECT_NEAR(model.GetForward(), 7.10 * std::exp(0.02 * kT - 0.04 * kT), 1e-12);
    const kez::FXForward base(kRef, spotDate, kDelivery, settle, 7.0, 7.10, 0.02, 0.04, 7.125, kAct365, 1, 1e6, 2,
                              "USD/CNY");
    EXPECT_EQ(base.GetForwardType(), 1);
    EXPECT_EQ(base.GetPayoffAccRate(), 0.02);
    // A market forward of 7.125 does not fit rates of 2% and 4%, so one of them has to give way.
    // The accrual rate is kept and the other is moved.
    EXPECT_NE(base.GetPayoffUndRate(), 0.04);
    EXPECT_EQ(base.GetSpotDate(), spotDate);
    EXPECT_NE(thrownText([&] {
                  kez::FXForward(kRef, spotDate, kDelivery, settle, 7.0, 7.1, 0.02, 0.04, 7.125, kAct365, 1, 1, 1,
                                 "XXQ/YYQ");
              }),
              kez_test::nothingThrown);
}

// ---- CrossForwardPoints ----

TEST(CrossForwardPoints, DivideLegs) {
    std::pair<double, double> result;
    // Dividing sets the first leg's bid against the second leg's ask, and the reverse for the ask,
    // which keeps the result's low side low. The points are the cross of the outrights less the
    // cross of the spots, scaled up.
    const auto& r = kez::CrossForwardPoints(result, {1.1000, 1.1002}, {0.8500, 0.8502}, {10, 12}, {5, 6}, false,
                                            false, 0, 0, 0, 10000, 10000, 10000);
    // The returned reference is the caller's own pair, not a new object.
    EXPECT_EQ(&r, &result);
    // Outrights 1.1010/1.1014 and 0.8505/0.8508; bid (1.1010 / 0.8508 - 1.1 / 0.8502) x 1e4,
    // ask (1.1014 / 0.8505 - 1.1002 / 0.85) x 1e4.
    EXPECT_NEAR(result.first, 2.6294319199, 1e-9);
    EXPECT_NEAR(result.second, 6.4999827091, 1e-9);
    EXPECT_NEAR(result.first, (1.1010 / 0.8508 - 1.1 / 0.8502) * 1e4, 1e-9);
}

TEST(CrossForwardPoints, MultiplyLegs) {
    std::pair<double, double> result;
    // The second leg is 1.0 with no points, so multiplying must hand back the first leg's points
    // unchanged.
    kez::CrossForwardPoints(result, {7.10, 7.11}, {1.0, 1.0}, {100, 120}, {0, 0}, false, true, 0, 0, 0, 10000, 10000,
                            10000);
    EXPECT_NEAR(result.first, 100.0, 1e-9);
    EXPECT_NEAR(result.second, 120.0, 1e-9);
}

TEST(CrossForwardPoints, ZeroPointsGiveZeroInEveryCombination) {
    for (bool invert : {false, true})
        for (bool multiply : {false, true}) {
            // Starting from 9 shows that the function really writes both numbers.
            std::pair<double, double> result{9, 9};
            kez::CrossForwardPoints(result, {1.1, 1.2}, {0.8, 0.9}, {0, 0}, {0, 0}, invert, multiply, 1, 2, 3, 100,
                                    10000, 1000);
            // Without points each outright equals its spot, so the difference is exactly zero
            // whatever the scales, and no tolerance is needed.
            EXPECT_EQ(result.first, 0.0);
            EXPECT_EQ(result.second, 0.0);
        }
}

TEST(CrossForwardPoints, InvertedLegsKeepBidBelowAsk) {
    // Hand values: invert first and multiply: (b2 / a1, a2 / b1); invert and divide: 1/(a1 a2), 1/(b1 b2).
    std::pair<double, double> r;
    // Taking a reciprocal swaps the sides: 1 / 1.1014 is less than 1 / 1.1010, so the inverted bid
    // comes from the ask.
    kez::CrossForwardPoints(r, {1.1, 1.1002}, {0.85, 0.8502}, {10, 12}, {5, 6}, true, true, 0, 0, 0, 10000, 10000,
                            10000);
    EXPECT_NEAR(r.first, (0.8505 / 1.1014 - 0.85 / 1.1002) * 1e4, 1e-9);
    EXPECT_NEAR(r.second, (0.8508 / 1.1010 - 0.8502 / 1.1) * 1e4, 1e-9);
    kez::CrossForwardPoints(r, {1.1, 1.1002}, {0.85, 0.8502}, {10, 12}, {5, 6}, true, false, 0, 0, 0, 10000, 10000,
                            10000);
    EXPECT_NEAR(r.first, (1 / (1.1014 * 0.8508) - 1 / (1.1002 * 0.8502)) * 1e4, 1e-9);
    EXPECT_NEAR(r.second, (1 / (1.1010 * 0.8505) - 1 / (1.1 * 0.85)) * 1e4, 1e-9);
    EXPECT_NE(errorMessage([&] {
                  // A zero scale in the first position must raise, even though the other two
                  // scales are valid.
                  kez::CrossForwardPoints(r, {1, 1}, {1, 1}, {1, 1}, {1, 1}, false, false, 0, 0, 0, 0, 1, 1);
              }),
              kez_test::nothingThrown);
}

} // namespace
