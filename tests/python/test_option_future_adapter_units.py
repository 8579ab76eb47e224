"""The option and future adapters' inputs, record currencies and Python surface: a spot price that
only reports, the surface ids a scenario is read under, the premium currency of the FX option's
records, futures dated backwards, and the core future adapters' methods."""
import json
import math

import pytest

import kez

REF, EXPIRY = "2025-01-02", "2026-01-02"
CALENDAR = kez.MCalendar()


def curve(rate, ref=REF):
    return kez.MYieldCurve(ref, json.dumps(["2026-01-02", "2030-01-02", "2035-01-02"]), json.dumps([rate] * 3), 366,
                           1, 2)


@pytest.fixture(scope="module")
def market():
    rates = curve(0.03)
    strikes = [10.0, 100.0, 1000.0] * 2
    expiries = [EXPIRY] * 3 + ["2030-01-02"] * 3
    surface = kez.MVolSurface(REF, 100.0, json.dumps(expiries), json.dumps([0] * 6), json.dumps(strikes),
                              json.dumps([0.0] * 6), rates, 0.01, 0, CALENDAR, 0, "", json.dumps([0.2] * 6), 3, True)
    other = kez.MVolSurface(REF, 100.0, json.dumps(expiries), json.dumps([0] * 6), json.dumps(strikes),
                            json.dumps([0.0] * 6), rates, 0.01, 0, CALENDAR, 0, "", json.dumps([0.35] * 6), 3, True)
    option = kez.MVanillaOption(0, REF, 100.0, EXPIRY, EXPIRY, 105.0, 0.0, 0.0, 0.2, REF, 1, 0, 1, 1, 100.0, 10000,
                                0.0, CALENDAR.getHandler())
    return {"curve": rates, "surface": surface, "other": other, "option": option}


def adapter(cls, market):
    a = cls(market["option"].getHandler(), "000300.SH", "OPT", "T1")
    a.setDiscountCurve(market["curve"].getHandler())
    a.setVolSurface(market["surface"].getHandler())
    return a


@pytest.mark.parametrize("cls", [kez.EquityOptionAdapter, kez.CommodityOptionAdapter])
@pytest.mark.parametrize("price", [float("nan"), -5.0, -1e-300])
def test_set_spot_price_refuses_nan_and_negatives_naming_price(market, cls, price):
    a = adapter(cls, market)
    with pytest.raises(ValueError, match="price"):
        a.setSpotPrice(price)
    assert a.getUnderlyingPrice() == 100.0


@pytest.mark.parametrize("cls", [kez.EquityOptionAdapter, kez.CommodityOptionAdapter])
def test_set_spot_price_reports_only_and_zero_reverts(market, cls):
    a = adapter(cls, market)
    pv = [r.value for r in a.calculateValuationMetrics() if r.metric_name == "PV"][0]
    a.setSpotPrice(130.0)
    records = a.calculateValuationMetrics()
    assert [r.value for r in records if r.metric_name == "PV"] == [pv]
    assert a.getUnderlyingPrice() == 130.0
    a.setSpotPrice(0.0)
    assert a.getUnderlyingPrice() == 100.0
    assert "reported" in cls.setSpotPrice.__doc__


def test_equity_reprice_names_the_listed_surface_a_scenario_lacks(market):
    a = adapter(kez.EquityOptionAdapter, market)
    assert "000300.SH_VOL" in list(a.getRequiredMarketDataIDs())
    s = kez.UnifiedMarketScenario()
    s.equity_prices = {"000300.SH": 100.0}
    s.setEquityVolSurface("600000.SH_VOL", market["other"].getHandler())
    with pytest.raises(RuntimeError, match="000300.SH_VOL"):
        a.reprice(s)
    # Under the listed id the scenario's 35 % surface moves the value; without surfaces the base stands.
    base = kez.UnifiedMarketScenario()
    base.equity_prices = {"000300.SH": 100.0}
    listed = kez.UnifiedMarketScenario()
    listed.equity_prices = {"000300.SH": 100.0}
    listed.setEquityVolSurface("000300.SH_VOL", market["other"].getHandler())
    assert a.reprice(listed) > a.reprice(base) + 100.0


def test_commodity_reprice_names_the_surface_a_scenario_lacks(market):
    a = adapter(kez.CommodityOptionAdapter, market)
    s = kez.UnifiedMarketScenario()
    s.commodity_prices = {"000300.SH": 101.0}
    s.setEquityVolSurface("CU_VOL", market["other"].getHandler())
    with pytest.raises(RuntimeError, match="000300.SH_VOL"):
        a.reprice(s)


