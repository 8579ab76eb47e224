/*
 * Computes business days, roll dates, coupon schedules and year fractions per currency on plain
 * day serials, whose remainder by 7 gives the weekday. DayMonthYear converts between serials and
 * calendar fields, and HolidayStore holds one holiday list per code. The adjusting routines step
 * over weekends and listed holidays; rollDate picks a roll rule by type, rollDates repeats it over
 * a range, and couponDates adds the end points. CurrencyHolidays converts serials through its
 * shared m_scratch, so even a month lookup overwrites it and one object must not serve two threads
 * at once. Failures are thrown as const char*, which a handler for std::exception does not catch.
 */
#include "kez/time/LegacyHolidays.hpp"

#include "kez/time/Calendar.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kez {

namespace {

// Row 1 is for leap years. Entry m counts the days up to the end of month m, so entry m - 1 counts
// those before month m begins.
constexpr std::int32_t kDaysBefore[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                             {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};

// Weekday of a serial in this arithmetic: 0 Saturday, 1 Sunday, 2 Monday, ..., 6 Friday.
constexpr std::int32_t kSaturday = 0;
constexpr std::int32_t kSunday = 1;
constexpr std::int32_t kLegacyFriday = 6;

std::int32_t weekdayOf(std::int32_t serial) { return serial % 7; }

// The month must be 1 to 12, as the table is read unchecked. February 2000 gives 60 - 31 = 29.
std::int32_t daysInMonth(std::int32_t month, std::int32_t year) {
    const int leap = isLeapYear(year) ? 1 : 0;
    return kDaysBefore[leap][month] - kDaysBefore[leap][month - 1];
}

// These are the divisors of 12, so 12 / frequency is a whole number of months. Refusing 0 here
// also keeps it out of later divisions.
bool isListedFrequency(std::int32_t frequency) {
    switch (frequency) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 12:
        return true;
    default:
        return false;
    }
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        // Only A to Z are folded, by hand, so the result does not depend on the locale and other
        // bytes must match exactly.
        const unsigned char lx = (x >= 'A' && x <= 'Z') ? static_cast<unsigned char>(x - 'A' + 'a') : x;
        const unsigned char ly = (y >= 'A' && y <= 'Z') ? static_cast<unsigned char>(y - 'A' + 'a') : y;
        if (lx != ly) return false;
    }
    return true;
}

// The serial arithmetic below agrees with Date only from 1900-03-01 to 2100-12-31: it reads
// serial 1 as 1899-12-31 and counts every fourth year from 1901 as a leap year, so that it reads
// the serials after 2100 as the wrong days (2119-01-11 as a day of December 2118). Serials outside
// that range are refused, and so is every step of a computation that leaves it.
constexpr std::int32_t kFirstSerial = 61;    // 1900-03-01
constexpr std::int32_t kLegacyLastSerial = 73415;  // 2100-12-31
constexpr std::int32_t kFirstYear = 1900;
constexpr std::int32_t kLastYear = 2100;
constexpr const char* kOutsideRange = " Date outside the range of the legacy date routines (1900-03-01 to 2100-12-31)";

// A positive serial that the arithmetic cannot read; a serial of 0 or below is refused with the
// text of each operation.
bool beyondRange(std::int32_t serial) { return serial > 0 && (serial < kFirstSerial || serial > kLegacyLastSerial); }

// Unlike beyondRange, this refuses 0 and negative serials too, with the range text.
void requireInRange(std::int32_t serial) {
    if (serial < kFirstSerial || serial > kLegacyLastSerial) throw kOutsideRange;
}

// The placeholder holiday of weekend-only lists: 1899-12-31, a Sunday.
constexpr std::int32_t kPlaceholder = 1;

} // namespace

bool isLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int32_t periodEndMonth(std::int32_t month, std::int32_t frequency) {
    if (!isListedFrequency(frequency) || month < 1 || month > 12) return 0;
    // May at frequency 4 has span 3 and gives 3 * (4 / 3 + 1) = 6, so June ends its period.
    const std::int32_t span = 12 / frequency;
    return span * ((month - 1) / span + 1);
}

