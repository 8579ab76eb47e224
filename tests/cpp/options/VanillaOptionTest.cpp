// The vanilla option on explicit inputs: prices under every method, Greeks, the interface's values
// and the construction rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kez/math/NormalDistribution.hpp"
#include "kez/options/VanillaOption.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace vanilla_option_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::DayCounter;
using kez::FXOptionBase;
using kez::VanillaOption;
using kez_test::errorMessage;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// K 100, sigma 0.2, T = Tdel = 1, rd 5%, rf 2%, S 100, bought, notional 1e6.
VanillaOption timesGiven(int callPut, int style = 0, int method = 1, double rf = 0.02) {
    return VanillaOption(callPut, 100.0, 0.2, 1.0, 1.0, 0.05, rf, 100.0, style, method, 1, 1e6, 10000);
}

TEST(VanillaOption, ClosedFormPriceAndInterfaceValues) {
    VanillaOption call = timesGiven(0);
    EXPECT_NEAR(call.Price(1, false), 9.2270055082, 1e-9);
    EXPECT_NEAR(call.Price(1, true), -9227005.508154, 1e-5);
    FXOptionBase& base = call;
    EXPECT_NEAR(base.MarketValue(true), 9700084.196825, 1e-5);
    EXPECT_NEAR(base.PnL(true, -9e6), 700084.196825, 1e-5);
    EXPECT_NEAR(base.DiscMarketValue(true), 9227005.508154, 1e-5);
    EXPECT_NEAR(base.PnL(true, 123.0) - base.MarketValue(true), 123.0, 1e-6);
    EXPECT_NEAR(timesGiven(1).Price(1, false), 6.3300806275, 1e-9);
}

TEST(VanillaOption, ClosedFormGreeks) {
    VanillaOption call = timesGiven(0);
    FXOptionBase& base = call;
    // d1 = (ln 1 + 0.03 + 0.02) / 0.2 = 0.25, d2 = 0.05.
    const double d1 = 0.25, d2 = 0.05, n1 = kez::normalPdf(d1), F = 100.0 * std::exp(0.03);
    EXPECT_NEAR(base.Delta(true, false), 0.5868511461, 1e-9);
    EXPECT_NEAR(std::exp(-0.02) * kez::normalCdf(d1), 0.5868511461, 1e-9);
    EXPECT_NEAR(base.Delta(false, false), 0.4945810911, 1e-9);
    EXPECT_NEAR(base.Gamma(false, false), 0.0189505788, 1e-9);
    EXPECT_NEAR(base.Vega(false, false), 0.0036781009, 1e-9);
    EXPECT_NEAR(base.Vega(true, false), 0.3790115751, 1e-9);
    EXPECT_NEAR(base.Vanna(true, false), -0.0009475289, 1e-9);
    EXPECT_NEAR(base.Volga(true, false), 0.0236882234, 1e-9);
    EXPECT_NEAR(base.Vanna(true, false), -std::exp(-0.02) * n1 * d2 / 0.2 / 100.0, 1e-12);
    EXPECT_NEAR(base.Volga(true, false), std::exp(-0.05) * F * n1 * d1 * d2 / 0.2 / 100.0, 1e-12);
    // Scaled Greeks carry notional and sign.
    EXPECT_NEAR(base.Delta(true, true), 0.5868511461e6, 1e-3);
    // Rho: K T e^{-rd T} N(d2) / S / 100; Phi: S T e^{-rf T} N(d1) / S / 100, sign by the position.
    EXPECT_NEAR(base.Rho(false, false), 100.0 * std::exp(-0.05) * kez::normalCdf(d2) / 100.0 / 100.0, 1e-9);
    EXPECT_NEAR(std::fabs(base.Phi(false, false)), 100.0 * std::exp(-0.02) * kez::normalCdf(d1) / 100.0 / 100.0,
                1e-9);
    // Theta per day per unit of spot.
    const double thetaYear = -std::exp(-0.02) * 100.0 * n1 * 0.2 / 2.0 + 0.02 * 100.0 * std::exp(-0.02) *
                                 kez::normalCdf(d1) - 0.05 * 100.0 * std::exp(-0.05) * kez::normalCdf(d2);
    EXPECT_NEAR(base.Theta(false, false), thetaYear / 365.0 / 100.0, 1e-9);
}

