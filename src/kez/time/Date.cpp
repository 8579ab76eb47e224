#include "kez/time/Date.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/core/LeadingInteger.hpp"

#include <algorithm>
#include <array>
#include <ctime>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>

namespace kez {

namespace {

constexpr std::int32_t TableFirstYear = 1900;
constexpr std::int32_t TableLastYear = 2200;

constexpr std::array<std::int32_t, 12> MonthLength{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<std::int32_t, 12> MonthLengthLeap{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<std::int32_t, 13> MonthOffset{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr std::array<std::int32_t, 13> MonthOffsetLeap{0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

constexpr bool gregorianLeap(std::int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The spreadsheet convention treats 1900 as a leap year.
constexpr bool tableLeap(std::int32_t y) { return y == 1900 || gregorianLeap(y); }

struct YearStarts {
    std::array<std::int32_t, TableLastYear - TableFirstYear + 1> start{};
    constexpr YearStarts() {
        std::int32_t s = 0;
        for (std::int32_t y = TableFirstYear; y <= TableLastYear; ++y) {
            start[y - TableFirstYear] = s;
            s += tableLeap(y) ? 366 : 365;
        }
    }
};
constexpr YearStarts Starts{};
static_assert(Starts.start[1] == 366 && Starts.start[TableLastYear - TableFirstYear] == 109574,
              "year-start table");

const char* const YearText = "Year out of bound. It must be in [1901,2199]";
const char* const MonthText = "Month out of bound. It must be in January-December range [1,12]";
const char* const DayText = "Day outside of month range";
const char* const LayoutsText = "Invalid date format: must be YYYY/MM/DD, YYYY-MM-DD, DD/MM/YYYY, DD-MM-YYYY, YYYYMMDD, "
                                "DD-MM-YY, DD/MM/YY, DDMMYYYY, DDMthYY, DDMMYY";
const char* const UndelimitedText = "Error: Valid Non delimited date formats are YYYYMMDD, DDMMYYYY, DDMthYY, DDMMYY";

bool inRange(std::int64_t serial) { return serial >= Date::MinSerial && serial <= Date::MaxSerial; }

using detail::readLeadingInteger;

// A date field read as atoi would, except that a field without any leading digit is refused:
// "2025-12-xx" must not become the last day of November.
std::int32_t readInt(const std::string& field) {
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    if (i >= field.size() || field[i] < '0' || field[i] > '9') throw "Invalid date format";
    return readLeadingInteger(field);
}

std::string middle(const std::string& text, std::size_t first, std::size_t count) {
    return first < text.size() ? text.substr(first, count) : std::string();
}

std::string twoDigits(std::int32_t value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::setw(2) << std::setfill('0') << value;
    return out.str();
}

} // namespace

bool Date::isLeapYear(std::int32_t year) {
    if (year >= TableFirstYear && year <= TableLastYear) return tableLeap(year);
    return gregorianLeap(year);
}

std::int32_t Date::yearStart(std::int32_t year) {
    if (year <= TableFirstYear) return 0;
    if (year <= TableLastYear) return Starts.start[year - TableFirstYear];
    std::int64_t s = Starts.start[TableLastYear - TableFirstYear];
    for (std::int32_t y = TableLastYear; y < year && s < std::numeric_limits<std::int32_t>::max(); ++y)
        s += isLeapYear(y) ? 366 : 365;
    return static_cast<std::int32_t>(std::min<std::int64_t>(s, std::numeric_limits<std::int32_t>::max()));
}

Date::Date(std::int32_t serial) {
    if (serial != 0 && !inRange(serial)) KEZ_FAIL(" Date (", serial, ") outside of range.");
    m_serial = serial;
}

Date::Date(std::int32_t day, std::int32_t month, std::int32_t year) {
    if (year < 1901 || year > 2199) throw YearText;
    if (month < 1 || month > 12) throw MonthText;
    const bool leap = isLeapYear(year);
    if (day > (leap ? MonthLengthLeap : MonthLength)[month - 1]) throw DayText;
    const std::int64_t serial =
        std::int64_t(yearStart(year)) + (leap ? MonthOffsetLeap : MonthOffset)[month - 1] + day;
    // Counting back with a day of 0 or below may leave the valid range (e.g. 0/1/1901).
    if (!inRange(serial)) KEZ_FAIL_IN("kez::Date::Date", " Date (", serial, ") outside of range.");
    m_serial = static_cast<std::int32_t>(serial);
}

Date::Date(const std::string& text) {
    if (text.empty()) return;
    const auto pieces = splitByAny(text, "/-");
    std::int32_t day = 0, month = 0, year = 0;
    if (pieces.size() == 3) {
        month = monthFromText(pieces[1]);
        if (month == 0) month = readInt(pieces[1]);
        const std::int32_t a = readInt(pieces[0]);
        const std::int32_t c = readInt(pieces[2]);
        if (c >= 1900) {
            day = a;
            year = c;
        } else if (a >= 1900) {
            year = a;
            day = c;
        } else {
            day = a;
            year = c > std::numeric_limits<std::int32_t>::max() - 2000 ? c : 2000 + c;
        }
    } else if (pieces.size() == 1) {
        // Positions are taken within the piece itself, so separators around it do not shift them.
        const std::string& p = pieces[0];
        if (p.find_first_of(".+") != std::string::npos) throw "Invalid date format";
        if (p.size() == 8) {
            if (readInt(middle(p, 4, 2)) < 13) {
                year = readInt(middle(p, 0, 4));
                month = readInt(middle(p, 4, 2));
                day = readInt(middle(p, 6, 2));
            } else {
                day = readInt(middle(p, 0, 2));
                month = readInt(middle(p, 2, 2));
                year = readInt(middle(p, 4, 4));
            }
        } else if (p.size() == 7) {
            day = readInt(middle(p, 0, 2));
            month = monthFromText(middle(p, 2, 3));
            year = 2000 + readInt(middle(p, 5, 2));
        } else if (p.size() == 6) {
            day = readInt(middle(p, 0, 2));
            month = readInt(middle(p, 2, 2));
            year = 2000 + readInt(middle(p, 4, 2));
        } else {
            throw UndelimitedText;
        }
    } else {
        throw LayoutsText;
    }
    *this = Date(day, month, year);
}

Date& Date::operator=(std::int32_t serial) {
    if (!inRange(serial)) KEZ_FAIL(" Date (", serial, ") outside of range.");
    m_serial = serial;
    return *this;
}

Date::Fields Date::fields(const char* function) const {
    if (!inRange(m_serial)) KEZ_FAIL_IN(function, " Date (", m_serial, ") outside of range.");
    const std::int32_t s = m_serial;
    std::int32_t y = s / 365 + TableFirstYear;
    if (s <= yearStart(y)) --y;
    const std::int32_t d = s - yearStart(y);
    const auto& offset = isLeapYear(y) ? MonthOffsetLeap : MonthOffset;
    std::int32_t m = d / 30 + 1;
    if (m > 12) m = 12;
    while (m > 1 && offset[m - 1] >= d) --m;
    while (m < 12 && offset[m] < d) ++m;
    return Fields{y, m, d - offset[m - 1], d};
}

std::int32_t Date::Year() const { return fields("kez::Date::Year").year; }
std::int32_t Date::Month() const { return fields("kez::Date::Month").month; }
std::int32_t Date::DayOfMonth() const { return fields("kez::Date::DayOfMonth").day; }
std::int32_t Date::DayOfYear() const { return fields("kez::Date::DayOfYear").dayOfYear; }

std::int32_t Date::Weekday() const {
    // Defined on the serial alone: the null date reads as a Saturday and is never a business day.
    const std::int32_t w = m_serial % 7;
    return w == 0 ? 7 : w;
}

Date Date::EndOfMonth() const {
    const auto f = fields("kez::Date::EndOfMonth");
    const auto& length = isLeapYear(f.year) ? MonthLengthLeap : MonthLength;
    return Date(m_serial + length[f.month - 1] - f.day);
}

bool Date::IsEndOfMonth() const { return Advance(1, Days).Month() != Month(); }

Date& Date::operator++() {
    const std::int64_t next = std::int64_t(m_serial) + 1;
    if (!inRange(next)) KEZ_FAIL(" Date (", next, ") outside of range.");
    m_serial = static_cast<std::int32_t>(next);
    return *this;
}

Date Date::operator++(int) {
    const Date old = *this;
    const std::int64_t next = std::int64_t(m_serial) + 1;
    if (!inRange(next)) KEZ_FAIL_IN("kez::Date::operator ++", " Date (", next, ") outside of range.");
    m_serial = static_cast<std::int32_t>(next);
    return old;
}

Date& Date::operator--() {
    const std::int64_t next = std::int64_t(m_serial) - 1;
    if (!inRange(next)) KEZ_FAIL(" Date (", next, ") outside of range.");
    m_serial = static_cast<std::int32_t>(next);
    return *this;
}

Date Date::operator--(int) {
    const Date old = *this;
    const std::int64_t next = std::int64_t(m_serial) - 1;
    if (!inRange(next)) KEZ_FAIL_IN("kez::Date::operator --", " Date (", next, ") outside of range.");
    m_serial = static_cast<std::int32_t>(next);
    return old;
}

Date operator+(const Date& date, std::int64_t days) {
    const std::int64_t serial = std::int64_t(date.SerialNumber()) + days;
    if (serial == 0) return Date();
    if (!inRange(serial)) KEZ_FAIL_IN("kez::Date::Date", " Date (", serial, ") outside of range.");
    return Date(static_cast<std::int32_t>(serial));
}

Date operator+(std::int64_t days, const Date& date) { return date + days; }

Date operator-(const Date& date, std::int64_t days) {
    if (days == std::numeric_limits<std::int64_t>::min()) return date + std::numeric_limits<std::int64_t>::max();
    return date + (-days);
}

Date Date::Advance(std::int32_t n, TimeUnit unit) const {
    switch (unit) {
    case Days:
        return *this + std::int64_t(n);
    case Weeks:
        return *this + std::int64_t(n) * 7;
    case Months: {
        const auto f = fields("kez::Date::Advance");
        std::int64_t m = std::int64_t(f.month) + n;
        std::int64_t y = f.year;
        if (m > 12) {
            y += (m - 13) / 12 + 1;
            m = (m - 13) % 12 + 1;
        } else if (m < 1) {
            y -= (-m) / 12 + 1;
            m = 12 - ((-m) % 12);
        }
        if (y <= 1900 || y >= 2200) throw "Year out of bounds after increasing date";
        const auto& length = isLeapYear(static_cast<std::int32_t>(y)) ? MonthLengthLeap : MonthLength;
        const std::int32_t day = std::min(f.day, length[m - 1]);
        return Date(day, static_cast<std::int32_t>(m), static_cast<std::int32_t>(y));
    }
    case Years: {
        const auto f = fields("kez::Date::Advance");
        const std::int64_t y = std::int64_t(f.year) + n;
        if (y <= 1900 || y >= 2200) throw "Year out of bounds after increasing date";
        std::int32_t day = f.day;
        if (f.month == 2 && day == 29 && !isLeapYear(static_cast<std::int32_t>(y))) day = 28;
        return Date(day, f.month, static_cast<std::int32_t>(y));
    }
    }
    throw "undefined time units";
}

std::string Date::TenorString(const Date& base) const {
    if (*this < base) KEZ_FAIL("Base date must be smaller than this date");
    if (*this == base) return "0D";
    const auto to = fields("kez::Date::TenorString");
    const auto from = base.fields("kez::Date::TenorString");
    const std::int32_t years = to.year - from.year;
    const std::int32_t months = to.month - from.month;
    const std::int32_t days = m_serial - base.m_serial;
    // A span across a year end has a negative calendar-month difference; its length in months is
    // the total over years and months.
    const std::int32_t totalMonths = 12 * years + months;
    const std::int32_t r = 30 * months + 365 * years - days;
    if (r >= -4 && r <= 4) {
        if (months == 0 && years > 0) return std::to_string(years) + "Y";
        if (totalMonths > 0) return std::to_string(totalMonths) + "M";
    }
    return std::to_string(days) + "D";
}

std::string Date::ToString(const std::string& separator) const {
    if (m_serial == 0) return std::string();
    const auto f = fields("kez::Date::ToString");
    return std::to_string(f.year) + separator + twoDigits(f.month) + separator + twoDigits(f.day);
}

std::string Date::Format(const std::string& pattern) const {
    const auto f = fields("kez::Date::Format");
    if (pattern == "MMMYY") return toUpper(monthAbbreviation(f.month)) + twoDigits(f.year - 2000);
    char separator = ' ';
    for (char c : {'/', '-', '_'}) {
        if (pattern.find(c) != std::string::npos) {
            separator = c;
            break;
        }
    }
    const auto parts = splitByAny(toLower(pattern), std::string(1, separator));
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += separator;
        const std::string& p = parts[i];
        if (p == "yyyy") result += std::to_string(f.year);
        else if (p == "yy") result += twoDigits(f.year - 2000);
        else if (p == "mm") result += twoDigits(f.month);
        else if (p == "mmm") result += monthAbbreviation(f.month);
        else if (p == "dd") result += twoDigits(f.day);
    }
    return result;
}

Date Date::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        throw "Getting today's date failed";
    return Date(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

std::ostream& operator<<(std::ostream& out, const Date& date) {
    if (date.IsNull()) return out << "null date";
    const char fill = out.fill('0');
    out << std::setw(2) << date.DayOfMonth() << '/' << std::setw(2) << date.Month() << '/' << date.Year();
    out.fill(fill);
    return out;
}

std::string monthAbbreviation(std::int32_t month) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

std::int32_t monthFromText(const std::string& text) {
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    const std::string t = toLower(trimBlanks(text));
    for (std::int32_t m = 0; m < 12; ++m)
        if (t == names[m]) return m + 1;
    return 0;
}

std::vector<std::string> datesToStrings(const std::vector<Date>& dates) {
    std::vector<std::string> result;
    result.reserve(dates.size());
    for (const auto& d : dates) result.push_back(d.ToString("-"));
    return result;
}

std::vector<Date> stringsToDates(const std::vector<std::string>& texts) {
    std::vector<Date> result;
    result.reserve(texts.size());
    for (const auto& t : texts) result.emplace_back(t);
    return result;
}

} // namespace kez
