#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curves/CurveFixtures.hpp"
#include "kez/curves/ParametricCurve.hpp"
#include "kez/math/DESolver.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace parametric_fit_test {

using namespace kez;
using kez_test::ymd;

namespace {

using Vec = std::vector<double>;

const DayCounter kAct365(DayCounter::Act365Fixed);
const Date kRef = ymd(2025, 1, 1);
constexpr double kNoShortRate = -99.0;

// Dates whole years of 365 days apart, so that Act/365 times are 1, 2, ...
std::vector<Date> yearDates(int n) {
    std::vector<Date> d;
    for (int i = 1; i <= n; ++i) d.push_back(kRef + 365 * i);
    return d;
}

// Vasicek zero rate in its textbook form: the long rate R, the pull of r0 towards it over B(t),
// and the convexity term.
double vasicekZero(const Vec& p, double t) {
    const double r0 = p[0], k = p[1], theta = p[2], s = p[3];
    const double B = (1.0 - std::exp(-k * t)) / k;
    const double longRate = theta - s * s / (2.0 * k * k);
    return longRate + (r0 - longRate) * B / t + s * s * B * B / (4.0 * k * t);
}

// Cox-Ingersoll-Ross zero rate with the risk-neutral speed k = kappa + lambda and level
// kappa * theta / k: P = A exp(-B r0), h = sqrt(k^2 + 2 sigma^2).
double cirZero(const Vec& p, double t) {
    const double r0 = p[0], k = p[1] + p[2], kTheta = p[1] * p[3], s = p[4];
    const double h = std::sqrt(k * k + 2.0 * s * s);
    const double growth = std::exp(h * t) - 1.0;
    const double denominator = 2.0 * h + (k + h) * growth;
    const double A = std::pow(2.0 * h * std::exp((k + h) * t / 2.0) / denominator, 2.0 * kTheta / (s * s));
    const double B = 2.0 * growth / denominator;
    return (B * r0 - std::log(A)) / t;
}

// The parameter box the curve gives each model when a short rate is given (its first entry
// replaced by the short rate's own narrow box).
struct Box {
    Vec lower, upper;
};
Box curveBox(int model) {
    if (model == VasicekModel) return {{0, -10, -10, 0}, {0, 10, 10, 2}};
    return {{0, -10, -10, -10, 0}, {0, 10, 10, 10, 20}};
}

// ---- A given short rate is kept ----

struct KeepCase {
    std::string name;
    int model;
    double shortRate;
    Vec rates; // zero rates at 1, 2, ... years
};

std::ostream& operator<<(std::ostream& os, const KeepCase& c) { return os << c.name; }

class ShortRateKept : public ::testing::TestWithParam<KeepCase> {};

// The fit is free in every other parameter, and for these curves a short rate away from the given
// one fits better; r0 must stay in the box the curve gives it: [r, r + 1e-8] for a given rate r,
// [0.001, 0.15] when none is given. Every other parameter stays in its box too.
TEST_P(ShortRateKept, FittedParametersStayInTheirBox) {
    const KeepCase& c = GetParam();
    const ParametricCurve curve(kRef, yearDates(static_cast<int>(c.rates.size())), c.rates, c.model, kAct365,
                                c.shortRate);
    const Vec& p = curve.m_form->Parameters();
    Box box = curveBox(c.model);
    ASSERT_EQ(p.size(), box.lower.size());
    const bool given = c.shortRate != kNoShortRate;
    box.lower[0] = given ? c.shortRate : 0.001;
    box.upper[0] = given ? c.shortRate + 1e-8 : 0.15;
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_GE(p[i], box.lower[i]) << "parameter " << i;
        EXPECT_LE(p[i], box.upper[i]) << "parameter " << i;
    }
    EXPECT_TRUE(std::isfinite(curve.m_form->SumSquaredError()));
}

const Vec kRising{0.021, 0.024, 0.026, 0.027, 0.0275};
const Vec kNegative{-0.004, -0.003, -0.002, -0.001, 0.0};

INSTANTIATE_TEST_SUITE_P(
    ParametricFit, ShortRateKept,
    ::testing::Values(KeepCase{"VasicekAtTwoPercent", VasicekModel, 0.02, kRising},
                      KeepCase{"VasicekAtZero", VasicekModel, 0.0, kRising},
                      KeepCase{"VasicekNegative", VasicekModel, -0.01, kRising},
                      KeepCase{"VasicekAboveTheCurve", VasicekModel, 0.05, kRising},
                      KeepCase{"VasicekNegativeCurve", VasicekModel, -0.005, kNegative},
                      KeepCase{"VasicekDefaultBox", VasicekModel, kNoShortRate, kNegative},
                      KeepCase{"CirAtTwoPercent", CoxIngersollRossModel, 0.02, kRising},
                      KeepCase{"CirAtZero", CoxIngersollRossModel, 0.0, kRising},
                      KeepCase{"CirAboveTheCurve", CoxIngersollRossModel, 0.05, kRising},
                      KeepCase{"CirDefaultBox", CoxIngersollRossModel, kNoShortRate, kNegative}),
    [](const ::testing::TestParamInfo<KeepCase>& info) { return info.param.name; });

