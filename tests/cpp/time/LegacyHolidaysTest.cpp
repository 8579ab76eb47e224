#include <gtest/gtest.h>

#include "kez/time/LegacyHolidays.hpp"
#include "support/Expect.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace legacy_holidays_test {

namespace {

using kez::CurrencyHolidays;
using kez::Date;

std::int32_t serial(const char* text) { return Date(text).SerialNumber(); }

using kez_test::bareText;

const char* const OutsideRange = " Date outside the range of the legacy date routines (1900-03-01 to 2100-12-31)";

// The first holidays of the legacy AUD and USD lists, as the store documents them.
std::map<std::string, std::vector<Date>> sampleHolidays() {
    std::map<std::string, std::vector<Date>> holidays;
    for (const char* d : {"1998-10-05", "1998-12-28", "1999-04-02", "1999-04-05", "1999-04-26", "2009-01-01",
                          "2009-01-01"})
        holidays["AUD"].emplace_back(d);
    for (const char* d : {"1994-01-03", "1995-01-02", "1995-02-20", "1995-05-29", "1995-09-04"})
        holidays["USD"].emplace_back(d);
    holidays["EUR"].emplace_back("2025-05-01");
    holidays["EUR"].emplace_back("2100-12-31");
    holidays["GBP"].emplace_back("2025-12-25");
    return holidays;
}

class LegacyHolidays : public ::testing::Test {
protected:
    CurrencyHolidays h{sampleHolidays()};
};

TEST(LegacySerials, AgreeWithDateFrom1900To2100) {
    kez::DayMonthYear dmy;
    for (std::int32_t s = serial("1901-01-01"); s <= serial("2100-12-31"); s += 37) {
        const Date date(s);
        dmy.fromSerial(s);
        ASSERT_EQ(dmy.year, date.Year()) << s;
        ASSERT_EQ(dmy.month, date.Month()) << s;
        ASSERT_EQ(dmy.day, date.DayOfMonth()) << s;
        ASSERT_EQ(dmy.toSerial(), s);
    }
}

// The arithmetic holds from 1900-03-01 (serial 61) to 2100-12-31 (serial 73415): 1900-03-01 lies
// 61 days after the serial origin 1899-12-30 (1 + 31 + 28 + 1), and 2100-12-31 is the last
// date that Date reads the same way (checked above).
TEST(LegacySerials, RangeEndsAndBeyond) {
    kez::DayMonthYear dmy;
    dmy.fromSerial(61);
    EXPECT_EQ(dmy.year, 1900);
    EXPECT_EQ(dmy.month, 3);
    EXPECT_EQ(dmy.day, 1);
    EXPECT_EQ(dmy.toSerial(), 61);
    dmy.fromSerial(serial("2100-12-31"));
    EXPECT_EQ(dmy.year, 2100);
    EXPECT_EQ(dmy.month, 12);
    EXPECT_EQ(dmy.day, 31);
    EXPECT_EQ(serial("2100-12-31"), 73415);
    EXPECT_EQ(bareText([&] { dmy.fromSerial(60); }), OutsideRange);
    EXPECT_EQ(bareText([&] { dmy.fromSerial(73416); }), OutsideRange);
    // 1 January 2101 and 28 February 1900 have no serial here.
    dmy.day = 1;
    dmy.month = 1;
    dmy.year = 2101;
    EXPECT_EQ(bareText([&] { dmy.toSerial(); }), OutsideRange);
    dmy.day = 28;
    dmy.month = 2;
    dmy.year = 1900;
    EXPECT_EQ(bareText([&] { dmy.toSerial(); }), OutsideRange);
    dmy.year = 2000000000;
    EXPECT_EQ(bareText([&] { dmy.toSerial(); }), OutsideRange);
}

TEST(LegacySerials, TwoDigitYearsWidenAndDaysClamp) {
    kez::DayMonthYear dmy;
    dmy.day = 31;
    dmy.month = 4;
    dmy.year = 25; // 2025
    EXPECT_EQ(dmy.toSerial(), serial("2025-04-30"));
    EXPECT_EQ(dmy.year, 2025);
    dmy.day = 1;
    dmy.month = 1;
    dmy.year = 99; // 1999
    EXPECT_EQ(dmy.toSerial(), serial("1999-01-01"));
}

TEST_F(LegacyHolidays, StoreLooksCodesUpIgnoringCase) {
    EXPECT_EQ(h.store().count(), 33);
    EXPECT_EQ(h.store().find("aud").code(), "AUD");
    EXPECT_TRUE(h.store().find("aud").contains(serial("1998-10-05")));
    // Duplicates from the source are kept once.
    EXPECT_EQ(h.store().find("AUD").count(), 6);
    EXPECT_EQ(bareText([&] { h.store().find("SEK"); }), " Currency not in table: use DMY");
    // Codes without holidays of their own are weekend-only.
    EXPECT_EQ(h.store().find("DMY").serials(), std::vector<std::int32_t>{1});
    EXPECT_EQ(h.store().find("THB").serials(), std::vector<std::int32_t>{1});
    EXPECT_EQ(h.store().find("NZD").serials(), std::vector<std::int32_t>{1});
    // Aliases take their source's list.
    EXPECT_TRUE(h.store().find("CAD").contains(serial("2025-05-01")));
    EXPECT_TRUE(h.store().find("XZN").contains(serial("2025-12-25")));
}

TEST(LegacyHolidayFile, ListsComeFromTheHolidayFile) {
    CurrencyHolidays loaded(true);
    EXPECT_EQ(loaded.store().count(), 33);
    EXPECT_TRUE(loaded.store().find("USD").contains(serial("2024-07-04")));
    EXPECT_TRUE(loaded.store().find("CAD").contains(serial("2025-05-01"))); // the EUR list
    EXPECT_TRUE(loaded.store().find("XAU").contains(serial("2025-12-25"))); // the GBP list
    EXPECT_EQ(loaded.store().find("DEM").serials(), std::vector<std::int32_t>{1});
    // Australia Day 2025 falls on a Sunday and is observed on Monday 27 January.
    EXPECT_EQ(loaded.following("AUD", serial("2025-01-25")), serial("2025-01-28"));
    EXPECT_EQ(CurrencyHolidays(false).store().count(), 0);
    EXPECT_EQ(bareText([] { CurrencyHolidays(false).following("DMY", 10); }), " Currency not in table: use DMY");
}

TEST_F(LegacyHolidays, InsertReplacesOnlyTheExactCode) {
    kez::HolidayList list("aud");
    list.resize(1);
    list.set(0, serial("2030-01-01"));
    h.store().insert("aud", list);
    EXPECT_EQ(h.store().count(), 34);
    EXPECT_TRUE(h.store().find("AUD").contains(serial("1998-10-05"))); // the first match wins
    h.store().insert("AUD", list);
    EXPECT_EQ(h.store().count(), 34);
    EXPECT_FALSE(h.store().find("AUD").contains(serial("1998-10-05")));
    EXPECT_EQ(bareText([&] { list.set(1, 5); }), " Not a valid holiday index");
}

TEST_F(LegacyHolidays, BusinessDayRolls) {
    // Saturday 1998-10-03 -> Monday 10-05 is an AUD holiday -> Tuesday 10-06.
    EXPECT_EQ(h.following("AUD", serial("1998-10-03")), serial("1998-10-06"));
    EXPECT_EQ(h.preceding("AUD", serial("1998-10-06")), serial("1998-10-02"));
    EXPECT_EQ(h.modifiedFollowing("AUD", serial("2025-05-31")), serial("2025-05-30"));
    // Easter 1999 in AUD: Friday 04-02 and Monday 04-05.
    EXPECT_EQ(h.following("AUD", serial("1999-04-02")), serial("1999-04-06"));
    EXPECT_EQ(h.preceding("AUD", serial("1999-04-06")), serial("1999-04-01"));
    EXPECT_EQ(h.following("DMY", serial("2025-05-31")), serial("2025-06-02"));
    EXPECT_EQ(bareText([&] { h.following(nullptr, serial("2025-05-31")); }), " Not a Valid Date or Currency");
    EXPECT_EQ(bareText([&] { h.following("AUD", 0); }), " Not a Valid Date or Currency");
    EXPECT_EQ(bareText([&] { h.following("SEK", 10); }), " Currency not in table: use DMY");
}

struct MonthCase {
    const char* from;
    std::int32_t months;
    const char* expected;
};

TEST_F(LegacyHolidays, AddMonthsClampsAndCarries) {
    const MonthCase cases[] = {{"2025-01-31", 1, "2025-02-28"},
                               {"2025-01-31", -1, "2024-12-31"},
                               {"2024-03-15", -15, "2022-12-15"},
                               {"2024-01-31", 1, "2024-02-29"},
                               {"2024-11-30", 14, "2026-01-30"}};
    for (const MonthCase& c : cases) EXPECT_EQ(h.addMonths(serial(c.from), c.months), serial(c.expected)) << c.from;
    EXPECT_EQ(bareText([&] { h.addMonths(0, 1); }), " Not a valid date");
    // Far-away serials and month counts are refused rather than overflowing the arithmetic.
    EXPECT_EQ(bareText([&] { h.addMonths(serial("2025-01-31"), 2000000000); }), OutsideRange);
    EXPECT_EQ(bareText([&] { h.following("AUD", 2147483646); }), OutsideRange);
    EXPECT_EQ(bareText([&] { h.year(2147483646); }), OutsideRange);
    EXPECT_EQ(h.dayOfMonth(serial("2025-04-10"), 31), serial("2025-04-30"));
    EXPECT_EQ(bareText([&] { h.dayOfMonth(serial("2025-04-10"), 0); }), " Not a Valid Day");
    EXPECT_EQ(bareText([&] { h.dayOfMonth(serial("2025-04-10"), -5); }), " Not a Valid Day");
    // Roll type 2 with a negative day would otherwise produce dates of earlier months.
    EXPECT_EQ(bareText([&] { h.rollDates("AUD", serial("2025-01-01"), serial("2025-06-01"), 12, 2, -40); }),
              " Not a Valid Day");
    EXPECT_EQ(h.rollDate("AUD", serial("2025-04-10"), 2, 12, 1), serial("2025-04-01"));
    EXPECT_EQ(bareText([&] { h.dayOfMonth(0, 5); }), " Not a Valid Date");
}

TEST(LegacyPeriods, PeriodEndMonth) {
    EXPECT_EQ(kez::periodEndMonth(1, 4), 3);
    EXPECT_EQ(kez::periodEndMonth(3, 4), 3);
    EXPECT_EQ(kez::periodEndMonth(4, 4), 6);
    EXPECT_EQ(kez::periodEndMonth(7, 2), 12);
    EXPECT_EQ(kez::periodEndMonth(5, 3), 8);
    EXPECT_EQ(kez::periodEndMonth(5, 12), 5);
    EXPECT_EQ(kez::periodEndMonth(5, 5), 0);
    EXPECT_EQ(kez::periodEndMonth(13, 4), 0);
}

TEST_F(LegacyHolidays, MarketRollDates) {
    // 2024-03-01 is a Friday: the second Friday is the 8th.
    EXPECT_EQ(h.weekdayAfterFirstFriday(serial("2024-03-20"), 12, 6), serial("2024-03-08"));
    // Quarterly, from January: first Friday of March 2025 is the 7th; the Wednesday after is the 12th.
    EXPECT_EQ(h.weekdayAfterFirstFriday(serial("2025-01-20"), 4, 4), serial("2025-03-12"));
    EXPECT_EQ(h.nextWeekdayRoll(serial("2025-03-12"), 4, 4), serial("2025-06-11"));
    EXPECT_EQ(h.nextImmDate(serial("2025-01-10"), 4), serial("2025-03-19"));
    EXPECT_EQ(h.nextImmDate(serial("2025-03-19"), 4), serial("2025-06-18"));
    EXPECT_EQ(h.nextImmDate(serial("2025-12-18"), 4), serial("2026-03-18"));
    EXPECT_EQ(h.nextImmDate(serial("2025-05-02"), 12), serial("2025-05-21"));
    // 2025-06-15 is a Sunday -> Monday 06-16.
    EXPECT_EQ(h.nextQuarterly15th("AUD", serial("2025-04-01")), serial("2025-06-16"));
    EXPECT_EQ(h.nextQuarterly15th("AUD", serial("2025-06-16")), serial("2025-09-15"));
    EXPECT_EQ(bareText([&] { h.weekdayAfterFirstFriday(10, 5, 1); }), " Not a valid date or frequency");
    EXPECT_EQ(bareText([&] { h.weekdayAfterFirstFriday(10, 4, 7); }), " Not a valid day of a week");
    EXPECT_EQ(bareText([&] { h.nextWeekdayRoll(10, 4, 7); }), " Not a valid Day");
    EXPECT_EQ(bareText([&] { h.weekdayAfterFirstFriday(10, 4, -1); }), " Not a valid day of a week");
    EXPECT_EQ(bareText([&] { h.nextWeekdayRoll(10, 4, -3); }), " Not a valid Day");
    EXPECT_EQ(bareText([&] { h.nextWeekdayRoll(0, 4, 1); }), " Not a Valid Date or Frequency");
    EXPECT_EQ(bareText([&] { h.nextImmDate(10, 7); }), " Not a valid date or frequency");
    EXPECT_EQ(h.rollDate("AUD", serial("2025-04-10"), 11, 4, 1), 0);
    EXPECT_EQ(h.rollDate("AUD", serial("2025-04-10"), 2, 4, 31), serial("2025-04-30"));
    EXPECT_EQ(h.rollDate("AUD", serial("2025-04-10"), 8, 4, 0), serial("2025-06-18"));
}

// After 2100 the arithmetic reads serials as other days (2119-01-11 would read as a day of
// December 2118, and its next IMM date as 2119-03-22 rather than the third Wednesday, 03-15): every
// operation refuses dates outside the range, and every computation that steps out of it.
struct BeyondCase {
    const char* what;
    std::function<void(CurrencyHolidays&)> call;
};

class LegacyBeyondRange : public LegacyHolidays, public ::testing::WithParamInterface<BeyondCase> {};

TEST_P(LegacyBeyondRange, IsRefused) { EXPECT_EQ(bareText([&] { GetParam().call(h); }), OutsideRange) << GetParam().what; }

INSTANTIATE_TEST_SUITE_P(
    Table, LegacyBeyondRange,
    ::testing::Values(
        BeyondCase{"nextImmDate 2119-01-11", [](CurrencyHolidays& c) { c.nextImmDate(serial("2119-01-11"), 4); }},
        // The next quarterly IMM date after 2100-12-15 lies in March 2101.
        BeyondCase{"nextImmDate 2100-12-16", [](CurrencyHolidays& c) { c.nextImmDate(serial("2100-12-16"), 4); }},
        BeyondCase{"day 2101-01-01", [](CurrencyHolidays& c) { c.day(serial("2101-01-01")); }},
        BeyondCase{"month 60", [](CurrencyHolidays& c) { c.month(60); }},
        BeyondCase{"addMonths 2100-12-15 + 1", [](CurrencyHolidays& c) { c.addMonths(serial("2100-12-15"), 1); }},
        BeyondCase{"addMonths 1900-03-15 - 1", [](CurrencyHolidays& c) { c.addMonths(61 + 14, -1); }},
        BeyondCase{"dayOfMonth 2101-01-10", [](CurrencyHolidays& c) { c.dayOfMonth(serial("2101-01-10"), 1); }},
        BeyondCase{"following 2101-01-03", [](CurrencyHolidays& c) { c.following("DMY", serial("2101-01-03")); }},
        // 2100-12-31 is a Friday and an EUR holiday here: the next business day is in 2101.
        BeyondCase{"following 2100-12-31", [](CurrencyHolidays& c) { c.following("EUR", serial("2100-12-31")); }},
        // 1900-03-01 (serial 61) is a Thursday: the business day before it is out of range.
        BeyondCase{"preceding 1900-03-01", [](CurrencyHolidays& c) { c.preceding("DMY", 61); }},
        BeyondCase{"preceding 2101-01-05", [](CurrencyHolidays& c) { c.preceding("DMY", serial("2101-01-05")); }},
        BeyondCase{"modifiedFollowing 2101-01-05",
                   [](CurrencyHolidays& c) { c.modifiedFollowing("DMY", serial("2101-01-05")); }},
        BeyondCase{"weekdayAfterFirstFriday 2101-01-05",
                   [](CurrencyHolidays& c) { c.weekdayAfterFirstFriday(serial("2101-01-05"), 4, 2); }},
        BeyondCase{"nextWeekdayRoll 2100-12-20",
                   [](CurrencyHolidays& c) { c.nextWeekdayRoll(serial("2100-12-20"), 12, 2); }},
        BeyondCase{"nextQuarterly15th 2100-12-16",
                   [](CurrencyHolidays& c) { c.nextQuarterly15th("DMY", serial("2100-12-16")); }},
        BeyondCase{"rollDate type 11 2101-01-05",
                   [](CurrencyHolidays& c) { c.rollDate("DMY", serial("2101-01-05"), 11, 4, 0); }},
        BeyondCase{"rollDates to 2101", [](CurrencyHolidays& c) {
                       c.rollDates("DMY", serial("2100-01-01"), serial("2101-06-01"), 4, 8, 0);
                   }},
        BeyondCase{"couponDates to 2101", [](CurrencyHolidays& c) {
                       c.couponDates("DMY", 0, serial("2100-01-04"), 0, 0, serial("2101-06-01"), 4, 1, 0);
                   }},
        BeyondCase{"yearFractionByBasis to 2101", [](CurrencyHolidays& c) {
                       kez::yearFractionByBasis(c, serial("2100-01-01"), serial("2101-06-01"), 1, 0, false);
                   }},
        BeyondCase{"daysInBasisYear 2101", [](CurrencyHolidays& c) { c.daysInBasisYear(serial("2101-06-01"), 6); }}));

TEST_F(LegacyHolidays, DatesAtTheRangeEndsAreRead) {
    const std::int32_t last = serial("2100-12-31");
    EXPECT_EQ(h.day(last), 31);
    EXPECT_EQ(h.month(last), 12);
    EXPECT_EQ(h.year(last), 2100);
    EXPECT_EQ(h.day(61), 1);
    EXPECT_EQ(h.month(61), 3);
    EXPECT_EQ(h.year(61), 1900);
    EXPECT_EQ(h.addMonths(serial("2100-11-30"), 1), serial("2100-12-30"));
    EXPECT_EQ(h.addMonths(61 + 30, 1), 61 + 30 + 30); // 1900-03-31 -> 1900-04-30
    EXPECT_EQ(h.following("DMY", serial("2100-12-25")), serial("2100-12-27")); // Saturday -> Monday
    EXPECT_EQ(h.following("DMY", last), last);                                 // a Friday
    // The third Wednesday of December 2100: the 1st is a Wednesday, so the 15th.
    EXPECT_EQ(h.nextImmDate(serial("2100-10-01"), 4), serial("2100-12-15"));
    EXPECT_DOUBLE_EQ(kez::yearFractionByBasis(h, serial("2100-01-01"), last, 6, 0, false), 364 / 365.0);
    // Reversed, from 2100-03-01 (306 days before 2101-01-01) back to 2099-03-01 (59 days after
    // 2099-01-01): 306/365 + 59/365 + (2099 - 2100 - 1).
    EXPECT_DOUBLE_EQ(kez::yearFractionByBasis(h, serial("2100-03-01"), serial("2099-03-01"), 6, 0, false),
                     306 / 365.0 + 59 / 365.0 - 2);
}

std::vector<std::int32_t> serials(std::initializer_list<const char*> texts) {
    std::vector<std::int32_t> out;
    for (const char* t : texts) out.push_back(serial(t));
    return out;
}

TEST_F(LegacyHolidays, RollDatesBetweenTwoDates) {
    EXPECT_TRUE(h.rollDates("AUD", serial("2025-05-01"), serial("2025-05-01"), 4, 0, 0).empty());
    EXPECT_TRUE(h.rollDates("AUD", serial("2025-06-01"), serial("2025-05-01"), 4, 0, 0).empty());
    EXPECT_TRUE(h.rollDates("AUD", serial("2025-01-01"), serial("2025-12-31"), 0, 0, 0).empty());
    // Quarterly IMM dates strictly inside 2025.
    EXPECT_EQ(h.rollDates("AUD", serial("2025-01-01"), serial("2025-12-31"), 4, 8, 0),
              serials({"2025-03-19", "2025-06-18", "2025-09-17", "2025-12-17"}));
    // Monthly following from 2025-01-31 (Friday), clamped month ends: 02-28 Fri, 03-31 Mon, 04-30 Wed.
    EXPECT_EQ(h.rollDates("DMY", serial("2025-01-31"), serial("2025-05-15"), 12, 0, 0),
              serials({"2025-02-28", "2025-03-31", "2025-04-30"}));
    // Type 10: two monthly 15ths, then quarterly ones (06-15 is a Sunday, 03-15 a Saturday).
    EXPECT_EQ(h.rollDates("DMY", serial("2025-01-10"), serial("2025-12-31"), 4, 10, 0),
              serials({"2025-01-15", "2025-02-17", "2025-03-17", "2025-06-16"}));
    EXPECT_EQ(bareText([&] { h.rollDates("DMY", serial("2025-01-10"), serial("2025-12-31"), 4, 11, 0); }),
              " Not a valid roll type");
    EXPECT_EQ(bareText([&] { h.rollDates(nullptr, 1, 2, 4, 0, 0); }), " Not a valid currency");
}

TEST_F(LegacyHolidays, CouponDatesStartWithTheAdjustedStartAndEndWithTheAdjustedEnd) {
    // Monthly modified-following coupons from Saturday 2025-05-31 to Sunday 2025-08-31 under DMY:
    // start -> Friday 05-30; 06-30 Mon; 07-31 Thu; end -> Friday 08-29.
    EXPECT_EQ(h.couponDates("DMY", 0, serial("2025-05-31"), 0, 0, serial("2025-08-31"), 12, 1, 0),
              serials({"2025-05-30", "2025-06-30", "2025-07-31", "2025-08-29"}));
    // A lead date before the start comes first; a first roll after the start follows it.
    EXPECT_EQ(h.couponDates("DMY", serial("2025-05-01"), serial("2025-05-30"), serial("2025-06-16"), 0,
                            serial("2025-08-29"), 12, 0, 0),
              serials({"2025-05-01", "2025-05-30", "2025-06-16", "2025-07-16", "2025-08-18", "2025-08-29"}));
}

struct BasisCase {
    const char* from;
    const char* to;
    std::int32_t basis;
    std::int32_t frequency;
    double days;
    double fraction;
};

class LegacyBasis : public LegacyHolidays, public ::testing::WithParamInterface<BasisCase> {};

TEST_P(LegacyBasis, DaysAndFractions) {
    const BasisCase& c = GetParam();
    EXPECT_DOUBLE_EQ(kez::yearFractionByBasis(h, serial(c.from), serial(c.to), c.basis, c.frequency, true), c.days);
    EXPECT_DOUBLE_EQ(kez::yearFractionByBasis(h, serial(c.from), serial(c.to), c.basis, c.frequency, false),
                     c.fraction);
}

// Days counted by hand from the calendar.
INSTANTIATE_TEST_SUITE_P(
    Table, LegacyBasis,
    ::testing::Values(BasisCase{"2025-01-01", "2025-04-01", 0, 0, 90, 90 / 360.0},
                      BasisCase{"2025-01-01", "2025-04-01", 1, 0, 90, 90 / 365.0},
                      BasisCase{"2025-01-31", "2025-03-31", 2, 0, 60, 60 / 360.0},
                      BasisCase{"2025-01-31", "2025-03-31", 8, 0, 60, 60 / 360.0},
                      BasisCase{"2025-02-28", "2025-03-31", 2, 0, 32, 32 / 360.0},
                      BasisCase{"2025-02-28", "2025-03-31", 3, 0, 32, 32 / 365.0},
                      BasisCase{"2025-02-28", "2025-03-31", 8, 0, 30, 30 / 360.0},
                      BasisCase{"2025-01-15", "2025-03-31", 8, 0, 76, 76 / 360.0}, // 31st -> 1 April
                      // Both February dates count as the month end under code 8: nothing between.
                      BasisCase{"2025-02-28", "2025-02-28", 8, 0, 0, 0},
                      BasisCase{"2024-02-28", "2024-02-29", 8, 0, 0, 0},
                      BasisCase{"2024-02-29", "2024-03-01", 8, 0, 1, 1 / 360.0},
                      BasisCase{"2025-03-15", "2025-03-15", 2, 0, 0, 0},
                      // Reversed dates: the negative of the ordered count (60 and 32 days above).
                      BasisCase{"2025-03-31", "2025-01-31", 2, 0, -60, -60 / 360.0},
                      BasisCase{"2025-03-31", "2025-02-28", 3, 0, -32, -32 / 365.0},
                      BasisCase{"2025-03-31", "2025-01-15", 8, 0, -76, -76 / 360.0},
                      BasisCase{"2025-01-15", "2025-04-10", 4, 4, 90, 0.25},
                      BasisCase{"2025-01-15", "2025-04-10", 5, 2, 182.5, 0.5},
                      BasisCase{"2025-01-15", "2025-04-10", 5, 5, 0, 0},
                      BasisCase{"2024-07-01", "2025-07-01", 6, 0, 365, 184 / 366.0 + 181 / 365.0},
                      BasisCase{"2024-03-01", "2024-04-01", 6, 0, 31, 31 / 366.0},
                      BasisCase{"2025-06-02", "2025-06-09", 9, 0, 5, 5 / 260.0},   // Monday to Monday
                      BasisCase{"2025-06-04", "2025-06-14", 9, 0, 8, 8 / 260.0},   // Wednesday to Saturday
                      BasisCase{"2025-06-07", "2025-06-30", 9, 0, 15, 15 / 260.0}, // Saturday to Monday
                      BasisCase{"2025-06-04", "2025-06-05", 9, 0, 1, 1 / 260.0}));

TEST_F(LegacyHolidays, BasisFailures) {
    EXPECT_EQ(bareText([&] { kez::yearFractionByBasis(h, 0, 10, 0, 0, false); }), " Not a Valid Date");
    EXPECT_EQ(bareText([&] { kez::yearFractionByBasis(h, 10, 20, 7, 0, false); }), " Convention not implemented");
    EXPECT_EQ(h.daysInBasisYear(serial("2024-05-01"), 6), 366);
    EXPECT_EQ(h.daysInBasisYear(serial("2024-05-01"), 7), -1);
}

} // namespace

}  // namespace legacy_holidays_test
}  // namespace
