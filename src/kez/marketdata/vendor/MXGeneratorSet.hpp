#pragma once

#include <boost/shared_ptr.hpp>

#include <array>
#include <map>
#include <string>
#include <utility>

#include "kez/marketdata/vendor/MXCalendarSet.hpp"
#include "kez/marketdata/vendor/MXCurrencySet.hpp"
#include "kez/marketdata/vendor/MXTableReader.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// Instrument and index generators of the vendor data: the conventions a deposit, FRA, swap, cap,
// futures contract or bond built from a generator follows, the curves assigned to them, and the
// generator dates (settlement, FRA start, fixing). The host fills the readers and the maps.
class MXGeneratorSet {
public:
    MXGeneratorSet(boost::shared_ptr<MXCalendarSet> calendarSet = boost::shared_ptr<MXCalendarSet>(),
                   boost::shared_ptr<MXCurrencySet> currencySet = boost::shared_ptr<MXCurrencySet>());

    MXTableReader generators; // named generator name + type suffix
    MXTableReader futures;
    MXTableReader bonds;
    MXTableReader indexes;
    MXTableReader curveAssignments;
    std::string curveAssignmentTable;
    // Instrument type ("DEPO", "SWAP", "FRA", "CAP", ...) -> suffix of its generator tables' names.
    std::map<std::string, std::string> typeSuffixes;
    boost::shared_ptr<MXCalendarSet> calendarSet;
    boost::shared_ptr<MXCurrencySet> currencySet;

    std::string GetGeneratorValue(const std::string& column, const std::string& generator, const std::string& type);
    std::pair<std::string, std::string> GetSwapGeneratorValues(const std::string& column, const std::string& generator);
    std::string GetFutureValue(const std::string& column, const std::string& future);
    std::string GetIndexValue(const std::string& column, const std::string& index);
    std::string GetBondValue(const std::string& column, const std::string& bond);
    // The assignment map is built once per content of the assignment table and kept.
    std::string ResolveCurveName(const std::string& generator, const std::string& generatorType,
                                 const std::string& currency, const std::string& index, const std::string& calcType,
                                 const std::string& collateral, const std::string& typology,
                                 const std::string& securityType);
    // Cached per (generator table, trade date); an empty generator name means the current table,
    // whose name is part of the key like any other.
    Date SettlementDate(const Date& tradeDate, const std::string& generator, const std::string& type);
    Date FixingDate(const Date& date, const std::string& generator, const std::string& type, int leg);
    Date FraStartDate(const Date& start, const Date& end, const std::string& tenor, const std::string& generator,
                      bool endOfMonth, bool businessDay);

private:
    using AssignmentKey = std::array<std::string, 6>;
    bool selectGenerator(const std::string& generator, const std::string& type);
    std::string suffixOf(const std::string& type) const;
    std::string plainGeneratorValue(const std::string& column);
    std::map<std::string, Date> m_settlementDates;
    // Assignment maps per (currency, calc type), valid for one version of the assignment reader
    // and one table name.
    std::map<std::pair<std::string, std::string>, std::map<AssignmentKey, std::string>> m_assignments;
    unsigned long long m_assignmentVersion = ~0ULL;
    std::string m_assignmentTable;
};

} // namespace kez