std::int32_t DayMonthYear::toSerial() {
    if (year < 50)
        year += 2000;
    else if (year < 1000)
        year += 1900;
    // Must come before the month is used as an index into kDaysBefore.
    if (month < 1 || month > 12) throw " Not a valid date";
    // Tested after the widening, so 99 passes as 1999 while 1000 is refused.
    if (year < kFirstYear || year > kLastYear) throw kOutsideRange;
    const std::int32_t length = daysInMonth(month, year);
    if (day > length) day = static_cast<std::uint8_t>(length);
    const std::int32_t before = kDaysBefore[isLeapYear(year) ? 1 : 0][month - 1];
    // (year - 1901) / 4 counts the leap days of earlier years; for 1900 it truncates to 0.
    // Example: 2000-03-01 gives 730000 + 24 + 1 + 60 - 693499 = 36586.
    const std::int32_t serial = 365 * year + (year - 1901) / 4 + day + before - 693499;
    // The year test alone would let January and February 1900 through.
    requireInRange(serial);
    return serial;
}

void DayMonthYear::fromSerial(std::int32_t serial) {
    requireInRange(serial);
    const std::int32_t b = static_cast<std::int32_t>(std::trunc((serial - 1) / 365.25));
    year = 1900 + b;
    // Zero-based day of the year. Serial 36586 has b = 100 and r = 36586 - 36500 - 24 - 2 = 60; in
    // the leap row the loop below stops at month 3, and the day is 60 - 60 + 1 = 1. For b = 0 the
    // truncation of -0.25 to 0 keeps 1900 right.
    const std::int32_t r = serial - 365 * b - static_cast<std::int32_t>(std::trunc((b - 1) * 0.25)) - 2;
    const int leap = isLeapYear(year) ? 1 : 0;
    std::int32_t m = 1;
    while (m < 12 && kDaysBefore[leap][m] <= r) ++m;
    month = static_cast<std::uint8_t>(m);
    day = static_cast<std::uint8_t>(r - kDaysBefore[leap][m - 1] + 1);
}

// A negative count empties the list; cast directly to size_t it would become a huge size.
void HolidayList::resize(std::int32_t count) { m_serials.resize(count > 0 ? static_cast<std::size_t>(count) : 0u, 0); }

void HolidayList::set(std::int32_t index, std::int32_t serial) {
    if (index < 0 || index >= count()) throw " Not a valid holiday index";
    m_serials[static_cast<std::size_t>(index)] = serial;
}

// A linear scan, so the serials need not be sorted and lists edited through set work as well.
bool HolidayList::contains(std::int32_t serial) const {
    return std::find(m_serials.begin(), m_serials.end(), serial) != m_serials.end();
}

// The first match wins. The reference points into m_lists, so a later insert may invalidate it.
const HolidayList& HolidayStore::find(const std::string& code) const {
    for (const HolidayList& list : m_lists)
        if (sameIgnoringCase(list.code(), code)) return list;
    throw " Currency not in table: use DMY";
}

// The match here is case-sensitive, unlike find: "eur" is appended beside "EUR", and find keeps
// returning the earlier one. Since find compares the code held by the list, pass a list that
// carries the same code.
void HolidayStore::insert(const std::string& code, const HolidayList& list) {
    for (HolidayList& present : m_lists)
        if (present.code() == code) {
            present = list;
            return;
        }
    m_lists.push_back(list);
}

