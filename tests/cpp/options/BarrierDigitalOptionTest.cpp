#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "kez/core/Error.hpp"
#include "kez/math/ClosedForm.hpp"
#include "kez/math/VanillaBarriers.hpp"
#include "kez/options/DigitalOption.hpp"
#include "kez/options/DoubleDigitalOption.hpp"
#include "kez/options/VanillaBarriers.hpp"
#include "kez/time/Date.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace barrier_digital_option_test {

namespace {

using namespace kez;

// S 100, rd 0.05, rf 0.02, sigma 0.2, T = Td = 1 unless a test says otherwise.
constexpr double S0 = 100, RD = 0.05, RF = 0.02, VOL = 0.2;

double cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// Black-Scholes pieces for the hand references below (T = Td).
double bsCall(double S, double K, double T) {
    const double sd = VOL * std::sqrt(T);
    const double d1 = (std::log(S / K) + (RD - RF) * T) / sd + 0.5 * sd;
    return S * std::exp(-RF * T) * cdf(d1) - K * std::exp(-RD * T) * cdf(d1 - sd);
}
double cashDigital(double S, double K, double T) {
    const double sd = VOL * std::sqrt(T);
    return std::exp(-RD * T) * cdf((std::log(S / K) + (RD - RF) * T) / sd - 0.5 * sd);
}

VanillaBarriers barrierOption(int callPut, int type, double K, double H, int buySell = 1, double notional = 1e6,
                              int method = 1, int mode = 0, double sigma = VOL, double beta = 0.5826,
                              double lower = 0.0) {
    return VanillaBarriers(callPut, type, K, H, sigma, 1.0, 1.0, RD, RF, S0, buySell, notional, 0.0, method, mode, 0.0,
                           0.0, beta, true, lower, 0, false, 0);
}

std::string messageOf(const std::exception& e) {
    const std::string text = e.what();
    const auto at = text.find(" (kez::");
    return at == std::string::npos ? text : text.substr(0, at);
}

template <typename F>
std::string thrown(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return messageOf(e);
    } catch (const char* text) {
        return text;
    }
    return "<nothing thrown>";
}

// ---------------------------------------------------------------------------------------------
// Barrier option

TEST(VanillaBarriersTest, DownAndOutCallMatchesEuropeanBarrierAndScales) {
    // Observed at expiry only: the call above 95 = call(95) + 5 digitals at 95 = 14.8891237333.
    const double reference = bsCall(S0, 95, 1.0) + 5.0 * cashDigital(S0, 95, 1.0);
    EXPECT_NEAR(reference, 14.8891237333, 1e-9);
    VanillaBarriers option = barrierOption(0, 3, 90, 95);
    EXPECT_NEAR(option.Price(false), 14.8891237333, 1e-9);
    EXPECT_NEAR(option.Price(true), -14889123.733274, 1e-5);
    EXPECT_NEAR(option.MarketValue(true), 15652505.431158, 1e-5);
    EXPECT_NEAR(option.DiscMarketValue(true), 14889123.733274, 1e-5);
    EXPECT_NEAR(option.PnL(true, -100.0), 15652405.431158, 1e-5);
    EXPECT_NEAR(option.Delta(true, false), 0.7705176554, 1e-9);
    // One-day change of the price: P(T - 1/365) - P(T).
    EXPECT_NEAR(option.Theta(true, false), -0.0124677855, 1e-9);
    EXPECT_NEAR(option.Theta(false, false), -0.0124677855 / S0, 1e-11);
    // A sold position turns the position Greeks.
    VanillaBarriers sold = barrierOption(0, 3, 90, 95, -1);
    EXPECT_NEAR(sold.Delta(true, true), -option.Delta(true, true), 1e-6);
    EXPECT_NEAR(option.Delta(true, true), 0.7705176554 * 1e6, 1e-2);
    // A NaN notional is no position: NaN scaled, the unit price unscaled.
    VanillaBarriers nanNotional = barrierOption(0, 3, 90, 95, 1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(nanNotional.Price(true)));
    EXPECT_NEAR(nanNotional.Price(false), 14.8891237333, 1e-9);
}

TEST(VanillaBarriersTest, DoubleKnockOutCall) {
    // Between 100 and 110 at expiry: call(100) - call(110) - 10 digitals at 110.
    const double reference = bsCall(S0, 100, 1.0) - bsCall(S0, 110, 1.0) - 10.0 * cashDigital(S0, 110, 1.0);
    EXPECT_NEAR(reference, 0.8532012658, 1e-9);
    VanillaBarriers option = barrierOption(0, 7, 100, 110, 1, 1e6, 1, 0, VOL, 0.5826, 90);
    EXPECT_NEAR(option.Price(false), 0.8532012658, 1e-9);
}

