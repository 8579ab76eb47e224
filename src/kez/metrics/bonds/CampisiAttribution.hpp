#pragma once

#include "kez/metrics/framework/AttributionRecords.hpp"
#include "kez/metrics/framework/MetricResult.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {
namespace metrics {

class BondAdapter;

// One bond of a portfolio as the portfolio attribution sees it; the market value gives its weight
// and the bucket key its selection/allocation bucket and its credit-spread change.
struct BondPosition {
    boost::shared_ptr<BondAdapter> adapter;
    double market_value = 0.0;
    double notional = 0.0;
    std::string sector;
    std::string rating;
    std::string bucket_key;
};

// One component of the benchmark; key-rate duration i belongs to the i-th key tenor.
struct BondBenchmarkPosition {
    std::string name;
    double weight = 0.0;
    double return_rate = 0.0;
    double duration = 0.0;
    std::vector<double> key_rate_durations;
    double spread_duration = 0.0;
};

// The Campisi decomposition of one bond and its simplified-framework row.
class CampisiAttributionCalculator {
public:
    CampisiAttributionCalculator() = default;

    // The bond's own Campisi records; the snapshots and the curve are not read (the bond carries
    // its own start market).
    static std::vector<MetricResult> calculateBondAttribution(const boost::shared_ptr<BondAdapter>& bond,
                                                              const CampisiMarketDataSnapshot& start,
                                                              const CampisiMarketDataSnapshot& end,
                                                              const boost::shared_ptr<YieldCurve>& benchmarkCurve);
    static SimplifiedAttributionResult summarizeToSimpleFramework(const std::vector<MetricResult>& records,
                                                                  const std::string& instrumentId = std::string());
};

// The proxy's duration D spread over the key tenors: all of it on the tenor it matches or on the
// nearest end, else split between the two tenors around it.
std::vector<double> placeDurationOnKeyTenors(double duration, const std::vector<std::string>& keyTenors);

// Portfolio return against the benchmark (a synthetic treasury proxy when none is given) split into
// rate level, curve shape, credit spread and carry, selection, allocation and residual: 18 records
// in return units ("fraction"). Empty for no positions or a zero total market value. A position
// whose figures throw is left out of that step only; the step's records are then DEGRADED and
// name it. Each bond's figures are computed at most once per call.
std::vector<MetricResult> calculateCampisiPortfolioAttribution(const std::vector<BondPosition>& positions,
                                                               const std::vector<BondBenchmarkPosition>& benchmark,
                                                               const CampisiMarketDataSnapshot& start,
                                                               const CampisiMarketDataSnapshot& end,
                                                               const std::vector<std::string>& keyTenors);
// The same, for a caller that has just read each position's dirty price (the first DIRTY_PRICE of
// its valuation records, 0 without one; one entry per position): the bonds are not valued again.
std::vector<MetricResult> calculateCampisiPortfolioAttribution(const std::vector<BondPosition>& positions,
                                                               const std::vector<BondBenchmarkPosition>& benchmark,
                                                               const CampisiMarketDataSnapshot& start,
                                                               const CampisiMarketDataSnapshot& end,
                                                               const std::vector<std::string>& keyTenors,
                                                               const std::vector<double>& dirtyPrices);

} // namespace metrics
} // namespace kez
