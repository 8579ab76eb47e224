/*
 * Exercises dates held as serial numbers: building them from fields, text or serials, reading
 * fields back, stepping and shifting, tenors, text output and weekday counts. Expected values come
 * from outside the date class where possible: a separate civil-calendar formula, snprintf, or
 * figures worked out by hand. The rule behind most failure checks is that a date is either null
 * (serial 0) or lies from 367 (1901-01-01) to 109574 (2199-12-31). Tables feed the parameterised
 * suites, where a null failure pointer marks a case that must succeed. The weekday sweep at the
 * end relies on Date's weekday numbering, which the first test establishes.
 */
#include <gtest/gtest.h>

#include "kez/core/Error.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"
#include "support/Expect.hpp"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <vector>
#include <string>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace date_test {

namespace {

using kez::Date;

// Independent civil-calendar arithmetic (days since 1970-01-01, proleptic Gregorian).
long daysFromCivil(long y, unsigned m, unsigned d) {
    // January and February are counted with the previous year, so that years start in March and
    // the leap day falls at the very end, where it cannot shift the month offsets.
    y -= m <= 2;
    // Integer division truncates towards zero, so negative years are moved down by 399 first to
    // get the floor; year -1 then belongs to era -1 and yoe stays within 0 to 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The fraction gives the days before each month counted from March: 0 for March, (153 + 2) / 5
    // = 31 for April, and so on through the 31 and 30 day pattern.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and the last constant moves day 0 to 1970-01-01. For
    // that date y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 =
    // 719468, so the result is 0.
    return era * 146097 + static_cast<long>(doe) - 719468;
}
// 1899-12-30 is serial 0 for every date from 1900-03-01 on.
long serialOf(long y, unsigned m, unsigned d) { return daysFromCivil(y, m, d) - daysFromCivil(1899, 12, 30); }

using kez_test::bareText;
using kez_test::errorMessage;

// Walks through all valid dates in order, keeping serial, weekday and day of year by simple
// counting, so that the fields are compared with values not derived from Date. ASSERT is used so
// that the first wrong day ends the test instead of flooding the output with the days after it.
TEST(Date, FieldsAgreeWithCivilCalendarOverWholeRange) {
    long serial = Date::MinSerial;
    int weekday = 3; // 1901-01-01 was a Tuesday
    for (int y = 1901; y <= 2199; ++y) {
        // The Gregorian rule is spelled out here rather than taken from Date::isLeapYear, which
        // answers true for 1900. The two agree from 1901 on, the only years the loop visits.
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int dayOfYear = 0;
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= lengths[m - 1]; ++d, ++serial, ++dayOfYear) {
                ASSERT_EQ(serial, serialOf(y, m, d));
                const Date date(static_cast<int>(serial));
                ASSERT_EQ(Date(d, m, y), date);
                ASSERT_EQ(date.Year(), y);
                ASSERT_EQ(date.Month(), m);
                ASSERT_EQ(date.DayOfMonth(), d);
                const Date::YMD fields = date.YearMonthDay();
                ASSERT_EQ(fields.year, y);
                ASSERT_EQ(fields.month, m);
                ASSERT_EQ(fields.day, d);
                ASSERT_EQ(date.DayOfYear(), dayOfYear + 1);
                const Date::YearDay yearDay = date.YearAndDayOfYear();
                ASSERT_EQ(yearDay.year, y);
                ASSERT_EQ(yearDay.dayOfYear, dayOfYear + 1);
                ASSERT_EQ(yearDay.yearLength, leap ? 366 : 365);
                ASSERT_EQ(date.Weekday(), weekday);
                // The last valid date included: the test reads the fields, it does not step.
                ASSERT_EQ(date.IsEndOfMonth(), d == lengths[m - 1]) << date;
                ASSERT_EQ(date.EndOfMonth(), Date(lengths[m - 1], m, y));
                // Weekdays run from 1 (Sunday) to 7 (Saturday), so 7 % 7 + 1 wraps Saturday back
                // to Sunday.
                weekday = weekday % 7 + 1;
            }
        }
    }
    // The loop has stepped once past 2199-12-31, hence the subtraction; this ties the upper limit
    // to the number of days counted.
    EXPECT_EQ(serial - 1, Date::MaxSerial);
}

