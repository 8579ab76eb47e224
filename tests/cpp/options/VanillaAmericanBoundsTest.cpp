// The vanilla option's American approximations and tree at the edges of their inputs: strikes far
// from 100, rates at or below 0, and tree steps whose drift outruns the volatility. References are
// QuantLib 1.44 (BaroneAdesiWhaleyApproximationEngine, JuQuadraticApproximationEngine) on flat
// Act/365F continuous curves, or values shown by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kez/options/VanillaOption.hpp"
#include "support/Expect.hpp"

namespace {

using kez::VanillaOption;
using kez_test::errorMessage;

// American, bought, notional 1, T = Tdel.
double american(int callPut, double S, double K, double sigma, double T, double rd, double rf, int method) {
    return VanillaOption(callPut, K, sigma, T, T, rd, rf, S, 1, method, 1, 1.0, 10000).Price(method, false);
}

struct ApproximationCase {
    const char* name;
    int callPut;
    double S, K, sigma, T, rd, rf;
    int method;
    double reference;
    double tolerance;
};

class AmericanApproximation : public ::testing::TestWithParam<ApproximationCase> {};

TEST_P(AmericanApproximation, AgreesWithThePeer) {
    const ApproximationCase& c = GetParam();
    EXPECT_NEAR(american(c.callPut, c.S, c.K, c.sigma, c.T, c.rd, c.rf, c.method), c.reference, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    EdgesOfTheInputs, AmericanApproximation,
    ::testing::Values(
        // Barone-Adesi-Whaley at a strike of 120000 is 1000 times the one at 120: the critical-price
        // search once stopped before its first step above strikes of 1e4 (34743.99, the European
        // value plus almost nothing).
        ApproximationCase{"BawLargeStrike", 0, 150000.0, 120000.0, 0.6, 0.2, 0.12, 0.06, 1, 34758.6979759849, 1e-3},
        ApproximationCase{"BawUnitStrike", 0, 150.0, 120.0, 0.6, 0.2, 0.12, 0.06, 1, 34.758697975984894, 1e-6},
        // A zero rate and an asset drifting up: the put is exercised at once, worth K - S = 6000
        // (it was the European 5213).
        ApproximationCase{"BawPutZeroRate", 1, 70000.0, 76000.0, 0.05, 1.0, 0.0, -0.01, 1, 6000.0, 1e-9},
        // A zero rate and a large yield: the call is worth S - K = 2000 (it was the European 1800).
        ApproximationCase{"BawCallZeroRate", 0, 97000.0, 95000.0, 0.11, 9.0 / 365.0, 0.0, 0.13, 1, 2000.0, 1e-9},
        // Near the money at a zero rate the premium over the European value (5.7332) is the peer's.
        ApproximationCase{"BawPutZeroRateNearTheMoney", 1, 100.0, 98.0, 0.2, 1.0, 0.0, -0.03, 1, 5.891159906243382,
                          1e-6},
        // Ju-Zhong on a strike of 1.35e-5: its search refused the critical price at that scale (the
        // two searches stop at different residuals, a few tenths of a percent apart).
        ApproximationCase{"JuTinyStrike", 1, 1.7e-4, 1.35e-5, 1.34, 706.0 / 365.0, 8.2e-5, 0.0429, 3,
                          2.8064072465371546e-06, 3e-3 * 2.8064e-6},
        // Ju-Zhong calls at a zero rate take the limit form, whose yield term lacked 1 / (sigma^2 A):
        // 9.2302 and 20.618 before (6.0719 at a rate of 1e-9).
        ApproximationCase{"JuCallZeroRate", 0, 100.0, 100.0, 0.2, 1.0, 0.0, 0.05, 3, 6.074052374882497, 3e-3 * 6.074},
        ApproximationCase{"JuCallZeroRateShort", 0, 6915.999971588475, 6967.834428353933, 0.03443497389496563,
                          96.0 / 365.0, 0.0, 0.05105901752074962, 3, 10.141820385193062, 3e-3 * 10.14},
        // A Newton step of Barone-Adesi-Whaley without a slope (the put's condition is flat there)
        // goes on to the bisection; it raised "Critical price search failed".
        ApproximationCase{"BawFlatCondition", 1, 31.60193393433, 18.453428999719197, 0.3268377418940427, 5.0 / 365.0,
                          0.0773859273282831, 0.0, 1, 1.5790304483128448e-12, 1e-16},
        ApproximationCase{"BawNearTheBoundary", 1, 18.4, 18.453428999719197, 0.3268377418940427, 5.0 / 365.0,
                          0.0773859273282831, 0.0, 1, 0.29917190041675185, 1e-9}),
    [](const ::testing::TestParamInfo<ApproximationCase>& info) { return std::string(info.param.name); });

TEST(AmericanApproximation, NeverBelowExercise) {
    // A call at a negative rate on an asset without yield: paying the strike later costs more, so
    // it is exercised; the European value is about 0 (100 e^0 - 100 e^(0.2 * 10) < 0 in the forward).
    // The approximations (methods 1-3) have a single exercise boundary and refuse such a rate rather
    // than answer the European value; whatever answers is at least the exercise value.
    for (const int method : {1, 2, 3}) {
        try {
            const double value = american(0, 200.0, 100.0, 0.1, 10.0, -0.2, 0.0, method);
            EXPECT_GE(value, 100.0) << "method " << method;
        } catch (...) {
            SUCCEED() << "method " << method << " refuses a negative rate";
        }
    }
    // Ju-Zhong's put at a zero rate divides by the rate: refused, not the European value.
    EXPECT_ANY_THROW(american(1, 70000.0, 76000.0, 0.05, 1.0, 0.0, -0.01, 3));
}

TEST(AmericanTree, RefusesProbabilitiesOutsideTheUnitInterval) {
    // sigma 0.01823, T = 5083 / 365, rd - rf = -0.12136: dt = 0.139260, up = exp(sigma sqrt(dt)) =
    // 1.0068269, down = 0.9932194, exp(-0.12136 dt) = 0.9832415, p = (0.9832415 - 0.9932194) /
    // (1.0068269 - 0.9932194) = -0.7333: the lattice weighted its nodes negatively (6.3e15 for a put
    // of strike 80.6).
    const double T = 5083.0 / 365.0;
    for (const int style : {0, 1}) {
        VanillaOption o(1, 80.60426455536496, 0.018231820685015592, T, T, -0.013911039821742223,
                        0.10744827058188104, 85.06941685794149, style, 4, 1, 1.0, 10000);
        EXPECT_NE(errorMessage([&] { o.Price(4, false); }).find("no probability in [0, 1]"), std::string::npos)
            << "style " << style;
    }
    // Inside the interval the tree prices as before.
    EXPECT_NEAR(american(1, 100.0, 100.0, 0.2, 1.0, 0.05, 0.0, 4), 6.0823544091, 1e-9);
}

} // namespace

namespace {

TEST(VanillaImpliedStrike, PremiumAdjustedCallDeltaAboveBothEnds) {
    // A one-day call of spot 84.408, volatility 0.3065: its premium-adjusted forward delta rises to
    // about 0.69 near the money and falls to K / F at the lower end of the range (0.667) and to 0 at
    // the upper end, so the ends do not bracket 0.6773; QuantLib's BlackDeltaCalculator (PaFwd)
    // quotes the strike 83.7620412597187 above the maximum. The search refused it.
    const double T = 1.0 / 365.0;
    const kez::VanillaOption o(0, 84.40798453339558, 0.30648359193955504, T, T, 0.0641011663516434,
                               0.03993756445450618, 84.40798453339558, 0, 1, 1, 1.0, 10000);
    const double K = o.StrikeImpliedFromForwardDelta(0.6773291458642292, false, false, 1e-12);
    EXPECT_NEAR(K, 83.7620412597187, 1e-7);
    EXPECT_NEAR(o.ForwardDeltaAtStrike(false, false, K), 0.6773291458642292, 1e-9);
}

} // namespace
