#pragma once

// Historical-simulation VaR and ES of one position over the daily raw market-data files of an
// MRawMarketManager.

#include <cstdint>
#include <string>
#include <vector>

#include "MKez.hpp"

namespace kez {

class MRawMarketManager;
namespace metrics {
class IUnifiedRepricing;
} // namespace metrics


class MTradeHistoricalVaR {
public:
    // The manager is not owned; the Python object keeps it alive.
    explicit MTradeHistoricalVaR(MRawMarketManager* manager);

    void setLookbackDays(std::int32_t days);
    void setDeltaHorizonDays(std::int32_t days);
    void setCalendarCode(const char* code);
    void setAuditOutputDir(const char* directory);
    // Raises std::invalid_argument for an id that could leave the output directory.
    void setAuditReportId(const char* id);
    void setConfidenceLevels(const char* json);
    void setHorizons(const char* json);

    std::int32_t getLookbackDays() const { return m_lookbackDays; }
    std::int32_t getDeltaHorizonDays() const { return m_deltaHorizonDays; }
    std::string getCalendarCode() const { return m_calendarCode; }
    std::string getAuditOutputDir() const { return m_auditOutputDir; }
    std::string getAuditReportId() const { return m_auditReportId; }
    std::vector<double> getConfidenceLevels() const { return m_levels; }
    std::vector<std::string> getHorizons() const { return m_horizons; }

    MTradeHistoricalVaRResult* calculate(const metrics::IUnifiedRepricing* instrument) const;
    MTradeHistoricalVaRResult* calculateWithDate(const metrics::IUnifiedRepricing* instrument, const char* date) const;
    // The records belong to their Python objects; kept so that older callers' cleanup stays valid.
    static void disposeResult(MTradeHistoricalVaRResult* result);

private:
    MRawMarketManager* m_manager;
    std::int32_t m_lookbackDays = 250;
    std::int32_t m_deltaHorizonDays = 1;
    std::string m_calendarCode = "CNY";
    std::string m_auditOutputDir;
    std::string m_auditReportId;
    std::vector<double> m_levels{0.95, 0.99};
    std::vector<std::string> m_horizons{"1D"};
};

} // namespace kez