TEST(Date, KnownSerials) {
    EXPECT_EQ(Date(1, 1, 1901).SerialNumber(), 367);
    EXPECT_EQ(Date(1, 1, 2024).SerialNumber(), 45292);
    EXPECT_EQ(Date(1, 1, 2024).Weekday(), 2);
    EXPECT_EQ(Date(6, 1, 2024).Weekday(), 7);
    EXPECT_EQ(Date(31, 12, 2199).SerialNumber(), 109574);
    // 1900 counts as a leap year in this numbering, unlike in the Gregorian calendar.
    EXPECT_TRUE(Date::isLeapYear(1900));
    EXPECT_FALSE(Date::isLeapYear(2100));
    EXPECT_TRUE(Date::isLeapYear(2400));
    // yearStart is the serial of the day before 1 January, so adding the day of the year gives the
    // serial: 366 + 1 = 367 for 1901-01-01. The argument 2200 is accepted although no date may lie
    // in that year, and gives the serial of 2199-12-31.
    EXPECT_EQ(Date::yearStart(1901), 366);
    EXPECT_EQ(Date::yearStart(2200), 109574);
}

// When failure is set the serial is not looked at, so the zeros in such rows carry no meaning. A
// zero with a null failure, as for the empty text, does expect the null date.
struct ParseCase {
    const char* text;
    int serial;          // expected serial when ok
    const char* failure; // expected bare text, or nullptr
};

class DateParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DateParse, LayoutsAndTheirFailures) {
    const auto& c = GetParam();
    if (c.failure == nullptr) {
        EXPECT_EQ(Date(std::string(c.text)).SerialNumber(), c.serial) << c.text;
    } else {
        EXPECT_EQ(bareText([&] { Date d{std::string(c.text)}; }), c.failure) << c.text;
    }
}

// Two texts separate the wrong shapes: this one is for delimited input with the wrong number of
// fields, such as "2024-03", and the next one is for input without separators whose length fits no
// layout, such as "2024".
const char* const Layouts = "Invalid date format: must be YYYY/MM/DD, YYYY-MM-DD, DD/MM/YYYY, DD-MM-YYYY, YYYYMMDD, "
                            "DD-MM-YY, DD/MM/YY, DDMMYYYY, DDMthYY, DDMMYY";
const char* const Undelimited = "Error: Valid Non delimited date formats are YYYYMMDD, DDMMYYYY, DDMthYY, DDMMYY";
const char* const YearT = "Year out of bound. It must be in [1901,2199]";
const char* const MonthT = "Month out of bound. It must be in January-December range [1,12]";
const char* const DayT = "Day outside of month range";
const char* const FormatT = "Invalid date format";

