#include <gtest/gtest.h>

#include <cmath>

#include "curves/CurveFixtures.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace swap_curve_test {

using namespace kez;
using kez_test::ymd;

namespace {

const DayCounter kAct360(DayCounter::Act360);
const DayCounter kActAct(DayCounter::ActActISDA);

struct BuildCase {
    int variable;
    int method;
    bool global;
};

class TwoDiroCurve : public ::testing::TestWithParam<BuildCase> {};

// Two bills settling on the reference date: each must price to par, so
// DF(end) = 1 / (1 + y * days / 360) whatever the curve variable or solver.
TEST_P(TwoDiroCurve, RepricesBothBills) {
    const BuildCase c = GetParam();
    const Date ref = ymd(2025, 1, 15);
    const auto set = kez_test::diroSet(ref, {ymd(2025, 7, 15), ymd(2026, 1, 15)}, {0.025, 0.03});
    const SwapCurve curve(ref, set, c.variable, c.method, kActAct, c.global);
    EXPECT_NEAR(curve.DiscountFactor(ymd(2025, 7, 15)), 1.0 / (1.0 + 0.025 * 181.0 / 360.0), 1e-11);
    EXPECT_NEAR(curve.DiscountFactor(ymd(2026, 1, 15)), 1.0 / (1.0 + 0.03 * 365.0 / 360.0), 1e-11);
    EXPECT_DOUBLE_EQ(curve.DiscountFactor(ref), 1.0);
}

INSTANTIATE_TEST_SUITE_P(VariablesAndSolvers, TwoDiroCurve,
                         ::testing::Values(BuildCase{1, 2, false}, BuildCase{1, 2, true}, BuildCase{0, 2, false},
                                           BuildCase{0, 2, true}, BuildCase{2, 4, false}, BuildCase{2, 2, true},
                                           BuildCase{-1, 2, false}, BuildCase{1, 6, false}));

// A one-year bill's quote is the annual par rate on its own dates and day count:
// (DF(s) - DF(e)) / (tau DF(e)) = y when DF(e) (1 + y tau) = DF(s).
TEST(SwapCurve, OneYearBillQuoteIsTheAnnualParRate) {
    const Date ref = ymd(2025, 3, 10);
    const Date start = ymd(2025, 3, 12);
    const Date end = ymd(2026, 3, 12);
    const auto set = kez_test::diroSet(start, {start + 7, end}, {0.031, 0.0345});
    const SwapCurve curve(ref, set, 1, 2, kActAct, false);
    EXPECT_NEAR(curve.ParSwapRate(start, end, kAct360, Annual), 0.0345, 1e-11);
}

// Negative rates are sound input for both solvers; the global solver used to refuse them.
TEST(SwapCurve, NegativeRatesBootstrapWithBothSolvers) {
    const Date ref = ymd(2020, 6, 1);
    const auto set = kez_test::diroSet(ref, {ymd(2020, 9, 1), ymd(2021, 6, 1)}, {-0.005, -0.0035});
    for (bool global : {false, true}) {
        const SwapCurve curve(ref, set, 1, 2, kActAct, global);
        EXPECT_NEAR(curve.DiscountFactor(ymd(2020, 9, 1)), 1.0 / (1.0 - 0.005 * 92.0 / 360.0), 1e-11);
        EXPECT_NEAR(curve.DiscountFactor(ymd(2021, 6, 1)), 1.0 / (1.0 - 0.0035 * 365.0 / 360.0), 1e-11);
        EXPECT_LT(curve.ZeroRate(ymd(2021, 6, 1), kActAct), 0.0);
    }
}

// Overnight to forty years, and dates at the ends of the calendar.
TEST(SwapCurve, VeryShortAndVeryLongBillsAndRangeEnds) {
    const Date ref = ymd(2025, 1, 15);
    const auto set = kez_test::diroSet(ref, {ref + 1, ymd(2065, 1, 15)}, {0.02, 0.045});
    const SwapCurve curve(ref, set, 1, 2, kActAct, true);
    EXPECT_NEAR(curve.DiscountFactor(ref + 1), 1.0 / (1.0 + 0.02 / 360.0), 1e-12);
    EXPECT_NEAR(curve.DiscountFactor(ymd(2065, 1, 15)), 1.0 / (1.0 + 0.045 * 14610.0 / 360.0), 1e-10);
    EXPECT_GT(curve.DiscountFactor(ymd(2199, 12, 31)), 0.0);
    EXPECT_DOUBLE_EQ(curve.DiscountFactor(ymd(1901, 1, 1)), 1.0);

    const Date early = ymd(1901, 1, 1);
    const SwapCurve first(early, kez_test::diroSet(early, {early + 30}, {0.01}), 1, 2, kActAct, false);
    EXPECT_NEAR(first.DiscountFactor(early + 30), 1.0 / (1.0 + 0.01 * 30.0 / 360.0), 1e-12);
}

// A quote that is no number never becomes a curve.
TEST(SwapCurve, NaNQuoteIsAnError) {
    const Date ref = ymd(2025, 1, 15);
    const auto set = kez_test::diroSet(ref, {ymd(2025, 7, 15)}, {std::nan("")});
    // Refused by the instrument's name before either solver starts.
    const std::string named = "The quote of Diro '181D' maturing on 2025-07-15 is not a finite number (nan): the "
                              "curve cannot be fitted";
    EXPECT_EQ(kez_test::errorMessage([&] { SwapCurve(ref, set, 1, 2, kActAct, false); }), named);
    EXPECT_EQ(kez_test::errorMessage([&] { SwapCurve(ref, set, 1, 2, kActAct, true); }), named);
}

TEST(SwapCurve, RefusesBadInput) {
    const Date ref = ymd(2025, 1, 15);
    const auto set = kez_test::diroSet(ref, {ymd(2025, 7, 15), ymd(2026, 1, 15)}, {0.025, 0.03});
    const auto other = boost::make_shared<YieldCurve>(ymd(2025, 1, 16), std::vector<Date>{ymd(2026, 1, 16)},
                                                      std::vector<double>{0.02}, Continuous, 1, 2);
    const auto same = boost::make_shared<YieldCurve>(ref, std::vector<Date>{ymd(2026, 1, 16)},
                                                     std::vector<double>{0.02}, Continuous, 1, 2);
    EXPECT_EQ(kez_test::errorMessage([&] { SwapCurve(ref, set, 1, 2, kActAct, false, {}, {}, {}, 0, {0.02}); }),
              "Invalid first guesses");
    EXPECT_EQ(kez_test::errorMessage([&] { SwapCurve(ref, set, 1, 2, kActAct, false, other); }),
              "Reference date must be the same for all yield curves used in the bootstrap");
    EXPECT_EQ(kez_test::errorMessage([&] { SwapCurve(ref, set, 1, 2, kActAct, false, same, same, same); }),
              "Instrument must be using the bootstrapped curve for solving");
    EXPECT_EQ(kez_test::errorMessage([&] { SwapCurve(ref, boost::make_shared<CalibrationSet>(), 1, 2, kActAct, false); }),
              "The calibration set is not valid for a standard yield curve");
    EXPECT_EQ(kez_test::bareText([&] { SwapCurve(ref, set, 3, 2, kActAct, false); }),
              "Wrong spread interpolation method");
}

TEST(SwapCurve, DependencyRolesAndSelfPointer) {
    const Date ref = ymd(2025, 1, 15);
    const auto set = kez_test::diroSet(ref, {ymd(2025, 7, 15), ymd(2026, 1, 15)}, {0.025, 0.03});
    const auto disc = boost::make_shared<YieldCurve>(ref, std::vector<Date>{ymd(2026, 1, 16)},
                                                     std::vector<double>{0.02}, Continuous, 1, 2);
    SwapCurve curve(ref, set, 1, 2, kActAct, false, disc);
    EXPECT_EQ(curve.m_isCurveBootstrapped, (std::vector<bool>{false, false, true, true}));
    ASSERT_EQ(curve.GetSwapPricingYieldCurves().size(), 1u);
    EXPECT_FALSE(curve.GetSwapPricingYieldCurves()[0]); // a plain yield curve is no bootstrapped curve
    EXPECT_EQ(curve.DependencyCurve(1), disc);
    EXPECT_FALSE(curve.DependencyCurve(2));
    EXPECT_EQ(curve.m_selfPtr.get(), static_cast<YieldCurve*>(&curve));

    // A copy prices on itself, never on its source: it outlives the source and still answers.
    boost::shared_ptr<SwapCurve> copy;
    {
        const SwapCurve source(ref, set, 1, 2, kActAct, false, disc);
        copy = boost::dynamic_pointer_cast<SwapCurve>(const_cast<SwapCurve&>(source).cloneCurve());
    }
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_selfPtr.get(), static_cast<YieldCurve*>(copy.get()));
    EXPECT_FALSE(copy->DependencyCurve(3));
    set->m_diroObjects[0]->Bump(0.001);
    copy->Recalibrate(false);
    set->m_diroObjects[0]->Bump(-0.001);
    EXPECT_NEAR(copy->DiscountFactor(ymd(2025, 7, 15)), 1.0 / (1.0 + 0.026 * 181.0 / 360.0), 1e-11);
    // The yield-curve clone is a plain yield curve with the same answers.
    const auto plain = curve.Clone();
    EXPECT_EQ(typeid(*plain), typeid(YieldCurve));
    EXPECT_DOUBLE_EQ(plain->DiscountFactor(ymd(2025, 10, 1)), curve.DiscountFactor(ymd(2025, 10, 1)));
}