TEST(VanillaOption, TreeAndAmericanMethods) {
    EXPECT_NEAR(timesGiven(0, 0, 4).Price(4, false), 9.2075899685, 1e-9);
    EXPECT_NEAR(timesGiven(1, 0, 4).Price(4, false), 6.3106650879, 1e-9);
    EXPECT_NEAR(timesGiven(1, 1, 4, 0.0).Price(4, false), 6.0823544091, 1e-9);
    // The grid (methods 6 and 7) against independent values: the American put by QuantLib's
    // Leisen-Reimer tree of 20001 steps (6.0903575801), the European put by Black-Scholes
    // (5.5735260222). The uniform grid it replaced answered 6.0834 and 5.5708.
    EXPECT_NEAR(timesGiven(1, 1, 7, 0.0).Price(7, false), 6.0903575801, 2.5e-3);
    EXPECT_NEAR(timesGiven(1, 1, 1, 0.0).Price(1, false), 6.0976175360, 1e-5);
    EXPECT_NEAR(timesGiven(1, 1, 3, 0.0).Price(3, false), 6.0676199745, 1e-5);
    EXPECT_NEAR(timesGiven(1, 0, 6, 0.0).Price(6, false), 5.5735260222, 3e-4);
    // The tree's own delta, from its two nodes one step in: QuantLib's BinomialVanillaEngine ("crr",
    // 100 steps) gives -0.4116409298 (its grid engine -0.41104); trees re-priced at spots 0.01 apart
    // answered -0.4225288414.
    VanillaOption american = timesGiven(1, 1, 4, 0.0);
    EXPECT_NEAR(american.Delta(true, false), -0.4116409298, 1e-5);
}

TEST(VanillaOption, ExplicitFormWithForwardAndPair) {
    VanillaOption o(0, Date(15, 1, 2025), 7.10, Date(15, 1, 2026), Date(19, 1, 2026), 7.0, 0.02, 0.045, 0.10, Date(),
                    6.93, Calendar(), DayCounter(), 0, 1, 1, 1.0, 10000, 0.0, 0, "USD/CNY");
    EXPECT_NEAR(o.GetKernelAccRate(), 0.019802627296, 1e-11);
    EXPECT_NEAR(o.GetKernelUndRate(), 0.044614792759, 1e-11);
    EXPECT_NEAR(o.GetTimeToDelivery(), 1.005479452055, 1e-11);
    EXPECT_NEAR(o.Price(1, false), 0.2393347712, 1e-9);
    EXPECT_DOUBLE_EQ(o.GetAccRate(), 0.02);
    EXPECT_DOUBLE_EQ(o.GetUndRate(), 0.045);
}

} // namespace