// Empty fields between separators are dropped, so "2024--03--05" reads normally and "-20240305-"
// falls back to the undelimited layouts. Those are chosen by length, which explains some errors:
// "202403" is DDMMYY with month 24, and "2024030" is DDMthYY with "240" as the month name.
// "20241301" fails on the year, not the month, which matches a DDMMYYYY reading with year 1301. In
// short delimited dates the day comes first.
INSTANTIATE_TEST_SUITE_P(
    Layouts, DateParse,
    ::testing::Values(
        // 2024-03-05 is serial 45356 in all ten layouts.
        ParseCase{"2024-03-05", 45356, nullptr}, ParseCase{"2024/03/05", 45356, nullptr},
        ParseCase{"05/03/2024", 45356, nullptr}, ParseCase{"05-03-2024", 45356, nullptr},
        ParseCase{"20240305", 45356, nullptr}, ParseCase{"05032024", 45356, nullptr},
        ParseCase{"05Mar24", 45356, nullptr}, ParseCase{"050324", 45356, nullptr},
        ParseCase{"05-mar-2024", 45356, nullptr}, ParseCase{"05/03/24", 45356, nullptr},
        ParseCase{"05-03-24", 45356, nullptr}, ParseCase{"2024--03--05", 45356, nullptr},
        ParseCase{"/2024/03/05", 45356, nullptr}, ParseCase{"-20240305-", 45356, nullptr},
        ParseCase{"12/10/11", 40828, nullptr},   // 12 October 2011
        ParseCase{"00/03/2024", 45351, nullptr}, // day 0: 2024-02-29
        ParseCase{"29/02/2024", 45351, nullptr}, ParseCase{"", 0, nullptr},
        ParseCase{"2024-13-01", 0, MonthT}, ParseCase{"01/13/2024", 0, MonthT},
        ParseCase{"20241301", 0, YearT}, ParseCase{"2024.03.05", 0, "Invalid date format"},
        ParseCase{"20240305+", 0, "Invalid date format"}, ParseCase{"2024-03", 0, Layouts},
        ParseCase{"2024-03-05-01", 0, Layouts}, ParseCase{"202403", 0, MonthT},
        ParseCase{"2024030", 0, MonthT}, ParseCase{"2024", 0, Undelimited},
        ParseCase{"31/04/2024", 0, DayT}, ParseCase{"29/02/2023", 0, DayT},
        ParseCase{"01/01/1900", 0, YearT}, ParseCase{"01/01/2200", 0, YearT},
        ParseCase{"01/01/99999999999", 0, YearT}, ParseCase{"05/jan/2024", 45296, nullptr},
        ParseCase{"05MAR24", 45356, nullptr}, ParseCase{"05-MAR-24", 45356, nullptr},
        ParseCase{"05/ Mar /2024", 45356, nullptr},
        // Blanks around a field of a delimited layout cannot change its value and are allowed.
        ParseCase{" 2024 - 03 - 05 ", 45356, nullptr}, ParseCase{"\t05/03/2024\r", 45356, nullptr},
        // A field must be digits only. Without any digit it would read as 0 (counting back a day
        // or turning the year into 2000); with digits followed by other characters it would read
        // as the digits ("2024-03-0x" as day 0, the last day of February). Every layout refuses.
        ParseCase{"2025-12-xx", 0, FormatT}, ParseCase{"xx/03/2024", 0, FormatT},
        ParseCase{"05/03/yy", 0, FormatT}, ParseCase{"2024-xyz-05", 0, FormatT},
        ParseCase{"2024ab05", 0, FormatT}, ParseCase{"2024-03-0x", 0, FormatT},
        ParseCase{"2024-0x-05", 0, FormatT}, ParseCase{"2024x-03-05", 0, FormatT},
        ParseCase{"05x/03/2024", 0, FormatT}, ParseCase{"05/03/2024x", 0, FormatT},
        ParseCase{"05/03/24x", 0, FormatT}, ParseCase{"05/0 3/2024", 0, FormatT},
        ParseCase{"05/+3/2024", 0, FormatT}, ParseCase{"2024-03-05T10:00", 0, FormatT},
        ParseCase{"2024030x", 0, FormatT},  // YYYYMMDD
        ParseCase{"0503202x", 0, FormatT},  // DDMMYYYY (characters 5-6 read 20)
        ParseCase{"05Mar2x", 0, FormatT}, ParseCase{"0xMar24", 0, FormatT}, // DDMthYY
        ParseCase{"05032x", 0, FormatT}, ParseCase{"0x0324", 0, FormatT},   // DDMMYY
        ParseCase{"05 0324", 0, MonthT})); // 7 characters: " 03" is no month name

// A day below 1 counts back from the start of the month: day 0 is the day before the 1st, and -2
// is three days before it, 27 February 2024. Only this direction is open, since a day beyond the
// month's end is refused, as "31/04/2024" shows in the table above.
TEST(Date, DayCountingBackIsRangeChecked) {
    EXPECT_EQ(Date(0, 3, 2024), Date(29, 2, 2024));
    EXPECT_EQ(Date(-2, 3, 2024), Date(27, 2, 2024));
    // Counting back before 1901-01-01 would give an invalid serial.
    EXPECT_EQ(errorMessage([] { Date(0, 1, 1901); }), " Date (366) outside of range.");
    // rfind with start position 0 can match only at the beginning, so this is a prefix test: the
    // reported serial must be negative, but its digits are not pinned.
    EXPECT_EQ(errorMessage([] { Date(-2147483647, 1, 2024); }).rfind(" Date (-", 0), 0u);
    EXPECT_EQ(errorMessage([] { Date d{std::string("00/01/1901")}; }), " Date (366) outside of range.");
}

// The constructor takes 0 as the null date, while assigning an integer refuses 0 as well. A
// refused assignment must leave the old serial in place, here 400.
TEST(Date, SerialChecks) {
    EXPECT_TRUE(Date(0).IsNull());
    EXPECT_EQ(errorMessage([] { Date(366); }), " Date (366) outside of range.");
    EXPECT_EQ(errorMessage([] { Date(109575); }), " Date (109575) outside of range.");
    Date d(400);
    EXPECT_EQ(errorMessage([&] { d = 0; }), " Date (0) outside of range.");
    EXPECT_EQ(d.SerialNumber(), 400);
    const std::string what = kez_test::errorWhat([&] { d = 5; });
    EXPECT_NE(what.find("kez::Date::operator ="), std::string::npos) << what;
}

