// The kept natural and clamped splines of an interpolator against the spline solved afresh for every
// point by the free functions: equal to 1e-14 relative on every interval of 50 uneven nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "kez/math/Interpolation.hpp"
#include "kez/math/InterpolationFunctions.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace spline_table_test {

namespace {

using Vec = std::vector<double>;
using Interp = kez::Interpolation<double, double, double>;

struct Shape {
    const char* name;
    std::function<double(double)> f;
};

double oneShot(const Vec& x, const Vec& y, bool clamped, double left, double right, double t) {
    Vec y2(x.size(), 0.0);
    if (clamped) y2.front() = y2.back() = 1.0;
    kez::interpolate1d3Spline(x, y, left, right, y2, false);
    return kez::interpolate1d3Spline(x, y, y2, t);
}

TEST(SplineTable, KeptSplineAgreesWithTheOneShotSpline) {
    // Nodes from a week to 50 years, closer at the short end; values of a discount curve, of a
    // wave around a level, of large negative numbers, and of a steep exponential.
    Vec x;
    for (int i = 1; i <= 50; ++i) x.push_back(50.0 * std::pow(i / 50.0, 1.7) + 0.02);
    const std::vector<Shape> shapes{
        {"discount", [](double t) { return std::exp(-0.03 * t - 0.0004 * t * t); }},
        {"wave", [](double t) { return 2.0 + std::sin(1.3 * t); }},
        {"negative", [](double t) { return -1e6 * (1.0 + 0.1 * std::cos(t)); }},
        {"steep", [](double t) { return std::exp(0.2 * t); }},
    };
    for (const Shape& shape : shapes) {
        Vec y;
        for (double t : x) y.push_back(shape.f(t));
        Interp natural(x, y, kez::INTERP_CUBIC, kez::EXTRAP_FLAT);
        Interp clamped(x, y, kez::INTERP_CLAMPEDCUBIC, kez::EXTRAP_FLAT);
        clamped.m_leftDer = 0.7;
        clamped.m_rightDer = -0.2;
        int checked = 0;
        for (std::size_t i = 0; i + 1 < x.size(); ++i) {
            for (double w : {0.0, 0.013, 0.25, 0.5, 0.77, 0.999, 1.0}) {
                const double t = x[i] + w * (x[i + 1] - x[i]);
                const double n = oneShot(x, y, false, 0.0, 0.0, t);
                const double c = oneShot(x, y, true, 0.7, -0.2, t);
                // Twice: the second read comes from the kept table.
                for (int pass = 0; pass < 2; ++pass) {
                    if (t > x.front() && t < x.back()) {
                        EXPECT_NEAR(natural.Interpolate(t), n, 1e-14 * std::fabs(n)) << shape.name << " " << t;
                        EXPECT_NEAR(clamped.Interpolate(t), c, 1e-14 * std::fabs(c)) << shape.name << " " << t;
                    }
                    EXPECT_NEAR(natural.cubicInterpolation(t, false, 0.0, 0.0, false), n, 1e-14 * std::fabs(n))
                        << shape.name << " " << t;
                }
                ++checked;
            }
        }
        EXPECT_EQ(checked, 49 * 7);
        // A changed value is seen by the next read.
        natural.Y[20] += 1.0;
        y[20] += 1.0;
        const double t = 0.5 * (x[20] + x[21]);
        const double n = oneShot(x, y, false, 0.0, 0.0, t);
        EXPECT_NEAR(natural.Interpolate(t), n, 1e-14 * std::fabs(n)) << shape.name;
    }
}

} // namespace

}  // namespace spline_table_test
}  // namespace