const std::vector<std::pair<std::string, std::string>>& CurrencyHolidays::builtInCodes() {
    static const std::vector<std::pair<std::string, std::string>> codes = {
        {"DMY", "DMY"}, {"AUD", "AUD"}, {"USD", "USD"}, {"GBP", "GBP"}, {"JPY", "JPY"}, {"NZD", "NZD"},
        {"DEM", "DEM"}, {"EUR", "EUR"}, {"CHF", "CHF"}, {"DKK", "DKK"}, {"ESP", "ESP"}, {"HKD", "HKD"},
        {"MYR", "MYR"}, {"NLG", "NLG"}, {"SGD", "SGD"}, {"FRF", "EUR"}, {"CAD", "EUR"}, {"FIM", "EUR"},
        {"IDR", "DMY"}, {"SIN", "SGD"}, {"THB", "DMY"}, {"XEU", "DMY"}, {"XAU", "GBP"}, {"XCW", "XCW"},
        {"XCC", "XCW"}, {"XCK", "EUR"}, {"XCB", "GBP"}, {"XAL", "GBP"}, {"XCU", "GBP"}, {"XPB", "GBP"},
        {"XNI", "GBP"}, {"XSN", "GBP"}, {"XZN", "GBP"}};
    return codes;
}

CurrencyHolidays::CurrencyHolidays(bool load) {
    // Without load the store stays empty, and every lookup throws until a list is inserted through
    // store().
    if (!load) return;
    // The lists come from the holiday file; building the calendar loads it (or fails), so the
    // result never depends on whether another calendar happened to load the file first.
    std::string codes;
    // Collects each source once, as "AUD,USD,GBP,...". The substring test cannot match across two
    // codes, because a comma separates them.
    for (const auto& entry : builtInCodes())
        if (entry.second != "DMY" && codes.find(entry.second) == std::string::npos) codes += entry.second + ",";
    Calendar calendar(codes);
    std::map<std::string, std::vector<Date>> holidays;
    for (const auto& [code, dates] : calendar.HolidayMap()) holidays[code] = dates;
    fill(holidays);
}

CurrencyHolidays::CurrencyHolidays(const std::map<std::string, std::vector<Date>>& holidaysBySource) {
    fill(holidaysBySource);
}

// Gives every built-in code its own copy of its source's holidays, so changing the "EUR" list
// later leaves "CAD" as it was.
void CurrencyHolidays::fill(const std::map<std::string, std::vector<Date>>& holidaysBySource) {
    for (const auto& [code, source] : builtInCodes()) {
        std::vector<std::int32_t> serials;
        // A "DMY" entry in the given map is ignored; codes with this source keep weekends only.
        if (source != "DMY") {
            const auto found = holidaysBySource.find(source);
            if (found != holidaysBySource.end())
                for (const Date& date : found->second)
                    if (date.SerialNumber() > 0) serials.push_back(date.SerialNumber());
        }
        std::sort(serials.begin(), serials.end());
        serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
        // The placeholder lies below kFirstSerial, so the business-day searches never meet it and
        // only weekends count.
        if (serials.empty()) serials.push_back(kPlaceholder);

        HolidayList list(code);
        list.resize(static_cast<std::int32_t>(serials.size()));
        for (std::size_t i = 0; i < serials.size(); ++i) list.set(static_cast<std::int32_t>(i), serials[i]);
        if (list.count() == 0) throw " No holidays have been stored for this currency";
        m_store.insert(code, list);
    }
}

std::int32_t CurrencyHolidays::day(std::int32_t serial) {
    // Serial 0 has no fields either (it would read as day 0 of January 1900).
    if (serial <= 0) throw " Not a valid date";
    // Serials 1 to 60 pass the test above and get the range text from here.
    m_scratch.fromSerial(serial);
    return m_scratch.day;
}

std::int32_t CurrencyHolidays::month(std::int32_t serial) {
    if (serial <= 0) throw " Not a valid date";
    m_scratch.fromSerial(serial);
    return m_scratch.month;
}

std::int32_t CurrencyHolidays::year(std::int32_t serial) {
    if (serial <= 0) throw " Not a valid date";
    m_scratch.fromSerial(serial);
    return m_scratch.year;
}

