#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "kez/math/Bisection.hpp"
#include "kez/math/ModifiedSecant.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace root_finders_test {

namespace {

using kez::Bisection;
using kez::ModifiedSecant;
using kez_test::bareText;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// An owner whose member the solvers call; it counts the calls.
struct Curve {
    std::function<double(double)> f;
    int calls = 0;
    double value(double x) {
        ++calls;
        return f(x);
    }
    double constValue(double x) const { return f(x); }
};

Bisection<Curve> bisection(Curve& c, double lo, double hi, double accuracy = 1e-8, int cap = 100) {
    Bisection<Curve> b(&c, &Curve::value);
    b.m_lowerBound = lo;
    b.m_upperBound = hi;
    b.m_domainSet = true;
    b.m_accuracy = accuracy;
    b.m_maxIterations = cap;
    b.m_evaluationLimit = 10000;
    return b;
}

ModifiedSecant<Curve> secant(Curve& c, double start, int cap = 100) {
    ModifiedSecant<Curve> s(&c, &Curve::value);
    s.m_lowerBound = start;
    s.m_domainSet = true;
    s.m_accuracy = 1e-8;
    s.m_maxIterations = cap;
    s.m_relativeStep = 0.01;
    return s;
}

TEST(Bisection, SquareRootOfTwoFromBelow) {
    Curve c{[](double x) { return x * x; }};
    auto b = bisection(c, 1.0, 2.0);
    const double root = b.Solve(2.0);
    // The returned end is the one where f <= target: at or below the root, never above it.
    EXPECT_LE(root, std::sqrt(2.0));
    EXPECT_LT(std::sqrt(2.0) - root, 1e-8);
    // Halvings of a unit bracket until one is below 1e-8: 2^-27 < 1e-8 <= 2^-26, the 27th (index 26).
    EXPECT_EQ(b.m_iterations, 26);
    EXPECT_EQ(c.calls, 2 + 27);
}

TEST(Bisection, DecreasingFunctionStartsFromTheUpperEnd) {
    Curve c{[](double x) { return -x; }};
    auto b = bisection(c, 1.0, 2.0);
    const double root = b.Solve(-1.5);
    // -x - (-1.5) <= 0 above 1.5: the first midpoint is the root exactly and ends the search.
    EXPECT_EQ(root, 1.5);
    EXPECT_EQ(b.m_iterations, 0);
    Curve d{[](double x) { return -x * x * x; }};
    auto e = bisection(d, 1.0, 2.0);
    EXPECT_NEAR(e.Solve(-3.0), std::cbrt(3.0), 1e-8);
    EXPECT_GE(e.Solve(-3.0), std::cbrt(3.0));
}

TEST(Bisection, ConstOwnerSolvesAConstMember) {
    const Curve c{[](double x) { return std::exp(x); }};
    Bisection<const Curve> b(&c, &Curve::constValue);
    b.m_lowerBound = -1.0;
    b.m_upperBound = 3.0;
    b.m_domainSet = true;
    EXPECT_NEAR(b.Solve(5.0), std::log(5.0), 1e-8);
}

TEST(Bisection, Failures) {
    Curve c{[](double x) { return x * x; }};
    Bisection<Curve> unset(&c, &Curve::value);
    EXPECT_EQ(bareText([&] { unset.Solve(2.0); }), "Bisection: Domain is not set");
    EXPECT_EQ(c.calls, 0);
    // A root exactly at an end brackets nothing.
    EXPECT_EQ(bareText([&] { bisection(c, 1.0, 2.0).Solve(1.0); }), "Bisection: root must be bracketed");
    EXPECT_EQ(bareText([&] { bisection(c, 1.0, 2.0).Solve(5.0); }), "Bisection: root must be bracketed");
    c.calls = 0;
    auto capped = bisection(c, 1.0, 2.0, 1e-8, 0);
    EXPECT_EQ(bareText([&] { capped.Solve(2.0); }), "Bisection: too many bisections");
    EXPECT_EQ(c.calls, 2);
    EXPECT_EQ(capped.m_iterations, 0);
    EXPECT_EQ(bareText([&] { bisection(c, 1.0, 2.0, 1e-8, 10).Solve(2.0); }), "Bisection: too many bisections");
    // Values of tiny size whose product underflows still bracket.
    Curve tiny{[](double x) { return 1e-200 * (x - 1.25); }};
    EXPECT_NEAR(bisection(tiny, 1.0, 2.0).Solve(0.0), 1.25, 1e-8);
}

TEST(Bisection, NotANumberIsRefused) {
    Curve c{[](double x) { return x * x; }};
    EXPECT_EQ(bareText([&] { bisection(c, 1.0, 2.0).Solve(kNaN); }), "Bisection: root must be bracketed");
    EXPECT_EQ(bareText([&] { bisection(c, kNaN, 2.0).Solve(2.0); }), "Bisection: root must be bracketed");
    Curve hole{[](double x) { return x > 1.2 && x < 1.8 ? kNaN : x - 1.4; }};
    EXPECT_EQ(bareText([&] { bisection(hole, 1.0, 2.0).Solve(0.0); }), "Bisection: function value is not a number");
    // A pole changes sign without a root.
    Curve pole{[](double x) { return x < 1.3 ? -std::numeric_limits<double>::infinity() : 1.0; }};
    EXPECT_EQ(bareText([&] { bisection(pole, 1.0, 2.0).Solve(0.0); }),
              "Bisection: no root where the function changes sign");
    // Callers that know the scale refuse a jump.
    Curve jump{[](double x) { return x < 1.3 ? -1.0 : 1.0; }};
    auto b = bisection(jump, 1.0, 2.0);
    b.m_valueAccuracy = 1e-6;
    EXPECT_EQ(bareText([&] { b.Solve(0.0); }), "Bisection: no root where the function changes sign");
}

TEST(ModifiedSecant, SquareRoot) {
    Curve c{[](double x) { return x * x; }};
    auto s = secant(c, 1.0);
    const double root = s.Solve(4.0);
    EXPECT_NEAR(root, 2.0, 1e-7);
    EXPECT_EQ(s.m_lowerBound, root); // left at the returned point
    EXPECT_GT(s.m_iterations, 0);
}

TEST(ModifiedSecant, Failures) {
    Curve c{[](double x) { return x * x; }};
    ModifiedSecant<Curve> unset(&c, &Curve::value);
    EXPECT_EQ(bareText([&] { unset.Solve(4.0); }), "ModifiedSecant: Domain is not set");
    // A start at 0 has no slope.
    EXPECT_EQ(bareText([&] { secant(c, 0.0).Solve(4.0); }), "ModifiedSecant: not find root!");
    c.calls = 0;
    EXPECT_EQ(bareText([&] { secant(c, 1.0, 1).Solve(4.0); }), "ModifiedSecant: not find root!");
    EXPECT_EQ(c.calls, 2);
    // A flat stretch: g1 = g0 ends at once rather than stepping to infinity.
    Curve flat{[](double x) { return x < 3.0 ? 1.0 : x; }};
    flat.calls = 0;
    EXPECT_EQ(bareText([&] { secant(flat, 1.0).Solve(4.0); }), "ModifiedSecant: not find root!");
    EXPECT_EQ(flat.calls, 2);
    Curve nan{[](double) { return kNaN; }};
    EXPECT_EQ(bareText([&] { secant(nan, 1.0).Solve(4.0); }), "ModifiedSecant: not find root!");
    EXPECT_EQ(bareText([&] { secant(c, 1.0).Solve(kNaN); }), "ModifiedSecant: not find root!");
    // No real root: x² = -1 never converges.
    EXPECT_EQ(bareText([&] { secant(c, 1.0).Solve(-1.0); }), "ModifiedSecant: not find root!");
}

} // namespace

}  // namespace root_finders_test
}  // namespace