namespace {

TEST(VanillaOption, EveryMethodPricesAtTheKernelRates) {
    // USD/CNY on money-market rates: converted once, then the closed form, the PDE, the tree and the
    // quadratic approximation all see the same continuous rates.
    auto option = [](int style, int method) {
        // Delivery two days after expiry, as the spot date after the trade date: Tdel = T = 1.
        return VanillaOption(1, Date(15, 1, 2025), 7.10, Date(15, 1, 2026), Date(17, 1, 2026), 7.2, 0.06, 0.01,
                             0.10, Date(), 7.40, Calendar(), DayCounter(), style, method, 1, 1.0, 10000, 0.0, 1,
                             "USD/CNY");
    };
    const double closedForm = option(0, 1).Price(1, false);
    EXPECT_NEAR(option(0, 6).Price(6, false), closedForm, 2e-4);
    EXPECT_NEAR(option(0, 4).Price(4, false), closedForm, 2e-3);
    const double tree = option(1, 4).Price(4, false);
    EXPECT_NEAR(option(1, 7).Price(7, false), tree, 2e-3);
    EXPECT_NEAR(option(1, 3).Price(3, false), tree, 2e-3);
    EXPECT_NEAR(option(1, 1).Price(1, false), tree, 3e-3);
    // Least squares discount at rd and drift at rd - rf.
    EXPECT_NEAR(option(1, 12).Price(12, false), tree, 5e-3);
    EXPECT_NEAR(option(1, 13).Price(13, false), tree, 5e-3);
}

TEST(VanillaOption, NoForwardDoesNotTurnSigns) {
    // Built without a forward (-1): the normalising forward is the kernel's.
    VanillaOption noForward = timesGiven(0, 1, 4);
    VanillaOption withForward(0, 100.0, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, 100.0 * std::exp(0.03), 1, 4, 1, 1e6,
                              10000);
    EXPECT_GT(noForward.Vega(false, false), 0.0);
    EXPECT_GT(noForward.Gamma(false, false), 0.0);
    EXPECT_GT(noForward.ForwardDelta(true, false), 0.0);
    EXPECT_NEAR(noForward.Vega(false, false), withForward.Vega(false, false), 1e-9);
    // European closed forms: vega per unit of the kernel forward.
    VanillaOption european = timesGiven(0);
    EXPECT_NEAR(european.Vega(false, false), 0.0036781009, 1e-9);
    // An American with a zero rate bumps that rate by 1e-4: finite rho and phi of the right sign.
    VanillaOption zeroRates(1, 100.0, 0.2, 1.0, 1.0, 0.0, 0.0, 100.0, 1, 4, 1, 1.0, 100);
    const double rho = zeroRates.Rho(false, false), phi = zeroRates.Phi(false, false);
    ASSERT_TRUE(std::isfinite(rho));
    ASSERT_TRUE(std::isfinite(phi));
    EXPECT_LT(rho, 0.0);
    // A put's phi term with the interface's sign: |phi| near the European -S T N(-d1) / S / 100.
    EXPECT_NEAR(std::fabs(phi), 1.0 * kez::normalCdf(-0.1) / 100.0, 2e-4);
}

TEST(VanillaOption, ExpiryAndZeroTime) {
    // Expiry on the reference date: intrinsic value under the tree, closed form under method 1.
    VanillaOption o(1, Date(15, 1, 2025), 95.0, Date(15, 1, 2025), Date(17, 1, 2025), 100.0, 0.05, 0.02, 0.2, Date(),
                    Calendar(), DayCounter(), 0, 4, 1, 10.0, 100, 0.0);
    EXPECT_DOUBLE_EQ(o.Price(4, false), 5.0);
    EXPECT_DOUBLE_EQ(o.Price(4, true), -50.0);
    EXPECT_EQ(o.Delta(true, false), 0.0);
    EXPECT_EQ(o.Vega(true, true), 0.0);
    // A positive override is the European option's time; the rates then stay as given.
    VanillaOption overridden(0, Date(15, 1, 2025), 100.0, Date(15, 1, 2025), Date(15, 1, 2025), 100.0, 0.05, 0.02,
                             0.2, Date(), Calendar(), DayCounter(), 0, 1, 1, 1.0, 100, 0.5);
    EXPECT_DOUBLE_EQ(overridden.GetTimeToExpiry(), 0.5);
    EXPECT_TRUE(std::isfinite(overridden.GetKernelAccRate()));
    EXPECT_DOUBLE_EQ(overridden.GetKernelAccRate(), 0.05);
    // Method 0 leaves the rates unconverted and becomes method 1.
    VanillaOption m0(0, Date(15, 1, 2025), 7.1, Date(15, 1, 2026), Date(19, 1, 2026), 7.0, 0.02, 0.045, 0.1, Date(),
                     7.0, Calendar(), DayCounter(), 0, 0, 1, 1.0, 100, 0.0, 0, "USD/CNY");
    EXPECT_EQ(m0.GetMethod(), 1);
    EXPECT_DOUBLE_EQ(m0.GetKernelAccRate(), 0.02);
    // Negative notional or buySell below -2: the unit price even when scaling is asked.
    VanillaOption negative(0, 100.0, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, 0, 1, 1, -5.0, 100);
    EXPECT_DOUBLE_EQ(negative.Price(1, true), negative.Price(1, false));
    // A NaN strike prices to NaN, not to a number.
    VanillaOption nanStrike(0, kNaN, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, 0, 1, 1, 1.0, 100);
    EXPECT_TRUE(std::isnan(nanStrike.Price(1, false)));
    // A NaN notional is no position: the scaled price is NaN, not the unit price.
    VanillaOption nanFace(0, 100.0, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, 0, 1, 1, kNaN, 100);
    EXPECT_TRUE(std::isnan(nanFace.Price(1, true)));
    EXPECT_NEAR(nanFace.Price(1, false), 9.2270055082, 1e-9);
}

TEST(VanillaOption, AmericanFallsBackToEuropean) {
    // A call without a foreign rate is never exercised early: the PDE check falls back.
    VanillaOption call(0, 100.0, 0.2, 1.0, 1.0, 0.05, 0.0, 100.0, 1, 7, 1, 1.0, 100);
    EXPECT_TRUE(call.IsAmericanAsEuropean());
    EXPECT_DOUBLE_EQ(call.Price(7, false), call.Kernel().Price());
    EXPECT_DOUBLE_EQ(call.Delta(true, false), call.Kernel().Delta(true));
    // Under one day: European too.
    VanillaOption shortPut(1, 100.0, 0.2, 0.002, 0.002, 0.05, 0.0, 100.0, 1, 7, 1, 1.0, 100);
    EXPECT_TRUE(shortPut.IsAmericanAsEuropean());
    // Priced by the PDE although built for the tree: the PDE is solved on demand.
    VanillaOption put = timesGiven(1, 1, 4, 0.0);
    EXPECT_NEAR(put.Price(7, false), 6.0903575801, 2.5e-3); // QuantLib Leisen-Reimer, 20001 steps
}

} // namespace