TEST(VanillaBarriersTest, MonitoringShift) {
    // sigma 0.1, T 1: beta sigma sqrt(T) = 0.05826.
    VanillaBarriers down = barrierOption(0, 3, 90, 100, 1, 1e6, 1, 1, 0.1);
    EXPECT_NEAR(down.Barrier(), 94.3404630343, 1e-9);
    EXPECT_EQ(down.NameCode(), "DOC");
    VanillaBarriers up = barrierOption(1, 5, 110, 100, 1, 1e6, 1, 1, 0.1, 2.0);
    EXPECT_NEAR(up.Barrier(), 105.9990557431, 1e-9);
    EXPECT_NEAR(up.Beta(), 0.5826, 0.0);
    EXPECT_EQ(up.NameCode(), "UOP");
    // The shifted level is what the closed form prices.
    EXPECT_NEAR(down.Price(false), barrierOption(0, 3, 90, 94.3404630343, 1, 1e6, 1, 0, 0.1).Price(false), 1e-8);
}

TEST(VanillaBarriersTest, PayoffProfileLevels) {
    VanillaBarriers option = barrierOption(0, 3, 100, 95);
    const auto profile = option.PayoffProfile({}, 0.0);
    ASSERT_EQ(profile.size(), 2u);
    const auto& levels = profile[0];
    ASSERT_EQ(levels.size(), 34u);
    // Sorted: the barrier and its two neighbours come first, then the generated levels.
    EXPECT_NEAR(levels[0], 95 - 1e-8, 1e-12);
    EXPECT_NEAR(levels[3], 98.0392, 1e-12);
    EXPECT_NEAR(levels[4], 98.1712, 1e-12);
    EXPECT_NEAR(levels[33], 101.868, 1e-12);
    // At expiry a level above the barrier pays its intrinsic value: reference - (-(S - K) x 1e6).
    const double reference = option.Price(true);
    EXPECT_NEAR(profile[1][33], std::round((reference + (101.868 - 100) * 1e6) * 1e4) / 1e4, 1e-4);
}

TEST(VanillaBarriersTest, ThetaInsideTheLastDayRollsToExpiry) {
    // T = 0.001: the one-day Theta stops at expiry, where the option is worth its intrinsic value.
    VanillaBarriers option(0, 3, 90, 95, VOL, 0.001, 0.001, RD, RF, S0, 1, 1.0, 0.0, 1, 0, 0, 0, 0.5826, true, 0, 0,
                           false, 0);
    EXPECT_NEAR(option.Theta(true, false), 10.0 - option.Price(false), 1e-12);
}

TEST(VanillaBarriersTest, GreeksZeroAtExpiryAndRhoAtZeroRate) {
    VanillaBarriers expired(0, 3, 90, 95, VOL, 0.0, 0.0, RD, RF, S0, 1, 1.0, 0.0, 1, 0, 0, 0, 0.5826, true, 0, 0,
                            false, 0);
    EXPECT_EQ(expired.Delta(true, false), 0.0);
    EXPECT_EQ(expired.DeltaPrice("spot", 1.0, false), 0.0);
    EXPECT_NEAR(expired.Price(false), 10.0, 1e-12);
    VanillaBarriers zeroRates(0, 3, 90, 95, VOL, 1.0, 1.0, 0.0, 0.0, S0, 1, 1.0, 0.0, 1, 0, 0, 0, 0.5826, true, 0, 0,
                              false, 0);
    EXPECT_TRUE(std::isfinite(zeroRates.Rho(true, false)));
    EXPECT_TRUE(std::isfinite(zeroRates.Phi(true, false)));
    EXPECT_GT(zeroRates.Rho(true, false), 0.0);
}

