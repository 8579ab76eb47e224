#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "kez/engines/FdmVanillaEngine.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fdm_vanilla_engine_test {

namespace {

using namespace kez;
using kez_test::exceptionWhat;

// K 100, rd 0.05, rf 0, sigma 0.2, T 1 on 800 x 365 implicit steps up to 2K, spot 100.
FdmVanillaEngine put(int exercise, double theta = 1.0) {
    return FdmVanillaEngine(100, 0.05, 0.0, 0.2, 1.0, 1, exercise, 800, 365, 2.0, theta, 100);
}

TEST(FdmVanillaEngine, AmericanAndEuropeanPutReferenceValues) {
    FdmVanillaEngine american = put(1);
    ASSERT_EQ(american.TimeSteps(), 365);
    american.RollBack();
    EXPECT_NEAR(american.Price(), 6.0834286840, 1e-8);
    EXPECT_NEAR(american.CriticalSpot(), 81.25, 1e-9);
    const auto boundary = american.ExerciseBoundary();
    ASSERT_EQ(boundary.size(), 366u);
    EXPECT_EQ(boundary.front().first, 1.0);
    EXPECT_EQ(boundary.front().second, -1.0);
    EXPECT_NEAR(boundary.back().first, 0.0, 1e-12);
    // Early exercise keeps every node at or above the payoff.
    for (std::size_t j = 0; j < american.Solution().size(); ++j)
        EXPECT_GE(american.Solution()[j], american.PayoffValues()[j]);
    EXPECT_EQ(american.Solution().front(), 100.0);

    FdmVanillaEngine european = put(0);
    european.RollBack();
    EXPECT_NEAR(european.Price(), 5.5708231485, 1e-8);
    EXPECT_EQ(european.CriticalSpot(), -1.0);
    // The lower end of a European put is the discounted strike.
    EXPECT_NEAR(european.Solution().front(), 100 * std::exp(-0.05), 1e-12);
}

TEST(FdmVanillaEngine, ExplicitSchemeRefinesItsStepCount) {
    // dS = 2, bound = 0.9 dS^2 / (sigma^2 Smax^2) = 0.00225 < 1/365: M goes 365 -> 730.
    FdmVanillaEngine explicitEngine(100, 0.05, 0.0, 0.2, 1.0, 0, 0, 100, 365, 2.0, 0.0, 100);
    EXPECT_EQ(explicitEngine.TimeSteps(), 730);
    // With N = 400 the bound is 16 times smaller: 365 -> 730 -> 2190 -> 8760.
    FdmVanillaEngine finer(100, 0.05, 0.0, 0.2, 1.0, 0, 0, 400, 365, 2.0, 0.0, 100);
    EXPECT_EQ(finer.TimeSteps(), 8760);
    finer.RollBack();
    // Close to the Black-Scholes call (10.4505835722).
    EXPECT_NEAR(finer.Price(), 10.4505835722, 2e-2);
}

TEST(FdmVanillaEngine, RefusesGridsItCannotSolve) {
    EXPECT_EQ(exceptionWhat([] { FdmVanillaEngine(100, 0.05, 0, 0.2, 1, 1, 1, 1, 365, 2, 1, 100); }), "N must be >= 2.");
    // One day a year over half a year truncates to no step; explicit schemes used to loop for ever on it.
    EXPECT_EQ(exceptionWhat([] { FdmVanillaEngine(100, 0.05, 0, 0.2, 0.5, 1, 1, 100, 1, 2, 0, 100); }),
              "M must be >= 1.");
    EXPECT_EQ(exceptionWhat([] { FdmVanillaEngine(100, 0.05, 0, 0.2, -1, 1, 1, 100, 365, 2, 1, 100); }),
              "M must be >= 1.");
    EXPECT_THROW(FdmVanillaEngine(100, 0.05, 0, 0.2, 1, 1, 1, 100000, 365, 2, 0, 100), std::runtime_error);
    EXPECT_THROW(FdmVanillaEngine(100, 0.05, 0, 0.2, std::nan(""), 1, 1, 100, 365, 2, 1, 100), Error);
    EXPECT_THROW(FdmVanillaEngine(0, 0.05, 0, 0.2, 1, 1, 1, 100, 365, 2, 1, 100), Error);
    // NaN volatility prices to NaN, never to a clean number.
    FdmVanillaEngine nanVol(100, 0.05, 0, std::nan(""), 1, 1, 1, 100, 365, 2, 1, 100);
    nanVol.RollBack();
    EXPECT_TRUE(std::isnan(nanVol.Price()));
    // An infinite spot is not read off the grid's flat ends (it gave 0 and the strike).
    for (double spot : {HUGE_VAL, -HUGE_VAL}) {
        FdmVanillaEngine far(100, 0.05, 0, 0.2, 1, 1, 1, 100, 365, 2, 1, spot);
        far.RollBack();
        EXPECT_TRUE(std::isnan(far.Price())) << spot;
    }
}

TEST(FdmVanillaEngine, GridCoversTheSpotAndItsSpreadOrRefuses) {
    // American puts, K 100, rd 5 %, rf 0, 800 implicit steps asked up to 2K, 365 time steps a year.
    // References: QuantLib's Leisen-Reimer tree of 10001 steps. A grid stopping at 2K held 0 where
    // a volatile put is still worth much, and read its flat end (0) for a spot beyond it.
    FdmVanillaEngine volatilePut(100, 0.05, 0.0, 1.0, 1.0, 1, 1, 800, 365, 2.0, 1.0, 100);
    EXPECT_GT(volatilePut.UpperSpot(), 100 * std::exp(3.0));
    volatilePut.RollBack();
    EXPECT_NEAR(volatilePut.Price(), 35.6035082260, 0.05);
    FdmVanillaEngine farSpot(100, 0.05, 0.0, 0.3, 1.0, 1, 1, 800, 365, 2.0, 1.0, 300);
    farSpot.RollBack();
    EXPECT_NEAR(farSpot.Price(), 7.65356e-4, 1e-4);
    // Steps coarser than a quarter of the spot's spread by expiry are refused, not answered.
    EXPECT_THROW(FdmVanillaEngine(100, 0.05, 0.0, 2.0, 2.0, 1, 1, 800, 365, 2.0, 1.0, 100), Error);
    EXPECT_THROW(FdmVanillaEngine(100, 0.05, 0.0, 0.01, 1.0 / 365, 1, 0, 800, 365, 2.0, 1.0, 100), Error);
    // At a negative rate the American put's lower end holds the discounted strike, which exceeds
    // the strike: the American value stays at or above the European one (Black-Scholes
    // 25.5860145374 for rd -3 %, rf -1 %, sigma 20 %, T 5, S = K = 100).
    FdmVanillaEngine negative(100, -0.03, -0.01, 0.2, 5.0, 1, 1, 800, 365, 2.0, 1.0, 100);
    EXPECT_NEAR(negative.Solution().front(), 100.0, 1e-12);
    negative.RollBack();
    EXPECT_NEAR(negative.Solution().front(), 100 * std::exp(0.03 * 5.0), 1e-9);
    EXPECT_GT(negative.Price(), 25.5860145374 - 0.02);
}

TEST(FdmVanillaEngine, GreeksByNameOnTheRolledBackGrid) {
    FdmVanillaEngine engine = put(1);
    engine.RollBack();
    const double h = 100.0 / 10000;
    const double delta = (engine.InterpolatedValue(100 + h) - engine.InterpolatedValue(100 - h)) / (2 * h);
    EXPECT_NEAR(engine.Delta(true), delta, 1e-12);
    EXPECT_NEAR(engine.Delta(false), delta - engine.Price() / 100, 1e-12);
    EXPECT_NEAR(engine.ForwardDelta(true), delta * std::exp(-0.05), 1e-12);
    EXPECT_LT(engine.Delta(true), -0.3);
    EXPECT_GT(engine.Gamma(true), 0.0);
    // The clones carry the rolled-back solution: bumps of the model inputs change nothing.
    for (const char* name : {"Theta", "Rho", "Phi", "Vanna", "Volga"}) EXPECT_EQ(engine.NumericalGreek(name, true), 0.0) << name;
    EXPECT_EQ(engine.Vega(true), 0.0);
    EXPECT_EQ(std::string(exceptionWhat([&] { engine.NumericalGreek("delta", true); })), "Unknown Greek: delta");
    // Greeks leave the engine as it was.
    EXPECT_NEAR(engine.Price(), 6.0834286840, 1e-8);
}

TEST(InterpolateGrid, SplineLinearAndFailures) {
    const std::vector<double> xs{0, 1, 2, 3}, ys{0, 1, 8, 27};
    EXPECT_NEAR(InterpolateGrid(xs, ys, 1.5, "cubic"), 3.15, 1e-14);
    EXPECT_NEAR(InterpolateGrid(xs, ys, 1.5, "linear"), 4.5, 1e-14);
    EXPECT_NEAR(InterpolateGrid(xs, ys, 2.0, "cubic"), 8.0, 1e-14);
    EXPECT_EQ(InterpolateGrid(xs, ys, -1, "anything"), 0.0);
    EXPECT_EQ(InterpolateGrid(xs, ys, 5, "cubic"), 27.0);
    EXPECT_EQ(InterpolateGrid({}, {}, 1, "cubic"), 0.0);
    EXPECT_EQ(InterpolateGrid({1}, {7}, 3, "cubic"), 7.0);
    EXPECT_EQ(exceptionWhat([] { InterpolateGrid({0, 1, 2}, {0, 1, 4}, 0.5, "cubic"); }),
              "Cubic interpolation requires at least 4 points.");
    EXPECT_EQ(exceptionWhat([&] { InterpolateGrid(xs, ys, 0.5, "spline"); }),
              "Only 'linear' and 'cubic' interpolation implemented.");
    // Nodes made NaN by undefined inputs leave no cell for x: NaN, never a read outside the grid.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> broken{nan, nan, nan, nan};
    EXPECT_TRUE(std::isnan(InterpolateGrid(broken, ys, 1.5, "cubic")));
    EXPECT_TRUE(std::isnan(InterpolateGrid(broken, ys, 1.5, "linear")));
}

TEST(SolveTridiagonal, SolvesAKnownSystem) {
    // [2 1 0; 1 2 1; 0 1 2] x = [4 8 8] has x = [1 2 3].
    const auto x = SolveTridiagonal({9, 1, 1}, {2, 2, 2}, {1, 1, 9}, {4, 8, 8});
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(x[0], 1, 1e-14);
    EXPECT_NEAR(x[1], 2, 1e-14);
    EXPECT_NEAR(x[2], 3, 1e-14);
}

} // namespace

}  // namespace fdm_vanilla_engine_test
}  // namespace
