#pragma once

#include "kez/time/TimeUnit.hpp"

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

    Date() = default;
    explicit Date(std::int32_t serial);
    // A day of 0 or below counts back from the first of the month (day 0 is the last day of the
    // previous month); the composed date must still lie in the valid range.
    Date(std::int32_t day, std::int32_t month, std::int32_t year);
    // Accepts YYYY/MM/DD, YYYY-MM-DD, DD/MM/YYYY, DD-MM-YYYY, YYYYMMDD, DD-MM-YY, DD/MM/YY,
    // DDMMYYYY, DDMthYY and DDMMYY; the empty text gives the null date.
    explicit Date(const std::string& text);
    explicit Date(const char* text) : Date(std::string(text ? text : "")) {}

    Date& operator=(std::int32_t serial);

    std::int32_t SerialNumber() const { return m_serial; }
    explicit operator double() const { return static_cast<double>(m_serial); }
    bool IsNull() const { return m_serial == 0; }

    // The calendar fields need a dated value: the null date raises " Date (0) outside of range."
    // (Weekday alone is defined for it, as 7).
    std::int32_t Year() const;
    std::int32_t Month() const;
    std::int32_t DayOfMonth() const;
    std::int32_t DayOfYear() const;
    // 1 Sunday, 2 Monday, ..., 7 Saturday.
    std::int32_t Weekday() const;
    Date EndOfMonth() const;
    bool IsEndOfMonth() const;

    Date& operator++();
    Date operator++(int);
    Date& operator--();
    Date operator--(int);

    Date Advance(std::int32_t n, TimeUnit unit) const;
    std::string TenorString(const Date& base) const;

    std::string ToString(const std::string& separator) const;
    std::string ToISOString() const { return ToString("-"); }
    std::string Format(const std::string& pattern) const;

    static Date Today();
    static bool isLeapYear(std::int32_t year);
    // Serial of the day before 1 January of the year.
    static std::int32_t yearStart(std::int32_t year);

    friend bool operator==(const Date& a, const Date& b) { return a.m_serial == b.m_serial; }
    friend bool operator!=(const Date& a, const Date& b) { return a.m_serial != b.m_serial; }
    friend bool operator<(const Date& a, const Date& b) { return a.m_serial < b.m_serial; }
    friend bool operator<=(const Date& a, const Date& b) { return a.m_serial <= b.m_serial; }
    friend bool operator>(const Date& a, const Date& b) { return a.m_serial > b.m_serial; }
    friend bool operator>=(const Date& a, const Date& b) { return a.m_serial >= b.m_serial; }
    friend std::int32_t operator-(const Date& a, const Date& b) { return a.m_serial - b.m_serial; }

private:
    struct Fields {
        std::int32_t year, month, day, dayOfYear;
    };
    Fields fields(const char* function) const;

    std::int32_t m_serial = 0;
};

// Whole days; a sum of exactly 0 gives the null date, any other sum must be a valid serial.
Date operator+(const Date& date, std::int64_t days);
Date operator+(std::int64_t days, const Date& date);
Date operator-(const Date& date, std::int64_t days);

std::ostream& operator<<(std::ostream& out, const Date& date);

std::string monthAbbreviation(std::int32_t month);
std::int32_t monthFromText(const std::string& text);
std::vector<std::string> datesToStrings(const std::vector<Date>& dates);
std::vector<Date> stringsToDates(const std::vector<std::string>& texts);

} // namespace kez
