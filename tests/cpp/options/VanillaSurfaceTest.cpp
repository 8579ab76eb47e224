// The vanilla option on FX surfaces, its strategies, its profile and its exercise boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/options/VanillaStrategy.hpp"
#include "support/Expect.hpp"

namespace {

using kez::Calendar;
using kez::Date;
using kez::DayCounter;
using kez::FXForwardPointsCurve;
using kez::FXForwardPointsCurve2;
using kez::FXVolSurface;
using kez::FXVolSurface2;
using kez::Period;
using kez::VanillaOption;
using kez::VanillaStrategy;
using kez::XMatrix;
using kez::YieldCurve;
using kez::YieldCurve2;
using kez_test::errorMessage;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Wednesday 15 January 2025, spot 7.10, no centres: spot date 17 January; 1Y expires 15 January
// 2026 (T 1) and delivers 19 January (Tdel 367/365). USD/CNY points -1800, foreign 4.5%,
// domestic 2%, continuous.
const Date kRef(15, 1, 2025);
const Date kExpiry(15, 1, 2026);
const Date kDelivery(19, 1, 2026);

YieldCurve flat(double rate) {
    std::vector<Date> dates;
    for (int years : {1, 2, 5, 10}) dates.push_back(Date(15, 1, 2025 + years));
    return YieldCurve(kRef, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

FXForwardPointsCurve points() {
    std::vector<Period> tenors;
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y"}) tenors.emplace_back(t);
    return FXForwardPointsCurve(kRef, tenors, std::vector<double>(tenors.size(), -1800.0), 7.10, 2, Calendar(),
                                "USD/CNY", 10000.0);
}

// At 1Y: ATM 10%, 25RR 2%, 25BF 0.5%, 10RR 3.5%, 10BF 1.8% (the smile's volatility at 7.00 is
// 10.10500209%); `flatSmile` gives 10% at every strike.
FXVolSurface surface(bool flatSmile = false) {
    const std::vector<Period> tenors{Period("3M"), Period("1Y")};
    const XMatrix quotes = flatSmile ? XMatrix(std::vector<std::vector<double>>{
                                           {0.10, 0.10}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}})
                                     : XMatrix(std::vector<std::vector<double>>{
                                           {0.095, 0.10}, {0.015, 0.02}, {0.004, 0.005}, {0.028, 0.035}, {0.014, 0.018}});
    return FXVolSurface(kRef, 7.10, tenors, {"ATM", "25RR", "25BF", "10RR", "10BF"}, quotes, flat(0.045), flat(0.02),
                        Calendar(), 0, 0, 0, points(), false, false, Date(), 1, "USD/CNY", 2);
}

YieldCurve2 flatPair(double bid, double ask) {
    std::vector<Date> dates;
    for (int years : {1, 2, 5, 10}) dates.push_back(Date(15, 1, 2025 + years));
    return YieldCurve2(kRef, dates, std::vector<double>(4, bid), std::vector<double>(4, ask), kez::Continuous, 1, 2,
                       Date());
}

// Spots 7.095 / 7.105.
FXVolSurface2 bidAskSurface() {
    std::vector<Period> t;
    for (const char* x : {"1M", "3M", "6M", "1Y", "2Y"}) t.emplace_back(x);
    const FXForwardPointsCurve2 pts(kRef, 7.095, std::vector<double>(t.size(), -1810.0), 7.105,
                                    std::vector<double>(t.size(), -1790.0), t, 2, Calendar(), "USD/CNY", 10000, 4);
    auto quotes = [](double shift) {
        return XMatrix(std::vector<std::vector<double>>{
            {0.095 + shift, 0.10 + shift}, {0.015, 0.02}, {0.004, 0.005}, {0.028, 0.035}, {0.014, 0.018}});
    };
    return FXVolSurface2(kRef, {Period("3M"), Period("1Y")}, {"ATM", "25RR", "25BF", "10RR", "10BF"}, quotes(-0.001),
                         quotes(0.001), pts, flatPair(0.044, 0.046), flatPair(0.0195, 0.0205), 2, 0, Calendar(), 0, 0,
                         false, false, Date("1901-01-01"), "USD/CNY", 2);
}

VanillaOption onSurface(const FXVolSurface& s, double strike, int callPut = 0, int style = 0, int method = 1) {
    return VanillaOption(callPut, kRef, kExpiry, kDelivery, strike, s, Date(), 1, kNaN, kNaN, kNaN, kNaN, kNaN, 0.0,
                         Calendar(), DayCounter(), style, method, 1.0, 10000);
}

TEST(VanillaOnSurface, InputsFromTheSmileAndRatesConverted) {
    const FXVolSurface s = surface();
    VanillaOption o = onSurface(s, 7.00);
    EXPECT_DOUBLE_EQ(o.GetSpot(), 7.10);
    EXPECT_NEAR(o.GetVol(), 0.1010500209, 1e-9);
    EXPECT_EQ(o.GetSpotDate(), Date(17, 1, 2025));
    EXPECT_NEAR(o.GetTimeToDelivery(), 367.0 / 365.0, 1e-12);
    EXPECT_EQ(o.GetRateSource(), 1);
    // Money market to continuous over 365 days: CNY on 365, USD on 360.
    const double rd = std::log(1.0 + o.GetInputAccRate() * 365.0 / 365.0);
    const double rf = std::log(1.0 + o.GetInputUndRate() * 365.0 / 360.0);
    EXPECT_NEAR(o.GetKernelAccRate(), rd, 1e-14);
    EXPECT_NEAR(o.GetKernelUndRate(), rf, 1e-14);
    // Rate source 1: the kernel's forward follows from spot and the kernel rates.
    const double Td = 367.0 / 365.0, sigma = o.GetVol(), F = 7.10 * std::exp((rd - rf) * Td);
    const double d1 = (std::log(F / 7.0) + sigma * sigma / 2.0) / sigma, d2 = d1 - sigma;
    const double expected = std::exp(-rd * Td) * (F * kez::normalCdf(d1) - 7.0 * kez::normalCdf(d2));
    EXPECT_NEAR(o.Price(1, false), expected, 1e-12);
    // A copy shares the surface.
    const VanillaOption copy = o;
    EXPECT_EQ(copy.GetFXVolSurface().get(), o.GetFXVolSurface().get());
    // The strike of a delta re-reads the smile at each trial strike and lands on that delta.
    const double K = o.StrikeImpliedFromDelta(0.25, true, false, 1e-10);
    EXPECT_NEAR(onSurface(s, K).Delta(true, false), 0.25, 1e-9);
    // The strike of a premium comes back to the option's strike.
    EXPECT_NEAR(o.StrikeImpliedFromPrice(o.Price(1, false), false, 1e-12), 7.0, 1e-7);
}

TEST(VanillaOnSurface, BidAskSidesByPositionAndType) {
    const FXVolSurface2 s = bidAskSurface();
    auto option = [&](int callPut, int buySell) {
        return VanillaOption(callPut, kRef, kExpiry, kDelivery, 7.0, s, 1, buySell, Date(), 0.0, kNaN, kNaN, kNaN, kNaN,
                             kNaN, 0, 1, 1.0, 1000);
    };
    // Bought call and sold put read the bid spot; the others the ask.
    EXPECT_DOUBLE_EQ(option(0, 1).GetSpot(), 7.095);
    EXPECT_DOUBLE_EQ(option(1, -1).GetSpot(), 7.095);
    EXPECT_DOUBLE_EQ(option(1, 1).GetSpot(), 7.105);
    EXPECT_DOUBLE_EQ(option(0, -1).GetSpot(), 7.105);
    // Bought options pay the ask volatility (quoted 0.2% above the bid).
    EXPECT_NEAR(option(0, -1).GetVol() - option(0, 1).GetVol(), 0.002, 2e-4);
    EXPECT_EQ(option(0, 1).GetPremiumDate(), Date(17, 1, 2025));
    EXPECT_EQ(option(0, 1).GetQuoteSide(), 1);
    EXPECT_EQ(errorMessage([&] { option(0, 2); }), "unknow side");
    EXPECT_EQ(errorMessage([&] { option(2, 1); }), "unknow side");
}

TEST(VanillaStrategy, FlatSmileQuotes) {
    const FXVolSurface s = surface(true);
    const VanillaStrategy atm("ATM", kRef, kExpiry, s, kNaN, kNaN, kNaN, kNaN);
    const VanillaStrategy rr("25RR", kRef, kExpiry, s, kNaN, kNaN, kNaN, kNaN);
    const VanillaStrategy bf("25BF", kRef, kExpiry, s, kNaN, kNaN, kNaN, kNaN);
    EXPECT_NEAR(atm.Volatility(), 0.10, 1e-9);
    EXPECT_NEAR(rr.Volatility(), 0.0, 1e-9);
    EXPECT_NEAR(bf.Volatility(), 0.0, 1e-9);
    EXPECT_EQ(atm.GetDeltaString(), "0D");
    EXPECT_EQ(bf.GetLegNames(), (std::vector<std::string>{"25D Call", "25D Put", "ATM Call", "ATM Put"}));
    EXPECT_EQ(atm.GetLeg("ATM Put").GetStrike(), atm.GetLeg("ATM Call").GetStrike());
    EXPECT_DOUBLE_EQ(atm.GetSpot(), 7.10);
    EXPECT_EQ(atm.GetDeliveryDate(), kDelivery);
    // Legs of notional 1 sold (-1) and scaled by -buySell: the straddle sums to C + P, the risk
    // reversal to C - P.
    VanillaOption c = atm.GetLeg("ATM Call"), p = atm.GetLeg("ATM Put");
    EXPECT_NEAR(atm.Price(), c.Price(1, true) + p.Price(1, true), 1e-15);
    EXPECT_NEAR(atm.Price(), c.Price(1, false) + p.Price(1, false), 1e-14);
    VanillaOption rc = rr.GetLeg("25D Call"), rp = rr.GetLeg("25D Put");
    EXPECT_NEAR(rr.Price(), rc.Price(1, false) - rp.Price(1, false), 1e-14);
    EXPECT_NEAR(rc.ForwardDelta(true, false), 0.25, 1e-8);
    EXPECT_NEAR(rp.ForwardDelta(true, false), -0.25, 1e-8);
    // 25STD builds the strangle's legs.
    const VanillaStrategy str("25STR", kRef, kExpiry, s, kNaN, kNaN, kNaN, kNaN);
    const VanillaStrategy std_("25STD", kRef, kExpiry, s, kNaN, kNaN, kNaN, kNaN);
    EXPECT_EQ(str.GetStrategyType(), 3);
    EXPECT_DOUBLE_EQ(str.Price(), std_.Price());
}

TEST(VanillaStrategy, SkewedSmileQuotesAreLegDifferences) {
    const FXVolSurface s = surface();
    const VanillaStrategy rr("25RR", kRef, kExpiry, s, kNaN, kNaN, kNaN, kNaN);
    const VanillaStrategy bf(Period("1Y"), 2, "25D", kRef, s, kNaN, kNaN, kNaN, kNaN);
    const double rrQuote = rr.GetLeg("25D Call").GetVol() - rr.GetLeg("25D Put").GetVol();
    EXPECT_GT(rrQuote, 0.01);
    EXPECT_DOUBLE_EQ(rr.Volatility(), rrQuote);
    const double bfQuote = (bf.GetLeg("25D Call").GetVol() + bf.GetLeg("25D Put").GetVol()) / 2.0 -
                           bf.GetLeg("ATM Call").GetVol();
    EXPECT_NEAR(bf.Volatility(), bfQuote, 1e-15);
    EXPECT_EQ(bf.GetExpiryDate(), kExpiry);
}

TEST(VanillaStrategy, Refusals) {
    const FXVolSurface s = surface(true);
    for (const char* bad : {"25rr", "RR25", "25 RR", "25XX", ""})
        EXPECT_EQ(kez_test::exceptionWhat([&] { VanillaStrategy(bad, kRef, kExpiry, s, kNaN, kNaN, kNaN, kNaN); }),
                  std::string("Invalid delta strategy string format: ") + bad);
    EXPECT_EQ(kez_test::exceptionWhat([&] { VanillaStrategy(7, "25D", kRef, kExpiry, s, kNaN, kNaN, kNaN, kNaN); }),
              "Strategy type not supported");
    const VanillaStrategy atm("ATMF", kRef, kExpiry, s, kNaN, kNaN, kNaN, kNaN);
    EXPECT_EQ(kez_test::exceptionWhat([&] { atm.GetLeg("Call"); }),
              "VanillaStrategy::GetLeg \xE2\x80\x94 no leg named \"Call\"");
}

TEST(VanillaProfile, ExerciseBoundariesAndPayoff) {
    const FXVolSurface s = surface();
    VanillaOption european = onSurface(s, 7.0);
    const auto b = european.AmericanExerciseBoundaries();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b.begin()->first, kExpiry);
    EXPECT_DOUBLE_EQ(b.begin()->second, 7.0);
    // An American put: today's boundary below the strike, the expiry at the strike, dates in order.
    VanillaOption american(1, kRef, 100.0, kExpiry, kDelivery, 100.0, 0.05, 0.0, 0.2, Date(), Calendar(),
                           DayCounter(), 1, 7, 1, 1.0, 100, 0.0);
    const auto ab = american.AmericanExerciseBoundaries();
    EXPECT_GT(ab.size(), 300u);
    EXPECT_DOUBLE_EQ(ab.rbegin()->second, 100.0);
    EXPECT_LT(ab.begin()->second, 100.0);
    EXPECT_GT(ab.begin()->second, 70.0);
    // Profile: 31 sorted levels around the strike; no loss at today's spot.
    VanillaOption o(0, kRef, 100.0, kExpiry, kDelivery, 100.0, 0.05, 0.02, 0.2, Date(), Calendar(), DayCounter(), 0,
                    1, 1, 1e6, 100, 0.0);
    const auto profile = o.Payoff(kRef, {}, 1);
    ASSERT_EQ(profile.first.size(), 31u);
    EXPECT_TRUE(std::is_sorted(profile.first.begin(), profile.first.end()));
    EXPECT_NEAR(profile.first.front(), 97.087379, 1e-6);
    const auto at = o.Payoff(kRef, {100.0, 110.0}, 1);
    EXPECT_EQ(at.second[0], 0.0);
    // Scaled prices of a bought call are -N C: base - clone = N (C(110) - C(100)), a profit.
    EXPECT_GT(at.second[1], 0.0);
    // The clones keep the option's pair: EUR/USD on 360/360 days prices its own level to no loss.
    VanillaOption eur(0, kRef, 1.05, kExpiry, kDelivery, 1.05, 0.04, 0.02, 0.1, Date(), 1.07, Calendar(),
                      DayCounter(), 0, 1, 1, 1e6, 100, 0.0, 1, "EUR/USD");
    EXPECT_EQ(eur.Payoff(kRef, {1.05}, 1).second[0], 0.0);
}

} // namespace

