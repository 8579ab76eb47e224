/*
 * Prices overnight swaps and interbank futures on flat curves and compares the results with
 * figures worked out by hand in each test. Most swap tests start from one small trade whose week
 * straddles the curve date, then change its public members step by step, so the order of
 * statements within a test matters. Other tests write the instruments to flat key maps and read
 * them back, or file them in a calibration set. Refused input is checked by its exact message or
 * its exception type, which makes those texts part of what the instruments must keep.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "kez/instruments/MarketCurveSet.hpp"
#include "kez/persistence/FlatMapMembers.hpp"
#include "overnight/OvernightFixtures.hpp"
#include "support/Expect.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace overnight_instrument_test {

using namespace kez;
using namespace kez_test;

namespace {

// No holidays are added, so 1 January 2025, a Wednesday, counts as a business day and needs a
// fixing.
boost::shared_ptr<Calendar> weekendOnly() { return boost::make_shared<Calendar>(); }

// A week that starts before the 4 % curve's reference date (2025-01-02): 2024-12-30 (Monday) to
// 2025-01-06 (Monday), settled on the reference date, priced day by day from fixings.
OvernightIndexSwapPtr straddlingSwap() {
    OisTerms terms;
    terms.start = Date(30, 12, 2024);
    terms.end = Date(6, 1, 2025);
    // Zero gives a single period, so the schedules hold just the start and the end.
    terms.periodMonths = 0;
    terms.dayCount = DayCounter(DayCounter::Act365Fixed);
    auto swap = makeOis(terms, Calendar());
    swap->m_settlementDate = referenceDate();
    swap->m_priceWithHistoricalFixings = true;
    // Without this flag the rates used are not kept, and the tests could not read them from
    // m_overnightRates.
    swap->m_keepOvernightRates = true;
    // The reference date's 6 % differs from both the earlier 5 % and the curve's 4 %, so a result
    // shows which source was used. Friday 3 January has no fixing and must come from the curve.
    swap->m_historicalFixings = {{Date(30, 12, 2024), 0.05}, {Date(31, 12, 2024), 0.05},
                                 {Date(1, 1, 2025), 0.05},   {Date(2, 1, 2025), 0.06}};
    return swap;
}

} // namespace

TEST(OvernightIndexSwap, CompoundsFixingsUpToTheCurveDateAndForwardsAfterIt) {
    const auto curve = flatCurve(0.04, weekendOnly());
    const YieldCurvePtr c = curve->m_selfPtr;
    const auto swap = straddlingSwap();
    // Three days at 5 %, the reference date's own fixing of 6 %, then Friday to Monday from the
    // curve at 4 %; discounted from settlement (the reference date) to the payment.
    const double growth = std::pow(1.0 + 0.05 / 365.0, 3) * (1.0 + 0.06 / 365.0) * (1.0 + 3.0 * 0.04 / 365.0);
    // Two steps at 4 %: Thursday to Friday is one day, Friday to Monday is three. The factor is
    // about 0.99956, and the undiscounted floating amount is about 904.42.
    const double df = 1.0 / (1.0 + 3.0 * 0.04 / 365.0) / (1.0 + 0.04 / 365.0);
    EXPECT_NEAR(swap->FloatLegPrice(*c, *c), 1e6 * (growth - 1.0) * df, 1e-8);
    // The fixed leg accrues over all seven days from 30 December, including those before
    // settlement: 1e6 * 0.03 * 7 / 365 is about 575.34 before discounting.
    EXPECT_NEAR(swap->FixedLegPrice(*c), 1e6 * 0.03 * 7.0 / 365.0 * df, 1e-8);
    const ReportTable report = swap->Report();
    ASSERT_EQ(report.size(), 4u);
    // The five dates are 30 and 31 December and 1, 2 and 3 January. The weekend belongs to
    // Friday's accrual, and 6 January only ends the period.
    EXPECT_EQ(report.at("3 - Overnight dates").size(), 5u);
    // A fixing must come through unchanged, hence the exact comparison; the next rate is derived
    // from discount factors and gets a tolerance.
    EXPECT_EQ(swap->m_overnightRates.at(Date(2, 1, 2025)), 0.06);
    EXPECT_NEAR(swap->m_overnightRates.at(Date(3, 1, 2025)), 0.04, 1e-12);

    // Without historical pricing the period takes its rate from the curve alone.
    swap->m_priceWithHistoricalFixings = false;
    swap->m_keepOvernightRates = false;
    const double fromCurve = 1.0 / c->DiscountFactor(Date(30, 12, 2024), Date(6, 1, 2025)) - 1.0;
    EXPECT_NEAR(swap->FloatLegPrice(*c, *c), 1e6 * fromCurve * df, 1e-8);
    // The rates kept by the earlier pricing must be gone, or they would be read as belonging to
    // this one.
    EXPECT_TRUE(swap->m_overnightRates.empty());
    EXPECT_EQ(swap->Report().size(), 2u);
}

// One swap priced from several threads at once, keeping its overnight rates: every call gets the
// single-threaded value and the rates kept are one pricing's. Before, the calls wrote into the
// swap's map together (a data race ThreadSanitizer reports, and a corrupt map at worst).
TEST(OvernightIndexSwap, SharedSwapPricesFromManyThreads) {
    const auto curve = flatCurve(0.04, weekendOnly());
    const YieldCurvePtr c = curve->m_selfPtr;
    const auto swap = straddlingSwap();
    // The reference value is taken before any thread starts. Every call repeats the same
    // arithmetic on the same inputs, so exact equality can be asked for.
    const double single = swap->FloatLegPrice(*c, *c);
    constexpr int kThreads = 6, kCalls = 40;
    // Each thread counts in its own element, so the counters need no lock.
    std::vector<int> agreeing(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < kCalls; ++k)
                if (swap->FloatLegPrice(*c, *c) == single) ++agreeing[static_cast<std::size_t>(t)];
        });
    // Joining first makes the threads' writes visible to the checks below, which read the counters
    // and the swap's map unguarded.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(agreeing, std::vector<int>(kThreads, kCalls));
    ASSERT_EQ(swap->m_overnightRates.size(), 5u);
    EXPECT_EQ(swap->m_overnightRates.at(Date(30, 12, 2024)), 0.05);
    EXPECT_EQ(swap->m_overnightRates.at(Date(2, 1, 2025)), 0.06);
}

// The swap is altered cumulatively: each block relies on the fixings and the interpolation method
// left by the one before it.
TEST(OvernightIndexSwap, MissingFixingsAreFilledOrRefused) {
    const auto curve = flatCurve(0.04, weekendOnly());
    const YieldCurvePtr c = curve->m_selfPtr;
    auto swap = straddlingSwap();
    swap->m_historicalFixings.erase(Date(31, 12, 2024));
    EXPECT_EQ(errorMessage([&] { swap->FloatLegPrice(*c, *c); }), "Missing historical overnight fixing for 2024-12-31");
    // Price replaces the cause with a general message, while FairValue lets the message naming the
    // date through.
    EXPECT_EQ(bareText([&] { swap->Price(c, c, c, c, 1.0); }), "Error: overnight index swap could not be priced");
    EXPECT_EQ(errorMessage([&] { swap->FairValue(c, c, c, c, 1.0); }),
              "Missing historical overnight fixing for 2024-12-31");

    // Linear: halfway between 5 % (12-30) and 7 % (01-01).
    swap->m_historicalFixings[Date(1, 1, 2025)] = 0.07;
    swap->m_pastFixingsInterpMethod = PASTFIX_LINEAR;
    swap->FloatLegPrice(*c, *c);
    EXPECT_NEAR(swap->m_overnightRates.at(Date(31, 12, 2024)), 0.06, 1e-15);
    // Piecewise flat: the earlier neighbour; before the first fixing the first one.
    swap->m_pastFixingsInterpMethod = PASTFIX_PIECEWISE_FLAT;
    swap->FloatLegPrice(*c, *c);
    EXPECT_EQ(swap->m_overnightRates.at(Date(31, 12, 2024)), 0.05);
    swap->m_historicalFixings.erase(Date(30, 12, 2024));
    // 30 and 31 December are now both absent, so the first fixing left is 1 January's 7 %, and it
    // is carried backwards.
    swap->FloatLegPrice(*c, *c);
    EXPECT_EQ(swap->m_overnightRates.at(Date(30, 12, 2024)), 0.07);
    // A fixing marked missing fails even though its date is present, also when it is a neighbour.
    swap->m_historicalFixings[Date(30, 12, 2024)] = 0.05;
    swap->m_historicalFixings[Date(31, 12, 2024)] = OvernightIndexSwap::kMissingFixing;
    EXPECT_EQ(errorMessage([&] { swap->FloatLegPrice(*c, *c); }), "Could not retrieve historical fixing for 2024-12-31");
    // 30 December lies between the marked entry of the 29th and the fixing of 2 January. The error
    // names the day being filled, not the neighbour that is marked.
    swap->m_historicalFixings = {{Date(29, 12, 2024), OvernightIndexSwap::kMissingFixing}, {Date(2, 1, 2025), 0.06}};
    swap->m_pastFixingsInterpMethod = PASTFIX_LINEAR;
    EXPECT_EQ(errorMessage([&] { swap->FloatLegPrice(*c, *c); }), "Could not retrieve historical fixing for 2024-12-30");
    swap->m_historicalFixings.clear();
    // With no fixings at all there is no neighbour to take, and the failure comes from the
    // neighbour lookup instead of the fixing check.
    EXPECT_EQ(errorMessage([&] { swap->FloatLegPrice(*c, *c); }), "Empty map passed to BitsAndPieces::MapNeighbours");
}

TEST(OvernightIndexSwap, RefusesMissingCurvesAndTermsItCannotPrice) {
    const auto curve = flatCurve(0.04, weekendOnly());
    const YieldCurvePtr c = curve->m_selfPtr;
    const YieldCurvePtr none;
    // Copying through the base type keeps only the YieldCurve part, so this object is a valid
    // curve that fails a cast to OvernightRateCurve.
    const YieldCurvePtr plain = boost::make_shared<YieldCurve>(*curve);
    OisTerms terms;
    terms.start = referenceDate();
    terms.end = Date(2, 1, 2027);
    auto swap = makeOis(terms, Calendar());
    EXPECT_EQ(errorMessage([&] { swap->Price(c, c, none, c, 1.0); }),
              "Cannot convert generic curve to curve type 'class kez::YieldCurve'");
    EXPECT_EQ(errorMessage([&] { swap->FairValue(plain, c, c, c, 1.0); }),
              "Cannot convert generic curve to curve type 'class kez::OvernightRateCurve'");
    EXPECT_EQ(errorMessage([&] { swap->FairValue(c, c, c, none, 1.0); }),
              "Cannot convert generic curve to curve type 'class kez::YieldCurve'");

    // Every period paid before the value date: no annuity to divide by.
    swap->m_valueDate = Date(1, 6, 2027);
    // A fixed leg with nothing left to pay is simply worth zero; only the fair rate, which divides
    // by the annuity, has to refuse.
    EXPECT_EQ(swap->FixedLegPrice(*c), 0.0);
    EXPECT_EQ(errorMessage([&] { swap->FairValue(c, c, c, c, 1.0); }),
              "The overnight index swap has no fixed-leg annuity: every period is paid before the value date "
              "2027-06-01 or accrues nothing");
    // A period paid on the value date counts.
    swap->m_valueDate = Date(4, 1, 2027);
    EXPECT_EQ(swap->FixedLegPrice(*c), 0.0);
    // The payments fall on 2026-01-02 and 2027-01-02, so just the last one remains. It is a
    // Saturday, as the fixture does not roll the end date.
    swap->m_valueDate = Date(2, 1, 2027);
    EXPECT_GT(swap->FixedLegPrice(*c), 0.0);

    swap->m_paymentDates = Schedule(std::vector<Date>{referenceDate()});
    EXPECT_EQ(errorMessage([&] { swap->Price(c, c, c, c, 1.0); }),
              "The calculation schedule (3 dates) and the payment schedule (1 dates) of the overnight index swap "
              "differ in length");
    // Both schedules now hold one date, so their lengths agree and the check for at least two
    // dates is the one reached.
    swap->m_baseDates = Schedule(std::vector<Date>{referenceDate()});
    EXPECT_EQ(errorMessage([&] { swap->FixedLegPrice(*c); }),
              "The overnight index swap needs at least two schedule dates, it has 1");
}

TEST(OvernightIndexSwap, AnswersItsCalibrationQuestions) {
    OisTerms terms;
    terms.start = referenceDate();
    terms.end = Date(2, 1, 2027);
    terms.tenor = "2Y";
    auto swap = makeOis(terms, Calendar());
    EXPECT_EQ(swap->Label(), "2Y");
    EXPECT_EQ(swap->className(true), "OvernightIndexSwap");
    EXPECT_EQ(swap->className(false), "class kez::OvernightIndexSwap");
    // Bump adds to the fixed rate: 0.03 + 0.0001 = 0.0301, which MarketRate then returns.
    swap->Bump(0.0001);
    EXPECT_EQ(swap->MarketRate(), 0.0301);
    EXPECT_EQ(swap->yield(), swap->Quote());
    EXPECT_EQ(swap->StartDate(), referenceDate());
    EXPECT_EQ(swap->EndDate(), Date(2, 1, 2027));
    // The last payment moves two days past the last calculation date, so the answers below show
    // which schedule they came from.
    swap->m_paymentDates = Schedule(std::vector<Date>{referenceDate(), Date(2, 1, 2026), Date(4, 1, 2027)});
    EXPECT_EQ(swap->BaseLegMaturity(), Date(4, 1, 2027));
    EXPECT_EQ(swap->LastRelevantDate(true, false, false, false), Date(2, 1, 2027));
    EXPECT_EQ(swap->LastRelevantDate(false, true, false, false), Date(4, 1, 2027));
    EXPECT_EQ(errorMessage([&] { swap->LastRelevantDate(false, false, true, false); }),
              "Can't retrieve a last relevant date for an OIS if no curve is being bootstrapped.");
    EXPECT_EQ(swap->RiskType(), "PV01");

    // Default construction gives numbers and flags a value.
    const OvernightIndexSwap empty;
    EXPECT_EQ(empty.m_notional, 0.0);
    EXPECT_EQ(empty.m_fixedRate, 0.0);
    EXPECT_FALSE(empty.m_priceWithHistoricalFixings);
    EXPECT_FALSE(empty.m_keepOvernightRates);
    EXPECT_FALSE(empty.m_bValueAtRefDate);
    EXPECT_EQ(empty.m_pastFixingsInterpMethod, PASTFIX_NONE);
    // Even an empty swap owns a calendar object; makeOis depends on this when it assigns through
    // the pointer.
    EXPECT_TRUE(empty.m_businessDayCalendar);
    EXPECT_EQ(empty.m_roundingRuleFinalRate.type, 0);
}

TEST(OvernightIndexSwap, FlatKeyMapRoundTripsUnderAnyPrefix) {
    auto swap = straddlingSwap();
    swap->m_roundingRule = {8, 0};
    swap->m_roundingRuleFinalRate = {1, 6};
    // NaN is unequal to itself, so the vector cannot be compared whole after reading; its size and
    // the NaN element are checked separately.
    swap->m_computedRates = {0.01, std::nan("")};
    swap->m_pastFixings = {{Date(2, 1, 2025), 0.06}};
    swap->m_overnightRates = {{Date(3, 1, 2025), 0.04}};
    swap->m_pastFixingsInterpMethod = PASTFIX_LINEAR;
    swap->m_bValueAtRefDate = true;
    swap->m_adjusterRule = ModifiedFollowing;
    swap->SetAttribute("yc_termest", "OIS");
    for (const std::string prefix : {"", "xx"}) {
        WrittenObjectList list;
        const FlatMap map = swap->toMap(list, prefix);
        // An empty prefix falls back to "oi"; any other replaces it, also in front of the nested
        // objects' suffixes.
        const std::string p = prefix.empty() ? "oi" : prefix;
        EXPECT_EQ(map.at(p + ":m_notional"), std::vector<std::string>{"1000000"});
        // The precision is stored as a single character with that code, so precision 0 becomes a
        // one-character string holding a null character, not an empty string.
        EXPECT_EQ(map.at(p + ":m_roundingRule"), (std::vector<std::string>{"1/8 nearest", std::string(1, '\0')}));
        // Dates and numbers alternate in one list, so four fixings take eight entries.
        EXPECT_EQ(map.at(p + ":m_historicalFixings").size(), 8u);
        EXPECT_TRUE(map.count(p + "_s1:m_dates") && map.count(p + "_s2:m_dates") && map.count(p + "_ci:m_tenor") &&
                    map.count(p + "_gs:m_bValueAtRefDate"));
        OvernightIndexSwap back;
        back.fromMap(map, list, prefix);
        EXPECT_EQ(back.m_baseDates.Dates(), swap->m_baseDates.Dates());
        EXPECT_EQ(back.m_paymentDates.Dates(), swap->m_paymentDates.Dates());
        EXPECT_EQ(back.m_settlementDate, swap->m_settlementDate);
        EXPECT_EQ(back.m_dayCount, swap->m_dayCount);
        EXPECT_EQ(back.m_tenor.text(), swap->m_tenor.text());
        EXPECT_EQ(back.m_fixedRate, swap->m_fixedRate);
        EXPECT_EQ(back.m_currency, "USD");
        EXPECT_TRUE(back.m_priceWithHistoricalFixings && back.m_keepOvernightRates && back.m_bValueAtRefDate);
        EXPECT_EQ(back.m_adjusterRule, ModifiedFollowing);
        EXPECT_EQ(back.m_pastFixingsInterpMethod, PASTFIX_LINEAR);
        EXPECT_EQ(back.m_roundingRule.type, 8);
        EXPECT_EQ(back.m_roundingRule.precision, 0);
        EXPECT_EQ(back.m_roundingRuleFinalRate.precision, 6);
        ASSERT_EQ(back.m_computedRates.size(), 2u);
        EXPECT_TRUE(std::isnan(back.m_computedRates[1]));
        EXPECT_EQ(back.m_historicalFixings, swap->m_historicalFixings);
        EXPECT_EQ(back.m_pastFixings, swap->m_pastFixings);
        EXPECT_EQ(back.GetAttribute("yc_termest"), "OIS");
    }
}

TEST(OvernightIndexSwap, FlatKeyMapReaderKeepsOtherEntriesAndRefusesBrokenLists) {
    OvernightIndexSwap swap;
    // This entry must survive the load: one fixing from 2024 plus the two read makes three.
    swap.m_historicalFixings = {{Date(1, 1, 2024), 0.01}};
    WrittenObjectList list;
    FlatMap map;
    map["oi:m_historicalFixings"] = {"2025-01-02", "0.02", "2025-01-03", "0.03"};
    // A single element makes no complete pair and is passed over, whereas the three-element list
    // further down throws on its unpaired last date.
    map["oi:m_overnightRates"] = {"2025-01-02"};
    map["oi:m_roundingRuleFinalRate"] = {"nearest", ""};
    swap.fromMap(map, list, "");
    EXPECT_EQ(swap.m_historicalFixings.size(), 3u);
    EXPECT_TRUE(swap.m_overnightRates.empty());
    EXPECT_EQ(swap.m_roundingRuleFinalRate.type, 1);
    EXPECT_EQ(swap.m_roundingRuleFinalRate.precision, 48);

    map["oi:m_pastFixings"] = {"2025-01-02", "0.02", "2025-01-03"};
    EXPECT_EQ(thrownAs<std::out_of_range>([&] { swap.fromMap(map, list, ""); }),
              "invalid vector subscript (oi:m_pastFixings: the date 2025-01-03 has no number)");
    // A failed load leaves the swap as it was.
    EXPECT_TRUE(swap.m_pastFixings.empty());
    map.erase("oi:m_pastFixings");
    // A rounding rule needs its second element too, so a list with the type alone is out of range.
    map["oi:m_roundingRule"] = {"none"};
    EXPECT_NE(thrownAs<std::out_of_range>([&] { swap.fromMap(map, list, ""); }), nothingThrown);
    map.erase("oi:m_roundingRule");
    // A key that is present with an empty list throws, unlike an absent key, which leaves the
    // member alone.
    map["oi:m_notional"] = {};
    EXPECT_NE(thrownAs<std::out_of_range>([&] { swap.fromMap(map, list, ""); }), nothingThrown);
}

TEST(IBFuture, AveragesTheMonthsOvernightRates) {
    const auto curve = flatCurve(0.04, weekendOnly());
    const YieldCurvePtr c = curve->m_selfPtr;
    const auto future = makeIBFuture(Date(1, 3, 2025), Date(1, 4, 2025), 0.0435, 1e6, 30.0 / 365.0);
    // The yield less the average rate, on the notional, over the 30-day fraction: 1e6 * (0.0435 -
    // 0.04) * 30 / 365 = 287.67. The result is not discounted, and the last two curves may be
    // null.
    EXPECT_NEAR(future->NPV(c, c, YieldCurvePtr(), YieldCurvePtr(), 1.0), 287.671232876712, 1e-9);
    // The price is 100 less the average rate in percent: 100 - 4 = 96. The contract yield of 4.35
    // % plays no part.
    EXPECT_NEAR(future->Price(c, c, c, c, 1.0), 96.0, 1e-12);
    EXPECT_EQ(future->Label(), "N/A");
    EXPECT_EQ(future->EndDate(), Date(1, 4, 2025));
    EXPECT_EQ(future->className(false), "class kez::IBFuture");
    const YieldCurvePtr plain = boost::make_shared<YieldCurve>(*curve);
    EXPECT_EQ(errorMessage([&] { future->NPV(plain, c, c, c, 1.0); }),
              "Cannot convert generic curve to curve type 'class kez::OvernightRateCurve'");
    EXPECT_EQ(errorMessage([&] { future->Price(c, YieldCurvePtr(), c, c, 1.0); }),
              "Cannot convert generic curve to curve type 'class kez::YieldCurve'");
    const IBFuture empty;
    EXPECT_EQ(empty.m_yield, 0.0);
    EXPECT_EQ(empty.m_notional, 0.0);
    EXPECT_EQ(empty.m_lagLastTradingToFinalSettlement, 0);
}

TEST(IBFuture, DaysOffRepeatTheLastBusinessDayAndFebruaryFollowsTheLeapYear) {
    // February 2025 starts on a Saturday: the 1st and 2nd take the rate of Friday 31 January.
    CurveSettings settings;
    // Overrides are keyed by the year fraction from the reference date, over 365 because flatCurve
    // forces that day count. 31 January is 29 days after 2 January; days before the reference date
    // get negative keys.
    settings.overrides = {{29.0 / 365.0, {0.05, 1}}, {-308.0 / 365.0, {0.10, 1}}};
    const auto curve = flatCurve(0.04, weekendOnly(), settings);
    const auto february = makeIBFuture(Date(1, 2, 2025), Date(3, 3, 2025), 0.04, 1e6, 30.0 / 365.0);
    // Two days at 5 % and 26 at 4 % give 1.14 / 28, about 4.071 %. The divisor is the number of
    // days in February, although the future's end date is 3 March.
    EXPECT_NEAR(february->AverageRate(*curve), (2.0 * 0.05 + 26.0 * 0.04) / 28.0, 1e-15);
    // 2024-02-29 (308 days before the reference date) is a Thursday: the only day at 10 %.
    const auto leap = makeIBFuture(Date(1, 2, 2024), Date(1, 3, 2024), 0.04, 1e6, 30.0 / 365.0);
    // The sum is 1.22 over 29 days, about 4.207 %. Counting 28 days would lose the 10 % day and
    // give a plain 4 %.
    EXPECT_NEAR(leap->AverageRate(*curve), (28.0 * 0.04 + 0.10) / 29.0, 1e-15);
}

TEST(IBFuture, FlatKeyMapRoundTripsAndLeavesAbsentKeys) {
    auto future = makeIBFuture(Date(1, 3, 2025), Date(1, 4, 2025), std::nan(""), 1e6, 30.0 / 365.0);
    future->m_price = 95.65;
    future->m_lagLastTradingToFinalSettlement = -2;
    future->m_lastTradingDate = Date(31, 3, 2025);
    future->m_tenor = Period("1M");
    WrittenObjectList list;
    const FlatMap map = future->toMap(list, "");
    EXPECT_EQ(map.at("ib:m_yield"), std::vector<std::string>{"nan"});
    EXPECT_EQ(map.at("ib:m_meetingDateInMaturityMonth"), std::vector<std::string>{""});
    EXPECT_TRUE(map.count("ib_ci:m_tenor"));
    IBFuture back;
    back.fromMap(map, list, "");
    EXPECT_TRUE(std::isnan(back.m_yield));
    EXPECT_EQ(back.m_price, 95.65);
    EXPECT_EQ(back.m_lagLastTradingToFinalSettlement, -2);
    EXPECT_EQ(back.m_lastTradingDate, Date(31, 3, 2025));
    // Exact equality on a fraction with no short decimal form shows that the text keeps the full
    // precision of a double.
    EXPECT_EQ(back.m_yearFracFor30Days, 30.0 / 365.0);
    EXPECT_EQ(back.m_currency, "AUD");
    EXPECT_EQ(back.m_tenor.text(), "1M");
    FlatMap partial = future->toMap(list, "zz");
    // The missing key must leave the price set beforehand, 1.5, in place, while the keys still
    // present are loaded.
    partial.erase("zz:m_price");
    IBFuture kept;
    kept.m_price = 1.5;
    kept.fromMap(partial, list, "zz");
    EXPECT_EQ(kept.m_price, 1.5);
    EXPECT_EQ(kept.m_startDate, Date(1, 3, 2025));
}

TEST(OvernightCalibrationSet, FilesClonesAndOrdersOvernightInstruments) {
    auto set = boost::make_shared<CalibrationSet>();
    OisTerms terms;
    terms.start = referenceDate();
    terms.end = Date(2, 1, 2026);
    auto swap = makeOis(terms, Calendar());
    // The last payment falls three days after the last calculation date, so the two can be told
    // apart as sorting keys.
    swap->m_paymentDates = Schedule(std::vector<Date>{referenceDate(), Date(2, 1, 2026), Date(5, 1, 2026)});
    auto future = makeIBFuture(Date(1, 3, 2025), Date(1, 4, 2025), 0.0435, 1e6, 30.0 / 365.0);
    // The future goes in first, yet the swap is listed first below: the set orders by kind of
    // instrument, not by insertion.
    set->add(future);
    set->add(swap);
    EXPECT_EQ(set->OvernightIndexSwapCount(), 1u);
    EXPECT_EQ(set->m_ibFutureObjects.size(), 1u);
    EXPECT_TRUE(set->HasOvernightCurveInstruments());
    EXPECT_EQ(set->OvernightIndexSwap(0), swap);
    EXPECT_EQ(errorMessage([&] { set->OvernightIndexSwap(1); }), "Cannot find overnight indexed swap # 1");
    const auto all = set->GetAllInstruments();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], swap);
    EXPECT_EQ(all[1], future);

    // Swaps by their last relevant date (the last payment with the discount flags), futures by end date.
    const InstrumentsByDate byMaturity = set->InstrumentsByMaturity(1, true, true, true, true);
    ASSERT_EQ(byMaturity.size(), 2u);
    EXPECT_EQ(byMaturity.at(Date(5, 1, 2026)), swap);
    EXPECT_EQ(byMaturity.at(Date(1, 4, 2025)), future);
    EXPECT_EQ(future->m_label, "N/A");
    // With the first flag alone the swap is filed under its last calculation date instead of its
    // last payment.
    EXPECT_EQ(set->InstrumentsByMaturity(1, true, false, false, false).count(Date(2, 1, 2026)), 1u);

    const auto copy = set->clone();
    ASSERT_EQ(copy->OvernightIndexSwapCount(), 1u);
    EXPECT_NE(copy->OvernightIndexSwap(0), swap);
    // Bumping the copies must leave the originals' rates alone, which fails if the clone shares
    // instrument pointers with the set.
    copy->OvernightIndexSwap(0)->Bump(0.01);
    copy->m_ibFutureObjects[0]->Bump(0.01);
    EXPECT_EQ(swap->m_fixedRate, 0.03);
    EXPECT_EQ(future->m_yield, 0.0435);
    EXPECT_EQ(copy->OvernightIndexSwap(0)->m_baseDates.Dates(), swap->m_baseDates.Dates());
    EXPECT_EQ(copy->InstrumentCount(), 2u);
}

namespace {

// A market backed by a plain map. An unknown key throws from at() instead of returning a null
// curve.
struct OneCurveMarket : MarketCurveSet {
    std::map<std::string, YieldCurvePtr> curves;
    std::vector<std::pair<std::string, std::string>> GetEntries(const std::string&) override { return {{"", ""}}; }
    YieldCurvePtr GetCurve(const std::string& key) override { return curves.at(key); }
};

} // namespace

TEST(OvernightIndexSwap, PricesOnTheMarketCurvesItsKeysNameAndRoundsThePeriodRate) {
    const auto flat4 = flatCurve(0.04, weekendOnly());
    const auto flat5 = flatCurve(0.05, weekendOnly());
    OisTerms terms;
    terms.start = referenceDate();
    terms.end = Date(2, 1, 2026);
    terms.periodMonths = 0;
    auto swap = makeOis(terms, Calendar());
    auto market = boost::make_shared<OneCurveMarket>();
    market->curves = {{"disc", flat4->m_selfPtr}, {"est", flat5->m_selfPtr}};
    EXPECT_EQ(bareText([&] { swap->Price(MarketCurveSetPtr(market)); }),
              "Error: Not all required valuation curves have been set for overnight swap object");
    swap->SetAttribute("yc_basedisc", "disc");
    swap->SetAttribute("yc_termest", "est");
    swap->SetAttribute("yc_termdisc", "disc");
    // The three attributes fill the second, third and fourth of six slots. The others stay empty,
    // and that does not stop the pricing below.
    EXPECT_EQ(swap->ValuationCurveKeys(), (std::vector<std::string>{"", "disc", "est", "disc", "", ""}));
    // The value is fixed leg less floating leg, as seen by the receiver of the fixed rate. Rates
    // come from the 5 % curve and discounting from the 4 % one, so swapped curves would change the
    // number.
    const double expected = swap->FixedLegPrice(*flat4) - swap->FloatLegPrice(*flat5, *flat4);
    EXPECT_EQ(swap->Price(MarketCurveSetPtr(market)), expected);
    // In this overload the first curve supplies the overnight rates, so the argument order differs
    // from that of the key list.
    EXPECT_EQ(swap->Price(flat5->m_selfPtr, flat4->m_selfPtr, flat4->m_selfPtr, flat4->m_selfPtr, 1.0), expected);

    // The period rate rounded to four decimals before it is paid.
    const double tau = 365.0 / 360.0;
    // The growth over the whole year is turned into a simple Act/360 rate, about 5.056 %, which
    // rounds to 0.0506.
    const double rate = (1.0 / flat5->DiscountFactor(terms.start, terms.end) - 1.0) / tau;
    swap->m_roundingRuleFinalRate = {1, 4};
    const double rounded = std::floor(rate * 1e4 + 0.5) / 1e4;
    // If rounding changed nothing, the price check after it would pass without testing the rule.
    EXPECT_NE(rounded, rate);
    EXPECT_NEAR(swap->FloatLegPrice(*flat5, *flat4), tau * 1e6 * rounded * flat4->DiscountFactor(terms.end), 1e-8);
}

TEST(OvernightIndexSwap, FlatKeyMapCarriesTheCalendarsHolidays) {
    auto calendar = Calendar();
    // 20 January 2025 is a Monday, so only the holiday entry can make it a day off after reading
    // back.
    calendar.AddHolidays({Date(20, 1, 2025)});
    OisTerms terms;
    terms.start = referenceDate();
    terms.end = Date(2, 1, 2026);
    const auto swap = makeOis(terms, calendar);
    WrittenObjectList list;
    const FlatMap map = swap->toMap(list, "");
    EXPECT_TRUE(hasMemberEntries(map, "oi_ca"));
    OvernightIndexSwap back;
    back.fromMap(map, list, "");
    EXPECT_FALSE(back.m_businessDayCalendar->IsBusinessDay(Date(20, 1, 2025)));
    EXPECT_TRUE(back.m_businessDayCalendar->IsBusinessDay(Date(21, 1, 2025)));
}

}  // namespace overnight_instrument_test
}  // namespace