def test_greeks_of_the_explain_are_per_unit_and_price_is_pv(market):
    a = adapter(kez.EquityOptionAdapter, market)
    g = a.getCurrentGreeks()
    records = {r.metric_name: r.value for r in a.calculateValuationMetrics()}
    assert g.price == pytest.approx(records["PV"], abs=1e-9)
    # Black-Scholes at S 100, K 105, 1 year, 20 %, r 3 %, q 1 % (N(d1) from math.erf), 100 units.
    d1 = (math.log(100 / 105) + (0.03 - 0.01 + 0.02) * 1.0) / 0.2
    assert g.delta == pytest.approx(100 * math.exp(-0.01) * 0.5 * (1 + math.erf(d1 / math.sqrt(2))), abs=1e-5)
    assert "per year" in kez.OptionGreeks.__doc__ and "spot" in kez.OptionPreviousState.__doc__


def fx_adapter():
    option = kez.MVanillaOption(0, REF, 1.27, "2025-05-05", "2025-05-05", 1.28, 0.0, 0.0, 0.09, REF, 1, 0, 1, 1,
                                2e6, 10000, 0.0, CALENDAR.getHandler())
    a = kez.CreateFXOptionsAdapter(kez.GetUnderlyingVanillaOption(option), "GBPUSD")
    g = a.getCurrentGreeks()
    st = kez.OptionPreviousState()
    st.spot, st.volatility, st.rate, st.greeks, st.price, st.initialized = 1.26, 0.085, 0.04, g, g.price - 1e3, True
    a.setPreviousState(st)
    a._kez_keep = option
    return a


@pytest.mark.parametrize("method", ["calculateAttributionMetrics", "calculateValuationMetrics",
                                    "calculateRiskMetrics"])
def test_fx_option_records_carry_the_premium_currency(method):
    records = list(getattr(fx_adapter(), method)())
    assert records and {r.currency for r in records} == {"USD"}, [(r.metric_name, r.currency) for r in records]


@pytest.mark.parametrize("make, product", [
    (lambda: kez.MEquityFuture("000905.SH", "IC2505", 2.0, 200.0, 1, "2025-06-30", "2025-05-16", "2025-05-16",
                               5800.0, 5750.0, 5810.0, 2), "EquityFuture"),
    (lambda: kez.MCommodityFuture("CU", "CU2505", 3.0, 5.0, 1, "2025-06-30", "2025-05-15", "2025-05-15", 78000.0,
                                  77500.0, 78200.0, 1), "CommodityFuture"),
])
def test_a_future_delivering_before_its_reference_date_is_refused(make, product):
    with pytest.raises(ValueError, match=product + r".*2025-05-1[56].*2025-06-30"):
        make()


def commodity_future(source=1):
    return kez.MCommodityFuture("CU", "CU2506", 3.0, 5.0, 1, "2025-05-15", "2025-06-30", "2025-06-30", 78000.0,
                                77500.0, 78200.0, source)


def test_commodity_future_adapter_in_python():
    f = commodity_future()
    a = kez.CommodityFutureAdapter(f, "CU2506", "T9", "BOOK")
    assert (a.getInstrumentId(), a.getTradeId(), a.getPortfolioKey()) == ("CU2506", "T9", "BOOK")
    assert kez.CommodityFutureAdapter(kez.GetUnderlyingCommodityFuture(f)).getContractMultiplier() == 5.0
    with pytest.raises(ValueError, match="CommodityFuture pointer is null"):
        kez.CommodityFutureAdapter(None)
    s = kez.UnifiedMarketScenario()
    s.commodity_prices = {"CU": 79000.0}
    # Fair value from the quote: 3 contracts x 5 x (79000 - 77500), no discount curve, long.
    assert a.reprice(s) == pytest.approx(22500.0, abs=1e-9)
    assert a.getMonteCarloConfig() == {"varEnabled": False, "esEnabled": False, "pfeEnabled": False}
    a.setMonteCarloMetricsEnabled(True, True, False)
    a.setConfidenceLevels([0.99], [], [0.9])
    assert (list(a.getVaRConfidenceLevels()), list(a.getESConfidenceLevels()),
            list(a.getPFEConfidenceLevels())) == ([0.99], [0.95], [0.9])
    a.setVolatility(0.25)
    a.setDiscountCurve(curve(0.02, "2025-05-15"))
    a.setConvenienceYieldCurve(curve(0.01, "2025-05-15"))
    names = [r.metric_name for r in a.calculateRiskMetrics()]
    assert "VAR" in names and "ES" in names
    assert a.getHorizonSnapshotKeys() == [("WTD", "WTD"), ("MTD", "MTD"), ("YTD", "YTD"), ("1M", "1M"),
                                          ("3M", "3M"), ("6M", "6M")]
    # |3 x 5 x 80000|, the snapshot's price of the contract.
    assert a.calculatePVWithSnapshot({"CU": 80000.0}) == pytest.approx(1.2e6)
    assert a.calculatePVWithSnapshot({}, {"FC_CU": 81000.0}) == pytest.approx(1.215e6)


