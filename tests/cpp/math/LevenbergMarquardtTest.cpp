/*
 * Runs the Levenberg-Marquardt solver on small models with known minima and checks the fitted
 * point, the stopping status, the counters and the handling of lower bounds. Each test builds a
 * solver from target values, a model object, a pointer to its values method and usually settings,
 * calls a solve method and then reads the outcome from the solver's public members. The models
 * count their calls or record the points asked for, so the tests can see what the solver did on
 * the way. The parameterised fixture sends the same fits through three solving variants.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kez/math/LevenbergMarquardt.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace levenberg_marquardt_test {

namespace {

using kez::LevenbergMarquardt;
using kez::LevenbergMarquardtSettings;
using kez_test::errorMessage;

// Models with a call counter and the points they were asked at.
struct Rosenbrock {
    // Only values() counts. The call operator gives the same numbers without touching the counter,
    // so a test can evaluate the model itself. Against a target of (0, 0) the residuals vanish at
    // (1, 1).
    int calls = 0;
    std::vector<double> operator()(const std::vector<double>& x) { return {10.0 * (x[1] - x[0] * x[0]), 1.0 - x[0]}; }
    std::vector<double> values(const std::vector<double>& x) {
        ++calls;
        return (*this)(x);
    }
};

// (x0, x1, x0 + x1) against (1, 2, 3.3): the least-squares point is (1.1, 2.1), by the normal
// equations 2 x0 + x1 = 4.3, x0 + 2 x1 = 5.3.
struct Sum {
    int calls = 0;
    std::vector<std::vector<double>> asked;
    std::vector<double> values(const std::vector<double>& x) {
        ++calls;
        asked.push_back(x);
        return {x[0], x[1], x[0] + x[1]};
    }
};

struct Constant {
    // The output does not depend on x, so the Jacobian is zero, and against a target of ones the
    // residual is zero too. That leaves the bound handling as the thing under test.
    std::vector<double> values(const std::vector<double>& x) { return std::vector<double>(x.size(), 1.0); }
};

// The tolerances are tight so that fits end close to the minimum. Bounds are lower limits per
// parameter; a list shorter than the parameters is extended by the solver, so {-1000.0} serves a
// model of any size.
boost::shared_ptr<LevenbergMarquardtSettings> settings(std::vector<double> bounds, std::int32_t iterations = 100) {
    boost::shared_ptr<LevenbergMarquardtSettings> s(new LevenbergMarquardtSettings());
    s->m_gradientTolerance = 1e-10;
    s->m_stepTolerance = 1e-12;
    s->m_initialDamping = 1e-3;
    s->m_maxIterations = iterations;
    s->m_minimumParameters = std::move(bounds);
    return s;
}

// Selects the call made in run(): the first uses lmFiniteDiffSolveAlt, the other two use
// lmBroydenSolve with its flag true and false.
enum class Method { FiniteDifference, BroydenFromDifferences, BroydenFromOnes };

class LevenbergMarquardtFits : public ::testing::TestWithParam<Method> {
protected:
    template <typename Solver>
    std::vector<double> run(Solver& lm, const std::vector<double>& x0) {
        switch (GetParam()) {
        case Method::FiniteDifference: return lm.lmFiniteDiffSolveAlt(x0);
        case Method::BroydenFromDifferences: return lm.lmBroydenSolve(x0, true);
        // Takes BroydenFromOnes and gives the function a return on each path. A new enumerator
        // would also land here unless it gets its own case.
        default: return lm.lmBroydenSolve(x0, false);
        }
    }
};

TEST_P(LevenbergMarquardtFits, RosenbrockFromTheClassicStart) {
    Rosenbrock model;
    LevenbergMarquardt<Rosenbrock> lm({0.0, 0.0}, model, &Rosenbrock::values, settings({-1000.0}, 500));
    const std::vector<double> x = run(lm, {-1.2, 1.0});
    EXPECT_NEAR(x[0], 1.0, 1e-4);
    EXPECT_NEAR(x[1], 1.0, 1e-4);
    // Status 4 is the iteration limit, so the fit must have ended for another reason within the
    // 500 allowed.
    EXPECT_NE(lm.m_status, 4);
    // The recorded model values are those at the returned point.
    const std::vector<double> f = model(x);
    // Exact equality is intended: the same arithmetic at the same point gives the same bits, while
    // values left over from a rejected trial step would differ.
    EXPECT_EQ(lm.m_modelValues, f);
}

TEST_P(LevenbergMarquardtFits, LinearLeastSquares) {
    Sum model;
    LevenbergMarquardt<Sum> lm({1.0, 2.0, 3.3}, model, &Sum::values, settings({-1000.0}));
    const std::vector<double> x = run(lm, {0.5, 0.5});
    EXPECT_NEAR(x[0], 1.1, 1e-4);
    EXPECT_NEAR(x[1], 2.1, 1e-4);
    // The residual at the fit is (-0.1, -0.1, 0.1): squared norm 0.03.
    EXPECT_NEAR(lm.m_squaredResidualNorm, 0.03, 1e-6);
    // Also shows that the solver calls the test's own model object, since a copy would leave this
    // counter at zero.
    EXPECT_EQ(lm.m_evaluations, model.calls);
}

INSTANTIATE_TEST_SUITE_P(Methods, LevenbergMarquardtFits,
                         ::testing::Values(Method::FiniteDifference, Method::BroydenFromDifferences,
                                           Method::BroydenFromOnes));

TEST(LevenbergMarquardt, StartAtTheSolutionStopsAtOnce) {
    Sum model;
    boost::shared_ptr<LevenbergMarquardtSettings> s = settings({-1000.0});
    // At the solution the residual (-0.1, -0.1, 0.1) gives a gradient of -0.1 + 0.1 = 0 for each
    // parameter, but only up to rounding and the error of the differences. The helper's 1e-10
    // could be missed, so the tolerance is loosened.
    s->m_gradientTolerance = 1e-5;
    LevenbergMarquardt<Sum> lm({1.0, 2.0, 3.3}, model, &Sum::values, s);
    const std::vector<double> x = lm.lmFiniteDiffSolveAlt({1.1, 2.1});
    EXPECT_EQ(lm.m_status, 2);
    // The stop comes before any step is tried, so the returned point is exactly the start.
    EXPECT_EQ(lm.m_iterations, 0);
    // One evaluation at the start and one per Jacobian column.
    EXPECT_EQ(model.calls, 3);
    EXPECT_EQ(lm.m_evaluations, 3);
    EXPECT_EQ(x, (std::vector<double>{1.1, 2.1}));
}

TEST(LevenbergMarquardt, BoundsExpandToEveryParameter) {
    struct Case {
        std::vector<double> given;
        std::size_t parameters;
        std::vector<double> expanded;
    };
    // The last given value is repeated for the remaining parameters: {0, 1} with three parameters
    // becomes {0, 1, 1}. A list of full length stays as it is.
    const Case cases[] = {{{-1000.0}, 2, {-1000.0, -1000.0}},
                          {{0.0, 1.0}, 3, {0.0, 1.0, 1.0}},
                          {{0.0, 1.0, 2.0}, 3, {0.0, 1.0, 2.0}}};
    for (const Case& c : cases) {
        Constant model;
        LevenbergMarquardt<Constant> lm(std::vector<double>(c.parameters, 1.0), model, &Constant::values,
                                        settings(c.given));
        // The expansion happens in the solve call, so the bounds are read after it.
        lm.lmFiniteDiffSolveAlt(std::vector<double>(c.parameters, 3.0));
        EXPECT_EQ(lm.m_minimumParameters, c.expanded);
    }
}

TEST(LevenbergMarquardt, BoundRefusals) {
    // Builds a solver with the given number of bounds and parameters, runs the chosen method and
    // returns the error text.
    const auto refusal = [](std::vector<double> bounds, std::size_t parameters, bool broyden) {
        Constant model;
        LevenbergMarquardt<Constant> lm(std::vector<double>(parameters, 1.0), model, &Constant::values,
                                        settings(std::move(bounds)));
        const std::vector<double> x0(parameters, 3.0);
        return kez_test::errorWhat([&] { broyden ? lm.lmBroydenSolve(x0, true) : lm.lmFiniteDiffSolveAlt(x0); });
    };
    // Three bounds for four parameters fall in the ambiguous range, 2 < 3 < 4, and are refused
    // rather than extended.
    EXPECT_NE(refusal({1, 2, 3}, 4, false).find("2 < minimum parameters < number of parameters, unclear how to allocate?"),
              std::string::npos);
    // Goes through the Broyden method so that the text can also be checked for the name of the
    // method that refused.
    const std::string tooMany = refusal({1, 2, 3}, 2, true);
    EXPECT_NE(tooMany.find("The number of minimum parameter values provided exceeds the number of parameters?"),
              std::string::npos);
    EXPECT_NE(tooMany.find("lmBroydenSolve"), std::string::npos);
    // An empty list has no last value to repeat.
    EXPECT_NE(refusal({}, 2, false).find("LevenbergMarquardt: no minimum parameter value"), std::string::npos);
}

TEST(LevenbergMarquardt, TrialPointsAreClippedToTheBounds) {
    // The unbounded fit is (1.1, 2.1); with a bound of 1.5 on the first parameter the fit ends on
    // the bound and no model evaluation sees a smaller first parameter. (Clipping is no projected
    // solve, so the second parameter is not the constrained optimum 1.9.)
    Sum model;
    // The bound of -1000 leaves the second parameter free in practice. With x0 held at 1.5, the
    // optimum 1.9 is the mean of 2 and 3.3 - 1.5 = 1.8.
    LevenbergMarquardt<Sum> lm({1.0, 2.0, 3.3}, model, &Sum::values, settings({1.5, -1000.0}));
    const std::vector<double> x = lm.lmFiniteDiffSolveAlt({3.0, 3.0});
    EXPECT_NEAR(x[0], 1.5, 1e-6);
    // The model records each point it is asked at, including those for the Jacobian, so difference
    // steps must respect the bound as well.
    for (const auto& p : model.asked) EXPECT_GE(p[0], 1.5);
}

TEST(LevenbergMarquardt, IterationLimitIsAnOutcome) {
    Rosenbrock model;
    LevenbergMarquardt<Rosenbrock> lm({0.0, 0.0}, model, &Rosenbrock::values, settings({-1000.0}, 3));
    lm.lmFiniteDiffSolveAlt({-1.2, 1.0});
    EXPECT_EQ(lm.m_status, 4);
    // Running out of iterations is reported by status, not by an exception, and the counter ends
    // one past the limit of 3.
    EXPECT_EQ(lm.m_iterations, 4);
}

TEST(LevenbergMarquardt, DefaultsWithoutSettings) {
    Sum model;
    LevenbergMarquardt<Sum> lm({1.0, 2.0, 3.3}, model, &Sum::values);
    EXPECT_EQ(lm.m_gradientTolerance, 0.00001);
    EXPECT_EQ(lm.m_stepTolerance, 0.000104);
    EXPECT_EQ(lm.m_initialDamping, 2.5);
    EXPECT_EQ(lm.m_maxIterations, 100);
    // No solve has run yet, so the default bound is still a single value.
    EXPECT_EQ(lm.m_minimumParameters, std::vector<double>{-1000.0});
}

TEST(LevenbergMarquardt, NaNModelNeverConverges) {
    struct NaNModel {
        std::vector<double> values(const std::vector<double>&) {
            return {std::numeric_limits<double>::quiet_NaN(), 0.0};
        }
    } model;
    // Comparisons with NaN are false, so a tolerance test written as "smaller than" cannot
    // succeed. The limit of 5 keeps the run short.
    LevenbergMarquardt<NaNModel> lm({0.0, 0.0}, model, &NaNModel::values, settings({-1000.0}, 5));
    lm.lmFiniteDiffSolveAlt({1.0, 1.0});
    EXPECT_NE(lm.m_status, 2);
}

} // namespace

}  // namespace levenberg_marquardt_test
}  // namespace