namespace {

TEST(VanillaOption, AmericanThetaWithinTheLastDay) {
    // Half a day left: the shifted copy has no time and is worth its payoff, for every method.
    for (int method : {3, 4, 7}) {
        VanillaOption put(1, 100.0, 0.2, 0.5 / 365.0, 0.5 / 365.0, 0.05, 0.0, 99.0, 1, method, 1, 1.0, 100);
        const double theta = put.Theta(false, false);
        ASSERT_TRUE(std::isfinite(theta)) << method;
        // (payoff 1 - value today) per day per unit of spot: value today lies above the payoff.
        EXPECT_LT(theta, 0.0) << method;
        VanillaOption expired(1, 100.0, 0.2, 0.0, 0.0, 0.05, 0.0, 99.0, 1, method, 1, 1.0, 100);
        EXPECT_DOUBLE_EQ(expired.Price(method, false), 1.0) << method;
    }
}

} // namespace

namespace {

TEST(VanillaOption, AmericanWithoutSpotStartsFromTheForwardsSpot) {
    const double F = 100.0 * std::exp(0.03);
    VanillaOption forwardOnly(1, 100.0, 0.2, 1.0, 1.0, 0.05, 0.02, -1.0, F, 1, 4, 1, 1.0, 100);
    VanillaOption withSpot(1, 100.0, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0, 1, 4, 1, 1.0, 100);
    EXPECT_NEAR(forwardOnly.Price(4, false), withSpot.Price(4, false), 1e-10);
    EXPECT_NEAR(forwardOnly.Delta(true, false), withSpot.Delta(true, false), 1e-6);
    // Gamma and theta per unit of the forward when there is no spot.
    EXPECT_GT(forwardOnly.Gamma(true, false), 0.0);
}

// An at-the-money FX American put priced by the Longstaff-Schwartz methods on few paths (1000 asked,
// 5120 run). References from QuantLib 1.44's FdBlackScholesVanillaEngine (800 x 1600 grid, 182 days
// on Act365Fixed), rho and phi as its central differences of 1e-4, written per 1 % and per unit of
// spot as the option reports them: price 0.212434, delta -0.506450, dP/drd -1.873647, dP/drf 1.767720.
class LeastSquaresAmericanGreeks : public ::testing::TestWithParam<int> {};

TEST_P(LeastSquaresAmericanGreeks, FewPathsGiveTheSlopeNotTheJitterOfTheExerciseDecisions) {
    const int method = GetParam();
    const double T = 182.0 / 365.0;
    VanillaOption put(1, 7.0, 0.1, T, T, 0.02, 0.03, 7.0, 1, method, 1, 1.0, 1000);
    // The method's own bias and the Monte Carlo error on 5120 paths: a few hundredths in delta, some
    // percent in the rate sensitivities.
    EXPECT_NEAR(put.Price(method, false), 0.212434, 0.01);
    EXPECT_NEAR(put.Delta(true, method, false), -0.506450, 0.03);
    EXPECT_NEAR(put.Rho(false, method, false, false), -1.873647 / 7.0 / 100.0, 0.15 * 1.873647 / 700.0);
    EXPECT_NEAR(put.Phi(false, method, false, false), -1.767720 / 7.0 / 100.0, 0.15 * 1.767720 / 700.0);
}

INSTANTIATE_TEST_SUITE_P(VanillaOption, LeastSquaresAmericanGreeks, ::testing::Values(10, 12));

} // namespace

}  // namespace vanilla_option_test
}  // namespace