def test_equity_future_adapter_in_python():
    f = kez.MEquityFuture("000905.SH", "IC2506", 2.0, 200.0, 1, "2025-05-16", "2025-06-30", "2025-06-30", 5800.0,
                          5750.0, 5810.0, 1)
    a = kez.EquityFutureAdapter(f, "IC2506", "T1")
    s = kez.UnifiedMarketScenario()
    s.equity_prices = {"IC2506": 5900.0}
    # 2 contracts x 200 x (5900 - 5750), fair value from the quote, no discount curve.
    assert a.reprice(s) == pytest.approx(60000.0, abs=1e-9)
    a.setDiscountCurve(curve(0.025, "2025-05-16"))
    a.setDividendCurve(curve(0.012, "2025-05-16"))
    a.setFundingCurve(curve(0.025, "2025-05-16"))
    a.addClassification("sector", "index")
    assert a.getClassification("sector") == "index"
    assert "IC2506" in a.getAssetID() or a.getAssetID() == "T1"


@pytest.mark.parametrize("stub, use, method", [
    (lambda: kez.MEquitySpotAdapter.calculateVaR, "EquitySpotAdapter", "calculateRiskMetrics"),
    (lambda: kez.MEquitySpotAdapter.calculateES, "MTradeHistoricalVaR", "calculate"),
    (lambda: kez.MEquitySpotAdapter.calculatePFE, "EquitySpotAdapter", "calculateCreditRiskMetrics"),
    (lambda: kez.MEquityFutureAdapter.setForwardCurve, "EquityFutureAdapter", "setForwardCurve"),
    (lambda: kez.MCommodityFutureAdapter.setForwardCurve, "CommodityFutureAdapter", "setForwardCurve"),
    (lambda: kez.MCommodityFutureAdapter.setPortfolioKey, "CommodityFutureAdapter", "getPortfolioKey"),
])
def test_stub_docstrings_name_what_python_has(stub, use, method):
    import re
    text = stub().__doc__
    assert re.search(r"(?<![A-Za-z])" + use + r"\b", text), text
    assert hasattr(getattr(kez, use), method)
    # Every calculator or adapter class the text sends the reader to is one Python has.
    # The stub's own message names two C++ calculators; the text says Python has them not.
    absent = ("EquityVaRCalculator", "EquityPFECalculator") if "which Python does" in text else ()
    for name in re.findall(r"(?<![A-Za-z])([A-Z]\w*(?:Calculator|Adapter))\b", text):
        assert name in absent or hasattr(kez, name), name


@pytest.fixture
def structured(monkeypatch):
    import os
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")
    definition = kez.MStructuredDerivativeProductDef(
        "EuropeanCall", os.path.join(os.path.dirname(__file__), "..", "..", "data", "structured_products",
                                     "european.yaml"))
    p = kez.MStructuredDerivativeProduct(definition, "2025-02-03", "2025-02-03", "2026-08-03", "2026-08-03", 40.0,
                                         1.0, 0.27, 1, 0.01, None, None, 0.035, 1, 2, 1, 20000, '{"Strike": 42}')
    p._kez_keep = definition
    return p


def test_structured_greek_maps_give_delta_as_delta(structured):
    delta = structured.Delta()
    # A call's delta: e^{-qT} N(d1) at S 40, K 42, 27 %, r 3.5 %, q 1 %, T 1.5 (Monte Carlo, 20000 paths).
    T = 1.5
    d1 = (math.log(40 / 42) + (0.035 - 0.01 + 0.5 * 0.27 ** 2) * T) / (0.27 * math.sqrt(T))
    assert delta == pytest.approx(math.exp(-0.01 * T) * 0.5 * (1 + math.erf(d1 / math.sqrt(2))), abs=0.02)
    for name in ("BasicGreeks", "AllGreeks"):
        assert json.loads(getattr(structured, name)())["delta"] == pytest.approx(delta, rel=1e-5), name  # JSON of six digits
    for name in ("Delta", "Vega", "Rho", "EquityVega", "EquityRho"):
        assert "per " in getattr(kez.MStructuredDerivativeProduct, name).__doc__, name
    a = kez.StructuredDerivativeProductAdapter(structured, 2, "000905.SH", "SDP", "T1")
    a.setNotional(1.0)
    vega = [r for r in a.calculateRiskMetrics() if r.metric_name == "VEGA"][0]
    assert vega.unit_code == kez.UnitCode_CCY_PER_PCT
    assert vega.value == pytest.approx(json.loads(structured.AllGreeks())["vega"] * 0.01, rel=1e-5)


@pytest.mark.parametrize("call", [lambda p: p.VaR("10D", 0.99), lambda p: p.ES("10D", 0.99), lambda p: p.VaRCurve()])
def test_structured_nan_risk_warns_with_its_cause(structured, call):
    with pytest.warns(RuntimeWarning, match="no VAR_VALUE_10D event: the definition of 'EuropeanCall' has no "
                                            "var_config"):
        value = call(structured)
    assert value == "{}" or math.isnan(value)