// The range is checked before the date changes, so a failed step leaves the object usable with its
// old value. Here what() has to name the stepping operator, whereas the shifts by a number of days
// further down report the constructor.
TEST(Date, SteppingAtTheEdges) {
    Date last(31, 12, 2199);
    const kez::Error past = kez_test::errorOf([&] { ++last; });
    EXPECT_EQ(past.message(), " Date (109575) outside of range.");
    EXPECT_NE(std::string(past.what()).find("kez::Date::operator ++"), std::string::npos) << past.what();
    EXPECT_EQ(last.SerialNumber(), 109574);
    Date first(1, 1, 1901);
    const kez::Error before = kez_test::errorOf([&] { first--; });
    EXPECT_EQ(before.message(), " Date (366) outside of range.");
    EXPECT_NE(std::string(before.what()).find("kez::Date::operator --"), std::string::npos) << before.what();
    // The null date cannot be stepped in either direction, because serials 1 and -1 are both
    // outside the valid range.
    Date null;
    EXPECT_EQ(errorMessage([&] { ++null; }), " Date (1) outside of range.");
    EXPECT_EQ(errorMessage([&] { --null; }), " Date (-1) outside of range.");
    Date d(1, 3, 2024);
    EXPECT_EQ((d++).DayOfMonth(), 1);
    EXPECT_EQ(d.DayOfMonth(), 2);
    EXPECT_EQ((--d).DayOfMonth(), 1);
    EXPECT_EQ(d + 30, Date(31, 3, 2024));
    EXPECT_EQ(d - 1, Date(29, 2, 2024));
    // Arithmetic that lands exactly on serial 0 is accepted and gives the null date, unlike a
    // result of 366 or 1.
    EXPECT_EQ(Date(367) - 367, Date());
    EXPECT_EQ(Date(31, 3, 2024) - d, 30);
    EXPECT_EQ(errorMessage([] { return Date(31, 12, 2199) + 1; }), " Date (109575) outside of range.");
}

// The month-end test reads the fields: the last valid date is a month end, and nothing steps to
// 2200-01-01 to find out.
TEST(Date, MonthEndsAtTheRangeEnds) {
    EXPECT_TRUE(Date(31, 12, 2199).IsEndOfMonth());
    EXPECT_FALSE(Date(30, 12, 2199).IsEndOfMonth());
    EXPECT_FALSE(Date(1, 1, 1901).IsEndOfMonth());
    EXPECT_TRUE(Date(31, 1, 1901).IsEndOfMonth());
    EXPECT_EQ(Date(15, 12, 2199).EndOfMonth(), Date(31, 12, 2199));
    EXPECT_EQ(errorMessage([] { return Date().IsEndOfMonth(); }), " Date (0) outside of range.");
    // Month-end rolling asks the same question of the date it starts from.
    kez::Calendar calendar;
    EXPECT_EQ(calendar.Advance(Date(31, 12, 2199), kez::Period(-1, kez::Months), true, false), Date(30, 11, 2199));
}

// A row is checked against either failure or expected, never both; the trailing 0 in a failing row
// is just a filler.
struct ShiftCase {
    std::int32_t serial;
    std::int64_t days;
    bool subtract;
    const char* failure; // the expected message, or nullptr when the result is valid
    std::int32_t expected;
};

class DateShift : public ::testing::TestWithParam<ShiftCase> {};

// Every form of adding or subtracting days checks the range; a count whose sum leaves the 64-bit
// range is reported with the exact sum rather than overflowing.
TEST_P(DateShift, IsRangeCheckedWithTheExactSum) {
    const ShiftCase& c = GetParam();
    const Date date(c.serial);
    // Each operator form is wrapped in a function so that one loop can check them all. The
    // compound forms work on a local copy, since date is const and has to start unchanged for the
    // next form. Only addition has the variant with the count on the left.
    const auto forms = c.subtract ? std::vector<std::function<Date()>>{[&] { return date - c.days; },
                                                                       [&] {
                                                                           Date d = date;
                                                                           return d -= c.days;
                                                                       }}
                                  : std::vector<std::function<Date()>>{[&] { return date + c.days; },
                                                                       [&] { return c.days + date; },
                                                                       [&] {
                                                                           Date d = date;
                                                                           return d += c.days;
                                                                       }};
    for (const auto& form : forms) {
        if (c.failure == nullptr) {
            EXPECT_EQ(form().SerialNumber(), c.expected);
        } else {
            const kez::Error e = kez_test::errorOf(form);
            // The sum has to be reported even when it does not fit 64 bits: 367 + INT64_MAX must
            // print 9223372036854776174, which is 367 above the largest signed value, and not a
            // wrapped negative number.
            EXPECT_EQ(e.message(), c.failure) << c.serial << (c.subtract ? " - " : " + ") << c.days;
            EXPECT_NE(std::string(e.what()).find("kez::Date::Date"), std::string::npos) << e.what();
        }
    }
    // A failed compound assignment leaves the date as it was.
    Date kept = date;
    // The exception is swallowed on purpose, because its text was checked above and only the state
    // of kept matters here.
    if (c.failure != nullptr) {
        try {
            if (c.subtract) kept -= c.days;
            else kept += c.days;
        } catch (const kez::Error&) {
        }
        EXPECT_EQ(kept, date);
    }
}

