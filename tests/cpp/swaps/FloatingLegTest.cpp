// Floating legs: construction checks and resets, the single-curve telescoping value, multi-curve
// methods, known and past fixings, compounding, cash flows and risk.
#include <gtest/gtest.h>

#include "support/SourceDir.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "kez/swaps/DatedAmount.hpp"
#include "support/Expect.hpp"
#include "swaps/LegFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace floating_leg_test {

namespace {

using namespace kez;
using kez_test::act360;
using kez_test::errorMessage;
using kez_test::flatCurvePtr;
using kez_test::flatDf;
using kez_test::FloatTerms;
using kez_test::scheduleLeg;
using kez_test::ymd;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ------------------------------------------------------------------------------------------------
// One curve, no margin, every fixing on or after the curve date, projected over its own period:
// sum of N (DF(s)/DF(e) - 1) DF(e) = N (DF(start) - DF(end)).

struct TelescopeCase {
    const char* name;
    Date reference, start, maturity;
    double rate;
    int payReceive;
};

class SingleCurveFloater : public ::testing::TestWithParam<TelescopeCase> {};

TEST_P(SingleCurveFloater, IsWorthTheNotionalBetweenItsEnds) {
    const TelescopeCase& c = GetParam();
    FloatTerms t;
    t.reference = c.reference;
    t.start = c.start;
    t.maturity = c.maturity;
    t.curveRate = c.rate;
    t.payReceive = c.payReceive;
    FloatingLeg leg = t.build();
    const auto curve = flatCurvePtr(c.reference, c.rate);
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    const double expected = 1e6 * (flatDf(c.rate, c.reference, D.front()) - flatDf(c.rate, c.reference, D.back()));
    const double value = leg.Price(curve, curve, DIRECT_PROJECTION);
    EXPECT_NEAR(value, c.payReceive * expected, 1e-6 * (1.0 + std::fabs(expected)));
    // The rows built at construction telescope the same way.
    EXPECT_NEAR(leg.Premium(), c.payReceive * expected, 1e-6 * (1.0 + std::fabs(expected)));
    // Both adjustment methods on one curve add no basis flow.
    for (int method : {MULTIPLICATIVE_ADJUSTMENT, ADDITIVE_ADJUSTMENT}) {
        EXPECT_NEAR(leg.Price(curve, curve, method), value, 1e-9);
        for (double flow : leg.m_multiCurveSpreadAdjFlows) EXPECT_NEAR(flow, 0.0, 1e-15);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FloatingLeg, SingleCurveFloater,
    ::testing::Values(TelescopeCase{"Spot", ymd(2025, 1, 15), ymd(2025, 1, 15), ymd(2030, 1, 15), 0.03, 1},
                      TelescopeCase{"Paying", ymd(2025, 1, 15), ymd(2025, 1, 15), ymd(2030, 1, 15), 0.03, -1},
                      TelescopeCase{"ForwardStart", ymd(2025, 1, 15), ymd(2026, 3, 16), ymd(2031, 3, 17), 0.045, 1},
                      TelescopeCase{"NegativeRates", ymd(2025, 1, 15), ymd(2025, 1, 15), ymd(2035, 1, 15), -0.006, 1},
                      TelescopeCase{"ThirtyYears", ymd(2025, 1, 15), ymd(2025, 1, 15), ymd(2055, 1, 15), 0.05, -1},
                      TelescopeCase{"FirstDates", ymd(1901, 1, 15), ymd(1901, 1, 15), ymd(1903, 1, 15), 0.02, 1},
                      TelescopeCase{"LastDates", ymd(2197, 1, 15), ymd(2197, 1, 15), ymd(2199, 12, 15), 0.02, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FloatingLegPricing, MethodsPaidPeriodsAndExpiredLegs) {
    FloatTerms t;
    FloatingLeg leg = t.build();
    const auto curve = flatCurvePtr(t.reference, 0.03);
    for (int method : {3, -1})
        EXPECT_EQ(errorMessage([&] { leg.Price(curve, curve, method); }), "Unknown MULTICUVREMETHOD enum");
    // Two curves: the multiplicative flow of a period is the ratio of the index growths less 1.
    const auto other = flatCurvePtr(t.reference, 0.04);
    leg.Price(other, curve, MULTIPLICATIVE_ADJUSTMENT);
    const Date s = ymd(2025, 1, 15), e = ymd(2025, 4, 15);
    const double growth4 = flatDf(0.04, t.reference, s) / flatDf(0.04, t.reference, e);
    const double growth3 = flatDf(0.03, t.reference, s) / flatDf(0.03, t.reference, e);
    EXPECT_NEAR(leg.m_multiCurveSpreadAdjFlows[0], growth4 / growth3 - 1.0, 1e-14);
    leg.Price(other, curve, ADDITIVE_ADJUSTMENT);
    EXPECT_NEAR(leg.m_multiCurveSpreadAdjFlows[0], growth4 - growth3, 1e-14);

    // A curve dated on the second payment date: the first period is paid on it and counts 0.
    const Date R = ymd(2025, 4, 15);
    const auto later = flatCurvePtr(R, 0.03);
    leg.Price(later, later, DIRECT_PROJECTION);
    EXPECT_DOUBLE_EQ(leg.m_computedRates[0], 0.0);
    EXPECT_GT(leg.m_computedRates[1], 0.0);
    // A leg that ended before the curve date is worth nothing.
    const auto afterEnd = flatCurvePtr(ymd(2030, 2, 1), 0.03);
    EXPECT_DOUBLE_EQ(leg.Price(afterEnd, afterEnd, ADDITIVE_ADJUSTMENT), 0.0);
    // The four-curve form projects directly on the first curve and discounts on the second.
    EXPECT_NEAR(leg.Price(curve, curve, nullptr, nullptr, 1.0), leg.Price(curve, curve, DIRECT_PROJECTION), 1e-9);
}

TEST(FloatingLegPricing, ZeroMarginValueAndUnitRateValue) {
    FloatTerms t;
    t.margin = 0.01;
    t.maturity = ymd(2026, 1, 15);
    FloatingLeg leg = t.build();
    const auto curve = flatCurvePtr(t.reference, 0.03);
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    double annuity = 0.0;
    for (std::size_t k = 0; k + 1 < D.size(); ++k) annuity += act360(D[k], D[k + 1]) * flatDf(0.03, t.reference, D[k + 1]);
    const double floating = 1e6 * (1.0 - flatDf(0.03, t.reference, D.back()));
    EXPECT_NEAR(leg.Price(curve, curve, DIRECT_PROJECTION), floating + 1e6 * 0.01 * annuity, 1e-6);
    EXPECT_NEAR(leg.PriceWithVariableEquals0(curve, curve, DIRECT_PROJECTION), floating, 1e-6);
    EXPECT_NEAR(leg.UnitRateValue(curve, curve), 1e6 * annuity, 1e-6);
    EXPECT_NEAR(leg.PVBP(curve, curve), 1e6 * 0.0001 * annuity, 1e-6);
}

// ------------------------------------------------------------------------------------------------
// Resets at construction

TEST(FloatingLegResets, KnownFixingsSourcesAndTheReferenceInsideAPeriod) {
    FloatTerms t;
    t.reference = ymd(2025, 5, 15);
    t.maturity = ymd(2025, 10, 15);
    // Fixed before the reference date: a fixing known on an earlier date stands in.
    t.known = {{ymd(2025, 1, 10), 0.05}};
    const FloatingLeg stale = t.build();
    EXPECT_DOUBLE_EQ(stale.m_resetRates[0], 0.05);
    EXPECT_EQ(stale.m_resetRateSources[0], 'H');

    // None known: the first two resets are curve forwards and marked projected; the second runs
    // from the reference date, inside its period, to the period end.
    t.known.clear();
    const FloatingLeg leg = t.build();
    ASSERT_EQ(leg.m_resetRates.size(), 3u);
    EXPECT_EQ(std::string(leg.m_resetRateSources.begin(), leg.m_resetRateSources.end()), "PPP");
    const Date V = t.reference, e1 = ymd(2025, 7, 15);
    const double forward1 = (1.0 / flatDf(0.03, V, e1) - 1.0) / act360(V, e1);
    EXPECT_NEAR(leg.m_resetRates[1], forward1, 1e-14);
    EXPECT_EQ(leg.m_resetFixingDates, (std::vector<Date>{ymd(2025, 1, 15), ymd(2025, 4, 15), e1}));
    // Accrued interest: the current period's reset over the days since its start, on its notional.
    EXPECT_NEAR(leg.m_accruedInterest, forward1 * 1e6 * act360(ymd(2025, 4, 15), V), 1e-9);
    t.reference = ymd(2025, 1, 10);
    EXPECT_DOUBLE_EQ(t.build().m_accruedInterest, 0.0);
    t.reference = V;

    // After the reference date a fixing counts only when known on the reset date itself.
    t.known = {{e1, 0.06}};
    const FloatingLeg withFixing = t.build();
    EXPECT_DOUBLE_EQ(withFixing.m_resetRates[2], 0.06);
    EXPECT_EQ(withFixing.m_resetRateSources[2], 'H');
    t.known = {{ymd(2025, 7, 16), 0.06}};
    EXPECT_EQ(t.build().m_resetRateSources[2], 'P');

    t.known.clear();
    t.resetRates = {0.01, 0.02, 0.03};
    t.margin = 0.5;
    EXPECT_EQ(t.build().m_accrualRates, t.resetRates);
    t.resetRates = {0.01};
    EXPECT_EQ(errorMessage([&] { t.build(); }), "input reset rates size not corect!");
}

// A reference date on a Sunday rolled back by a Preceding fixing rule lands on the Friday: a
// reset fixed that Friday (two business days before its Tuesday start) is past, and its known
// fixing is taken rather than a forward from the curve (was the forward, 3 % here, not 5 %).
TEST(FloatingLegResets, AFixingBeforeAHolidayReferenceDateIsKnown) {
    FloatTerms t;
    t.reference = ymd(2025, 4, 13); // Sunday
    t.start = ymd(2025, 4, 15);     // Tuesday
    t.maturity = ymd(2025, 10, 15);
    t.fixingRule = Preceding;
    t.fixingLag = 2;
    t.known = {{ymd(2025, 4, 11), 0.05}};
    for (const DateAdjusterRule rule : {Preceding, ModifiedPreceding, Following}) {
        t.fixingRule = rule;
        const FloatingLeg leg = t.build();
        ASSERT_FALSE(leg.m_resetFixingDates.empty());
        EXPECT_EQ(leg.m_resetFixingDates[0], ymd(2025, 4, 11));
        EXPECT_DOUBLE_EQ(leg.m_resetRates[0], 0.05) << rule;
        EXPECT_EQ(leg.m_resetRateSources[0], 'H') << rule;
    }
}

TEST(FloatingLegResets, DailyResetsFromKnownFixingsCompoundOverTheWholePeriod) {
    FloatTerms t;
    t.reference = ymd(2025, 2, 3);
    t.maturity = ymd(2025, 7, 15);
    t.resetFrequency = Daily;
    t.indexTenor = Period("1D");
    t.known = {{ymd(2025, 1, 15), 0.04}, {ymd(2025, 1, 22), 0.05}, {ymd(2025, 1, 29), 0.06}};
    const FloatingLeg leg = t.build();
    const std::vector<Date> resets(leg.m_resetDates.begin(), leg.m_resetDates.begin() + 3);
    EXPECT_EQ(resets, (std::vector<Date>{ymd(2025, 1, 15), ymd(2025, 1, 22), ymd(2025, 1, 29)}));
    for (int j = 0; j < 3; ++j) EXPECT_EQ(leg.m_resetRateSources[j], 'H');
    // The fixings up to the reference date, then the flat 3 % curve's own ratio DF(2 Feb) / DF(15 Apr)
    // over the 71 days left (the days after the fixings were dropped: 1.0342 % in place of 3.38 %).
    const double grown =
        (1 + 0.04 * 7 / 360.0) * (1 + 0.05 * 7 / 360.0) * (1 + 0.06 * 5 / 360.0) * std::exp(0.03 * 71 / 365.0);
    EXPECT_NEAR(leg.m_accrualRates[0], (grown - 1.0) / (90 / 360.0), 1e-12);
}

TEST(FloatingLegResets, SeveralResetsPerPeriodAreAveragedByTheMethod) {
    // An index quoted continuously compounded on a flat continuous curve: each 1M reset, n days from
    // its fixing to its index end, pays the curve's growth, the simple rate (e^(z n/365) - 1) 360/n;
    // the simple average is their mean, the compounded one follows from the weights.
    FloatTerms t;
    t.maturity = ymd(2025, 4, 15);
    t.resetFrequency = Monthly;
    t.indexTenor = Period("1M");
    t.indexCompounded = true;
    t.averaging = AVG_SIMPLE_AVERAGE;
    t.margin = 0.001;
    const FloatingLeg averaged = t.build();
    ASSERT_GE(averaged.m_resetFixingDates.size(), 3u);
    const auto r = [&](int j) {
        kez::Calendar none;
        const Date f = averaged.m_resetFixingDates[j];
        const double n = FloatingLeg::IndexEndDate(none, f, Period("1M"), Following) - f;
        return std::expm1(0.03 * n / 365.0) * 360.0 / n;
    };
    EXPECT_NEAR(averaged.m_accrualRates[0], (r(0) + r(1) + r(2)) / 3.0 + 0.001, 1e-14);
    t.averaging = AVG_COMPOUNDING;
    const FloatingLeg leg = t.build();
    ASSERT_EQ(leg.m_resetDates.size(), 3u);
    std::vector<Date> cuts = leg.m_resetDates;
    cuts.push_back(ymd(2025, 4, 15));
    double grown = 1.0;
    for (int j = 0; j < 3; ++j) grown *= 1.0 + r(j) * act360(cuts[j], cuts[j + 1]);
    EXPECT_NEAR(leg.m_accrualRates[0], (grown - 1.0) / act360(cuts[0], cuts[3]) + 0.001, 1e-14);
}

TEST(FloatingLegResets, AveragedResetsWithoutAFixingAreProjected) {
    // Monthly resets in a quarterly period, the reference date inside it: the resets fixed
    // before it have no known fixing and are curve forwards, marked projected; a known one is
    // historical.
    FloatTerms t;
    t.reference = ymd(2025, 3, 3);
    t.maturity = ymd(2025, 4, 15);
    t.resetFrequency = Monthly;
    t.indexTenor = Period("1M");
    FloatingLeg leg = t.build();
    EXPECT_EQ(leg.m_resetFixingDates, (std::vector<Date>{ymd(2025, 1, 15), ymd(2025, 2, 17), ymd(2025, 3, 17)}));
    EXPECT_EQ(std::string(leg.m_resetRateSources.begin(), leg.m_resetRateSources.end()), "PPP");
    t.known = {{ymd(2025, 1, 15), 0.05}};
    const FloatingLeg known = t.build();
    EXPECT_EQ(std::string(known.m_resetRateSources.begin(), known.m_resetRateSources.end()), "HHP");
    EXPECT_DOUBLE_EQ(known.m_resetRates[1], 0.05); // the earlier fixing stands in for 02-17
}

TEST(FloatingLegResets, OneResetSpansSeveralPeriods) {
    // Semiannual resets on a quarterly leg: each reset fixes the two periods that follow it.
    FloatTerms t;
    t.maturity = ymd(2026, 1, 15);
    t.resetFrequency = Semiannual;
    t.indexTenor = Period("6M");
    const FloatingLeg leg = t.build();
    EXPECT_EQ(leg.m_resetDates, (std::vector<Date>{ymd(2025, 1, 15), ymd(2025, 7, 15), ymd(2026, 1, 15)}));
    ASSERT_EQ(leg.m_resetRates.size(), 2u);
    const auto fwd = [&](const Date& a, const Date& b) {
        return (flatDf(0.03, t.reference, a) / flatDf(0.03, t.reference, b) - 1.0) / act360(a, b);
    };
    EXPECT_NEAR(leg.m_resetRates[0], fwd(ymd(2025, 1, 15), ymd(2025, 7, 15)), 1e-15);
    EXPECT_NEAR(leg.m_resetRates[1], fwd(ymd(2025, 7, 15), ymd(2026, 1, 15)), 1e-15);
    EXPECT_EQ(leg.m_accrualRates, (std::vector<double>{leg.m_resetRates[0], leg.m_resetRates[0], leg.m_resetRates[1],
                                                        leg.m_resetRates[1]}));
}

TEST(FloatingLegResets, IndexEndDatesLookupsAndCustomPaymentDates) {
    Calendar weekends;
    const Date friday = ymd(2025, 1, 17);
    EXPECT_EQ(FloatingLeg::IndexEndDate(weekends, friday, Period("ON"), Preceding), ymd(2025, 1, 20));
    // 2025-02-15 is a Saturday: a week rolls Following whatever the rule, a month by the rule.
    EXPECT_EQ(FloatingLeg::IndexEndDate(weekends, ymd(2025, 2, 8), Period("1W"), Preceding), ymd(2025, 2, 17));
    EXPECT_EQ(FloatingLeg::IndexEndDate(weekends, ymd(2025, 1, 15), Period("1M"), Preceding), ymd(2025, 2, 14));

    const std::map<Date, double> fixings{{ymd(2025, 1, 10), 0.01}, {ymd(2025, 1, 20), 0.02}};
    EXPECT_DOUBLE_EQ(FloatingLeg::LookupFixing(ymd(2025, 1, 15), fixings, true), 0.01);
    EXPECT_TRUE(std::isnan(FloatingLeg::LookupFixing(ymd(2025, 1, 15), fixings, false)));
    EXPECT_TRUE(std::isnan(FloatingLeg::LookupFixing(ymd(2025, 1, 5), fixings, true)));
    EXPECT_DOUBLE_EQ(FloatingLeg::LookupFixing(ymd(2025, 1, 20), fixings, false), 0.02);

    // Custom payment dates become the periods; the leg still telescopes over them.
    FloatTerms t;
    t.maturity = ymd(2026, 1, 15);
    t.paymentDates = {ymd(2025, 3, 3), ymd(2025, 8, 1), ymd(2026, 1, 15)};
    FloatingLeg leg = t.build();
    EXPECT_EQ(leg.m_paymentSchedule.Dates(),
              (std::vector<Date>{ymd(2025, 1, 15), ymd(2025, 3, 3), ymd(2025, 8, 1), ymd(2026, 1, 15)}));
    EXPECT_EQ(leg.m_resetFixingDates, (std::vector<Date>{ymd(2025, 1, 15), ymd(2025, 3, 3), ymd(2025, 8, 1)}));
    const auto curve = flatCurvePtr(t.reference, 0.03);
    EXPECT_NEAR(leg.Price(curve, curve, DIRECT_PROJECTION), 1e6 * (1.0 - flatDf(0.03, t.reference, ymd(2026, 1, 15))),
                1e-6);
    // Its DV01 rebuilds on the same custom dates: the value depends on the end date only.
    const double up = 1e6 * (1.0 - flatDf(0.0301, t.reference, ymd(2026, 1, 15)));
    const double down = 1e6 * (1.0 - flatDf(0.0299, t.reference, ymd(2026, 1, 15)));
    EXPECT_NEAR(leg.DV01(), (up - down) / 0.02, 1e-6);
}

// ------------------------------------------------------------------------------------------------
// Rates at pricing: known fixings, past fixings, first and second fixings

TEST(FloatingLegRates, APeriodFixedBeforeTheCurveDateUsesTheKnownFixingElseTheForward) {
    FloatTerms t;
    t.reference = ymd(2025, 3, 3);
    t.start = ymd(2025, 1, 15);
    t.maturity = ymd(2026, 1, 15);
    t.known = {{ymd(2025, 1, 15), 0.05}};
    FloatingLeg leg = t.build();
    const Date R = t.reference, e0 = ymd(2025, 4, 15), end = ymd(2026, 1, 15);
    const auto curve = flatCurvePtr(R, 0.03);
    const double rest = 1e6 * (flatDf(0.03, R, e0) - flatDf(0.03, R, end));
    const double y0 = act360(ymd(2025, 1, 15), e0);
    EXPECT_NEAR(leg.Price(curve, curve, DIRECT_PROJECTION), 1e6 * 0.05 * y0 * flatDf(0.03, R, e0) + rest, 1e-6);

    t.known.clear();
    FloatingLeg unknown = t.build();
    const double projected = (1.0 / flatDf(0.03, R, e0) - 1.0) / act360(R, e0);
    EXPECT_NEAR(unknown.Price(curve, curve, DIRECT_PROJECTION), 1e6 * projected * y0 * flatDf(0.03, R, e0) + rest, 1e-6);
    // A past fixing set on the leg wins over both.
    unknown.SetPastFixings({{ymd(2025, 1, 15), 0.07}}, 0, nullptr);
    EXPECT_NEAR(unknown.Price(curve, curve, DIRECT_PROJECTION), 1e6 * 0.07 * y0 * flatDf(0.03, R, e0) + rest, 1e-6);
}

class ProjectedRates : public ::testing::Test {
protected:
    // Three quarterly periods, all fixed before a curve dated after the leg's start.
    const std::vector<Date> dates{ymd(2025, 1, 15), ymd(2025, 4, 15), ymd(2025, 7, 15), ymd(2025, 10, 15)};
    const YieldCurvePtr curve = flatCurvePtr(ymd(2025, 9, 1), 0.03);
    const std::map<Date, double> past{{dates[0], 0.01}, {dates[1], 0.02}, {dates[2], 0.04}};
};

TEST_F(ProjectedRates, WeightSpreadLeverageMarginAndDiscount) {
    FloatingLeg leg = scheduleLeg(dates, {0.001, 0.001, 0.001});
    leg.SetPastFixings(past, 0, nullptr);
    leg.m_fixingWeight = 0.0; // acts as 1
    leg.m_fixingSpread = 0.0005;
    const std::vector<double> rates = leg.ProjectRates(curve);
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_NEAR(rates[0], 0.0105, 1e-15);
    EXPECT_NEAR(rates[1], 0.0205, 1e-15);
    EXPECT_NEAR(rates[2], 0.0405, 1e-15);
    leg.m_leverages = {2.0, 2.0, 2.0};
    leg.ComputeRates(curve, true);
    EXPECT_NEAR(leg.m_computedRates[2], 2 * 0.0405 + 0.001, 1e-15);
    // Paid in discount: 0.05 over half a year becomes 0.05 / 1.025.
    FloatingLeg discounted = scheduleLeg({ymd(2025, 1, 15), ymd(2025, 7, 14)}, {0.0}, 1, IN_DISCOUNT);
    discounted.SetPastFixings({{ymd(2025, 1, 15), 0.05}}, 0, nullptr);
    discounted.ComputeRates(curve, true);
    EXPECT_NEAR(discounted.m_computedRates[0], 0.05 / 1.025, 1e-15);
}

TEST_F(ProjectedRates, TwoPeriodsCompoundIntoTheSecond) {
    FloatingLeg leg = scheduleLeg({dates[0], dates[1], dates[2]}, {0.0, 0.0}, 2);
    leg.SetPastFixings(past, 0, nullptr);
    leg.ComputeRates(curve, true);
    const double r0 = 0.01, r1 = 0.02, y0 = act360(dates[0], dates[1]), y1 = act360(dates[1], dates[2]);
    EXPECT_DOUBLE_EQ(leg.m_computedRates[0], 0.0);
    EXPECT_NEAR(leg.m_computedRates[1], (r1 * y1 + r0 * y0 * (1 + r1 * y1)) / y1, 1e-15);
}

TEST_F(ProjectedRates, FirstAndSecondFixingsGoBeforeTheCurveDate) {
    // Fixing dates 01-15, 04-15, 07-15 are all before the curve date: c = 3.
    FloatingLeg leg = scheduleLeg(dates, {0.0, 0.0, 0.0});
    leg.m_useFirstFixing = true;
    leg.m_firstFixing = 0.05;
    std::vector<double> rates = leg.ProjectRates(curve);
    EXPECT_DOUBLE_EQ(rates[2], 0.05);
    leg.m_useSecondFixing = true;
    leg.m_secondFixing = 0.06;
    rates = leg.ProjectRates(curve);
    EXPECT_DOUBLE_EQ(rates[1], 0.05);
    EXPECT_DOUBLE_EQ(rates[2], 0.06);
    // Once past fixings are set, the first and second fixings are ignored.
    leg.SetPastFixings(past, 0, nullptr);
    EXPECT_EQ(leg.ProjectRates(curve), (std::vector<double>{0.01, 0.02, 0.04}));
}

TEST_F(ProjectedRates, PastFixingsAreLookedUpAtTheLaggedDate) {
    FloatingLeg leg = scheduleLeg(dates, {0.0, 0.0, 0.0});
    // Lag 2 business days: 2025-01-15 (Wed) looks up 2025-01-17; a fixing only on the fixing
    // date itself records nothing.
    leg.SetPastFixings({{ymd(2025, 1, 15), 0.09}, {ymd(2025, 4, 17), 0.03}}, 2, nullptr);
    ASSERT_EQ(leg.m_pastFixings.size(), 1u);
    EXPECT_DOUBLE_EQ(leg.m_pastFixings.at(ymd(2025, 4, 15)), 0.03);
}

struct CompoundingCase {
    const char* name;
    bool compounded;
    Frequency frequency;
};

class ProjectedForwards : public ::testing::TestWithParam<CompoundingCase> {};

TEST_P(ProjectedForwards, AreTheCurvesForwardRates) {
    // A sloped curve, so that every period has its own forward.
    const Date ref = ymd(2025, 1, 15);
    const auto curve = boost::make_shared<YieldCurve>(
        ref, std::vector<Date>{ymd(2025, 7, 15), ymd(2027, 1, 15), ymd(2030, 1, 15)},
        std::vector<double>{0.02, 0.035, 0.03}, Continuous, 1, 2);
    const std::vector<Date> dates{ref, ymd(2025, 4, 15), ymd(2025, 10, 15), ymd(2026, 10, 15), ymd(2029, 6, 15)};
    FloatingLeg leg = scheduleLeg(dates, std::vector<double>(4, 0.0));
    leg.m_indexCompounded = GetParam().compounded;
    leg.m_indexCompoundingFrequency = GetParam().frequency;
    const std::vector<double> rates = leg.ProjectRates(curve);
    const DayCounter dc(DayCounter::Act360);
    // Paid as simple interest, a forward quoted in any compounding pays the curve's growth: the
    // rate is the simple one, (DF(a) / DF(b) - 1) / tau.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(rates[i],
                    (curve->DiscountFactor(dates[i]) / curve->DiscountFactor(dates[i + 1]) - 1.0) /
                        dc.YearFraction(dates[i], dates[i + 1]),
                    1e-15)
            << i;
}

INSTANTIATE_TEST_SUITE_P(FloatingLeg, ProjectedForwards,
                         ::testing::Values(CompoundingCase{"Simple", false, NoFrequency},
                                           CompoundingCase{"Continuous", true, Continuous},
                                           CompoundingCase{"Quarterly", true, Quarterly}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FloatingLegRates, CompoundingWithoutAFrequencyRaisesTheCurvesError) {
    FloatingLeg leg = scheduleLeg({ymd(2025, 1, 15), ymd(2025, 4, 15)}, {0.0});
    leg.m_indexCompounded = true;
    leg.m_indexCompoundingFrequency = NoFrequency;
    const auto curve = flatCurvePtr(ymd(2025, 1, 15), 0.03);
    EXPECT_EQ(errorMessage([&] { leg.ProjectRates(curve); }),
              "Cannot compound a forward rate with no frequency or frequency once");
    EXPECT_EQ(errorMessage([&] { leg.CalcAvgRate(curve, ymd(2025, 1, 15), ymd(2025, 2, 15)); }),
              "Cannot compound a forward rate with no frequency or frequency once");
}

// ------------------------------------------------------------------------------------------------
// Averaging

struct AverageCase {
    const char* name;
    AveragingMethod method;
    double expected;
};

class AverageRates : public ::testing::TestWithParam<AverageCase> {};

TEST_P(AverageRates, CombineTheResets) {
    // Rates 1 %, 2 %, 4 % with weights 0.25, 0.25, 0.5 over a period of one Act/360 year.
    const std::vector<double> rates{0.01, 0.02, 0.04}, weights{0.25, 0.25, 0.5};
    const double value = FloatingLeg::AverageRate(GetParam().method, rates, weights, ymd(2025, 1, 1),
                                                  ymd(2025, 12, 27), DayCounter(DayCounter::Act360));
    EXPECT_NEAR(value, GetParam().expected, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(
    FloatingLeg, AverageRates,
    ::testing::Values(AverageCase{"Compounding", AVG_COMPOUNDING, 1.0025 * 1.005 * 1.02 - 1.0},
                      AverageCase{"Simple", AVG_SIMPLE_AVERAGE, 0.07 / 3},
                      AverageCase{"Weighted", AVG_CALCULATE_AVERAGE, 0.0025 + 0.005 + 0.02},
                      AverageCase{"Max", AVG_RESETRATE_MAX, 0.04}, AverageCase{"Min", AVG_RESETRATE_MIN, 0.01},
                      AverageCase{"AdvanceMinusArrears", AVG_ADV_MINUS_ARR, -0.03},
                      AverageCase{"AdvanceOverArrears", AVG_ADV_DIVIDE_ARR, 0.25},
                      AverageCase{"ArrearsOverAdvance", AVG_ARR_DIVIDE_ADV, 4.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AverageRateErrors, UnknownMethodsAndEmptyListsRaise) {
    const DayCounter dc(DayCounter::Act360);
    for (int method : {0, 9})
        EXPECT_EQ(errorMessage([&] {
                      FloatingLeg::AverageRate(static_cast<AveragingMethod>(method), {0.01}, {1.0}, Date(), Date(), dc);
                  }),
                  "Unknown averaging method: " + std::to_string(method));
    EXPECT_EQ(errorMessage([&] { FloatingLeg::AverageRate(AVG_RESETRATE_MAX, {}, {}, Date(), Date(), dc); }),
              "AverageRate: no rates to average");
    EXPECT_THROW(FloatingLeg::AverageRate(AVG_ADV_MINUS_ARR, {}, {}, Date(), Date(), dc), std::out_of_range);
    // With no period given, compounding and the weighted average divide by the weights.
    EXPECT_NEAR(FloatingLeg::AverageRate(AVG_COMPOUNDING, {0.04, 0.04}, {0.5, 0.5}, Date(), Date(), dc),
                (1.02 * 1.02 - 1.0) / 1.0, 1e-15);
    EXPECT_NEAR(FloatingLeg::AverageRate(AVG_CALCULATE_AVERAGE, {0.02, 0.04}, {0.5, 0.25}, Date(), Date(), dc),
                (0.01 + 0.01) / 0.75, 1e-15);
}

TEST(CalResetRate, WeightsRunFromTheStartDate) {
    FloatTerms t;
    const FloatingLeg leg = t.build();
    // Reset dates starting at the start date: w0 = 0, then 90 and 91 days over 360.
    const Date s = ymd(2025, 1, 1);
    const double value = leg.CalResetRate(s, {s, ymd(2025, 4, 1), ymd(2025, 7, 1)}, {0.09, 0.02, 0.04},
                                          AVG_CALCULATE_AVERAGE);
    EXPECT_NEAR(value, (0.02 * 90 + 0.04 * 91) / 181.0, 1e-15);
    EXPECT_EQ(errorMessage([&] { leg.CalResetRate(s, {}, {}, AVG_COMPOUNDING); }), "CalResetRate: no reset dates given");
}

// ------------------------------------------------------------------------------------------------
// Daily averages of one-day forwards

class DailyAverage : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("KEZ_HOLIDAYS_PATH", kez_test::sourcePath("data/Holidays.txt").c_str(), 1); }
};

TEST_F(DailyAverage, WeightsCoverTheDaysEvenToAHolidayEnd) {
    // USD: 2025-07-04 (Friday) is a holiday. A step of n days on a flat continuous curve pays its
    // growth, the simple rate (e^(z n/365) - 1) 360/n, whatever the index's compounding; weighted
    // n/D, the average is sum (e^(z n/365) - 1) 360/D when the weights sum to 1.
    const std::vector<Date> dates{ymd(2025, 6, 2), ymd(2025, 7, 4)};
    FloatingLeg leg = scheduleLeg(dates, {0.0}, 1, 0, Calendar("USD"), true);
    const auto curve = flatCurvePtr(ymd(2025, 6, 2), 0.03);
    const double average = leg.CalcAvgRate(curve, dates[0], dates[1]);
    double expected = 0.0;
    for (const auto& e : leg.m_averageRateEntries) expected += std::expm1(0.03 * e.days / 365.0) * 360.0 / 32.0;
    EXPECT_NEAR(average, expected, 1e-12);
    // Business days from 06-02 to 07-03, the last step capped at the end: 06-19 is a holiday too.
    ASSERT_EQ(leg.m_averageRateEntries.size(), 23u);
    EXPECT_EQ(leg.m_averageRateEntries.back().fixingDate, ymd(2025, 7, 3));
    EXPECT_EQ(leg.m_averageRateEntries.back().days, 1);
    EXPECT_EQ(leg.m_averageRateEntries.front().days, 1);
    EXPECT_DOUBLE_EQ(leg.CalcAvgRate(curve, dates[1], dates[0]), 0.0);
    EXPECT_EQ(errorMessage([&] { leg.CalcAvgRate(curve, ymd(2025, 1, 1), ymd(2025, 1, 1) + 3651); }),
              "CalcAvgRate: Date range too large - startDate: 45658, endDate: 49309, range: 3651");
    EXPECT_EQ(leg.m_averageRateEntries.size(), 23u);
}

TEST_F(DailyAverage, StepsFromAHolidayStartToAHolidayEndOnASlopedCurve) {
    // USD: Thursday 2025-07-03 to Tuesday 2025-11-11 (Veterans Day); 07-04, 09-01 and 10-13 are
    // holidays on the way. Each step runs from a day to the next business day (capped at the end)
    // and its rate is the simple forward over Act/360, here walked by hand with the calendar's
    // own day test; the curve's zero rates rise, so every step's rate differs.
    const Date start = ymd(2025, 7, 4), end = ymd(2025, 11, 11);
    const Calendar usd("USD");
    const std::vector<Date> dates{start, end};
    FloatingLeg leg = scheduleLeg(dates, {0.0}, 1, 0, usd, true);
    leg.m_indexCompounded = false;
    const Date ref = ymd(2025, 7, 1);
    const auto curve = boost::make_shared<YieldCurve>(
        ref, std::vector<Date>{ymd(2025, 8, 1), ymd(2026, 1, 1)}, std::vector<double>{0.02, 0.05}, Continuous, 1, 2);
    const double value = leg.CalcAvgRate(curve, start, end);
    double expected = 0.0;
    std::size_t count = 0;
    for (Date x = start; x < end; ++count) {
        Date next = x + 1;
        while (next < end && !usd.IsBusinessDay(next)) next = next + 1;
        const double tau = (next - x) / 360.0;
        const double rate = (curve->DiscountFactor(x) / curve->DiscountFactor(next) - 1.0) / tau;
        ASSERT_LT(count, leg.m_averageRateEntries.size());
        EXPECT_EQ(leg.m_averageRateEntries[count].fixingDate, x);
        EXPECT_EQ(leg.m_averageRateEntries[count].days, next - x);
        EXPECT_NEAR(leg.m_averageRateEntries[count].forwardRate, rate, 1e-13);
        expected += (next - x) / static_cast<double>(end - start) * rate;
        x = next;
    }
    EXPECT_EQ(leg.m_averageRateEntries.size(), count);
    EXPECT_NEAR(value, expected, 1e-13);
    // Later calls on the same curve read the days the curve has kept by then: the same bits.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(leg.CalcAvgRate(curve, start, end), value);
}

// ------------------------------------------------------------------------------------------------
// Cash flows and risk

TEST(FloatingLegFlows, CashFlowTableAndPeriodAmounts) {
    FloatTerms t;
    t.maturity = ymd(2025, 10, 15);
    t.exchange = 0;
    FloatingLeg leg = t.build();
    const auto curve = flatCurvePtr(t.reference, 0.03);
    const CashFlowTable table = leg.CashFlows(curve, curve);
    ASSERT_EQ(table.rows.size(), 5u);
    EXPECT_EQ(table.rows[0][0].first, "CashFlows");
    EXPECT_EQ(table.rows[0][1].first, "FLOAT");
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    EXPECT_DOUBLE_EQ(table.rows[1][1].second, -1e6);
    for (std::size_t i = 1; i < 4; ++i) {
        const double fwd = (flatDf(0.03, t.reference, D[i - 1]) / flatDf(0.03, t.reference, D[i]) - 1.0) /
                           act360(D[i - 1], D[i]);
        const double principal = i == 3 ? 1e6 : 0.0;
        EXPECT_DOUBLE_EQ(table.rows[i + 1][0].second, D[i].SerialNumber());
        EXPECT_NEAR(table.rows[i + 1][1].second, 1e6 * fwd * act360(D[i - 1], D[i]) + principal, 1e-6);
    }
    EXPECT_DOUBLE_EQ(leg.PeriodAmount(ymd(2026, 1, 1)), 0.0);
    EXPECT_DOUBLE_EQ(leg.PeriodAmount(D[1]), 0.0); // the period ending on that date is zeroed first
    leg.ShiftRates(0.001);
    leg.SetRates(0.002);
    for (double m : leg.m_margins) EXPECT_DOUBLE_EQ(m, 0.002);
}

TEST(FloatingLegFlows, CoincidingPaymentDatesShareOneRow) {
    const std::vector<Date> dates{ymd(2025, 1, 15), ymd(2025, 4, 15), ymd(2025, 4, 15), ymd(2025, 7, 15)};
    FloatingLeg leg = scheduleLeg(dates, {0.0, 0.0, 0.0});
    const auto curve = flatCurvePtr(ymd(2025, 1, 15), 0.03);
    const CashFlowTable table = leg.CashFlows(curve, curve);
    ASSERT_EQ(table.rows.size(), 4u);
    const auto interest = [&](const Date& a, const Date& b) {
        return 1e6 * (flatDf(0.03, dates[0], a) / flatDf(0.03, dates[0], b) - 1.0);
    };
    EXPECT_DOUBLE_EQ(table.rows[1][1].second, 0.0);
    EXPECT_DOUBLE_EQ(table.rows[2][0].second, dates[1].SerialNumber());
    EXPECT_NEAR(table.rows[2][1].second, interest(dates[0], dates[1]), 1e-6);
    EXPECT_NEAR(table.rows[3][1].second, interest(dates[2], dates[3]), 1e-6);
}

TEST(FloatingLegPricing, AFrontStubIsInterpolatedUnlessItsFixingIsKnown) {
    // Stub 2025-01-15 to 2025-03-03 between a 1M index (to 02-17, 02-15 being a Saturday) and
    // the 3M default (to 04-15), linearly in days.
    const std::vector<Date> dates{ymd(2025, 1, 15), ymd(2025, 3, 3), ymd(2025, 6, 3)};
    FloatingLeg leg = scheduleLeg(dates, {0.0, 0.0});
    leg.m_tenorSchedule = {Period("1M"), Period("3M")};
    leg.m_stubType = STUB_UPFRONT;
    leg.m_stubMethod = STUBRATE_INTERPOLATED;
    const Date ref = dates[0], d0 = dates[0], d1 = ymd(2025, 4, 15), d2 = ymd(2025, 2, 17), d3 = dates[1];
    const auto curve = flatCurvePtr(ref, 0.03);
    const auto fwd = [&](const Date& a, const Date& b) {
        return (flatDf(0.03, ref, a) / flatDf(0.03, ref, b) - 1.0) / act360(a, b);
    };
    const double r1 = fwd(d0, d1), r2 = fwd(d0, d2);
    const double stub = r1 * (d3 - d2) / double(d1 - d2) + r2 * (d1 - d3) / double(d1 - d2);
    leg.Price(curve, curve, DIRECT_PROJECTION);
    EXPECT_NEAR(leg.m_computedRates[0], stub, 1e-15);
    EXPECT_NEAR(leg.m_computedRates[1], fwd(dates[1], dates[2]), 1e-15);
    leg.m_useFirstFixing = true;
    leg.Price(curve, curve, DIRECT_PROJECTION);
    EXPECT_NEAR(leg.m_computedRates[0], fwd(d0, d3), 1e-15);
}

TEST(FloatingLegRisk, Dv01RebuildsWithTheLegsOwnSchedule) {
    // Rolled backwards with a margin, the value depends on the stub: a rebuild rolled forwards
    // would give another number. Rows: N (1 - DF(end)) + N m sum y_k DF(e_k) on each bumped curve.
    FloatTerms t;
    t.maturity = ymd(2026, 3, 16);
    t.forward = false;
    t.margin = 0.01;
    FloatingLeg leg = t.build();
    const std::vector<Date>& D = leg.m_paymentSchedule.Dates();
    ASSERT_EQ(D[1], ymd(2025, 3, 17));
    const auto rows = [&](double z) {
        double v = 1e6 * (1.0 - flatDf(z, t.reference, D.back()));
        for (std::size_t k = 0; k + 1 < D.size(); ++k) v += 1e6 * 0.01 * act360(D[k], D[k + 1]) * flatDf(z, t.reference, D[k + 1]);
        return v;
    };
    EXPECT_NEAR(leg.Premium(), rows(0.03), 1e-6);
    EXPECT_NEAR(leg.DV01(), (rows(0.0301) - rows(0.0299)) / 0.02, 1e-6);
}

// ------------------------------------------------------------------------------------------------
// Bad input

TEST(FloatingLegChecks, FrequenciesAndTheirOrder) {
    FloatTerms t;
    t.paymentFrequency = EveryFourthMonth;
    t.accrualFrequency = Fourweekly;
    EXPECT_EQ(errorMessage([&] { t.build(); }),
              "Payment frequency not support! only support Annual, Semiannual, Quaterly, Bimonthly, Monthly, Once.");
    t.paymentFrequency = Quarterly;
    EXPECT_EQ(errorMessage([&] { t.build(); }),
              "Accrue frequency not support! only support Annual, Semiannual, Quaterly, Bimonthly, Monthly.");
    t.accrualFrequency = Monthly;
    t.resetFrequency = Monthly;
    EXPECT_EQ(kez_test::bareText([&] { t.build(); }), "paymentFrequency < resetFrequency: not implemented!");
    t.paymentFrequency = Monthly;
    t.accrualFrequency = Quarterly;
    EXPECT_EQ(kez_test::bareText([&] { t.build(); }), "paymentFrequency > resetFrequency: not implemented!");
    t.paymentFrequency = t.accrualFrequency = t.resetFrequency = Once;
    EXPECT_EQ(t.build().m_paymentSchedule.Size(), 2u);
    t.paymentFrequency = t.accrualFrequency = t.resetFrequency = Quarterly;
    t.roll = ymd(2031, 1, 1);
    EXPECT_EQ(errorMessage([&] { t.build(); }), "MUST: Maturity Date > Roll Date >= Effect Date!");
}

TEST(FloatingLegChecks, IndexCompoundingAndFixingsGiven) {
    FloatTerms t;
    t.indexCompounded = true;
    t.indexCompounding = Once;
    EXPECT_EQ(t.build().m_indexCompoundingFrequency, Continuous);
    t.indexCompounded = false;
    EXPECT_EQ(t.build().m_indexCompoundingFrequency, Once);

    const std::vector<Date> dates{ymd(2025, 1, 15), ymd(2025, 4, 15)};
    const auto withFixing = [&](double first) {
        const std::vector<double> faces(2, 1.0);
        return FloatingLeg(Date(), Schedule(dates), 1, faces, DayCounter(DayCounter::Act360), {0.0}, false, nullptr,
                           {Period("3M")}, 0, first, kNaN, false, 1, 0, {}, -1, false, true, 0, 0, nullptr, nullptr,
                           false, false, COMP_NONE, STUB_NONE, STUBRATE_CLOSEST, Following, false, false, NoFrequency,
                           DayCounter(DayCounter::Act360));
    };
    EXPECT_FALSE(withFixing(-99.0).m_useFirstFixing);
    EXPECT_TRUE(withFixing(-98.99).m_useFirstFixing);
    EXPECT_FALSE(withFixing(kNaN).m_useFirstFixing);
    EXPECT_FALSE(withFixing(0.01).m_useSecondFixing);
    const FloatingLeg leg = withFixing(0.01);
    EXPECT_EQ(leg.m_fixingDates.Dates(), std::vector<Date>{dates[0]});
    EXPECT_EQ(leg.m_rateEndDates.Dates(), std::vector<Date>{dates[1]});
    EXPECT_EQ(leg.m_lastRateEndDate, dates[1]);
    EXPECT_EQ(leg.m_leverages, std::vector<double>{1.0});
}

TEST(FloatingLegChecks, NaNRatesGiveNaNValues) {
    FloatTerms t;
    t.maturity = ymd(2026, 1, 15);
    FloatingLeg leg = t.build();
    leg.m_margins.assign(leg.m_margins.size(), kNaN);
    const auto curve = flatCurvePtr(t.reference, 0.03);
    EXPECT_TRUE(std::isnan(leg.Price(curve, curve, DIRECT_PROJECTION)));
}

} // namespace

}  // namespace floating_leg_test
}  // namespace