// Pillars: n for a sequential continuous-rate curve, n + 1 (reference pillar first) for a
// discount-factor curve or any global solve; global times are sums of consecutive fractions.
TEST(SwapCurve, PillarGrids) {
    const Date ref = ymd(2024, 2, 1);
    const auto set = kez_test::ladder(ref, 3, 120, 0.03, 0.001);
    EXPECT_EQ(SwapCurve(ref, set, 1, 2, kActAct, false).m_dates.size(), 3u);
    const SwapCurve df(ref, set, 2, 2, kActAct, false);
    ASSERT_EQ(df.m_dates.size(), 4u);
    EXPECT_EQ(df.m_dates[0], ref);
    EXPECT_DOUBLE_EQ(df.m_variables[0], 1.0);
    const SwapCurve global(ref, set, 1, 2, kActAct, true);
    ASSERT_EQ(global.m_times.size(), 4u);
    EXPECT_DOUBLE_EQ(global.m_variables[0], global.m_variables[1]);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_DOUBLE_EQ(global.m_times[i],
                         global.m_times[i - 1] + kActAct.YearFraction(global.m_dates[i - 1], global.m_dates[i]));
    EXPECT_TRUE(SwapCurve(ref, set, 1, 7, kActAct, false).m_useGlobalSolver);
}

