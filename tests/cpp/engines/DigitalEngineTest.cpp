#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/engines/DigitalMC.hpp"
#include "kez/engines/DigitalOptionBS.hpp"
#include "kez/engines/FdmDigitalEngine.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace digital_engine_test {

namespace {

using namespace kez;

constexpr double S0 = 100, RD = 0.05, RF = 0.02, VOL = 0.2, T1 = 1.0;

template <typename F>
std::string message(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(DigitalOptionBS, ClosedFormAndSpreadReferences) {
    DigitalOptionBS call(S0, 100, RD, RF, VOL, T1, T1, 0.0, 1, 0, 1e-4);
    DigitalOptionBS put(S0, 100, RD, RF, VOL, T1, T1, 0.0, 2, 0, 1e-4);
    EXPECT_NEAR(call.Price(), 0.4945810911, 1e-10);
    EXPECT_NEAR(put.Price(), 0.4566483334, 1e-10);
    EXPECT_NEAR(call.Price() + put.Price(), std::exp(-RD), 1e-14);
    DigitalOptionBS spreadCall(S0, 100, RD, RF, VOL, T1, T1, 0.0, 1, 3, 1e-4);
    DigitalOptionBS spreadPut(S0, 100, RD, RF, VOL, T1, T1, 0.0, 2, 3, 1e-4);
    EXPECT_NEAR(spreadCall.Price(), 0.4945810911, 1e-8);
    EXPECT_NEAR(spreadPut.Price(), 0.4566483334, 1e-8);
    EXPECT_NEAR(call.Delta(true), 0.0189505788, 1e-10);
    EXPECT_NEAR(call.Vega(true), -0.0047376447, 1e-10);
    // The spread greeks approach the closed-form ones.
    EXPECT_NEAR(spreadCall.Delta(true), call.Delta(true), 1e-7);
    EXPECT_NEAR(spreadCall.Vega(true), call.Vega(true), 1e-7);
    EXPECT_NEAR(spreadCall.Gamma(true), call.Gamma(true), 1e-6);
    EXPECT_NEAR(spreadCall.Vanna(true), call.Vanna(true), 1e-6);
    // Closed-form vanna and volga against bump-and-reprice of the closed-form price.
    EXPECT_NEAR(call.calculateBSVolga(true), call.NumericalGreek("Volga", true), 1e-3 * std::fabs(call.calculateBSVolga(true)));
    EXPECT_NEAR(call.calculateBSVanna(true), call.NumericalGreek("Vanna", true), 1e-3 * std::fabs(call.calculateBSVanna(true)));
}

// Rho per 1% of the domestic rate: the call's is the derivative of DF N(d2),
// DF (n(d2) sqrt(T) / sigma - T N(d2)); the put (DF less the call) has -T DF less the call's. It
// used to add the call's rho instead of subtracting it.
TEST(DigitalOptionBS, RhoOfCallAndPut) {
    const double sd = VOL * std::sqrt(T1), DF = std::exp(-RD * T1);
    const double d2 = (std::log(S0 / 103.0) + (RD - RF - VOL * VOL / 2) * T1) / sd;
    const double n2 = std::exp(-d2 * d2 / 2) / std::sqrt(2 * M_PI), N2 = 0.5 * std::erfc(-d2 / std::sqrt(2.0));
    const double callRho = DF * (n2 * std::sqrt(T1) / VOL - T1 * N2) / 100.0;
    DigitalOptionBS call(S0, 103.0, RD, RF, VOL, T1, T1, 0.0, 1, 0, 1e-4);
    DigitalOptionBS put(S0, 103.0, RD, RF, VOL, T1, T1, 0.0, 2, 0, 1e-4);
    EXPECT_NEAR(call.calculateBSRho(true), callRho, 1e-12);
    EXPECT_NEAR(put.calculateBSRho(true), -T1 * DF / 100.0 - callRho, 1e-12);
}

// Theta per day (spot 100, so the closed form's per-cent-of-spot scaling is 1): the derivative of
// DF N(+-d2) as the expiry shortens. It used to take the vanilla's decay term, sigma / (2 sqrt(T)),
// and gave +2.25e-4 for this call. References: QuantLib 1.44 AnalyticEuropeanEngine thetaPerDay of a
// cash-or-nothing payoff, 200 days, Actual/365.
TEST(DigitalOptionBS, ThetaIsTheDerivativeOfThePrice) {
    const double T = 200.0 / 365.0;
    DigitalOptionBS call(100.0, 103.0, 0.04, 0.01, 0.25, T, T, 0.0, 1, 0, 1e-4);
    DigitalOptionBS put(100.0, 103.0, 0.04, 0.01, 0.25, T, T, 0.0, 2, 0, 1e-4);
    EXPECT_NEAR(call.Price(), 0.4256581883624659, 1e-12);
    EXPECT_NEAR(call.calculateBSTheta(true), -0.00010357260843033173, 1e-13);
    EXPECT_NEAR(put.calculateBSTheta(true), 0.00021078582943444513, 1e-13);
    // The call-spread form, in its own units (per unit of spot, so a hundredth here), replicates it;
    // its vanilla theta had the rate terms' signs wrong and gave -2.18e-6 and -2.52e-6.
    DigitalOptionBS spreadCall(100.0, 103.0, 0.04, 0.01, 0.25, T, T, 0.0, 1, 3, 1e-4);
    DigitalOptionBS spreadPut(100.0, 103.0, 0.04, 0.01, 0.25, T, T, 0.0, 2, 3, 1e-4);
    EXPECT_NEAR(spreadCall.calculateBSTheta(true), -0.00010357260843033173 / 100.0, 1e-11);
    EXPECT_NEAR(spreadPut.calculateBSTheta(true), 0.00021078582943444513 / 100.0, 1e-11);
}

// Phi, the change for a unit move of the foreign rate: a cash digital feels it through d2 alone,
// -DF n(d2) sqrt(T) / sigma for the call. The closed form (per 1%) added the domestic rho's
// discounting term with the foreign discount factor (+9.2e-3 here). References: QuantLib 1.44
// dividendRho of the cash-or-nothing payoff, as above.
TEST(DigitalOptionBS, PhiIsTheForeignRateDerivative) {
    const double T = 200.0 / 365.0;
    for (int method : {0, 3}) {
        const double perUnit = method == 0 ? 100.0 : 1.0;
        DigitalOptionBS call(100.0, 103.0, 0.04, 0.01, 0.25, T, T, 0.0, 1, method, 1e-4);
        DigitalOptionBS put(100.0, 103.0, 0.04, 0.01, 0.25, T, T, 0.0, 2, method, 1e-4);
        EXPECT_NEAR(call.calculateBSPhi(true) * perUnit, -1.1403025798226538, 1e-7) << method;
        EXPECT_NEAR(put.calculateBSPhi(true) * perUnit, 1.1403025798226538, 1e-7) << method;
    }
}

TEST(DigitalOptionBS, ExpiryAndMethodErrors) {
    // At expiry the spread pays its linear ramp; the closed form 0.
    EXPECT_NEAR(DigitalOptionBS(100.00005, 100, RD, RF, VOL, 0, 0, 0, 1, 3, 1e-4).Price(), 0.75, 1e-9);
    EXPECT_EQ(DigitalOptionBS(120, 100, RD, RF, VOL, 0, 0, 0, 1, 0, 1e-4).Price(), 0.0);
    EXPECT_EQ(DigitalOptionBS(S0, 100, RD, RF, VOL, 1e-7, 1e-7, 0, 1, 9, 1e-4).calculateBSGamma(true), 0.0);
    EXPECT_EQ(message([] { DigitalOptionBS(S0, 100, RD, RF, VOL, 1, 1, 0, 1, 9, 1e-4).Price(); }),
              "Unknown pricing method for DigitalOptionBS!");
    EXPECT_EQ(message([] { DigitalOptionBS(S0, 100, RD, RF, VOL, 1, 1, 0, 1, 9, 1e-4).calculateBSGamma(true); }),
              "unknow pricing method for DigitalOptinBS!");
    EXPECT_EQ(message([] { DigitalOptionBS(S0, 100, RD, RF, VOL, 1, 1, 0, 1, 9, 1e-4).calculateBSVega(true); }),
              "unknown pricing method for DigitalOptionBS!");
}

TEST(FdmDigitalEngine, GridReferences) {
    // 100 nodes over [0, 5K]: the node at K pays one half.
    FdmDigitalEngine fd(100, RD, RF, VOL, T1, 0, 0, 100, 100, 5.0, 0.5, S0);
    fd.RollBack();
    EXPECT_NEAR(fd.InterpolatedValue(100), 0.4950400680, 1e-8);
    EXPECT_NEAR(fd.InterpolatedValue(101), 0.5139064830, 1e-8);
    EXPECT_DOUBLE_EQ(fd.PayoffValues()[20], 0.5);
    // European: the exercise boundary holds K.
    EXPECT_EQ(fd.CriticalSpot(), 100.0);
    // Put-call parity on the same grid.
    FdmDigitalEngine put(100, RD, RF, VOL, T1, 1, 0, 100, 100, 5.0, 0.5, S0);
    put.RollBack();
    EXPECT_NEAR(fd.InterpolatedValue(100) + put.InterpolatedValue(100), std::exp(-RD), 1e-6);
}

TEST(FdmDoubleDigitalEngine, NoTouchAndOneTouch) {
    FdmDoubleDigitalEngine noTouch(80, 120, RD, RF, VOL, T1, 1.0, 2, 0, 200, 200, 0.5, S0);
    noTouch.RollBack();
    FdmDoubleDigitalEngine oneTouch(80, 120, RD, RF, VOL, T1, 1.0, 1, 0, 200, 200, 0.5, S0);
    oneTouch.RollBack();
    // Paid at expiry vs at touch: no-touch + one-touch lies between e^(-rd T) and 1.
    const double sum = noTouch.ValueAt(S0) + oneTouch.ValueAt(S0);
    EXPECT_GT(sum, std::exp(-RD) - 1e-3);
    EXPECT_LT(sum, 1.0);
    EXPECT_EQ(noTouch.ValueAt(80), 0.0);
    EXPECT_EQ(oneTouch.ValueAt(130), 1.0);
    EXPECT_EQ(message([] { FdmDoubleDigitalEngine(100, 100, RD, RF, VOL, 1, 1, 2, 0, 1, 0, 0.5, S0); }),
              "FdmDoubleDigitalEngine: L must be < H");
    EXPECT_EQ(message([] { FdmDoubleDigitalEngine(80, 100, RD, RF, VOL, 1, 1, 2, 0, 1, 0, 0.5, S0); }),
              "FdmDoubleDigitalEngine: N must be >= 2");
    EXPECT_EQ(message([] { FdmDoubleDigitalEngine(80, 100, RD, RF, VOL, 1, 1, 2, 0, 2, 0, 0.5, S0); }),
              "FdmDoubleDigitalEngine: M must be >= 1");
}

// The fitted grid with early exercise pays 1 at the touch of the strike (rates not below 0, where
// waiting never pays): against the peer's one-touch (QuantLib AnalyticDigitalAmericanEngine, cash at
// hit, Act/365 days). The strike's node paid one half and the touch was seen at the time steps only:
// 0.811, 0.631 and 0.142 for these. At a rate below 0 the holder's choice is worth at least the
// one-touch (third case).
struct TouchCase {
    int put;
    double K, rd, rf, sigma;
    int days;
    double expected;
};

class FittedDigitalTouch : public ::testing::TestWithParam<TouchCase> {};

TEST_P(FittedDigitalTouch, MatchesTheOneTouch) {
    const TouchCase& c = GetParam();
    const double v = FdmDigitalEngine::FittedGridValue(c.K, c.rd, c.rf, c.sigma, c.days / 365.0, c.put, 1, S0);
    EXPECT_NEAR(v, c.expected, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(WideInputs, FittedDigitalTouch,
                         ::testing::Values(TouchCase{0, 100.02153, 0.0409, 0.1323, 0.0259, 71, 0.9418115068008033},
                                           TouchCase{1, 45.72897, 0.0408, 0.0784, 0.8941, 538, 0.6551533988334413},
                                           TouchCase{0, 100.07214, -0.0004, 0.1318, 0.0108, 77,
                                                     0.19487407630669518},
                                           // Drift far above the volatility: the value falls off the
                                           // strike within a node of the old grid (0.7030).
                                           TouchCase{1, 99.97966412841805, 0.1385169128052218,
                                                     0.024727083812691522, 0.011172137976656824, 543,
                                                     0.6901349317833704}));

TEST(DigitalMC, FreshEngineReference) {
    DigitalMC mc(S0, 100, 0, RD, RF, VOL, T1, 252, 2000);
    EXPECT_NEAR(mc.Price(), 0.497492989014, 1e-10);
    EXPECT_EQ(DigitalMC(S0, 100, 5, RD, RF, VOL, T1, 10, 100).Price(), 0.0);
    // A strike that is not a number was never passed (0), an infinite rate or spot gave 0 or 0.95.
    EXPECT_TRUE(std::isnan(DigitalMC(S0, std::nan(""), 0, RD, RF, VOL, T1, 10, 100).Price()));
    EXPECT_TRUE(std::isnan(DigitalMC(S0, 100, 0, HUGE_VAL, RF, VOL, T1, 10, 100).Price()));
    EXPECT_TRUE(std::isnan(DigitalMC(HUGE_VAL, 100, 0, RD, RF, VOL, T1, 10, 100).Price()));
}

} // namespace

}  // namespace digital_engine_test
}  // namespace
