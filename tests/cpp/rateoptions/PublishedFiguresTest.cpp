// Figures worked out once by hand or in a separate script, kept as literals so that a change in
// any convention behind them (day counts, undiscounted caplets, the expansion's terms) shows.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "kez/math/Interpolation.hpp"
#include "kez/rateoptions/Caps.hpp"
#include "kez/rateoptions/PseudoInverse.hpp"
#include "kez/rateoptions/SabrCalibration.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace published_figures_test {

using kez::Date;

TEST(PublishedFigures, GridInterpolationOnTheUnitSquare) {
    using Interp = kez::Interpolation<double, double, double>;
    const auto grid = [](int method, const std::vector<double>& nodes, double (*f)(double, double)) {
        Interp g(nodes, nodes, static_cast<kez::InterpolationMethod>(method), static_cast<kez::ExtrapolationMethod>(1));
        for (double x : nodes) {
            std::vector<double> row;
            for (double y : nodes) row.push_back(f(x, y));
            g.Z.push_back(row);
        }
        return g;
    };
    // g = [[1, 2], [3, 4]]: g(x, y) = 1 + 2x + y on the nodes.
    const auto square = [](double x, double y) { return 1 + 2 * x + y; };
    EXPECT_NEAR(grid(2, {0, 1}, square).Interpolate(0.5, 0.5), 2.5, 1e-15);
    EXPECT_NEAR(grid(2, {0, 1}, square).Interpolate(2.0, 0.0), 5.0, 1e-15);
    EXPECT_EQ(grid(0, {0, 1}, square).Interpolate(1.5, 1.5), 4.0);
    EXPECT_EQ(grid(1, {0, 1}, square).Interpolate(0.5, 0.5), 1.0);
    // Lagrange through x² + y² on {0, 1, 2}² is exact: 0.25 + 2.25.
    EXPECT_NEAR(grid(5, {0, 1, 2}, [](double x, double y) { return x * x + y * y; }).Interpolate(0.5, 1.5), 2.5,
                1e-12);
}

TEST(PublishedFigures, PseudoInverseOfATallMatrix) {
    kez::DenseMatrix P;
    kez::PseudoInverse({{1, 2}, {3, 4}, {5, 6}}, P);
    const kez::DenseMatrix expected{{-4.0 / 3, -1.0 / 3, 2.0 / 3}, {13.0 / 12, 1.0 / 3, -5.0 / 12}};
    ASSERT_EQ(P.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(P[i].size(), 3u);
        for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(P[i][j], expected[i][j], 1e-12) << i << "," << j;
    }
}

struct SabrFigure {
    double K, F, T, alpha, rho, nu, beta, expected;
};

class PublishedSabr : public ::testing::TestWithParam<SabrFigure> {};

TEST_P(PublishedSabr, LognormalVol) {
    const SabrFigure c = GetParam();
    EXPECT_NEAR(kez::sabrLognormalVol(c.K, c.F, c.T, c.alpha, c.rho, c.nu, c.beta), c.expected, 1e-14);
}

INSTANTIATE_TEST_SUITE_P(Figures, PublishedSabr,
                         ::testing::Values(SabrFigure{0.03, 0.035, 2, 0.04, -0.3, 0.5, 0.5, 0.2438293561747194},
                                           SabrFigure{0.035, 0.035, 2, 0.04, -0.3, 0.5, 0.5, 0.220004367903681},
                                           SabrFigure{0.04, 0.035, 1, 0.2, 0, 0.3, 1, 0.20283232010884178}));

TEST(PublishedFigures, NormalVolsFromLognormal) {
    EXPECT_NEAR(kez::lognormalToNormalVol(0.2, 0.03, 0.03, 1), 0.005990014982160204, 1e-9);
    EXPECT_NEAR(kez::lognormalToNormalVol(0.25, 0.03, 0.04, 2), 0.00864512980031606, 1e-9);
}

// K 3 %, σ 20 %, 2025-07-01 to 2025-10-01 in arrears, N 1e6, on a curve from 2025-01-02 with
// discount factors 0.985 and 0.977 at the period's ends.
TEST(PublishedFigures, CapletAndFloorlet) {
    const Date ref("2025-01-02"), start("2025-07-01"), end("2025-10-01"), later("2026-01-02");
    std::vector<Date> dates{start, end, later};
    std::vector<double> zeros;
    const double dfs[3] = {0.985, 0.977, 0.97};
    for (std::size_t i = 0; i < 3; ++i) zeros.push_back(-std::log(dfs[i]) * 365.0 / (dates[i] - ref));
    const kez::YieldCurve curve(ref, dates, zeros, kez::Continuous, 1, 2);
    const int act365 = kez::DayCounter::Act365Fixed, act360 = kez::DayCounter::Act360;
    kez::CapletFloorlet cap(0, curve, 1, 0.03, 0.2, start, end, false, false, act365, 1e6);
    kez::CapletFloorlet floor(0, curve, 0, 0.03, 0.2, start, end, false, false, act365, 1e6);
    // The forward values 823.0755661138089 and 196.3877742993151, discounted from the payment date (0.977).
    EXPECT_NEAR(cap.Price(), 823.0755661138089 * 0.977, 1e-9 * 823.0755661138089);
    EXPECT_NEAR(floor.Price(), 196.3877742993151 * 0.977, 1e-9 * 196.3877742993151);
    EXPECT_NEAR(cap.FwdDelta(), 0.7319863215115602, 1e-9 * 0.7319863215115602);
    // Parity on Act/360: N (0.985 / 0.977 − 1 − 0.03 · 92 / 360) · 0.977.
    kez::CapletFloorlet cap360(0, curve, 1, 0.03, 0.2, start, end, false, false, act360, 1e6);
    kez::CapletFloorlet floor360(0, curve, 0, 0.03, 0.2, start, end, false, false, act360, 1e6);
    EXPECT_NEAR(cap360.Price() - floor360.Price(), 521.6649607642674 * 0.977, 1e-9 * 521.6649607642674);
}

}  // namespace published_figures_test
}  // namespace