// Goes through toSerial, so January and February 1900 raise the range text.
std::int32_t CurrencyHolidays::firstOfMonth(std::int32_t month, std::int32_t year) {
    m_scratch.day = 1;
    m_scratch.month = static_cast<std::uint8_t>(month);
    m_scratch.year = year;
    return m_scratch.toSerial();
}

std::int32_t CurrencyHolidays::addMonths(std::int32_t serial, std::int32_t months) {
    if (serial <= 0) throw " Not a valid date";
    m_scratch.fromSerial(serial);
    // Copied out because m_scratch is refilled below.
    const std::int32_t day = m_scratch.day;
    // Zero-based month count, so that carries work the same way in both directions.
    const std::int64_t total = static_cast<std::int64_t>(m_scratch.year) * 12 + (m_scratch.month - 1) + months;
    // Rounds down for negative totals too: -1 gives year -1 and month 12, whereas plain division
    // would give year 0 and month 0.
    const std::int64_t year = total >= 0 ? total / 12 : -((-total + 11) / 12);
    const std::int32_t month = static_cast<std::int32_t>(total - year * 12) + 1;
    // Needed before toSerial, which would otherwise widen a computed year such as 45 to 2045. It
    // also makes the narrowing to 32 bits lossless.
    if (year < kFirstYear || year > kLastYear) throw kOutsideRange;
    m_scratch.year = static_cast<std::int32_t>(year);
    m_scratch.month = static_cast<std::uint8_t>(month);
    // 2000-01-31 plus one month has total 24001, hence February 2000, and the day becomes min(31,
    // 29) = 29.
    m_scratch.day = static_cast<std::uint8_t>(std::min(day, daysInMonth(month, m_scratch.year)));
    return m_scratch.toSerial();
}

std::int32_t CurrencyHolidays::dayOfMonth(std::int32_t serial, std::int32_t day) {
    if (serial <= 0) throw " Not a Valid Date";
    // A negative day would land in an earlier month.
    if (day <= 0) throw " Not a Valid Day";
    m_scratch.fromSerial(serial);
    const std::int32_t length = daysInMonth(m_scratch.month, m_scratch.year);
    // Subtracting the day gives the last day of the month before. For 2000-02-10 and day 31 this
    // is 36566 - 10 + 29 = 36585, 29 February. The result can lie before the serial.
    return serial - m_scratch.day + std::min(day, length);
}

const HolidayList& CurrencyHolidays::listOf(const char* code) const { return m_store.find(code); }

// Returns the serial itself when it is already a business day.
std::int32_t CurrencyHolidays::following(const char* code, std::int32_t serial) {
    if (!code || serial <= 0) throw " Not a Valid Date or Currency";
    const HolidayList& list = listOf(code);
    if (beyondRange(serial)) throw kOutsideRange;
    std::int32_t s = serial;
    // The weekend test runs again after each holiday, because the next day may be a Saturday. If
    // Friday 36588 and Monday 36591 are holidays, the search goes 36588, 36589, 36591, 36592 and
    // returns that Tuesday.
    for (;;) {
        if (weekdayOf(s) == kSaturday)
            s += 2;
        else if (weekdayOf(s) == kSunday)
            s += 1;
        if (s > kLegacyLastSerial) throw kOutsideRange;
        if (!list.contains(s)) return s;
        ++s;
    }
}

std::int32_t CurrencyHolidays::preceding(const char* code, std::int32_t serial) {
    if (!code || serial <= 0) throw " Not a Valid Date or Currency";
    const HolidayList& list = listOf(code);
    if (beyondRange(serial)) throw kOutsideRange;
    std::int32_t s = serial;
    do {
        // Stepping back first is what makes the result strictly earlier, even when the serial is a
        // business day.
        --s;
        if (weekdayOf(s) == kSaturday)
            s -= 1;
        else if (weekdayOf(s) == kSunday)
            s -= 2;
        // Stops the search before it reaches serials that the weekday and field arithmetic does
        // not cover.
        if (s < kFirstSerial) throw kOutsideRange;
    } while (list.contains(s));
    return s;
}

