/*
 * Represents a day as a single serial number in which 1 is 1 January 1900 and 0 is the null date;
 * the valid days run from 1901 to 2199. A day, month and year become a serial by adding a year
 * start, a month offset and the day, and parsed text ends in that same constructor, so both pass
 * the same checks. Arithmetic forms its sum in 64 bits and tests it before it is stored. Failures
 * come in two kinds, a thrown const char* for bad fields or layouts and an Error for most serials
 * out of range, and loadHolidayTable catches both.
 */
#include "kez/time/Date.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <ostream>

namespace kez {

namespace {

// The table reaches one year past the valid years at each end, so the start of 2200 is there to
// close 2199.
constexpr std::int32_t TableFirstYear = 1900;
constexpr std::int32_t TableLastYear = 2200;

constexpr std::array<std::int32_t, 12> MonthLength{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<std::int32_t, 12> MonthLengthLeap{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days of the year that precede each month, indexed by the month less one; the thirteenth entry is
// the length of the whole year.
constexpr std::array<std::int32_t, 13> MonthOffset{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr std::array<std::int32_t, 13> MonthOffsetLeap{0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

// Serial of the day before 1 January, by year from 1900.
constexpr const std::int32_t* Starts = detail::DateYearStarts.start;
// 1900 counts 366 days here, which puts 1 January 1901 at serial 367; the start of 2200 is also
// the serial of 31 December 2199.
static_assert(Starts[1] == 366 && Starts[TableLastYear - TableFirstYear] == 109574,
              "year-start table");
// The fields agree with the year-start table here at both ends of the valid range and across the
// century years inside it (29 February 1900 of the serial convention included).
static_assert(Date::civilYearDay(109574).dayOfYear == 365 && Date::civilYearDay(367).yearLength == 365,
              "year and day");
static_assert(Date::civilFields(367).year == 1901 && Date::civilFields(367).month == 1 &&
                  Date::civilFields(367).day == 1,
              "first valid date");
static_assert(Date::civilFields(109574).year == 2199 && Date::civilFields(109574).month == 12 &&
                  Date::civilFields(109574).day == 31,
              "last valid date");
// Day 60 of a year is 29 February in a leap year and 1 March in any other, so it separates 2100
// from 1900 and 2000.
static_assert(Date::civilFields(Starts[2100 - TableFirstYear] + 60).month == 3 &&
                  Date::civilFields(60).month == 2 && Date::civilFields(60).day == 29 &&
                  Date::civilFields(Starts[2000 - TableFirstYear] + 60).day == 29,
              "century leap rule");

// These texts are thrown as they stand, so the exception is a const char*; a handler for Error
// alone does not see them.
const char* const YearText = "Year out of bound. It must be in [1901,2199]";
const char* const MonthText = "Month out of bound. It must be in January-December range [1,12]";
const char* const DayText = "Day outside of month range";
const char* const FormatText = "Invalid date format";
const char* const LayoutsText = "Invalid date format: must be YYYY/MM/DD, YYYY-MM-DD, DD/MM/YYYY, DD-MM-YYYY, YYYYMMDD, "
                                "DD-MM-YY, DD/MM/YY, DDMMYYYY, DDMthYY, DDMMYY";
const char* const UndelimitedText = "Error: Valid Non delimited date formats are YYYYMMDD, DDMMYYYY, DDMthYY, DDMMYY";

// Takes 64 bits so that a sum can be tested before it is narrowed. The null serial 0 is not in
// range, and callers that accept it test for it separately.
bool inRange(std::int64_t serial) { return serial >= Date::MinSerial && serial <= Date::MaxSerial; }

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDateDigit(char c) { return c >= '0' && c <= '9'; }

// A run of digits and nothing else: "2024-03-0x" must not read as day 0 (the last day of
// February). The value saturates at the 32-bit limit, beyond every range check that follows.
std::int32_t digitsValue(const char* text, std::size_t size) {
    if (size == 0) throw FormatText;
    std::int32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (!isDateDigit(text[i])) throw FormatText;
        const std::int32_t digit = text[i] - '0';
        // The limit is tested before the multiplication, because signed overflow is undefined.
        // "99999999999" ends as 2147483647, which threeFields takes for a year and the constructor
        // then refuses.
        value = value > (std::numeric_limits<std::int32_t>::max() - digit) / 10 ? std::numeric_limits<std::int32_t>::max()
                                                                               : value * 10 + digit;
    }
    return value;
}

// A field of a delimited layout: its digits, with white space allowed around them.
std::int32_t fieldValue(const char* text, std::size_t size) {
    while (size > 0 && isSpace(*text)) ++text, --size;
    while (size > 0 && isSpace(text[size - 1])) --size;
    // A field of white space alone arrives here with size 0 and throws FormatText, as the middle
    // one of "5/ /2024" does.
    return digitsValue(text, size);
}

// monthFromText without building a text: blanks at either end are ignored, letters compared
// without case.
std::int32_t monthFromChars(const char* text, std::size_t size) {
    while (size > 0 && *text == ' ') ++text, --size;
    while (size > 0 && text[size - 1] == ' ') --size;
    // 0 means "not a month name" and is no error in itself: parse goes on to read the piece as
    // digits. Full names such as "March" also give 0.
    if (size != 3) return 0;
    static const char names[] = "janfebmaraprmayjunjulaugsepoctnovdec";
    char lower[3];
    for (int i = 0; i < 3; ++i) {
        const char c = text[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Moving three letters at a time keeps the comparison on whole names, so "anf", which spans
    // January and February, finds nothing.
    for (std::int32_t m = 0; m < 12; ++m)
        if (names[3 * m] == lower[0] && names[3 * m + 1] == lower[1] && names[3 * m + 2] == lower[2]) return m + 1;
    return 0;
}

// A value 0 .. 9 is padded to two digits; every other value is written as it stands, as a stream with
// width 2 and fill '0' would write it.
std::string twoDigits(std::int32_t value) {
    if (value >= 0 && value <= 9) return std::string{'0', static_cast<char>('0' + value)};
    return std::to_string(value);
}

// Correct for 0 to 99 only, which the month and day of a valid date satisfy.
void appendTwoDigits(std::string& out, std::int32_t value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

// The exact value of serial + days (or serial - days) as text, for a sum that may not fit in a
// signed 64-bit count; the serial of a Date is never negative.
std::string exactSum(std::int32_t serial, std::int64_t days, bool subtract) {
    std::int64_t sum = 0;
    const bool overflow = subtract ? __builtin_sub_overflow(std::int64_t{serial}, days, &sum)
                                   : __builtin_add_overflow(std::int64_t{serial}, days, &sum);
    if (!overflow) return std::to_string(sum);
    // Only a positive result can overflow: serial + a huge days, or serial - a huge negative days.
    const std::uint64_t magnitude = static_cast<std::uint64_t>(serial) +
                                    (subtract ? std::uint64_t{0} - static_cast<std::uint64_t>(days)
                                              : static_cast<std::uint64_t>(days));
    // Negating as unsigned is defined even for the smallest 64-bit count: serial 367 less
    // -9223372036854775808 gives 9223372036854776175.
    return std::to_string(magnitude);
}

// Shared by every operator that adds or subtracts a number of days. It returns a new date or
// throws, so += and -= leave their date unchanged on failure.
Date shifted(const Date& date, std::int64_t days, bool subtract) {
    std::int64_t sum = 0;
    const bool overflow = subtract ? __builtin_sub_overflow(std::int64_t{date.SerialNumber()}, days, &sum)
                                   : __builtin_add_overflow(std::int64_t{date.SerialNumber()}, days, &sum);
    if (!overflow) {
        // A sum of exactly 0 is the null date, not an error: serial 367 less 367 days is null,
        // while 367 less 366 days fails.
        if (sum == 0) return Date();
        if (inRange(sum)) return Date(static_cast<std::int32_t>(sum));
    }
    KEZ_FAIL_IN("kez::Date::Date", " Date (", exactSum(date.SerialNumber(), days, subtract), ") outside of range.");
}

} // namespace

std::int32_t Date::yearStart(std::int32_t year) {
    if (year <= TableFirstYear) return 0;
    if (year <= TableLastYear) return Starts[year - TableFirstYear];
    std::int64_t s = Starts[TableLastYear - TableFirstYear];
    // Past the table the years are added one by one, so 2201 starts at 109574 + 365. The loop ends
    // once the total reaches the 32-bit limit; its last step may pass that limit, so the result is
    // clamped before the cast.
    for (std::int32_t y = TableLastYear; y < year && s < std::numeric_limits<std::int32_t>::max(); ++y)
        s += isLeapYear(y) ? 366 : 365;
    return static_cast<std::int32_t>(std::min<std::int64_t>(s, std::numeric_limits<std::int32_t>::max()));
}

namespace {

// Kept apart, so that the constructor's usual path sets up no frame for the message.
[[noreturn, gnu::noinline, gnu::cold]] void serialOutOfRange(std::int32_t serial) {
    KEZ_FAIL_IN("kez::Date::Date", " Date (", serial, ") outside of range.");
}

} // namespace

// Accepts 0 as the null date besides the valid range; serials 1 to 366, the days of 1900, are
// refused.
Date::Date(std::int32_t serial) {
    if (serial != 0 && !inRange(serial)) serialOutOfRange(serial);
    m_serial = serial;
}

Date::Date(std::int32_t day, std::int32_t month, std::int32_t year) {
    if (year < 1901 || year > 2199) throw YearText;
    if (month < 1 || month > 12) throw MonthText;
    const bool leap = isLeapYear(year);
    // Only the upper end of the day is checked. A day of 0 or below counts back from the start of
    // the month, so day 0 of March 2024 is 29 February 2024.
    if (day > (leap ? MonthLengthLeap : MonthLength)[month - 1]) throw DayText;
    // For 5 March 2024 this is 45291 + 60 + 5 = 45356. The year and month checks above must come
    // first, since both values index tables.
    const std::int64_t serial =
        std::int64_t(Starts[year - TableFirstYear]) + (leap ? MonthOffsetLeap : MonthOffset)[month - 1] + day;
    // Counting back with a day of 0 or below may leave the valid range (e.g. 0/1/1901).
    if (!inRange(serial)) KEZ_FAIL_IN("kez::Date::Date", " Date (", serial, ") outside of range.");
    m_serial = static_cast<std::int32_t>(serial);
}

Date::Date(const std::string& text) { parse(text.data(), text.size()); }

Date::Date(const char* text) {
    if (text != nullptr) parse(text, std::strlen(text));
}

void Date::parse(const char* text, std::size_t size) {
    // Empty text leaves the date null, the counterpart of ToString, which writes the null date as
    // empty text.
    if (size == 0) return;
    std::int32_t day = 0, month = 0, year = 0;
    // The three-field layouts DD/MM/YYYY, YYYY-MM-DD and DD/MM/YY: a field of 1900 or more at
    // either end is the year, otherwise the last field is the year of this century.
    const auto threeFields = [&](std::int32_t a, std::int32_t c) {
        // The last field is tested first, so it is the year when both ends are 1900 or more, and
        // the first field then fails as a day.
        if (c >= 1900) {
            day = a;
            year = c;
        } else if (a >= 1900) {
            year = a;
            day = c;
        } else {
            day = a;
            // Two-digit years never fall in the 1900s: "05/03/99" is 5 March 2099.
            year = 2000 + c;
        }
    };
    // The ten-character forms YYYY-MM-DD and DD/MM/YYYY (either separator at each place) are
    // read at fixed places; they give the same fields as the general reading below.
    const auto isSeparator = [](char c) { return c == '-' || c == '/'; };
    const auto digitsAt = [text](std::initializer_list<std::size_t> places) {
        for (std::size_t i : places)
            if (!isDateDigit(text[i])) return false;
        return true;
    };
    // The size test must stay first, because the places that follow are read without any further
    // bound. A ten-character text that fails the digit test, such as "5-Mar-2024", goes on to the
    // general reading.
    if (size == 10 && isSeparator(text[4]) && isSeparator(text[7]) && digitsAt({0, 1, 2, 3, 5, 6, 8, 9})) {
        month = (text[5] - '0') * 10 + (text[6] - '0');
        threeFields(digitsValue(text, 4), (text[8] - '0') * 10 + (text[9] - '0'));
        m_serial = Date(day, month, year).m_serial;
        return;
    }
    if (size == 10 && isSeparator(text[2]) && isSeparator(text[5]) && digitsAt({0, 1, 3, 4, 6, 7, 8, 9})) {
        month = (text[3] - '0') * 10 + (text[4] - '0');
        threeFields((text[0] - '0') * 10 + (text[1] - '0'), digitsValue(text + 6, 4));
        m_serial = Date(day, month, year).m_serial;
        return;
    }
    // The non-empty pieces between the separators "/" and "-"; only the first three are kept, the
    // count decides the layout.
    struct Piece {
        const char* text;
        std::size_t size;
    };
    Piece pieces[3]{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < size;) {
        if (text[i] == '/' || text[i] == '-') {
            ++i;
            continue;
        }
        const std::size_t first = i;
        while (i < size && text[i] != '/' && text[i] != '-') ++i;
        // Further pieces are counted but not stored, so a text with four pieces is refused by its
        // count without writing past the array. Repeated separators make no empty piece.
        if (count < 3) pieces[count] = Piece{text + first, i - first};
        ++count;
    }
    if (count == 3) {
        month = monthFromChars(pieces[1].text, pieces[1].size);
        // A name is tried first and digits second, so "5-Mar-24" and "5-3-24" give the same date;
        // a piece that is neither throws FormatText here.
        if (month == 0) month = fieldValue(pieces[1].text, pieces[1].size);
        const std::int32_t a = fieldValue(pieces[0].text, pieces[0].size);
        threeFields(a, fieldValue(pieces[2].text, pieces[2].size));
    } else if (count == 1) {
        // Positions are taken within the piece itself, so separators around it do not shift them.
        const char* p = pieces[0].text;
        const std::size_t n = pieces[0].size;
        // Decides which message a decimal or signed number gets: "45.5" throws FormatText, where
        // its length alone would give UndelimitedText.
        for (std::size_t i = 0; i < n; ++i)
            if (p[i] == '.' || p[i] == '+') throw FormatText;
        if (n == 8) {
            // The fifth and sixth characters tell the two layouts apart. "20240305" has 03 there,
            // a month; "05032024" has 20, the start of the year. Valid years begin with 19, 20 or
            // 21, so a valid DDMMYYYY text is never taken for YYYYMMDD.
            if (digitsValue(p + 4, 2) < 13) {
                year = digitsValue(p, 4);
                month = digitsValue(p + 4, 2);
                day = digitsValue(p + 6, 2);
            } else {
                day = digitsValue(p, 2);
                month = digitsValue(p + 2, 2);
                year = digitsValue(p + 4, 4);
            }
        } else if (n == 7) {
            day = digitsValue(p, 2);
            // An unknown name gives month 0, which the constructor refuses with MonthText.
            month = monthFromChars(p + 2, 3);
            year = 2000 + digitsValue(p + 5, 2);
        } else if (n == 6) {
            // Six digits are read day first: "240305" is 24 March 2005, not 5 March 2024.
            day = digitsValue(p, 2);
            month = digitsValue(p + 2, 2);
            year = 2000 + digitsValue(p + 4, 2);
        } else {
            throw UndelimitedText;
        }
    } else {
        throw LayoutsText;
    }
    // The fields are checked only here, by the constructor; m_serial is set after it succeeds.
    m_serial = Date(day, month, year).m_serial;
}

// Unlike the constructor, this refuses 0, so a date is made null by assigning Date() instead.
Date& Date::operator=(std::int32_t serial) {
    if (!inRange(serial)) KEZ_FAIL(" Date (", serial, ") outside of range.");
    m_serial = serial;
    return *this;
}

void Date::outsideRange(const char* function) const {
    KEZ_FAIL_IN(function, " Date (", m_serial, ") outside of range.");
}

// Runs from 1 for Sunday to 7 for Saturday: serial 367 gives 3, and 1 January 1901 was a Tuesday.
std::int32_t Date::Weekday() const {
    // Defined on the serial alone: the null date reads as a Saturday and is never a business day.
    const std::int32_t w = m_serial % 7;
    return w == 0 ? 7 : w;
}

Date Date::EndOfMonth() const {
    const YMD f = checkedFields("kez::Date::EndOfMonth");
    // Adds the days left in the month, 29 - 10 = 19 for 10 February 2024. The result cannot leave
    // the valid range, which ends on a 31 December.
    return Date(m_serial + monthLength(f.month, isLeapYear(f.year)) - f.day);
}

bool Date::IsEndOfMonth() const {
    const YMD f = checkedFields("kez::Date::IsEndOfMonth");
    return f.day == monthLength(f.month, isLeapYear(f.year));
}

// The null date cannot be stepped: its next serial, 1, is out of range. The check precedes the
// store, so a failed step changes nothing.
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

// Stepping back from serial 367 fails rather than giving null, since 366 is out of range.
Date Date::operator--(int) {
    const Date old = *this;
    const std::int64_t next = std::int64_t(m_serial) - 1;
    if (!inRange(next)) KEZ_FAIL_IN("kez::Date::operator --", " Date (", next, ") outside of range.");
    m_serial = static_cast<std::int32_t>(next);
    return old;
}

Date& Date::operator+=(std::int64_t days) {
    *this = shifted(*this, days, false);
    return *this;
}

Date& Date::operator-=(std::int64_t days) {
    *this = shifted(*this, days, true);
    return *this;
}

Date operator+(const Date& date, std::int64_t days) { return shifted(date, days, false); }

Date operator+(std::int64_t days, const Date& date) { return shifted(date, days, false); }

Date operator-(const Date& date, std::int64_t days) { return shifted(date, days, true); }

// Days and weeks work on the serial alone, while months and years work on the calendar fields and
// shorten the day where the target month lacks it.
Date Date::Advance(std::int32_t n, TimeUnit unit) const {
    switch (unit) {
    case Days:
        return *this + std::int64_t(n);
    case Weeks:
        // Widened before the multiplication, so that a large n cannot overflow 32 bits.
        return *this + std::int64_t(n) * 7;
    case Months: {
        const YMD f = checkedFields("kez::Date::Advance");
        std::int64_t m = std::int64_t(f.month) + n;
        std::int64_t y = f.year;
        // November plus 14 months is month 25: two years on, and (25 - 13) % 12 + 1 = 1, January.
        if (m > 12) {
            y += (m - 13) / 12 + 1;
            m = (m - 13) % 12 + 1;
        } else if (m < 1) {
            // March less 5 months is month -2: one year back, and 12 - 2 = 10, October. Month 0 is
            // December of the year before.
            y -= (-m) / 12 + 1;
            m = 12 - ((-m) % 12);
        }
        if (y <= 1900 || y >= 2200) throw "Year out of bounds after increasing date";
        const auto& length = isLeapYear(static_cast<std::int32_t>(y)) ? MonthLengthLeap : MonthLength;
        // 31 January 2024 plus one month is 29 February. The lost days do not come back: one more
        // month gives 29 March, where two months at once give 31 March.
        const std::int32_t day = std::min(f.day, length[m - 1]);
        return Date(day, static_cast<std::int32_t>(m), static_cast<std::int32_t>(y));
    }
    case Years: {
        const YMD f = checkedFields("kez::Date::Advance");
        const std::int64_t y = std::int64_t(f.year) + n;
        // Must precede the casts below, since the year plus a large n may not fit in 32 bits.
        if (y <= 1900 || y >= 2200) throw "Year out of bounds after increasing date";
        std::int32_t day = f.day;
        if (f.month == 2 && day == 29 && !isLeapYear(static_cast<std::int32_t>(y))) day = 28;
        return Date(day, f.month, static_cast<std::int32_t>(y));
    }
    }
    // Every case above returns or throws, so only a unit without a case gets here.
    throw "undefined time units";
}

std::string Date::TenorString(const Date& base) const {
    if (*this < base) KEZ_FAIL("Base date must be smaller than this date");
    // Equal dates are answered before any calendar field is read.
    if (*this == base) return "0D";
    const YMD to = checkedFields("kez::Date::TenorString");
    const YMD from = base.checkedFields("kez::Date::TenorString");
    const std::int32_t years = to.year - from.year;
    const std::int32_t months = to.month - from.month;
    const std::int32_t days = m_serial - base.m_serial;
    // A span across a year end has a negative calendar-month difference; its length in months is
    // the total over years and months.
    const std::int32_t totalMonths = 12 * years + months;
    // Compares the real number of days with an estimate of 30 days a month and 365 a year. From 15
    // January to 15 April 2024 it is 90 - 91 = -1, giving "3M"; 17 April gives -3 and still "3M",
    // as days of the month are not compared.
    const std::int32_t r = 30 * months + 365 * years - days;
    if (r >= -4 && r <= 4) {
        // Whole years go first, otherwise one year would read "12M". From 15 November 2023 to 15
        // February 2024, years is 1 and months is -9: r is 3, the total is 3, and the result "3M".
        if (months == 0 && years > 0) return std::to_string(years) + "Y";
        if (totalMonths > 0) return std::to_string(totalMonths) + "M";
    }
    return std::to_string(days) + "D";
}

std::string Date::ToString(const std::string& separator) const {
    if (m_serial == 0) return std::string();
    const YMD f = checkedFields("kez::Date::ToString");
    std::string text = std::to_string(f.year);
    text.reserve(text.size() + 2 * separator.size() + 4);
    text += separator;
    appendTwoDigits(text, f.month);
    text += separator;
    appendTwoDigits(text, f.day);
    return text;
}

std::string Date::Format(const std::string& pattern) const {
    const YMD f = checkedFields("kez::Date::Format");
    // Matched with its case, and the only pattern without separators that joins two parts: March
    // 2024 gives "MAR24".
    if (pattern == "MMMYY") return toUpper(monthAbbreviation(f.month)) + twoDigits(f.year - 2000);
    char separator = ' ';
    // The order of this list decides, not the order in the pattern: where both "/" and "-" occur,
    // "/" is the separator.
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
        // A part that matches none of these names adds nothing, though the separators around it
        // are still written.
        if (p == "yyyy") result += std::to_string(f.year);
        else if (p == "yy") result += twoDigits(f.year - 2000);
        else if (p == "mm") result += twoDigits(f.month);
        else if (p == "mmm") result += monthAbbreviation(f.month);
        else if (p == "dd") result += twoDigits(f.day);
    }
    return result;
}

// The day follows the local time zone of the process, so it can differ between machines at the
// same instant.
Date Date::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr)
        throw "Getting today's date failed";
    // tm_mon counts from 0 and tm_year from 1900, hence the two corrections.
    return Date(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

std::ostream& operator<<(std::ostream& out, const Date& date) {
    if (date.IsNull()) return out << "null date";
    // The fill character stays set on a stream, unlike the width, so the caller's one is kept and
    // put back.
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

// Gives 1 to 12, or 0 for text that is not a three-letter month name.
std::int32_t monthFromText(const std::string& text) {
    return monthFromChars(text.data(), text.size());
}

// The texts are "YYYY-MM-DD", which parse reads at fixed places; a null date becomes empty text,
// and stringsToDates turns it back into null.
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

// Counts Monday to Friday from the first day up to but not including the last, without regard to
// holidays. Friday, serial 6, to Tuesday, serial 10, gives 2: the Friday and the Monday.
std::int32_t weekdaysBetween(std::int64_t from, std::int64_t to) {
    if (to <= from) return 0;
    const auto weekdayIndex = [](std::int64_t serial) { // 0 Monday .. 6 Sunday; serial 2 was a Monday
        // The remainder of a negative number is negative or zero in C++, so 7 is added to keep
        // serials below 2 within 0 to 6.
        return static_cast<int>(((serial - 2) % 7 + 7) % 7);
    };
    const std::int64_t days = to - from;
    // Any seven days in a row hold five weekdays, whatever day they start on, so only the
    // remaining 0 to 6 days need a walk.
    std::int64_t count = (days / 7) * 5;
    int d = weekdayIndex(from);
    for (std::int64_t i = 0; i < days % 7; ++i, d = (d + 1) % 7)
        if (d < 5) ++count;
    return static_cast<std::int32_t>(count);
}

} // namespace kez
