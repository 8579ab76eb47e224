"""The equity, commodity, Asian and structured-product option adapters and the maturity buckets as
Python reaches them: handles confirmed, bad input named, records as the C++ suite describes."""
import json
import math

import pytest

import kez

REF, EXPIRY = "2025-01-02", "2026-01-02"
CALENDAR = kez.MCalendar()


def curve(rate):
    return kez.MYieldCurve(REF, json.dumps(["2026-01-02", "2030-01-02", "2035-01-02"]), json.dumps([rate] * 3), 366,
                           1, 2)


@pytest.fixture(scope="module")
def market():
    rates = curve(0.03)
    strikes = [10.0, 100.0, 1000.0] * 2
    expiries = [EXPIRY] * 3 + ["2030-01-02"] * 3
    surface = kez.MVolSurface(REF, 100.0, json.dumps(expiries), json.dumps([0] * 6), json.dumps(strikes),
                              json.dumps([0.0] * 6), rates, 0.01, 0, CALENDAR, 0, "", json.dumps([0.2] * 6), 3, True)
    option = kez.MVanillaOption(0, REF, 100.0, EXPIRY, EXPIRY, 105.0, 0.0, 0.0, 0.2, REF, 1, 0, 1, 1, 100.0, 10000,
                                0.0, CALENDAR.getHandler())
    return {"curve": rates, "surface": surface, "option": option}


def equity(market):
    a = kez.EquityOptionAdapter(market["option"].getHandler(), "000300.SH", "EQO", "T1", "BOOK")
    a.setVolSurface(market["surface"].getHandler())
    return a


def test_equity_adapter_values_and_reprices(market):
    a = equity(market)
    prices = [r.value for r in a.calculateValuationMetrics()
              if r.description == "Option Market Price (Points, |PV|/Multiplier/Qty)"]
    assert prices == [pytest.approx(6.6380611953, abs=1e-9)]
    s = kez.UnifiedMarketScenario()
    s.equity_prices = {"FC_000300.SH": 110.0}
    assert a.reprice(s) == pytest.approx(1235.855506, abs=1e-6)
    assert a.getRequiredMarketDataIDs() == ("000300.SH", "000300.SH_VOL") or \
        list(a.getRequiredMarketDataIDs()) == ["000300.SH", "000300.SH_VOL"]
    assert a.getMonteCarloConfig() == {"varEnabled": True, "esEnabled": True, "pfeEnabled": True}
    var = [r for r in a.calculateRiskMetrics() if r.metric_name == "VAR"]
    assert len(var) == 4 and all(math.isnan(r.value) for r in var)
    assert all(r.provenance == kez.MetricProvenance_ERROR_FALLBACK for r in var)
    assert kez.CreateEquityOptionAdapter(market["option"], "X").getUnderlyingId() == "X"


def test_bad_input_is_named(market):
    with pytest.raises(ValueError, match="EquityOptionAdapter: option parameter is null"):
        kez.EquityOptionAdapter(None, "X")
    with pytest.raises(TypeError, match="option"):
        kez.CommodityOptionAdapter(market["curve"].getHandler(), "CU")
    a = equity(market)
    s = kez.UnifiedMarketScenario()
    s.equity_prices = {"000300.SH": float("nan")}
    with pytest.raises(RuntimeError, match="'000300.SH'"):
        a.reprice(s)
    with pytest.raises(RuntimeError, match="expects a VolSurface handle"):
        a.setVolSurface(market["curve"].getHandler())
    c = kez.CommodityOptionAdapter(market["option"].getHandler(), "", "CU2406")
    s = kez.UnifiedMarketScenario()
    s.commodity_prices = {"CU2406": 101.0}
    with pytest.raises(RuntimeError, match="CU2406_VOL"):
        c.reprice(s)


@pytest.mark.parametrize("t, label", [(0.0, "<=1M"), (30 / 365, "<=1M"), (31 / 365, "1-3M"), (1 / 12, "1-3M"),
                                      (0.25, "3-6M"), (0.5, "6-12M"), (1.0, ">1Y"), (1e12, ">1Y"), (-0.01, ""),
                                      (float("nan"), "")])
def test_bucket_labels(t, label):
    assert kez.bucketLabelFor(t, kez.optionMaturityBuckets()) == label


def asian_option():
    return kez.MAsianOption(0, "2025-01-15", 100, 100, "2025-01-15", "2026-01-15", "2026-01-20", 100, 0.03, 0.01,
                            0.2, "2025-01-15", 12, CALENDAR.getHandler(), 1, 1, 0, 11, 1, 1e6, 100, 10000)


def test_asian_adapter_keeps_its_option_and_names_its_pair():
    option = asian_option()
    position = option.Price()  # the position price: -buySell x face value x unit price
    a = kez.AsianOptionAdapter(option, "ASN", "T1", "BOOK", "usd/cnh")
    del option
    assert a.getUnderlyingId() == "USDCNH"
    pv = [r.value for r in a.calculateValuationMetrics() if r.metric_name == "PV"][0]
    assert pv == pytest.approx(-position, rel=1e-12) and pv > 1e6
    kept = asian_option()
    b = kez.AsianOptionAdapter(kept, "ASN", "T1", "BOOK")
    kept.Dispose()
    with pytest.raises(RuntimeError, match="disposed"):
        b.calculateValuationMetrics()
    with pytest.raises(TypeError, match="MAsianOption object"):
        kez.AsianOptionAdapter(asian_option().getHandler(), "A", "T", "P")
    with pytest.raises(TypeError, match="AsianOption"):
        kez.AsianOptionAdapter(CALENDAR, "A", "T", "P")


def test_structured_adapter_copies_its_product_and_reports_a_missing_notional(capfd, monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")
    import os
    definition = kez.MStructuredDerivativeProductDef(
        "EuropeanCall", os.path.join(os.path.dirname(__file__), "..", "..", "data", "structured_products",
                                     "european.yaml"))
    product = kez.MStructuredDerivativeProduct(definition, "2025-01-15", "2025-01-15", "2026-01-15", "2026-01-15",
                                               100.0, 1.0, 0.2, 1, 0.02, None, None, 0.05, 1, 2, -1, 1000,
                                               '{"Strike": 100}')
    a = kez.StructuredDerivativeProductAdapter(product, 1, "usd/cnh", "SDP", "T7")
    product.Dispose()
    records = {r.metric_name: r for r in a.calculateValuationMetrics()}
    assert "QUANTITY/Notional not set for trade=T7 instrument=SDP" in capfd.readouterr().err
    assert records["QUANTITY"].description == "Quantity (Notional / ERROR: not set by factory)"
    assert records["QUANTITY"].provenance == kez.MetricProvenance_ERROR_FALLBACK
    assert a.getProductType() == kez.ProductType_FX_STRUCTURED
    a.setNotional(1e6)
    assert {r.metric_name: r for r in a.calculateValuationMetrics()}["QUANTITY"].description == \
        "Quantity (Notional / 名义本金)"
    assert [r.risk_factor_id for r in a.calculateRiskMetrics()][2] == "FX:SPOT:USDCNH"
    with pytest.raises(ValueError, match="product parameter is null"):
        kez.StructuredDerivativeProductAdapter(None, 2, "X")
