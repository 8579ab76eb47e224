"""The money-market and repo position adapters from Python: record tables by hand, the texts of
refused input, and the ownership of the curves and products they are given."""
import gc
import json
import math

import pytest

import kez
import kez_testhooks as hooks

REF = "2025-01-02"
END = "2025-03-16"  # 73 days: 1e6 at 2% earns 4,000


def flat(rate, reference=REF):
    return kez.MYieldCurve(reference, json.dumps(["2035-01-02"]), json.dumps([rate]), 366, 1, 2)


def rows(records):
    return [(r.metric_name, r.value, r.description, r.unit_code, r.currency, r.bucket_spec.bucket_type,
             r.risk_class, r.provenance) for r in records]


def diro_repo(*extra, curve=None):
    adapter = kez.DiroRepoAdapter(REF, REF, END, 1e6, 0.02, "2026-01-02", 0.0, *extra)
    if curve is not None:
        adapter.setDiscountCurve(curve)
    return adapter


def test_diro_repo_tables():
    adapter = diro_repo(curve=flat(0.025))
    pv = 1e6 - 1.004e6 * math.exp(-0.025 * 0.2)
    forward = (math.exp(0.025 * 0.2) - 1.0) / 0.2 * 100.0
    expected = [("PV", pv, "Present Value", kez.UnitCode_CCY, "CNY", "", "", 0),
                ("MARKET_VALUE", pv, "Market Value", kez.UnitCode_CCY, "CNY", "", "", 0),
                ("AGGREGATION_WEIGHT", 1e6, "Aggregation Weight (Notional)", kez.UnitCode_CCY, "CNY", "", "", 0),
                ("REPO_INCOME", 4000.0, "Repo Interest", kez.UnitCode_CCY, "CNY", "", "", 0),
                ("COLLATERAL_VALUE", 1e6 * math.exp(-0.025), "Collateral Value (Diro)", kez.UnitCode_CCY, "CNY", "",
                 "", 0),
                ("MARKET_PRICE", forward, "Market Price (Current Repo Rate %)", kez.UnitCode_PCT, "CNY", "PRICE_TYPE",
                 "RATES", 0),
                ("TRADE_PRICE", 2.0, "Trade Price (Contract Repo Rate %)", kez.UnitCode_PCT, "CNY", "", "", 0)]
    got = rows(adapter.calculateValuationMetrics())
    assert [g[:1] + g[2:] for g in got] == [e[:1] + e[2:] for e in expected]
    assert [g[1] for g in got] == pytest.approx([e[1] for e in expected], rel=1e-12)
    assert got[0][1] == pytest.approx(1007.470890546916, rel=1e-12)
    flows = adapter.calculateCashflows()
    assert [(f.payment_date, f.amount, f.flow_type) for f in flows[0]] == [
        ("2025-01-02", 1e6, "SETTLEMENT"), ("2025-03-16", pytest.approx(-1004000.0, abs=1e-9), "SETTLEMENT")]


def test_diro_discount_market_price():
    # DF 0.98 over T = 0.5 on Act365Fixed needs a half year of 182.5 days; T 182/365 is used here.
    t = 182 / 365
    rate = -math.log(0.98) / t
    adapter = kez.DiroDiscountAdapter(REF, REF, "2025-07-03", 100.0)
    adapter.setValuationCurve(flat(rate))
    records = {r.metric_name: r.value for r in adapter.calculateValuationMetrics()}
    assert records["PV"] == pytest.approx(98.0, rel=1e-12)
    assert records["MARKET_PRICE"] == pytest.approx((1 / 0.98 - 1) / t * 100, rel=1e-12)


@pytest.mark.parametrize("make, text", [
    (lambda: kez.LoanAndDeposAdapter(None), "LoanAndDeposAdapter: loan_and_depos parameter is null"),
    (lambda: kez.FRAAdapter(None, 1e6), "FRAAdapter: fra parameter is null"),
    (lambda: kez.RepoAdapter(None), "RepoAdapter: repo parameter is null"),
    (lambda: kez.DiroRepoAdapter(REF, END, REF, 1e6, 0.02, END, 0.0),
     "DiroRepoAdapter: start date 2025-03-16 is after end date 2025-01-02"),
    (lambda: kez.DiroRepoAdapter(REF, REF, END, 1e6, float("nan"), END, 0.0),
     "DiroRepoAdapter: repo rate must be a finite number"),
    (lambda: kez.DiroDiscountAdapter(REF, END, REF, 100.0),
     "DiroDiscountAdapter: start date 2025-03-16 is after maturity date 2025-01-02"),
    (lambda: kez.DiroDiscountAdapter(REF, REF, END, float("inf")),
     "DiroDiscountAdapter: face value must be a finite number"),
])
def test_refused_input_names_the_argument(make, text):
    with pytest.raises(ValueError) as error:
        make()
    assert str(error.value) == text


