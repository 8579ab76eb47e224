"""The Python fund position adapter and the wealth-management product adapter over it: building from
an MFund, the valuation and risk records of a plain position, repricing under a scenario, the shared
ownership of the fund adapter, and a table of hostile arguments."""
import gc
import math

import pytest

import kez
from rates_market import flat_curve

REF = "2025-01-15"


def fund(nav=1.25, units=1000, direction=1, fund_type=1, trade=0.0, market=0.0, method=1, code="510300"):
    return kez.MFund(code, fund_type, units, direction, REF, nav, trade, market, method)


def names(records):
    return [r.metric_name for r in records]


def by_name(records, name):
    found = [r for r in records if r.metric_name == name]
    assert len(found) == 1, (name, names(records))
    return found[0]


def scenario(**tables):
    s = kez.UnifiedMarketScenario()
    for table, values in tables.items():
        setattr(s, table, values)
    return s


@pytest.mark.parametrize("source", ["object", "handle"])
def test_long_etf_valuation_records(source):
    f = fund()
    adapter = kez.FundAdapter(f if source == "object" else f.getHandler(), "I1", "T1", "P1")
    records = adapter.calculateValuationMetrics()
    # Part order; no trade price, no trade date, no snapshot: ten records.
    assert names(records) == ["PV", "MARKET_VALUE", "AGGREGATION_WEIGHT", "FAIR_VALUE", "MARKET_PRICE", "QUANTITY",
                              "CLEAN_MARKET_VALUE", "UNREALIZED_PNL", "RPNL", "CURRENT_NAV"]
    values = {r.metric_name: r.value for r in records}
    assert values == {"PV": 1250.0, "MARKET_VALUE": 1250.0, "AGGREGATION_WEIGHT": 1250.0, "FAIR_VALUE": 1.25,
                      "MARKET_PRICE": 1.25, "QUANTITY": 1000.0, "CLEAN_MARKET_VALUE": 1250.0,
                      "UNREALIZED_PNL": 1250.0, "RPNL": 0.0, "CURRENT_NAV": 1.25}
    assert by_name(records, "QUANTITY").unit() == "shares"
    assert all(r.currency == "CNY" and r.risk_class == "FUND" for r in records)
    assert (adapter.getProductType(), adapter.getInstrumentId(), adapter.getTradeId(), adapter.getPortfolioKey(),
            adapter.getAssetID(), adapter.getUnderlying()) == (kez.ProductType_FUND, "I1", "T1", "P1", "T1", "510300")
    assert list(adapter.getRequiredMarketDataIDs()) == ["510300"]


def test_module_factory_builds_the_same_adapter():
    f = fund()
    a = kez.CreateFundAdapter(f.getHandler(), "I", "T", "P")
    assert isinstance(a, kez.FundAdapter)
    assert (a.getInstrumentId(), a.getTradeId(), a.getPortfolioKey(), a.computeBatchAlignedSignedPv()) == \
        ("I", "T", "P", 1250.0)
    with pytest.raises(ValueError, match="Fund pointer is null"):
        kez.CreateFundAdapter(None)


def test_money_market_and_copy_of_the_fund():
    f = fund(nav=1.02)
    adapter = kez.FundAdapter(f)
    adapter.setFundCategory("money_market")
    values = {r.metric_name: r.value for r in adapter.calculateValuationMetrics()}
    assert (values["PV"], values["MARKET_VALUE"]) == (1020.0, 1000.0)
    # The adapter holds its own copy: the MFund moves alone, the adapter's setter moves the adapter.
    f.setNAV(9.0)
    assert adapter.getNAV() == 1.02
    adapter.setNAV(2.0)
    assert (adapter.getNAV(), f.getNAV()) == (2.0, 9.0)
    f.Dispose()
    assert adapter.computeBatchAlignedSignedPv() == 2000.0