std::int32_t CurrencyHolidays::modifiedFollowing(const char* code, std::int32_t serial) {
    if (!code || serial <= 0) throw " Not a Valid Date or Currency";
    const std::int32_t adjusted = following(code, serial);
    if (month(adjusted) == month(serial)) return adjusted;
    // following has passed over adjusted - 1, so that day is no business day and the strict search
    // skips nothing valid. Saturday 2000-04-29 (36645) moves to 1 May (36647), and preceding from
    // 36646 gives Friday 28 April (36644).
    return preceding(code, adjusted - 1);
}

std::int32_t CurrencyHolidays::weekdayAfterFirstFriday(std::int32_t serial, std::int32_t frequency,
                                                       std::int32_t weekday) {
    if (serial <= 0 || !isListedFrequency(frequency)) throw " Not a valid date or frequency";
    // A negative weekday would reach back before the first Friday.
    if (weekday < 0 || weekday >= 7) throw " Not a valid day of a week";
    m_scratch.fromSerial(serial);
    // Both fields are passed by value before firstOfMonth overwrites m_scratch. The serial only
    // selects the period: the result may lie before it, and holidays are ignored. For 2000-02-10,
    // frequency 4 and weekday 2, the scan goes from 36586 to Friday 36588 and the result is Monday
    // 36591.
    std::int32_t s = firstOfMonth(periodEndMonth(m_scratch.month, frequency), m_scratch.year);
    while (weekdayOf(s) != kLegacyFriday) ++s;
    return s + 1 + weekday;
}

std::int32_t CurrencyHolidays::nextWeekdayRoll(std::int32_t serial, std::int32_t frequency, std::int32_t weekday) {
    if (serial <= 0 || !isListedFrequency(frequency)) throw " Not a Valid Date or Frequency";
    if (weekday < 0 || weekday >= 7) throw " Not a valid Day";
    const std::int32_t roll = weekdayAfterFirstFriday(serial, frequency, weekday);
    if (serial < roll) return roll;
    // A serial on or after the roll is already in the period-end month, so one month more enters
    // the next period. From 2000-03-06 at frequency 4 and weekday 2 this gives 2000-06-05. The
    // result is therefore strictly after the serial.
    return weekdayAfterFirstFriday(addMonths(serial, 1), frequency, weekday);
}

// Finds the third Wednesday of a period-end month strictly after the serial, without holiday
// adjustment.
std::int32_t CurrencyHolidays::nextImmDate(std::int32_t serial, std::int32_t frequency) {
    if (serial <= 0 || !isListedFrequency(frequency)) throw " Not a valid date or frequency";
    if (beyondRange(serial)) throw kOutsideRange;
    std::int32_t s = serial;
    for (;;) {
        const std::int32_t m = month(s);
        const std::int32_t endMonth = periodEndMonth(m, frequency);
        const std::int32_t inEndMonth = addMonths(s, endMonth - m);
        // The Wednesday of the Saturday-to-Friday week that holds inEndMonth; remainder 4 is
        // Wednesday.
        std::int32_t wednesday = inEndMonth - weekdayOf(inEndMonth) + 4;
        // That week may straddle a month boundary, so a Wednesday outside the end month is moved
        // one week back into it.
        if (month(wednesday) != endMonth) wednesday += wednesday > inEndMonth ? -7 : 7;
        // The third Wednesday falls on day 15 to 21, and the branches shift by whole weeks into
        // that span. From 2000-01-31 at frequency 4, inEndMonth is 31 March, the Wednesday is the
        // 29th, and 14 days less gives 15 March.
        const std::int32_t dom = day(wednesday);
        if (dom <= 7)
            wednesday += 14;
        else if (dom <= 14)
            wednesday += 7;
        else if (dom <= 21) {
        } else if (dom <= 28)
            wednesday -= 7;
        else
            wednesday -= 14;
        if (wednesday > serial) return wednesday;
        // Reached only when the end month's date is not after the serial; moving on month by month
        // leads into the next period.
        s = addMonths(s, 1);
    }
}

