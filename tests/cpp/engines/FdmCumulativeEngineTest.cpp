#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "kez/engines/FdmDoubleCumulativeEngine.hpp"
#include "kez/engines/FdmSingleCumulativeEngine.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace fdm_cumulative_engine_test {

namespace {

using namespace kez;

double N(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

TEST(FdmSingleCumulativeEngine, DailyAccrualAboveALevel) {
    // S 100, level 102 (on grid node 100 of dS 1.02), amount 1, rd 0.03, rf 0.01, sigma 0.15,
    // T 0.25, 91 steps, 200 space steps up to 204.
    FdmSingleCumulativeEngine engine(204, 1, 102, 1, 91, 0.03, 0.01, 0.15, 0.25, 200, 0, 0);
    engine.RollBack();
    const double value = engine.InterpolatedValue(100);
    EXPECT_NEAR(value, 29.9232439647, 1e-8);
    // The closed form: the discounted probabilities of being above the level at each fixing.
    const double rd = 0.03, rf = 0.01, v = 0.15, T = 0.25, dt = T / 91;
    double closed = 0.0;
    for (int a = 1; a <= 91; ++a) {
        const double t = a * dt;
        closed += std::exp(-rd * T) * N((std::log(100.0 / 102) + (rd - rf - v * v / 2) * t) / (v * std::sqrt(t)));
    }
    EXPECT_NEAR(closed, 29.9071145237, 1e-9);
    EXPECT_NEAR(value / closed - 1, 0.0, 1e-3);
    // Payoff type 0 reports the first node at or above the level.
    EXPECT_NEAR(engine.ExerciseBoundary().front().second, 102, 1e-9);
}

TEST(FdmSingleCumulativeEngine, FrozenSpotAccruesEveryFixingAndHalfOnTheLevel) {
    // sigma 0, rd = rf = 0: M fixings above the level, none below, half of them on it.
    FdmSingleCumulativeEngine engine(20, 2, 10, 0.5, 7, 0.0, 0.0, 0.0, 1.0, 20, 0, 0);
    engine.RollBack();
    const auto& V = engine.Solution();
    EXPECT_NEAR(V[15], 7 * 0.5 * 2, 1e-12);
    EXPECT_NEAR(V[20], 7 * 0.5 * 2, 1e-12);
    EXPECT_EQ(V[5], 0.0);
    EXPECT_NEAR(V[10], 7 * 0.5 * 2 / 2, 1e-12);
}

TEST(FdmDoubleCumulativeEngine, AccruesOutsideTheRangeAndWarnsOnStepCount) {
    ::testing::internal::CaptureStderr();
    FdmDoubleCumulativeEngine engine(20, 1, 8, 12, 1.0, 3.0, 5, 0.0, 0.0, 0.0, 1.0, 20, 5, 0, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    engine.RollBack();
    const auto& V = engine.Solution();
    EXPECT_NEAR(V[0], 5.0, 1e-12);
    EXPECT_NEAR(V[4], 5.0, 1e-12);
    EXPECT_NEAR(V[8], 2.5, 1e-12);
    EXPECT_EQ(V[10], 0.0);
    EXPECT_NEAR(V[12], 7.5, 1e-12);
    EXPECT_NEAR(V[20], 15.0, 1e-12);
    // The node nearest the middle of the range.
    EXPECT_EQ(engine.ExerciseBoundary().front().second, 10.0);

    ::testing::internal::CaptureStderr();
    FdmDoubleCumulativeEngine other(20, 1, 8, 12, 1.0, 3.0, 99, 0.0, 0.0, 0.2, 1.0, 20, 100, 0, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[FdmDoubleCumulativeEngine] WARNING: M_ != tradingDays_!\n"
              "  For day-by-day cumulative logic, best set M = tradingDays.\n");
}

TEST(FdmCumulativeEngines, LevelsBetweenNodesAccrueTheCellShareAndEndNodesDiscount) {
    // sigma 0, rd = rf = 0, nodes 1 apart: node 10 stands for [9.5, 10.5], a quarter of it above
    // 10.25, so 7 fixings of 0.5 x 2 accrue 7 x 0.25 there; the next node accrues them whole.
    FdmSingleCumulativeEngine single(20, 2, 10.25, 0.5, 7, 0.0, 0.0, 0.0, 1.0, 20, 0, 0);
    single.RollBack();
    EXPECT_NEAR(single.Solution()[10], 7 * 0.25, 1e-12);
    EXPECT_NEAR(single.Solution()[11], 7.0, 1e-12);
    EXPECT_EQ(single.Solution()[9], 0.0);
    // sigma 0, rd 5 %: every fixing paid at expiry is worth e^(-rd T) today, on the spot-0 node
    // (below 8 pays 1) and on the top node (above 12 pays 3) alike, and inside the grid.
    FdmDoubleCumulativeEngine range(20, 1, 8, 12, 1.0, 3.0, 5, 0.05, 0.05, 0.0, 1.0, 20, 5, 0, 0);
    range.RollBack();
    const double D = std::exp(-0.05);
    EXPECT_NEAR(range.Solution()[0], 5 * D, 1e-12);
    EXPECT_NEAR(range.Solution()[20], 15 * D, 1e-12);
    // Inside, Crank-Nicolson discounts a step by (1 - rd dt / 2) / (1 + rd dt / 2), 2.5e-7 off e^(-rd dt).
    EXPECT_NEAR(range.Solution()[4], 5 * D, 5 * 5 * 2.5e-7);
    EXPECT_NEAR(range.Solution()[16], 15 * D, 15 * 5 * 2.5e-7);
}

TEST(FdmCumulativeEngines, RefuseDegenerateGrids) {
    using kez_test::exceptionWhat;
    EXPECT_EQ(exceptionWhat([] { FdmSingleCumulativeEngine(204, 1, 102, 1, 0, 0.03, 0.01, 0.15, 0.25, 200, 0, 0); }),
              "M must be >= 1.");
    EXPECT_EQ(exceptionWhat([] { FdmSingleCumulativeEngine(204, 1, 102, 1, 10, 0.03, 0.01, 0.15, 0.25, 1, 0, 0); }),
              "N must be >= 2.");
    EXPECT_EQ(exceptionWhat([] { FdmDoubleCumulativeEngine(20, 1, 8, 12, 1, 3, 5, 0, 0, 0.1, 1, 20, -3, 0, 0); }),
              "M must be >= 1.");
    EXPECT_EQ(exceptionWhat([] { FdmSingleCumulativeEngine(204, 1, 102, 1, 10, 0.03, 0.01, 0.15, 0.25, 2000000000, 0, 0); }),
              "N must be <= 10000000.");
}

} // namespace

}  // namespace fdm_cumulative_engine_test
}  // namespace
