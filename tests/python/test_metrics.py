"""The risk-metric vocabulary, records and run-mode rules as Python sees them."""
import math
import os
import re
import subprocess
import sys

import pytest

import kez


def _constants(prefix):
    return {name[len(prefix):]: getattr(kez, name) for name in dir(kez) if name.startswith(prefix)}


@pytest.mark.parametrize("value,name", [(0, "PV"), (40, "DV01"), (159, "TIME_WEIGHTED_RETURN"),
                                        (257, "TENOR_TO_WORST"), (258, "UNKNOWN"), (-1, "UNKNOWN")])
def test_metric_names(value, name):
    assert kez.getMetricName(value) == name


@pytest.mark.parametrize("value,name", [(0, "CASH_RATES"), (44, "SGE_SHAUSHAG"), (50, "BONDFORWARD"),
                                        (61, "BOND_TRS"), (29, "UNKNOWN"), (36, "UNKNOWN"), (39, "UNKNOWN"),
                                        (62, "UNKNOWN"), (-1, "UNKNOWN")])
def test_product_type_names(value, name):
    assert kez.getProductTypeName(value) == name


@pytest.mark.parametrize("prefix,count,name_of", [
    ("Metric_", 258, kez.getMetricName), ("ProductType_", 57, kez.getProductTypeName),
    ("UnitCode_", 13, None), ("MetricAggregationType_", 11, None), ("MetricProvenance_", 5, None)])
def test_module_constants(prefix, count, name_of):
    constants = _constants(prefix)
    assert len(constants) == count
    assert len(set(constants.values())) == count
    if name_of is not None:
        for name, value in constants.items():
            assert name_of(value) == name
            if prefix == "Metric_":
                assert kez.getMetricId(value) == value


def test_aggregation_counts():
    counts = {}
    for m in range(258):
        t = kez.getMetricAggregationType(m)
        counts[t] = counts.get(t, 0) + 1
    assert counts == {kez.MetricAggregationType_WEIGHTED_AVERAGE: 15, kez.MetricAggregationType_MARKET_VALUE_WEIGHTED: 2,
                      kez.MetricAggregationType_NO_AGGREGATION: 50, kez.MetricAggregationType_SPECIAL_CALCULATION: 39,
                      kez.MetricAggregationType_PORTFOLIO_RECALC_ONLY: 4, kez.MetricAggregationType_COMPONENT_SUM: 3,
                      kez.MetricAggregationType_SUM: 145}
    assert kez.getMetricAggregationType(300) == kez.MetricAggregationType_SUM


def test_metric_result_record():
    r = kez.MetricResult(kez.Metric_DV01, 12.5, "CNY", kez.UnitCode_CCY_PER_BP)
    assert (r.metric_id, r.metric_name, r.unit()) == (40, "DV01", "")
    d = kez.MetricResult()
    assert (d.unit(), d.bucket_spec.bucket_schema, d.provenance) == ("currency", "TOTAL", 0)
    assert kez.BumpSpec("RATE", "ABSOLUTE", "BP", 1e-7).toId() == "RATE:ABSOLUTE:BP:0.000000"
    assert kez.BucketSpec("", "", "5Y").toId() == "TOTAL::5Y"
    for rf, cls in [("CO:X", "COMMODITY"), ("IRS:X", "KEEP"), ("ir:X", "KEEP")]:
        r.risk_class = "KEEP"
        r.setRiskFactor(rf)
        assert r.risk_class == cls
    r.bucket_spec = kez.BucketSpec("BY_TENOR", "TENOR", "5Y")
    assert r.bucket_spec.toId() == "BY_TENOR:TENOR:5Y"
    r.provenance = kez.MetricProvenance_DEGRADED
    r.provenance_detail = "yield for curve"
    assert (r.provenance, r.provenance_detail) == (3, "yield for curve")
    v = kez.MetricResultVector([r, d])
    assert [x.metric_name for x in v] == ["DV01", "PV"]


@pytest.mark.parametrize("text,code", [(" Years Per 1bp ", 6), ("currency per bp^2", 2), ("%", 7),
                                       ("Currency Per Day", 4), ("EUR", 0)])
