/*
 * Checks how a calendar moves dates, counts business days and finds month ends, with expected
 * dates worked out by hand from known weekdays. Three tables feed parameterised tests, one row per
 * case, while the remaining tests build a calendar and query it step by step. Holidays loaded in
 * such a test stay in force for the lines after them, so the order of statements matters there.
 * The last table repeats the main operations at both ends of the supported date range, where a
 * search for a neighbouring day can run out of dates.
 */
#include <gtest/gtest.h>

#include "kez/core/Error.hpp"
#include "kez/time/Calendar.hpp"
#include "support/Expect.hpp"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace calendar_arithmetic_test {

namespace {

using kez::Calendar;
using kez::Date;
using kez::Period;

using kez_test::bareText;

Period P(const char* text) { return Period(std::string(text)); }

// One row of the adjustment table. The rule is kept as an int and cast back to the enum in the
// test body, so a failure message prints it as a number.
struct AdjustCase {
    Date date;
    int rule;
    Date expected;
};
class CalendarAdjust : public ::testing::TestWithParam<AdjustCase> {};
TEST_P(CalendarAdjust, WeekendOnly) {
    Calendar c;
    const auto& k = GetParam();
    EXPECT_EQ(c.Adjust(k.date, static_cast<kez::DateAdjusterRule>(k.rule)), k.expected)
        << k.date << " rule " << k.rule;
}
// 31 August 2024 is a Saturday. Following gives Monday 2 September, but that leaves August, so the
// modified rule turns back to Friday 30 August. Sunday 1 September mirrors it: the preceding
// business day lies in August, so modified preceding goes forward to 2 September. 15 June is a
// Saturday whose next Monday is still in June, so there the modified rule acts like the plain one.
// Actual leaves even a Saturday where it is.
INSTANTIATE_TEST_SUITE_P(
    Table, CalendarAdjust,
    ::testing::Values(AdjustCase{Date(31, 8, 2024), kez::ModifiedFollowing, Date(30, 8, 2024)},
                      AdjustCase{Date(31, 8, 2024), kez::Following, Date(2, 9, 2024)},
                      AdjustCase{Date(31, 8, 2024), kez::Actual, Date(31, 8, 2024)},
                      AdjustCase{Date(31, 8, 2024), kez::Preceding, Date(30, 8, 2024)},
                      AdjustCase{Date(1, 9, 2024), kez::ModifiedPreceding, Date(2, 9, 2024)},
                      AdjustCase{Date(1, 9, 2024), kez::Preceding, Date(30, 8, 2024)},
                      AdjustCase{Date(15, 6, 2024), kez::ModifiedFollowing, Date(17, 6, 2024)},
                      AdjustCase{Date(3, 6, 2024), kez::ModifiedFollowing, Date(3, 6, 2024)},
                      // IMM: the third Wednesday of the next quarterly month, strictly after
                      AdjustCase{Date(10, 1, 2024), kez::IMM, Date(20, 3, 2024)},
                      AdjustCase{Date(20, 3, 2024), kez::IMM, Date(19, 6, 2024)},
                      AdjustCase{Date(18, 12, 2024), kez::IMM, Date(19, 3, 2025)},
                      // LME: the third Wednesday of the month, on or after
                      AdjustCase{Date(1, 5, 2024), kez::LME, Date(15, 5, 2024)},
                      AdjustCase{Date(15, 5, 2024), kez::LME, Date(15, 5, 2024)},
                      AdjustCase{Date(16, 5, 2024), kez::LME, Date(19, 6, 2024)},
                      AdjustCase{Date(20, 12, 2024), kez::LME, Date(15, 1, 2025)}));

TEST(CalendarArithmetic, AdjustWithHolidaysAndFailures) {
    Calendar c;
    c.SetHolidays("GBP", {Date(26, 8, 2024)});
    c.SetHolidays("USD", {Date(2, 9, 2024)});
    // Saturday 24 August: Monday 26 is a GBP holiday.
    EXPECT_EQ(c.Adjust(Date(24, 8, 2024), kez::Following, "GBP"), Date(27, 8, 2024));
    // Only the named centre's holidays count: Monday 26 August is closed for GBP but open for USD,
    // so this lands one day earlier than the query above.
    EXPECT_EQ(c.Adjust(Date(24, 8, 2024), kez::Following, "USD"), Date(26, 8, 2024));
    // Saturday 31 August: the following business day over both centres is Tuesday 3 September.
    EXPECT_EQ(c.Adjust(Date(31, 8, 2024), kez::Following, "gbp/usd"), Date(3, 9, 2024));
    // With no centre named, the holidays of the loaded centres still apply. Monday 2 September is
    // a USD holiday, so the result is Tuesday, whereas the empty calendar of the table above gives
    // Monday for the same date and rule.
    EXPECT_EQ(c.Adjust(Date(31, 8, 2024), kez::Following), Date(3, 9, 2024));
    EXPECT_EQ(bareText([&] { c.Adjust(Date(31, 8, 2024), static_cast<kez::DateAdjusterRule>(7)); }),
              "Unknown adjusting rule");
    // The null date is refused even under the rule that moves nothing, so the check does not
    // depend on whether a search is needed.
    EXPECT_EQ(bareText([&] { c.Adjust(Date(), kez::Actual); }), "Can't adjust a null date");
    EXPECT_EQ(Calendar::stringToDateAdjusterRule("MF"), kez::ModifiedFollowing);
}

TEST(CalendarArithmetic, BusinessDays) {
    Calendar c;
    EXPECT_EQ(c.AddBusinessDays(Date(1, 6, 2024), 1), Date(3, 6, 2024));
    // A step of zero returns the date unchanged, even a Saturday; it does not roll to a business
    // day. From the same Saturday, one step forward is Monday 3 June and one step back is Friday
    // 31 May.
    EXPECT_EQ(c.AddBusinessDays(Date(1, 6, 2024), 0), Date(1, 6, 2024));
    EXPECT_EQ(c.AddBusinessDays(Date(1, 6, 2024), -1), Date(31, 5, 2024));
    EXPECT_EQ(c.AddBusinessDays(Date(3, 6, 2024), 10), Date(17, 6, 2024));
    // Wednesday 19 June becomes a holiday for the rest of this test. The steps below jump over it
    // in both directions, from the 18th to the 20th and back.
    c.SetHolidays("USD", {Date(19, 6, 2024)});
    EXPECT_EQ(c.AddBusinessDays(Date(18, 6, 2024), 1, "USD"), Date(20, 6, 2024));
    EXPECT_EQ(c.AddBusinessDays(Date(20, 6, 2024), -1, "USD"), Date(18, 6, 2024));

    // Just one of the two ends is counted: Monday to the next Monday is 5, and a date to itself is
    // 0. With the holiday on the 19th, the week from 17 to 24 June drops to 4.
    EXPECT_EQ(c.BusinessDaysBetween(Date(3, 6, 2024), Date(10, 6, 2024)), 5);
    EXPECT_EQ(c.BusinessDaysBetween(Date(3, 6, 2024), Date(3, 6, 2024)), 0);
    EXPECT_EQ(c.BusinessDaysBetween(Date(17, 6, 2024), Date(24, 6, 2024), "USD"), 4);
    // Both ends must be business days. Saturday 1 June fails as the start, and the holiday on 19
    // June fails as the end once USD is named.
    EXPECT_EQ(bareText([&] { c.BusinessDaysBetween(Date(1, 6, 2024), Date(3, 6, 2024)); }),
              "Input 1: Start Date is not a business day");
    EXPECT_EQ(bareText([&] { c.BusinessDaysBetween(Date(3, 6, 2024), Date(19, 6, 2024), "USD"); }),
              "Input 2: End Date is not a business day");
    // Tuesday and Monday are both business days, so the order of the dates is the only thing left
    // to reject.
    EXPECT_EQ(bareText([&] { c.BusinessDaysBetween(Date(4, 6, 2024), Date(3, 6, 2024)); }),
              "End date must be on or after start date");
}

TEST(CalendarArithmetic, BusinessDaysInARange) {
    Calendar c;
    c.SetHolidays("USD", {Date(19, 6, 2024)});
    std::vector<Date> days{Date(1, 1, 2000)};  // replaced, not appended to
    // Saturday 15 June to Sunday 23 June 2024: the weekdays but the holiday, ends included.
    c.BusinessDaysIn(Date(15, 6, 2024), Date(23, 6, 2024), days, "USD");
    EXPECT_EQ(days, (std::vector<Date>{Date(17, 6, 2024), Date(18, 6, 2024), Date(20, 6, 2024), Date(21, 6, 2024)}));
    c.BusinessDaysIn(Date(17, 6, 2024), Date(17, 6, 2024), days);
    EXPECT_EQ(days, std::vector<Date>{Date(17, 6, 2024)});
    c.BusinessDaysIn(Date(22, 6, 2024), Date(23, 6, 2024), days);
    EXPECT_TRUE(days.empty());
    // A reversed range yields an empty list and no error, unlike BusinessDaysBetween, which
    // rejects it.
    c.BusinessDaysIn(Date(18, 6, 2024), Date(17, 6, 2024), days);
    EXPECT_TRUE(days.empty());
    // Over years, from and to the middle of a week: the days that answer as business days one by one.
    for (const auto& range : {std::make_pair(Date(13, 3, 2023), Date(2, 11, 2025)),
                              std::make_pair(Date(20, 6, 2024), Date(2, 7, 2024))}) {
        // The reference list is built by asking about each day in turn, so the range method must
        // agree with IsBusinessDay on weekends and on the USD holiday, which lies inside the first
        // range. The loop finishes with d one day past the end of the range, so both ranges stop
        // short of the last supported date; that end is checked separately below.
        std::vector<Date> expected;
        for (Date d = range.first; d <= range.second; ++d)
            if (c.IsBusinessDay(d, "USD")) expected.push_back(d);
        c.BusinessDaysIn(range.first, range.second, days, "USD");
        EXPECT_EQ(days, expected) << range.first.ToISOString();
    }
    // The range ends: Friday 31 December 2199 is the last day there is.
    c.BusinessDaysIn(Date(30, 12, 2199), Date(31, 12, 2199), days);
    EXPECT_EQ(days, (std::vector<Date>{Date(30, 12, 2199), Date(31, 12, 2199)}));
}

TEST(CalendarArithmetic, SteppingEndsAtTheRangeLimits) {
    Calendar c;
    // Here the null date is not refused up front as in Adjust. It steps like day number 0, and the
    // message names day 1, which lies outside the range.
    EXPECT_EQ(kez_test::errorMessage([&] { c.AddBusinessDays(Date(), 1); }), " Date (1) outside of range.");
    EXPECT_EQ(kez_test::errorMessage([&] {
                  // Saturday 28 December 2199, with the last two weekdays of the range holidays.
                  c.SetHolidays("XXX", {Date(30, 12, 2199), Date(31, 12, 2199)});
                  // The search passes the weekend of the 28th and 29th and then the two holidays.
                  // 31 December 2199 is day 109574, so the next candidate is 109575, the number in
                  // the message.
                  c.Adjust(Date(28, 12, 2199), kez::Following);
              }),
              " Date (109575) outside of range.");
}

TEST(CalendarArithmetic, LastBusinessDayOfMonth) {
    Calendar c;
    EXPECT_TRUE(c.IsLastBusinessDayOfMonth(Date(31, 5, 2024)));
    EXPECT_FALSE(c.IsLastBusinessDayOfMonth(Date(30, 5, 2024)));
    EXPECT_TRUE(c.IsLastBusinessDayOfMonth(Date(28, 6, 2024))); // 29 and 30 June are a weekend
    // 30 June is the last calendar day of the month but a Sunday, and a date that is not a
    // business day itself never qualifies here.
    EXPECT_FALSE(c.IsLastBusinessDayOfMonth(Date(30, 6, 2024)));
    // With Friday 31 May closed, the title passes to Thursday the 30th, which was refused above.
    c.SetHolidays("GBP", {Date(31, 5, 2024)});
    EXPECT_TRUE(c.IsLastBusinessDayOfMonth(Date(30, 5, 2024), "GBP"));
}

// One row for Advance. With eom set, a start on a month end is carried to a month end; businessEom
// makes that the last business day of the month, for the start as well as the result.
struct AdvanceCase {
    Date date;
    const char* tenor;
    bool eom;
    bool businessEom;
    Date expected;
};
class CalendarAdvance : public ::testing::TestWithParam<AdvanceCase> {};
// Advance does not roll its result to a business day: one row expects 31 March 2024, which is a
// Sunday.
TEST_P(CalendarAdvance, EndOfMonthRules) {
    Calendar c;
    const auto& k = GetParam();
    EXPECT_EQ(c.Advance(k.date, P(k.tenor), k.eom, k.businessEom), k.expected)
        << k.date << " + " << k.tenor << " eom " << k.eom << " beom " << k.businessEom;
}
// Day tenors follow the month-end rule too: 31 January 2024 plus 30 days is 1 March, which is then
// moved to 31 March. Weeks do not: 4W gives 28 February and stays there, although the month ends
// on the 29th. In the business variant, 31 May plus 1M gives Friday 28 June because the 30th is a
// Sunday, and 30 August plus 2M gives 31 October instead of the 30th.
INSTANTIATE_TEST_SUITE_P(Table, CalendarAdvance,
                         ::testing::Values(AdvanceCase{Date(31, 1, 2024), "1M", false, false, Date(29, 2, 2024)},
                                           AdvanceCase{Date(31, 1, 2024), "1M", true, false, Date(29, 2, 2024)},
                                           AdvanceCase{Date(29, 2, 2024), "1M", true, false, Date(31, 3, 2024)},
                                           AdvanceCase{Date(29, 2, 2024), "1M", false, false, Date(29, 3, 2024)},
                                           AdvanceCase{Date(31, 1, 2024), "30D", true, false, Date(31, 3, 2024)},
                                           AdvanceCase{Date(31, 1, 2024), "29D", true, false, Date(29, 2, 2024)},
                                           AdvanceCase{Date(31, 1, 2024), "4W", true, false, Date(28, 2, 2024)},
                                           AdvanceCase{Date(31, 5, 2024), "1M", true, true, Date(28, 6, 2024)},
                                           AdvanceCase{Date(28, 2, 2023), "1Y", true, false, Date(29, 2, 2024)},
                                           AdvanceCase{Date(30, 9, 2024), "3M", true, false, Date(31, 12, 2024)},
                                           AdvanceCase{Date(30, 9, 2024), "3M", false, false, Date(30, 12, 2024)},
                                           // 30 August 2024 is the last business day of its month
                                           AdvanceCase{Date(30, 8, 2024), "1M", true, true, Date(30, 9, 2024)},
                                           AdvanceCase{Date(30, 8, 2024), "2M", true, true, Date(31, 10, 2024)},
                                           AdvanceCase{Date(30, 8, 2024), "1M", true, false, Date(30, 9, 2024)}));

TEST(CalendarArithmetic, AddPeriodAndAdvanceAdjusted) {
    Calendar c;
    // 31 May + 1M = 30 June (Sunday): modified following rolls back to Friday 28 June.
    EXPECT_EQ(c.AddPeriod(Date(31, 5, 2024), P("1M"), kez::ModifiedFollowing, false, false), Date(28, 6, 2024));
    // Plain following takes the same Sunday into the next month, to Monday 1 July.
    EXPECT_EQ(c.AddPeriod(Date(31, 5, 2024), P("1M"), kez::Following, false, false), Date(1, 7, 2024));
    // The overload without a rule matches modified following for a month tenor.
    EXPECT_EQ(c.AddPeriod(Date(31, 5, 2024), P("1M"), false, false), Date(28, 6, 2024));
    EXPECT_EQ(c.AddPeriod(Date(31, 5, 2024), P("1D"), false, false), Date(3, 6, 2024));
    // The next calendar day is Sunday 30 June, which modified following would send back to Friday
    // the 28th. The expected 1 July shows that day tenors do not go through that rule.
    EXPECT_EQ(c.AddPeriod(Date(29, 6, 2024), P("1D"), false, false), Date(1, 7, 2024));
    // A one-day tenor moves to the next business day whatever the rule: preceding applied to
    // Saturday 1 June would return the start date, 31 May. The week below lands on Friday 7 June,
    // where no adjustment is needed.
    EXPECT_EQ(c.AdvanceAdjusted(Date(31, 5, 2024), P("1D"), kez::Preceding, false, false), Date(3, 6, 2024));
    EXPECT_EQ(c.AdvanceAdjusted(Date(31, 5, 2024), P("1W"), kez::Preceding, false, false), Date(7, 6, 2024));
}

TEST(CalendarArithmetic, UnknownCentreInQueryIsWeekendOnly) {
    Calendar c;
    c.SetHolidays("GBP", {Date(3, 6, 2024)});
    // An unknown code raises no error and adds no holidays, so this Monday is open. In a list, the
    // known centres still apply, which closes the same day for XYZ/GBP.
    EXPECT_TRUE(c.IsBusinessDay(Date(3, 6, 2024), "XYZ"));
    EXPECT_FALSE(c.IsBusinessDay(Date(3, 6, 2024), "XYZ/GBP"));
    // The query leaves the calendar as it was.
    EXPECT_EQ(c.CentreCount(), 1);
    // The code list is longer than the centre count of 1, since it also holds Added and NONUSD.
    // What matters here is that XYZ has not been added to it by the queries.
    EXPECT_EQ(c.CentreCodes(), (std::vector<std::string>{"Added", "GBP", "NONUSD"}));
    EXPECT_FALSE(c.IsBusinessDay(Date(3, 6, 2024)));
}

} // namespace

