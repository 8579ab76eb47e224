/*
 * Gathers the settings of a historical VaR run and hands them, with the manager's root and a
 * valuation date, to metrics::calculateTradeHistoricalVaR. The setters only store values, so they
 * must be called before the calculation that is to use them. calculate goes through
 * calculateWithDate, which puts a null instrument, a null manager or a failed manager lookup into
 * the error field and copies the outcome into a newly allocated record.
 */
#include "metrics/risk/MTradeHistoricalVaR.hpp"

#include <stdexcept>

#include "kez/core/MUtilsSystem.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/risk/TradeHistoricalVaR.hpp"
#include "marketdata/MRawMarketManager.hpp"

namespace kez {

MTradeHistoricalVaR::MTradeHistoricalVaR(MRawMarketManager* manager) : m_manager(manager) {}

void MTradeHistoricalVaR::setLookbackDays(std::int32_t days) { m_lookbackDays = days; }

void MTradeHistoricalVaR::setDeltaHorizonDays(std::int32_t days) { m_deltaHorizonDays = days; }

void MTradeHistoricalVaR::setCalendarCode(const char* code) {
    // Null keeps the stored code, while an empty string replaces it.
    if (code != nullptr) m_calendarCode = code;
}

void MTradeHistoricalVaR::setAuditOutputDir(const char* directory) {
    if (directory != nullptr) m_auditOutputDir = directory;
}

void MTradeHistoricalVaR::setAuditReportId(const char* id) {
    if (id == nullptr) return;
    const std::string text = id;
    // Checked before the assignment, so a refused id leaves the previous one in place.
    checkFileNamePart(text, "MTradeHistoricalVaR.setAuditReportId: id");
    m_auditReportId = text;
}

void MTradeHistoricalVaR::setConfidenceLevels(const char* json) {
    // The parsed list replaces the old one whole; it is not merged with the default 0.95 and 0.99.
    if (json != nullptr) m_levels = metrics::parseHistoricalVaRLevels(json);
}

void MTradeHistoricalVaR::setHorizons(const char* json) {
    if (json != nullptr) m_horizons = metrics::parseHistoricalVaRHorizons(json);
}

MTradeHistoricalVaRResult* MTradeHistoricalVaR::calculate(const metrics::IUnifiedRepricing* instrument) const {
    // The empty date makes calculateWithDate ask the manager for its latest available one.
    return calculateWithDate(instrument, "");
}

MTradeHistoricalVaRResult* MTradeHistoricalVaR::calculateWithDate(const metrics::IUnifiedRepricing* instrument,
                                                                  const char* date) const {
    auto* out = new MTradeHistoricalVaRResult();
    metrics::TradeHistoricalVaRResult result;
    if (instrument == nullptr) {
        result.error = "instrument_ptr is null";
    } else if (m_manager == nullptr) {
        result.error = "MRawMarketManager is null";
    } else {
        std::string valuationDate = date != nullptr ? date : "";
        std::string root;
        try {
            if (valuationDate.empty()) valuationDate = m_manager->getLatestAvailableDate();
            root = m_manager->getRoot();
        } catch (const std::exception& e) {
            result.error = e.what();
        }
        // A lookup that threw has left its text in error, so the calculation is skipped and the
        // figures stay as default-constructed.
        if (result.error.empty()) {
            metrics::TradeHistoricalVaRSettings settings;
            settings.lookback_days = m_lookbackDays;
            settings.delta_horizon_days = m_deltaHorizonDays;
            settings.calendar_code = m_calendarCode;
            settings.audit_output_dir = m_auditOutputDir;
            settings.audit_report_id = m_auditReportId;
            settings.confidence_levels = m_levels;
            settings.horizons = m_horizons;
            // The assignment overwrites the whole result, so an error set by the calculation
            // reaches the caller by the same field.
            result = metrics::calculateTradeHistoricalVaR(instrument, root, valuationDate, settings);
        }
    }
    out->var_95_1d = result.var_95_1d;
    out->var_99_1d = result.var_99_1d;
    out->es_95_1d = result.es_95_1d;
    out->es_99_1d = result.es_99_1d;
    out->num_scenarios = result.num_scenarios;
    out->error = std::move(result.error);
    out->diagnostic = std::move(result.diagnostic);
    out->var_map = std::move(result.var_map);
    out->es_map = std::move(result.es_map);
    return out;
}

void MTradeHistoricalVaR::disposeResult(MTradeHistoricalVaRResult*) {}

} // namespace kez