def test_setters_and_getters_round_trip():
    a = kez.FundAdapter(fund())
    a.setConfidenceLevels([], [0.99], [])
    a.setCsvTransactionCosts(-5.0, 3.0)
    a.setMonteCarloMetricsEnabled(True, False, True)
    cfg = a.getMonteCarloConfig()
    assert (cfg.varEnabled, cfg.esEnabled, cfg.pfeEnabled) == (True, False, True)
    a.setLiquidityAdjustment("2025-01-01", "2025-12-31", 0.9, "lock-up", 0.5)
    liq = a.getLiquidityAdjustment()
    assert (liq.start_date, liq.end_date, liq.haircut, liq.label, liq.negative_value_factor) == \
        ("2025-01-01", "2025-12-31", 0.9, "lock-up", 0.5)
    assert a.getEffectiveHorizons()[0] == ("DAILY", "DAILY") and len(a.getEffectiveHorizons()) == 6
    a.setAttributionHorizons(["MTD", "YTD"])
    assert a.getEffectiveHorizons() == [("MTD", "MTD"), ("YTD", "YTD")]
    a.setKRD({"1Y": 0.5, "5Y": 2.0})
    assert dict(a.getKRD()) == {"1Y": 0.5, "5Y": 2.0}
    a.addClassification("CATEGORY", "STOCK")
    a.setNettingSetID("NS")
    info = a.getMultiDimensionalInfo()
    assert (info.netting_set_id, info.is_netting_enabled, a.getClassification("CATEGORY"),
            a.getClassification("nope")) == ("NS", False, "STOCK", "")
    for name, value in (("Beta", 1.1), ("Alpha", 0.02), ("FundVolatility", 0.3), ("SortinoRatio", 1.5),
                        ("FundDuration", 4.0), ("FundConvexity", 30.0), ("Duration", 3.0),
                        ("BenchmarkReturn", 0.01), ("Volatility", 0.2)):
        getattr(a, "set" + name)(value)
        assert getattr(a, "get" + name)() == value
    assert (a.isETF(), a.isMutualFund(), kez.FundAdapter(fund(fund_type=2)).isMutualFund()) == (True, False, True)


def test_delta_is_the_bumped_repricing():
    a = kez.FundAdapter(fund())
    delta = by_name(a.calculateRiskMetrics(), "DELTA")
    assert delta.value == 1250.0
    assert (delta.bump_spec.bump_target, delta.bump_spec.bump_method, delta.bump_spec.bump_unit,
            delta.bump_spec.bump_size) == ("NAV", "RELATIVE", "PCT", 0.01)
    up = a.reprice(scenario(fund_prices={"510300": 1.25 * 1.01}))
    down = a.reprice(scenario(fund_prices={"510300": 1.25 * 0.99}))
    assert (up - down) / 0.02 == pytest.approx(1250.0, rel=1e-12)


@pytest.mark.parametrize("tables, value", [
    ({"fund_prices": {"510300": 1.3}}, 1300.0),
    ({"fund_prices": {"FC_510300": 1.4}}, 1400.0),
    ({"equity_prices": {"FC_510300": 3.0}}, 3000.0),
    ({"fund_prices": {"510300": -1.0}, "equity_prices": {"510300": 5.0}}, 1250.0),  # fallback: fair value
    ({}, 1250.0),
])
def test_reprice_lookup_order(tables, value):
    assert kez.FundAdapter(fund()).reprice(scenario(**tables)) == pytest.approx(value, rel=1e-15)
    assert kez.FundAdapter(fund(direction=-1)).reprice(scenario(**tables)) == pytest.approx(-value, rel=1e-15)


def test_var_records_with_and_without_a_discount_curve():
    a = kez.FundAdapter(fund())
    a.setVolatility(0.2)
    a.setMonteCarloMetricsEnabled(True)
    a.setConfidenceLevels([0.95, 0.99], [], [])
    # Without a discount curve: one NaN record per level and horizon, marked as a failed computation.
    missing = [r for r in a.calculateRiskMetrics() if r.metric_name == "VAR"]
    assert len(missing) == 8
    assert all(math.isnan(r.value) and r.provenance == kez.MetricProvenance_ERROR_FALLBACK for r in missing)
    assert all("discount curve" in r.provenance_detail.lower() for r in missing)
    a.setDiscountCurve(flat_curve(0.02))
    assert a.hasDiscountCurve()
    var = [r for r in a.calculateRiskMetrics() if r.metric_name == "VAR"]
    assert [r.bucket_spec.bucket_value for r in var] == ["1D:95", "10D:95", "1M:95", "3M:95",
                                                         "1D:99", "10D:99", "1M:99", "3M:99"]
    assert var[0].description == "VaR at 1D (95%)"
    assert all(r.value > 0 and r.provenance == kez.MetricProvenance_NORMAL for r in var)
    assert [r.confidence_level for r in var] == [0.95] * 4 + [0.99] * 4
    # Dropping the curve again brings the NaN records back (None empties the adapter's curve).
    a.setDiscountCurve(None)
    assert not a.hasDiscountCurve()
    assert all(math.isnan(r.value) for r in a.calculateRiskMetrics() if r.metric_name == "VAR")


