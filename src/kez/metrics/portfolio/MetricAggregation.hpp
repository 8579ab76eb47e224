#pragma once

#include "kez/metrics/framework/MetricResult.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace kez {
namespace metrics {

// The text that decides which records merge: metric number, bucket, then currency, leg, risk
// factor and bump when present, unit code, the cash-flow type of CASHFLOW records and the time
// bucket. Compared byte by byte, so metric 40 sorts before metric 7.
std::string makeAggregationKey(const MetricResult& record);
#ifndef SWIG
// The same key written into a buffer the caller reuses (the roll-ups build one key per record).
void makeAggregationKey(const MetricResult& record, std::string& key);
#endif

// Throws std::runtime_error when the incoming record cannot be added to the merged one: another
// unit code, another non-empty currency, or another active bump.
void checkAggregationCompatible(const MetricResult& merged, const MetricResult& incoming);

#ifndef SWIG
// The roll-up rule of one record: its metric's rule, except that a CONVEXITY given as a ratio
// (years^2, not an amount of currency) is averaged like DURATION: the sum of two ratios is no
// book's convexity, while amounts such as a swap's convexity in currency per bp^2 still add.
MetricAggregationType getRecordAggregationType(const MetricResult& record);
#endif

// The built-in parent roll-up of child lists (one list per child, in child order). Values that
// are not finite count as 0 and mark their merged record DEGRADED with the count (when no child
// has a finite value the merged value is NaN, flagged); VaR-like
// figures merge to a NaN PLACEHOLDER, since they need a portfolio recalculation. Compatibility
// errors propagate.
std::vector<MetricResult> aggregateParentMetrics(const std::vector<std::vector<MetricResult>>& children,
                                                 const std::string& parentKey, const std::string& label);

// A configurable parent roll-up: per-metric rule overrides (MAX, MIN, FIRST and LAST among them)
// and the sources of the weights of weighted averages. Settings are only read while aggregating.
class MetricAggregationEngine {
public:
    // No overrides; weights from AGGREGATION_WEIGHT, NOTIONAL, then MARKET_VALUE; default weight 1.
    MetricAggregationEngine();
    virtual ~MetricAggregationEngine() = default;

    void setAggregationTypeOverride(Metric metric, MetricAggregationType type);
    void clearAggregationTypeOverrides();
    const std::map<Metric, MetricAggregationType>& getAggregationTypeOverrides() const { return overrides_; }
    // Recognised texts "AGGREGATION_WEIGHT", "NOTIONAL" and "MARKET_VALUE"; others are skipped.
    void setWeightSources(const std::vector<std::string>& sources) { weight_sources_ = sources; }
    const std::vector<std::string>& getWeightSources() const { return weight_sources_; }
    void setDefaultWeight(double weight) { default_weight_ = weight; }
    double getDefaultWeight() const { return default_weight_; }

    // The rule of a metric: the override when there is one, else the metric's own.
    MetricAggregationType ruleFor(Metric metric) const;
#ifndef SWIG
    // The rule of a record: the override of its metric when there is one, else its own rule
    // (getRecordAggregationType).
    MetricAggregationType ruleFor(const MetricResult& record) const;
#endif
    // The weight of one child in weighted averages, from the first source that applies, else the
    // market weight when positive, else the default weight.
    double weightFor(const std::vector<MetricResult>& child, double marketWeight) const;
    // Raw values are combined (non-finite results are ERROR_FALLBACK); every merged record takes
    // the label as its bucket schema.
    std::vector<MetricResult> aggregate(const std::vector<std::vector<MetricResult>>& children,
                                        const std::string& parentKey, const std::string& label) const;

private:
    std::map<Metric, MetricAggregationType> overrides_;
    std::vector<std::string> weight_sources_;
    double default_weight_ = 1.0;
};

#ifndef SWIG
namespace detail {

enum class MergeStyle { PARENT, ENGINE, MEMBER };

// The working state of one roll-up: merged records by key, weighted sums, carried records of
// metrics that are not aggregated. Shared by the parent, engine and member roll-ups.
class MetricMerger {
public:
    MetricMerger(MergeStyle style, std::string parentKey, std::string label);

    // Adds one record under its rule with the child's average and market weights. A compatibility
    // error propagates, except in the member roll-up, which leaves the record out and says so. The
    // source names the child ("member 2 (T32)") in the detail of a record carried unaggregated.
    void add(const MetricResult& record, MetricAggregationType rule, double averageWeight, double marketWeight,
             const std::string& source = std::string());
    // Merged records in key order, then the carried records in metric order.
    std::vector<MetricResult> finish();

private:
    struct Channel {
        double total = 0.0;
        double weights = 0.0;
        double weighted = 0.0;
    };
    struct Slot {
        MetricResult merged;
        MetricAggregationType rule = MetricAggregationType::SUM;
        Channel value;
        Channel measure;
        std::size_t contributions = 0;
        std::size_t non_finite = 0;
        std::size_t left_out = 0;
        std::size_t weight_not_a_number = 0;
        std::string left_out_reason;
        bool mixed_measure_currency = false;
        MetricProvenance child_provenance = MetricProvenance::NORMAL;
        std::string child_detail;
        // Why the first child without a finite figure has none, so that the merged record says it.
        std::string non_finite_detail;
    };

    void combine(Slot& slot, Channel& channel, double x, double averageWeight, double marketWeight) const;
    void finishSlot(Slot& slot) const;

    MergeStyle style_;
    std::string parent_key_;
    std::string label_;
    std::string key_;
    // Slots by their text key (which orders the result), and by the hash of the fields the text is
    // made of, so that a record whose fields match a slot's first record finds it without the text.
    std::unordered_map<std::string, std::size_t> index_;
    std::unordered_multimap<std::size_t, std::size_t> by_fields_;
    std::vector<Slot> slots_;
    std::map<Metric, MetricResult> carried_;
};

// The built-in sanitising: NaN, infinite and |x| < 1e-10 count as 0.
double sanitisedValue(double x);
// Raises a record's provenance to the more severe of the two and appends the reason.
void raiseProvenance(MetricResult& record, MetricProvenance provenance, const std::string& detail);

} // namespace detail
#endif

} // namespace metrics
} // namespace kez
