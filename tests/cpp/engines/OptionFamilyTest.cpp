/*
 * Checks the binomial, Asian and finite-difference pricers of the option classes, plus the CUDA
 * helpers that European options carry. Prices are held against stored numbers, one-step trees
 * worked by hand, Black-Scholes and no-arbitrage bounds. Each pricing check builds its own option
 * from positional arguments and calls one pricer on it, so no state passes between tests.
 * Throughout, a bad step count or an impossible probability must raise Error, while NaN or
 * infinite market data must come back as NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <vector>

#include "kez/engines/American.hpp"
#include "kez/engines/Asian.hpp"
#include "kez/engines/CudaDevice.hpp"
#include "kez/engines/European.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace option_family_test {

namespace {

using namespace kez;

// erfc of the negated argument gives the lower tail directly, without the cancellation of 1 -
// N(-x) for very negative x.
double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

TEST(BinomialTree, ReferenceValues) {
    // S = K = 100, sigma 0.2, T 1, 100 steps; Option takes (r, K, T, sigma, S, q, n).
    EXPECT_NEAR(EuropeanCall(0.05, 100, 1, 0.2, 100, 0.02, 100).PriceEuropeanOptionWithBinomialTree(), 9.2075899685,
                1e-9);
    // With the call above this satisfies put-call parity on the same tree: 9.2075899685 -
    // 6.3106650879 = 100 exp(-0.02) - 100 exp(-0.05) = 2.8969248806.
    EXPECT_NEAR(EuropeanPut(0.05, 100, 1, 0.2, 100, 0.02, 100).PriceEuropeanOptionWithBinomialTree(), 6.3106650879,
                1e-9);
    // These figures include the lattice's own discretisation error, so a change of tree parameters
    // fails at 1e-9 even if it still converges to the same limit.
    EXPECT_NEAR(AmericanPut(0.05, 100, 1, 0.2, 100, 0.0, 100).PriceAmericanOptionWithBinomialTree(), 6.0823544091, 1e-9);
    EXPECT_NEAR(EuropeanCall(0.05, 100, 1, 0.2, 100, 0.0, 1).PriceEuropeanOptionWithBinomialTree(), 12.1622849646, 1e-9);
    // One step: exp(-rT) p (S up - K).
    const double up = std::exp(0.2), down = 1 / up, p = (std::exp(0.05) - down) / (up - down);
    // Here p is about 0.5775 and the down leaf, 81.87, ends below the strike, so only the up
    // leaf's 22.14 counts: 0.9512 x 0.5775 x 22.14 = 12.16.
    EXPECT_NEAR(EuropeanCall(0.05, 100, 1, 0.2, 100, 0.0, 1).PriceEuropeanOptionWithBinomialTree(),
                std::exp(-0.05) * p * (100 * up - 100), 1e-12);
}

TEST(BinomialTree, AmericanCallWithoutYieldIsEuropeanAndPutAboveIntrinsic) {
    // With a positive rate and no yield, early exercise of a call gains nothing, so both trees
    // must agree almost to rounding. The put's floor is 20 at spot 80 and 0 at spot 100.
    for (double S : {80.0, 100.0, 130.0}) {
        EXPECT_NEAR(AmericanCall(0.04, 100, 2, 0.3, S, 0.0, 100).PriceAmericanOptionWithBinomialTree(),
                    EuropeanCall(0.04, 100, 2, 0.3, S, 0.0, 100).PriceEuropeanOptionWithBinomialTree(), 1e-10);
        EXPECT_GE(AmericanPut(0.04, 100, 2, 0.3, S, 0.0, 100).PriceAmericanOptionWithBinomialTree(), 100 - S);
    }
    EXPECT_THROW(EuropeanCall(0.05, 100, 1, 0.2, 100, 0.0, 0).PriceEuropeanOptionWithBinomialTree(), Error);
    EXPECT_THROW(AmericanPut(0.05, 100, 1, 0.2, 100, 0.0, -5).PriceAmericanOptionWithBinomialTree(), Error);
    EXPECT_TRUE(std::isnan(AmericanPut(0.05, 100, 1, std::nan(""), 100, 0.0, 50).PriceAmericanOptionWithBinomialTree()));
    EXPECT_TRUE(std::isnan(EuropeanPut(std::nan(""), 100, 1, 0.2, 100, 0.0, 50).PriceEuropeanOptionWithBinomialTree()));
    // Infinite inputs are no market: NaN, not the clean 0 (or 1.7e51) the lattice made of them.
    const double inf = HUGE_VAL;
    EXPECT_TRUE(std::isnan(AmericanPut(0.05, 100, 1, 0.2, inf, 0.0, 50).PriceAmericanOptionWithBinomialTree()));
    EXPECT_TRUE(std::isnan(AmericanPut(inf, 100, 1, 0.2, 100, 0.0, 50).PriceAmericanOptionWithBinomialTree()));
    EXPECT_TRUE(std::isnan(AmericanPut(0.05, 100, 1, 0.2, 100, inf, 50).PriceAmericanOptionWithBinomialTree()));
    EXPECT_TRUE(std::isnan(EuropeanCall(0.05, 100, 1, inf, 100, 0.0, 50).PriceEuropeanOptionWithBinomialTree()));
}

TEST(BinomialTree, RefusesAnUpProbabilityOutsideZeroToOne) {
    // r 15 %, q -3 %, sigma 1 %, 30 years over 100 steps: p = (e^(0.18 * 0.3) - d) / (u - d) = 5.56; the
    // lattice answered 5.9e37 (American put) and -5.3e96 (European put).
    const double up = std::exp(0.01 * std::sqrt(0.3)), p = (std::exp(0.18 * 0.3) - 1 / up) / (up - 1 / up);
    EXPECT_GT(p, 1.0);
    EXPECT_THROW(AmericanPut(0.15, 100, 30, 0.01, 100, -0.03, 100).PriceAmericanOptionWithBinomialTree(), Error);
    EXPECT_THROW(EuropeanPut(0.15, 100, 30, 0.01, 100, -0.03, 100).PriceEuropeanOptionWithBinomialTree(), Error);
    // At zero volatility the up and down factors are both 1, so p would divide by zero; this too
    // must be an Error.
    EXPECT_THROW(AmericanCall(0.15, 100, 30, 0.0, 100, -0.03, 100).PriceAmericanOptionWithBinomialTree(), Error);
    // Twenty steps is within the Asian tree's limit, so the probability is what is refused: with
    // one year a step, p is about 3.06.
    EXPECT_THROW(AsianCall(0.15, 100, 20, 0.01, 100, 0.0, true, true, 20).PriceAsianOptionWithBinomialTree(), Error);
    // A higher volatility brings it back into [0, 1] (sigma 5 %, 4000 steps: p = 0.65).
    EXPECT_GE(AmericanPut(0.15, 100, 30, 0.05, 100, -0.03, 4000).PriceAmericanOptionWithBinomialTree(), 0.0);
}

TEST(AsianTree, ReferenceValuesAndLimits) {
    EXPECT_NEAR(AsianCall(0.05, 100, 1, 0.2, 100, 0.02, true, true, 3).PriceAsianOptionWithBinomialTree(), 6.5998107361,
                1e-9);
    EXPECT_NEAR(AsianPut(0.05, 100, 1, 0.2, 100, 0.02, false, false, 3).PriceAsianOptionWithBinomialTree(),
                3.1413250207, 1e-9);
    // One step: two leaves, the average is the one spot.
    const double up = std::exp(0.2), down = 1 / up, p = (std::exp(0.03) - down) / (up - down);
    // The up leaf pays 122.14 - 95 = 27.14 and the down leaf nothing; with p about 0.526 the price
    // is near 13.57. The starting spot stays out of the average, and the yield enters p but not
    // the discount factor.
    EXPECT_NEAR(AsianCall(0.05, 95, 1, 0.2, 100, 0.02, true, false, 1).PriceAsianOptionWithBinomialTree(),
                std::exp(-0.05) * (p * (100 * up - 95) + (1 - p) * std::max(100 * down - 95, 0.0)), 1e-12);
    // The count of up-down paths doubles with each step, reaching 1,048,576 at 20, and 21 is the
    // first count refused.
    EXPECT_EQ(kez_test::errorMessage([] { AsianCall(0.05, 100, 1, 0.2, 100, 0.0, true, true, 21).PriceAsianOptionWithBinomialTree(); }),
              "Asian tree: at most 20 steps");
    EXPECT_THROW(AsianPut(0.05, 100, 1, 0.2, 100, 0.0, true, true, 0).PriceAsianOptionWithBinomialTree(), Error);
}

TEST(ExplicitGrid, EndsHoldThePayoffAndTheMiddleIsBlackScholes) {
    // The result is a whole price curve, not one number: entry j belongs to spot j, from 0 to 200
    // for strike 100. The last argument is 1, yet 201 entries are expected.
    const std::vector<double> call = EuropeanCall(0.05, 100, 0.5, 0.2, 100, 0.02, 1).PriceEuropeanOptionWithFiniteDifference();
    ASSERT_EQ(call.size(), 201u);
    EXPECT_EQ(call.front(), 0.0);
    EXPECT_EQ(call.back(), 100.0);
    // Spot equals strike, so the log term drops out of d1, leaving (r - q) T / s + s / 2 = 0.177
    // and a price of about 6.31.
    const double s = 0.2 * std::sqrt(0.5), d1 = (0.03 * 0.5) / s + s / 2;
    const double bs = 100 * std::exp(-0.01) * N(d1) - 100 * std::exp(-0.025) * N(d1 - s);
    EXPECT_NEAR(call[100], bs, 2e-2);

    const std::vector<double> put = AmericanPut(0.05, 100, 0.5, 0.2, 100, 0.0, 1).PriceAmericanOptionWithFiniteDifference();
    EXPECT_EQ(put.front(), 100.0);
    EXPECT_EQ(put.back(), 0.0);
    // Early exercise is what keeps this floor: at spot 50 a European put is worth only about 97.5
    // - 50 = 47.5, under the 50 from exercising.
    for (int j = 0; j <= 200; ++j) EXPECT_GE(put[j], std::max(100.0 - j, 0.0));
    // Less than 1e-5 years: no step, the payoff.
    const std::vector<double> payoff = EuropeanPut(0.05, 100, 5e-6, 0.2, 100, 0.0, 1).PriceEuropeanOptionWithFiniteDifference();
    // Equality is exact because without a time step no arithmetic is applied to the payoff.
    for (int j = 0; j <= 200; ++j) EXPECT_EQ(payoff[j], std::max(100.0 - j, 0.0));
}

TEST(CudaDevice, NoDeviceHereAndTheAccumulatorIsMoveOnly) {
    // The test presumes a host without a CUDA device; the second call checks that the answer stays
    // the same when asked again.
    EXPECT_FALSE(HasCudaDevice());
    EXPECT_FALSE(HasCudaDevice());
    static_assert(!std::is_copy_constructible<DeviceAccumulator>::value, "the accumulator must not be copied");
    static_assert(!std::is_copy_constructible<EuropeanCall>::value, "a European option owns its accumulator");
    static_assert(std::is_move_constructible<EuropeanCall>::value, "a European option can be moved");
    EuropeanCall option(0.05, 100, 1, 0.2, 100, 0.0, 10);
    EXPECT_FALSE(option.Accumulator().Allocated());
    EXPECT_EQ(kez_test::errorMessage([&] { option.Accumulator().Get(); }), "No GPU Installed!");
    // The failed Get must leave the accumulator unallocated, so that the move below starts from an
    // empty one.
    EXPECT_FALSE(option.Accumulator().Allocated());
    EuropeanCall moved(std::move(option));
    EXPECT_FALSE(moved.Accumulator().Allocated());
    EXPECT_NO_THROW(CheckCuda(0, "cudaMemset"));
    const std::string text = kez_test::errorMessage([] { CheckCuda(2, "cudaMalloc"); });
    // Searching with rfind from position 0 makes this a prefix test; the error description after
    // the call's name is left unchecked.
    EXPECT_EQ(text.rfind("CUDA ERROR: cudaMalloc: ", 0), 0u) << text;
}

} // namespace

}  // namespace option_family_test
}  // namespace
