/*
 * Checks inflation index curves and the two swaps priced from them against values that can be
 * worked out by hand. Curve tests start from a valid IndexTerms, change the settings under test
 * and call build(), so a failure points to those settings. Swap tests take their index from
 * flatIndexCurve() or yearOnYearIndex() and discount on flat zero curves, which gives every
 * expected rate and value a closed form. A swap's m_swapRate is rewritten between calls, so the
 * order of statements inside those tests matters. The closing tests cover how a calibration set
 * stores and clones the swaps, and what the common base answers by itself.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "kez/curves/InflationCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/swaps/PeriodOnPeriodInflationSwap.hpp"
#include "kez/swaps/ZeroCouponInflationSwap.hpp"
#include "support/Expect.hpp"
#include "swaps/LegFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace inflation_swap_test {

using namespace kez_test;
using kez::InflationCurve;
using kez::InflationCurvePtr;
using kez::InflationSeasonality;
using kez::PeriodOnPeriodInflationSwap;
using kez::ZeroCouponInflationSwap;

namespace {

const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The settings of an index curve; build() makes the curve from them.
struct IndexTerms {
    // The default dates run in order: previous fixing (15 November), base (15 December), reference
    // (20 December), first table fixing (15 January). The levels 99, 99.5, 100 and 103 all differ,
    // so a wrong lookup shows up as a wrong number.
    kez::Date reference = ymd(2024, 12, 20);
    kez::Date previousFixing = ymd(2024, 11, 15);
    double previousIndex = 99.0;
    kez::Date base = ymd(2024, 12, 15);
    double baseIndex = 99.5;
    kez::Period lag{0, kez::Months};
    kez::Frequency frequency = kez::Monthly;
    // Compared with the reference date: the lag applies while the reference date is before lagEnd,
    // and is dropped once lagEnd has passed. With the default-constructed date the lag stays in
    // force.
    kez::Date lagEnd;
    // Tells how pillarValues are to be read, from 15 to 19; with 19 they are index levels
    // themselves. A number outside that range is rejected even when the fixing table is in use.
    int variable = 19;
    InflationSeasonality seasonality;
    // Chooses the source of index levels: the fixing table when true, the pillars when false. The
    // chosen source must be filled, with two fixings or one pillar at least. The pillar lists
    // start empty, so a test that clears this flag has to fill them too.
    bool useFixings = true;
    bool endOfMonth = false;
    std::vector<kez::Date> fixingDates{ymd(2025, 1, 15), ymd(2025, 4, 15)};
    std::vector<double> fixingValues{100.0, 103.0};
    std::vector<kez::Date> pillarDates;
    std::vector<double> pillarValues;

    // Makes a new curve on each call, so a test can change one field and build again to get the
    // next variant.
    InflationCurve build() const {
        return InflationCurve(reference, previousFixing, previousIndex, base, baseIndex, lag, frequency, kAct365,
                              lagEnd, variable, seasonality, useFixings, kAct365, endOfMonth, fixingDates,
                              fixingValues, pillarDates, pillarValues, 2);
    }
    InflationCurvePtr ptr() const { return boost::make_shared<InflationCurve>(build()); }
};

} // namespace

TEST(InflationCurve, IndexLevelFromTheFixingTable) {
    const IndexTerms terms;
    const InflationCurve curve = terms.build();
    // Two months of three of the January-to-April growth: 100 x 1.03^(2/3).
    EXPECT_NEAR(curve.IndexLevel(ymd(2025, 3, 15)), 101.99013104567814, 1e-12);
    EXPECT_NEAR(curve.IndexLevel(ymd(2025, 3, 15)), 100.0 * std::pow(1.03, 2.0 / 3.0), 1e-12);
    // The base date and the previous fixing date return their stored levels exactly, hence
    // EXPECT_EQ; only levels computed with a power need a tolerance.
    EXPECT_EQ(curve.IndexLevel(terms.base), terms.baseIndex);
    EXPECT_EQ(curve.IndexLevel(terms.previousFixing), terms.previousIndex);
    EXPECT_EQ(curve.IndexLevel(ymd(2025, 9, 1)), 103.0); // after the last fixing: no growth
    EXPECT_NEAR(curve.IndexLevel(ymd(2025, 4, 15)), 103.0, 1e-12);
}

TEST(InflationCurve, SeasonalityOfBothModes) {
    IndexTerms terms;
    // The values are indexed from zero, so March is 2. In this mode the month's value multiplies
    // the finished level once: 101.990 x 1.01 = 103.010.
    terms.seasonality.values[2] = 1.01; // March
    EXPECT_NEAR(terms.build().IndexLevel(ymd(2025, 3, 15)), 100.0 * std::pow(1.03, 2.0 / 3.0) * 1.01, 1e-12);

    terms.seasonality.mode = 0;
    // In additive mode the neutral value is 0, not 1, so every month has to be cleared before
    // February is set. A month left at 1 would add 100 % to that month's growth.
    terms.seasonality.values.fill(0.0);
    terms.seasonality.values[1] = 0.001; // February
    const InflationCurve additive = terms.build();
    // The monthly growth that compounds to 3 % over the three months between the fixings, about
    // 0.990 %.
    const double g = std::pow(1.03, 1.0 / 3.0) - 1.0;
    // Less than a month after the January fixing: the fixing itself.
    EXPECT_EQ(additive.IndexLevel(ymd(2025, 2, 14)), 100.0);
    // Additive growth is built month by month, each month adding its own value to g. February
    // gives 100 x (1 + 0.009902 + 0.001) = 101.090, and March, whose value is 0, multiplies that
    // by 1.009902 to give 102.091. The five days after 15 March add nothing, since only whole
    // months count.
    EXPECT_NEAR(additive.IndexLevel(ymd(2025, 2, 15)), 100.0 * (1.0 + g + 0.001), 1e-12);
    EXPECT_NEAR(additive.IndexLevel(ymd(2025, 3, 20)), 100.0 * (1.0 + g + 0.001) * (1.0 + g), 1e-12);
}

TEST(InflationCurve, IndexLevelFromCurveValuesByVariable) {
    IndexTerms terms;
    terms.useFixings = false;
    terms.pillarDates = {ymd(2026, 12, 15), ymd(2029, 12, 15)};
    const kez::Date date = ymd(2027, 12, 15);
    // From 2024-12-15 to 2027-12-15 there are 1095 days with no 29 February among them, so T is
    // exactly 3.
    const double T = (date - terms.base) / 365.0;
    struct Case {
        int variable;
        double v;
        double expected;
    };
    // With T = 3, variables 15 and 16 compound yearly, 99.5 x 1.02^3 = 105.590, and 17 and 18
    // compound continuously, 99.5 x exp(0.06) = 105.653. Variable 19 returns the pillar level
    // without using the base index.
    for (const Case& c : {Case{15, 0.02, 99.5 * std::pow(1.02, T)}, Case{16, 0.02 * T, 99.5 * std::pow(1.02, T)},
                          Case{17, 0.02, 99.5 * std::exp(0.02 * T)}, Case{18, 0.02 * T, 99.5 * std::exp(0.02 * T)},
                          Case{19, 104.0, 104.0}}) {
        SCOPED_TRACE(c.variable);
        terms.variable = c.variable;
        // Variables 16 and 18 are rates times time: a line through the origin keeps the rate 2 %.
        const bool timesTime = c.variable == 16 || c.variable == 18;
        // The pillars lie 730 and 1826 days after the base date, so rate times time is 0.04 and
        // about 0.10006 there. The queried date lies between them, where the straight line gives
        // 0.02 x 3 = 0.06.
        terms.pillarValues = {timesTime ? 0.02 * (terms.pillarDates[0] - terms.base) / 365.0 : c.v,
                              timesTime ? 0.02 * (terms.pillarDates[1] - terms.base) / 365.0 : c.v};
        EXPECT_NEAR(terms.build().IndexLevel(date), c.expected, 1e-10);
    }
}

TEST(InflationCurve, ObservationDates) {
    IndexTerms terms;
    terms.lag = kez::Period(3, kez::Months);
    // The day of the queried date plays no part: July less three months is April, and the day is
    // the fixing day, 15.
    EXPECT_EQ(terms.build().IndexObservationDate(ymd(2025, 7, 2)), ymd(2025, 4, 15));

    terms.frequency = kez::Quarterly;
    terms.lagEnd = ymd(2030, 1, 1); // the reference date is before it: the lag applies
    // The month first goes back to the last quarter month, May to March, and then the lag of three
    // months leads to December 2024.
    EXPECT_EQ(terms.build().IndexObservationDate(ymd(2025, 5, 20)), ymd(2024, 12, 15));
    terms.lagEnd = ymd(2020, 1, 1);
    EXPECT_EQ(terms.build().IndexObservationDate(ymd(2025, 5, 20)), ymd(2025, 3, 15));

    terms.endOfMonth = true;
    for (const kez::Date& d : {ymd(2025, 5, 20), ymd(2025, 2, 1), ymd(2024, 2, 29), ymd(2025, 12, 31)})
        EXPECT_TRUE(terms.build().IndexObservationDate(d).IsEndOfMonth()) << d.ToISOString();
    // The end-of-month flag replaces the fixing day 15 by the last day of the observed month. The
    // lag is still off here, because lagEnd remains in 2020.
    EXPECT_EQ(terms.build().IndexObservationDate(ymd(2025, 5, 20)), ymd(2025, 3, 31));
}

TEST(InflationCurve, ObservationDatesStepLikeDateAdvance) {
    // A fixing day of 31 is kept within each month passed, as month steps of Date::Advance do.
    IndexTerms terms;
    terms.previousFixing = ymd(2024, 10, 31);
    terms.lag = kez::Period(1, kez::Years);
    const InflationCurve monthly = terms.build();
    terms.frequency = kez::Quarterly;
    terms.lag = kez::Period(2, kez::Months);
    terms.lagEnd = ymd(2030, 1, 1);
    const InflationCurve quarterly = terms.build();
    // Steps of 11 days reach every month of the two years, including February 2028 with its 29
    // days.
    for (kez::Date d = ymd(2027, 1, 1); d < ymd(2029, 1, 1); d += 11) {
        // The fixing day 31 cut to the length of the month of d, for example 29 February 2028,
        // from which one year back is 28 February 2027.
        const kez::Date own(std::min(31, d.EndOfMonth().DayOfMonth()), d.Month(), d.Year());
        EXPECT_EQ(monthly.IndexObservationDate(d), own.Advance(-1, kez::Years)) << d.ToISOString();
        // Single steps matter, because a day cut in a short month stays cut. From 31 May 2027 the
        // path is 30 April, then 30 March, and two months of lag give 30 January; a direct jump to
        // March would have kept the 31.
        kez::Date q = own;
        while (q.Month() % 3 != 0)
            q = q.Advance(-1, kez::Months);
        EXPECT_EQ(quarterly.IndexObservationDate(d), q.Advance(-2, kez::Months)) << d.ToISOString();
    }
}

TEST(InflationCurve, BadSettingsRaise) {
    struct Case {
        const char* what;
        void (*spoil)(IndexTerms&);
        const char* message;
    };
    const Case cases[] = {
        {"variable", [](IndexTerms& t) { t.variable = 14; }, "InflationCurve: the inflation variable must be 15 to 19, not 14"},
        {"mode", [](IndexTerms& t) { t.seasonality.mode = 2; }, "InflationCurve: the seasonality mode must be 0 or 1, not 2"},
        {"season NaN", [](IndexTerms& t) { t.seasonality.values[4] = kNaN; }, "InflationCurve: invalid seasonality value nan"},
        {"frequency", [](IndexTerms& t) { t.frequency = kez::Fourweekly; }, "InflationCurve: the publication frequency must divide 12, not 13"},
        {"one fixing", [](IndexTerms& t) { t.fixingDates.pop_back(); t.fixingValues.pop_back(); },
         "InflationCurve: the fixing table needs two index fixings at least"},
        {"same month", [](IndexTerms& t) { t.fixingDates[1] = ymd(2025, 1, 30); },
         "InflationCurve: index fixing dates must ascend in distinct months (position 1)"},
        {"descending", [](IndexTerms& t) { t.fixingDates[1] = ymd(2024, 10, 15); },
         "InflationCurve: index fixing dates must ascend in distinct months (position 1)"},
        {"sizes", [](IndexTerms& t) { t.fixingValues.push_back(104.0); },
         "InflationCurve: 2 index fixing dates but 3 index fixing values"},
        {"fixing NaN", [](IndexTerms& t) { t.fixingValues[0] = kNaN; },
         "InflationCurve: invalid index fixing value nan at position 0"},
        {"base NaN", [](IndexTerms& t) { t.baseIndex = kNaN; }, "InflationCurve: invalid base index level nan"},
        {"no pillars", [](IndexTerms& t) { t.useFixings = false; }, "InflationCurve: the curve values need one pillar at least"},
    };
    // Fresh terms for every case keep one spoiled setting from hiding the next, and the full
    // message is compared, including the offending value or position.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IndexTerms terms;
        c.spoil(terms);
        EXPECT_EQ(errorMessage([&] { terms.build(); }), c.message);
    }
    // A curve made for a reader to fill answers with an error until it is filled.
    EXPECT_EQ(errorMessage([] { InflationCurve().IndexLevel(ymd(2025, 1, 1)); }),
              "InflationCurve: the curve has no values");
}

namespace {

// A curve whose index stands at 110 on every date after the base date.
InflationCurvePtr flatIndexCurve(double level) {
    // The variable stays 19, so the single pillar value is the index level itself and is held at
    // dates before and after the pillar.
    IndexTerms terms;
    terms.useFixings = false;
    terms.pillarDates = {ymd(2026, 12, 15)};
    terms.pillarValues = {level};
    return terms.ptr();
}

// The index starts from the swap's own base of 100, not the curve's 99.5, and the year fraction is
// exactly 5. An index at 110 therefore means growth of 10 % and a fair rate of 1.1^(1/5) - 1,
// about 1.924 %.
ZeroCouponInflationSwap fiveYearZeroCoupon(double rate) {
    return ZeroCouponInflationSwap(kez::Period("5Y"), ymd(2025, 1, 15), ymd(2025, 1, 15), ymd(2030, 1, 15), rate,
                                   100.0, kAct365, kAct365, ymd(2029, 10, 15), 5.0);
}

} // namespace

TEST(ZeroCouponInflationSwap, FairRateAndValue) {
    const InflationCurvePtr index = flatIndexCurve(110.0);
    ZeroCouponInflationSwap swap = fiveYearZeroCoupon(0.0);
    const double fair = std::pow(1.1, 0.2) - 1.0;
    for (double z : {-0.01, 0.0, 0.05}) {
        const kez::YieldCurvePtr discount = flatCurvePtr(ymd(2025, 1, 15), z);
        // Both legs pay once on the same date, so the discount factor cancels and the fair rate is
        // the same for each z. The three-curve form with a null last curve must agree.
        EXPECT_NEAR(swap.InflationFairRate(index, discount), 0.019244876491456564, 1e-15);
        EXPECT_NEAR(swap.InflationFairRate(index, discount, kez::YieldCurvePtr()), fair, 1e-15);
    }
    swap.m_swapRate = fair;
    for (double z : {-0.01, 0.0, 0.05})
        EXPECT_NEAR(swap.InflationNPV(index, flatCurvePtr(ymd(2025, 1, 15), z)), 0.0, 1e-14);
    // At 3 %: DF x ((1.03^5 - 1) - (1.10 - 1)).
    swap.m_swapRate = 0.03;
    // The value is fixed less inflation, per unit of notional. There are 1826 days to maturity, so
    // DF = exp(-0.02 x 1826 / 365) = 0.9048, and 0.9048 x (1.159274 - 1.1) = 0.0536.
    const double df = flatDf(0.02, ymd(2025, 1, 15), ymd(2030, 1, 15));
    EXPECT_NEAR(swap.InflationNPV(index, flatCurvePtr(ymd(2025, 1, 15), 0.02)), df * (std::pow(1.03, 5) - 1.1), 1e-14);
    EXPECT_EQ(errorMessage([&] { swap.InflationNPV(InflationCurvePtr(), flatCurvePtr(ymd(2025, 1, 15), 0.0)); }),
              "The index curve is empty");
}

TEST(ZeroCouponInflationSwap, InstrumentAnswers) {
    ZeroCouponInflationSwap swap = fiveYearZeroCoupon(0.025);
    EXPECT_EQ(swap.MarketRate(), 0.025);
    swap.Bump(0.0001);
    // The expected rate is written as the same sum that Bump makes, so the exact comparison is not
    // upset by rounding.
    EXPECT_EQ(swap.MarketRate(), 0.025 + 0.0001);
    EXPECT_EQ(swap.FixingDate(), ymd(2029, 10, 15));
    EXPECT_EQ(swap.StartDate(), ymd(2025, 1, 15));
    EXPECT_EQ(swap.EndDate(), ymd(2030, 1, 15));
    EXPECT_EQ(swap.Label(), "5Y");
    EXPECT_EQ(swap.className(true), "ZeroCouponInflationSwap");
    EXPECT_EQ(swap.className(false), "class kez::ZeroCouponInflationSwap");
    const kez::YieldCurvePtr curve = flatCurvePtr(ymd(2025, 1, 15), 0.0);
    EXPECT_EQ(bareText([&] { swap.Price(curve, curve, curve, curve, 1.0); }), "Not working here");
    kez::WrittenObjectList list;
    EXPECT_EQ(bareText([&] { swap.toPtree(list); }), "Function not implemented for this class");
    EXPECT_EQ(errorMessage([&] {
                  ZeroCouponInflationSwap(kez::Period("5Y"), ymd(2025, 1, 15), ymd(2025, 1, 15), ymd(2030, 1, 15),
                                          kNaN, 100.0, kAct365, kAct365, ymd(2029, 10, 15), 5.0);
              }),
              "InflationSwap: invalid swap rate nan");
    // The base index divides the index level in the growth, so zero is refused at construction.
    EXPECT_EQ(errorMessage([&] {
                  ZeroCouponInflationSwap(kez::Period("5Y"), ymd(2025, 1, 15), ymd(2025, 1, 15), ymd(2030, 1, 15),
                                          0.02, 0.0, kAct365, kAct365, ymd(2029, 10, 15), 5.0);
              }),
              "ZeroCouponInflationSwap: invalid base index 0");
    // Default construction leaves no member without a value.
    const ZeroCouponInflationSwap blank;
    EXPECT_EQ(blank.m_swapRate, 0.0);
    EXPECT_EQ(blank.m_baseIndex, 0.0);
    EXPECT_EQ(blank.m_yearFraction, 0.0);
    EXPECT_TRUE(blank.m_terminationDate.IsNull());
}

namespace {

// An index at 100 on 2025-01-15 and 102 on 2026-01-15, observed without lag.
InflationCurvePtr yearOnYearIndex() {
    IndexTerms terms;
    terms.fixingDates = {ymd(2025, 1, 15), ymd(2026, 1, 15)};
    terms.fixingValues = {100.0, 102.0};
    return terms.ptr();
}

// Both schedules get the same dates, so each fixed period has an inflation period of equal length
// beside it.
PeriodOnPeriodInflationSwap periodSwap(double rate, const std::vector<kez::Date>& dates) {
    return PeriodOnPeriodInflationSwap(kez::Period("1Y"), ymd(2025, 1, 15), ymd(2024, 12, 15), ymd(2026, 1, 15), rate,
                                       kez::Calendar(), kAct365, kAct365, kez::Schedule(dates), kez::Schedule(dates));
}

} // namespace

TEST(PeriodOnPeriodInflationSwap, OnePeriodFairRateIsTheIndexGrowth) {
    // The fair rate is the growth 102 / 100 - 1, with no extra factor on the index ratio.
    PeriodOnPeriodInflationSwap swap = periodSwap(0.0, {ymd(2025, 1, 15), ymd(2026, 1, 15)});
    // The second pass asks for the fair rate while m_swapRate still holds 0.03 from the first,
    // which also shows that the fair rate does not depend on the swap's own rate.
    for (double z : {-0.005, 0.03}) {
        const kez::YieldCurvePtr discount = flatCurvePtr(ymd(2025, 1, 15), z);
        EXPECT_NEAR(swap.InflationFairRate(yearOnYearIndex(), discount), 0.02, 1e-14);
        swap.m_swapRate = 0.02;
        EXPECT_NEAR(swap.InflationNPV(yearOnYearIndex(), discount), 0.0, 1e-14);
        // At 3 %: one year of accrual paid on 2026-01-15 (a Thursday), (0.03 - 0.02) x DF.
        swap.m_swapRate = 0.03;
        EXPECT_NEAR(swap.InflationNPV(yearOnYearIndex(), discount, discount),
                    0.01 * flatDf(z, ymd(2025, 1, 15), ymd(2026, 1, 15)), 1e-14);
    }
}

TEST(PeriodOnPeriodInflationSwap, PeriodsAndPaymentDates) {
    const kez::YieldCurvePtr discount = flatCurvePtr(ymd(2025, 1, 15), 0.03);
    // A schedule of one date has no periods.
    EXPECT_EQ(periodSwap(0.02, {ymd(2026, 1, 15)}).InflationNPV(yearOnYearIndex(), discount), 0.0);
    // With no period left there is nothing to divide by, so the fair rate raises an error, whereas
    // the value above is simply 0.
    EXPECT_EQ(errorMessage([&] { periodSwap(0.02, {ymd(2026, 1, 15)}).InflationFairRate(yearOnYearIndex(), discount); }),
              "PeriodOnPeriodInflationSwap: no fixed period ends on or after the discount curve's date");
    // A period ending on Saturday 2025-03-15 pays on Monday 03-17 on a weekend calendar, and a
    // period ended before the curve's date is left out.
    const std::vector<kez::Date> dates{ymd(2024, 12, 15), ymd(2025, 1, 10), ymd(2025, 3, 15)};
    PeriodOnPeriodInflationSwap swap = periodSwap(0.04, dates);
    const InflationCurvePtr index = yearOnYearIndex();
    // Growth over the period is not annualised; the value multiplies it by the same accrual as the
    // fixed rate.
    const double growth = index->IndexLevel(ymd(2025, 3, 15)) / index->IndexLevel(ymd(2025, 1, 10)) - 1.0;
    // The accrual covers the whole period of 64 days, although it began before the curve's date,
    // and stops at the unadjusted Saturday. Only discounting uses the Monday, 61 days after the
    // curve's date.
    const double a = act365(ymd(2025, 1, 10), ymd(2025, 3, 15));
    EXPECT_NEAR(swap.InflationNPV(index, discount),
                a * flatDf(0.03, ymd(2025, 1, 15), ymd(2025, 3, 17)) * (0.04 - growth), 1e-15);
    EXPECT_NEAR(swap.InflationFairRate(index, discount), growth, 1e-15);
    EXPECT_EQ(bareText([&] { swap.FixingDate(); }), "Not implementing there");
    const PeriodOnPeriodInflationSwap blank;
    EXPECT_EQ(blank.m_swapRate, 0.0);
    EXPECT_EQ(blank.m_setting1, 0);
    EXPECT_EQ(blank.m_setting2, 0);
    EXPECT_EQ(errorMessage([&] { periodSwap(0.02, {ymd(2026, 1, 15), ymd(2025, 1, 15)}); }),
              "The fixed schedule dates must ascend (position 1)");
}

TEST(InflationSwaps, CalibrationSetHoldsAndClonesThem) {
    kez::CalibrationSet set;
    set.add(boost::make_shared<ZeroCouponInflationSwap>(fiveYearZeroCoupon(0.02)));
    set.add(boost::make_shared<PeriodOnPeriodInflationSwap>(periodSwap(0.02, {ymd(2025, 1, 15), ymd(2026, 1, 15)})));
    // ASSERT ends the test on a wrong size, so the element access further down cannot run past an
    // empty list.
    ASSERT_EQ(set.m_zcInflationSwapObjects.size(), 1u);
    ASSERT_EQ(set.m_ppInflationSwapObjects.size(), 1u);
    EXPECT_EQ(set.GetAllInstruments().size(), 2u);
    // With all four flags false the inflation swaps are not listed here, although
    // GetAllInstruments returns them.
    EXPECT_TRUE(set.InstrumentsByMaturity(false, false, false, false).empty());

    // The clone must own its instruments: bumping every one of them by 0.01 moves the copy to 0.03
    // and leaves the originals at 0.02.
    const auto copy = set.clone();
    ASSERT_EQ(copy->GetAllInstruments().size(), 2u);
    for (const auto& instrument : copy->GetAllInstruments())
        instrument->Bump(0.01);
    EXPECT_EQ(set.m_zcInflationSwapObjects[0]->MarketRate(), 0.02);
    EXPECT_EQ(set.m_ppInflationSwapObjects[0]->MarketRate(), 0.02);
    EXPECT_EQ(copy->m_ppInflationSwapObjects[0]->MarketRate(), 0.03);
    EXPECT_EQ(copy->m_ppInflationSwapObjects[0]->m_inflationSchedule.Dates().size(), 2u);
}

namespace {

// The base alone answers its own two-curve forms.
class BareInflationSwap : public kez::InflationSwap {
public:
    using kez::InflationSwap::InflationFairRate;
    using kez::InflationSwap::InflationNPV;
    // Overrides with this name would hide the base's two-curve forms; the using-declarations keep
    // those callable on this class.
    double InflationNPV(InflationCurvePtr, kez::YieldCurvePtr, kez::YieldCurvePtr) override { return 0.0; }
    double InflationFairRate(InflationCurvePtr, kez::YieldCurvePtr, kez::YieldCurvePtr) override { return 0.0; }
};

} // namespace

TEST(InflationSwaps, BaseFormsRaiseTheirTexts) {
    BareInflationSwap swap;
    const kez::YieldCurvePtr curve = flatCurvePtr(ymd(2025, 1, 15), 0.0);
    // The overrides return 0.0, so getting the error text proves that the base's two-curve forms
    // do not pass the call on to them.
    EXPECT_EQ(bareText([&] { swap.InflationNPV(flatIndexCurve(110.0), curve); }), "Not working here");
    EXPECT_EQ(bareText([&] { swap.InflationFairRate(flatIndexCurve(110.0), curve); }), "Not working here");
    EXPECT_EQ(bareText([&] { swap.FixingDate(); }), "Not implementing there");
    EXPECT_EQ(swap.className(false), "class kez::InflationSwap");
    EXPECT_EQ(swap.m_swapRate, 0.0);
    EXPECT_EQ(swap.m_baseIndex, 0.0);
}

}  // namespace inflation_swap_test
}  // namespace