TEST(VanillaBarriersTest, MethodsAndRefusals) {
    EXPECT_EQ(thrown([] { barrierOption(0, 3, 90, 95, 1, 1, 6); }), "PricingMethod not supported for VanillaBarrier!");
    EXPECT_EQ(thrown([] { barrierOption(0, 3, 90, 95, 1, 1, 10); }), "PricingMethod not supported for VanillaBarrier!");
    EXPECT_EQ(thrown([] { barrierOption(0, 3, 90, 95, 1, 1, 9, 1); }), "PricingMethod not supported for VanillaBarrier!");
    VanillaBarriers option = barrierOption(0, 3, 90, 95);
    EXPECT_EQ(thrown([&] { option.Price(8, false); }), "BSREPLICATE not supported for VanillaBarrier!");
    EXPECT_EQ(thrown([&] { option.DeltaPrice("Spot", 1.0, false); }), "not supported fieldName!");
    // The grid and the simulation monitor the barrier along the path: near the Reiner-Rubinstein
    // continuous value (the daily simulation near the shifted-barrier value), well below the European barrier.
    const double continuous = dDownOutCall(S0, 90, 95, 0.0, RD, RD - RF, VOL, 1.0, 1.0);
    const double grid = option.Price(6, false), mc = option.Price(10, false), european = option.Price(1, false);
    EXPECT_NEAR(grid, continuous, 0.01 * continuous);
    // Daily fixings: the continuous value at the barrier moved by 0.5826 sigma sqrt(1/365).
    const double daily = dDownOutCall(S0, 90, 95 * std::exp(-0.5826 * VOL * std::sqrt(1.0 / 365)), 0.0, RD, RD - RF,
                                      VOL, 1.0, 1.0);
    EXPECT_NEAR(mc, daily, 0.04 * daily);
    EXPECT_LT(grid, european);
    // A negative notional switches the position scaling off.
    VanillaBarriers unscaled = barrierOption(0, 3, 90, 95, 1, -1.0);
    EXPECT_NEAR(unscaled.Price(true), 14.8891237333, 1e-9);
    // Premium date after delivery.
    EXPECT_EQ(thrown([] {
                  VanillaBarriers(0, 3, Date(1, 1, 2025), S0, 1, Date(1, 7, 2025), Date(3, 7, 2025), 90, 95, RD, RF,
                                  VOL, 1.0, 0.0, 1, 0, 0.0, 0, 0, 0.5826, true, Calendar(), DayCounter(1),
                                  Date(10, 7, 2025), 10000, 0, false, 0);
              }),
              "Premium date should not later than settlement date!");
    // Null premium date: one business day after the reference date; GetPremiumDate of the
    // explicit form is the (null) expiry date.
    VanillaBarriers dated(0, 3, Date(3, 1, 2025), S0, 1, Date(3, 7, 2025), Date(7, 7, 2025), 90, 95, RD, RF, VOL, 1.0,
                          0.0, 1, 0, 0.0, 0, 0, 0.5826, true, Calendar(), DayCounter(1), Date(), 10000, 0, false, 0);
    EXPECT_EQ(dated.GetPremiumDate(), Date(6, 1, 2025));
    EXPECT_TRUE(option.GetPremiumDate().IsNull());
}

TEST(FXBarrierOptionsTest, NaNInputGivesNaN) {
    VanillaBarriers option(0, 3, 90, 95, VOL, 1.0, 1.0, RD, RF, std::numeric_limits<double>::quiet_NaN(), 1, 1.0, 0.0,
                           1, 0, 0, 0, 0.5826, true, 0, 0, false, 0);
    EXPECT_TRUE(std::isnan(option.Price(false)));
    EXPECT_TRUE(std::isnan(option.Price(6, false)));
    EXPECT_TRUE(std::isnan(option.Price(10, false)));
    // A NaN level is no level the simulation never reaches.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    DigitalOption digitalNaN(1, 1.0, 1.0, 1, S0, nan, VOL, RD, RF, 1.0, 10, 0.0, 0.0, 0.0, 0);
    EXPECT_TRUE(std::isnan(digitalNaN.Price(false)));
    EXPECT_TRUE(std::isnan(digitalNaN.Price(6, false)));
}

// ---------------------------------------------------------------------------------------------
// Digital option

DigitalOption digital(int kind, int mode = 0, int buySell = 1, double notional = 1e6, int type = 1) {
    return DigitalOption(type, 1.0, 1.0, buySell, S0, 100.0, VOL, RD, RF, notional, kind, 0.0, 0.0, 0.0, mode);
}

TEST(DigitalOptionTest, PriceAndDeltaSigns) {
    // e^(-rd) N(d2), d2 = (0.03 - 0.02) / 0.2 = 0.05.
    EXPECT_NEAR(cashDigital(S0, 100, 1.0), 0.4945810911, 1e-10);
    DigitalOption closed = digital(1);
    EXPECT_NEAR(closed.Price(false), 0.4945810911, 1e-10);
    EXPECT_NEAR(closed.Price(true), -494581.091053, 1e-5);
    // The product's grid is fitted to the option: within 1e-5 of the closed form (the fixed 100-node
    // grid of the engine is 4.6e-4 off here).
    EXPECT_NEAR(digital(6).Price(false), 0.4945810911, 1e-5);
    // Engine delta e^(-rd) n(d2) / (S sigma) and the bumped one, both positive.
    EXPECT_NEAR(closed.Delta(true, false), 0.0189505788, 1e-10);
    EXPECT_NEAR(digital(10).Delta(true, false), 0.0189505781, 1e-10);
    EXPECT_NEAR(digital(10).DeltaPrice("spot", 0.0, false), 0.4945810911, 1e-10);
    // A put digital has a negative delta on both roads.
    EXPECT_LT(digital(1, 0, 1, 1e6, 3).Delta(true, false), 0.0);
    EXPECT_LT(digital(10, 0, 1, 1e6, 3).Delta(true, false), 0.0);
}