// 2^63 - 1 = 9223372036854775807 and 2^63 = 9223372036854775808: the sums below are written out
// by hand from them.
INSTANTIATE_TEST_SUITE_P(
    Table, DateShift,
    ::testing::Values(ShiftCase{45292, 30, false, nullptr, 45322}, ShiftCase{45292, -30, false, nullptr, 45262},
                      ShiftCase{45292, 30, true, nullptr, 45262}, ShiftCase{367, 367, true, nullptr, 0},
                      ShiftCase{367, -367, false, nullptr, 0}, ShiftCase{367, 109207, false, nullptr, 109574},
                      ShiftCase{109574, 109207, true, nullptr, 367},
                      ShiftCase{109574, 1, false, " Date (109575) outside of range.", 0},
                      ShiftCase{367, 1, true, " Date (366) outside of range.", 0},
                      ShiftCase{367, INT64_MAX, false, " Date (9223372036854776174) outside of range.", 0},
                      ShiftCase{109574, INT64_MAX, false, " Date (9223372036854885381) outside of range.", 0},
                      ShiftCase{367, INT64_MIN, false, " Date (-9223372036854775441) outside of range.", 0},
                      ShiftCase{367, INT64_MIN, true, " Date (9223372036854776175) outside of range.", 0},
                      ShiftCase{367, -INT64_MAX, true, " Date (9223372036854776174) outside of range.", 0},
                      ShiftCase{367, INT64_MAX, true, " Date (-9223372036854775440) outside of range.", 0},
                      ShiftCase{0, INT64_MIN, true, " Date (9223372036854775808) outside of range.", 0}));

// Shows which calls refuse the null date and which have an answer for it. Reading year, month or
// day fails, but Weekday gives 7, the two plain text writers give an empty string, and streaming
// writes "null date". Format is on the refusing side, so callers cannot swap it for ToString
// without handling null.
TEST(Date, NullDateHasNoFields) {
    const Date null;
    EXPECT_EQ(errorMessage([&] { return null.Year(); }), " Date (0) outside of range.");
    EXPECT_EQ(errorMessage([&] { return null.Month(); }), " Date (0) outside of range.");
    EXPECT_EQ(errorMessage([&] { return null.YearMonthDay(); }), " Date (0) outside of range.");
    EXPECT_EQ(errorMessage([&] { return null.YearAndDayOfYear(); }), " Date (0) outside of range.");
    EXPECT_EQ(errorMessage([&] { return null.DayOfYear(); }), " Date (0) outside of range.");
    EXPECT_EQ(null.Weekday(), 7);
    EXPECT_EQ(errorMessage([&] { return null.DayOfMonth(); }), " Date (0) outside of range.");
    EXPECT_EQ(errorMessage([&] { return null.EndOfMonth(); }), " Date (0) outside of range.");
    // The order check comes before any field is read: serial 0 is below the base's 45292, so the
    // message is about the base date and not about the range.
    EXPECT_EQ(errorMessage([&] { return null.TenorString(Date(1, 1, 2024)); }),
              "Base date must be smaller than this date");
    EXPECT_EQ(errorMessage([&] { return null.Advance(1, kez::Months); }), " Date (0) outside of range.");
    EXPECT_EQ(errorMessage([&] { return null.Format("yyyy"); }), " Date (0) outside of range.");
    EXPECT_EQ(null.ToString("-"), "");
    EXPECT_EQ(null.ToISOString(), "");
    std::ostringstream out;
    out << null;
    EXPECT_EQ(out.str(), "null date");
}

