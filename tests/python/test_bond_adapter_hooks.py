"""The Python face of the bond adapter's risk, credit and accounting metrics and its calculator hooks:
record lists, the hooks' refusals naming what is missing, horizon texts, and attached calculators."""
import json
import math

import pytest

import kez

ISSUE = "2025/01/15"
KEY_TENORS = ["3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"]


def adapter(rate=0.025):
    bond = kez.MFixedRateBond(ISSUE, "2030/01/15", 1, 0.03, 3, ISSUE, 100.0, 2)
    a = kez.BondAdapter(bond, "B1")
    if rate is not None:
        a.setValuationCurve(kez.MYieldCurve(ISSUE, json.dumps(KEY_TENORS), json.dumps([rate] * 7), 2,
                                            kez.MCalendar(), 0, ""))
    return a


def test_hooks_need_their_calculators():
    a = adapter()
    with pytest.raises(RuntimeError, match="^VaR calculator not set$"):
        a.calculateVaR("1D")
    with pytest.raises(RuntimeError, match=r"^VaR calculator not set \(ES uses VaR calculator\)$"):
        a.calculateES("1D")
    for call in (lambda: a.calculatePFE("1M"), lambda: a.calculateEE("1M"), a.calculateEECurve, a.calculatePFECurve):
        with pytest.raises(RuntimeError, match="^PFE calculator not set$"):
            call()
    assert not a.hasVaRCalculator() and not a.hasPFECalculator()


def test_bad_horizon_text_names_the_argument():
    a = adapter()
    a.setVaRCalculator(kez.BondVaRCalculator())
    with pytest.raises(ValueError, match=r"BondAdapter.calculateVaR \(horizon\): not a tenor: 'soon'"):
        a.calculateVaR("soon")


def test_risk_records_and_attached_calculators():
    a = adapter()
    a.setMonteCarloSimulationCount(200)
    a.setConfidenceLevels([0.95], [], [0.95])
    records = a.calculateRiskMetrics()
    names = [kez.getMetricName(r.metric_) for r in records]
    assert names[:5] == ["DELTA", "EFFECTIVE_DURATION", "DURATION", "CONVEXITY", "DV01"]
    var = [r for r in records if r.metric_ == kez.Metric_VAR]
    assert [r.bucket_spec.bucket_value for r in var] == ["1D:95", "10D:95", "1M:95", "3M:95"]
    assert [r.run_id for r in var][0] == "bond_var_1D_0.95"
    assert a.hasVaRCalculator()
    assert var[3].value == pytest.approx(a.calculateVaRCurve(0.95)["3M"], rel=1e-12)
    assert set(a.calculateVaRCurve()) == {"1D", "10D", "1M", "3M"}

    credit = a.calculateCreditRiskMetrics()
    assert [r.description for r in credit if r.metric_ == kez.Metric_EE] == ["EE at 1M", "EE at 3M", "EE at 6M",
                                                                            "EE at 1Y"]
    assert a.hasPFECalculator()
    assert a.calculatePFE("1Y") == pytest.approx(credit[-1].value, rel=1e-12)
    a.setPFECalculator(None)
    assert not a.hasPFECalculator()


def test_no_curve_gives_flagged_records_not_numbers():
    a = adapter(None)
    a.setMonteCarloSimulationCount(20)
    records = a.calculateRiskMetrics()
    cs01 = [r for r in records if r.metric_ == kez.Metric_CS01]
    # A placeholder holds NaN, never a 0 that reads as no credit risk.
    assert len(cs01) == 1 and math.isnan(cs01[0].value) and cs01[0].provenance == kez.MetricProvenance_PLACEHOLDER
    var = [r for r in records if r.metric_ in (kez.Metric_VAR, kez.Metric_ES)]
    assert len(var) == 24
    assert all(math.isnan(r.value) and r.provenance == kez.MetricProvenance_ERROR_FALLBACK and
               "curve" in r.provenance_detail for r in var)


def test_accounting_records_need_a_classification():
    a = adapter()
    assert len(a.calculateAccountingMetrics()) == 0
    a.addClassification("AccountingClassification", "FVOCI")
    records = a.calculateAccountingMetrics()
    assert len(records) == 12
    assert records[3].description == "Interest income (EIR) [FVOCI, FICC-1.1]"
    assert all(math.isfinite(r.value) for r in records)
