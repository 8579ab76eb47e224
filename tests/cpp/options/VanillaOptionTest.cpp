// The vanilla option on explicit inputs: prices under every method, Greeks, the interface's values
// and the construction rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kez/math/NormalDistribution.hpp"
#include "kez/options/VanillaOption.hpp"
#include "support/Expect.hpp"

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
    EXPECT_NEAR(timesGiven(1, 1, 7, 0.0).Price(7, false), 6.0834286840, 1e-5);
    EXPECT_NEAR(timesGiven(1, 1, 1, 0.0).Price(1, false), 6.0976175360, 1e-5);
    EXPECT_NEAR(timesGiven(1, 1, 3, 0.0).Price(3, false), 6.0676199745, 1e-5);
    EXPECT_NEAR(timesGiven(1, 0, 6, 0.0).Price(6, false), 5.5708231485, 1e-5);
    VanillaOption american = timesGiven(1, 1, 4, 0.0);
    EXPECT_NEAR(american.Delta(true, false), -0.4225288414, 1e-8);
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
