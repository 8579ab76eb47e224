/*
 * Measures how unevenly the absolute values of records are spread over their buckets and reports
 * the result as four records. exposureByBucket sums the exposures, computeConcentration scales
 * them to weights and derives every ratio from those, and concentrationMetrics only formats what
 * it is given. When no weights can be formed, the ratios stay at 0.
 */
#include "kez/metrics/portfolio/PortfolioConcentration.hpp"

#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kez {
namespace metrics {

std::map<std::string, double> exposureByBucket(const std::vector<MetricResult>& records) {
    std::map<std::string, double> exposures;
    for (const MetricResult& r : records) {
        const std::string& bucket = r.bucket_spec.bucket_value;
        if (bucket.empty()) continue;
        // Signs are dropped before summing, so +60 and -40 in one bucket count as 100, not 20.
        const double x = std::fabs(r.value);
        // One non-finite value would make the total non-finite and cost every bucket its weight.
        if (!std::isfinite(x)) continue;
        exposures[bucket] += x;
    }
    return exposures;
}

ConcentrationResult computeConcentration(const std::vector<MetricResult>& records, const std::string& dimension,
                                         std::int32_t topN) {
    ConcentrationResult result;
    result.dimension = dimension;
    result.top_n = topN;
    // Both early returns keep the requested dimension and top_n but leave the metric at its
    // initial value, since it is read from the records only at the end.
    if (records.empty()) return result;
    const std::map<std::string, double> exposures = exposureByBucket(records);
    if (exposures.empty()) return result;

    double total = 0.0;
    for (const auto& e : exposures) total += e.second;
    // Exposures that are all zero, or a sum that overflows, leave the weights empty, and the steps
    // below then change nothing.
    if (total > 0.0 && std::isfinite(total))
        for (const auto& e : exposures) result.bucket_weights.emplace(e.first, e.second / total);

    // Weights of 0.5, 0.3 and 0.2 give 2500 + 900 + 400 = 3800; a single bucket gives 10000.
    for (const auto& w : result.bucket_weights) result.hhi += w.second * w.second * 10000.0;

    // The sign of topN must be tested before the cast: -1 would become a huge unsigned number and
    // select every weight.
    if (!result.bucket_weights.empty() && topN > 0) {
        std::vector<double> weights;
        weights.reserve(result.bucket_weights.size());
        for (const auto& w : result.bucket_weights) weights.push_back(w.second);
        const std::size_t n = std::min(weights.size(), static_cast<std::size_t>(topN));
        // Only the n largest need ordering; for weights 0.5, 0.3, 0.2 and n = 2 the ratio is 0.8.
        std::partial_sort(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(n), weights.end(),
                          std::greater<double>());
        for (std::size_t i = 0; i < n; ++i) result.top_n_ratio += weights[i];
    }

    const std::pair<const std::string, double>* largest = nullptr;
    // The strict comparison lets the first bucket in key order win a tie.
    for (const auto& w : result.bucket_weights)
        if (!largest || w.second > largest->second) largest = &w;
    if (largest) {
        result.max_bucket_ratio = largest->second;
        result.max_bucket = largest->first;
    }

    // The inverse of the index: four equal buckets have an index of 2500 and count as 4, while
    // 3800 counts as about 2.63.
    result.effective_buckets = result.hhi > 0.0 && std::isfinite(result.hhi) ? 10000.0 / result.hhi : 0.0;
    result.metric = records.front().metric_;
    return result;
}

std::vector<MetricResult> concentrationMetrics(const ConcentrationResult& c, const std::string& /*portfolioKey*/) {
    // The descriptions carry the enumerator's number, so renumbering Metric changes their text.
    const std::string n = std::to_string(static_cast<int>(c.metric));
    const auto record = [&c](Metric metric, double value, const std::string& description, const char* unit,
                             const std::string& label) {
        return makePortfolioMetricResult(metric, value, description, unit,
                                         MetricRecordSpec().bucket("CONCENTRATION", label).riskClass("CONCENTRATION"));
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<MetricResult> records;
    Figures figures(records);
    figures.reserve(4);
    figures.add(record(Metric::CONCENTRATION_HHI, nan, "HHI Concentration for " + n + " (" + c.dimension + ")", "index",
                       c.dimension),
                [&] { return c.hhi; });
    figures.add(record(Metric::CONCENTRATION_TOP_N_RATIO, nan, "Top " + std::to_string(c.top_n) + " Ratio for " + n,
                       "fraction", c.dimension),
                [&] { return c.top_n_ratio; });
    // Labelled with the largest bucket's name, where the other three records carry the dimension;
    // the label is empty when there are no weights.
    figures.add(
        record(Metric::CONCENTRATION_MAX_BUCKET_RATIO, nan, "Max Bucket Ratio for " + n, "fraction", c.max_bucket),
        [&] { return c.max_bucket_ratio; });
    figures.add(
        record(Metric::CONCENTRATION_EFFECTIVE_BUCKETS, nan, "Effective Buckets for " + n, "count", c.dimension),
        [&] { return c.effective_buckets; });
    return records;
}

} // namespace metrics
} // namespace kez
