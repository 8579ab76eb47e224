#pragma once

#include "kez/time/TimeUnit.hpp"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace kez {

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
    std::int32_t Year() const { return checkedFields("kez::Date::Year").year; }
    std::int32_t Month() const { return checkedFields("kez::Date::Month").month; }
    std::int32_t DayOfMonth() const { return checkedFields("kez::Date::DayOfMonth").day; }
    YMD YearMonthDay() const { return checkedFields("kez::Date::YearMonthDay"); }
    std::int32_t DayOfYear() const;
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
        return year == 1900 || (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    }
    // Serial of the day before 1 January of the year.
    static std::int32_t yearStart(std::int32_t year);
    // Days of a month 1 .. 12.
    static std::int32_t monthLength(std::int32_t month, bool leap) {
        constexpr std::int32_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return lengths[month - 1] + (leap && month == 2 ? 1 : 0);
    }
    // The fields of a serial from 61 (1900-03-01) on; no check. The days-to-civil conversion of
    // Neri and Schneider: counted from 1 March of year 0, centuries and years come from
    // multiplications by reciprocals, and the month and day from one affine function of the day
    // of the year.
    static constexpr YMD civilFields(std::int32_t serial) {
        // 693899 days lie between 0000-03-01 and the serial origin 1899-12-30.
        const std::uint32_t n = static_cast<std::uint32_t>(serial) + 693899u;
        const std::uint32_t n1 = 4u * n + 3u;
        const std::uint32_t century = n1 / 146097u;
        const std::uint32_t dayOfCentury = n1 % 146097u / 4u;
        const std::uint64_t p2 = std::uint64_t{2939745u} * (4u * dayOfCentury + 3u);
        const std::uint32_t yearOfCentury = static_cast<std::uint32_t>(p2 >> 32);
        const std::uint32_t dayOfYear = static_cast<std::uint32_t>(p2) / 2939745u / 4u; // 0 is 1 March
        const std::uint32_t n3 = 2141u * dayOfYear + 197913u;
        const std::uint32_t month = n3 >> 16; // 3 .. 14, January and February counted in the year before
        const std::uint32_t day = (n3 & 0xffffu) / 2141u + 1u;
        const bool januaryOrFebruary = dayOfYear >= 306u;
        return YMD{static_cast<std::int32_t>(100u * century + yearOfCentury + (januaryOrFebruary ? 1u : 0u)),
                   static_cast<std::int32_t>(januaryOrFebruary ? month - 12u : month), static_cast<std::int32_t>(day)};
    }

    friend bool operator==(const Date& a, const Date& b) { return a.m_serial == b.m_serial; }
    friend bool operator!=(const Date& a, const Date& b) { return a.m_serial != b.m_serial; }
    friend bool operator<(const Date& a, const Date& b) { return a.m_serial < b.m_serial; }
    friend bool operator<=(const Date& a, const Date& b) { return a.m_serial <= b.m_serial; }
    friend bool operator>(const Date& a, const Date& b) { return a.m_serial > b.m_serial; }
    friend bool operator>=(const Date& a, const Date& b) { return a.m_serial >= b.m_serial; }
    friend std::int32_t operator-(const Date& a, const Date& b) { return a.m_serial - b.m_serial; }

private:
    YMD checkedFields(const char* function) const {
        // One unsigned comparison covers the null date and anything below or above the range.
        if (static_cast<std::uint32_t>(m_serial) - std::uint32_t{MinSerial} > std::uint32_t{MaxSerial - MinSerial})
            outsideRange(function);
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

} // namespace kez
