// Python functions of the metric roll-up: aggregation keys and the merge check, the built-in
// parent roll-up and the configurable engine, the trade-count record, bucket exposures and
// concentration metrics.

%{
#include "kez/metrics/MetricAggregation.hpp"
#include "kez/metrics/PortfolioConcentration.hpp"
#include "kez/metrics/PortfolioMemberAggregation.hpp"
%}

%template(MetricResultListVector) std::vector<std::vector<kez::metrics::MetricResult>>;
%template(MetricAggregationTypeMap) std::map<kez::metrics::Metric, kez::metrics::MetricAggregationType>;

%feature("docstring") kez::metrics::makeAggregationKey
"makeAggregationKey(record) -> str: the text that decides which records merge:
'<metric number>|bucket:<bucket id>' then '|ccy:', '|leg:', '|rf:', '|bump:' when present,
'|unit:<unit code>', '|flow_type:<risk class>' for CASHFLOW records and '|tb:<time bucket>'.";
%feature("docstring") kez::metrics::checkAggregationCompatible
"checkAggregationCompatible(merged, incoming): raises RuntimeError when the two records cannot be
added: another unit code, another non-empty currency, or another active bump.";
%feature("docstring") kez::metrics::aggregateParentMetrics
"aggregateParentMetrics(children, parent_key, label) -> MetricResultVector: the built-in parent roll-up
of child lists (a list of MetricResult lists, in child order). Records merge by aggregation key:
sums, weighted averages (weights: |AGGREGATION_WEIGHT|, positive nominals, else positive market value),
market-value weighted averages; metrics that are not aggregated are carried once with the description
'<label>: <parent_key> (Not Aggregated)'; VAR, ES, PFE and EE need a portfolio recalculation and
merge to a 0 PLACEHOLDER (kept only with a run_id or var_method). Non-finite values count as 0 and
mark their record DEGRADED with the count. Raises RuntimeError on a unit, currency or bump mismatch.";
%feature("docstring") kez::metrics::MetricAggregationEngine
"MetricAggregationEngine(): a configurable parent roll-up. No rule overrides; weight sources
AGGREGATION_WEIGHT, NOTIONAL, MARKET_VALUE; default weight 1.
setAggregationTypeOverride(metric, type): type a MetricAggregationType_* code (0 SUM,
1 WEIGHTED_AVERAGE, 2 MARKET_VALUE_WEIGHTED, 3 NO_AGGREGATION, 4 SPECIAL_CALCULATION,
5 PORTFOLIO_RECALC_ONLY, 6 COMPONENT_SUM, 7 MAX, 8 MIN, 9 FIRST, 10 LAST).
aggregate(children, parent_key, label) -> MetricResultVector: raw values combined by rule; a
non-finite result is NaN with provenance ERROR_FALLBACK; summed VaR-like figures are DEGRADED.
weightFor(child, market_weight) -> float: the child's weight in weighted averages.";
%feature("docstring") kez::metrics::appendTradeCountMetric
"appendTradeCountMetric(records, count, label): appends the TRADE_COUNT record (unit 'count',
description 'Trade Count', bucket schema the label) to the MetricResultVector in place.";
%feature("docstring") kez::metrics::exposureByBucket
"exposureByBucket(records) -> dict: bucket value -> sum of |value| of the records carrying it;
records without a bucket value or with a non-finite value are left out.";
%feature("docstring") kez::metrics::ConcentrationResult
"ConcentrationResult: metric (Metric_* code), dimension, hhi (0..10000), top_n_ratio, top_n,
max_bucket_ratio, effective_buckets (10000 / hhi), max_bucket, bucket_weights (dict of shares).";
%feature("docstring") kez::metrics::computeConcentration
"computeConcentration(records, dimension, top_n) -> ConcentrationResult: how the records' absolute
exposures spread over their bucket values; weights are shares of the total (decimals).";
%feature("docstring") kez::metrics::concentrationMetrics
"concentrationMetrics(concentration, portfolio_key) -> MetricResultVector: four CONCENTRATION records:
HHI (unit 'index'), top-N ratio and largest-bucket ratio ('fraction', decimals), effective buckets
('count').";

%include "kez/metrics/MetricAggregation.hpp"
%include "kez/metrics/PortfolioMemberAggregation.hpp"
%include "kez/metrics/PortfolioConcentration.hpp"
