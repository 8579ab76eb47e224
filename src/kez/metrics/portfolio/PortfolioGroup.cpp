/*
 * Runs each member portfolio of a group and merges the resulting record lists into group-level
 * lists. The four list calculations share one path: calculateGroupMetrics visits the members
 * through forEachMember, relabels their records and merges them under the group key. The two
 * breakdowns first sort the members' lists by classification text or product type, then merge each
 * pile with mergeKeepingLabels, which keeps the original descriptions. No result is stored, so
 * every call runs the members again.
 */
#include "kez/metrics/portfolio/PortfolioGroup.hpp"

#include "kez/metrics/portfolio/MetricAggregation.hpp"

#include <unordered_map>
#include <utility>

namespace kez {
namespace metrics {

namespace {
namespace PortfolioGroupLocal {

const char* const kGroupLabel = "GROUP";

// Merges by aggregation key under the built-in rules but leaves every record its own bucket
// schema and description (those of the first record of its key, or of its metric when carried).
std::vector<MetricResult> mergeKeepingLabels(const std::vector<std::vector<MetricResult>>& lists) {
    // Both maps hold pointers into the caller's lists, which must stay unchanged until this
    // function returns. emplace ignores a key it already has, so the first record in list order
    // supplies the labels.
    std::unordered_map<std::string, const MetricResult*> firstOfKey;
    std::map<Metric, const MetricResult*> firstOfMetric;
    std::string key;
    for (const auto& list : lists)
        for (const MetricResult& r : list) {
            makeAggregationKey(r, key);
            firstOfKey.emplace(key, &r);
            firstOfMetric.emplace(r.metric_, &r);
        }
    std::vector<MetricResult> merged = aggregateParentMetrics(lists, std::string(), std::string());
    for (MetricResult& r : merged) {
        // Records without an aggregation rule are looked up by metric instead of by key, and their
        // bucket labels are put back as well. A first description of "Yield" comes out as "Yield
        // (Not Aggregated)".
        if (getMetricAggregationType(r.metric_) == MetricAggregationType::NO_AGGREGATION) {
            const MetricResult& first = *firstOfMetric.at(r.metric_);
            r.bucket_spec = first.bucket_spec;
            r.description = first.description + " (Not Aggregated)";
            continue;
        }
        // A merged record whose key matches no input record keeps the description that the merge
        // gave it.
        makeAggregationKey(r, key);
        const auto found = firstOfKey.find(key);
        if (found != firstOfKey.end()) r.description = found->second->description;
    }
    return merged;
}

} // namespace PortfolioGroupLocal
} // namespace

using namespace PortfolioGroupLocal;

std::string PortfolioGroup::getClassification(const std::string& dimension) const {
    // An unknown dimension and one stored with an empty text both give an empty string.
    const auto it = classifications_.find(dimension);
    return it != classifications_.end() ? it->second : std::string();
}

// The members' records are relabelled "GROUP" before merging, so two records that differ only in
// the level their member reported them at merge as one.
std::vector<MetricResult> PortfolioGroup::calculateGroupMetrics(PortfolioOperation operation) const {
    std::vector<std::vector<MetricResult>> lists;
    forEachMember([&](const auto& member, const std::optional<ProductType>&) {
        lists.push_back(runPortfolioOperationOn(member, operation));
        // The relabelling must come before the merge and touches the group's own lists. Records
        // labelled "A" and "B" by two portfolios would otherwise differ in bucket schema.
        for (MetricResult& r : lists.back()) r.bucket_spec.bucket_schema = kGroupLabel;
    });
    std::vector<MetricResult> result = aggregateParentMetrics(lists, group_key_, kGroupLabel);
    // Valuation records have their description replaced; the other operations keep what the merge
    // wrote.
    if (operation == PortfolioOperation::VALUATION)
        for (MetricResult& r : result)
            r.description = "Group: " + group_key_ +
                            (getMetricAggregationType(r.metric_) == MetricAggregationType::NO_AGGREGATION
                                 ? " (Not Aggregated)"
                                 : "");
    return result;
}

std::vector<MetricResult> PortfolioGroup::calculateValuationMetrics() const {
    return calculateGroupMetrics(PortfolioOperation::VALUATION);
}

std::vector<MetricResult> PortfolioGroup::calculateRiskMetrics() const {
    return calculateGroupMetrics(PortfolioOperation::RISK);
}

std::vector<MetricResult> PortfolioGroup::calculateCarryMetrics() const {
    return calculateGroupMetrics(PortfolioOperation::CARRY);
}

std::vector<MetricResult> PortfolioGroup::calculateAttributionMetrics() const {
    return calculateGroupMetrics(PortfolioOperation::ATTRIBUTION);
}

MetricsByClassificationMap PortfolioGroup::calculateMetricsByClassification(const std::string& dimension) const {
    std::map<std::string, std::vector<std::vector<MetricResult>>> listsByText;
    forEachMember([&](const auto& member, const std::optional<ProductType>& type) {
        // Members without a product type, the option and fund portfolios, are skipped before their
        // breakdown is computed.
        if (!type) return;
        for (auto& entry : member.calculateMetricsByClassification(dimension))
            listsByText[entry.first].push_back(std::move(entry.second));
    });
    MetricsByClassificationMap result;
    for (const auto& entry : listsByText) result.emplace(entry.first, mergeKeepingLabels(entry.second));
    return result;
}

MetricsByProductTypeMap PortfolioGroup::calculateMetricsByProductType() const {
    std::map<ProductType, std::vector<std::vector<MetricResult>>> listsByType;
    forEachMember([&](const auto& member, const std::optional<ProductType>& type) {
        if (type) listsByType[*type].push_back(member.calculateValuationMetrics());
    });
    MetricsByProductTypeMap result;
    for (const auto& entry : listsByType) {
        std::vector<MetricResult> merged = mergeKeepingLabels(entry.second);
        // A product type without merged records gets no entry, whereas a classification text above
        // keeps its entry even with an empty list.
        if (!merged.empty()) result.emplace(entry.first, std::move(merged));
    }
    return result;
}

} // namespace metrics
} // namespace kez