// The ends of the date range: 1901-01-01 and 2199-12-31 are Tuesdays; 2199-12-28/29 are a weekend,
// 2199-11-30 a Saturday and 2199-11-29 a Friday. Nothing may look at a day beyond either end.
struct RangeEndCase {
    const char* name;
    std::vector<Date> holidays; // of "XXX"
    // Each row carries its own call, so one test body can cover several methods. The calendar
    // arrives const, which is why the holidays are a separate field and are loaded beforehand.
    std::function<Date(const Calendar&)> call;
    // Compared only when error is null; rows that expect an error fill it with a null date.
    Date expected;
    const char* error; // the range error expected instead, if any
};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// RangeEndCase. Without it, a failing row would be shown as raw bytes instead of its name.
void PrintTo(const RangeEndCase& c, std::ostream* os) { *os << c.name; }
class CalendarRangeEnds : public ::testing::TestWithParam<RangeEndCase> {};
TEST_P(CalendarRangeEnds, NoDayBeyondTheRange) {
    const auto& k = GetParam();
    Calendar c;
    // The calls in the table name no centre, so these holidays reach them without XXX being
    // mentioned.
    c.SetHolidays("XXX", k.holidays);
    if (k.error != nullptr) {
        EXPECT_EQ(kez_test::errorMessage([&] { k.call(c); }), k.error);
    } else {
        EXPECT_EQ(k.call(c), k.expected);
    }
}
// The lambdas in the table can use both limits without capturing them because they have static
// storage.
const Date kLast(31, 12, 2199);
const Date kFirst(1, 1, 1901);
// Turns a yes or no into a date, so that boolean queries fit the date-returning call: true is 1
// January 2000, false is the null date.
Date flag(bool b) { return b ? Date(1, 1, 2000) : Date(); }
// The modified rules must turn round at a limit rather than fail. With 31 December 2199 closed,
// following has no day left and reports 109575, while modified following returns the 30th. At the
// other end, 1 January 1901 is day 367, so a search backwards reports 366, while modified
// preceding goes forward to 2 January.
INSTANTIATE_TEST_SUITE_P(
    Table, CalendarRangeEnds,
    ::testing::Values(
        RangeEndCase{"last date is the last business day", {},
                     [](const Calendar& c) { return flag(c.IsLastBusinessDayOfMonth(kLast)); }, flag(true), nullptr},
        RangeEndCase{"the day before it is not", {},
                     [](const Calendar& c) { return flag(c.IsLastBusinessDayOfMonth(Date(30, 12, 2199))); },
                     flag(false), nullptr},
        RangeEndCase{"it is when the last date is a holiday", {kLast},
                     [](const Calendar& c) { return flag(c.IsLastBusinessDayOfMonth(Date(30, 12, 2199))); },
                     flag(true), nullptr},
        RangeEndCase{"month end onto the last date", {},
                     [](const Calendar& c) { return c.Advance(Date(30, 11, 2199), P("1M"), true, false); }, kLast,
                     nullptr},
        RangeEndCase{"month end back from the last date", {},
                     [](const Calendar& c) { return c.Advance(kLast, Period(-3, kez::Months), true, false); },
                     Date(30, 9, 2199), nullptr},
        // 30 November is a Saturday, 2 December the next business day: back to Friday 29.
        RangeEndCase{"business month end back from the last date", {},
                     [](const Calendar& c) { return c.Advance(kLast, Period(-1, kez::Months), true, true); },
                     Date(29, 11, 2199), nullptr},
        // 29 December is a Sunday; Monday 30 is not the last business day, Tuesday 31 is.
        RangeEndCase{"business month end onto the last date", {},
                     [](const Calendar& c) { return c.Advance(Date(29, 11, 2199), P("1M"), true, true); }, kLast,
                     nullptr},
        RangeEndCase{"modified following of a last-date holiday", {kLast},
                     [](const Calendar& c) { return c.Adjust(kLast, kez::ModifiedFollowing); }, Date(30, 12, 2199),
                     nullptr},
        RangeEndCase{"following of a last-date holiday", {kLast},
                     [](const Calendar& c) { return c.Adjust(kLast, kez::Following); }, Date(),
                     " Date (109575) outside of range."},
        RangeEndCase{"one business day onto the last date", {},
                     [](const Calendar& c) { return c.AddBusinessDays(Date(30, 12, 2199), 1); }, kLast, nullptr},
        RangeEndCase{"one business day past the last date", {},
                     [](const Calendar& c) { return c.AddBusinessDays(kLast, 1); }, Date(),
                     " Date (109575) outside of range."},
        RangeEndCase{"one business day back onto the first date", {},
                     [](const Calendar& c) { return c.AddBusinessDays(Date(2, 1, 1901), -1); }, kFirst, nullptr},
        RangeEndCase{"one business day before the first date", {},
                     [](const Calendar& c) { return c.AddBusinessDays(kFirst, -1); }, Date(),
                     " Date (366) outside of range."},
        RangeEndCase{"preceding of a first-date holiday", {kFirst},
                     [](const Calendar& c) { return c.Adjust(kFirst, kez::Preceding); }, Date(),
                     " Date (366) outside of range."},
        RangeEndCase{"modified preceding of a first-date holiday", {kFirst},
                     [](const Calendar& c) { return c.Adjust(kFirst, kez::ModifiedPreceding); }, Date(2, 1, 1901),
                     nullptr},
        // Weekdays from Tuesday 3 to Tuesday 31 December 2199: 4 + 5 + 5 + 5 + 2.
        RangeEndCase{"business days up to the last date", {},
                     [](const Calendar& c) {
                         // The count travels as an offset from a fixed date so that it fits the
                         // same field: 21 business days become 23 January 2000.
                         return Date(2, 1, 2000) + c.BusinessDaysBetween(Date(2, 12, 2199), kLast);
                     },
                     Date(2, 1, 2000) + 21, nullptr}));

}  // namespace calendar_arithmetic_test
}  // namespace
