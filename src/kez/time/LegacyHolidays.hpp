#pragma once

#include "kez/time/Date.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kez {

// The older per-currency date routines used by the cap/floor coupon dates and the delta-quoted
// volatility surface. They work on plain day serials (the numbering of Date from 1900-03-01 on;
// their own arithmetic reads serial 1 as 1899-12-31) and throw every failure as a bare text that
// begins with a blank. Their arithmetic holds from 1900-03-01 to 2100-12-31 (serials 61 to
// 73415): a positive serial outside that range, and any step of a computation beyond it, raises
// " Date outside the range of the legacy date routines (1900-03-01 to 2100-12-31)".

// Working day, month and year of every serial conversion.
struct DayMonthYear {
    std::uint8_t day = 1;
    std::uint8_t month = 1;
    std::int32_t year = 1999;

    // A year below 50 reads as 20YY and one from 50 to 999 as 19YY (the widened year is kept);
    // the day is clamped to the month's length. Both conversions refuse dates outside the range.
    std::int32_t toSerial();
    void fromSerial(std::int32_t serial);
};

// Gregorian rule.
bool isLeapYear(std::int32_t year);
// The last month of the period of 12/frequency months that holds the month; 0 for a frequency
// other than 1, 2, 3, 4, 6, 12 or a month outside 1..12.
std::int32_t periodEndMonth(std::int32_t month, std::int32_t frequency);

// The holidays of one currency code.
class HolidayList {
public:
    HolidayList() = default;
    explicit HolidayList(std::string code) : m_code(std::move(code)) {}

    const std::string& code() const { return m_code; }
    std::int32_t count() const { return static_cast<std::int32_t>(m_serials.size()); }
    const std::vector<std::int32_t>& serials() const { return m_serials; }

    // Keeps the first min(count, old count) serials; new slots hold 0.
    void resize(std::int32_t count);
    // Throws " Not a valid holiday index" outside 0 .. count-1.
    void set(std::int32_t index, std::int32_t serial);
    bool contains(std::int32_t serial) const;

private:
    std::string m_code;
    std::vector<std::int32_t> m_serials;
};

// Holiday lists looked up by currency code, ignoring the case of ASCII letters.
class HolidayStore {
public:
    // Throws " Currency not in table: use DMY" when no list has the code.
    const HolidayList& find(const std::string& code) const;
    // Replaces the list of exactly that code, else appends.
    void insert(const std::string& code, const HolidayList& list);
    std::int32_t count() const { return static_cast<std::int32_t>(m_lists.size()); }

private:
    std::vector<HolidayList> m_lists;
};

class CurrencyHolidays {
public:
    // The 33 codes of the built-in table in their order, each with the code whose holidays it
    // takes ("CAD" takes the "EUR" list, "XAU" the "GBP" list, ...; "DMY" is weekend-only).
    static const std::vector<std::pair<std::string, std::string>>& builtInCodes();

    // With load, fills the 33 lists from the holiday file (through the process holiday table);
    // a source code the file lacks gives a weekend-only list. Fails as the holiday-file search
    // fails when no file is found.
    explicit CurrencyHolidays(bool load);
    // Fills the 33 lists from the given holidays by source code; a source code missing from the
    // map gives a weekend-only list.
    explicit CurrencyHolidays(const std::map<std::string, std::vector<Date>>& holidaysBySource);

    CurrencyHolidays(const CurrencyHolidays&) = default;
    CurrencyHolidays& operator=(const CurrencyHolidays&) = default;

    const HolidayStore& store() const { return m_store; }
    HolidayStore& store() { return m_store; }

    std::int32_t day(std::int32_t serial);
    std::int32_t month(std::int32_t serial);
    std::int32_t year(std::int32_t serial);
    std::int32_t addMonths(std::int32_t serial, std::int32_t months);
    // The given day of the serial's month, clamped to the month's length.
    std::int32_t dayOfMonth(std::int32_t serial, std::int32_t day);

    std::int32_t following(const char* code, std::int32_t serial);
    // The last business day strictly before the serial.
    std::int32_t preceding(const char* code, std::int32_t serial);
    std::int32_t modifiedFollowing(const char* code, std::int32_t serial);

    // The day weekday+1 days after the first Friday of the period-end month: 2 the Monday after it,
    // 4 the Wednesday, 6 the second Friday.
    std::int32_t weekdayAfterFirstFriday(std::int32_t serial, std::int32_t frequency, std::int32_t weekday);
    std::int32_t nextWeekdayRoll(std::int32_t serial, std::int32_t frequency, std::int32_t weekday);
    std::int32_t nextImmDate(std::int32_t serial, std::int32_t frequency);
    std::int32_t nextQuarterly15th(const char* code, std::int32_t serial);
    // Types 0 .. 9 of the roll table; any other type gives 0.
    std::int32_t rollDate(const char* code, std::int32_t serial, std::int32_t type, std::int32_t frequency,
                          std::int32_t weekdayOrDay);

    // The roll dates strictly between from and to (type 10: four monthly then quarterly 15ths).
    std::vector<std::int32_t> rollDates(const char* code, std::int32_t from, std::int32_t to, std::int32_t frequency,
                                        std::int32_t type, std::int32_t weekdayOrDay);
    std::vector<std::int32_t> couponDates(const char* code, std::int32_t leadDate, std::int32_t start,
                                          std::int32_t firstRoll, std::int32_t lastRoll, std::int32_t end,
                                          std::int32_t frequency, std::int32_t type, std::int32_t weekdayOrDay);

    // 360, 365, 365/366 or 260 by basis code; -1 for a code outside the table.
    std::int32_t daysInBasisYear(std::int32_t serial, std::int32_t basis);

private:
    void fill(const std::map<std::string, std::vector<Date>>& holidaysBySource);
    const HolidayList& listOf(const char* code) const;
    std::int32_t firstOfMonth(std::int32_t month, std::int32_t year);

    HolidayStore m_store;
    DayMonthYear m_scratch;
};

// Day count (asDays) or year fraction from serial1 to serial2 under a legacy basis code.
double yearFractionByBasis(CurrencyHolidays& holidays, std::int32_t serial1, std::int32_t serial2,
                           std::int32_t basis, std::int32_t frequency, bool asDays);

} // namespace kez
