/*
 * Answers convention lookups on the vendor's currency, FX-pair and FX-generator tables and works
 * out spot dates from them. A lookup reads row 1 of the table the caller names. Both spot-date
 * methods go through spotDate, which reads a calendar name and a settle lag from the selected
 * table and leaves the date shift itself to the calendar set.
 */
#include "kez/marketdata/vendor/MXCurrencySet.hpp"

#include <boost/make_shared.hpp>

#include "kez/core/Error.hpp"

namespace kez {

MXCurrencySet::MXCurrencySet(boost::shared_ptr<MXCalendarSet> set) : calendarSet(std::move(set)) {}

std::string MXCurrencySet::GetCurrencyValue(const std::string& column, const std::string& currency) {
    return currencies.GetValue(column, 1, currency);
}

std::string MXCurrencySet::GetFXPairValue(const std::string& column, const std::string& pair) {
    // This value is derived: the pair's settle lag names a date convention, and that convention's
    // calendar is the answer. Without a calendar set the answer is empty.
    if (column == "External Calendar") {
        const std::string lag = fxPairs.GetValue("Settle Lag", 1, pair);
        return calendarSet ? calendarSet->GetConventionValue("Calendar", lag) : std::string();
    }
    return fxPairs.GetValue(column, 1, pair);
}

std::string MXCurrencySet::GetFXGeneratorValue(const std::string& column, const std::string& generator) {
    return fxGenerators.GetValue(column, 1, generator);
}

Date MXCurrencySet::spotDate(MXTableReader& reader, const char* calendarColumn, const std::string& name,
                             const Date& date) {
    const std::string table = name.empty() ? reader.CurrentTable() : name;
    const std::string key = table + "!" + date.ToString("-");
    const auto cached = m_spotDates.find(key);
    if (cached != m_spotDates.end()) return cached->second;
    Date result = date;
    // A table that can't be selected leaves the date unshifted, and that result is cached like a
    // computed one.
    if (!table.empty() && reader.SelectTable(table)) {
        const std::string calendarName = reader.GetValue(calendarColumn, 1, "");
        const std::string lag = reader.GetValue("Settle Lag", 1, "");
        if (!calendarSet) KEZ_FAIL("The vendor currency set has no calendar set to shift '", table, "' by");
        const auto calendar = calendarSet->GetCalendar(calendarName);
        result = calendarSet->ApplyDateConvention(lag, calendar, date);
        reader.SelectTable(table);
    }
    m_spotDates.emplace(key, result);
    return result;
}

Date MXCurrencySet::CurrencySpotDate(const std::string& currency, const Date& date) {
    return spotDate(currencies, "Payment Calendar", currency, date);
}

Date MXCurrencySet::FXPairSpotDate(const std::string& pair, const Date& date) {
    return spotDate(fxPairs, "Forward Calendar", pair, date);
}

} // namespace kez
