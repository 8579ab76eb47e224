#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "kez/vol/HestonModel.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace heston_simulator_test {

namespace {

using kez::HestonInput;
using kez::HestonModel;
using kez::HestonPaths;

HestonModel model() {
    HestonInput input;
    input.assetClass = 2;
    return HestonModel(input, 6, "", "data/vAdovaz");
}

TEST(HestonSimulator, ZeroParametersGrowAtTheCarry) {
    const HestonModel m = model();
    // 100 exp(0.03 k / 4), k = 0..4
    const std::vector<double> expected{100, 100.752819544, 101.511306462, 102.275503416, 103.045453395};
    const HestonPaths p = m.HestStockPathSimulator(100, 1, 0.05, 0.02, 4, 3, {0, 0, 0, 0, 0}, 7u);
    ASSERT_EQ(p.paths.size(), 3u);
    ASSERT_EQ(p.antitheticPaths.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(p.paths[i].size(), 5u);
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_NEAR(p.paths[i][k], expected[k], 1e-8);
            EXPECT_NEAR(p.antitheticPaths[i][k], expected[k], 1e-8);
        }
    }
}

TEST(HestonSimulator, AtTheMoneyCallOfAStrongVolOfVol) {
    // sigma 0.5 breaks the Feller condition (0.25 > 0.16): the scheme must neither drift on negative
    // variance nor add sigma^2 dt / 4 whatever the draw. Reference: the Fourier price 7.1926 of the
    // analytic engine; 40 000 paths leave a standard error near 0.05.
    const HestonModel m = model();
    const HestonPaths p = m.HestStockPathSimulator(100, 1, 0, 0, 100, 20000, {2, 0.04, 0.5, -0.7, 0.2}, 20261217u);
    double sum = 0;
    for (std::size_t i = 0; i < p.paths.size(); ++i) {
        sum += std::max(p.paths[i].back() - 100, 0.0);
        sum += std::max(p.antitheticPaths[i].back() - 100, 0.0);
    }
    EXPECT_NEAR(sum / 40000.0, 7.1926, 0.15);
}

TEST(HestonSimulator, ConstantVarianceWithoutVolOfVol) {
    // sigma = 0: V(k+1) = V + kappa (theta - V) dt exactly, and a path and its twin see opposite
    // shocks, so log(S1/S0) + log(Sa1/Sa0) = 2 (r - q - V/2) dt at every step.
    const HestonModel m = model();
    const double kappa = 3, theta = 0.09, s = 0.2, r = 0.04, q = 0.01, T = 2;
    const int steps = 8;
    const HestonPaths p = m.HestStockPathSimulator(50, T, r, q, steps, 4, {kappa, theta, 0, 0.3, s}, 11u);
    const double dt = T / steps;
    for (std::size_t i = 0; i < 4; ++i) {
        double V = s * s;
        for (int k = 0; k < steps; ++k) {
            const double sum = std::log(p.paths[i][k + 1] / p.paths[i][k]) +
                               std::log(p.antitheticPaths[i][k + 1] / p.antitheticPaths[i][k]);
            EXPECT_NEAR(sum, 2 * (r - q - V / 2) * dt, 1e-12) << i << " " << k;
            V += kappa * (theta - V) * dt;
        }
    }
}

TEST(HestonSimulator, SeedsShapesAndParameterSources) {
    HestonModel m = model();
    const std::vector<double> params{2, 0.04, 0.3, -0.7, 0.2};
    const HestonPaths a = m.HestStockPathSimulator(100, 1, 0.01, 0, 10, 5, params, 42u);
    const HestonPaths b = m.HestStockPathSimulator(100, 1, 0.01, 0, 10, 5, params, 42u);
    EXPECT_EQ(a.paths, b.paths);
    EXPECT_EQ(a.antitheticPaths, b.antitheticPaths);
    EXPECT_NE(a.paths, m.HestStockPathSimulator(100, 1, 0.01, 0, 10, 5, params, 43u).paths);
    // Entries after the fifth are ignored; an empty vector takes the model's parameters.
    std::vector<double> seven = params;
    seven.push_back(9);
    seven.push_back(9);
    EXPECT_EQ(m.HestStockPathSimulator(100, 1, 0.01, 0, 10, 5, seven, 42u).paths, a.paths);
    EXPECT_EQ(kez_test::errorMessage([&] { m.HestStockPathSimulator(100, 1, 0.01, 0, 10, 5, {}, 42u); }),
              "Heston Parameter size should be 5!");
    m.SetParameters(params);
    EXPECT_EQ(m.HestStockPathSimulator(100, 1, 0.01, 0, 10, 5, {}, 42u).paths, a.paths);

    const HestonPaths none = m.HestStockPathSimulator(100, 1, 0.01, 0, 0, 3, params, 1u);
    for (const auto& path : none.paths) EXPECT_EQ(path, std::vector<double>{100});
    EXPECT_TRUE(m.HestStockPathSimulator(100, 1, 0.01, 0, 10, 0, params, 1u).paths.empty());
}

TEST(HestonSimulator, BadParametersAndCountsRaise) {
    const HestonModel m = model();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> bad{
        {-1, 0.04, 0.3, -0.7, 0.2}, {2, -0.04, 0.3, -0.7, 0.2}, {2, 0.04, -0.3, -0.7, 0.2},
        {2, 0.04, 0.3, -1.01, 0.2}, {2, 0.04, 0.3, -0.7, -0.2}, {nan, 0.04, 0.3, -0.7, 0.2},
        {2, 0.04, 0.3, nan, 0.2}};
    for (const auto& p : bad)
        EXPECT_EQ(kez_test::exceptionWhat([&] { m.HestStockPathSimulator(100, 1, 0, 0, 10, 10, p, 1u); }),
                  "One or more of the Heston Parameters are incorrectly defined.");
    const std::vector<double> ok{2, 0.04, 0.3, -1, 0.2};
    EXPECT_NO_THROW(m.HestStockPathSimulator(100, 1, 0, 0, 2, 2, ok, 1u));
    EXPECT_THROW(m.HestStockPathSimulator(100, 1, 0, 0, -1, 10, ok, 1u), std::invalid_argument);
    EXPECT_THROW(m.HestStockPathSimulator(100, 1, 0, 0, 10, -1, ok, 1u), std::invalid_argument);
    EXPECT_THROW(m.HestStockPathSimulator(100, -1, 0, 0, 10, 10, ok, 1u), std::invalid_argument);
    // 50 000 001 prices per set of paths would be too many; exactly 5e7 is allowed in principle.
    EXPECT_THROW(m.HestStockPathSimulator(100, 1, 0, 0, 49999, 1001, ok, 1u), std::invalid_argument);
    EXPECT_THROW(m.HestStockPathSimulator(100, 1, 0, 0, 2147483647, 2147483647, ok, 1u), std::invalid_argument);
}

} // namespace

}  // namespace heston_simulator_test
}  // namespace
