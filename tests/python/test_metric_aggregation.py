"""The metric roll-up from Python: engine rules, the merge check's errors, concentration records and
refusals of arguments of the wrong kind (an exception, never a crash)."""
import math

import pytest

import kez


def _record(metric, value, currency="CNY", unit=None, bucket=""):
    r = kez.MetricResult(metric, value, currency, kez.UnitCode_CCY_PER_BP if unit is None else unit)
    if bucket:
        r.bucket_spec = kez.BucketSpec("BY_TENOR", "TENOR", bucket)
    return r


@pytest.mark.parametrize("rule, expected", [(kez.MetricAggregationType_MAX, 7.0), (kez.MetricAggregationType_MIN, -2.0),
                                            (kez.MetricAggregationType_FIRST, 3.0),
                                            (kez.MetricAggregationType_LAST, -2.0)])
def test_engine_overrides_pick_instead_of_adding(rule, expected):
    engine = kez.MetricAggregationEngine()
    engine.setAggregationTypeOverride(kez.Metric_DV01, rule)
    assert engine.ruleFor(kez.Metric_DV01) == rule
    assert engine.ruleFor(kez.Metric_YIELD) == kez.MetricAggregationType_WEIGHTED_AVERAGE
    assert list(engine.getWeightSources()) == ["AGGREGATION_WEIGHT", "NOTIONAL", "MARKET_VALUE"]
    (merged,) = engine.aggregate([[_record(kez.Metric_DV01, v)] for v in (3.0, 7.0, -2.0)], "BOOK", "PARENT")
    assert merged.value == expected
    assert merged.description == "PARENT: Aggregated DV01"


def test_parent_roll_up_flags_what_it_cannot_compute():
    var = _record(kez.Metric_VAR, 50.0, unit=kez.UnitCode_CCY)
    var.run_id = "R1"
    out = kez.aggregateParentMetrics([[var, _record(kez.Metric_DV01, math.nan)], [_record(kez.Metric_DV01, -80.0)]],
                                     "BOOK", "PARENT")
    by_metric = {r.metric_: r for r in out}
    # No sum of member VaRs is the book's: NaN, so that a report adding it adds nothing false.
    assert math.isnan(by_metric[kez.Metric_VAR].value)
    assert by_metric[kez.Metric_VAR].provenance == kez.MetricProvenance_PLACEHOLDER
    assert by_metric[kez.Metric_VAR].provenance_detail == "requires portfolio recalculation"
    assert by_metric[kez.Metric_DV01].value == -80.0
    assert by_metric[kez.Metric_DV01].provenance == kez.MetricProvenance_DEGRADED


def test_merge_check_and_trade_count():
    with pytest.raises(RuntimeError, match="Currency mismatch in aggregation: CNY vs USD for metric DV01"):
        kez.checkAggregationCompatible(_record(kez.Metric_DV01, 1.0), _record(kez.Metric_DV01, 1.0, "USD"))
    records = kez.MetricResultVector()
    kez.appendTradeCountMetric(records, 4, "PORTFOLIO")
    assert (records[0].metric_name, records[0].value, records[0].description) == ("TRADE_COUNT", 4.0, "Trade Count")


@pytest.mark.parametrize("call", [
    lambda: kez.aggregateParentMetrics(None, "BOOK", "PARENT"),
    lambda: kez.aggregateParentMetrics([[1.0]], "BOOK", "PARENT"),
    lambda: kez.computeConcentration([_record(kez.Metric_DV01, 1.0, bucket="5Y")], "BY_TENOR", "five"),
    lambda: kez.exposureByBucket("records"),
    lambda: kez.appendTradeCountMetric(kez.MetricResultVector(), -1, "PORTFOLIO"),
    lambda: kez.MetricAggregationEngine().setWeightSources(None),
])
def test_wrong_arguments_raise(call):
    with pytest.raises((TypeError, ValueError, OverflowError)):
        call()
