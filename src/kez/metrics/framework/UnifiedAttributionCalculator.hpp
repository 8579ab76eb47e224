#pragma once

#include "kez/metrics/framework/AttributionRecords.hpp"
#include "kez/metrics/framework/MetricResult.hpp"

#include <map>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// Turns the attribution records of one instrument into one row of the simplified framework (price
// change, volatility change, time/carry, transaction cost, residual), by a rates, equity, option
// or generic rule chosen by the product type, and rolls rows up by product type and portfolio.
class UnifiedAttributionCalculator {
public:
    UnifiedAttributionCalculator() = default;

    static SimplifiedAttributionResult summarizeToSimpleFramework(const std::vector<MetricResult>& records,
                                                                  ProductType productType,
                                                                  const std::string& instrumentId = std::string());
    // One row per product type present, the PnL figures and breakdowns summed.
    static std::map<ProductType, SimplifiedAttributionResult>
    aggregateByProductType(const std::vector<SimplifiedAttributionResult>& rows);
    // One portfolio row, with each member's contribution under "CONTRIBUTION_<id>".
    static SimplifiedAttributionResult aggregatePortfolioAttribution(const std::vector<SimplifiedAttributionResult>& rows);

private:
    static SimplifiedAttributionResult summarizeRatesAttribution(const std::vector<MetricResult>& records,
                                                                 const std::string& instrumentId);
    static SimplifiedAttributionResult summarizeEquityAttribution(const std::vector<MetricResult>& records,
                                                                  const std::string& instrumentId);
    static SimplifiedAttributionResult summarizeOptionAttribution(const std::vector<MetricResult>& records,
                                                                  const std::string& instrumentId);
};

} // namespace metrics
} // namespace kez