struct AdvanceCase {
    Date from;
    int n;
    kez::TimeUnit unit;
    Date expected;
};
class DateAdvance : public ::testing::TestWithParam<AdvanceCase> {};
TEST_P(DateAdvance, ClampsToMonthEnd) {
    const auto& c = GetParam();
    EXPECT_EQ(c.from.Advance(c.n, c.unit), c.expected) << c.from << " " << c.n << " " << c.unit;
}
// A day that does not exist in the target month is cut to its last day, so 31 January 2024 plus 13
// months gives 28 February 2025. Month ends are not sticky: 29 February plus one month is 29
// March, not the 31st. Weeks and days are plain serial shifts without clamping.
INSTANTIATE_TEST_SUITE_P(
    Table, DateAdvance,
    ::testing::Values(AdvanceCase{Date(31, 1, 2024), 1, kez::Months, Date(29, 2, 2024)},
                      AdvanceCase{Date(31, 1, 2024), -1, kez::Months, Date(31, 12, 2023)},
                      AdvanceCase{Date(31, 1, 2024), 13, kez::Months, Date(28, 2, 2025)},
                      AdvanceCase{Date(31, 1, 2024), -13, kez::Months, Date(31, 12, 2022)},
                      AdvanceCase{Date(15, 1, 2024), -12, kez::Months, Date(15, 1, 2023)},
                      AdvanceCase{Date(15, 12, 2024), 12, kez::Months, Date(15, 12, 2025)},
                      AdvanceCase{Date(29, 2, 2024), 1, kez::Months, Date(29, 3, 2024)},
                      AdvanceCase{Date(29, 2, 2024), 1, kez::Years, Date(28, 2, 2025)},
                      AdvanceCase{Date(29, 2, 2024), 4, kez::Years, Date(29, 2, 2028)},
                      AdvanceCase{Date(29, 2, 2024), -2, kez::Weeks, Date(15, 2, 2024)},
                      AdvanceCase{Date(29, 2, 2024), 1, kez::Days, Date(1, 3, 2024)}));

// Months and years are stopped by a check on the resulting year: June 2199 plus 7 months is
// January 2200, and 2024 - 124 is 1900. The count 2147483647 must not overflow on the way to that
// check.
TEST(Date, AdvanceFailures) {
    EXPECT_EQ(bareText([] { return Date(30, 6, 2199).Advance(7, kez::Months); }),
              "Year out of bounds after increasing date");
    EXPECT_EQ(bareText([] { return Date(30, 6, 2024).Advance(-124, kez::Years); }),
              "Year out of bounds after increasing date");
    EXPECT_EQ(bareText([] { return Date(30, 6, 2024).Advance(2147483647, kez::Months); }),
              "Year out of bounds after increasing date");
    EXPECT_EQ(bareText([] { return Date(30, 6, 2024).Advance(1, static_cast<kez::TimeUnit>(7)); }),
              "undefined time units");
    // Weeks go through the serial range check instead, and the multiplication by 7 must be done in
    // more than 32 bits: 2147483647 * 7 + 45473 = 15032431002.
    EXPECT_EQ(errorMessage([] { return Date(30, 6, 2024).Advance(2147483647, kez::Weeks); }),
              " Date (15032431002) outside of range.");
}

struct TenorCase {
    Date base;
    Date to;
    const char* tenor;
};
class DateTenor : public ::testing::TestWithParam<TenorCase> {};
TEST_P(DateTenor, Text) { EXPECT_EQ(GetParam().to.TenorString(GetParam().base), GetParam().tenor); }
// Matching days of the month give whole months, written as years only when they divide evenly: 12
// months are "1Y" but 30 stay "30M". The 20 year span comes out in days instead, 20 * 365 + 5 leap
// days = 7305. There is no week unit, so a week is "7D".
INSTANTIATE_TEST_SUITE_P(Table, DateTenor,
                         ::testing::Values(TenorCase{Date(15, 1, 2024), Date(15, 4, 2024), "3M"},
                                           TenorCase{Date(15, 1, 2024), Date(15, 1, 2025), "1Y"},
                                           TenorCase{Date(15, 1, 2024), Date(15, 7, 2026), "30M"},
                                           TenorCase{Date(15, 1, 2024), Date(15, 1, 2034), "10Y"},
                                           TenorCase{Date(15, 1, 2024), Date(15, 1, 2044), "7305D"},
                                           TenorCase{Date(15, 1, 2024), Date(15, 1, 2024), "0D"},
                                           TenorCase{Date(15, 1, 2024), Date(22, 1, 2024), "7D"},
                                           // spans across a year end count all their months
                                           TenorCase{Date(15, 11, 2020), Date(15, 2, 2021), "3M"},
                                           TenorCase{Date(15, 12, 2023), Date(15, 1, 2024), "1M"},
                                           TenorCase{Date(15, 3, 2024), Date(15, 2, 2026), "23M"}));

