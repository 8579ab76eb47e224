"""The option and future adapters' inputs, record currencies and Python surface: a spot price that
only reports, the surface ids a scenario is read under, the premium currency of the FX option's
records, futures dated backwards, and the core future adapters' methods."""
import json
import math
import os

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
    # Amounts are USD, the premium currency, except the first-currency forms (leg GBP: deltas, gammas,
    # rho and phi over spot, vanna, volga, the GBP quantity) and the USD leg's plain forward delta
    # N N(d1), which are amounts of GBP.
    records = list(getattr(fx_adapter(), method)())

    def gbp(r):
        return r.leg == "GBP" or (r.metric_name == "FORWARD_DELTA" and r.leg == "USD")

    assert records and all(r.currency == ("GBP" if gbp(r) else "USD") for r in records), \
        [(r.metric_name, r.leg, r.currency) for r in records]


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
    # The script pays the holder's amounts as written, so PV(True) of this buySell 1 trade is the
    # call's value and Delta, its change, the call's delta (it was minus that, the change of
    # Price(True) = -PV(True)).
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
    # The adapter's value is the product's PV(), and so its vega the product's.
    assert vega.value == pytest.approx(json.loads(structured.AllGreeks())["vega"] * 0.01, rel=1e-5)


@pytest.mark.parametrize("call", [lambda p: p.VaR("10D", 0.99), lambda p: p.ES("10D", 0.99), lambda p: p.VaRCurve()])
def test_structured_nan_risk_warns_with_its_cause(structured, call):
    with pytest.warns(RuntimeWarning, match="no VAR_VALUE_10D event: the definition of 'EuropeanCall' has no "
                                            "var_config"):
        value = call(structured)
    assert value == "{}" or math.isnan(value)


# ---- the commodity future's Monte Carlo calculators and snapshots from Python ----
# 3 contracts x 5 = 15 units of the spot 78000, long, no discount curve (drift 0): the horizon price is
# S0 exp(-s^2/2 + s z) with s = vol sqrt(t), t = horizon days / 365.

def normal_cdf(x):
    return 0.5 * (1.0 + math.erf(x / math.sqrt(2.0)))


def normal_quantile(p):
    lo, hi = -10.0, 10.0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        lo, hi = (mid, hi) if normal_cdf(mid) < p else (lo, mid)
    return 0.5 * (lo + hi)


def lognormal_risk(vol, days, level, units=15.0, spot=78000.0):
    s = vol * math.sqrt(days / 365.0)
    z = normal_quantile(1.0 - level)
    var = units * spot * (1.0 - math.exp(-0.5 * s * s + s * z))
    # E[S_T | Z <= z] = S0 N(z - s) / (1 - level) for the lognormal with mean S0.
    es = units * spot * (1.0 - normal_cdf(z - s) / (1.0 - level))
    pfe = units * spot * math.exp(-0.5 * s * s + s * normal_quantile(level))
    return var, es, pfe


def commodity_config(horizons=("10D",), paths=20000, vol=0.25, level=0.99):
    c = kez.CommodityVaRConfig()
    c.horizons, c.num_simulations, c.volatility, c.confidence_level = list(horizons), paths, vol, level
    return c


def test_commodity_calculators_match_the_lognormal_closed_form():
    a = kez.CommodityFutureAdapter(commodity_future(), "CU2506")
    var, es, pfe = lognormal_risk(0.25, 10, 0.99)
    v = kez.CommodityVaRCalculator(commodity_config(("10D", "1D")))
    assert v.calculateVaR(a, "2025-05-15", "10D") == pytest.approx(var, rel=0.04)
    assert v.calculateES(a, "2025-05-15", "10D") == pytest.approx(es, rel=0.05)
    curve = v.calculateVaRCurve(a, "2025-05-15")
    assert sorted(curve) == ["10D", "1D"]
    assert curve["1D"] == pytest.approx(lognormal_risk(0.25, 1, 0.99)[0], rel=0.04)
    assert v.calculateESCurve(a, "2025-05-15")["10D"] == pytest.approx(es, rel=0.05)
    p = kez.CommodityPFECalculator(commodity_config(level=0.95))
    assert p.calculatePFE(a, "2025-05-15", "10D") == pytest.approx(lognormal_risk(0.25, 10, 0.95)[2], rel=2e-3)
    assert p.calculatePFECurve(a, "2025-05-15")["10D"] == pytest.approx(lognormal_risk(0.25, 10, 0.95)[2], rel=2e-3)
    assert list(p.config.horizons) == ["10D"] and p.config.num_simulations == 20000


