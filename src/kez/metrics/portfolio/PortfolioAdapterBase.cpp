/*
 * Runs a member's calculation at most once per operation and cache, keeping its list or its
 * exception, and reads weights out of such lists.
 */
#include "kez/metrics/portfolio/PortfolioAdapterBase.hpp"

namespace kez {
namespace metrics {

std::vector<MetricResult> runPortfolioOperation(const Instrument& member, PortfolioOperation operation) {
    return runPortfolioOperationOn(member, operation);
}

// Entries go by address, so a member must outlive the cache. The returned reference survives later
// insertions, since unordered_map does not move its elements.
const std::vector<MetricResult>& MemberMetricCache::metrics(const Instrument& member, PortfolioOperation operation) {
    const auto key = std::make_pair(&member, static_cast<int>(operation));
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        Entry entry;
        try {
            entry.records = runPortfolioOperation(member, operation);
        } catch (...) {
            entry.failure = std::current_exception();
        }
        found = entries_.emplace(key, std::move(entry)).first;
    }
    if (found->second.failure) std::rethrow_exception(found->second.failure);
    return found->second.records;
}

bool firstMetricValue(const std::vector<MetricResult>& records, std::initializer_list<Metric> metrics,
                      double& value) {
    // Record order decides, not the order of the metrics: MARKET_VALUE 90 ahead of PV 100 gives
    // 90. Without a match, value is left untouched.
    for (const MetricResult& r : records)
        for (Metric m : metrics)
            if (r.metric_ == m) {
                value = r.value;
                return true;
            }
    return false;
}

double signedValuationWeight(const std::vector<MetricResult>& records) {
    double value = 0.0;
    return firstMetricValue(records, {Metric::PV, Metric::MARKET_VALUE}, value) ? value : 0.0;
}

} // namespace metrics
} // namespace kez