namespace {

TEST(VanillaOnSurface, BidAskNotationsAndStrategies) {
    const FXVolSurface2 s = bidAskSurface();
    // A bought 25-delta call: its forward delta at the strike found is 25%.
    const VanillaOption call(0, kRef, kExpiry, kDelivery, std::string("25D"), s, 1, 1, Date(), 0.0, kNaN, kNaN, kNaN,
                             kNaN, kNaN, 0, 1, 1.0, 1000);
    VanillaOption copy = call;
    EXPECT_NEAR(copy.ForwardDelta(true, false), 0.25, 1e-8);
    EXPECT_GT(call.GetStrike(), call.GetForward());
    // ATMF is the side's forward.
    const VanillaOption atm(0, kRef, kExpiry, kDelivery, std::string("ATMF"), s, 1, 1, Date(), 0.0, kNaN, kNaN, kNaN,
                            kNaN, kNaN, 0, 1, 1.0, 1000);
    EXPECT_DOUBLE_EQ(atm.GetStrike(), atm.GetForward());
    const VanillaStrategy straddle("ATM", kRef, kExpiry, s, kNaN, kNaN, kNaN, kNaN);
    EXPECT_EQ(straddle.GetLeg("ATM Put").GetStrike(), straddle.GetLeg("ATM Call").GetStrike());
    EXPECT_NEAR(straddle.Volatility(),
                (straddle.GetLeg("ATM Call").GetVol() + straddle.GetLeg("ATM Put").GetVol()) / 2.0, 1e-15);
    const VanillaStrategy rr(Period("1Y"), "25RR", kRef, s, kNaN, kNaN, kNaN, kNaN);
    EXPECT_EQ(rr.GetExpiryDate(), kExpiry);
    EXPECT_DOUBLE_EQ(rr.Volatility(), rr.GetLeg("25D Call").GetVol() - rr.GetLeg("25D Put").GetVol());
    // Given volatilities win over the surface: the second one prices the risk reversal's put.
    const VanillaStrategy given(1, "25D", kRef, kExpiry, s, 7.10, -1800.0, 0.12, 0.11);
    EXPECT_DOUBLE_EQ(given.GetLeg("25D Call").GetVol(), 0.12);
    EXPECT_DOUBLE_EQ(given.GetLeg("25D Put").GetVol(), 0.11);
    EXPECT_NEAR(given.Volatility(), 0.01, 1e-15);
    EXPECT_NEAR(given.GetForward(), 6.92, 1e-12);
    EXPECT_NEAR(given.GetFwdPoints(), -1800.0, 1e-8);
}

} // namespace