// Every bump is taken off again, also when a rebuild fails half-way.
TEST(SwapCurve, BumpedCurvesRestoreQuotes) {
    const Date ref = ymd(2025, 1, 15);
    const auto set = kez_test::ladder(ref, 4, 90, 0.02, 0.002);
    SwapCurve curve(ref, set, 1, 2, kActAct, false);
    const CurveMap bumped = curve.bumpedCurves(ymd(2100, 1, 1), 0.0001, ref);
    ASSERT_EQ(bumped.size(), 4u);
    const Date firstEnd = ref + 90;
    const std::string key = "PV01-Diro-90D-" + std::to_string(firstEnd.SerialNumber());
    ASSERT_EQ(bumped.count(key), 1u);
    const auto up = boost::dynamic_pointer_cast<YieldCurve>(bumped.at(key));
    EXPECT_NEAR(up->DiscountFactor(firstEnd), 1.0 / (1.0 + 0.0201 * 90.0 / 360.0), 1e-11);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(set->m_diroObjects[i]->m_yield, 0.02 + 0.002 * i);

    // Bucket: from just after the first date's pillar to the pillar at the last date.
    EXPECT_EQ(curve.bumpedCurves(ref + 180, 0.0001, ref + 90).size(), 1u);
    EXPECT_EQ(curve.bumpedCurves(ref, 0.0001, ref).size(), 1u);

    // A bump that makes the rebuild fail leaves the quotes as they were.
    const std::string failure = kez_test::errorMessage([&] { curve.bumpedCurves(ymd(2100, 1, 1), -10.0, ref); });
    EXPECT_EQ(failure.rfind("The bootstrap cannot solve ", 0), 0u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(set->m_diroObjects[i]->m_yield, 0.02 + 0.002 * i, 1e-14);
}

TEST(SwapCurve, FlatBumpWorksOnACopyOfTheSet) {
    const Date ref = ymd(2025, 1, 15);
    const auto set = kez_test::ladder(ref, 3, 100, 0.02, 0.001);
    set->m_diroObjects[1]->m_risktype = "XS01";
    SwapCurve curve(ref, set, 1, 2, kActAct, false);
    const auto flat = boost::dynamic_pointer_cast<SwapCurve>(curve.bumpedCurveFlat(0.001, true, {}));
    EXPECT_NEAR(flat->DiscountFactor(ref + 100), 1.0 / (1.0 + 0.021 * 100.0 / 360.0), 1e-11);
    EXPECT_NEAR(flat->DiscountFactor(ref + 200), 1.0 / (1.0 + 0.021 * 200.0 / 360.0), 1e-11);
    EXPECT_DOUBLE_EQ(set->m_diroObjects[0]->m_yield, 0.02);
}

TEST(SwapCurve, RecalibrateTakesNewQuotesAndKeepsTheCurveOnFailure) {
    const Date ref = ymd(2025, 1, 15);
    const auto set = kez_test::ladder(ref, 2, 180, 0.02, 0.0);
    SwapCurve curve(ref, set, 1, 2, kActAct, false);
    const auto rebuilt = curve.cloneRebootstrapCurve();
    EXPECT_EQ(rebuilt->m_variables, curve.m_variables);

    set->m_diroObjects[0]->m_yield = 0.03;
    curve.Recalibrate(true);
    EXPECT_NEAR(curve.DiscountFactor(ref + 180), 1.0 / (1.0 + 0.03 * 0.5), 1e-11);

    const std::vector<double> before = curve.m_variables;
    set->m_diroObjects[1]->m_yield = std::nan("");
    EXPECT_NE(kez_test::errorMessage([&] { curve.Recalibrate(false); }), "<nothing thrown>");
    EXPECT_EQ(curve.m_variables, before);
    EXPECT_NEAR(curve.DiscountFactor(ref + 180), 1.0 / (1.0 + 0.03 * 0.5), 1e-11);
}

// Analytic derivatives: the derivative of a bill's NPV with respect to the zero rate of its own
// pillar is -t_e DF(e) (1 + y tau), all on the pillar it maturs at.
TEST(SwapCurve, AnalyticDerivativesOnlyForLinearContinuousRates) {
    const Date ref = ymd(2025, 1, 15);
    const auto set = kez_test::ladder(ref, 2, 73, 0.02, 0.01);
    SwapCurve curve(ref, set, 1, 2, kActAct, true);
    const auto rows = curve.ObjectiveFunctionDerivative(std::vector<double>{});
    ASSERT_EQ(rows.size(), 2u);
    const double t = 73.0 / 365.0;
    const double expected = -t * curve.DiscountFactor(ref + 73) * (1.0 + 0.02 * 73.0 / 360.0);
    EXPECT_NEAR(rows[0][0], expected, 1e-12);
    EXPECT_DOUBLE_EQ(rows[0][1], 0.0);
    EXPECT_TRUE(SwapCurve(ref, set, 2, 2, kActAct, true).ObjectiveFunctionDerivative(std::vector<double>{}).empty());
}

TEST(SwapCurve, ReportColumns) {
    const Date ref = ymd(2025, 1, 15);
    const SwapCurve curve(ref, kez_test::ladder(ref, 2, 90, 0.02, 0.0), 1, 2, kActAct, false, {}, {}, {}, 2);
    const ReportTable report = curve.Report();
    EXPECT_EQ(report.size(), 5u);
    EXPECT_EQ(*report.at("5 - Pillar end date")[0].get<int>(), 2);
    EXPECT_EQ(*report.at("7 - Global solver")[0].get<std::string>(), "FALSE");
    EXPECT_EQ(report.at("1 - Dates").size(), 2u);
    EXPECT_EQ(curve.className(true), "SwapCurve");
    EXPECT_EQ(curve.className(false), "class kez::SwapCurve");
}

// Rebuilt against other dependency curves, key by key; the role maps must match the keys.
TEST(SwapCurve, RebuildForDependentCurves) {
    const Date ref = ymd(2025, 1, 15);
    const auto set = kez_test::ladder(ref, 2, 90, 0.02, 0.001);
    SwapCurve curve(ref, set, 1, 2, kActAct, false);
    const auto other =
        boost::make_shared<SwapCurve>(ref, kez_test::ladder(ref, 2, 90, 0.05, 0.0), 1, 2, kActAct, false);
    const CurveMap keys{{"a", BootstrappedCurvePtr()}, {"b", BootstrappedCurvePtr()}};
    const CurveMap roles{{"a", other}, {"b", other}};
    const CurveMap none{{"a", BootstrappedCurvePtr()}, {"b", BootstrappedCurvePtr()}};
    const CurveMap rebuilt = curve.RebuildCurvesForBumpedDependentCurves(keys, roles, none, none, {});
    ASSERT_EQ(rebuilt.size(), 2u);
    const auto a = boost::dynamic_pointer_cast<SwapCurve>(rebuilt.at("a"));
    EXPECT_EQ(a->DependencyCurve(1), other);
    EXPECT_TRUE(a->m_isCurveBootstrapped[2]);
    // Bills price on the curve itself, so the pillars do not move.
    EXPECT_NEAR(a->DiscountFactor(ref + 90), curve.DiscountFactor(ref + 90), 1e-12);
    EXPECT_EQ(curve.RebuildCurveForBumpedDependentMDO(keys, roles, none, none).size(), 2u);
    const CurveMap wrong{{"a", other}, {"c", other}};
    EXPECT_EQ(kez_test::errorMessage([&] { curve.RebuildCurvesForBumpedDependentCurves(keys, wrong, none, none, {}); }),
              "The dependent curve maps differ in keys");
}

} // namespace

}  // namespace swap_curve_test
}  // namespace
