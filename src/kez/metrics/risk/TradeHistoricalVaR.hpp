#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

class IUnifiedRepricing;

struct TradeHistoricalVaRSettings {
    std::int32_t lookback_days = 250;
    std::int32_t delta_horizon_days = 1;
    std::string calendar_code = "CNY";
    std::string audit_output_dir;
    std::string audit_report_id;
    std::vector<double> confidence_levels{0.95, 0.99};
    std::vector<std::string> horizons{"1D"};
};

// Losses are in the position's currency (base value minus scenario value); levels are decimals.
struct TradeHistoricalVaRResult {
    double var_95_1d = 0.0;
    double var_99_1d = 0.0;
    double es_95_1d = 0.0;
    double es_99_1d = 0.0;
    // Scenarios priced: retained change records less those whose scenario failed to build or price.
    std::int32_t num_scenarios = 0;
    std::string error;
    std::string diagnostic;
    std::map<std::string, std::map<std::string, double>> var_map;
    std::map<std::string, std::map<std::string, double>> es_map;
};

// The level written "%f" without its trailing zeros ("0.95"; 1 gives "1").
std::string historicalVaRLevelKey(double level);

// VaR and ES of the losses at one level: s sorted ascending, i = ceil(n c) clamped to [1, n],
// VaR = max(s[i], 0), ES = max(0, mean of losses >= s[i]). Both 0 for no losses. A level outside
// (0, 1] (the confidence rule, checkedConfidence; NaN too) throws std::invalid_argument naming
// `confidence`.
void historicalVaRFromLosses(const std::vector<double>& losses, double level, double& var, double& es);

// The historical-simulation VaR of one position over the raw market data under `root` on
// `valuationDate` ("YYYY-MM-DD"). Never throws: failures arrive in `error`, with the figures as far
// as they were filled. A scenario that fails to build or to reprice is left out of the losses and
// counted ("failed=<n>" in the diagnostic); curves that a scenario had to take unshocked from the
// base day are counted as "substituted=<n>"; history prices carried over a day without a close
// (within the store's stale limit) as "prices_filled=<n>", the first named. A base value that cannot be computed ends the
// calculation with NaN figures and the reason in `error`, and so do scenarios that all leave the
// position at its base value when the history names none of its market-data identifiers ("No history
// of '<id>'"): a VaR of 0 there is no measurement. The audit report, when a directory is set,
// carries the first horizon; every horizon is computed either way.
TradeHistoricalVaRResult calculateTradeHistoricalVaR(const IUnifiedRepricing* position, const std::string& root,
                                                     const std::string& valuationDate,
                                                     const TradeHistoricalVaRSettings& settings);

// Parsers of the list settings: a JSON array of numbers (texts); reading stops at the first element
// of another kind; nothing read gives the defaults (0.95, 0.99 and "1D"). A level outside (0, 1]
// throws std::invalid_argument naming `confidence`.
std::vector<double> parseHistoricalVaRLevels(const std::string& json);
std::vector<std::string> parseHistoricalVaRHorizons(const std::string& json);

} // namespace metrics
} // namespace kez