@pytest.mark.parametrize("make, argument", [
    (lambda a: kez.CommodityVaRCalculator(commodity_config(vol=0.0)), "volatility"),
    (lambda a: kez.CommodityVaRCalculator(commodity_config(vol=float("nan"))), "volatility"),
    (lambda a: kez.CommodityPFECalculator(commodity_config(level=1.5)), "confidence_level"),
    (lambda a: kez.CommodityVaRCalculator(commodity_config(paths=-1)), "num_simulations"),
    (lambda a: kez.CommodityVaRCalculator(commodity_config(horizons=("ten days",))), "horizons"),
    (lambda a: kez.CommodityVaRCalculator(commodity_config()).calculateVaR(a, "2025-13-45", "10D"), "valuation_date"),
    (lambda a: kez.CommodityVaRCalculator(commodity_config()).calculateES(a, "2025-05-15", "1X"), "horizon"),
    (lambda a: kez.CommodityVaRCalculator(commodity_config()).calculateVaR(None, "2025-05-15", "10D"), "position"),
    (lambda a: kez.CommodityVaRCalculator(commodity_config()).calculateVaR(a, "2025-05-15", "10D", 99.0),
     "confidence"),
    (lambda a: kez.CommodityPFECalculator(commodity_config()).calculatePFECurve(a, ""), "valuation_date"),
])
def test_commodity_calculators_refuse_bad_input_naming_it(make, argument):
    a = kez.CommodityFutureAdapter(commodity_future(), "CU2506")
    with pytest.raises(ValueError, match=argument):
        make(a)


def one_month_days(today):
    import calendar
    import datetime
    year, month = (today.year + 1, 1) if today.month == 12 else (today.year, today.month + 1)
    end = datetime.date(year, month, min(today.day, calendar.monthrange(year, month)[1]))
    return (end - today).days


def test_commodity_adapter_takes_calculators_and_snapshots():
    import datetime
    import gc
    a = kez.CommodityFutureAdapter(commodity_future(), "CU2506", "T9")
    assert a.getVaRCalculator() is None and a.getPFECalculator() is None
    a.setVolatility(0.25)
    a.setMonteCarloMetricsEnabled(True, True, True)
    a.setConfidenceLevels([0.99], [0.99], [0.9])
    # The caller's horizons and path count serve the records; the adapter's volatility replaces 0.4.
    a.setVaRCalculator(kez.CommodityVaRCalculator(commodity_config(("1M",), vol=0.4)))
    a.setPFECalculator(kez.CommodityPFECalculator(commodity_config(("10D",), vol=0.4)))
    risk = {(r.metric_name, r.bucket_spec.bucket_value): r for r in a.calculateRiskMetrics() if r.metric_name in ("VAR", "ES")}
    assert sorted(risk) == [("ES", "1M:99"), ("VAR", "1M:99")]
    var, es, _ = lognormal_risk(0.25, one_month_days(datetime.date.today()), 0.99)
    assert risk["VAR", "1M:99"].value == pytest.approx(var, rel=0.04)
    assert risk["ES", "1M:99"].value == pytest.approx(es, rel=0.05)
    assert a.getVaRCalculator().config.volatility == 0.25 and list(a.getVaRCalculator().config.horizons) == ["1M"]
    pfe = a.calculateCreditRiskMetrics()
    assert [r.bucket_spec.bucket_value for r in pfe] == ["10D:90"]
    assert pfe[0].value == pytest.approx(lognormal_risk(0.25, 10, 0.9)[2], rel=2e-3)
    a.setVaRCalculator(None)
    a.setMonteCarloMetricsEnabled(False, False, False)

    # Closes of the buy date and the day before the valuation date: 15 x (77600 - 77000).
    snap = kez.ValuationSnapshot()
    snap.valuation_date = "2025-05-15"
    snap.setClosePrices("CU", {"2025-05-10": 77000.0, "2025-05-14": 77600.0})
    snap.contract_units = {"CU2506": "5 t/lot"}
    assert snap.getClosePrice("CU", "2025-05-15") == 77600.0
    a.setBuyDate("2025-05-10")
    a.setTradeDates("2025-05-10", "2025-05-15")
    a.setMarketDataSnapshot(snap)
    del snap
    gc.collect()
    change = [r for r in a.calculateAttributionMetrics() if r.metric_name == "PRICE_CHANGE_PNL"
              and r.bucket_spec.bucket_value == "TOTAL"]
    assert change[0].value == pytest.approx(15 * 600.0)
    unit = [r for r in a.calculateValuationMetrics() if r.metric_name == "CONTRACT_UNIT"]
    assert unit[0].unit_raw == "5 t/lot"
    # A week-start snapshot at 77000: horizon P&L 15 x (78200 - 77000) against the market price.
    week = kez.ValuationSnapshot()
    week.commodity_prices = {"CU": 77000.0}
    a.setBucketSnapshots({"WTD": week})
    assert a.calculatePVWithSnapshot(week) == pytest.approx(15 * 77000.0)
    horizon = [r for r in a.calculateAttributionMetrics() if r.metric_name == "HORIZON_PNL"
               and r.bucket_spec.bucket_value == "WTD"]
    assert horizon[0].value == pytest.approx(15 * 1200.0)
    with pytest.raises(TypeError, match="ValuationSnapshot"):
        a.setBucketSnapshots({"WTD": {"CU": 1.0}})
    with pytest.raises(TypeError, match="ValuationSnapshot"):
        a.setMarketDataSnapshot({"CU": 1.0})


