/*
 * Runs Newton, NewtonGlobal and Brent on functions whose roots are known beforehand, then checks
 * bootstrapped curves as a whole. NewtonGlobal and Brent work on a ResidualCurve, which turns a
 * shape and a list of targets into residuals, while Newton takes a small object and a pointer to
 * its member function. Failure cases look at what was thrown, in most of them the exact text. The
 * closing tests build SwapCurve objects from quotes or switch behaviour through environment
 * variables, where the order of setting and reading matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "curves/CurveFixtures.hpp"
#include "kez/curves/CurveSolvers.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace solver_test {

using namespace kez;
using kez_test::ymd;

namespace {

// A bootstrapped curve whose residuals are chosen by the test: r_i = g(x_i) - a_i.
class ResidualCurve : public BootstrappedCurve {
public:
    // Needs at least as many entries as the solver has unknowns, because the vector form indexes
    // it without a check.
    std::vector<double> targets;
    // With this identity default the root is the target itself. A replacement lambda must capture
    // nothing, or it will not convert to a function pointer.
    double (*shape)(double) = [](double x) { return x; };
    int evaluations = 0;

    const std::type_info& GetTypeInfo() const override { return typeid(*this); }
    std::vector<double> ObjectiveFunction(const std::vector<double>& x) override {
        ++evaluations;
        std::vector<double> r(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            r[i] = shape(x[i]) - targets[i];
        return r;
    }
    // Form for one unknown, measured against the first target; with no targets, at() throws.
    double ObjectiveFunction(double x) override {
        ++evaluations;
        return shape(x) - targets.at(0);
    }
    CurveMap bumpedCurves(const Date&, double, const Date&) override { return {}; }
    BootstrappedCurvePtr bumpedCurveFlat(double, bool, const std::map<int, BootstrappedCurvePtr>&) override {
        return {};
    }
    void SetSwapPricingYieldCurves(const std::map<int, BootstrappedCurvePtr>&) override {}
};

// Each iteration sees f = 1 at x and slope 1 around it, so every Newton step is exactly 1 and
// the residual never moves: a stall, not a root.
struct Stall {
    double base = 0.0;
    // The answer depends on the position in a cycle of three calls, so a solve has to start on a
    // multiple of three with the centre point first.
    int call = 0;
    double f(double x) {
        switch (call++ % 3) {
        case 0: base = x; return 1.0;
        case 1: return 1.0 + 0.1 * base;
        default: return 1.0 - 0.1 * base;
        }
    }
};

struct Square {
    double f(double x) { return x * x; }
};

TEST(Newton, EqualLargeStepsAreNotConvergence) {
    Stall stall;
    const Newton<Stall> newton(stall, &Stall::f, 1e-9);
    // Steps of 1 from 100.5 pass 0.5 and -0.5 but never hit 0, where both outer values would equal
    // 1 and the slope would vanish.
    EXPECT_EQ(kez_test::bareText([&] { newton.solve(100.5, 0.0); }), "Newton: can not calibrate");

    Square square;
    const Newton<Square> root(square, &Square::f, 1e-12);
    EXPECT_NEAR(root.solve(1.0, 2.0), std::sqrt(2.0), 1e-12);
    // Without a second argument the target is 0, a double root of x * x. An exact Newton step only
    // halves the error there (1, 0.5, 0.25), and the bound is wider than for the simple root
    // above.
    EXPECT_NEAR(root.solve(1.0), 0.0, 1e-9);
}

TEST(NewtonGlobal, LargeToleranceStillSolves) {
    ResidualCurve curve;
    curve.targets = {0.5, -0.25};
    // The residuals at the start are -0.5 and 0.25, both beyond the tolerance of 0.01, so handing
    // back the initial guess would fail the checks.
    const std::vector<double> x = NewtonGlobal::solve(curve, {0.0, 0.0}, 100, 0.01, 1e-4, false);
    EXPECT_NEAR(x[0], 0.5, 0.01);
    EXPECT_NEAR(x[1], -0.25, 0.01);
    // A tight tolerance reaches the root; the residuals are linear, so the finite differences are exact.
    const std::vector<double> exact = NewtonGlobal::solve(curve, {0.0, 0.0}, 100, 1e-12, 1e-4, false);
    EXPECT_NEAR(exact[0], 0.5, 1e-12);
    EXPECT_NEAR(exact[1], -0.25, 1e-12);
}

TEST(NewtonGlobal, FailuresAreReported) {
    ResidualCurve flat;
    flat.targets = {1.0};
    flat.shape = [](double) { return 0.0; };
    // A Jacobian of zeros: the inversion refuses it.
    const auto singular = [&] { NewtonGlobal::solve(flat, {0.1}, 100, 1e-9, 1e-4, false); };
    // Any of the three listed types counts as a refusal; the text itself is left open.
    const std::string text = kez_test::thrownAs<std::string, const char*, Error>(singular);
    EXPECT_NE(text, kez_test::nothingThrown);
    ResidualCurve slow;
    slow.targets = {1e6};
    EXPECT_EQ(kez_test::errorMessage([&] { NewtonGlobal::solve(slow, {0.0}, 3, 1e-9, 1e-4, false); }),
              "Newton: can not calibrate");
    // An empty guess gets its own message, although the curve still holds a target.
    EXPECT_EQ(kez_test::errorMessage([&] { NewtonGlobal::solve(slow, {}, 3, 1e-9, 1e-4, false); }),
              "NewtonGlobal: nothing to solve for");
}

TEST(Brent, FindsBracketedRootsAndRefusesOthers) {
    ResidualCurve curve;
    curve.targets = {2.0};
    curve.shape = [](double x) { return x * x * x; };
    const double lowest = std::numeric_limits<double>::lowest();
    // The function is x^3 - 2, which goes from -2 at 0 to 6 at 2. Between 2 and 3 it runs from 6
    // to 25 without a sign change, and the refusal arrives as a plain std::string that begins with
    // the caller's "m".
    EXPECT_NEAR(Brent::solve(curve, 1.0, 0.0, 2.0, "m", lowest), std::cbrt(2.0), 1e-10);
    EXPECT_EQ(kez_test::thrownAs<std::string>([&] { Brent::solve(curve, 1.0, 2.0, 3.0, "m", lowest); }),
              "m (must be bracketed)");
    // An end where f is exactly 0 is a bracket.
    EXPECT_NEAR(Brent::solve(curve, 1.5, std::cbrt(2.0), 3.0, "m", lowest), std::cbrt(2.0), 1e-10);
}

TEST(BootstrappedCurve, GlobalBootstrapNeedsPillars) {
    ResidualCurve curve;
    EXPECT_EQ(kez_test::errorMessage([&] { curve.GlobalBootstrap(); }),
              "The global bootstrap needs at least one pillar instrument");
    // ResidualCurve does not override these operations, so the replies come from the base class.
    EXPECT_EQ(kez_test::errorMessage([&] { curve.Recalibrate(true); }), "Not Implemented for this type of curve");
    EXPECT_EQ(kez_test::errorMessage([&] { curve.cloneCurve(); }),
              "Curve bumping is not implemented for this curve class");
    EXPECT_EQ(kez_test::bareText([&] { curve.RebuildCurvesForBumpedDependentCurves({}, {}, {}, {}, {}); }),
              "Not Impplemented for this kind of curve");
    EXPECT_TRUE(curve.GetSwapPricingYieldCurves().empty());
    EXPECT_TRUE(curve.m_instrumentsPortfolio);
}

// When Newton fails the bracketed search starts from the pillar's guess (0.5 -> 0.01).
TEST(BootstrappedCurve, BrentFallbackFindsTheBill) {
    const Date ref = ymd(2025, 1, 15);
    const auto set = kez_test::diroSet(ref, {ref + 91}, {0.04});
    // The last argument holds one first guess per pillar, here a single 1e300 for the single bill.
    const SwapCurve curve(ref, set, 1, 2, DayCounter(DayCounter::ActActISDA), false, {}, {}, {}, 0, {1e300});
    // The expected value comes from the quote alone: 0.04 * 91 / 360 = 0.010111, so the factor is
    // about 0.98999.
    EXPECT_NEAR(curve.DiscountFactor(ref + 91), 1.0 / (1.0 + 0.04 * 91.0 / 360.0), 1e-10);
}

TEST(BootstrappedCurve, MitigationSwitchKeepsTheSolution) {
    const Date ref = ymd(2025, 1, 15);
    // Three quotes 60 days apart: -0.2%, -0.1% and 0%.
    const auto set = kez_test::ladder(ref, 3, 60, -0.002, 0.001);
    ::setenv("KEZ_BOOTSTRAP_MITIGATE", "0", 1);
    // The variable has to be in place while this constructor runs; the second curve is built only
    // after its removal.
    const SwapCurve off(ref, set, 2, 2, DayCounter(DayCounter::ActActISDA), true);
    ::unsetenv("KEZ_BOOTSTRAP_MITIGATE");
    const SwapCurve on(ref, set, 2, 2, DayCounter(DayCounter::ActActISDA), true);
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(off.DiscountFactor(ref + 60 * i), on.DiscountFactor(ref + 60 * i), 1e-12);
}

TEST(BootstrappedCurve, DebugSwitchIsReadOnce) {
    // This call must come before setenv. The variable is then set to the opposite value, so a
    // second reading would flip the answer.
    const bool first = swapCurveDebugEnabled();
    ::setenv("KEZ_SWAPCURVE_DEBUG", first ? "0" : "1", 1);
    EXPECT_EQ(swapCurveDebugEnabled(), first);
}

} // namespace

}  // namespace solver_test
}  // namespace
