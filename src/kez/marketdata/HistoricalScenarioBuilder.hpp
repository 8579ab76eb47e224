#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "kez/marketdata/UnifiedMarketScenario.hpp"

namespace kez {

struct RiskFactorDelta;
struct CurveDelta;

namespace valuation {
class MarketDataConverter;
class MarketDataSnapshot;
} // namespace valuation

// What one scenario build had to do besides the plain build.
struct HistoricalScenarioBuildReport {
    // Yield-curve keys that the shocked data did not build and that hold the unshocked base-day
    // curve instead: the scenario moves nothing on them.
    std::vector<std::string> substituted_keys;
    // Base keys that neither the shocked nor the base data built.
    std::vector<std::string> missing_keys;
    // Curve ids of the change record carried by more than one entry of the day document (every
    // such entry is shocked).
    std::vector<std::string> duplicate_ids;
};

// The market state of one historical change record: the record's changes applied to the base
// day's document and snapshot, rebuilt by the snapshot converter. The builder never changes its
// document, the base snapshot or the record; every shock works on copies made inside one build.
class HistoricalScenarioBuilder {
public:
    HistoricalScenarioBuilder(nlohmann::json document, std::shared_ptr<valuation::MarketDataConverter> converter);

    // The scenario of the record over the base snapshot; with a report, what was substituted.
    // JSON type errors of malformed entries leave as exceptions.
    metrics::UnifiedMarketScenario buildScenario(const RiskFactorDelta& delta,
                                                 const valuation::MarketDataSnapshot& base,
                                                 HistoricalScenarioBuildReport* report = nullptr) const;

    // The steps of a build, for callers and tests that need one alone.
    static void shockRateCurves(nlohmann::json& document, const std::vector<CurveDelta>& deltas,
                                std::vector<std::string>* duplicates = nullptr);
    static void shockCreditCurves(nlohmann::json& document, const std::vector<CurveDelta>& deltas);
    static void shockFxVolSurfaces(nlohmann::json& document, const std::vector<CurveDelta>& deltas);
    static void shockForwardCurves(nlohmann::json& document, const std::vector<CurveDelta>& deltas);
    static void shockFxForwardSpots(nlohmann::json& document, const RiskFactorDelta& delta);
    // Fills the snapshot's entry tables from the document's sections.
    static void indexDocument(const nlohmann::json& document, valuation::MarketDataSnapshot& snapshot);
    static std::vector<std::string> curveTenorLabels(const nlohmann::json& entry);
    static bool pairMatches(const std::string& pair, const std::string& id);

    const nlohmann::json& document() const { return m_document; }
    const std::shared_ptr<valuation::MarketDataConverter>& converter() const { return m_converter; }

private:
    nlohmann::json m_document;
    std::shared_ptr<valuation::MarketDataConverter> m_converter;
};

} // namespace kez