// Despite the wording of the message, an equal base is accepted and gives "0D", as in the table
// above; only a later base is refused. A null base passes the order check, since 0 is below any
// valid serial, and then fails on the range.
TEST(Date, TenorFailures) {
    const kez::Error e = kez_test::errorOf([] { Date(1, 1, 2024).TenorString(Date(2, 1, 2024)); });
    EXPECT_EQ(e.message(), "Base date must be smaller than this date");
    EXPECT_NE(std::string(e.what()).find("kez::Date::TenorString"), std::string::npos);
    EXPECT_EQ(errorMessage([] { return Date(1, 1, 2024).TenorString(Date()); }), " Date (0) outside of range.");
}

TEST(Date, Texts) {
    const Date d(5, 3, 2024);
    EXPECT_EQ(d.ToString("-"), "2024-03-05");
    EXPECT_EQ(d.ToString("/"), "2024/03/05");
    EXPECT_EQ(d.ToString(""), "20240305");
    EXPECT_EQ(d.ToISOString(), "2024-03-05");
    EXPECT_EQ(d.Format("YYYY/MM/DD"), "2024/03/05");
    EXPECT_EQ(d.Format("dd-mmm-yyyy"), "05-Mar-2024");
    // A dot is not a separator, so the whole pattern is one unknown part and yields nothing. In
    // "dd-xx-yy" below, only the unknown middle part vanishes and both separators stay.
    EXPECT_EQ(d.Format("DD.MM.YYYY"), "");
    // The case of the month token decides the case of the name: "MMM" gives "MAR" where "mmm"
    // above gives "Mar".
    EXPECT_EQ(d.Format("MMMYY"), "MAR24");
    EXPECT_EQ(d.Format("dd-xx-yy"), "05--24");
    const Date e(7, 1, 2005);
    EXPECT_EQ(e.Format("MMMYY"), "JAN05");
    EXPECT_EQ(e.Format("yy-mm-dd"), "05-01-07");
    EXPECT_EQ(e.Format("yyyy mm"), "2005 01");
    EXPECT_EQ(e.Format("dd_mm/yyyy"), "/2005"); // "/" is preferred, so "dd_mm" is one unknown part
    std::ostringstream out;
    // The unusual fill character shows two things: the date pads its own fields with zeros
    // whatever the stream's fill is, and it leaves that fill in place for the next output, which
    // gives "**1".
    out.fill('*');
    out << d << std::setw(3) << 1;
    EXPECT_EQ(out.str(), "05/03/2024**1");
}

TEST(Date, MonthNamesAndLists) {
    EXPECT_EQ(kez::monthAbbreviation(1), "Jan");
    EXPECT_EQ(kez::monthAbbreviation(12), "Dec");
    EXPECT_EQ(kez::monthAbbreviation(0), "");
    EXPECT_EQ(kez::monthAbbreviation(13), "");
    // Only the three-letter names are known; blanks and case are ignored but a tab is not, and 0
    // stands for no match.
    EXPECT_EQ(kez::monthFromText(" SEP "), 9);
    EXPECT_EQ(kez::monthFromText("January"), 0);
    EXPECT_EQ(kez::monthFromText("\tjan"), 0);
    const std::vector<std::string> texts{"2024-03-05", "05Mar24"};
    const auto dates = kez::stringsToDates(texts);
    EXPECT_EQ(kez::datesToStrings(dates), (std::vector<std::string>{"2024-03-05", "2024-03-05"}));
    // One unreadable entry makes the whole list fail with that entry's own error, so no partial
    // result is returned.
    EXPECT_EQ(bareText([] { kez::stringsToDates({"2024-03-05", "x"}); }), Undelimited);
}

// The result depends on the machine's clock, so only a wide range can be asserted; a clock set
// before 2024 fails the test.
TEST(Date, TodayIsADate) {
    const Date today = Date::Today();
    EXPECT_GE(today.Year(), 2024);
    EXPECT_LE(today.Year(), 2199);
}

} // namespace