std::int32_t CurrencyHolidays::nextQuarterly15th(const char* code, std::int32_t serial) {
    if (!code || serial <= 0) throw " Not a valid date or currency";
    std::int32_t s = serial;
    for (;;) {
        m_scratch.fromSerial(s);
        const std::int32_t first = firstOfMonth(periodEndMonth(m_scratch.month, 4), m_scratch.year);
        // The 15th of March, June, September or December, moved to a business day. The comparison
        // below uses the moved date, so a serial on the 15th itself still gets the following
        // Monday when the 15th is a weekend day and that Monday is no holiday.
        const std::int32_t rolled = following(code, first + 14);
        if (rolled > serial) return rolled;
        s = addMonths(s, 1);
    }
}

std::int32_t CurrencyHolidays::rollDate(const char* code, std::int32_t serial, std::int32_t type,
                                        std::int32_t frequency, std::int32_t weekdayOrDay) {
    if (!code || serial <= 0) throw " Not a valid Date or Currency";
    if (beyondRange(serial)) throw kOutsideRange;
    switch (type) {
    case 0:
        return following(code, serial);
    case 1:
        return modifiedFollowing(code, serial);
    case 2:
        // The one type that reads weekdayOrDay; its result may be on or before the serial, which
        // rollDates filters out.
        return dayOfMonth(serial, weekdayOrDay);
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        // Types 3 to 7 become weekdays 2 to 6, Monday to Friday after the first Friday. Neither
        // these nor type 8 consult the holiday list.
        return nextWeekdayRoll(serial, frequency, type - 1);
    case 8:
        return nextImmDate(serial, frequency);
    case 9:
        return nextQuarterly15th(code, serial);
    default:
        return 0;
    }
}

std::vector<std::int32_t> CurrencyHolidays::rollDates(const char* code, std::int32_t from, std::int32_t to,
                                                      std::int32_t frequency, std::int32_t type,
                                                      std::int32_t weekdayOrDay) {
    if (!code) throw " Not a valid currency";
    std::vector<std::int32_t> out;
    // An empty or unset range gives an empty list, and this is decided before the type is checked.
    if (frequency == 0 || from == 0 || to == 0 || from >= to) return out;
    // Types beyond the table give no date and would never reach the end of the range.
    if (type < 0 || type > 10) throw " Not a valid roll type";
    if (beyondRange(from) || beyondRange(to)) throw kOutsideRange;

    // Returns four dates whatever the value of to. Up to two monthly 15ths come first, then
    // quarterly ones: from 2000-01-10 with weekends only, the list is 17 January, 15 February, 15
    // March and 15 June.
    if (type == 10) {
        std::int32_t monthsLeft = 2;
        for (int i = 0; i < 4; ++i) {
            if (from <= 0) throw " Not a valid date or currency";
            const std::int32_t quarterly = nextQuarterly15th(code, from);
            std::int32_t next = quarterly;
            if (monthsLeft > 0) {
                next = following(code, dayOfMonth(from, 15));
                if (next <= from) next = following(code, dayOfMonth(addMonths(from, 1), 15));
                // A monthly date that is also the quarterly one does not use up the monthly
                // allowance.
                if (next != quarterly) --monthsLeft;
            }
            out.push_back(next);
            from = next + 1;
        }
        return out;
    }

    const std::int32_t monthsPerPeriod = 12 / frequency;
    // A frequency above 12 gives 0 and a negative one gives at most 0. With a step of 0 the
    // month-stepped types would repeat the same date without end.
    if (monthsPerPeriod <= 0) return out;
    std::int32_t e = from, last = from, k = 0, j = 0;
    do {
        j = rollDate(code, e, type, frequency, weekdayOrDay);
        // The test against last drops repeats, which the short steps below produce, and keeps the
        // list strictly rising.
        if (from < j && j < to && j > last) {
            out.push_back(j);
            last = j;
        }
        k += monthsPerPeriod;
        if (type >= 3 && type <= 7)
            e += 10;
        else if (type == 8)
            e = ++j;
        else
            e = addMonths(from, k);
    } while (j < to - 1);
    return out;
}

