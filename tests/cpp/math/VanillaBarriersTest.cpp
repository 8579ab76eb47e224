#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kez/math/AmericanQuadraticApproximation.hpp"
#include "kez/math/ClosedForm.hpp"
#include "kez/math/VanillaBarriers.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace vanilla_barriers_test {

namespace {

using namespace kez;
using kez_test::bareText;

double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

double bs(double S, double K, double r, double b, double v, double T, double phi) {
    const double s = v * std::sqrt(T);
    const double d1 = (std::log(S / K) + (b + v * v / 2) * T) / s;
    return phi * (S * std::exp((b - r) * T) * N(phi * d1) - K * std::exp(-r * T) * N(phi * (d1 - s)));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reference values of the single-barrier table (S 100, rebate 3, r 0.08, b 0.04, sigma 0.25, T 0.5).
TEST(SingleBarriers, ReferenceValues) {
    EXPECT_NEAR(dDownOutCall(100, 90, 95, 3, 0.08, 0.04, 0.25, 0.5, 0.5), 9.0245676950, 1e-9);
    EXPECT_NEAR(dDownOutCall(100, 100, 95, 3, 0.08, 0.04, 0.25, 0.5, 0.5), 6.7924365750, 1e-9);
    EXPECT_NEAR(dUpOutCall(100, 90, 105, 3, 0.08, 0.04, 0.25, 0.5, 0.5), 2.6789125048, 1e-9);
    EXPECT_NEAR(dDownInCall(100, 100, 95, 3, 0.08, 0.04, 0.25, 0.5, 0.5), 4.0109418504, 1e-9);
}

struct ParityCase {
    double K, H;
};

class SingleBarrierParity : public ::testing::TestWithParam<ParityCase> {};

// Without rebate an in and its out add up to the vanilla, on both sides of the strike.
TEST_P(SingleBarrierParity, InPlusOutIsVanilla) {
    const auto c = GetParam();
    const double S = 100, r = 0.05, b = 0.01, v = 0.3, T = 0.75;
    const double call = bs(S, c.K, r, b, v, T, 1), put = bs(S, c.K, r, b, v, T, -1);
    if (c.H < S) {
        EXPECT_NEAR(dDownInCall(S, c.K, c.H, 0, r, b, v, T, T) + dDownOutCall(S, c.K, c.H, 0, r, b, v, T, T), call, 1e-9);
        EXPECT_NEAR(dDownInPut(S, c.K, c.H, 0, r, b, v, T, T) + dDownOutPut(S, c.K, c.H, 0, r, b, v, T, T), put, 1e-9);
    } else {
        EXPECT_NEAR(dUpInCall(S, c.K, c.H, 0, r, b, v, T, T) + dUpOutCall(S, c.K, c.H, 0, r, b, v, T, T), call, 1e-9);
        EXPECT_NEAR(dUpInPut(S, c.K, c.H, 0, r, b, v, T, T) + dUpOutPut(S, c.K, c.H, 0, r, b, v, T, T), put, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Strikes, SingleBarrierParity,
                         ::testing::Values(ParityCase{80, 90}, ParityCase{95, 90}, ParityCase{120, 90},
                                           ParityCase{80, 110}, ParityCase{105, 110}, ParityCase{130, 110}));

TEST(SingleBarriers, ExpiryKnockedAndNaN) {
    // At expiry: the out pays the intrinsic value above a down barrier, the in nothing.
    EXPECT_EQ(dDownOutCall(100, 90, 95, 3, 0.05, 0.05, 0.2, 0.0, 0.0), 10.0);
    EXPECT_EQ(dDownInCall(100, 90, 95, 3, 0.05, 0.05, 0.2, 0.0, 0.0), 0.0);
    EXPECT_EQ(dDownInCall(95, 90, 95, 3, 0.05, 0.05, 0.2, 0.0, 0.0), 0.0);
    EXPECT_NEAR(dDownInCall(95, 90, 95, 3, 0.05, 0.05, 0.2, 0.5, 0.5), bs(95, 90, 0.05, 0.05, 0.2, 0.5, 1), 1e-12);
    // Knocked out: 0 even with a rebate.
    EXPECT_EQ(dUpOutPut(120, 100, 110, 3, 0.05, 0.05, 0.2, 0.5, 0.5), 0.0);
    // An up-and-out call struck above its barrier is the rebate at the hit only.
    EXPECT_NEAR(dUpOutCall(100, 120, 110, 3, 0.05, 0.05, 0.2, 0.5, 0.5),
                3 * BarrierTermF(100, 0, 110, 0.05, 0.05, 0.2, 0.5, 0.5, -1, 0), 1e-14);
    for (double bad : {dDownOutCall(kNaN, 90, 95, 3, 0.05, 0.05, 0.2, 0.5, 0.5),
                       dDownInCall(100, 90, kNaN, 3, 0.05, 0.05, 0.2, 0.5, 0.5),
                       dUpInPut(100, 90, 110, 3, 0.05, 0.05, 0.2, kNaN, 0.5),
                       dDoubleBarrierOutCall(100, 100, 80, kNaN, 0.1, 0.1, 0.15, 0.25, 0.25),
                       dAmericanPut(100, 100, 0.05, 0.05, kNaN, 1, 1)})
        EXPECT_TRUE(std::isnan(bad));
}

TEST(DoubleBarriers, ReferenceValuesAndParity) {
    EXPECT_NEAR(dDoubleBarrierOutCall(100, 100, 80, 120, 0.1, 0.1, 0.15, 0.25, 0.25), 3.7516002689, 1e-9);
    EXPECT_NEAR(dDoubleBarrierOutCall(100, 70, 80, 120, 0.1, 0.1, 0.15, 0.25, 0.25), 30.2432864163, 1e-9);
    EXPECT_NEAR(dDoubleBarrierOutPut(100, 100, 80, 120, 0.1, 0.1, 0.15, 0.25, 0.25), 1.8600083442, 1e-9);
    // Outside the corridor the knock-in is the plain option; inside, plain less the knock-out.
    EXPECT_EQ(dDoubleBarrierInCall(75, 100, 80, 120, 0.1, 0.1, 0.15, 0.25, 0.25),
              BlackScholesCall(75, 100, 0.1, 0.1, 0.15, 0.25, 0.25));
    EXPECT_NEAR(dDoubleBarrierInPut(100, 100, 80, 120, 0.1, 0.1, 0.15, 0.25, 0.25) + 1.8600083442,
                bs(100, 100, 0.1, 0.1, 0.15, 0.25, -1), 1e-9);
    EXPECT_EQ(dDoubleBarrierOutCall(100, 125, 80, 120, 0.1, 0.1, 0.15, 0.25, 0.25), 0.0);
    // A wide corridor is the vanilla.
    EXPECT_NEAR(dDoubleBarrierOutCall(100, 100, 1, 1e4, 0.05, 0.02, 0.2, 1, 1), bs(100, 100, 0.05, 0.02, 0.2, 1, 1),
                1e-9);
}

TEST(DoubleBarriers, NoConvergenceIsReported) {
    // A lower barrier at 0 leaves the series without a stopping point.
    EXPECT_EQ(bareText([] { dDoubleBarrierOutCall(100, 100, 0.0, 110, 0.05, 0.02, 0.2, 1.0, 1.0); }),
              " No convergence, very small vol?");
}

// Barriers a small fraction of a standard deviation apart: the series would need thousands of orders
// (it used to give up with " No convergence"), while the survival probability is below
// 1.3 exp(w^2/2 - pi^2/(2 w^2)), w = ln(U/L)/(sigma sqrt(T)): 1e-40000 here. The knock-out is worth 0
// and the knock-in the plain option.
TEST(DoubleBarriers, BarriersCloseInStandardDeviations) {
    EXPECT_EQ(dDoubleBarrierOutCall(100, 100, 99.9999, 100.0001, 0.05, 0.0, 1.0, 1.0, 1.0), 0.0);
    EXPECT_EQ(dDoubleBarrierOutPut(100, 120, 99.8, 100.4, 0.104, -0.044, 0.9, 20.8, 20.8), 0.0);
    EXPECT_NEAR(dDoubleBarrierInCall(100, 76.5, 99.8, 100.4, 0.104, -0.044, 0.9, 20.8, 20.8),
                bs(100, 76.5, 0.104, -0.044, 0.9, 20.8, 1), 1e-12);
}

// Small volatilities over wide barriers: the power factors of the series overflow where their normal
// differences underflow, which gave NaN. References: the discounted payoff integrated against the
// density of the log spot killed at the barriers (image series), at 40 digits.
TEST(DoubleBarriers, SmallVolatilityWideBarriersStayFinite) {
    // Barriers hundreds of standard deviations away: the plain put.
    EXPECT_NEAR(dDoubleBarrierOutPut(100, 144.54653188049392, 18.53290370849615, 579.0642902431299,
                                     0.026172314167561397, -0.09582093151621986, 0.007939005534125017,
                                     291.0 / 365.0, 291.0 / 365.0),
                50.829678762145164, 1e-9);
    EXPECT_NEAR(dDoubleBarrierInCall(100, 5.556185259172357, 94.54339017746629, 121.78003490220746,
                                     0.16067622081691146, 0.1791690883946826, 0.0060596710743449555,
                                     368.0 / 365.0, 368.0 / 365.0),
                0.3608565153089103, 1e-9);
    EXPECT_NEAR(dDoubleBarrierOutCall(100, 102.34689285031465, 94.17043843053338, 143.97782429933827,
                                      0.03188591834729506, 0.04466241951996536, 0.0052750557218291414,
                                      3793.0 / 365.0, 3793.0 / 365.0),
                6.348365041130407e-08, 1e-15);
}

TEST(Touches, CashAtTouchAndDigitals) {
    EXPECT_NEAR(dDownCashAtTouch(100, 90, 1, 0.05, 0.03, 0.2, 1, 1), 0.5729327168, 1e-9);
    // Cash-or-nothing takes the foreign rate: with r = q the forward drift is 0.
    const double d = (-0.5 * 0.04) / 0.2;
    EXPECT_NEAR(dCashOrNothingCall(100, 100, 10, 0.05, 0.05, 0.2, 1, 1), 10 * std::exp(-0.05) * N(d), 1e-12);
    EXPECT_NEAR(dCashOrNothingCall(100, 100, 10, 0.05, 0.05, 0.2, 1, 1) +
                    dCashOrNothingPut(100, 100, 10, 0.05, 0.05, 0.2, 1, 1),
                10 * std::exp(-0.05), 1e-12);
    // Asset-or-nothing pair adds up to the discounted forward.
    EXPECT_NEAR(dAssetOrNothingCall(100, 95, 0.05, 0.02, 0.2, 1, 1) + dAssetOrNothingPut(100, 95, 0.05, 0.02, 0.2, 1, 1),
                100 * std::exp(-0.03), 1e-12);
    // Struck near 0, the touched asset call is the asset paid at expiry when touched.
    EXPECT_NEAR(dDownInAssetAtExpiry(100, 90, 0.05, 0.02, 0.2, 1, 1),
                dDownInAssetCall(100, 0.001, 90, 0.05, 0.02, 0.2, 1, 1), 1e-9);
    EXPECT_EQ(dVanillaOption(110, 100, 0.05, 0.05, 0.2, 0, 0, 1), 10.0);
}

TEST(AmericanBAW, ReferenceValuesAndShortcuts) {
    EXPECT_NEAR(dAmericanPut(100, 100, 0.05, 0.05, 0.2, 1, 1), 6.0976175360, 1e-5);
    EXPECT_NEAR(dAmericanCall(100, 100, 0.08, 0.04, 0.2, 0.5, 0.5), 6.4960756971, 1e-5);
    // No early exercise premium for a call with b >= r.
    EXPECT_NEAR(dAmericanCall(100, 100, 0.05, 0.05, 0.2, 1, 1), bs(100, 100, 0.05, 0.05, 0.2, 1, 1), 1e-12);
    // Deep in the money: immediate exercise.
    EXPECT_EQ(dAmericanPut(40, 100, 0.05, 0.05, 0.2, 1, 1), 60.0);
    // A put is never below its intrinsic value or the European put.
    for (double S : {70.0, 90.0, 100.0, 120.0}) {
        const double v = dAmericanPut(S, 100, 0.06, 0.02, 0.3, 2, 2);
        EXPECT_GE(v, std::max(100 - S, 0.0));
        EXPECT_GE(v, bs(S, 100, 0.06, 0.02, 0.3, 2, -1) - 1e-12);
    }
    // With a zero rate the put has no early exercise value and the call's search stays finite.
    EXPECT_NEAR(dAmericanPut(100, 100, 0.0, 0.0, 0.2, 1, 1), bs(100, 100, 0, 0, 0.2, 1, -1), 1e-12);
    EXPECT_TRUE(std::isfinite(dAmericanCall(100, 100, 0.0, -0.03, 0.2, 1, 1)));
    // A large strike takes no search step (0.1 is below 1e-5 of it) and still prices.
    EXPECT_TRUE(std::isfinite(dAmericanCall(20000, 20000, 0.08, 0.04, 0.2, 0.5, 0.5)));
}

// American options at rates not above zero. Exercising a put early earns r K on the strike and
// gives up q S; with r <= 0 and r <= q that never pays below the strike, so the American put is the
// European one (and the call, mirrored, with q <= 0 and q <= r). Elsewhere at a negative rate early
// exercise can pay (a put with q < r < 0, a call with q > r), which both quadratic approximations
// refuse rather than answer the European value.
struct NonPositiveRateCase {
    double S, K, r, q, sigma, T;
    int phi;
    bool european;
};

class AmericanAtNonPositiveRates : public ::testing::TestWithParam<NonPositiveRateCase> {};

TEST_P(AmericanAtNonPositiveRates, EuropeanWhereExerciseNeverPaysElseRefused) {
    const NonPositiveRateCase c = GetParam();
    const double b = c.r - c.q;
    const auto baw = [&] {
        return c.phi == 1 ? dAmericanCall(c.S, c.K, c.r, b, c.sigma, c.T, c.T)
                          : dAmericanPut(c.S, c.K, c.r, b, c.sigma, c.T, c.T);
    };
    const auto ju = [&] {
        return AmericanQuadraticApproximation(c.S, c.K, c.r, c.q, c.sigma, c.T, c.phi, 5000, 1e-5, 0.01);
    };
    if (c.european) {
        const double european = bs(c.S, c.K, c.r, b, c.sigma, c.T, c.phi);
        EXPECT_NEAR(baw(), european, 1e-10);
        // Ju-Zhong's European value is its own kernel's, on the logistic approximation of the normal
        // distribution: that kernel exactly, and the closed form to the approximation's accuracy.
        EXPECT_EQ(ju(), BlackScholesApprox(c.S, c.K, c.r, c.q, c.sigma, c.T, c.phi));
        EXPECT_NEAR(ju(), european, 1e-3 * c.K);
    } else {
        EXPECT_ANY_THROW(baw());
        EXPECT_ANY_THROW(ju());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AmericanAtNonPositiveRates,
    ::testing::Values(
        // S = K = 100, sigma 20 %, T 1: the put 8.2799407 (a fine finite-difference grid 8.27995).
        NonPositiveRateCase{100, 100, -0.01, -0.005, 0.2, 1, -1, true},
        NonPositiveRateCase{80, 100, -0.02, -0.02, 0.3, 2, -1, true},
        NonPositiveRateCase{120, 100, -0.01, 0.03, 0.15, 0.5, -1, true},
        NonPositiveRateCase{100, 100, -0.005, -0.01, 0.2, 1, 1, true},
        NonPositiveRateCase{130, 100, -0.02, -0.02, 0.25, 3, 1, true},
        NonPositiveRateCase{90, 100, -0.01, -0.04, 0.1, 1, 1, true},
        NonPositiveRateCase{90, 100, -0.01, -0.03, 0.1, 1, -1, false},
        NonPositiveRateCase{110, 100, -0.02, -0.01, 0.1, 1, 1, false},
        NonPositiveRateCase{110, 100, -0.01, 0.02, 0.2, 1, 1, false}));

} // namespace

namespace {

// Strikes outside the corridor: the paying range is clipped to it. References from a Crank-Nicolson
// solution of the killed equation in log spot (1000 x 1000 steps, about 5e-5 accurate).
TEST(DoubleBarriers, StrikeOutsideTheCorridor) {
    const double r1 = 0.08924094591205722, r2 = 0.0854568775207563;
    EXPECT_NEAR(kez::dDoubleBarrierOutPut(76.39235492471747, 100, 63.182260758794165, 89.22350139746449, r1,
                                          r1 - 0.045165289844954666, 0.18806927017694808, 0.1780821917808219,
                                          0.1780821917808219),
                21.528780795743895, 1e-4);
    EXPECT_NEAR(kez::dDoubleBarrierOutCall(133.08824334408814, 100, 101.23713500175465, 170.17010844390586, r2,
                                           r2 - 0.06817314329439741, 0.13305536458112302, 1.2219178082191782,
                                           1.2219178082191782),
                25.450890835437654, 1e-4);
}

} // namespace

namespace {

using namespace kez;

// A volatility of a few basis points makes the reflection power (H/S)^(2 mu) overflow where its
// normal tail underflows; their product is finite. References: QuantLib's AnalyticBarrierEngine.
TEST(SingleBarriers, TinyVolatilityStaysFinite) {
    EXPECT_NEAR(dDownOutPut(100, 104, 91, 0.25, 0.016, 0.016 - 0.084, 0.0004, 10, 10), 0.24451342172828028, 1e-9);
    EXPECT_NEAR(dUpInCall(100, 103.5, 110, 0, 0.059, 0.059, 0.00176, 5, 5), 22.940980697278377, 1e-9);
    EXPECT_NEAR(dUpOutPut(100, 101, 145, 7, 0.0965, 0.0965, 0.007, 5 / 365.0, 5 / 365.0), 0.8665745095655097, 1e-9);
}

// A barrier below 1e-5 is a level like any other: its reflection term used to pass H * H to d1's
// zero-spot guard and refuse the option. References: QuantLib's AnalyticBarrierEngine (S = K = 1,
// H = 1e-6, rd 3 %, rf 1 %, 20 %, one year).
TEST(SingleBarriers, BarrierFarBelowTheSpot) {
    EXPECT_NEAR(dDownOutCall(1, 1, 1e-6, 0, 0.03, 0.02, 0.2, 1, 1), 0.08827321225352142, 1e-13);
    EXPECT_NEAR(dDownOutPut(1, 1, 1e-6, 0, 0.03, 0.02, 0.2, 1, 1), 0.06866891205286135, 1e-13);
    EXPECT_NEAR(dDownInPut(1, 1, 1e-6, 0, 0.03, 0.02, 0.2, 1, 1), 0.0, 1e-13);
}

// Infinite inputs are no market: NaN, never the 0 or vanilla value the shortcuts made of them.
TEST(SingleBarriers, InfiniteInputsPriceNaN) {
    const double inf = HUGE_VAL;
    EXPECT_TRUE(std::isnan(dDownOutCall(-inf, 100, 90, 1, 0.05, 0.02, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(dDownOutCall(100, 100, inf, 1, 0.05, 0.02, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(dDownOutCall(100, 100, 90, 1, 0.05, 0.02, 0.2, -inf, -inf)));
    EXPECT_TRUE(std::isnan(dUpInPut(100, 100, -inf, 1, 0.05, 0.02, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(dUpInPut(100, 100, 110, 1, 0.05, -inf, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(dAmericanPut(100, 100, inf, 0.02, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(dDoubleBarrierOutCall(inf, 100, 90, 120, 0.05, 0.02, 0.2, 1, 1)));
}

// References: QuantLib's BaroneAdesiWhaleyApproximationEngine (1e-5 stopping rules on both sides).
TEST(AmericanBAW, SearchesThatUsedToStopOrFail) {
    // A strike above 10000 still searches its critical price: the put is never below intrinsic.
    const double deep = dAmericanPut(100, 15000, 0.005, 0.005 - 0.069, 1.63, 1150 / 365.0, 1150 / 365.0);
    EXPECT_GE(deep, 14900.0);
    EXPECT_NEAR(deep, 14900.922434664853, 1e-5 * 15000);
    // A zero rate with the spot drifting up (negative yield) exercises the put early.
    EXPECT_NEAR(dAmericanPut(100, 105, 0.0, 0.03, 0.2, 2, 2), 11.823388742099317, 1e-5 * 105);
    EXPECT_GT(dAmericanPut(100, 105, 0.0, 0.03, 0.2, 2, 2), bs(100, 105, 0.0, 0.03, 0.2, 2, -1) + 0.5);
    // A flat Newton step many deviations out falls back to the bracketed search.
    EXPECT_NEAR(dAmericanPut(100, 99.4, 0.018, 0.018, 0.032, 2 / 365.0, 2 / 365.0), 0.00037673134194045354,
                1e-5 * 100);
    // Negative rates: the put with a non-negative yield is European; otherwise early exercise may
    // be worth something the single boundary does not cover, which is an error.
    EXPECT_NEAR(dAmericanPut(100, 100, -0.01, -0.03, 0.2, 1, 1), bs(100, 100, -0.01, -0.03, 0.2, 1, -1), 1e-12);
    EXPECT_ANY_THROW(dAmericanPut(100, 105, -0.01, 0.04, 0.2, 2, 2));
    EXPECT_ANY_THROW(dAmericanCall(100, 95, -0.02, -0.02, 0.2, 2, 2));
    // Next to the boundary with a zero rate the approximation dipped below exercise (6.95661 against
    // K - S = 6.95939, QuantLib's value).
    EXPECT_GE(dAmericanPut(100, 106.95938774909195, 0.0, 0.002532179994951901, 0.061342350090141454, 4 / 365.0,
                           4 / 365.0),
              6.95938774909195 - 1e-12);
    // A total variance of 180 with no interest leaves no exercise boundary above 1e-8 K: the value is
    // the European put (QuantLib's engines all give 698.916557).
    EXPECT_NEAR(dAmericanPut(100, 698.916556831046, 0.0, 0.0002, 2.3454, 11912 / 365.0, 11912 / 365.0), 698.916557,
                1e-5 * 700);
}

} // namespace

}  // namespace vanilla_barriers_test
}  // namespace