def test_nan_inputs_give_nan_records():
    a = kez.FundAdapter(fund())
    a.setDiscountCurve(flat_curve(0.02))
    a.setMonteCarloMetricsEnabled(True, True, True)
    a.setVolatility(float("nan"))
    risk = [r for r in a.calculateRiskMetrics() + a.calculateCreditRiskMetrics()
            if r.metric_name in ("VAR", "ES", "PFE")]
    assert len(risk) == 12 and all(math.isnan(r.value) for r in risk)
    assert all(r.provenance == kez.MetricProvenance_ERROR_FALLBACK for r in risk)
    a.setVolatility(0.2)
    # A NaN NAV is refused by name, and the adapter keeps the NAV it had.
    with pytest.raises(ValueError, match="nav"):
        a.setNAV(float("nan"))
    risk = [r for r in a.calculateRiskMetrics() if r.metric_name in ("VAR", "ES")]
    assert len(risk) == 8 and all(r.value > 0 for r in risk)


def test_wm_product_shares_the_fund_adapter():
    a = kez.FundAdapter(fund(), "WM1", "T9")
    wm = kez.WMProductAdapter(a)
    assert wm.getProductType() == kez.ProductType_WM_PRODUCT == 59
    assert [(r.metric_name, r.value) for r in wm.calculateValuationMetrics()] == \
        [(r.metric_name, r.value) for r in a.calculateValuationMetrics()]
    a.setNAV(2.0)
    assert by_name(wm.calculateValuationMetrics(), "PV").value == 2000.0
    assert (wm.getInstrumentId(), wm.getTradeId(), len(wm.calculateCashflows())) == ("WM1", "T9", 0)
    again = wm.getFundAdapter()
    # The Python object going does not take the adapter with it: the wrapper still holds its share.
    del a
    gc.collect()
    assert by_name(wm.calculateValuationMetrics(), "PV").value == 2000.0
    again.setNAV(3.0)
    del again
    gc.collect()
    assert by_name(wm.calculateValuationMetrics(), "PV").value == 3000.0
    assert list(wm.calculateHoldingPeriodAttribution("2025-01-01", "2025-02-01")) == []


def test_price_provider_answers_when_the_fund_has_no_price():
    a = kez.FundAdapter(fund(nav=0.0, code="510300.SH"))
    a.setTradeDates("", "2025-03-03")
    asked = []

    def provider(code, kind, date):
        asked.append((code, kind, date))
        return 1.5 if code == "510300" else None

    a.setPriceDataProvider(provider)
    del provider
    gc.collect()
    values = {r.metric_name: r.value for r in a.calculateValuationMetrics()}
    assert values["MARKET_VALUE"] == 1500.0 and values["MARKET_PRICE"] == 1.5
    assert asked[:2] == [("510300.SH", "FUND", "2025-03-03"), ("510300", "FUND", "2025-03-03")]
    # None removes the source: no price at all, and no trade price either, so no value (never 0).
    a.setPriceDataProvider(None)
    mv = [r for r in a.calculateValuationMetrics() if r.metric_name == "MARKET_VALUE"][0]
    assert math.isnan(mv.value) and mv.provenance == kez.MetricProvenance_ERROR_FALLBACK and "nav" in mv.provenance_detail


@pytest.mark.parametrize("provider, text", [
    (lambda code, kind, date: 1 / 0, "ZeroDivisionError"),
    (lambda code, kind, date: "1.5", "expected a number or None"),
    (lambda code: 1.0, "TypeError"),
])
def test_a_failing_price_provider_raises_from_the_metric_call(provider, text):
    a = kez.FundAdapter(fund(nav=0.0))
    a.setPriceDataProvider(provider)
    with pytest.raises(RuntimeError, match=text):
        a.calculateValuationMetrics()
    a.setPriceDataProvider(lambda code, kind, date: float("nan"))
    mv = [r for r in a.calculateValuationMetrics() if r.metric_name == "MARKET_VALUE"][0]
    assert math.isnan(mv.value) and mv.provenance == kez.MetricProvenance_ERROR_FALLBACK


def _gone_fund_handle():
    f = fund()
    handle = f.getHandler()
    f.Dispose()
    return handle


