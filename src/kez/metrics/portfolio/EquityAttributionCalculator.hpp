#pragma once

#include "kez/metrics/framework/AttributionRecords.hpp"
#include "kez/metrics/framework/MetricResult.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {
namespace metrics {

class EquitySpotAdapter;

// One stock of a portfolio as the Brinson attribution sees it; `weight` is the market-value share
// the caller computed.
struct EquityPosition {
    boost::shared_ptr<EquitySpotAdapter> adapter;
    double market_value = 0.0;
    double weight = 0.0;
    std::string sector;
    std::string style_bucket;
};

// One sector of the benchmark; only weight and return enter the benchmark total return.
struct EquityBenchmarkPosition {
    std::string sector;
    double weight = 0.0;
    double return_rate = 0.0;
};

// The detail every Brinson record carries: no position holds a price for the start of the period,
// so the returns rest on an assumed previous price and are not market returns.
extern const char* const kBrinsonPreviousPriceDetail;

// Portfolio, benchmark and excess return, then per sector (in text order) the allocation, selection
// and interaction effects, their totals and the residual. Sector effects use the sector's own
// benchmark return, so allocation + selection + interaction = wp*rp - wb*rb per sector. Empty when
// either list is empty or the market values do not sum above 0. Every record is DEGRADED.
std::vector<MetricResult> calculateBrinsonPortfolioAttribution(const std::vector<EquityPosition>& positions,
                                                               const std::vector<EquityBenchmarkPosition>& benchmark,
                                                               const EquityMarketSnapshot& start,
                                                               const EquityMarketSnapshot& end);

class EquityAttributionCalculator {
public:
    EquityAttributionCalculator() = default;
    // A single stock has no Brinson decomposition of its own: an empty list.
    static std::vector<MetricResult> calculateStockAttribution(const boost::shared_ptr<EquitySpotAdapter>& stock,
                                                               const EquityMarketSnapshot& start,
                                                               const EquityMarketSnapshot& end);
    static SimplifiedAttributionResult summarizeToSimpleFramework(const std::vector<MetricResult>& records,
                                                                  const std::string& instrumentId = std::string());
};

} // namespace metrics
} // namespace kez