// ---- Curves of the model's own closed form come back ----

struct OwnCurveCase {
    std::string name;
    int model;
    Vec truth;          // the model parameters the zero rates are generated from
    bool giveShortRate; // pass truth[0] as the short rate, or leave the default box
};

std::ostream& operator<<(std::ostream& os, const OwnCurveCase& c) { return os << c.name; }

class OwnCurveRecovered : public ::testing::TestWithParam<OwnCurveCase> {};

TEST_P(OwnCurveRecovered, RepricesAndRecoversTheModel) {
    const OwnCurveCase& c = GetParam();
    const auto zero = [&c](double t) {
        return c.model == VasicekModel ? vasicekZero(c.truth, t) : cirZero(c.truth, t);
    };
    Vec rates;
    for (int i = 1; i <= 10; ++i) rates.push_back(zero(i));
    const ParametricCurve curve(kRef, yearDates(10), rates, c.model, kAct365,
                                c.giveShortRate ? c.truth[0] : kNoShortRate);

    // The market points, and maturities between them that the fit never saw.
    for (int i = 1; i <= 10; ++i)
        EXPECT_NEAR(curve.ZeroRate(kRef + 365 * i, DayCounter(-1)), rates[i - 1], 1e-7) << i << "y";
    for (int days : {30, 912, 2738, 4380})
        EXPECT_NEAR(curve.ZeroRate(kRef + days, DayCounter(-1)), zero(days / 365.0), 1e-6) << days << "d";

    const Vec& p = curve.m_form->Parameters();
    EXPECT_NEAR(p[0], c.truth[0], c.giveShortRate ? 1e-8 : 1e-6);
    if (c.model == VasicekModel) {
        EXPECT_NEAR(p[1], c.truth[1], 1e-3);
        EXPECT_NEAR(p[2], c.truth[2], 1e-4);
        EXPECT_NEAR(p[3], c.truth[3], 1e-3);
    } else {
        // Rates see kappa, lambda and theta only through kappa + lambda and kappa * theta.
        EXPECT_NEAR(p[1] + p[2], c.truth[1] + c.truth[2], 1e-3);
        EXPECT_NEAR(p[1] * p[3], c.truth[1] * c.truth[3], 1e-5);
        EXPECT_NEAR(p[4], c.truth[4], 1e-3);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ParametricFit, OwnCurveRecovered,
    ::testing::Values(OwnCurveCase{"VasicekRising", VasicekModel, {0.02, 0.3, 0.04, 0.01}, true},
                      OwnCurveCase{"VasicekNegativeShortRate", VasicekModel, {-0.005, 0.5, 0.01, 0.008}, true},
                      OwnCurveCase{"VasicekZeroShortRate", VasicekModel, {0.0, 0.2, 0.03, 0.01}, true},
                      OwnCurveCase{"VasicekFalling", VasicekModel, {0.03, 1.0, 0.01, 0.02}, false},
                      OwnCurveCase{"CirRising", CoxIngersollRossModel, {0.03, 0.5, 0.0, 0.04, 0.1}, true},
                      OwnCurveCase{"CirZeroShortRate", CoxIngersollRossModel, {0.0, 0.4, 0.1, 0.05, 0.08}, true},
                      OwnCurveCase{"CirFalling", CoxIngersollRossModel, {0.05, 0.3, 0.2, 0.03, 0.05}, false}),
    [](const ::testing::TestParamInfo<OwnCurveCase>& info) { return info.param.name; });

// ---- A fit is repeatable ----

// Draws from the optimiser's shared generator and leaves it elsewhere in its sequence.
class Disturbance : public DESolver {
public:
    Disturbance() : DESolver(2, 7) {}
    double EnergyFunction(Vec& x, bool&) override { return x[0] * x[0] + x[1] * x[1]; }
};

// Every fit re-seeds the generator at its first draw, so a fit repeated after other draws gives
// the very same parameters.
TEST(ParametricFit, RepeatsExactlyAfterOtherDraws) {
    for (int model : {VasicekModel, CoxIngersollRossModel}) {
        const Vec first = ParametricCurve(kRef, yearDates(5), kRising, model, kAct365, 0.02).m_form->Parameters();
        Disturbance other;
        other.Setup({-1, -1}, {1, 1}, 1, 0.7, 0.5);
        other.Solve(3);
        const Vec again = ParametricCurve(kRef, yearDates(5), kRising, model, kAct365, 0.02).m_form->Parameters();
        EXPECT_EQ(first, again) << model;
    }
}

} // namespace

}  // namespace parametric_fit_test
}  // namespace
