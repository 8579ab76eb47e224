#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

#include "kez/marketdata/vendor/MXCalendarSet.hpp"
#include "kez/marketdata/vendor/MXTableReader.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// Per-currency and per-FX-pair conventions of the vendor data: payment calendars, settlement lags
// and the pair an FX forward-point generator quotes. Spot dates are cached per (name, date).
class MXCurrencySet {
public:
    explicit MXCurrencySet(boost::shared_ptr<MXCalendarSet> calendarSet = boost::shared_ptr<MXCalendarSet>());

    MXTableReader currencies;   // one table per currency code
    MXTableReader fxPairs;      // one table per "<ccy>-<ccy>" pair
    MXTableReader fxGenerators; // one table per FX forward-point generator
    boost::shared_ptr<MXCalendarSet> calendarSet;

    std::string GetCurrencyValue(const std::string& column, const std::string& currency);
    std::string GetFXPairValue(const std::string& column, const std::string& pair);
    std::string GetFXGeneratorValue(const std::string& column, const std::string& generator);
    // The cache key carries the resolved table name: an empty name stands for the current table,
    // and two different current tables must not share one cached date.
    Date CurrencySpotDate(const std::string& currency, const Date& date);
    Date FXPairSpotDate(const std::string& pair, const Date& date);

private:
    Date spotDate(MXTableReader& reader, const char* calendarColumn, const std::string& name, const Date& date);
    std::map<std::string, Date> m_spotDates;
};

} // namespace kez
