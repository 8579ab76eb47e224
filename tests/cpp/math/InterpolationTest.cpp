#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "kez/core/Error.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/math/InterpolationFunctions.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace interpolation_test {

namespace {

using Interp = kez::Interpolation<double, double, double>;
using Vec = std::vector<double>;

using kez_test::bareText;

Interp make(const Vec& x, const Vec& y, int method, int extrapolation) {
    return Interp(x, y, static_cast<kez::InterpolationMethod>(method),
                  static_cast<kez::ExtrapolationMethod>(extrapolation));
}

TEST(Interpolation, DefaultState) {
    const Interp interp;
    EXPECT_EQ(interp.m_method, kez::INTERP_LINEAR);
    EXPECT_EQ(interp.m_extrapolation, kez::EXTRAP_FLAT);
    EXPECT_TRUE(interp.X.empty() && interp.Y.empty() && interp.Z.empty() && interp.m_derivatives.empty());
    EXPECT_EQ(interp.m_shortRate, 0.0);
    EXPECT_TRUE(interp.GetTypeInfo() == typeid(Interp));
}

struct MethodCase {
    int method;
    double x;
    double expected;
};

class InteriorMethods : public ::testing::TestWithParam<MethodCase> {};

TEST_P(InteriorMethods, HandValues) {
    // Nodes of y = x^2 at 1, 2, 4.
    const auto& c = GetParam();
    EXPECT_NEAR(make({1, 2, 4}, {1, 4, 16}, c.method, 1).Interpolate(c.x), c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InteriorMethods,
    ::testing::Values(MethodCase{0, 3.0, 4.0},      // flat: left node
                      MethodCase{0, 2.0, 4.0},      // flat at an interior node: that node
                      MethodCase{0, 3.99, 4.0},     // flat up to the right node
                      MethodCase{1, 3.0, 4.0},      // closest: the midpoint goes left
                      MethodCase{1, 3.01, 16.0},    // closest: right of the midpoint
                      MethodCase{2, 3.0, 10.0},     // linear
                      MethodCase{2, 1.5, 2.5},      // linear
                      MethodCase{3, 3.0, 12.0},     // linearxy: ((64 - 8) / 2 * 1 + 8) / 3
                      MethodCase{4, 3.0, 8.0},      // loglinear: 4 * sqrt(16 / 4)
                      MethodCase{5, 3.0, 9.0},      // lagrange reproduces the parabola
                      MethodCase{5, 1.5, 2.25}));

TEST(Interpolation, EndNodesUnderEveryMethodAndRule) {
    for (int method = 0; method <= 8; ++method)
        for (int rule = 0; rule <= 4; ++rule) {
            const Interp interp = make({0.5, 1, 2, 4}, {0.99, 0.97, 0.93, 0.85}, method, rule);
            EXPECT_EQ(interp.Interpolate(0.5), 0.99) << method << " " << rule;
            EXPECT_EQ(interp.Interpolate(4.0), 0.85) << method << " " << rule;
        }
}

TEST(Interpolation, Extrapolation) {
    const Vec x{1, 2, 4};
    const Vec y{1, 4, 16};
    EXPECT_EQ(make(x, y, 2, 1).Interpolate(0.0), 1.0);
    EXPECT_EQ(make(x, y, 2, 1).Interpolate(9.0), 16.0);
    // below: slope 3 from (1,1); above: slope 6 from (4,16)
    EXPECT_NEAR(make(x, y, 2, 2).Interpolate(0.0), -2.0, 1e-14);
    EXPECT_NEAR(make(x, y, 2, 2).Interpolate(5.0), 22.0, 1e-14);
    // Cubic extrapolation without node slopes continues the end interval's line.
    EXPECT_NEAR(make(x, y, 2, 4).Interpolate(0.0), -2.0, 1e-12);
    EXPECT_NEAR(make(x, y, 2, 4).Interpolate(5.0), 22.0, 1e-12);
    EXPECT_EQ(bareText([&] { make(x, y, 2, 0).Interpolate(0.0); }), "Extrapolation not possible");
    EXPECT_EQ(bareText([&] { make(x, y, 2, 3).Interpolate(5.0); }), "Wrong extrapolation method");
    EXPECT_EQ(bareText([&] { make(x, y, 2, 9).Interpolate(5.0); }), "Wrong extrapolation method");
}

TEST(Interpolation, CubicExtrapolationUsesNodeSlopes) {
    // With slopes 2 and 2 at x0 = 0 and x1 = 1 of the line y = 2x the cubic terms vanish; with the
    // slopes of y = x^2 (0 and 2) it continues the parabola: value at -1 is 1.
    Interp interp = make({0, 1, 2}, {0, 1, 4}, 2, 4);
    interp.m_derivatives = {0.0, 2.0, 4.0};
    EXPECT_NEAR(interp.Interpolate(-1.0), 1.0, 1e-12);
    EXPECT_NEAR(interp.Interpolate(3.0), 9.0, 1e-12);
}

TEST(Interpolation, SingleNode) {
    EXPECT_EQ(make({2}, {5}, 2, 1).Interpolate(2.0), 5.0);
    EXPECT_EQ(make({2}, {5}, 2, 1).Interpolate(7.0), 5.0);
    EXPECT_EQ(make({2}, {5}, 2, 2).Interpolate(-7.0), 5.0);
    EXPECT_EQ(make({2}, {5}, 2, 4).Interpolate(-7.0), 5.0);
    EXPECT_EQ(bareText([] { make({2}, {5}, 2, 0).Interpolate(3.0); }), "Extrapolation not possible");
}

TEST(Interpolation, RangeMapChoosesTheMethod) {
    Interp interp = make({0, 2, 4, 6, 8}, {0, 2, 4, 6, 8}, 2, 1);
    interp.m_interpolationMethods[1.0] = kez::INTERP_FLAT;
    interp.m_interpolationMethods[5.0] = kez::INTERP_LINEAR;
    EXPECT_NEAR(interp.Interpolate(0.5), 0.5, 1e-14); // below every entry: m_method
    EXPECT_EQ(interp.Interpolate(1.0), 0.0);         // the entry at 1 applies at 1
    EXPECT_EQ(interp.Interpolate(4.5), 4.0);
    EXPECT_NEAR(interp.Interpolate(5.0), 5.0, 1e-14); // the entry at 5 decides at 5
    EXPECT_NEAR(interp.Interpolate(7.0), 7.0, 1e-14);
}

TEST(Interpolation, Refusals) {
    EXPECT_EQ(bareText([] { make({}, {}, 2, 1).Interpolate(1.0); }), "Interpolation: empty data");
    EXPECT_EQ(bareText([] { make({1, 2}, {}, 2, 1).Interpolate(1.0); }), "Interpolation: empty data");
    EXPECT_EQ(bareText([] { make({1, 2}, {1}, 2, 1).Interpolate(1.0); }),
              "Interpolation: Data dimensions don't match");
    EXPECT_EQ(bareText([] { make({1, 2}, {1, 2}, 9, 1).Interpolate(1.5); }), "Wrong method");
    // A NaN point would otherwise pass for the last node.
    EXPECT_NE(bareText([] { make({1, 2}, {1, 2}, 2, 1).Interpolate(std::nan("")); }), "<nothing thrown>");
}

TEST(Interpolation, NaturalCubicReproducesALine) {
    const Interp interp = make({0, 1, 3, 4}, {1, 3, 7, 9}, 6, 1);
    for (double x : {0.2, 1.0, 2.2, 3.9}) EXPECT_NEAR(interp.Interpolate(x), 2.0 * x + 1.0, 1e-12);
}

TEST(Interpolation, ClampedCubicReproducesACubic) {
    // f = x^3 with exact end slopes 0 at 0 and 27 at 3.
    Interp interp = make({0, 1, 2, 3}, {0, 1, 8, 27}, 8, 1);
    interp.m_leftDer = 0.0;
    interp.m_rightDer = 27.0;
    for (double x : {0.5, 1.5, 2.2, 2.9}) EXPECT_NEAR(interp.Interpolate(x), x * x * x, 1e-12);
    EXPECT_NEAR(interp.cubicInterpolation(1.5, true, 0.0, 27.0, false), 3.375, 1e-12);
}

TEST(Interpolation, SetPointsRecomputesEndSlopesOnlyForClampedCubic) {
    Interp clamped = make({}, {}, 8, 2);
    clamped.setPoints({0, 1, 3}, {0, 2, 3});
    EXPECT_DOUBLE_EQ(clamped.m_leftDer, 2.0);
    EXPECT_DOUBLE_EQ(clamped.m_rightDer, 0.5);

    Interp linear = make({}, {}, 2, 2);
    linear.m_leftDer = 7.0;
    linear.setPoints({0, 1, 3}, {0, 2, 3});
    EXPECT_EQ(linear.m_leftDer, 7.0);
}

TEST(Interpolation, BoundaryDerivativesByRule) {
    // Cubic rule: second-order one-sided differences, exact for y = x^2 on even nodes: 0 and 8.
    Interp cubic = make({0, 1, 2, 3, 4}, {0, 1, 4, 9, 16}, 8, 4);
    cubic.autoSetBoundaryDerivatives();
    EXPECT_NEAR(cubic.m_leftDer, 0.0, 1e-14);
    EXPECT_NEAR(cubic.m_rightDer, 8.0, 1e-14);
    Interp two = make({0, 2}, {1, 5}, 8, 4);
    two.autoSetBoundaryDerivatives();
    EXPECT_EQ(two.m_leftDer, 2.0);
    EXPECT_EQ(two.m_rightDer, 2.0);
    Interp other = make({0, 2}, {1, 5}, 8, 1);
    other.m_leftDer = 3.0;
    other.autoSetBoundaryDerivatives();
    EXPECT_EQ(other.m_leftDer, 0.0);

    Interp bad = make({1, 1, 2}, {0, 1, 2}, 8, 2);
    bad.m_leftDer = 4.0;
    const kez::Error e = kez_test::errorOf([&] { bad.autoSetBoundaryDerivatives(); });
    EXPECT_EQ(e.message(), "Invalid interpolation X vector");
    EXPECT_NE(std::string(e.what()).find("kez::Interpolation<double,double,double>::autoSetBoundaryDerivatives"),
              std::string::npos);
    EXPECT_EQ(bad.m_leftDer, 4.0);
}

TEST(Interpolation, CubicBadInterval) {
    const Interp natural = make({0, 1}, {0, 1}, 6, 1);
    EXPECT_NO_THROW(natural.Interpolate(0.5));
    // Only equal end abscissae can give a zero-length bracketing interval.
    EXPECT_EQ(bareText([] { make({1, 1}, {0, 0}, 6, 1).cubicInterpolation(1.0, true, 0, 0, false); }),
              "cubicInterpolation: Bad X array");
    EXPECT_EQ(bareText([] { make({1, 2}, {0}, 6, 1).cubicInterpolation(1.0, true, 0, 0, false); }),
              "cubicInterpolation: vectors must be the same size");
}

TEST(Interpolation, Locate) {
    const Interp up = make({0, 1, 2, 3}, {0, 0, 0, 0}, 2, 1);
    EXPECT_EQ(up.locate(1.0), 1);
    EXPECT_EQ(up.locate(1.5), 1);
    EXPECT_EQ(up.locate(-1.0), 0);
    EXPECT_EQ(up.locate(0.0), 0);
    EXPECT_EQ(up.locate(3.0), 2);
    EXPECT_EQ(up.locate(9.0), 2);
    const Interp down = make({3, 2, 1, 0}, {0, 0, 0, 0}, 2, 1);
    EXPECT_EQ(down.locate(2.5), 0);
    EXPECT_EQ(down.locate(0.5), 2);
    EXPECT_EQ(down.locate(4.0), 0);
}

// --- Kept spline tables and the interval search -------------------------------------------------

// The cubic spline through the nodes, solved here by Thomas' algorithm on the system for the
// second derivatives M: h[i-1] M[i-1] + 2 (h[i-1] + h[i]) M[i] + h[i] M[i+1] = 6 (d[i] - d[i-1]),
// d the secant slopes; natural ends M = 0, or clamped ends with the given slopes.
double referenceSpline(const Vec& x, const Vec& y, double xv, bool clamped, double s0, double s1) {
    const std::size_t n = x.size();
    Vec a(n, 0), b(n, 1), c(n, 0), r(n, 0), M(n, 0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double hl = x[i] - x[i - 1], hr = x[i + 1] - x[i];
        a[i] = hl;
        b[i] = 2 * (hl + hr);
        c[i] = hr;
        r[i] = 6 * ((y[i + 1] - y[i]) / hr - (y[i] - y[i - 1]) / hl);
    }
    if (clamped) {
        const double h0 = x[1] - x[0], hn = x[n - 1] - x[n - 2];
        b[0] = 2 * h0;
        c[0] = h0;
        r[0] = 6 * ((y[1] - y[0]) / h0 - s0);
        a[n - 1] = hn;
        b[n - 1] = 2 * hn;
        r[n - 1] = 6 * (s1 - (y[n - 1] - y[n - 2]) / hn);
    }
    for (std::size_t i = 1; i < n; ++i) {
        const double f = a[i] / b[i - 1];
        b[i] -= f * c[i - 1];
        r[i] -= f * r[i - 1];
    }
    M[n - 1] = r[n - 1] / b[n - 1];
    for (std::size_t i = n - 1; i-- > 0;) M[i] = (r[i] - c[i] * M[i + 1]) / b[i];
    std::size_t i = 0;
    while (i + 2 < n && xv >= x[i + 1]) ++i;
    const double h = x[i + 1] - x[i], t = (x[i + 1] - xv) / h, u = (xv - x[i]) / h;
    return t * y[i] + u * y[i + 1] + ((t * t * t - t) * M[i] + (u * u * u - u) * M[i + 1]) * h * h / 6;
}

// Uneven nodes with a cluster, a wide gap and the points to read them at: every interval,
// the nodes themselves and points a rounding away from them.
struct Pillars {
    Vec x{0.02, 0.08, 0.25, 0.5, 0.75, 1, 1.02, 1.04, 1.05, 1.06, 1.07, 1.08, 1.09, 1.1, 1.11, 2, 3, 5, 7, 10, 30};
    Vec y;
    Vec points;
    Pillars() {
        for (double t : x) y.push_back(std::exp(-0.03 * t) + 0.01 * std::sin(3 * t));
        for (double t = 0.0; t < 31.0; t += 0.0137) points.push_back(t);
        for (double t : x) {
            points.push_back(t);
            points.push_back(std::nextafter(t, 0.0));
            points.push_back(std::nextafter(t, 100.0));
        }
    }
};

TEST(InterpolationTables, ValuesAreThoseOfSolvingAtEveryCall) {
    // The kept tables and the index: the reference is the spline set up and read by the free
    // functions for each point, and linear interpolation on the interval found by a scan. Linear
    // values keep every bit; the kept spline reads its cubics in powers of the distance from the
    // interval's start, which agrees with the free functions to rounding (1e-14 relative).
    const Pillars p;
    Interp natural = make(p.x, p.y, 6, 2), clamped = make(p.x, p.y, 8, 2), linear = make(p.x, p.y, 2, 2);
    clamped.m_leftDer = -0.4;
    clamped.m_rightDer = 0.01;
    for (double t : p.points) {
        Vec y2(p.x.size(), 0.0);
        kez::interpolate1d3Spline(p.x, p.y, 0.0, 0.0, y2, false);
        const double expectedNatural = kez::interpolate1d3Spline(p.x, p.y, y2, t);
        Vec c2(p.x.size(), 0.0);
        c2.front() = c2.back() = 1.0;
        kez::interpolate1d3Spline(p.x, p.y, -0.4, 0.01, c2, false);
        const double expectedClamped = kez::interpolate1d3Spline(p.x, p.y, c2, t);
        const auto n = p.x.size();
        double expectedLinear;
        if (t <= p.x[0]) {
            expectedLinear = t == p.x[0] ? p.y[0] : (p.y[1] - p.y[0]) / (p.x[1] - p.x[0]) * (t - p.x[0]) + p.y[0];
        } else if (t >= p.x[n - 1]) {
            expectedLinear = t == p.x[n - 1] ? p.y[n - 1]
                                             : (p.y[n - 2] - p.y[n - 1]) / (p.x[n - 2] - p.x[n - 1]) * (t - p.x[n - 1]) +
                                                   p.y[n - 1];
        } else {
            std::size_t i = 1;
            while (!(t < p.x[i])) ++i;
            expectedLinear = p.y[i - 1] + (p.y[i] - p.y[i - 1]) / (p.x[i] - p.x[i - 1]) * (t - p.x[i - 1]);
        }
        if (t > p.x[0] && t < p.x[n - 1]) {
            EXPECT_NEAR(natural.Interpolate(t), expectedNatural, 1e-14 * std::fabs(expectedNatural)) << t;
            EXPECT_NEAR(clamped.Interpolate(t), expectedClamped, 1e-14 * std::fabs(expectedClamped)) << t;
        }
        EXPECT_NEAR(natural.cubicInterpolation(t, false, 0, 0, false), expectedNatural,
                    1e-14 * std::fabs(expectedNatural))
            << t;
        EXPECT_NEAR(clamped.cubicInterpolation(t, true, -0.4, 0.01, false), expectedClamped,
                    1e-14 * std::fabs(expectedClamped))
            << t;
        EXPECT_EQ(linear.Interpolate(t), expectedLinear) << t;
        if (t > p.x[0] && t < p.x[n - 1]) {
            EXPECT_EQ(kez::interpolate1d(p.x, p.y, t, false), expectedLinear) << t;
        }
        // And inside the nodes both are the spline: the independent solution agrees to rounding.
        if (t >= p.x[0] && t <= p.x[n - 1]) {
            EXPECT_NEAR(expectedNatural, referenceSpline(p.x, p.y, t, false, 0, 0), 1e-12) << t;
            EXPECT_NEAR(expectedClamped, referenceSpline(p.x, p.y, t, true, -0.4, 0.01), 1e-12) << t;
        }
    }
}

struct PointChange {
    const char* name;
    std::function<void(Interp&)> change;
};

void PrintTo(const PointChange& c, std::ostream* os) { *os << c.name; }

class InterpolationTableChanges : public ::testing::TestWithParam<PointChange> {};

TEST_P(InterpolationTableChanges, EveryChangeOfThePointsIsSeen) {
    // Read once so that tables exist, change the points, read again: the answers are those of
    // the new points, for the natural and the clamped spline and for linear interpolation.
    for (int method : {6, 8, 2}) {
        Interp interp = make({0, 1, 2.5, 4, 6}, {1, 0.5, 2, 1.5, 3}, method, 1);
        interp.m_leftDer = 0.3;
        interp.m_rightDer = -0.2;
        for (double t : {0.5, 2.0, 5.0}) interp.Interpolate(t);
        GetParam().change(interp);
        // Read through a const view: a non-const access would itself count as a change.
        const Interp& view = interp;
        const Vec x(view.X.begin(), view.X.end()), y(view.Y.begin(), view.Y.end());
        for (double t = 0.05; t < x.back(); t += 0.1) {
            if (t <= x.front()) continue;
            double expected;
            if (method == 2) {
                std::size_t i = 1;
                while (!(t < x[i])) ++i;
                expected = y[i - 1] + (y[i] - y[i - 1]) / (x[i] - x[i - 1]) * (t - x[i - 1]);
            } else {
                expected = referenceSpline(x, y, t, method == 8, interp.m_leftDer, interp.m_rightDer);
            }
            EXPECT_NEAR(interp.Interpolate(t), expected, 1e-12) << "method " << method << " at " << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, InterpolationTableChanges,
    ::testing::Values(
        PointChange{"value_written", [](Interp& i) { i.Y[2] = 4.0; }},
        PointChange{"node_written", [](Interp& i) { i.X[3] = 3.0; }},
        PointChange{"values_assigned", [](Interp& i) { i.Y = Vec{2, 1, 0, 1, 2}; }},
        PointChange{"nodes_and_values_appended",
                    [](Interp& i) {
                        i.X.push_back(8.0);
                        i.Y.push_back(-1.0);
                    }},
        PointChange{"written_through_an_iterator", [](Interp& i) { *(i.Y.begin() + 1) = 1.7; }},
        PointChange{"written_through_data", [](Interp& i) { i.Y.data()[4] = 0.0; }},
        PointChange{"set_points", [](Interp& i) { i.setPoints({0, 2, 3, 7}, {0, 1, 0, 1}); }},
        PointChange{"end_slopes", [](Interp& i) {
                        i.m_leftDer = 2.0;
                        i.m_rightDer = 1.0;
                    }},
        PointChange{"assigned_from_another", [](Interp& i) { i = make({0, 1, 2, 3}, {3, 1, 2, 0}, i.m_method, 1); }},
        PointChange{"swapped_values",
                    [](Interp& i) {
                        kez::TrackedVector<double> other{5, 4, 3, 2, 1};
                        i.Y.swap(other);
                    }},
        PointChange{"read_back_from_a_tree",
                    [](Interp& i) {
                        Interp source = make({0, 0.5, 3, 6.5}, {1, 2, 1, 2}, i.m_method, 1);
                        kez::WrittenObjectList list;
                        i.fromPtree(source.toPtree(list), list);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Linear interpolation as a scan finds it, for x[0] < t < x[n-1].
template <typename XV>
double scannedLinear(const XV& x, const Vec& y, double t) {
    std::size_t i = 1;
    while (!(t < static_cast<double>(x[i]))) ++i;
    const double x0 = static_cast<double>(x[i - 1]);
    return y[i - 1] + (y[i] - y[i - 1]) / (static_cast<double>(x[i]) - x0) * (t - x0);
}

TEST(InterpolationTables, RepeatedLinearReadsKeepTheirBitsThroughChanges) {
    // A linear interpolator read often keeps per-interval slopes; those must give the scan's
    // formula to the bit before they exist, once they do, and after the values or the nodes
    // change under them. Random uneven nodes and points; each round reads every point several
    // times, then writes one value or one node.
    std::mt19937_64 rng(20261217);
    std::uniform_real_distribution<double> gap(1e-3, 2.0), value(-0.05, 1.5), unit(0.0, 1.0);
    for (int set = 0; set < 4; ++set) {
        Vec x{gap(rng)}, y{value(rng)};
        for (int k = 1; k < 5 + 11 * set; ++k) {
            x.push_back(x.back() + gap(rng));
            y.push_back(value(rng));
        }
        Interp interp = make(x, y, 2, 1);
        for (int round = 0; round < 6; ++round) {
            Vec points;
            for (int k = 0; k < 64; ++k) points.push_back(x.front() + (x.back() - x.front()) * unit(rng));
            points.push_back(std::nextafter(x[1], 0.0));
            points.push_back(x[1]);
            const Interp& view = interp;
            for (int pass = 0; pass < 3; ++pass)
                for (double t : points) {
                    if (t > x.front() && t < x.back()) {
                        ASSERT_EQ(view.Interpolate(t), scannedLinear(x, y, t)) << "set " << set << " round " << round;
                    }
                }
            const std::size_t at = static_cast<std::size_t>(round) % (x.size() - 2) + 1;
            if (round % 2 == 0) {
                y[at] = value(rng);
                interp.Y[at] = y[at];
            } else {
                x[at] = 0.5 * (x[at - 1] + x[at + 1]);
                interp.X[at] = x[at];
            }
        }
    }
}

TEST(InterpolationTables, RepeatedLinearReadsOnWholeNumberNodes) {
    kez::Interpolation<int, double, double> interp({1, 3, 4, 9, 30}, {0.5, 0.25, 2.0, -1.0, 0.125},
                                                   kez::INTERP_LINEAR, kez::EXTRAP_FLAT);
    const std::vector<int> x{1, 3, 4, 9, 30};
    const Vec y{0.5, 0.25, 2.0, -1.0, 0.125};
    const auto& view = interp;
    for (int pass = 0; pass < 4; ++pass)
        for (int t = 2; t < 30; ++t) EXPECT_EQ(view.Interpolate(t), scannedLinear(x, y, t)) << t;
}

struct NodeLayout {
    const char* name;
    Vec x;
};

void PrintTo(const NodeLayout& c, std::ostream* os) { *os << c.name; }

class InterpolationIndexLayouts : public ::testing::TestWithParam<NodeLayout> {};

TEST_P(InterpolationIndexLayouts, KeptReadsFindTheScannedInterval) {
    // The interval index takes one comparison where no bucket holds two nodes and searches where
    // one does: both must find the interval a scan finds, at the nodes, a rounding either side of
    // them and between them, linear reads to the bit and the kept spline to rounding. The kept
    // spline is also, to the bit, the cubic of the scanned interval in powers of the distance
    // from its start (a neighbouring interval's cubic meets it at the node only to rounding).
    const Vec& x = GetParam().x;
    Vec y;
    for (double t : x) y.push_back(std::exp(-0.03 * t) + 0.01 * std::sin(3 * t));
    Vec points;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        for (double w : {0.0, 0.3, 0.5, 0.999}) points.push_back(x[i] + w * (x[i + 1] - x[i]));
        points.push_back(std::nextafter(x[i], -1e300));
        points.push_back(std::nextafter(x[i], 1e300));
    }
    Vec y2(x.size(), 0.0);
    kez::interpolate1d3Spline(x, y, 0.0, 0.0, y2, false);
    const Interp linear = make(x, y, 2, 1), natural = make(x, y, 6, 1);
    for (int pass = 0; pass < 20; ++pass)
        for (double t : points) {
            if (!(t > x.front() && t < x.back())) continue;
            ASSERT_EQ(linear.Interpolate(t), scannedLinear(x, y, t)) << t;
            const double spline = kez::interpolate1d3Spline(x, y, y2, t);
            ASSERT_NEAR(natural.Interpolate(t), spline, 1e-14 * std::fabs(spline)) << t;
            std::size_t i = 1;
            while (!(t < x[i])) ++i;
            --i;
            const double h = x[i + 1] - x[i], d = t - x[i];
            const double c1 = (y[i + 1] - y[i]) / h - h * (2.0 * y2[i] + y2[i + 1]) / 6.0;
            const double c2 = 0.5 * y2[i], c3 = (y2[i + 1] - y2[i]) / (6.0 * h);
            ASSERT_EQ(natural.Interpolate(t), y[i] + d * (c1 + d * (c2 + d * c3))) << t;
        }
}

Vec evenNodes(int n, double step) {
    Vec x;
    for (int i = 1; i <= n; ++i) x.push_back(step * i);
    return x;
}

Vec powerNodes(int n, double span, double power) {
    Vec x;
    for (int i = 1; i <= n; ++i) x.push_back(span * std::pow(static_cast<double>(i) / n, power) + 0.02);
    return x;
}

// Even steps moved by up to `jitter` of a step (below half, so that they stay ascending): a node
// whose position on the even grid rounds to the step below its own, or to one further away, is
// where an index that guesses the interval from the even grid must still find the scanned one.
Vec jitteredNodes(int n, double step, double jitter) {
    Vec x;
    for (int i = 1; i <= n; ++i) x.push_back(step * (i + jitter * std::sin(7.3 * i)));
    return x;
}

INSTANTIATE_TEST_SUITE_P(Layouts, InterpolationIndexLayouts,
                         ::testing::Values(NodeLayout{"Two", {0.5, 3.0}}, NodeLayout{"Three", {0.5, 0.75, 3.0}},
                                           NodeLayout{"EvenFifty", evenNodes(50, 0.6)},
                                           // A discount curve's 50 nodes over 30 years, as 30 (i + 1) / 50.
                                           NodeLayout{"ThirtyYearsInFifty",
                                                      [] {
                                                          Vec x;
                                                          for (int i = 0; i < 50; ++i) x.push_back(30.0 * (i + 1) / 50);
                                                          return x;
                                                      }()},
                                           NodeLayout{"EvenWithinAThird", jitteredNodes(40, 0.25, 0.33)},
                                           NodeLayout{"EvenWithinNearlyHalf", jitteredNodes(40, 0.25, 0.49)},
                                           // Half steps then steps of one and a half: far from any even grid.
                                           NodeLayout{"TwoSpeeds",
                                                      [] {
                                                          Vec x{0.1};
                                                          for (int i = 1; i < 30; ++i)
                                                              x.push_back(x.back() + (i < 15 ? 0.5 : 1.5));
                                                          return x;
                                                      }()},
                                           // Closer nodes at the short end: a finer index holds them one to a bucket.
                                           NodeLayout{"PowerFifty", powerNodes(50, 50.0, 1.7)},
                                           NodeLayout{"PowerTwoHundred", powerNodes(200, 50.0, 2.5)},
                                           // A pair a day apart in fifty years: beyond any index size, so it searches.
                                           NodeLayout{"TightPair", {0.25, 1.0, 1.0 + 1.0 / 365, 2.0, 10.0, 50.0}},
                                           NodeLayout{"Cluster", {0.02, 0.5, 1.0, 1.01, 1.02, 1.03, 1.04, 2.0, 30.0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InterpolationTables, KeptTablesAnswerOnlyForTheirMethod) {
    // An interpolator read with one method keeps that method's table; after the method or the
    // range map changes (neither counts as a change of the points), each read must be the one of
    // an interpolator made afresh with the new choice, bit for bit.
    const Pillars p;
    Interp interp = make(p.x, p.y, 6, 1);
    const auto agrees = [&](const Interp& fresh, const char* what) {
        for (int pass = 0; pass < 2; ++pass)
            for (double t : p.points) ASSERT_EQ(interp.Interpolate(t), fresh.Interpolate(t)) << what << " at " << t;
    };
    agrees(make(p.x, p.y, 6, 1), "natural");
    interp.m_method = kez::INTERP_LINEAR;
    agrees(make(p.x, p.y, 2, 1), "natural, then linear");
    interp.m_method = kez::INTERP_CLAMPEDCUBIC;
    agrees(make(p.x, p.y, 8, 1), "then clamped");
    interp.m_method = kez::INTERP_CUBIC;
    agrees(make(p.x, p.y, 6, 1), "natural again");
    interp.m_interpolationMethods[1.05] = kez::INTERP_LINEAR;
    Interp ranged = make(p.x, p.y, 6, 1);
    ranged.m_interpolationMethods[1.05] = kez::INTERP_LINEAR;
    agrees(ranged, "a linear range from 1.05");
    interp.m_interpolationMethods.clear();
    interp.m_method = kez::INTERP_LINEAR;
    agrees(make(p.x, p.y, 2, 1), "linear again");
}

TEST(InterpolationTables, ReadsCountNoChange) {
    Interp interp = make({0, 1, 2}, {0, 1, 4}, 6, 1);
    const auto before = interp.Y.version();
    const Interp& view = interp;
    double sum = 0;
    for (double v : view.Y) sum += v;
    sum += view.Y[1] + view.Y.back();
    EXPECT_EQ(sum, 10.0);
    EXPECT_EQ(interp.Y.version(), before);
    interp.Y[1] = 1.0; // a non-const element counts as a change
    EXPECT_GT(interp.Y.version(), before);
    // Copies answer alike and compare equal to plain vectors.
    const Interp copy = interp;
    EXPECT_EQ(copy.Y, (Vec{0, 1, 4}));
    EXPECT_EQ(copy.Interpolate(0.5), interp.Interpolate(0.5));
}

TEST(InterpolationTables, ConcurrentReadersOfOneInterpolator) {
    // Several threads read one interpolator whose tables are missing at each round's start (the
    // round's change makes them stale), so that they race to build them; every value read must be
    // the one a private copy gives.
    const Pillars p;
    for (int method : {6, 8, 2}) {
        Interp shared = make(p.x, p.y, method, 2);
        shared.m_leftDer = 0.1;
        shared.m_rightDer = -0.1;
        for (int round = 0; round < 8; ++round) {
            shared.Y[static_cast<std::size_t>(round) % p.y.size()] += 0.01; // exclusive, between rounds
            const Interp reference(shared);
            Vec expected;
            for (double t : p.points) expected.push_back(reference.Interpolate(t));
            constexpr int kThreads = 4;
            std::vector<int> mismatches(kThreads, 0), reads(kThreads, 0);
            std::vector<std::thread> threads;
            for (int k = 0; k < kThreads; ++k) {
                threads.emplace_back([&, k] {
                    for (std::size_t j = 0; j < p.points.size(); ++j) {
                        const std::size_t at = (j * (k + 1)) % p.points.size(); // each thread in its own order
                        ++reads[k];
                        if (!(shared.Interpolate(p.points[at]) == expected[at])) ++mismatches[k];
                    }
                });
            }
            for (auto& t : threads) t.join();
            for (int k = 0; k < kThreads; ++k) {
                EXPECT_EQ(reads[k], static_cast<int>(p.points.size()));
                EXPECT_EQ(mismatches[k], 0) << "method " << method << " round " << round << " thread " << k;
            }
        }
    }
}

// Copies share the tables of their source until one changes: after the source's tables are
// built, each copy changed in its own way (a node, a value, an end slope, whole new points) must
// read as an interpolator made afresh from its points, and the source and an untouched copy as
// before, bit for bit.
TEST(InterpolationTables, CopiesShareTablesUntilOneChanges) {
    const Pillars p;
    for (int method : {6, 8, 2}) {
        Interp source = make(p.x, p.y, method, 2);
        source.m_leftDer = 0.1;
        source.m_rightDer = -0.1;
        const auto fresh = [&](const Vec& x, const Vec& y, double left) {
            Interp made = make(x, y, method, 2);
            made.m_leftDer = left;
            made.m_rightDer = -0.1;
            return made;
        };
        const auto same = [&](const Interp& a, const Interp& b) {
            int differ = 0;
            for (int pass = 0; pass < 2; ++pass)
                for (double t : p.points)
                    if (!(a.Interpolate(t) == b.Interpolate(t))) ++differ;
            return differ;
        };
        const Interp reference = fresh(p.x, p.y, 0.1);
        EXPECT_EQ(same(source, reference), 0) << method;

        Interp value = source, slope = source, points = source;
        const Interp untouched = source;
        Vec y = p.y;
        y[3] += 0.02;
        value.Y[3] += 0.02;
        slope.m_leftDer = 0.3;
        Vec x = p.x;
        x.back() = 40.0;
        points.X = x; // new nodes, the end slopes kept
        EXPECT_EQ(same(value, fresh(p.x, y, 0.1)), 0) << "a value of a copy, method " << method;
        EXPECT_EQ(same(slope, fresh(p.x, p.y, 0.3)), 0) << "an end slope of a copy, method " << method;
        EXPECT_EQ(same(points, fresh(x, p.y, 0.1)), 0) << "new points of a copy, method " << method;
        EXPECT_EQ(same(source, reference), 0) << "the source, method " << method;
        EXPECT_EQ(same(untouched, reference), 0) << "an untouched copy, method " << method;
        // Assignment takes the other's points and answers for them.
        value = untouched;
        EXPECT_EQ(same(value, reference), 0) << "an assigned copy, method " << method;
    }
}

// Discount factors at 0, 0.5, 1 and 2 years.
Interp ffqCurve(double shortRate) {
    Interp interp = make({0.0, 0.5, 1.0, 2.0}, {1.0, 0.98, 0.96, 0.9}, 7, 1);
    interp.m_shortRate = shortRate;
    return interp;
}

TEST(InterpolationFfq, NodesAndConstantZeroRateBeyondTheLast) {
    const Interp interp = ffqCurve(0.0);
    EXPECT_NEAR(interp.Interpolate(0.5), 0.98, 1e-14);
    EXPECT_NEAR(interp.Interpolate(1.0), 0.96, 1e-14);
    EXPECT_EQ(interp.Interpolate(2.0), 0.9);
    EXPECT_NEAR(interp.Interpolate(4.0), 0.81, 1e-14);
}

TEST(InterpolationFfq, LastIntervalIsTheParabolaOfMinusLogThroughTheLastThreeNodes) {
    // -ln P through (0.5, L1), (1, L2), (2, L3), at 1.5: Lagrange weights -1/3, 1, 1/3.
    const double l1 = -std::log(0.98), l2 = -std::log(0.96), l3 = -std::log(0.9);
    const double expected = std::exp(-(-l1 / 3.0 + l2 + l3 / 3.0));
    EXPECT_NEAR(ffqCurve(0.0).Interpolate(1.5), expected, 1e-14);
}

TEST(InterpolationFfq, FirstSegmentStartsAtTheShortRate) {
    // -ln P(h) / h tends to the short rate as h goes to 0.
    for (double shortRate : {0.0, 0.05}) {
        const double h = 1e-6;
        EXPECT_NEAR(-std::log(ffqCurve(shortRate).Interpolate(h)) / h, shortRate, 1e-5) << shortRate;
    }
    // A negative short rate counts as 0.
    EXPECT_EQ(ffqCurve(-0.05).Interpolate(0.25), ffqCurve(0.0).Interpolate(0.25));
}

TEST(InterpolationFfq, IsContinuousAcrossInnerNodes) {
    Interp interp = make({0.0, 0.25, 0.5, 1.0, 2.0, 3.0}, {1.0, 0.99, 0.98, 0.96, 0.9, 0.85}, 7, 1);
    interp.m_shortRate = 0.03;
    for (double node : {0.25, 0.5, 1.0, 2.0}) {
        EXPECT_NEAR(interp.Interpolate(node - 1e-9), interp.Interpolate(node), 1e-8) << node;
        EXPECT_NEAR(interp.Interpolate(node + 1e-9), interp.Interpolate(node), 1e-8) << node;
    }
}

TEST(InterpolationFfq, TooFewNodesAreRefused) {
    EXPECT_NE(bareText([] { make({0, 1}, {1, 0.95}, 7, 1).Interpolate(0.5); }), "<nothing thrown>");
    EXPECT_EQ(make({0, 1}, {1, 0.95}, 7, 1).Interpolate(1.0), 0.95);
}

TEST(InterpolationIntAbscissae, QuotientsInDoublePrecision) {
    const kez::Interpolation<int, double, double> interp({1, 3}, {1.0, 2.0}, kez::INTERP_LINEAR, kez::EXTRAP_LINEAR);
    EXPECT_DOUBLE_EQ(interp.Interpolate(2), 1.5);
    EXPECT_DOUBLE_EQ(interp.Interpolate(4), 2.5);
    const kez::Interpolation<int, double, double> lagrange({0, 1, 2}, {0.0, 1.0, 4.0}, kez::INTERP_LAGRANGE,
                                                           kez::EXTRAP_FLAT);
    EXPECT_DOUBLE_EQ(lagrange.Interpolate(1), 1.0);
}

class Grid : public ::testing::Test {
protected:
    // z = x + 2y + xy on x = 0, 1, 3 and y = 0, 2.
    Interp grid(int method) const {
        Interp interp = make({0, 1, 3}, {0, 2}, method, 1);
        for (double x : interp.X) {
            std::vector<double> row;
            for (double y : interp.Y) row.push_back(x + 2 * y + x * y);
            interp.Z.push_back(row);
        }
        return interp;
    }
};

TEST_F(Grid, BilinearIsExactForABilinearFunction) {
    EXPECT_NEAR(grid(2).Interpolate(2.0, 1.0), 2 + 2 + 2, 1e-12);
    EXPECT_NEAR(grid(2).Interpolate(0.5, 0.5), 0.5 + 1 + 0.25, 1e-12);
}

TEST_F(Grid, LagrangeIsExactForABilinearFunction) {
    EXPECT_NEAR(grid(5).Interpolate(2.5, 1.5), 2.5 + 3 + 3.75, 1e-12);
}

TEST_F(Grid, FlatAndClosest) {
    EXPECT_EQ(grid(0).Interpolate(9.0, 9.0), 3 + 4 + 6);
    EXPECT_EQ(grid(0).Interpolate(2.0, 1.0), 1.0);
    EXPECT_EQ(grid(1).Interpolate(2.5, 1.5), 3 + 4 + 6);
}

TEST_F(Grid, Refusals) {
    EXPECT_EQ(bareText([&] { grid(3).Interpolate(1.0, 1.0); }), "Interpolation: Methods not implemented in 2D");
    EXPECT_EQ(bareText([&] { grid(7).Interpolate(1.0, 1.0); }), "Wrong method");
    const kez::Error e = kez_test::errorOf([&] { grid(6).Interpolate(1.0, 1.0); });
    EXPECT_EQ(e.message(), "2D Cubic interpolation not available");
    EXPECT_NE(std::string(e.what()).find("kez::Interpolation<double,double,double>::cubicInterpolation"),
              std::string::npos);
    Interp empty = grid(2);
    empty.Z.clear();
    EXPECT_EQ(bareText([&] { empty.Interpolate(1.0, 1.0); }), "Interpolation: empty data");
    Interp jagged = grid(2);
    jagged.Z[2].pop_back();
    EXPECT_EQ(bareText([&] { jagged.Interpolate(2.0, 1.0); }), "Interpolation: Data dimensions don't match");
    Interp wrongRows = grid(2);
    wrongRows.Z.pop_back();
    EXPECT_EQ(bareText([&] { wrongRows.Interpolate(2.0, 1.0); }), "Interpolation: Data dimensions don't match");
}

} // namespace

}  // namespace interpolation_test
}  // namespace
