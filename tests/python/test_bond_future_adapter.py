"""The Python bond-future position adapter: construction and handle checks, the signed valuation and
P&L rows worked by hand, the position value on a curve against the contract's own price, repricing,
and bad input."""
import gc
import math

import pytest

import kez
from rates_market import flat_curve

REF = "2025-03-17"


def contract(size=1e6):
    cal = kez.MCalendar()
    f = kez.MBondFuture(cal, "2025/03/17", "10Y", "2025/06/01", 0.03, 1, 1, size)
    bonds = [kez.MFixedRateBond(cal, "2025/03/17", "2034/11/15", 1, 0.025, 1),
             kez.MFixedRateBond(cal, "2025/03/17", "2035/02/15", 1, 0.031, 1),
             kez.MFixedRateBond(cal, "2025/03/17", "2033/08/15", 1, 0.028, 1)]
    return f, bonds


def records(items):
    out = {}
    for r in items:
        out.setdefault(kez.getMetricName(r.metric_), r)
    return out


def adapter(**fields):
    f, bonds = contract()
    a = kez.BondFutureAdapter(f, "T2406", "TR1")
    a.SetDeliverableBonds(bonds)
    for key, value in fields.items():
        a.setTradeAttribute(key, value)
    return a, f, bonds


def test_construction_and_bad_handles():
    f, _ = contract()
    a = kez.BondFutureAdapter(f)
    assert kez.CreateBondFutureAdapter(f.getHandler(), "X").getInstrumentId() == "X"
    assert a.getInstrumentId() == f.ContractCode()
    assert a.getProductType() == kez.ProductType_BOND_FUTURE
    assert a.getMaturityDate() == f.DeliveryDate()
    with pytest.raises(ValueError, match="BondFutureAdapter: bondFuture parameter is null"):
        kez.BondFutureAdapter(None)
    with pytest.raises(TypeError, match="bondFuture"):
        kez.BondFutureAdapter(3.5)
    with pytest.raises(TypeError, match="expected a BondFuture handle"):
        kez.BondFutureAdapter(flat_curve(0.02, REF))
    with pytest.raises(ValueError, match="applyFutureContractsQuantity"):
        a.applyFutureContractsQuantity(-2)
    with pytest.raises(ValueError, match="applyFutureContractsQuantity"):
        a.applyFutureContractsQuantity(float("nan"))
    with pytest.raises(TypeError, match="SetDeliverableBonds"):
        a.SetDeliverableBonds([flat_curve(0.02, REF)])
    with pytest.raises(ValueError, match="SetPreviousFuturesPrice"):
        a.SetPreviousFuturesPrice(float("nan"))
    with pytest.raises(ValueError, match="setConfidenceLevels"):
        a.setConfidenceLevels([1.5], [0.9], [0.9])
    assert a.getMonteCarloConfig() == {"var_enabled": True, "es_enabled": True, "pfe_enabled": True,
                                       "simulation_count": 5000}


@pytest.mark.parametrize("sign", [1.0, -1.0])
def test_valuation_and_daily_pnl_rows(sign):
    # Size 1e6 (tick value 0.005 / 100 x 1e6 = 50), 2 contracts, quote 101.0, traded 100.0, previous 100.5.
    a, _, _ = adapter(fut_market_price="101.0", fut_traded_price="100.0")
    a.applyFutureContractsQuantity(2)
    a.applyPositionSign(sign)
    a.setValuationCurve(flat_curve(0.02, REF))
    a.SetPreviousFuturesPrice(100.5)
    v = records(a.calculateValuationMetrics())
    assert v["PV"].value == pytest.approx(sign * 1e4 * 2 * 101.0)
    assert v["QUANTITY"].value == sign * 2
    assert v["COST_BASIS"].value == pytest.approx(sign * 1e4 * 2 * 100.0)
    p = records(a.calculateAttributionMetrics())
    assert p["DAILY_PNL"].value == pytest.approx(sign * 10000.0)
    assert p["MTM_PNL"].value == pytest.approx(sign * 20000.0)


def test_price_on_curve_is_the_signed_contract_price():
    a, f, bonds = adapter(fut_traded_price="98.5")
    a.applyFutureContractsQuantity(3)
    # Three contracts are three times one contract on every curve.
    one, _, _ = adapter(fut_traded_price="98.5")
    for rate in (-0.004, 0.0, 0.021, 0.05):
        curve = flat_curve(rate, REF)
        assert a.calculatePriceWithCurve(curve) == pytest.approx(3 * one.calculatePriceWithCurve(curve), rel=1e-12)
    a.applyPositionSign(-1)
    curve = flat_curve(0.02, REF)
    assert a.calculatePriceWithCurve(curve) == pytest.approx(-3 * one.calculatePriceWithCurve(curve), rel=1e-12)
    assert a.calculatePriceWithCurve(None) == 0.0
    # The adapter keeps copies: dropping the Python bonds and contract changes nothing.
    before = a.calculatePriceWithCurve(curve)
    del f, bonds
    gc.collect()
    assert a.calculatePriceWithCurve(curve) == before
    assert a.getCTD() is None  # no valuation curve yet
    a.setValuationCurve(curve)
    assert a.getCTD() is not None


