/*
 * Builds overnight-rate curves from small sets of calibration instruments and checks the rates,
 * discount factors, pillars and error texts that come out. A test typically fills a CalibrationSet
 * with makeOis, adjusts a CurveSettings, calls makeCurve or flatCurve, then compares the result
 * with a closed formula, a bisection or a day-by-day product computed here. Repricing checks hand
 * the fitted curve back to the instruments through m_selfPtr. Expected numbers depend on the
 * weekdays around the reference date, 2 January 2025, so changing that date or a calendar means
 * working them out again. Two parameterized suites cover the day counts and the refused inputs.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <random>

#include "overnight/OvernightFixtures.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace overnight_curve_test {

using namespace kez;
using namespace kez_test;

namespace {

boost::shared_ptr<Calendar> weekendOnly() { return boost::make_shared<Calendar>(); }

// Weekends and a handful of weekday holidays, some of them next to weekends.
boost::shared_ptr<Calendar> withHolidays() {
    auto calendar = boost::make_shared<Calendar>();
    // The gaps differ in length on purpose: 18 and 21 April 2025 enclose a weekend, so the step
    // from Thursday 17 April runs five days to Tuesday the 22nd, while 1 January 2026 gives a
    // two-day step from 31 December.
    calendar->AddHolidays({Date(20, 1, 2025), Date(17, 2, 2025), Date(18, 4, 2025), Date(21, 4, 2025),
                           Date(26, 5, 2025), Date(4, 7, 2025), Date(1, 9, 2025), Date(25, 12, 2025),
                           Date(26, 12, 2025), Date(1, 1, 2026), Date(3, 4, 2026), Date(25, 12, 2026),
                           Date(1, 1, 2027), Date(26, 3, 2027), Date(29, 3, 2027), Date(27, 12, 2027)});
    return calendar;
}

// Makes one swap per tenor, all from the reference date and all at the same rate. The end is
// rolled with Following before the swap is built, so it falls on a business day: Sunday 2 February
// 2025 becomes Monday the 3rd. The fast compounding depends on such business-day pillars.
CalibrationSetPtr oisLadder(const Calendar& calendar, const std::vector<std::string>& tenors, double rate,
                            DayCounter dayCount = DayCounter(DayCounter::Act360)) {
    auto set = boost::make_shared<CalibrationSet>();
    for (const std::string& tenor : tenors) {
        OisTerms terms;
        terms.start = referenceDate();
        terms.end = calendar.Adjust(calendar.Advance(terms.start, Period(tenor), false, false), Following);
        terms.rate = rate;
        terms.tenor = tenor;
        terms.dayCount = dayCount;
        set->add(makeOis(terms, calendar));
    }
    return set;
}

const std::vector<std::string> kLadder{"1M", "2M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y", "4Y", "5Y", "7Y", "10Y"};

} // namespace

TEST(OvernightRateCurve, OneOvernightRateGivesItsRateAndCompoundsOverBusinessDays) {
    const auto curve = flatCurve(0.04, weekendOnly());
    EXPECT_NEAR(curve->OvernightRate(Date(3, 1, 2025)), 0.04, 1e-12);
    // Friday to Monday: one three-day step; Monday to Friday: four one-day steps.
    EXPECT_NEAR(curve->DiscountFactor(Date(3, 1, 2025), Date(6, 1, 2025)), 1.0 / (1.0 + 3.0 * 0.04 / 365.0), 1e-12);
    // The literal pins the factor without relying on the formula above: 3 * 0.04 / 365 is
    // 0.000328767, and 1 / 1.000328767 is 0.99967134.
    EXPECT_NEAR(curve->DiscountFactor(Date(3, 1, 2025), Date(6, 1, 2025)), 0.9996713409290097, 1e-12);
    EXPECT_NEAR(curve->DiscountFactor(Date(6, 1, 2025), Date(10, 1, 2025)), std::pow(1.0 + 0.04 / 365.0, -4), 1e-12);
    EXPECT_NEAR(curve->DiscountFactor(Date(6, 1, 2025), Date(10, 1, 2025)), 0.9995617639068783, 1e-12);
    EXPECT_TRUE(curve->m_useFastMethodForDFs);
    EXPECT_EQ(curve->className(true), "OvernightRateCurve");
    EXPECT_EQ(curve->className(false), "class kez::OvernightRateCurve");
}

TEST(OvernightRateCurve, OneYearOisSolvesTheDailyRateThatCompoundsToItsFixedRate) {
    const auto calendar = weekendOnly();
    auto set = boost::make_shared<CalibrationSet>();
    OisTerms terms;
    terms.start = referenceDate();
    terms.end = Date(2, 1, 2026);
    // With 0 the swap pays once, at its end, so the fixed side grows to 1 + 0.03 * 365 / 360 =
    // 1.0304167. The bisection target below holds for that single payment only.
    terms.periodMonths = 0;
    set->add(makeOis(terms, *calendar));
    const auto curve = makeCurve(referenceDate(), set, calendar);

    // The steps of the year, counted here day by day: weekday steps of one day, Friday steps of three.
    int oneDay = 0, threeDay = 0;
    for (Date d = terms.start; d < terms.end;) {
        // Sorting steps into one day and everything else works because this calendar has no
        // weekday holidays, so each longer step is exactly three days. A holiday would be
        // miscounted as a three-day step.
        Date n = d + 1;
        while (!calendar->IsBusinessDay(n)) ++n;
        (n - d == 1 ? oneDay : threeDay) += 1;
        d = n;
    }
    // The two counts must cover the whole accrual: 209 * 1 + 52 * 3 = 365 days.
    EXPECT_EQ(oneDay, 209);
    EXPECT_EQ(threeDay, 52);
    // The rate r with (1 + r / 360)^209 (1 + 3 r / 360)^52 = 1 + 0.03 * 365 / 360, by bisection.
    const double target = 1.0 + 0.03 * 365.0 / 360.0;
    double lo = 0.0, hi = 0.1;
    // The growth g rises with the rate, so lo keeps the side below the target and hi the side at
    // or above it. 200 halvings of 0.1 go far beyond double precision, which leaves only rounding
    // error.
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        const double g = std::pow(1.0 + mid / 360.0, 209) * std::pow(1.0 + 3.0 * mid / 360.0, 52);
        (g < target ? lo : hi) = mid;
    }
    EXPECT_NEAR(lo, 0.029555045624571893, 1e-12);
    // A single swap gives a single rate for the whole year, so any date inside it would serve. The
    // tolerance is wider than for the bisection since this value comes from the curve's own
    // solver.
    EXPECT_NEAR(curve->OvernightRate(Date(10, 6, 2025)), 0.029555045624571893, 1e-10);
    // This holds whatever path the rates take: the curve reprices the swap only if growth to the
    // end equals the fixed side's 1.0304167, a discount factor of about 0.9705.
    EXPECT_NEAR(curve->DiscountFactor(Date(2, 1, 2026)), 1.0 / target, 1e-12);
}

TEST(OvernightRateCurve, OisLadderRepricesAndGivesItsFairRates) {
    const auto calendar = weekendOnly();
    const CalibrationSetPtr set = oisLadder(*calendar, kLadder, 0.03);
    const auto curve = makeCurve(referenceDate(), set, calendar);
    // Equal sizes show that no swap was dropped when the instruments were selected; otherwise the
    // repricing loop could fail for a swap that was never fitted.
    ASSERT_EQ(curve->InstrumentsByMaturity().size(), kLadder.size());
    for (const auto& swap : set->m_overnightIndexSwaps) {
        const YieldCurvePtr c = curve->m_selfPtr;
        // The one curve fills all four curve arguments, so each swap is valued on the curve fitted
        // to it. The tolerance scales with the notional because the NPV does.
        EXPECT_NEAR(swap->NPV(c, c, c, c, 1.0), 0.0, 1e-8 * swap->m_notional) << swap->Label();
        EXPECT_NEAR(swap->FairValue(c, c, c, c, 1.0), 0.03, 1e-8) << swap->Label();
    }
}

namespace {

// The day-by-day product of the curve's own overnight rates, written out here: the reference the
// fast method has to meet.
double dayByDayDiscount(const OvernightRateCurve& curve, const Calendar& calendar, const DayCounter& dc, Date a,
                        const Date& b) {
    double growth = 1.0;
    // For a >= b the loop does not run and the result is 1. A start on a day off is allowed: the
    // first step then runs from that day to the next business day at the rate read for that day.
    while (a < b) {
        Date n = a + 1;
        while (!calendar.IsBusinessDay(n)) ++n;
        // The last step is cut at b when b is a day off: from Friday 3 to Saturday 4 January 2025
        // one day accrues at Friday's rate, not three.
        const Date end = n < b ? n : b;
        growth *= 1.0 + dc.YearFraction(a, end) * curve.OvernightRate(a);
        // Moves to the full step's end, not the cut one; when the step was cut, n lies beyond b
        // and the loop stops.
        a = n;
    }
    return 1.0 / growth;
}

// Pairs a day count with whether the curve is expected to choose the segment-wise compounding for
// it.
struct DayCountCase {
    DayCounter::Convention convention;
    bool fast;
};

class FastMethod : public ::testing::TestWithParam<DayCountCase> {};

} // namespace

// The segment-wise compounding is used only where it equals the daily product: on Act/360 and
// Act/365F with business-day pillars; other day counts compound day by day.
TEST_P(FastMethod, EqualsTheDailyProductOverRandomIntervalsOnAHolidayCalendar) {
    const auto calendar = withHolidays();
    const DayCounter dc(GetParam().convention);
    auto set = boost::make_shared<CalibrationSet>();
    const std::vector<std::string> tenors{"1M", "3M", "6M", "1Y", "2Y", "3Y"};
    const std::vector<double> rates{0.030, 0.032, 0.035, 0.033, 0.036, 0.038};
    // Tenors and rates are read by the same index and must stay equally long. The rates differ so
    // that the segments between pillars carry different overnight rates; on a flat curve, a wrong
    // segment boundary would go unnoticed.
    for (std::size_t i = 0; i < tenors.size(); ++i) {
        OisTerms terms;
        terms.start = referenceDate();
        terms.end = calendar->Adjust(calendar->Advance(terms.start, Period(tenors[i]), false, false), Following);
        terms.rate = rates[i];
        terms.tenor = tenors[i];
        terms.dayCount = dc;
        set->add(makeOis(terms, *calendar));
    }
    CurveSettings settings;
    // The curve and its swaps share one day count, and the reference product is given the same
    // one. A mismatch would make the two products differ for reasons unrelated to the fast method.
    settings.dayCount = dc;
    const auto curve = makeCurve(referenceDate(), set, calendar, settings);
    EXPECT_EQ(curve->m_useFastMethodForDFs, GetParam().fast);

    // The fixed seed makes each run draw the same intervals, so a failing pair of dates can be
    // reproduced.
    std::mt19937 engine(20261217u);
    for (int i = 0; i < 300; ++i) {
        const Date a = referenceDate() + static_cast<std::int64_t>(engine() % 1200);
        // Adding 1 keeps b strictly after a. Ends reach up to 1199 + 700 = 1899 days from the
        // reference date, well past the 3Y pillar, so extrapolation is compared too, as are starts
        // and ends on days off.
        const Date b = a + static_cast<std::int64_t>(1 + engine() % 700);
        const double expected = dayByDayDiscount(*curve, *calendar, dc, a, b);
        // The ratio is compared with 1, which makes the tolerance relative and equally strict for
        // short and long intervals.
        EXPECT_NEAR(curve->DiscountFactor(a, b) / expected, 1.0, 1e-13) << a.ToISOString() << " " << b.ToISOString();
    }
    // A clone keeps the day structures of the fit but no discount factor: factors from the
    // reference date chain the structures the fit left.
    const auto clone = boost::dynamic_pointer_cast<OvernightRateCurve>(curve->cloneCurve());
    for (int k = 1; k <= 40; ++k) {
        // 29 days are four weeks and one day, so the end moves on by one weekday each time and
        // lands on weekends as well. The last end, 1160 days out, lies beyond the 3Y pillar.
        const Date b = referenceDate() + static_cast<std::int64_t>(29 * k);
        EXPECT_NEAR(clone->DiscountFactor(b) / dayByDayDiscount(*curve, *calendar, dc, referenceDate(), b), 1.0, 1e-13)
            << b.ToISOString();
    }
}

// On the two actual day counts a step's fraction depends only on its number of days, so equal
// steps at one rate grow equally. On the 30/360 kinds it depends on the date: from the 30th to the
// 31st the fraction is zero.
INSTANTIATE_TEST_SUITE_P(DayCounts, FastMethod,
                         ::testing::Values(DayCountCase{DayCounter::Act360, true},
                                           DayCountCase{DayCounter::Act365Fixed, true},
                                           DayCountCase{DayCounter::Thirty360, false},
                                           DayCountCase{DayCounter::ThirtyE360ISDA, false}));

TEST(OvernightRateCurve, PillarOnAHolidaySwitchesTheFastMethodOff) {
    const auto calendar = withHolidays();
    auto set = oisLadder(*calendar, {"1M", "3M", "6M"}, 0.03);
    CurveSettings settings;
    settings.method = 4;
    // A meeting on a holiday with no lag becomes a pillar on that holiday.
    settings.meetings = {Date(17, 2, 2025), Date(18, 3, 2025)};
    const auto curve = makeCurve(referenceDate(), set, calendar, settings);
    EXPECT_FALSE(curve->m_useFastMethodForDFs);
    const DayCounter dc(DayCounter::Act360);
    // The intervals start a week before the holiday pillar, so they cross the step from Friday 14
    // to Tuesday 18 February. The pillar on the 17th falls inside that step, which still accrues
    // four days at the rate of the 14th.
    for (const Date& end : {Date(18, 2, 2025), Date(3, 3, 2025), Date(2, 6, 2025)})
        EXPECT_NEAR(curve->DiscountFactor(Date(10, 2, 2025), end) /
                        dayByDayDiscount(*curve, *calendar, dc, Date(10, 2, 2025), end),
                    1.0, 1e-13);
}

TEST(OvernightRateCurve, MeetingMethodsKeepTheFirstTheLastOrBothOisBetweenTwoMeetings) {
    const auto calendar = weekendOnly();
    // Builds a new set and curve on each call, so the curves for different methods share no
    // instruments.
    const auto build = [&](int method) {
        auto set = boost::make_shared<CalibrationSet>();
        set->add(boost::make_shared<kez::OvernightRate>(DayCounter(DayCounter::Act360), referenceDate(),
                                                        Date(3, 1, 2025), 0.030));
        // The first two ends lie between the meetings of 5 February and 19 March and compete for
        // that gap; the third lies after the last meeting. Different rates make it matter which
        // swap is kept.
        const std::pair<Date, double> swaps[] = {
            {Date(20, 2, 2025), 0.031}, {Date(6, 3, 2025), 0.032}, {Date(30, 4, 2025), 0.033}};
        for (const auto& [end, rate] : swaps) {
            OisTerms terms;
            terms.start = referenceDate();
            terms.end = end;
            terms.rate = rate;
            terms.periodMonths = 0;
            set->add(makeOis(terms, *calendar));
        }
        CurveSettings settings;
        settings.method = method;
        // Out of order and with one date twice on purpose, to exercise the sorting and the removal
        // of duplicates checked below.
        settings.meetings = {Date(19, 3, 2025), Date(5, 2, 2025), Date(5, 2, 2025)};
        return makeCurve(referenceDate(), set, calendar, settings);
    };
    const auto ends = [](const OvernightRateCurve& curve) {
        std::vector<Date> out;
        for (const auto& entry : curve.InstrumentsByMaturity()) out.push_back(entry.first);
        return out;
    };
    const Date on(3, 1, 2025), first(20, 2, 2025), second(6, 3, 2025), third(30, 4, 2025);
    const auto method1 = build(1);
    EXPECT_EQ(ends(*method1), (std::vector<Date>{on, first, third}));
    // Pillars mark where a rate begins, not where an instrument ends: three instruments give three
    // rates, starting at the reference date and at the two meetings.
    EXPECT_EQ(method1->m_dates, (std::vector<Date>{referenceDate(), Date(5, 2, 2025), Date(19, 3, 2025)}));
    EXPECT_EQ(ends(*build(3)), (std::vector<Date>{on, second, third}));
    const auto method4 = build(4);
    EXPECT_EQ(ends(*method4), (std::vector<Date>{on, first, second, third}));
    // Keeping both swaps between the meetings calls for one more unknown there, so the first
    // swap's end, 20 February, becomes an additional pillar: four instruments, four pillars.
    EXPECT_EQ(method4->m_dates,
              (std::vector<Date>{referenceDate(), Date(5, 2, 2025), first, Date(19, 3, 2025)}));
    // Input meeting dates are sorted and deduplicated for use, kept as given.
    EXPECT_EQ(method1->m_inputMeetingDates.size(), 3u);
    // The list in use ends with a default-constructed Date after the last meeting, so two distinct
    // meetings give three entries. Code that walks it must allow for that last entry.
    EXPECT_EQ(method1->m_meetingDates, (std::vector<Date>{Date(5, 2, 2025), Date(19, 3, 2025), Date()}));
    // Every kept instrument reprices.
    for (int method : {1, 3, 4}) {
        const auto curve = build(method);
        const YieldCurvePtr c = curve->m_selfPtr;
        // Only selected instruments are in this map. The swap ending 6 March is left out under
        // method 1, so its 0.032 is not fitted and is not expected to reprice.
        for (const auto& entry : curve->InstrumentsByMaturity())
            EXPECT_NEAR(entry.second->NPV(c, c, c, c, 1.0), 0.0, 1e-6) << method << " " << entry.first.ToISOString();
    }
}

TEST(OvernightRateCurve, DiscountFactorCacheKeepsBusinessDayEndsAndContinuesFromShorterIntervals) {
    const auto curve = flatCurve(0.04, weekendOnly());
    // Starts from an empty cache, so the sizes checked below count only what this test's own calls
    // store.
    curve->ClearDiscountFactorCache();
    EXPECT_EQ(curve->DiscountFactor(0.5, 0.5), 1.0);
    // 2025-01-04 is a Saturday: the last step runs Friday to Saturday and the result is not kept.
    EXPECT_NEAR(curve->DiscountFactor(Date(3, 1, 2025), Date(4, 1, 2025)), 1.0 / (1.0 + 0.04 / 365.0), 1e-15);
    EXPECT_EQ(curve->DiscountFactorCacheSize(), 0u);
    // 10 January 2025 is a Friday, a business day, so this factor is kept and the count rises from
    // 0 to 1.
    const double shorter = curve->DiscountFactor(Date(3, 1, 2025), Date(10, 1, 2025));
    EXPECT_EQ(curve->DiscountFactorCacheSize(), 1u);
    const double longer = curve->DiscountFactor(Date(3, 1, 2025), Date(17, 1, 2025));
    // The longer factor must equal the shorter one times the factor of the second week, whether it
    // was continued from the stored value or computed in full.
    EXPECT_NEAR(longer, shorter * curve->DiscountFactor(Date(10, 1, 2025), Date(17, 1, 2025)), 1e-15);
    // Backward: the growth factor.
    EXPECT_NEAR(curve->DiscountFactor(Date(6, 1, 2025), Date(3, 1, 2025)), 1.0 + 3.0 * 0.04 / 365.0, 1e-15);
    // At time zero the formula -ln(DF) / t would be 0 / 0, so the curve has to return a plain 0
    // there.
    EXPECT_EQ(curve->InterpolatedValue(0.0), 0.0);
    const double t = 100.0 / 365.0;
    EXPECT_NEAR(curve->InterpolatedValue(t), -std::log(curve->DiscountFactor(t)) / t, 1e-15);
    // A plain clone starts without discount factors and answers the same.
    const auto clone = boost::dynamic_pointer_cast<OvernightRateCurve>(curve->cloneCurve());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->DiscountFactorCacheSize(), 0u);
    EXPECT_EQ(clone->m_variables, curve->m_variables);
    // Compared exactly, not within a tolerance: equal variables must lead through the same
    // arithmetic to the same double.
    EXPECT_EQ(clone->DiscountFactor(Date(3, 1, 2025), Date(10, 1, 2025)), shorter);
    // The clone's estimation curve must be the clone itself. If it still pointed at the source
    // curve, the clone would take values from another object. The cast gives both sides the same
    // pointer type.
    EXPECT_EQ(clone->m_estimationCurve1.get(), static_cast<YieldCurve*>(clone.get()));
}

TEST(OvernightRateCurve, OverridesReplaceShiftOrScaleTheRateAtTheirTimeOnly) {
    CurveSettings settings;
    // The same doubles serve as override keys and as query times below, so looking them up does
    // not depend on rounding a date to a time.
    const double t1 = 10.0 / 365.0, t2 = 20.0 / 365.0, t3 = 30.0 / 365.0;
    // Each entry maps a time to a value and a kind. On the 4 % curve kind 1 replaces (0.05), kind
    // 2 adds (0.04 + 0.01 = 0.05) and kind 3 multiplies (0.04 * 2 = 0.08); kind 7 is none of these
    // and leaves 0.04.
    settings.overrides = {{t1, {0.05, 1}}, {t2, {0.01, 2}}, {t3, {2.0, 3}}, {40.0 / 365.0, {9.0, 7}}};
    const auto curve = flatCurve(0.04, weekendOnly(), settings);
    // An override changes the rate at one time inside a segment, so the segment no longer has a
    // single rate to compound with.
    EXPECT_FALSE(curve->m_useFastMethodForDFs);
    EXPECT_EQ(curve->OvernightRate(t1), 0.05);
    EXPECT_NEAR(curve->OvernightRate(t1 + 1.0 / 365.0), 0.04, 1e-12);
    EXPECT_NEAR(curve->OvernightRate(t2), 0.05, 1e-12);
    EXPECT_NEAR(curve->OvernightRate(t3), 0.08, 1e-12);
    EXPECT_NEAR(curve->OvernightRate(40.0 / 365.0), 0.04, 1e-12);
}

TEST(OvernightRateCurve, ContinuousRatesAndDiscountFactorsSolveTheSameLadder) {
    const auto calendar = weekendOnly();
    for (int variable : {1, 2}) {
        const CalibrationSetPtr set = oisLadder(*calendar, {"3M", "1Y", "2Y"}, 0.03);
        CurveSettings settings;
        settings.variable = variable;
        // Method 2 is set because the default, flat interpolation is refused for discount factors;
        // see the FlatDiscountFactors case.
        settings.interpolation = {2};
        const auto curve = makeCurve(referenceDate(), set, calendar, settings);
        const YieldCurvePtr c = curve->m_selfPtr;
        for (const auto& swap : set->m_overnightIndexSwaps)
            EXPECT_NEAR(swap->NPV(c, c, c, c, 1.0), 0.0, 1e-6) << variable << " " << swap->Label();
        EXPECT_FALSE(curve->m_useFastMethodForDFs);
        if (variable == 1) {
            // On continuous rates the first two pillar values are held equal.
            EXPECT_EQ(curve->m_variables[0], curve->m_variables[1]);
        }
        EXPECT_TRUE(std::isfinite(curve->OvernightRate(Date(10, 3, 2025))));
    }
}

TEST(OvernightRateCurve, PastFixingsBecomeLeadingPillars) {
    CurveSettings settings;
    // The repeated 31 December carries the same value both times and is merged, which leaves two
    // fixings. The same date with two different values is refused, as the RepeatedFixing case
    // shows.
    settings.fixingDates = {Date(30, 12, 2024), Date(31, 12, 2024), Date(31, 12, 2024)};
    settings.fixingValues = {0.05, 0.06, 0.06};
    const auto curve = flatCurve(0.04, weekendOnly(), settings);
    // The offset counts the leading fixing pillars: indices 0 and 1 hold past fixings, and the
    // fitted values start at index 2.
    EXPECT_EQ(curve->m_interpolationOffset, 2);
    EXPECT_EQ(curve->m_dates[0], Date(30, 12, 2024));
    EXPECT_EQ(curve->m_variables[1], 0.06);
    EXPECT_NEAR(curve->OvernightRate(Date(3, 1, 2025)), 0.04, 1e-12);

    // Growth factors to the reference date for discount factors: 2024-12-31 to 2025-01-02 at 6 %
    // (two one-day steps), then 2024-12-30 to -31 at 5 %.
    settings.variable = 2;
    settings.interpolation = {2};
    const auto factors = flatCurve(0.04, weekendOnly(), settings);
    // 1 January counts as a business day on this calendar but has no fixing of its own, so the 6 %
    // of 31 December applies to both one-day steps.
    const double g31 = (1.0 + 0.06 / 365.0) * (1.0 + 0.06 / 365.0);
    EXPECT_NEAR(factors->m_variables[1], g31, 1e-15);
    // Factors before the reference date are chained backwards and exceed 1: the earlier pillar
    // takes the growth from 31 December and adds its own day at 5 %.
    EXPECT_NEAR(factors->m_variables[0], g31 * (1.0 + 0.05 / 365.0), 1e-15);
}

namespace {

// One refused input: change spoils an otherwise valid setup, and message is the exact text
// expected. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct BadCurveCase {
    const char* name;
    // The pointers are passed by reference so that a case can reset or replace the whole set or
    // calendar, not just alter its contents.
    std::function<void(CurveSettings&, CalibrationSetPtr&, boost::shared_ptr<Calendar>&)> change;
    std::string message;
};

class BadCurveInput : public ::testing::TestWithParam<BadCurveCase> {};

} // namespace

TEST_P(BadCurveInput, IsRefusedWithItsText) {
    const auto calendar0 = weekendOnly();
    CalibrationSetPtr set = oisLadder(*calendar0, {"1M", "1Y"}, 0.03);
    // A second pointer, which a case may reset. The set has already been built with calendar0, so
    // a missing calendar first matters inside makeCurve.
    boost::shared_ptr<Calendar> calendar = calendar0;
    CurveSettings settings;
    GetParam().change(settings, set, calendar);
    EXPECT_EQ(thrownText([&] { makeCurve(referenceDate(), set, calendar, settings); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCurveInput,
    ::testing::Values(
        BadCurveCase{"NoSet", [](CurveSettings&, CalibrationSetPtr& s, auto&) { s.reset(); },
                     "Invalid calibration set for OvernightRateCurve"},
        BadCurveCase{"BillsOnly",
                     [](CurveSettings&, CalibrationSetPtr& s, auto&) {
                         // A set that holds only a Diro is refused with the same text as no set at
                         // all.
                         s = boost::make_shared<CalibrationSet>();
                         s->add(boost::make_shared<Diro>(DayCounter(DayCounter::Act360), referenceDate(),
                                                         Date(2, 4, 2025), 0.03));
                     },
                     "Invalid calibration set for OvernightRateCurve"},
        BadCurveCase{"ActActISDA", [](CurveSettings& c, auto&, auto&) { c.dayCount = DayCounter(); },
                     "Calendar and Day Count inputs to the curve must be set"},
        BadCurveCase{"NoCalendar", [](CurveSettings&, auto&, boost::shared_ptr<Calendar>& k) { k.reset(); },
                     "Calendar and Day Count inputs to the curve must be set"},
        BadCurveCase{"RepeatedFixing",
                     [](CurveSettings& c, auto&, auto&) {
                         c.fixingDates = {Date(30, 12, 2024), Date(30, 12, 2024)};
                         c.fixingValues = {0.01, 0.02};
                     },
                     "At least one fixing date is repeated, please ensure that they are distinct."},
        BadCurveCase{"FixingOnReference",
                     [](CurveSettings& c, auto&, auto&) {
                         // Tests the boundary: a fixing on the reference date itself is already
                         // too late, so fixings must lie strictly before it.
                         c.fixingDates = {referenceDate()};
                         c.fixingValues = {0.01};
                     },
                     "A fixing has been provided for a date that is on or after the reference date."},
        BadCurveCase{"FewerFixingValues",
                     [](CurveSettings& c, auto&, auto&) { c.fixingDates = {Date(30, 12, 2024)}; },
                     "The overnight-rate curve has 1 fixing dates but only 0 fixing values"},
        BadCurveCase{"NoMethods", [](CurveSettings& c, auto&, auto&) { c.interpolation.clear(); },
                     "The overnight-rate curve needs at least one interpolation method"},
        BadCurveCase{"FlatDiscountFactors", [](CurveSettings& c, auto&, auto&) { c.variable = 2; },
                     "Using flat interpolation on discount factors produces irregular overnight rates."},
        BadCurveCase{"MeetingsOnZeroRates",
                     [](CurveSettings& c, auto&, auto&) {
                         c.method = 1;
                         c.meetings = {Date(5, 2, 2025)};
                         c.variable = 1;
                         // Continuous rates with method 2 solve in the ladder test above, so it is
                         // the meeting method that causes the refusal here.
                         c.interpolation = {2};
                     },
                     "Break Point Selection Methods 1, 3, 4 and 5 can only be use with OVERNIGHTRATES at this point."},
        BadCurveCase{"MethodSeven", [](CurveSettings& c, auto&, auto&) { c.method = 7; c.meetings = {Date(5, 2, 2025)}; },
                     "Break point selection method must be an integer between 1 and 6 (inclusive)."},
        BadCurveCase{"OtherVariable", [](CurveSettings& c, auto&, auto&) { c.variable = 3; },
                     "Interpolated variable must be overnight rates, continuous rates or discount factors."},
        BadCurveCase{"NoMeetingTable", [](CurveSettings& c, auto&, auto&) { c.method = 1; },
                     "Central bank rate announcement dates not coded for this currency yet"},
        BadCurveCase{"TwoCurrencies",
                     [](CurveSettings&, CalibrationSetPtr& s, auto&) {
                         OisTerms terms;
                         terms.start = referenceDate();
                         terms.end = Date(2, 7, 2025);
                         terms.currency = "EUR";
                         s->add(makeOis(terms, Calendar()));
                     },
                     "All of the instruments must have the same currency"},
        BadCurveCase{"NaNQuote",
                     [](CurveSettings&, CalibrationSetPtr& s, auto&) {
                         // Index 1 is the 1Y swap of the 1M and 1Y ladder, which is why the
                         // message names '1Y'. The quote is spoiled after the swap is built, so
                         // the curve has to detect it.
                         s->m_overnightIndexSwaps[1]->m_fixedRate = std::nan("");
                     },
                     "The quote of calibration instrument '1Y' (OvernightIndexSwap) is not finite: nan"},
        // The one-period 1Y swap fairs at (1 / DF - 1) / tau > -1 / tau (about -98.6 %) for any
        // positive discount factor: no admissible overnight rate reprices -5000 %.
        BadCurveCase{"Unsolvable",
                     [](CurveSettings&, CalibrationSetPtr& s, auto&) {
                         s->m_overnightIndexSwaps[1]->m_fixedRate = -50.0;
                     },
                     "The curve build process has failed. Check your choice of Calibration Instruments and "
                     "Switch Date(s). No pillar values reprice calibration instrument '1Y' (OvernightIndexSwap)."}),
    [](const ::testing::TestParamInfo<BadCurveCase>& info) { return std::string(info.param.name); });

TEST(OvernightRateCurve, LagToEffectiveDateFollowsTheCurrency) {
    const auto calendar = weekendOnly();
    for (const auto& [currency, lag] : std::vector<std::pair<std::string, int>>{{"EUR", 4}, {"AUD", 1}, {"USD", 0}}) {
        auto set = boost::make_shared<CalibrationSet>();
        OisTerms terms;
        terms.start = referenceDate();
        terms.end = Date(2, 7, 2025);
        terms.currency = currency;
        set->add(makeOis(terms, *calendar));
        // No currency is passed to the curve; it takes both its currency and its lag from the swap
        // in the set.
        const auto curve = makeCurve(referenceDate(), set, calendar);
        EXPECT_EQ(curve->m_lagToEffectiveDate, lag) << currency;
        EXPECT_EQ(curve->m_currency, currency);
    }
    // Overnight rates take no part in the currency: the set's only currency is that of its swap.
    EXPECT_EQ(flatCurve(0.04, calendar)->m_currency, "");
    // Without switch dates the switch date is a year on and there is no switch-back date.
    const auto curve = flatCurve(0.04, calendar);
    EXPECT_EQ(curve->m_switchDate, Date(2, 1, 2026));
    EXPECT_TRUE(curve->m_switchBackDate.IsNull());
    const ReportTable report = curve->Report();
    EXPECT_EQ(report.size(), 3u);
    // The report's date table has one row per pillar. Its key, number included, is part of what
    // callers rely on, since at() throws for an unknown key.
    EXPECT_EQ(report.at("1 - Dates").size(), curve->m_dates.size());
}

TEST(OvernightRateCurve, AudMeetingsAreTheFirstTuesdayOfEveryMonthButJanuary) {
    // The first Tuesday of January 2025, the 7th, is skipped, so a query from 2 January gives 4
    // February. The next check shows that the query date itself counts when it is a meeting.
    EXPECT_EQ(CentralBankMeetingDate("AUD", Date(2, 1, 2025)), Date(4, 2, 2025));
    EXPECT_EQ(CentralBankMeetingDate("AUD", Date(4, 2, 2025)), Date(4, 2, 2025));
    EXPECT_EQ(CentralBankMeetingDate("AUD", Date(5, 2, 2025)), Date(4, 3, 2025));
    EXPECT_EQ(CentralBankMeetingDate("AUD", Date(2, 12, 2025)), Date(2, 12, 2025));
    // The search crosses the year end and again skips January: 6 January 2026 is passed over for 3
    // February.
    EXPECT_EQ(CentralBankMeetingDate("AUD", Date(3, 12, 2025)), Date(3, 2, 2026));
    // Registered out of order on purpose; the query below must still find the next date. The table
    // is reached through free functions and outlasts the call, so the code is XTS, which ISO 4217
    // reserves for testing.
    RegisterCentralBankMeetingDates("XTS", {Date(10, 3, 2025), Date(10, 2, 2025)});
    EXPECT_EQ(CentralBankMeetingDate("XTS", Date(11, 2, 2025)), Date(10, 3, 2025));
    // After the last registered date the answer is a null date, not an error, so callers have to
    // check for it.
    EXPECT_TRUE(CentralBankMeetingDate("XTS", Date(11, 3, 2025)).IsNull());
}

TEST(OvernightRateCurve, StartingValuesWithoutSolvingAndRollRulesThatKeepTheDailyWalk) {
    const auto calendar = weekendOnly();
    CurveSettings settings;
    settings.doNotSolve = true;
    const auto unsolved = makeCurve(referenceDate(), oisLadder(*calendar, {"1M", "1Y"}, 0.03), calendar, settings);
    // Without solving, the variables keep their starting values: zero for overnight rates, with
    // one pillar for each of the two swaps.
    EXPECT_EQ(unsolved->m_variables, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(unsolved->m_dates.size(), 2u);
    settings.variable = 2;
    settings.interpolation = {2};
    const auto factors = makeCurve(referenceDate(), oisLadder(*calendar, {"1M", "1Y"}, 0.03), calendar, settings);
    // Discount factors start at 1 and need one value more than there are swaps, because the
    // reference date is a pillar of its own.
    EXPECT_EQ(factors->m_variables, (std::vector<double>{1.0, 1.0, 1.0}));

    // A swap on unadjusted dates may end on a day off: the curve compounds day by day.
    CalibrationSetPtr set = oisLadder(*calendar, {"1M", "1Y"}, 0.03);
    // oisLadder has already rolled this swap's end to a business day, so it is the changed rule
    // that turns the fast method off.
    set->m_overnightIndexSwaps[0]->m_adjusterRule = Actual;
    EXPECT_FALSE(makeCurve(referenceDate(), set, calendar)->m_useFastMethodForDFs);
}

TEST(OvernightRateCurve, SmoothedSectionOfMoreThanAThousandPillarsIsRefused) {
    const auto calendar = weekendOnly();
    auto set = boost::make_shared<CalibrationSet>();
    set->add(boost::make_shared<kez::OvernightRate>(DayCounter(DayCounter::Act360), referenceDate(), Date(3, 1, 2025),
                                                    0.03));
    for (const auto& [end, tenor] : std::vector<std::pair<Date, std::string>>{{Date(9, 1, 2025), "1W"},
                                                                              {Date(2, 1, 2030), "5Y"}}) {
        OisTerms terms;
        terms.start = referenceDate();
        terms.end = end;
        terms.tenor = tenor;
        set->add(makeOis(terms, *calendar));
    }
    CurveSettings settings;
    settings.method = 5;
    // One meeting on each of 1500 consecutive calendar days, weekends included, offers far more
    // candidate pillars than the limit of 1000.
    for (int k = 1; k <= 1500; ++k) settings.meetings.push_back(referenceDate() + k);
    // The early switch date leaves nearly the whole five years to the smoothed section, which
    // pushes its pillar count over the limit.
    settings.switchDates = {Date(4, 1, 2025)};
    EXPECT_EQ(errorMessage([&] { makeCurve(referenceDate(), set, calendar, settings); }),
              "The smoothed section of the overnight-rate curve would need more than 1000 pillars; choose a later "
              "switch date or an earlier switch-back date");
}

TEST(OvernightRateCurve, NegativeRatesAndTheLastDatesOfTheCalendarRange) {
    const auto calendar = weekendOnly();
    for (const Date& reference : {referenceDate(), calendar->Adjust(Date(2, 1, 2199), Following)}) {
        auto set = boost::make_shared<CalibrationSet>();
        const std::pair<Date, double> swaps[] = {{reference + 91, -0.0050}, {Date(31, 12, reference.Year()), -0.0065}};
        for (const auto& [end, rate] : swaps) {
            OisTerms terms;
            terms.start = reference;
            // Preceding keeps the end on or before 31 December. Following could carry it into the
            // next year, which for the second reference date would be 2200.
            terms.end = calendar->Adjust(end, Preceding);
            terms.rate = rate;
            terms.periodMonths = 0;
            set->add(makeOis(terms, *calendar));
        }
        const auto curve = makeCurve(reference, set, calendar);
        const YieldCurvePtr c = curve->m_selfPtr;
        for (const auto& swap : set->m_overnightIndexSwaps) {
            EXPECT_NEAR(swap->NPV(c, c, c, c, 1.0), 0.0, 1e-6) << reference.ToISOString();
            EXPECT_NEAR(swap->FairValue(c, c, c, c, 1.0), swap->m_fixedRate, 1e-12);
        }
        // Negative rates make growth fall below 1 and the factor rise above it: for 2025, 1 / (1 -
        // 0.0065 * 363 / 360) is about 1.0066.
        EXPECT_GT(curve->DiscountFactor(Date(31, 12, reference.Year())), 1.0);
        // Day 200 lies between the two swap ends. The first 91 days cost only 0.50 %, so the rest
        // must run below the 0.65 % average, at about -0.70 %.
        EXPECT_LT(curve->OvernightRate(reference + 200), 0.0);
    }
}

}  // namespace overnight_curve_test
}  // namespace