// The date writers against a plain snprintf of the fields the date was made from, for random
// dates over the whole valid range and its two ends, with every kind of separator.
TEST(Date, TextsMatchAPrintfReferenceOverTheRange) {
    // The fixed seed makes repeated runs with the same standard library use the same dates, so a
    // failure can be reproduced.
    std::mt19937 engine(20250115);
    std::uniform_int_distribution<int> years(1901, 2199), months(1, 12), days(1, 31);
    const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    struct Fields {
        int year, month, day;
    };
    // The range ends, a leap day in a century year and a date with a one-digit day are always
    // included; random dates then fill the list up to 2000.
    std::vector<Fields> cases = {{1901, 1, 1}, {2199, 12, 31}, {2000, 2, 29}, {2024, 12, 9}};
    while (cases.size() < 2000) {
        const int y = years(engine), m = months(engine), d = days(engine);
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        // Days are drawn from 1 to 31 whatever the month, and combinations such as 30 February are
        // thrown away, because the Date constructor would refuse them. The loop therefore runs
        // more often than it adds cases.
        if (d <= lengths[m - 1] + (m == 2 && leap ? 1 : 0)) cases.push_back({y, m, d});
    }
    char expected[64];
    for (const Fields& f : cases) {
        const Date date(f.day, f.month, f.year);
        for (const char* separator : {"-", "/", "", " - "}) {
            std::snprintf(expected, sizeof expected, "%04d%s%02d%s%02d", f.year, separator, f.month, separator, f.day);
            ASSERT_EQ(date.ToString(separator), expected) << f.year << " " << f.month << " " << f.day;
        }
        std::snprintf(expected, sizeof expected, "%02d/%02d/%04d", f.day, f.month, f.year);
        std::ostringstream out;
        out << date;
        ASSERT_EQ(out.str(), expected);
        std::snprintf(expected, sizeof expected, "%02d_%04d_%02d", f.day, f.year, f.month);
        // This pattern mixes upper and lower case tokens, uses "_" as separator and puts the year
        // in the middle, so field order must come from the pattern.
        ASSERT_EQ(date.Format("DD_yyyy_mm"), expected);
    }
}

// Weekdays from `from` included to `to` excluded. 2025-01-15 was a Wednesday, 2025-01-18 a
// Saturday; counted by hand on a calendar page.
struct WeekdaysCase {
    long fromY;
    unsigned fromM, fromD;
    long toY;
    unsigned toM, toD;
    std::int32_t expected;
};

class WeekdaysBetween : public ::testing::TestWithParam<WeekdaysCase> {};

TEST_P(WeekdaysBetween, HandCounts) {
    const WeekdaysCase& c = GetParam();
    // The function takes serials, not dates, and these come from the independent formula above, so
    // a fault in building a Date cannot hide one in the count. A backwards span must give 0, not a
    // negative number.
    EXPECT_EQ(kez::weekdaysBetween(serialOf(c.fromY, c.fromM, c.fromD), serialOf(c.toY, c.toM, c.toD)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WeekdaysBetween,
                         ::testing::Values(WeekdaysCase{2025, 1, 15, 2025, 1, 15, 0},   // empty span
                                           WeekdaysCase{2025, 1, 22, 2025, 1, 15, 0},   // backwards
                                           WeekdaysCase{2025, 1, 15, 2025, 1, 16, 1},   // Wednesday alone
                                           WeekdaysCase{2025, 1, 15, 2025, 1, 22, 5},   // one week
                                           WeekdaysCase{2025, 1, 18, 2025, 1, 20, 0},   // Saturday and Sunday
                                           WeekdaysCase{2025, 1, 18, 2025, 1, 21, 1},   // weekend and Monday
                                           WeekdaysCase{2025, 1, 17, 2025, 1, 21, 2},   // Friday to Monday included
                                           WeekdaysCase{2025, 1, 15, 2026, 1, 15, 261}, // 52 weeks and a Wednesday
                                           WeekdaysCase{2024, 2, 26, 2024, 3, 4, 5}));  // across a leap day

TEST(WeekdaysBetweenSweep, AgreesWithADayByDayCountOfTheWeekday) {
    // Every span up to three weeks from every start of a fortnight, counted one day at a time.
    const long start = serialOf(2025, 1, 13);
    // Fourteen starts put each weekday first twice, and the spans run from 0 to 21 days, so part
    // weeks before and after whole weeks are all met.
    for (long from = start; from < start + 14; ++from) {
        std::int32_t count = 0;
        for (long to = from; to < from + 22; ++to) {
            // At this point count holds the weekdays from from up to but not including to. The day
            // to is added only after the check, because the end is excluded; counting it first
            // would shift the results by a day.
            EXPECT_EQ(kez::weekdaysBetween(from, to), count) << from << " " << to;
            const std::int32_t weekday = Date(static_cast<std::int32_t>(to)).Weekday(); // 1 Sunday .. 7 Saturday
            if (weekday != 1 && weekday != 7) ++count;
        }
    }
}

}  // namespace date_test
}  // namespace