TEST(DigitalOptionTest, BumpedGreeks) {
    DigitalOption option = digital(10);
    // One-day Theta per unit of spot: (P(T - 1/365) - P(T)) / S with Td moved alike.
    const double day = 1.0 / 365.0;
    const double later = std::exp(-RD * (1 - day)) *
                         cdf((RD - RF) * (1 - day) / (VOL * std::sqrt(1 - day)) - 0.5 * VOL * std::sqrt(1 - day));
    EXPECT_NEAR(option.Theta(true, false), (later - 0.4945810911) / S0, 1e-12);
    // Rho (first flag clear) bumps the foreign rate: equal to Phi / S with zero foreign rate too.
    DigitalOption zeroRf(1, 1.0, 1.0, 1, S0, 100, VOL, RD, 0.0, 1.0, 10, 0.0, 0.0, 0.0, 0);
    EXPECT_TRUE(std::isfinite(zeroRf.Rho(false, false)));
    EXPECT_TRUE(std::isfinite(zeroRf.Phi(true, false)));
    EXPECT_NEAR(zeroRf.Rho(false, false), zeroRf.Phi(true, false) / S0, 1e-12);
    EXPECT_EQ(digital(1, 0, 1, 1, 1).Delta(true, false) > 0, true);
}

TEST(DigitalOptionTest, RefusalsAndEdges) {
    EXPECT_EQ(thrown([] { digital(7); }), "unsupported pricing method 7");
    DigitalOption option = digital(1);
    EXPECT_EQ(thrown([&] { option.Price(2, false); }), "unsupported pricing method 2");
    EXPECT_EQ(thrown([&] { option.DeltaPrice("vol", 0.01, false); }), "not supported fieldName!");
    EXPECT_EQ(thrown([] { digital(1, 0, 1, 1, 0).GetTurningPoints(); }), "Not supported digital type!");
    EXPECT_EQ(thrown([] { digital(1, 0, 1, 1, 33).GetTurningPoints(); }), "Not supported digital type!");
    DigitalOption expired(1, 0.0, 0.0, 1, S0, 100, VOL, RD, RF, 1.0, 1, 0.0, 0.0, 0.0, 0);
    EXPECT_EQ(expired.Vega(true, false), 0.0);
    // Early exercise (a one-touch) is worth at least the European digital.
    EXPECT_GE(digital(1, 1).Price(false), 0.4945810911);
    // A zero-width replication takes its limit, the closed form.
    EXPECT_EQ(digital(8).Price(false), digital(1).Price(false));
    // Premium date 1901-01-01: Td runs from the reference date.
    DigitalOption dated(Date(2, 1, 2025), 1, 1, S0, 100, VOL, Date(2, 1, 2026), Date(2, 1, 2026), RD, RF,
                        Date(1, 1, 1901), 1.0, Calendar(), DayCounter(1), 1, 0.0, 0.0, 0.0, 0);
    EXPECT_NEAR(dated.TimeToDelivery(), 1.0, 1e-12);
    EXPECT_EQ(dated.GetPremiumDate(), Date(2, 1, 2025));
    const auto profile = dated.Payoff(Date(2, 1, 2025), {});
    EXPECT_EQ(profile[0].size(), 33u);
}

