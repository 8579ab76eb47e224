// Python functions of the metric roll-up: aggregation keys and the merge check, the built-in
// parent roll-up and the configurable engine, the trade-count record, bucket exposures and
// concentration metrics.

%{
#include "kez/metrics/portfolio/MetricAggregation.hpp"
#include "kez/metrics/portfolio/PortfolioConcentration.hpp"
#include "kez/metrics/portfolio/PortfolioMemberAggregation.hpp"
%}

%template(ChildMetricLists) std::vector<std::vector<kez::metrics::MetricResult>>;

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
'<label>: <parent_key> (Not Aggregated)', provenance DEGRADED with the child they come from ('child 1')
in the detail; VAR, ES, PFE and EE need a portfolio recalculation and merge to a NaN PLACEHOLDER (kept
only with a run_id or var_method). Non-finite values count as 0 and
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
%feature("docstring") kez::metrics::MetricAggregationEngine::MetricAggregationEngine
"MetricAggregationEngine(): no rule overrides, weight sources AGGREGATION_WEIGHT, NOTIONAL and
MARKET_VALUE, default weight 1.";
%feature("docstring") kez::metrics::MetricAggregationEngine::setAggregationTypeOverride
"setAggregationTypeOverride(metric, type): the rule of one metric (Metric_* code) from now on; type a
MetricAggregationType_* code (0 SUM .. 10 LAST).";
%feature("docstring") kez::metrics::MetricAggregationEngine::clearAggregationTypeOverrides
"clearAggregationTypeOverrides(): every metric takes its own rule again.";
// Python reads the overrides one metric at a time through ruleFor.
%ignore kez::metrics::MetricAggregationEngine::getAggregationTypeOverrides;
%feature("docstring") kez::metrics::MetricAggregationEngine::setWeightSources
"setWeightSources(sources): the list of texts tried in order for a child's weight in weighted averages:
'AGGREGATION_WEIGHT' (|first weight record|), 'NOTIONAL' (positive START_NOMINAL + END_NOMINAL),
'MARKET_VALUE' (first non-zero |PV|, |MARKET_VALUE| or |NPV|); other texts are skipped.";
%feature("docstring") kez::metrics::MetricAggregationEngine::getWeightSources
"The weight sources (list of str) in the order they are tried.";
%feature("docstring") kez::metrics::MetricAggregationEngine::setDefaultWeight
"setDefaultWeight(weight): the weight of a child no source and no positive market weight settles.";
%feature("docstring") kez::metrics::MetricAggregationEngine::getDefaultWeight
"The weight (float) used when nothing else applies.";
%feature("docstring") kez::metrics::MetricAggregationEngine::ruleFor
"The MetricAggregationType_* code (int) the engine applies to a Metric_* code: the override, else
the metric's own rule.";
%feature("docstring") kez::metrics::MetricAggregationEngine::weightFor
"weightFor(child, market_weight) -> float: the weight of one child list in weighted averages, from the
first weight source that applies, else market_weight when positive, else the default weight.";
%feature("docstring") kez::metrics::MetricAggregationEngine::aggregate
"aggregate(children, parent_key, label) -> MetricResultVector: the engine's roll-up of child lists (a
list of MetricResult lists): records merge by aggregation key under their rule; bucket schema and the
description '<label>: Aggregated <metric name>' mark the merged records. Raises RuntimeError on a
unit, currency or bump mismatch.";
%ignore kez::metrics::MemberAggregationReport;

%feature("docstring") kez::metrics::appendTradeCountMetric
"appendTradeCountMetric(records, count, label): appends the TRADE_COUNT record (unit 'count',
description 'Trade Count', bucket schema the label) to the MetricResultVector in place.";
%feature("docstring") kez::metrics::exposureByBucket
"exposureByBucket(records) -> dict: bucket value -> sum of |value| of the records carrying it;
records without a bucket value or with a non-finite value are left out.";
%feature("docstring") kez::metrics::ConcentrationResult
"ConcentrationResult: metric (Metric_* code: constants kez.Metric_*, name by kez.getMetricName), dimension, hhi (0..10000), top_n_ratio, top_n,
max_bucket_ratio, effective_buckets (10000 / hhi), max_bucket, bucket_weights (dict of shares).";
%feature("docstring") kez::metrics::computeConcentration
"computeConcentration(records, dimension, top_n) -> ConcentrationResult: how the records' absolute
exposures spread over their bucket values; weights are shares of the total (decimals).";
%feature("docstring") kez::metrics::concentrationMetrics
"concentrationMetrics(concentration, portfolio_key) -> MetricResultVector: four CONCENTRATION records:
HHI (unit 'index'), top-N ratio and largest-bucket ratio ('fraction', decimals), effective buckets
('count').";

%include "kez/metrics/portfolio/MetricAggregation.hpp"
%include "kez/metrics/portfolio/PortfolioMemberAggregation.hpp"
%include "kez/metrics/portfolio/PortfolioConcentration.hpp"
