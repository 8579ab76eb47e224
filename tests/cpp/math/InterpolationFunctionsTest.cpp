#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kez/math/InterpolationFunctions.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace interpolation_functions_test {

namespace {

using Vec = std::vector<double>;

using kez_test::bareText;

double naturalSpline(const Vec& x, const Vec& y, double xv) {
    Vec y2(x.size(), 0.0);
    kez::interpolate1d3Spline(x, y, 0.0, 0.0, y2, false);
    return kez::interpolate1d3Spline(x, y, y2, xv);
}

TEST(Spline, NaturalSplineReproducesALineInsideAndOutside) {
    // y = 2x + 1 on uneven nodes: every second derivative is zero, so the spline is the line.
    const Vec x{0.0, 1.0, 2.5, 4.0};
    const Vec y{1.0, 3.0, 6.0, 9.0};
    for (double xv : {-1.0, 0.0, 0.3, 1.0, 1.7, 2.5, 3.99, 4.0, 5.0})
        EXPECT_NEAR(naturalSpline(x, y, xv), 2.0 * xv + 1.0, 1e-12) << xv;
}

TEST(Spline, TwoNodesGiveTheStraightLine) {
    const Vec x{1.0, 3.0};
    const Vec y{2.0, 6.0};
    Vec y2(2, 0.0);
    kez::interpolate1d3Spline(x, y, 0.0, 0.0, y2, false);
    EXPECT_EQ(y2, (Vec{0.0, 0.0}));
    EXPECT_NEAR(kez::interpolate1d3Spline(x, y, y2, 2.0), 4.0, 1e-14);
    EXPECT_NEAR(kez::interpolate1d3Spline(x, y, y2, 0.0), 0.0, 1e-14);
    EXPECT_NEAR(kez::interpolate1d3Spline(x, y, y2, 4.0), 8.0, 1e-14);
}

TEST(Spline, ClampedSplineWithExactSlopesReproducesACubic) {
    // f = x^3 - 2x, f' = 3x^2 - 2: a clamped spline with the true end slopes is f itself.
    auto f = [](double v) { return v * v * v - 2.0 * v; };
    const Vec x{-1.0, 0.0, 1.5, 2.0, 3.0};
    Vec y;
    for (double v : x) y.push_back(f(v));
    Vec y2(x.size(), 0.0);
    y2.front() = 1.0;
    y2.back() = 1.0;
    kez::interpolate1d3Spline(x, y, 1.0, 25.0, y2, false);
    for (double xv : {-0.5, 0.7, 1.5, 1.8, 2.9}) EXPECT_NEAR(kez::interpolate1d3Spline(x, y, y2, xv), f(xv), 1e-12);
    // Second derivatives at the nodes are 6x.
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(y2[i], 6.0 * x[i], 1e-12);
}

TEST(Spline, SecantEndsIgnoreMarkersAndSlopes) {
    const Vec x{0.0, 1.0, 2.0, 3.5};
    const Vec y{0.0, 1.0, 4.0, 12.25};
    // The secant slopes of the end intervals, as a clamped spline would be asked for them.
    Vec clamped(4, 0.0);
    clamped.front() = clamped.back() = 1.0;
    kez::interpolate1d3Spline(x, y, 1.0, (12.25 - 4.0) / 1.5, clamped, false);

    for (double marker : {0.0, 1.0}) {
        Vec y2(4, 0.0);
        y2.front() = y2.back() = marker;
        kez::interpolate1d3Spline(x, y, -100.0, 100.0, y2, true);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(y2[i], clamped[i], 1e-12);
    }
}

// The caller-buffer form on stack arrays: a clamped spline with the true end slopes is the cubic
// f = x^3 - 2x itself (second derivatives 6x), on a short row (scanned) and a long one (searched).
TEST(Spline, CallerBuffersReproduceACubicOnShortAndLongRows) {
    auto f = [](double v) { return v * v * v - 2.0 * v; };
    for (std::size_t n : {3u, 7u, 16u, 17u, 40u}) {
        double x[40], y[40], y2[40], work[40];
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = -1.0 + 4.0 * static_cast<double>(i * i) / static_cast<double>((n - 1) * (n - 1));
            y[i] = f(x[i]);
            y2[i] = 0.0;
        }
        y2[0] = y2[n - 1] = 1.0; // clamped ends
        kez::interpolate1d3Spline(x, y, n, 1.0, 3.0 * 9.0 - 2.0, y2, false, work);
        for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(y2[i], 6.0 * x[i], 1e-9) << n << " " << i;
        for (double xv : {-0.99, -0.3, 0.0, 0.7, 1.55, 2.2, 2.999})
            EXPECT_NEAR(kez::interpolate1d3Spline(x, y, y2, n, xv), f(xv), 1e-9) << n << " " << xv;
        // Beyond the nodes: the end tangent, f(3) + f'(3) (xv - 3) with f'(3) = 25.
        EXPECT_NEAR(kez::interpolate1d3Spline(x, y, y2, n, 3.5), 21.0 + 25.0 * 0.5, 1e-9) << n;
    }
}

TEST(Spline, AtNodesGivesTheOrdinates) {
    const Vec x{0.0, 0.5, 2.0, 3.0};
    const Vec y{1.0, -2.0, 0.5, 4.0};
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(naturalSpline(x, y, x[i]), y[i], 1e-12);
}

