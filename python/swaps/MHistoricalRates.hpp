#pragma once

// A table of past rates by date that the swap classes' past-fixing setters take (the object or its
// handle) and copy. Built from two texts, each a JSON array or a comma-separated list; the i-th
// date goes with the i-th rate, surplus entries of the longer list are dropped and a later entry
// of a date replaces an earlier one.

#include <map>
#include <string>

#include "kez/core/TypeRegistry.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// What the handle of an MHistoricalRates names.
struct HistoricalRatesTable {
    std::map<Date, double> rates;
};

class MHistoricalRates {
public:
    // Either text None gives an empty table.
    MHistoricalRates(const char* dates, const char* rates);
    MHistoricalRates(const MHistoricalRates&) = delete;
    MHistoricalRates& operator=(const MHistoricalRates&) = delete;

    // {"YYYY-MM-DD":rate,...} in date order, rates printed as "%g" (six significant digits).
    std::string toString() const;
    // The table's handle, recorded as HistoricalRatesTable.
    void* getHandler();

#ifndef SWIG
    const std::map<Date, double>& table() const { return m_table.rates; }
#endif

private:
    HistoricalRatesTable m_table;
    TypeRegistry::Registration m_registration;
};

#ifndef SWIG
// The table behind an MHistoricalRates object or its handle; null gives null, any other handle
// raises TypeError naming `where`.
const std::map<Date, double>* historicalRatesOf(void* handle, const char* where);
#endif

} // namespace kez

#ifndef SWIG
KEZ_TYPE_NAME(kez::HistoricalRatesTable, "class kez::HistoricalRatesTable")
#endif
