#pragma once

// The market side of a trade's historical-simulation VaR: the price histories and historical
// changes under a raw market-data root, the base snapshot and scenario of the valuation date, and
// one scenario per retained change record.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kez/marketdata/HistoricalRiskFactorStore.hpp"
#include "kez/marketdata/HistoricalScenarioBuilder.hpp"
#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"

namespace kez {

struct HistoricalVaRMarketSettings {
    std::string root;
    // "YYYY-MM-DD"; names the day file and bounds the histories.
    std::string valuation_date;
    std::string calendar_code = "CNY";
    std::int32_t delta_horizon_days = 1;
    std::int32_t lookback_days = 250;
};

// Everything one calculation reads, built once and then only read.
struct HistoricalVaRMarketInputs {
    std::string valuation_date;
    std::string root;
    // The most recent change records, at most the lookback.
    std::vector<RiskFactorDelta> deltas;
    valuation::MarketDataSnapshot base_snapshot;
    metrics::UnifiedMarketScenario base_scenario;
    std::unique_ptr<HistoricalScenarioBuilder> builder;
};

// The seven price-history files and their product types, in reading order.
const std::vector<std::pair<std::string, std::string>>& historicalVaRPriceFiles();

// Per code, the latest positive price of the product type dated on or before the date.
std::map<std::string, double> pricesAsOf(const HistoricalRiskFactorStore& store, const std::string& productType,
                                         const std::string& date);

// Loads and builds the inputs. `retained` receives the number of change records kept as soon as
// it is known, also when a later step fails. Failures raise std::runtime_error with the texts
// "No market data date available", "MRawMarketManager root is empty", "Failed to load historical
// data from: <root>", "No historical deltas after lookback trim", "Cannot open: <path>", or the
// JSON parser's or the builder's own message.
HistoricalVaRMarketInputs loadHistoricalVaRMarketInputs(const HistoricalVaRMarketSettings& settings,
                                                        std::int32_t* retained = nullptr);

// The scenario of record i: a copy of the base scenario with its prices moved when the record
// changes no curve (fastPath set), else a full build. `report` receives what the build substituted.
metrics::UnifiedMarketScenario buildHistoricalVaRScenario(const HistoricalVaRMarketInputs& inputs, std::size_t i,
                                                          bool* fastPath = nullptr,
                                                          HistoricalScenarioBuildReport* report = nullptr);

// The fast path's moves, on a copy of the base scenario.
void applyPriceRelative(metrics::UnifiedMarketScenario& scenario, const SpotReturn& relative);
void applyFxRelative(metrics::UnifiedMarketScenario& scenario, const SpotReturn& relative);

} // namespace kez