TEST(Spline, Refusals) {
    Vec y2(3, 0.0);
    EXPECT_EQ(bareText([&] { kez::interpolate1d3Spline({0, 1, 2}, {0, 1}, 0, 0, y2, false); }),
              "interpolate1d3Spline: vectors must be the same size");
    EXPECT_EQ(bareText([&] { kez::interpolate1d3Spline({0, 1, 2}, {0, 1}, y2, 0.5); }),
              "interpolate1d3Spline: vectors must be the same size");
    // A table shorter than the nodes would be read past its end.
    Vec shortTable(2, 0.0);
    EXPECT_EQ(bareText([&] { kez::interpolate1d3Spline({0, 1, 2}, {0, 1, 2}, 0, 0, shortTable, false); }),
              "interpolate1d3Spline: vectors must be the same size");
    EXPECT_EQ(bareText([&] { kez::interpolate1d3Spline({0, 1, 2}, {0, 1, 2}, shortTable, 0.5); }),
              "interpolate1d3Spline: vectors must be the same size");
    Vec one(1, 0.0);
    EXPECT_NE(bareText([&] { kez::interpolate1d3Spline({1}, {1}, 0, 0, one, false); }), "<nothing thrown>");
    EXPECT_NE(bareText([&] { kez::interpolate1d3Spline({1}, {1}, one, 1.0); }), "<nothing thrown>");
    // Equal first and last abscissae leave a bracketing interval of zero length.
    Vec zeros(2, 0.0);
    EXPECT_EQ(bareText([&] { kez::interpolate1d3Spline({1.0, 1.0}, {0.0, 0.0}, zeros, 1.0); }),
              "interpolate1d3Spline: Bad X array");
}

struct LinearCase {
    double xv;
    bool extrapolate;
    double expected;
};

class Interpolate1d : public ::testing::TestWithParam<LinearCase> {};

TEST_P(Interpolate1d, HandValues) {
    // Nodes (0,0), (1,2), (3,3).
    const auto& c = GetParam();
    EXPECT_NEAR(kez::interpolate1d({0, 1, 3}, {0, 2, 3}, c.xv, c.extrapolate), c.expected, 1e-14);
}

INSTANTIATE_TEST_SUITE_P(Cases, Interpolate1d,
                         ::testing::Values(LinearCase{0.5, false, 1.0}, LinearCase{1.0, false, 2.0},
                                           LinearCase{2.0, false, 2.5}, LinearCase{-1.0, false, 0.0},
                                           LinearCase{4.0, false, 3.0}, LinearCase{-1.0, true, -2.0},
                                           LinearCase{4.0, true, 3.5}, LinearCase{3.0, true, 3.0},
                                           LinearCase{0.0, true, 0.0}));

TEST(Interpolate1dRefusals, Texts) {
    EXPECT_EQ(kez::interpolate1d({2.0}, {7.0, 8.0}, 2.0, false), 7.0);
    EXPECT_EQ(bareText([] { kez::interpolate1d({2.0}, {7.0}, 2.5, true); }),
              "interpolate1d: less than two elements in the array");
    EXPECT_EQ(bareText([] { kez::interpolate1d({}, {}, 0.0, true); }),
              "interpolate1d: less than two elements in the array");
    EXPECT_EQ(bareText([] { kez::interpolate1d({2.0}, {}, 2.0, true); }),
              "interpolate1d: vectors must be the same size");
    EXPECT_EQ(bareText([] { kez::interpolate1d({0, 1, 2}, {0, 1}, 0.5, true); }),
              "interpolate1d: vectors must be the same size");
    EXPECT_EQ(bareText([] { kez::interpolate1d({0, 1, 2}, {0, 1, 2}, std::nan(""), true); }),
              "interpolate1d: Invalid Data");
}

struct RateCase {
    double rate;
    int days;
    int basis;
    int compounding;
    double expected;
};

class ContinuousRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(ContinuousRate, HandValues) {
    const auto& c = GetParam();
    EXPECT_NEAR(kez::toContinuousRate(c.rate, c.days, c.basis, c.compounding), c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContinuousRate,
    ::testing::Values(
        // continuous: unchanged whatever the days and basis
        RateCase{0.07, 10, 0, -1, 0.07},
        // simple 5% over 180/360: DF = 1/1.025, rate = ln(1.025) * 365/180
        RateCase{0.05, 180, 360, 0, std::log(1.025) * 365.0 / 180.0},
        // semiannual below a year is treated as simple
        RateCase{0.05, 180, 360, 2, std::log(1.025) * 365.0 / 180.0},
        // semiannual over two years on 365: DF = 1.025^-4, rate = 4 ln(1.025) * 365/730
        RateCase{0.05, 730, 365, 2, 2.0 * std::log(1.025)},
        // annual over exactly one year on 360: DF = 1.05^(-365/360)
        RateCase{0.05, 365, 360, 1, std::log(1.05) * 365.0 / 360.0}));

TEST(ContinuousRateEdge, ZeroDaysUseAMillionthOfADay) {
    // Over 1e-6 days a simple rate on 365 comes back very nearly unchanged; rounding of 1 + r d / 365
    // limits the agreement.
    EXPECT_NEAR(kez::toContinuousRate(0.05, 0, 365, 0), 0.05, 1e-6);
    EXPECT_NEAR(kez::toContinuousRate(0.05, -3, 365, 0), 0.05, 1e-6);
}

} // namespace

}  // namespace interpolation_functions_test
}  // namespace