def test_parse_unit_code(text, code):
    assert kez.parseUnitCode(text) == code


def test_risk_factor_ids():
    assert kez.makeRiskFactorId("fx", "EUR/USD", "", "", "") == "FX:SPOT:EURUSD"
    assert kez.makeRiskFactorId("rates", "", "repo", "USD", "") == "RATES:REPO_RATE:USD"


def test_records_and_scenario():
    cf = kez.CashFlow("2025-06-30", 5.0, "CNY")
    assert (cf.flow_type, cf.certainty_status, cf.discount_factor) == ("COUPON", "CONFIRMED", 1.0)
    legs = kez.CashFlowLegVector([kez.CashFlowVector([cf])])
    assert legs[0][0].amount == 5.0
    assert len(kez.CdsScheduleRowVector([kez.CdsScheduleRow()])) == 1
    row = kez.CashflowScheduleRow()
    assert (row.scenario_id, row.record_level, row.fx_to_report) == ("BASE", "TRADE", 1.0)
    s = kez.UnifiedMarketScenario()
    assert (s.probability_weight, s.scenario_id, s.is_var_valuation_base) == (1.0, 0, False)
    s.fx_spots = {"USDCNY": 7.1}
    assert dict(s.fx_spots) == {"USDCNY": 7.1}
    assert s.yield_curves == {}
    t = kez.TradeVaRConfig()
    assert (t.method, t.confidence_level, t.horizon, t.mc_seed) == ("Parametric", 0.99, "1D", 42)
    assert list(t.effectiveConfidenceLevels()) == [0.99]
    a = kez.SimplifiedAttributionResult()
    assert (a.currency, a.product_type) == ("CNY", kez.ProductType_CASH_RATES)
    a.price_breakdown = {"CURVE_PNL": 1.5}
    assert dict(a.price_breakdown) == {"CURVE_PNL": 1.5}


def test_scenario_mistyped_handle_names_method_and_type():
    s = kez.UnifiedMarketScenario()
    with pytest.raises(Exception) as info:
        s.setYieldCurve("CNY_SWAP", None)
    assert "setYieldCurve" in str(info.value)
    with pytest.raises(TypeError):
        s.yield_curves = 3


def test_normal_generator():
    g = kez.NormalRandomGenerator(42)
    expected = [0.5154330696912014, -0.550234494420494, 1.3684501222160759, 0.47386085566622227]
    for e in expected:
        assert abs(g.next(0, 1) - e) <= 1e-15
    h = kez.NormalRandomGenerator(7)
    assert h.next(5, 0) == 5
    assert abs(h.next(0, 1) + 1.0846691555199397) <= 1e-15
    assert abs(h.next(0, 1) + 0.7201444092534747) <= 1e-15


def _in_child(env, code):
    full = dict(os.environ)
    full.pop("KEZ_NUM_THREADS", None)
    full.pop("KEZ_RUNMODE", None)
    full.update(env)
    out = subprocess.run([sys.executable, "-c", "import kez; print(" + code + ")"], env=full,
                         capture_output=True, text=True, check=True)
    return out.stdout.strip()


@pytest.mark.parametrize("mode,multi", [("CPU", "False"), ("SINGLETHREAD", "False"), ("cpu", "True"),
                                        ("GPU", "True"), (None, "True")])
def test_run_mode(mode, multi):
    env = {} if mode is None else {"KEZ_RUNMODE": mode}
    assert _in_child(env, "kez.isMultiThreadedRunMode()") == multi


def test_thread_count():
    hardware = os.cpu_count() or 4
    assert _in_child({}, "kez.resolveThreadCount(49)") == "1"
    assert int(_in_child({}, "kez.resolveThreadCount(51)")) == min(2, hardware)
    assert int(_in_child({}, "kez.resolveThreadCount(1000)")) == min(20, hardware)
    assert _in_child({"KEZ_NUM_THREADS": "12abc"}, "kez.resolveThreadCount(3)") == "12"
    for bad in ["abc", "0", "65", "-3"]:
        assert _in_child({"KEZ_NUM_THREADS": bad}, "kez.resolveThreadCount(3)") == "1"