def _gone_curve_handle():
    curve = flat_curve(0.01)
    handle = curve.getHandler()
    curve.Dispose()
    return handle


ADAPTER = None


def _adapter():
    global ADAPTER
    if ADAPTER is None:
        ADAPTER = kez.FundAdapter(fund())
    return ADAPTER


@pytest.mark.parametrize("call, error, text", [
    (lambda: kez.FundAdapter(None), ValueError, "FundAdapter: fund parameter is null"),
    (lambda: kez.WMProductAdapter(None), ValueError, "WMProductAdapter: fund_adapter parameter is null"),
    (lambda: kez.FundAdapter("510300"), TypeError, "FundAdapter (fund)"),
    (lambda: kez.FundAdapter(42), TypeError, "FundAdapter (fund)"),
    (lambda: kez.FundAdapter(float("nan")), TypeError, "FundAdapter (fund)"),
    (lambda: kez.FundAdapter(_gone_fund_handle()), TypeError, "not a live handle"),
    (lambda: kez.FundAdapter(flat_curve(0.01)), TypeError, "expected a Fund handle"),
    (lambda: kez.WMProductAdapter(fund()), TypeError, "expected a FundAdapter"),
    (lambda: _adapter().setDiscountCurve(fund()), RuntimeError, "setDiscountCurve (curve)"),
    (lambda: _adapter().setDiscountCurve(_gone_curve_handle()), RuntimeError, "setDiscountCurve (curve)"),
    (lambda: _adapter().setDiscountCurve("curve"), TypeError, "setDiscountCurve (curve)"),
    (lambda: _adapter().setPreviousMarketData(None, 3), TypeError, "setPreviousMarketData (curve2)"),
    (lambda: _adapter().setNAV(None), TypeError, "setNAV (value)"),
    (lambda: _adapter().setVolatility("0.2"), TypeError, "setVolatility (value)"),
    (lambda: _adapter().setLiquidityAdjustment("someday", ""), ValueError, "start_date"),
    (lambda: _adapter().setLiquidityAdjustment("", "2025-02-30"), ValueError, "end_date"),
    (lambda: _adapter().reprice(None), TypeError, "reprice (scenario)"),
    (lambda: _adapter().setPriceDataProvider(1.5), TypeError, "setPriceDataProvider (provider)"),
    (lambda: _adapter().reprice(scenario(fund_prices={"510300": float("nan")})), ValueError, "510300"),
    (lambda: _adapter().reprice(scenario(equity_prices={"FC_510300": float("inf")})), ValueError, "FC_510300"),
])
def test_hostile_arguments(call, error, text):
    with pytest.raises(error) as raised:
        call()
    assert text.lower() in str(raised.value).lower()
    # The adapter built before answers as before.
    assert _adapter().computeBatchAlignedSignedPv() == 1250.0


# A NaN or negative NAV used to value the position at 0, NORMAL; a non-positive volatility used to drop
# the VaR, ES and PFE records without a word.
@pytest.mark.parametrize("nav", [float("nan"), -2.0, -float("inf")])
@pytest.mark.parametrize("where", ["MFund", "MFund.setNAV", "FundAdapter.setNAV", "FundAdapter.setSpotPrice"])
def test_a_nan_or_negative_nav_is_refused_naming_nav(nav, where):
    with pytest.raises(ValueError, match="nav"):
        if where == "MFund":
            fund(nav=nav)
        elif where == "MFund.setNAV":
            fund().setNAV(nav)
        else:
            getattr(kez.FundAdapter(fund()), where.split(".")[1])(nav)


def test_a_member_with_no_nav_is_nan_error_fallback_never_zero():
    # NAV never given (0), no market or trade price: 1500 units with no value.
    a = kez.FundAdapter(fund(nav=0.0, units=1500))
    values = [r for r in a.calculateValuationMetrics()
              if r.metric_name in ("PV", "MARKET_VALUE", "AGGREGATION_WEIGHT", "UNREALIZED_PNL")]
    assert len(values) == 4
    assert all(math.isnan(r.value) and r.provenance == kez.MetricProvenance_ERROR_FALLBACK and "nav" in r.provenance_detail
               for r in values)
    # In a portfolio with a priced member (1500 x 6.12 = 9180) the total is not passed as NORMAL.
    p = kez.MFundPortfolioAdapter("F")
    p.addAdapter(kez.FundAdapter(fund(nav=6.12, units=1500)))
    p.addAdapter(a)
    pv = by_name(p.calculateValuationMetrics(), "PV")
    assert pv.provenance != kez.MetricProvenance_NORMAL