// Only start and end are adjusted to business days; leadDate, firstRoll and lastRoll enter the
// list as given.
std::vector<std::int32_t> CurrencyHolidays::couponDates(const char* code, std::int32_t leadDate, std::int32_t start,
                                                        std::int32_t firstRoll, std::int32_t lastRoll,
                                                        std::int32_t end, std::int32_t frequency, std::int32_t type,
                                                        std::int32_t weekdayOrDay) {
    if (!code) throw " Not a valid currency";
    const std::int32_t g = modifiedFollowing(code, start);
    const std::int32_t h = modifiedFollowing(code, end);
    std::vector<std::int32_t> out;
    // A lead date of 0 means none: written out it would end the list before it began.
    if (leadDate > 0 && leadDate < g) out.push_back(leadDate);
    out.push_back(g);
    if (firstRoll != 0 && firstRoll > g) out.push_back(firstRoll);

    const std::vector<std::int32_t> rolled =
        rollDates(code, firstRoll != 0 ? firstRoll : start, lastRoll != 0 ? lastRoll : h, frequency, type, weekdayOrDay);
    for (std::size_t i = 0; i < rolled.size(); ++i) {
        // When start is a Saturday, the first roll can be the same Monday as g, which is already
        // in the list.
        if (i == 0 && rolled[0] == g) continue;
        out.push_back(rolled[i]);
    }
    if (lastRoll != 0 && lastRoll != h && (rolled.empty() || lastRoll != rolled.back())) out.push_back(lastRoll);
    if (rolled.empty() || h != rolled.back()) out.push_back(h);
    return out;
}

// Only basis 6 reads the serial. An unknown code gives -1 here instead of an exception, so callers
// must check the code first.
std::int32_t CurrencyHolidays::daysInBasisYear(std::int32_t serial, std::int32_t basis) {
    switch (basis) {
    case 0:
    case 2:
    case 4:
    case 8:
        return 360;
    case 1:
    case 3:
    case 5:
        return 365;
    case 6:
        return isLeapYear(year(serial)) ? 366 : 365;
    case 9:
        return 260;
    default:
        return -1;
    }
}

namespace {

// Monday-to-Friday days in [from, to), for from <= to.
std::int32_t legacyWeekdaysBetween(std::int32_t from, std::int32_t to) {
    const std::int32_t span = to - from;
    // Any seven days in a row hold five weekdays, so only the remaining 0 to 6 days are tested
    // singly. From Friday 36588 to Monday 36598 this is 5 for the full week plus 1 for Friday
    // 36595.
    std::int32_t count = (span / 7) * 5;
    for (std::int32_t s = from + (span / 7) * 7; s < to; ++s) {
        const std::int32_t weekday = weekdayOf(s);
        if (weekday != kSaturday && weekday != kSunday) ++count;
    }
    return count;
}

} // namespace

