#pragma once

#include "kez/time/TimeUnit.hpp"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace kez {

namespace detail {
// Serial of the day before 1 January of each year 1900 .. 2201, 1900 counted as a leap year.
struct DateYearStartTable {
    std::int32_t start[302];
    constexpr DateYearStartTable() : start{} {
        std::int32_t serial = 0;
        for (std::int32_t i = 0; i < 302; ++i) {
            start[i] = serial;
            const std::int32_t y = 1900 + i;
            serial += (y == 1900 || (y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 366 : 365;
        }
    }
};
inline constexpr DateYearStartTable DateYearStarts{};
} // namespace detail

// A calendar date held as one serial day number in the spreadsheet convention (days since
// 1899-12-30, serial 1 being 1900-01-01 because 1900 counts as a leap year). 0 is the null date;
// every other date lies in 1901-01-01 .. 2199-12-31 (serials 367 .. 109574).
class Date {
public:
    static constexpr std::int32_t MinSerial = 367;
    static constexpr std::int32_t MaxSerial = 109574;

    // The calendar fields of a dated value, computed together.
    struct YMD {
        std::int32_t year;
        std::int32_t month; // 1 .. 12
        std::int32_t day;   // 1 .. 31
    };
    // The year of a dated value with the day in it, for the rules that count by years.
    struct YearDay {
        std::int32_t year;
        std::int32_t dayOfYear;  // 1 .. 366
        std::int32_t yearLength; // 365 or 366
    };

    Date() = default;
    explicit Date(std::int32_t serial);
    // A day of 0 or below counts back from the first of the month (day 0 is the last day of the
    // previous month); the composed date must still lie in the valid range.
    Date(std::int32_t day, std::int32_t month, std::int32_t year);
    // Accepts YYYY/MM/DD, YYYY-MM-DD, DD/MM/YYYY, DD-MM-YYYY, YYYYMMDD, DD-MM-YY, DD/MM/YY,
    // DDMMYYYY, DDMthYY and DDMMYY; the empty text gives the null date. Every numeric field is
    // digits only (blanks around a field of a delimited layout are allowed); anything else raises
    // "Invalid date format".
    explicit Date(const std::string& text);
    explicit Date(const char* text);

    Date& operator=(std::int32_t serial);

    std::int32_t SerialNumber() const { return m_serial; }
    explicit operator double() const { return static_cast<double>(m_serial); }
    bool IsNull() const { return m_serial == 0; }

    // The calendar fields need a dated value: the null date raises " Date (0) outside of range."
    // (Weekday alone is defined for it, as 7).
    std::int32_t Year() const {
        checkRange("kez::Date::Year");
        return civilYearDay(m_serial).year;
    }
    std::int32_t Month() const { return checkedFields("kez::Date::Month").month; }
    std::int32_t DayOfMonth() const { return checkedFields("kez::Date::DayOfMonth").day; }
    YMD YearMonthDay() const { return checkedFields("kez::Date::YearMonthDay"); }
    YearDay YearAndDayOfYear() const {
        checkRange("kez::Date::YearAndDayOfYear");
        return civilYearDay(m_serial);
    }
    std::int32_t DayOfYear() const {
        checkRange("kez::Date::DayOfYear");
        return civilYearDay(m_serial).dayOfYear;
    }
    // 1 Sunday, 2 Monday, ..., 7 Saturday.
    std::int32_t Weekday() const;
    Date EndOfMonth() const;
    // Read from the fields, so that the last valid date answers without stepping past the range.
    bool IsEndOfMonth() const;

    Date& operator++();
    Date operator++(int);
    Date& operator--();
    Date operator--(int);
    // Whole days, range-checked like the serial constructor; a result of exactly 0 is the null date.
    Date& operator+=(std::int64_t days);
    Date& operator-=(std::int64_t days);

    Date Advance(std::int32_t n, TimeUnit unit) const;
    std::string TenorString(const Date& base) const;

    std::string ToString(const std::string& separator) const;
    std::string ToISOString() const { return ToString("-"); }
    std::string Format(const std::string& pattern) const;