@pytest.mark.parametrize("vol", [0.0, -0.2, -float("inf")])
def test_a_non_positive_volatility_is_refused(vol):
    a = kez.FundAdapter(fund())
    with pytest.raises(ValueError, match="volatility must be positive"):
        a.setVolatility(vol)


def test_without_a_volatility_the_monte_carlo_records_are_nan_naming_it():
    a = kez.FundAdapter(fund())
    a.setDiscountCurve(flat_curve(0.022))
    a.setMonteCarloMetricsEnabled(True, True, True)
    a.setConfidenceLevels([0.99], [0.99], [0.99])
    risk = [r for r in a.calculateRiskMetrics() + a.calculateCreditRiskMetrics() if r.metric_name in ("VAR", "ES", "PFE")]
    assert names(risk) == ["VAR"] * 4 + ["ES"] * 4 + ["PFE"] * 4
    assert all(math.isnan(r.value) and r.provenance == kez.MetricProvenance_ERROR_FALLBACK
               and "volatility" in r.provenance_detail for r in risk)
    a.setVolatility(0.18)
    risk = [r for r in a.calculateRiskMetrics() + a.calculateCreditRiskMetrics() if r.metric_name in ("VAR", "ES", "PFE")]
    assert len(risk) == 12 and all(r.value > 0 and r.provenance == kez.MetricProvenance_NORMAL for r in risk)


VALUED_AT_COST = ["PV", "MARKET_VALUE", "AGGREGATION_WEIGHT", "FAIR_VALUE", "CLEAN_MARKET_VALUE", "UNREALIZED_PNL"]


# No NAV, market price or quote: the position stands at its trade price, 1,500 units x 6.0 = 9,000
# (unrealised P&L 0 by construction), which is no valuation: DEGRADED with the reason, under every
# pricing method. It used to leave as NORMAL. With a NAV or a market price the records stay NORMAL.
@pytest.mark.parametrize("method", [1, 2, 3])
@pytest.mark.parametrize("nav, market, degraded, pv", [
    (0.0, 0.0, True, 9000.0),
    (6.12, 0.0, False, 9180.0),
    (0.0, 6.2, False, 9300.0),
])
def test_a_fund_valued_at_its_trade_price_is_degraded(method, nav, market, degraded, pv):
    records = kez.FundAdapter(fund(nav=nav, units=1500, trade=6.0, market=market, method=method)).calculateValuationMetrics()
    assert by_name(records, "PV").value == pytest.approx(pv, rel=1e-15)
    for name in VALUED_AT_COST:
        r = by_name(records, name)
        if degraded:
            assert r.provenance == kez.MetricProvenance_DEGRADED, name
            assert "trade price" in r.provenance_detail and "nav" in r.provenance_detail, name
        else:
            assert r.provenance == kez.MetricProvenance_NORMAL, (name, r.provenance_detail)
    assert by_name(records, "TRADE_PRICE").provenance == kez.MetricProvenance_NORMAL


@pytest.mark.parametrize("units, direction, named", [
    (-4200.0, 1, "quantity"),          # a short is direction -1, not a negative count (PV read 0.0 NORMAL)
    (float("nan"), 1, "quantity"),     # PV read NaN NORMAL, MARKET_VALUE 0.0
    (float("inf"), 1, "quantity"),     # PV read inf
    (float("-inf"), -1, "quantity"),
    (4200.0, 7, "direction"),          # an unlisted code read as a short
    (4200.0, 0, "direction"),
])
def test_fund_refuses_bad_quantity_and_direction(units, direction, named):
    with pytest.raises(ValueError, match=named):
        kez.FundAdapter(kez.MFund("512880", 1, units, direction, REF, 1.734))


@pytest.mark.parametrize("direction, sign", [(1, 1.0), (-1, -1.0)])
def test_fund_listed_directions_sign_the_units(direction, sign):
    # Hand figure: 4200 units x NAV 1.734 = 7282.8, signed by the direction.
    pv = by_name(kez.FundAdapter(kez.MFund("512880", 1, 4200.0, direction, REF, 1.734)).calculateValuationMetrics(), "PV")
    assert pv.value == pytest.approx(sign * 7282.8, rel=1e-12)