def test_risk_records_short_is_negative_of_long():
    values = {}
    for sign in (1.0, -1.0):
        a, _, _ = adapter(fut_traded_price="97")
        a.applyPositionSign(sign)
        a.setValuationCurve(flat_curve(0.021, REF))
        a.setMonteCarloMetricsEnabled(False, False, False)
        values[sign] = records(a.calculateRiskMetrics())["DV01"].value
    assert values[1.0] > 0 and values[-1.0] == pytest.approx(-values[1.0], rel=1e-14)


def test_var_records_names_and_zero_volatility():
    a, _, _ = adapter(fut_traded_price="97")
    a.setValuationCurve(flat_curve(0.021, REF))
    a.setConfidenceLevels([0.95], [0.95], [0.95])
    a.setMonteCarloSimulationCount(50)
    risk = [r for r in a.calculateRiskMetrics() if kez.getMetricName(r.metric_) == "VAR"]
    assert [r.bucket_spec.bucket_value for r in risk] == ["1D:95", "10D:95", "1M:95", "3M:95"]
    ten = risk[1]
    assert (ten.description, ten.risk_factor_id, ten.run_id) == ("VaR at 10D (95%)", "IR:VAR:CNY:0.95",
                                                                 "bondfuture_var_10D_0.95")
    assert all(math.isfinite(r.value) and r.value >= 0 for r in risk)


def test_reprice_done_row():
    a, _, _ = adapter(fut_traded_price="101.0", fut_underlying_code="T2406", fut_tick_value="50")
    a.applyFutureContractsQuantity(10)
    s = kez.UnifiedMarketScenario()
    s.equity_prices = {"T2406": 0.0, "FC_T2406": 101.5}
    assert a.reprice(s) == pytest.approx(50000.0)
    a.applyPositionSign(-1)
    assert a.reprice(s) == pytest.approx(-50000.0)
    a.applyFutureContractsQuantity(0)
    with pytest.raises(RuntimeError, match="T2406"):
        a.reprice(s)
    a.applyFutureContractsQuantity(10)
    s.equity_prices = {"FC_T2406": float("nan")}
    with pytest.raises(ValueError, match="FC_T2406"):
        a.reprice(s)
    with pytest.raises(RuntimeError, match="no yield curve in scenario for reprice"):
        a.reprice(kez.UnifiedMarketScenario())


def test_cash_flow_and_missing_curve_records():
    a, _, _ = adapter()
    a.applyFutureContractsQuantity(2)
    a.applyPositionSign(-1)
    legs = a.calculateCashflows(False)
    assert len(legs) == 1 and legs[0][0].amount == -2e6 and legs[0][0].flow_type == "DELIVERY"
    v = records(a.calculateValuationMetrics())
    assert math.isnan(v["FAIR_VALUE"].value)
    assert a.calculateRiskMetrics() == () or len(a.calculateRiskMetrics()) == 0
    assert len(a.readKrdFile()) == 0


# The one confidence rule for the level lists: NaN takes the calculator's level (0.95 by default),
# (0, 1] is kept (1 used to be refused), anything else raises ValueError naming the confidence.
@pytest.mark.parametrize("level, bucket", [(1.0, "10D:100"), (float("nan"), "10D:95"), (0.99, "10D:99")])
def test_confidence_levels_follow_the_one_rule(level, bucket):
    a, _, _ = adapter(fut_traded_price="97")
    a.setValuationCurve(flat_curve(0.021, REF))
    a.setMonteCarloSimulationCount(50)
    a.setConfidenceLevels([level], [], [level])
    var = [r for r in a.calculateRiskMetrics() if kez.getMetricName(r.metric_) == "VAR"]
    ten = [r for r in var if r.bucket_spec.bucket_value == bucket]
    assert len(ten) == 1 and ten[0].provenance == kez.MetricProvenance_NORMAL and math.isfinite(ten[0].value)


@pytest.mark.parametrize("level", [99.0, 1.5, 0.0, -0.2, float("inf")])
def test_confidence_levels_outside_the_rule_raise(level):
    a, _, _ = adapter()
    with pytest.raises(ValueError, match="confidence"):
        a.setConfidenceLevels([0.95], [level], [0.95])


@pytest.mark.parametrize("contracts,sign", [(1, 1), (3, 1), (3, -1)])
def test_reprice_on_the_base_market_is_the_npv_record_not_pv(contracts, sign):
    # PV holds the traded price, the repricing does not: PV - reprice = contracts x face / 100 x 99.08
    # (990,800 a contract of 1e6 face), signed by the position.
    a, _, _ = adapter(fut_traded_price="99.08")
    a.applyFutureContractsQuantity(contracts)
    a.applyPositionSign(sign)
    curve = flat_curve(0.02, REF)
    a.setValuationCurve(curve)
    r = records(a.calculateValuationMetrics())
    got = a.reprice(kez.UnifiedMarketScenario())  # nothing moved: the valuation curve
    assert got == pytest.approx(r["NPV"].value, abs=1e-6)
    assert r["PV"].value - got == pytest.approx(sign * contracts * 990800.0, abs=1e-6)
    assert a.calculatePriceWithCurve(curve) == pytest.approx(got, abs=1e-6)