# ---- the structured-product adapter's VaR and ES records ----

def structured_adapter(product):
    a = kez.StructuredDerivativeProductAdapter(product, 2, "000905.SH", "SDP", "T1")
    a.setNotional(1.0)
    return a


def test_structured_adapter_var_records_without_var_config_are_flagged(structured):
    records = [r for r in structured_adapter(structured).calculateRiskMetrics() if r.metric_name in ("VAR", "ES")]
    assert [r.metric_name for r in records] == ["VAR", "ES"]
    for r in records:
        assert math.isnan(r.value)
        assert r.provenance == kez.MetricProvenance_ERROR_FALLBACK
        assert "no VAR_VALUE_10D event: the definition of 'EuropeanCall' has no var_config" in r.provenance_detail
        assert r.bucket_spec.bucket_value == "10D:99" and r.confidence_level == 0.99


CALL_WITH_VAR = """packages:
  - name: CallWithVaR
    structure:
      strikes: [Strike]
      basis: Act365Fixed
      var_config:
        enabled: true
        default_horizons: [10D]
    payoff:
      ExpiryDate: "OPT PAYS MAX(SPOT() - Strike, 0)"
      VarObservationDate: "VAR_VALUE = -Strike"
"""


def test_structured_adapter_var_records_carry_the_simulated_figure(tmp_path, monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")
    path = tmp_path / "var.yaml"
    path.write_text(CALL_WITH_VAR)
    d = kez.MStructuredDerivativeProductDef("CallWithVaR", str(path))
    p = kez.MStructuredDerivativeProduct(d, "2025-03-03", "2025-03-03", "2026-03-03", "2026-03-03", 60.0, 1.0, 0.25,
                                         1, 0.01, None, None, 0.04, 1, 2, 1, 5000, '{"Strike": 62}')
    a = structured_adapter(p)
    records = {r.metric_name: r for r in a.calculateRiskMetrics() if r.metric_name in ("VAR", "ES")}
    # VAR_VALUE is the constant -62, which does not revalue the call (its mean is not the price):
    # the records are NaN, flagged, with the product's reason (they read PV + 62 as every loss).
    for name in ("VAR", "ES"):
        assert math.isnan(records[name].value), name
        assert records[name].provenance == kez.MetricProvenance_ERROR_FALLBACK
        assert "does not revalue" in records[name].provenance_detail
        assert records[name].bucket_spec.bucket_value == "10D:99"
    # The shipped call's horizon value is its value there: the records are the product's figures.
    shipped = kez.MStructuredDerivativeProductDef("EuropeanCallVaR", os.path.join(
        os.path.dirname(__file__), "..", "..", "data", "structured_products", "european.yaml"))
    q = kez.MStructuredDerivativeProduct(shipped, "2025-03-03", "2025-03-03", "2026-03-03", "2026-03-03", 60.0, 1.0,
                                         0.25, 1, 0.01, None, None, 0.04, 1, 2, 1, 20000,
                                         json.dumps({"Strike": 62.0, "Volatility": 0.25, "RiskFreeRate": 0.04,
                                                     "DividendYield": 0.01}))
    records = {r.metric_name: r for r in structured_adapter(q).calculateRiskMetrics() if r.metric_name in ("VAR", "ES")}
    for name, figure in (("VAR", q.VaR("10D", 0.99)), ("ES", q.ES("10D", 0.99))):
        assert math.isfinite(figure) and figure > 0.0
        assert records[name].value == pytest.approx(figure, rel=1e-12), name
        assert records[name].provenance == kez.MetricProvenance_NORMAL


# A short future is a negative contractQuantity or direction -1 (both: a long). Every signed record
# takes the sign of their product; hand sums at market price M, trade price K, multiplier m, q lots:
# PV = MARKET_VALUE = q m M d, COST_BASIS = q m K d, QUANTITY = q d, UNREALIZED_PNL = q m (M - K) d.
# A negative quantity once gave the equity future's PV, COST_BASIS and QUANTITY a long's sign beside a
# short's MARKET_VALUE (PV 4,074,000 and MARKET_VALUE -4,074,000), and the commodity future no
# COST_BASIS, its UNREALIZED_PNL the whole market value (-3,626,000 for -26,000).
FUTURE_SIDES = [(1.0, 1), (-1.0, 1), (1.0, -1), (-1.0, -1)]


@pytest.mark.parametrize("sign,direction", FUTURE_SIDES, ids=["long", "negative_lots", "direction_short", "both"])
@pytest.mark.parametrize("kind", ["equity", "commodity"])
def test_future_records_carry_the_sign_of_lots_times_direction(kind, sign, direction):
    if kind == "equity":
        q, m, K, M = 3.0 * sign, 200.0, 6750.0, 6790.0
        a = kez.EquityFutureAdapter(kez.MEquityFuture("000905.SH", "IC2512", q, m, direction, "2025-10-08", "2025-12-19",
                                                      "2025-12-22", 6800.0, K, M, 1), "IC", "T")
    else:
        q, m, K, M = 4.0 * sign, 1000.0, 900.0, 906.5
        a = kez.CommodityFutureAdapter(kez.MCommodityFuture("AU", "AU2602", q, m, direction, "2025-10-08", "2026-02-16",
                                                            "2026-02-16", 905.0, K, M, 1), "AU", "T")
    rec = {}
    for r in a.calculateValuationMetrics():
        rec.setdefault(r.metric_name, r.value)
    expected = {"PV": q * m * M * direction, "MARKET_VALUE": q * m * M * direction, "COST_BASIS": q * m * K * direction,
                "QUANTITY": q * direction, "UNREALIZED_PNL": q * m * (M - K) * direction}
    assert {k: rec.get(k) for k in expected} == pytest.approx(expected, rel=1e-12)


# The commodity future's P&L over a horizon and since its trade, by the same rule: hand sums
# HORIZON_PNL = PRICE_CHANGE_PNL = q m (M - P_w) d against a week-start price P_w, MTM_PNL and the
# holding period's q m (M - K) d. Four lots held short as -4 once read a long's horizon P&L (+66,000
# for -66,000 at P_w 890) and since the trade (+26,000), and an MTM_PNL of the whole market value
# (-3,626,000 for -26,000).
@pytest.mark.parametrize("sign,direction", FUTURE_SIDES, ids=["long", "negative_lots", "direction_short", "both"])
def test_commodity_future_pnl_carries_the_sign_of_lots_times_direction(sign, direction):
    q, m, K, M, W = 4.0 * sign, 1000.0, 900.0, 906.5, 890.0
    a = kez.CommodityFutureAdapter(kez.MCommodityFuture("AU", "AU2602", q, m, direction, "2025-10-08", "2026-02-16",
                                                        "2026-02-16", 905.0, K, M, 1), "AU", "T")
    week = kez.ValuationSnapshot()
    week.commodity_prices = {"AU": W}
    a.setBucketSnapshots({"WTD": week})
    rec = {(r.metric_name, r.bucket_spec.bucket_value): r.value for r in a.calculateAttributionMetrics()}
    since = {r.metric_name: r.value for r in a.calculateHoldingPeriodAttribution("2025-10-08", "2025-11-03")}
    got = {"HORIZON": rec[("HORIZON_PNL", "WTD")], "PRICE_CHANGE": rec[("PRICE_CHANGE_PNL", "WTD")],
           "MTM": rec[("MTM_PNL", "")], "SINCE_TRADE": since["HORIZON_PNL"]}
    expected = {"HORIZON": q * m * (M - W) * direction, "PRICE_CHANGE": q * m * (M - W) * direction,
                "MTM": q * m * (M - K) * direction, "SINCE_TRADE": q * m * (M - K) * direction}
    assert got == pytest.approx(expected, rel=1e-12)