def test_foreign_handles_raise_type_error():
    curve = flat(0.02)
    with pytest.raises(TypeError, match="FRAAdapter \\(fra\\): expected a ForwardRateAgreement handle"):
        kez.FRAAdapter(curve.getHandler(), 1e6)
    with pytest.raises(TypeError, match="RepoAdapter \\(repo\\)"):
        kez.RepoAdapter(curve)
    with pytest.raises(ValueError, match="DiroDiscountAdapter \\(start_date\\): not a date"):
        kez.DiroDiscountAdapter(REF, "not a date", END, 100.0)


def test_missing_curves_give_empty_lists():
    adapter = kez.DiroRepoAdapter(REF, REF, END, 1e6, 0.02, "2026-01-02", 0.0)
    assert len(adapter.calculateValuationMetrics()) == 0
    assert len(adapter.calculateRiskMetrics()) == 0
    assert len(adapter.calculateAttributionMetrics()) == 0
    assert [(r.metric_name, r.value) for r in adapter.calculateCreditRiskMetrics()] == [("DFE", 0.0)]
    assert adapter.getValuationCurve().empty()
    assert adapter.calculatePriceWithCurve(None) == 0.0


# A previous-day curve released by Python before the daily P&L is asked for: the adapter holds its own
# copy, so the figure is the one of the curve as it was given.
@pytest.mark.parametrize("build", [
    lambda: diro_repo(curve=flat(0.025)),
    lambda: _with(kez.DiroDiscountAdapter(REF, REF, END, 1e6), "setValuationCurve"),
    lambda: _with(kez.FRAAdapter(_FRA.getHandler(), 1e6), "setDiscountCurve"),
])
def test_previous_curve_outlives_the_python_curve(build):
    adapter = build()
    previous = flat(0.02)
    expected = adapter.calculatePriceWithCurve(flat(0.025)) - adapter.calculatePriceWithCurve(previous)
    adapter.SetPreviousCurve(previous)
    del previous
    gc.collect()
    for _ in range(3):
        flat(0.9)  # new curves may take the released one's memory
    daily = adapter.calculateAttributionMetrics()
    assert [r.metric_name for r in daily] == ["DAILY_PNL"]
    assert daily[0].value == pytest.approx(expected, rel=1e-12)
    assert abs(daily[0].value) > 0.0


_FRA = hooks.HookForwardRateAgreement(REF, "2025-04-02", "2025-07-02", "3M", 0.02, 1e6)


def _with(adapter, setter):
    getattr(adapter, setter)(flat(0.025))
    return adapter


def two_year_bond():
    return kez.MBond("2025/01/02", "2027/01/02", 1, 0.03, 3, "2025/01/02", 100.0, 1)


def test_repo_from_python():
    bond = two_year_bond()
    product = kez.MRepurchaseProduct("2025/01/02", "2025/01/02", "2026/01/02", 0.02, 0.03, 1, 1e6, 0, 0.0, bond,
                                     100.0, 0, kez.MCalendar(), 0)
    adapter = kez.RepoAdapter(product, "R1", "T1")
    del product, bond
    gc.collect()
    adapter.setValuationCurve(flat(0.025))
    risk = adapter.calculateRiskMetrics()
    assert [(r.metric_name, r.currency, r.risk_factor_id) for r in risk] == [
        ("DELTA", "CNY", "IR:REPO_RATE:CNY"), ("DV01", "CNY", ""), ("DURATION", "CNY", "")]
    assert risk[0].value == pytest.approx(-100.0, rel=1e-12)
    assert risk[2].value == pytest.approx(1.0 / 1.02, rel=1e-12)
    valuation = {r.metric_name: r for r in adapter.calculateValuationMetrics()}
    assert valuation["PAR_RATE"].value == 2.0
    assert valuation["PAR_RATE"].provenance == kez.MetricProvenance_DEGRADED
    assert all(r.currency == "CNY" for r in valuation.values())


def test_fra_handle_lives_with_its_adapter():
    adapter = kez.FRAAdapter(_FRA.getHandler(), 1e6)
    handle = adapter.getHandler()
    twin = kez.FRAAdapter(handle, 2e6)
    curve = flat(0.025)
    twin.setDiscountCurve(curve)
    assert twin.calculateValuationMetrics()[0].value == pytest.approx(1250.441598314795, rel=1e-12)
    del adapter
    gc.collect()
    with pytest.raises(TypeError, match="not a live handle"):
        kez.FRAAdapter(handle, 1e6)
    assert twin.calculateValuationMetrics()[0].value == pytest.approx(1250.441598314795, rel=1e-12)
