#include <gtest/gtest.h>

#include <cmath>

#include "kez/math/AmericanQuadraticApproximation.hpp"
#include "kez/math/AsianClosedForms.hpp"
#include "kez/math/ClosedForm.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace asian_closed_forms_test {

namespace {

using namespace kez;

double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

TEST(DiscreteAsian, ReferenceValues) {
    // S = K = 100, sigma 0.2, T 1, r 0.05, q 0.02.
    EXPECT_NEAR(GeometricAsianFixedStrike(1, 1, 0, 1.0, 100, 1, 0.05, 0.02, 0.2, 100, 0), 9.2248842444, 1e-9);
    EXPECT_NEAR(GeometricAsianFixedStrike(1, 12, 0, 1.0 / 12, 100, 1, 0.05, 0.02, 0.2, 100, 0), 5.3262346565, 1e-9);
    EXPECT_NEAR(ArithmeticAsianFixedStrike(1, 12, 0, 1.0 / 12, 100, 1, 0.05, 0.02, 0.2, 100, 0), 5.5094675017, 1e-9);
    // One fixing at expiry is the European option (with the logistic distribution).
    EXPECT_NEAR(GeometricAsianFixedStrike(-1, 1, 0, 1.0, 100, 1, 0.05, 0.02, 0.2, 95, 0),
                BlackScholesApprox(100, 95, 0.05, 0.02, 0.2, 1, -1), 1e-12);
    // Every fixing taken: the undiscounted intrinsic value of the average.
    EXPECT_EQ(ArithmeticAsianFixedStrike(1, 12, 12, 1.0 / 12, 100, 0.5, 0.05, 0.02, 0.2, 100, 104), 4.0);
    EXPECT_EQ(GeometricAsianFixedStrike(-1, 12, 12, 1.0 / 12, 100, 0.5, 0.05, 0.02, 0.2, 100, 104), 0.0);
    // Floating strike with the average known: Black-Scholes struck at the average.
    EXPECT_NEAR(GeometricAsianFloatingStrike(1, 12, 12, 1.0 / 12, 100, 0.5, 0.05, 0.02, 0.2, 97),
                BlackScholesApprox(100, 97, 0.05, 0.02, 0.2, 0.5, 1), 1e-12);
    // n = 1: t1 = t2 = T.
    EXPECT_NEAR(AverageVarianceTime(0, 1.0, 1, 1.0), 1.0, 1e-15);
}

TEST(MomentMatchedAsian, ReferenceValues) {
    // r 0.05, b 0.03, t0 1/12, 12 fixings to come, none taken.
    const double t0 = 1.0 / 12;
    EXPECT_NEAR(AsianCallMomentMatched(100, 0, 0, 100, 0.05, 0.03, 0.2, t0, 12, 0.03, 0.2, 1, 1), 5.5123947619, 1e-9);
    EXPECT_NEAR(AsianPutMomentMatched(100, 0, 0, 100, 0.05, 0.03, 0.2, t0, 12, 0.03, 0.2, 1, 1), 3.9504190280, 1e-9);
    // A seasoned put whose remaining strike is at most a hundredth of the spot is worth 0; the call is
    // then a forward on the average.
    EXPECT_EQ(AsianPutMomentMatched(100, 200, 6, 100, 0.05, 0.03, 0.2, t0, 6, 0.03, 0.2, 1, 1), 0.0);
    EXPECT_GT(AsianCallMomentMatched(100, 200, 6, 100, 0.05, 0.03, 0.2, t0, 6, 0.03, 0.2, 1, 1), 40.0);
    // A single remaining fixing at expiry is the European option.
    EXPECT_NEAR(AsianCallMomentMatched(100, 0, 0, 95, 0.05, 0.03, 0.2, 1, 1, 0.03, 0.2, 1, 1),
                BlackScholesCall(100, 95, 0.05, 0.03, 0.2, 1, 1), 1e-12);
    // Floating strike with zero volatility keeps a finite value (the volatility floor).
    EXPECT_TRUE(std::isfinite(AsianFloatingCallMomentMatched(100, 0, 0, 0.05, 0.03, 0.0, t0, 12, 0.03, 0.0, 1, 1)));
}

TEST(AsianClosedForms, NaNInNaNOut) {
    const double nan = std::nan("");
    const double t0 = 1.0 / 12;
    EXPECT_TRUE(std::isnan(AsianPutMomentMatched(nan, 0, 0, 100, 0.05, 0.03, 0.2, t0, 12, 0.03, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(AsianPutMomentMatched(100, nan, 3, 100, 0.05, 0.03, 0.2, t0, 9, 0.03, 0.2, 1, 1)));
    EXPECT_TRUE(std::isnan(AsianCallMomentMatched(100, 0, 0, 100, 0.05, 0.03, nan, t0, 12, 0.03, nan, 1, 1)));
    EXPECT_TRUE(std::isnan(GeometricAsianFixedStrike(1, 12, 12, 1.0 / 12, 100, 1, 0.05, 0.02, 0.2, 100, nan)));
    EXPECT_TRUE(std::isnan(ArithmeticAsianFloatingStrike(-1, 12, 0, 1.0 / 12, 100, nan, 0.05, 0.02, 0.2, 100)));
    EXPECT_TRUE(std::isnan(GeometricContinuousFixedStrike(100, 0.2, nan, 0.03, 1)));
}

TEST(ContinuousGeometricAsian, ReferenceValueAndFormula) {
    EXPECT_NEAR(GeometricContinuousFixedStrike(100, 0.2, 100, 0.03, 1), 5.0864788568, 1e-9);
    // The floating-strike form written out.
    const double sigma = 0.25, S = 90, rr = 0.04, T = 2;
    const double s3 = std::sqrt(T * T * T / 3), x = sigma * rr * T * T / (4 * s3);
    EXPECT_NEAR(GeometricContinuousFloatingStrike(sigma, S, rr, T),
                S * (N(x) - std::exp(sigma * sigma * T / 6 - sigma * sigma * rr * T / 4) * N(x - sigma * s3)), 1e-12);
}

TEST(JuZhong, ReferenceValuesAndLimits) {
    EXPECT_NEAR(AmericanQuadraticApproximation(100, 100, 0.05, 0.0, 0.2, 1, -1, 5000, 1e-5, 0.01), 6.0676199745, 1e-5);
    EXPECT_NEAR(AmericanQuadraticApproximation(100, 100, 0.03, 0.07, 0.25, 0.5, 1, 5000, 1e-5, 0.01), 6.1249860032,
                1e-5);
    // Beyond the critical price: immediate exercise (the search from this spot alone settles on a
    // stationary point of the squared condition that is no root).
    EXPECT_EQ(AmericanQuadraticApproximation(50, 100, 0.05, 0.0, 0.2, 1, -1, 5000, 1e-5, 0.01), 50.0);
    // A put at a zero or negative rate is the European put.
    for (double r : {0.0, -0.01})
        EXPECT_NEAR(AmericanQuadraticApproximation(100, 100, r, 0.02, 0.2, 1, -1, 5000, 1e-5, 0.01),
                    BlackScholesApprox(100, 100, r, 0.02, 0.2, 1, -1), 1e-12);
    // Nor a call without a yield (its exercise condition has no root).
    EXPECT_NEAR(AmericanQuadraticApproximation(100, 90, 0.05, -0.005, 0.2, 1, 1, 5000, 1e-5, 0.01),
                BlackScholesApprox(100, 90, 0.05, -0.005, 0.2, 1, 1), 1e-12);
    // A call without interest takes the r = 0 branch and stays above the European value.
    const double call = AmericanQuadraticApproximation(100, 100, 0.0, 0.05, 0.2, 1, 1, 5000, 1e-5, 0.01);
    EXPECT_TRUE(std::isfinite(call));
    EXPECT_GE(call, BlackScholesApprox(100, 100, 0.0, 0.05, 0.2, 1, 1));
    EXPECT_TRUE(std::isnan(AmericanQuadraticApproximation(100, NAN, 0.05, 0.0, 0.2, 1, -1, 5000, 1e-5, 0.01)));
}

// A deep put with little interest: the condition stays within K (1 - exp(-rT)) of zero below its
// root, so a small residual alone is no root. Reference: QuantLib's JuQuadraticApproximationEngine
// (the put is exercised: K - S).
// An infinite yield or time is no market: NaN (it gave -1.2e-9 and 0).
TEST(DiscreteAsian, InfiniteInputsPriceNaN) {
    EXPECT_TRUE(std::isnan(GeometricAsianFixedStrike(1, 12, 0, 1.0 / 12, 100, 1, 0.05, HUGE_VAL, 0.2, 100, 0)));
    EXPECT_TRUE(std::isnan(GeometricAsianFixedStrike(1, 12, 0, 1.0 / 12, 100, -HUGE_VAL, 0.05, 0.02, 0.2, 100, 0)));
    EXPECT_TRUE(std::isnan(ArithmeticAsianFloatingStrike(1, 12, 0, 1.0 / 12, HUGE_VAL, 1, 0.05, 0.02, 0.2, 0)));
}

TEST(JuZhong, DeepPutWithLittleInterestIsExercised) {
    const double v = AmericanQuadraticApproximation(100, 15000, 0.0012, 0.0, 1.87, 262 / 365.0, -1, 5000, 1e-5, 0.01);
    EXPECT_NEAR(v, 14900.0, 1e-6);
    // Far in the money with a long expiry the approximated premium falls short: the value is the
    // exercise value (QuantLib's engine gives 56.749153321412; its grid engine 56.7947).
    EXPECT_NEAR(AmericanQuadraticApproximation(100, 43.25, 0.115, 0.0512, 0.0948, 3039 / 365.0, 1, 5000, 1e-5, 0.01),
                56.75, 1e-12);
    // A zero-rate put on an asset drifting up, and negative rates where early exercise may pay, are
    // outside the approximation: errors, not the European value.
    EXPECT_ANY_THROW(AmericanQuadraticApproximation(100, 105, 0.0, -0.03, 0.2, 2, -1, 5000, 1e-5, 0.01));
    EXPECT_ANY_THROW(AmericanQuadraticApproximation(100, 95, -0.02, 0.0, 0.2, 2, 1, 5000, 1e-5, 0.01));
}

} // namespace

}  // namespace asian_closed_forms_test
}  // namespace