double yearFractionByBasis(CurrencyHolidays& holidays, std::int32_t serial1, std::int32_t serial2, std::int32_t basis,
                           std::int32_t frequency, bool asDays) {
    if (serial1 <= 0 || serial2 <= 0) throw " Not a Valid Date";
    if (basis < 0 || basis > 9 || basis == 7) throw " Convention not implemented";
    if (beyondRange(serial1) || beyondRange(serial2)) throw kOutsideRange;
    switch (basis) {
    case 0:
    case 1: {
        // Actual days, negative when the dates are reversed.
        const double days = serial2 - serial1;
        return asDays ? days : days / holidays.daysInBasisYear(serial2, basis);
    }
    case 2:
    case 3:
    case 8: {
        // The month arithmetic below needs the earlier date first; reversed dates count negative.
        if (serial2 < serial1) return -yearFractionByBasis(holidays, serial2, serial1, basis, frequency, asDays);
        std::int32_t d1 = holidays.day(serial1);
        const std::int32_t m1 = holidays.month(serial1), y1 = holidays.year(serial1);
        std::int32_t d2 = holidays.day(serial2);
        const std::int32_t m2 = holidays.month(serial2), y2 = holidays.year(serial2);
        // Every month counts as 30 days. Code 8 also treats 28 February as the month end in a leap
        // year.
        if (d1 == 31 || (basis == 8 && m1 == 2 && (d1 == 28 || d1 == 29))) d1 = 30;
        std::int32_t extraMonths = 0;
        if (d2 == 31) {
            // Code 8 turns a 31st into the first of the next month if d1 is below 30. From 15
            // January to 31 March 2000 it counts 2 months and 16 days, 76 in all; codes 2 and 3
            // count 75.
            if (basis == 8 && d1 < 30) {
                d2 = 1;
                extraMonths = 1;
            } else {
                d2 = 30;
            }
        }
        std::int32_t months = 12 * (y2 - y1) + m2 - m1 + extraMonths;
        if (d2 < d1) --months;
        // With the earlier date first the months turn negative only within one February under
        // code 8, whose 28th and 29th both count as the month end: no days lie between them
        // (wrapping the months round the year would count 330 and more).
        if (months < 0) return 0.0;
        // Borrows the 30 days of the month dropped above. From 31 January to 1 March 2000 under
        // code 2, d1 is 30, one month is left and the day part is 1 - 30 + 30 = 1, so 31 days.
        const std::int32_t dayPart = d2 - d1 + (d2 < d1 ? 30 : 0);
        const double days = 30.0 * months + dayPart;
        return asDays ? days : days / holidays.daysInBasisYear(serial2, basis);
    }
    case 4:
    case 5: {
        // These codes give the length of one regular period, whatever the dates: at frequency 2 it
        // is 0.5, or 180 and 182.5 days.
        if (!isListedFrequency(frequency)) return 0.0;
        if (asDays) return static_cast<double>(holidays.daysInBasisYear(serial2, basis)) / frequency;
        return 1.0 / frequency;
    }
    case 6: {
        const double days = serial2 - serial1;
        if (asDays) return days;
        const std::int32_t y1 = holidays.year(serial1), y2 = holidays.year(serial2);
        if (y1 == y2) return days / holidays.daysInBasisYear(serial2, 6);
        const double length1 = isLeapYear(y1) ? 366.0 : 365.0;
        const double length2 = isLeapYear(y2) ? 366.0 : 365.0;
        // 1 January after the first date is counted on from 1 January of its own year, so that a
        // first date in 2100 (reversed dates) needs no 2101.
        DayMonthYear jan1;
        jan1.year = y1;
        const std::int32_t nextJan1 = jan1.toSerial() + static_cast<std::int32_t>(length1);
        jan1.day = 1;
        jan1.month = 1;
        jan1.year = y2;
        const std::int32_t lastJan1 = jan1.toSerial();
        // Adds the share of the first year, the share of the last year and the whole years
        // between. 2000-07-01 to 2001-07-01 gives 184/366 + 181/365 + 0, about 0.9986. With the
        // dates reversed the last term is -2, and the sum is the same value with a minus sign.
        return (nextJan1 - serial1) / length1 + (serial2 - lastJan1) / length2 + (y2 - y1 - 1);
    }
    case 9: {
        // Holidays are not taken out, only weekends. The first date counts and the last does not.
        const double days = serial2 >= serial1 ? legacyWeekdaysBetween(serial1, serial2) : -legacyWeekdaysBetween(serial2, serial1);
        return asDays ? days : days / 260.0;
    }
    default:
        throw " Convention not implemented";
    }
}

} // namespace kez