// One option, one value by every method: the grid (6) and the simulation (10) pay on the side the
// closed forms (1, 8, 9) read from the type, 1 above the level and every other type below. The put
// of type 2 went to the grid and the simulation as a call (0.40247 for the put's 0.54876 here).
class DigitalSideByMethod : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(DigitalSideByMethod, EveryMethodPaysOnTheTypesSide) {
    const auto [type, method] = GetParam();
    const double K = 105.0;
    // e^(-rd) N(+-d2), d2 = (ln(100/105) + 0.03 - 0.02) / 0.2.
    const double call = cashDigital(S0, K, 1.0);
    const double expected = type == 1 ? call : std::exp(-RD) - call;
    DigitalOption option(type, 1.0, 1.0, 1, S0, K, VOL, RD, RF, 1.0, method == 8 ? 8 : 1, 1e-4, 0.0, 0.0, 0);
    // The grid is fitted to the option (about 1e-5); 10000 paths leave a standard error near 0.005.
    const double tolerance = method == 10 ? 0.02 : method == 6 ? 1e-4 : 1e-6;
    EXPECT_NEAR(option.Price(method, false), expected, tolerance);
    EXPECT_EQ(option.GetCallPutType(), type == 1 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(TypesAndMethods, DigitalSideByMethod,
                         ::testing::Combine(::testing::Values(1, 2, 3), ::testing::Values(1, 6, 8, 10)));

// ---------------------------------------------------------------------------------------------
// Double digital

DoubleDigitalOption range(int touchType, int buySell, int style, double payout = 1e6, double lowerPayout = 0.0,
                          double upperPayout = 0.0, double spot = S0) {
    return DoubleDigitalOption(Date(2, 1, 2025), Date(2, 1, 2025), Date(2, 1, 2026), Date(2, 1, 2026), 90, 110,
                               touchType, buySell, spot, VOL, RD, RF, payout, lowerPayout, upperPayout, style);
}

TEST(DoubleDigitalOptionTest, NoTouchValueAndSign) {
    EXPECT_NEAR(range(2, -1, 0).Price(false), 8952.249293, 1e-6);
    EXPECT_NEAR(range(2, 1, 0).Price(false), -8952.249293, 1e-6);
    EXPECT_NEAR(range(2, 1, 0).DiscMarketValue(false), 8952.249293, 1e-6);
    // Early exercise never below the closed form.
    EXPECT_GE(range(2, -1, 1).Price(false), range(2, -1, 0).Price(false));
    EXPECT_GE(range(1, -1, 1).Price(false), range(1, -1, 0).Price(false));
}

TEST(DoubleDigitalOptionTest, OneTouchPayoutsAndGreeks) {
    // Zero side payouts stand for the payout.
    EXPECT_NEAR(range(1, -1, 0, 1.0).Price(false), range(1, -1, 0, 1.0, 1.0, 1.0).Price(false), 1e-14);
    EXPECT_NEAR(range(1, -1, 0, 1.0, 3.0, 0.0, 89.0).Price(false), 3.0, 1e-14);
    EXPECT_EQ(range(2, -1, 0, 1.0, 0.0, 0.0, 111.0).Price(false), 0.0);
    // One-touch + no-touch at delivery: with zero rates the two add to the payout.
    DoubleDigitalOption touch(Date(2, 1, 2025), Date(2, 1, 2025), Date(2, 1, 2026), Date(2, 1, 2026), 90, 110, 1, -1,
                              S0, VOL, 0.0, 0.0, 1.0, 0, 0, 0);
    DoubleDigitalOption noTouch(Date(2, 1, 2025), Date(2, 1, 2025), Date(2, 1, 2026), Date(2, 1, 2026), 90, 110, 2, -1,
                                S0, VOL, 0.0, 0.0, 1.0, 0, 0, 0);
    EXPECT_NEAR(touch.Price(false) + noTouch.Price(false), 1.0, 1e-9);
    DoubleDigitalOption option = range(2, -1, 0);
    EXPECT_EQ(option.ForwardDelta(true, false), option.Delta(true, false));
    // Theta: one day's change.
    DoubleDigitalOption shorter(Date(2, 1, 2025), Date(2, 1, 2025), Date(2, 1, 2026), Date(2, 1, 2026), 90, 110, 2, -1,
                                S0, VOL, RD, RF, 1e6, 0, 0, 0);
    const double later = DoubleNoTouch(S0, 90, 110, 1e6, RD, RD - RF, VOL, 1.0 - 1.0 / 365, 1.0 - 1.0 / 365);
    EXPECT_NEAR(shorter.Theta(true, false), later - 8952.249293, 1e-5);
    EXPECT_LT(option.Vega(true, false), 0.0);
}

TEST(DoubleDigitalOptionTest, Refusals) {
    EXPECT_EQ(thrown([] {
                  DoubleDigitalOption(Date(2, 1, 2025), Date(), Date(2, 1, 2026), Date(2, 1, 2026), 110, 90, 1, 1, S0,
                                      VOL, RD, RF, 1, 0, 0, 0);
              }),
              "Low barrier must be less than high barrier");
    // The explicit form accepts an expiry before the reference date.
    EXPECT_NO_THROW(DoubleDigitalOption(Date(2, 1, 2025), Date(), Date(2, 1, 2024), Date(2, 1, 2026), 90, 110, 1, 1,
                                        S0, VOL, RD, RF, 1, 0, 0, 0));
}

} // namespace

}  // namespace barrier_digital_option_test
}  // namespace
