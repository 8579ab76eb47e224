#include <gtest/gtest.h>

#include "kez/core/Error.hpp"
#include "kez/time/Calendar.hpp"
#include "support/Expect.hpp"

#include <functional>
#include <string>

namespace {

using kez::Calendar;
using kez::Date;
using kez::Period;

using kez_test::bare;

Period P(const char* text) { return Period(std::string(text)); }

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
    EXPECT_EQ(c.Adjust(Date(24, 8, 2024), kez::Following, "USD"), Date(26, 8, 2024));
    // Saturday 31 August: the following business day over both centres is Tuesday 3 September.
    EXPECT_EQ(c.Adjust(Date(31, 8, 2024), kez::Following, "gbp/usd"), Date(3, 9, 2024));
    EXPECT_EQ(c.Adjust(Date(31, 8, 2024), kez::Following), Date(3, 9, 2024));
    EXPECT_EQ(bare([&] { c.Adjust(Date(31, 8, 2024), static_cast<kez::DateAdjusterRule>(7)); }),
              "Unknown adjusting rule");
    EXPECT_EQ(bare([&] { c.Adjust(Date(), kez::Actual); }), "Can't adjust a null date");
    EXPECT_EQ(Calendar::stringToDateAdjusterRule("MF"), kez::ModifiedFollowing);
}

TEST(CalendarArithmetic, BusinessDays) {
    Calendar c;
    EXPECT_EQ(c.AddBusinessDays(Date(1, 6, 2024), 1), Date(3, 6, 2024));
    EXPECT_EQ(c.AddBusinessDays(Date(1, 6, 2024), 0), Date(1, 6, 2024));
    EXPECT_EQ(c.AddBusinessDays(Date(1, 6, 2024), -1), Date(31, 5, 2024));
    EXPECT_EQ(c.AddBusinessDays(Date(3, 6, 2024), 10), Date(17, 6, 2024));
    c.SetHolidays("USD", {Date(19, 6, 2024)});
    EXPECT_EQ(c.AddBusinessDays(Date(18, 6, 2024), 1, "USD"), Date(20, 6, 2024));
    EXPECT_EQ(c.AddBusinessDays(Date(20, 6, 2024), -1, "USD"), Date(18, 6, 2024));

    EXPECT_EQ(c.BusinessDaysBetween(Date(3, 6, 2024), Date(10, 6, 2024)), 5);
    EXPECT_EQ(c.BusinessDaysBetween(Date(3, 6, 2024), Date(3, 6, 2024)), 0);
    EXPECT_EQ(c.BusinessDaysBetween(Date(17, 6, 2024), Date(24, 6, 2024), "USD"), 4);
    EXPECT_EQ(bare([&] { c.BusinessDaysBetween(Date(1, 6, 2024), Date(3, 6, 2024)); }),
              "Input 1: Start Date is not a business day");
    EXPECT_EQ(bare([&] { c.BusinessDaysBetween(Date(3, 6, 2024), Date(19, 6, 2024), "USD"); }),
              "Input 2: End Date is not a business day");
    EXPECT_EQ(bare([&] { c.BusinessDaysBetween(Date(4, 6, 2024), Date(3, 6, 2024)); }),
              "End date must be on or after start date");
}

TEST(CalendarArithmetic, SteppingEndsAtTheRangeLimits) {
    Calendar c;
    try {
        c.AddBusinessDays(Date(), 1);
        FAIL();
    } catch (const kez::Error& e) {
        EXPECT_EQ(e.message(), " Date (1) outside of range.");
    }
    try {
        // Saturday 28 December 2199, with the last two weekdays of the range holidays.
        c.SetHolidays("XXX", {Date(30, 12, 2199), Date(31, 12, 2199)});
        c.Adjust(Date(28, 12, 2199), kez::Following);
        FAIL();
    } catch (const kez::Error& e) {
        EXPECT_EQ(e.message(), " Date (109575) outside of range.");
    }
}

TEST(CalendarArithmetic, LastBusinessDayOfMonth) {
    Calendar c;
    EXPECT_TRUE(c.IsLastBusinessDayOfMonth(Date(31, 5, 2024)));
    EXPECT_FALSE(c.IsLastBusinessDayOfMonth(Date(30, 5, 2024)));
    EXPECT_TRUE(c.IsLastBusinessDayOfMonth(Date(28, 6, 2024))); // 29 and 30 June are a weekend
    EXPECT_FALSE(c.IsLastBusinessDayOfMonth(Date(30, 6, 2024)));
    c.SetHolidays("GBP", {Date(31, 5, 2024)});
    EXPECT_TRUE(c.IsLastBusinessDayOfMonth(Date(30, 5, 2024), "GBP"));
}

struct AdvanceCase {
    Date date;
    const char* tenor;
    bool eom;
    bool businessEom;
    Date expected;
};
class CalendarAdvance : public ::testing::TestWithParam<AdvanceCase> {};
TEST_P(CalendarAdvance, EndOfMonthRules) {
    Calendar c;
    const auto& k = GetParam();
    EXPECT_EQ(c.Advance(k.date, P(k.tenor), k.eom, k.businessEom), k.expected)
        << k.date << " + " << k.tenor << " eom " << k.eom << " beom " << k.businessEom;
}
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
    EXPECT_EQ(c.AddPeriod(Date(31, 5, 2024), P("1M"), kez::Following, false, false), Date(1, 7, 2024));
    EXPECT_EQ(c.AddPeriod(Date(31, 5, 2024), P("1M"), false, false), Date(28, 6, 2024));
    EXPECT_EQ(c.AddPeriod(Date(31, 5, 2024), P("1D"), false, false), Date(3, 6, 2024));
    EXPECT_EQ(c.AddPeriod(Date(29, 6, 2024), P("1D"), false, false), Date(1, 7, 2024));
    EXPECT_EQ(c.AdvanceAdjusted(Date(31, 5, 2024), P("1D"), kez::Preceding, false, false), Date(3, 6, 2024));
    EXPECT_EQ(c.AdvanceAdjusted(Date(31, 5, 2024), P("1W"), kez::Preceding, false, false), Date(7, 6, 2024));
}

TEST(CalendarArithmetic, UnknownCentreInQueryIsWeekendOnly) {
    Calendar c;
    c.SetHolidays("GBP", {Date(3, 6, 2024)});
    EXPECT_TRUE(c.IsBusinessDay(Date(3, 6, 2024), "XYZ"));
    EXPECT_EQ(c.CentreCount(), 2);
    EXPECT_FALSE(c.IsBusinessDay(Date(3, 6, 2024)));
}

} // namespace