    static Date Today();
    // 1900 counts as a leap year (the serial convention); every other year follows the Gregorian rule.
    static bool isLeapYear(std::int32_t year) {
        return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) || year == 1900;
    }
    // Serial of the day before 1 January of the year.
    static std::int32_t yearStart(std::int32_t year);
    // Days of a month 1 .. 12.
    static std::int32_t monthLength(std::int32_t month, bool leap) {
        constexpr std::int32_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return lengths[month - 1] + (leap && month == 2 ? 1 : 0);
    }
    // The year and day of the year of a serial from 1 to 109574 (1900 counted as a leap year);
    // no check. A division by 365 overshoots the year by at most one, which the year-start table
    // corrects.
    static constexpr YearDay civilYearDay(std::int32_t serial) {
        const std::int32_t* const starts = detail::DateYearStarts.start;
        std::int32_t years = serial / 365; // since 1900
        years -= serial <= starts[years] ? 1 : 0;
        return YearDay{1900 + years, serial - starts[years], starts[years + 1] - starts[years]};
    }
    // The fields of a serial from 1 to 109574; no check. The month and day come from one affine
    // function of the day counted from 1 March, as in Neri and Schneider's days-to-civil
    // conversion.
    static constexpr YMD civilFields(std::int32_t serial) {
        const YearDay yd = civilYearDay(serial);
        const std::int32_t marchFirst = yd.yearLength == 366 ? 61 : 60; // day of the year of 1 March
        const bool januaryOrFebruary = yd.dayOfYear < marchFirst;
        const std::uint32_t fromMarch =
            static_cast<std::uint32_t>(januaryOrFebruary ? yd.dayOfYear - 1 + 306 : yd.dayOfYear - marchFirst);
        const std::uint32_t n = 2141u * fromMarch + 197913u;
        const std::uint32_t month = n >> 16; // 3 .. 14
        const std::uint32_t day = (n & 0xffffu) / 2141u + 1u;
        return YMD{yd.year, static_cast<std::int32_t>(januaryOrFebruary ? month - 12u : month),
                   static_cast<std::int32_t>(day)};
    }

    friend bool operator==(const Date& a, const Date& b) { return a.m_serial == b.m_serial; }
    friend bool operator!=(const Date& a, const Date& b) { return a.m_serial != b.m_serial; }
    friend bool operator<(const Date& a, const Date& b) { return a.m_serial < b.m_serial; }
    friend bool operator<=(const Date& a, const Date& b) { return a.m_serial <= b.m_serial; }
    friend bool operator>(const Date& a, const Date& b) { return a.m_serial > b.m_serial; }
    friend bool operator>=(const Date& a, const Date& b) { return a.m_serial >= b.m_serial; }
    friend std::int32_t operator-(const Date& a, const Date& b) { return a.m_serial - b.m_serial; }

private:
    void checkRange(const char* function) const {
        // One unsigned comparison covers the null date and anything below or above the range.
        if (static_cast<std::uint32_t>(m_serial) - std::uint32_t{MinSerial} > std::uint32_t{MaxSerial - MinSerial})
            outsideRange(function);
    }
    YMD checkedFields(const char* function) const {
        checkRange(function);
        return civilFields(m_serial);
    }
    [[noreturn]] void outsideRange(const char* function) const;
    void parse(const char* text, std::size_t size);

    std::int32_t m_serial = 0;
};

// Whole days; a sum of exactly 0 gives the null date, any other sum must be a valid serial. A sum
// beyond the 64-bit range is reported with its exact value.
Date operator+(const Date& date, std::int64_t days);
Date operator+(std::int64_t days, const Date& date);
Date operator-(const Date& date, std::int64_t days);

std::ostream& operator<<(std::ostream& out, const Date& date);

std::string monthAbbreviation(std::int32_t month);
std::int32_t monthFromText(const std::string& text);
std::vector<std::string> datesToStrings(const std::vector<Date>& dates);
std::vector<Date> stringsToDates(const std::vector<std::string>& texts);

// Weekdays (Monday to Friday) between two serials, `from` included and `to` excluded, with no
// holidays; 0 when `to` is not after `from`.
std::int32_t weekdaysBetween(std::int64_t from, std::int64_t to);

} // namespace kez
