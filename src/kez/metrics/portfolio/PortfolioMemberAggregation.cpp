/*
 * Supplies the member roll-up with its trade count record, its fallback weights and its failure
 * texts. The weight functions read a member's finished list, and the text functions build on each
 * other up to markMembersLeftOut. The functions share no state and work on their arguments alone.
 */
#include "kez/metrics/portfolio/PortfolioMemberAggregation.hpp"

#include "kez/metrics/framework/MetricBuilders.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kez {
namespace metrics {

void appendTradeCountMetric(std::vector<MetricResult>& records, std::size_t count, const std::string& label) {
    MetricResult record;
    record.setMetric(Metric::TRADE_COUNT);
    record.value = static_cast<double>(count);
    record.unit_code = UnitCode::COUNT;
    record.unit_raw = "count";
    record.bucket_spec = BucketSpec(label, std::string(), std::string());
    record.description = "Trade Count";
    // A count has no currency, so the measure-currency value repeats it unconverted.
    record.value_measure_ccy = record.value;
    records.push_back(std::move(record));
}

namespace detail {

// List order decides, not the metric: MARKET_VALUE -5 ahead of PV 7 gives 5. A first figure of 0
// also returns 0, on which the roll-up asks its market value callback.
double firstValuationWeight(const std::vector<MetricResult>& records) {
    for (const MetricResult& r : records)
        if (r.metric_ == Metric::PV || r.metric_ == Metric::MARKET_VALUE || r.metric_ == Metric::NPV)
            return std::fabs(r.value);
    return 0.0;
}

// An explicit weight record wins even when it is 0. Nominals are added with their signs, so start
// 100 and end 100 weigh 200, while a sum of 0 or less falls through to the market weight.
double listAverageWeight(const std::vector<MetricResult>& records, double marketWeight) {
    for (const MetricResult& r : records)
        if (r.metric_ == Metric::AGGREGATION_WEIGHT) return std::fabs(r.value);
    double nominals = 0.0;
    for (const MetricResult& r : records)
        if (r.metric_ == Metric::START_NOMINAL || r.metric_ == Metric::END_NOMINAL) nominals += r.value;
    if (!records.empty() && nominals > 0.0) return nominals;
    return std::max(marketWeight, 0.0);
}

MetricResult marketWeightRecord(const MetricResult& like, double weight) {
    MetricResult record;
    record.setMetric(Metric::AGGREGATION_WEIGHT);
    record.value = weight;
    record.value_measure_ccy = weight;
    record.unit_code = UnitCode::CCY;
    record.unit_raw = "currency";
    record.currency = like.currency;
    record.measure_currency = like.measure_currency;
    record.risk_class = like.risk_class;
    // The schema is kept but the bucket value is dropped, because the weight belongs to the member
    // as a whole.
    record.bucket_spec = BucketSpec(like.bucket_spec.bucket_schema, std::string(), std::string());
    record.description = "Aggregation Weight (|PV|)";
    return record;
}

// Position 2 with id "X1" and error "no curve" gives "member 2 (X1): no curve".
std::string describeFailedMember(std::size_t position, const std::string& instrumentId, const std::string& error) {
    std::string text = "member " + std::to_string(position);
    if (!instrumentId.empty()) text += " (" + instrumentId + ")";
    return text + ": " + error;
}

std::string describeMembersLeftOut(const std::vector<std::string>& failures) {
    std::string detail = "left out after failing: ";
    for (std::size_t i = 0; i < failures.size(); ++i) {
        if (i > 0) detail += "; ";
        detail += failures[i];
    }
    return detail;
}

void markMembersLeftOut(std::vector<MetricResult>& records, const std::vector<std::string>& failures) {
    const std::string detail = describeMembersLeftOut(failures);
    // Every record is marked because any of them may lack the member's share. An empty list has
    // nothing to mark, so the failures then show in the report alone.
    for (MetricResult& r : records) raiseProvenance(r, MetricProvenance::DEGRADED, detail);
}

} // namespace detail

} // namespace metrics
} // namespace kez
