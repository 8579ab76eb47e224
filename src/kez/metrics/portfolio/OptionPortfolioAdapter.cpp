/*
 * Weighs and classifies option members for the shared portfolio roll-ups, and builds two reports
 * of its own from their Greeks. The maturity report copies each member's risk list, stamps an
 * expiry bucket on Greeks that have none, merges the lists and keeps the bucketed DELTA, GAMMA and
 * VEGA. The concentration report starts from that result and treats one metric at a time.
 */
#include "kez/metrics/portfolio/OptionPortfolioAdapter.hpp"

#include "kez/metrics/options/AsianOptionAdapter.hpp"
#include "kez/metrics/options/CommodityOptionAdapter.hpp"
#include "kez/metrics/options/EquityOptionAdapter.hpp"
#include "kez/metrics/options/FXOptionsAdapter.hpp"
#include "kez/metrics/options/OptionMaturityBuckets.hpp"
#include "kez/metrics/options/StructuredDerivativeProductAdapter.hpp"
#include "kez/metrics/portfolio/PortfolioConcentration.hpp"

#include <cmath>
#include <map>

namespace kez {
namespace metrics {

namespace {

bool isMaturityGreek(Metric metric) {
    return metric == Metric::DELTA || metric == Metric::GAMMA || metric == Metric::VEGA;
}

// Whichever of PV and MARKET_VALUE comes first in the valuation list is used. A value of -250
// weighs 250; a list with neither weighs 0.
double optionPortfolioWeight(const OptionInstrument& member, MemberMetricCache& cache) {
    double value = 0.0;
    return firstMetricValue(cache.valuation(member), {Metric::PV, Metric::MARKET_VALUE}, value) ? std::fabs(value)
                                                                                                 : 0.0;
}

} // namespace

double OptionPortfolioAdapter::notionalWeight(const OptionInstrument& member, MemberMetricCache& cache) const {
    return optionPortfolioWeight(member, cache);
}

double OptionPortfolioAdapter::marketWeight(const OptionInstrument& member, MemberMetricCache& cache) const {
    return optionPortfolioWeight(member, cache);
}

// OptionInstrument carries no classification: each concrete adapter answers its own.
std::string OptionPortfolioAdapter::classificationOf(const OptionInstrument& member,
                                                     const std::string& dimension) const {
    if (const auto* equity = dynamic_cast<const EquityOptionAdapter*>(&member))
        return equity->getClassification(dimension);
    if (const auto* fx = dynamic_cast<const FXOptionsAdapter*>(&member)) return fx->getClassification(dimension);
    if (const auto* commodity = dynamic_cast<const CommodityOptionAdapter*>(&member))
        return commodity->getClassification(dimension);
    if (const auto* structured = dynamic_cast<const StructuredDerivativeProductAdapter*>(&member))
        return structured->getClassification(dimension);
    if (const auto* asian = dynamic_cast<const AsianOptionAdapter*>(&member))
        return asian->getClassification(dimension);
    // A member of another type gets an empty text, which calculateMetricsByClassification puts in
    // no group.
    return std::string();
}

std::vector<MetricResult> OptionPortfolioAdapter::calculateRiskMetricsByMaturityBucket() const {
    const std::vector<MaturityBucket> buckets = optionMaturityBuckets();
    // Shared by the three callbacks below, so a member's valuation runs once although both weights
    // read it.
    MemberMetricCache cache;
    // Labels go on before the roll-up, so Greeks of different expiries never merge.
    const auto bucketedRisk = [&](const boost::shared_ptr<OptionInstrument>& member) {
        // A copy, because the labels must not reach the cached list, which is handed out again
        // when the same option is listed twice.
        std::vector<MetricResult> list = cache.metrics(*member, PortfolioOperation::RISK);
        std::string label;
        bool labelled = false;
        for (MetricResult& r : list) {
            if (!isMaturityGreek(r.metric_) || !r.bucket_spec.bucket_value.empty()) continue;
            // The expiry is asked for at most once per list, and not at all when no Greek needs a
            // bucket.
            if (!labelled) {
                label = bucketLabelFor(member->getTimeToExpiry(), buckets);
                labelled = true;
            }
            if (!label.empty()) r.bucket_spec = BucketSpec("TOTAL", "MATURITY", label);
        }
        return list;
    };
    std::vector<MetricResult> records = aggregateMemberMetrics(
        members(), bucketedRisk,
        [&](const boost::shared_ptr<OptionInstrument>& m) { return m ? notionalWeight(*m, cache) : 0.0; },
        [&](const boost::shared_ptr<OptionInstrument>& m) { return m ? marketWeight(*m, cache) : 0.0; },
        getPortfolioKey(), "PORTFOLIO");
    // The roll-up also returns other risk metrics and Greeks left without a bucket. The bucket is
    // part of the merge key, so these stayed apart from the labelled Greeks and dropping them
    // changes no kept figure.
    std::vector<MetricResult> kept;
    kept.reserve(records.size());
    for (MetricResult& r : records)
        if (isMaturityGreek(r.metric_) && !r.bucket_spec.bucket_value.empty()) kept.push_back(std::move(r));
    return kept;
}

std::vector<MetricResult> OptionPortfolioAdapter::calculateConcentrationMetrics(const std::string& dimension,
                                                                                std::int32_t topN) const {
    // Grouped so that topN applies to each Greek separately and their amounts never mix. Without
    // bucketed Greeks the map and the result are empty.
    std::map<Metric, std::vector<MetricResult>> byMetric;
    for (MetricResult& r : calculateRiskMetricsByMaturityBucket()) byMetric[r.metric_].push_back(std::move(r));
    std::vector<MetricResult> result;
    for (const auto& group : byMetric) {
        const std::vector<MetricResult> records =
            concentrationMetrics(computeConcentration(group.second, dimension, topN), getPortfolioKey());
        result.insert(result.end(), records.begin(), records.end());
    }
    return result;
}

} // namespace metrics
} // namespace kez
