"""The Python facades of the equity spot, equity future, fund, commodity future and wealth-management
adapters: constructor defaults and messages, None / disposed / wrong-class arguments, the returned
texts, the methods kept without effect, the refused risk methods, and the objects the facades keep alive
(product, curve and fund facade dropped and collected)."""
import gc

import pytest

import kez
from rates_market import flat_curve

REF, DELIVERY, SETTLEMENT = "2025-01-15", "2025-07-15", "2025-07-17"


def fund(nav=1.25, units=1000, direction=1, trade=0.0):
    return kez.MFund("510300", 1, units, direction, REF, nav, trade)


def spot(units=1000, direction=1, price=10.0, trade=8.0):
    return kez.MEquitySpot("600000", units, direction, REF, price, trade)


def equity_future():
    return kez.MEquityFuture("000300", "IF2507", 10, 300, 1, REF, DELIVERY, SETTLEMENT, 100.0, 100.5, 101.0)


def commodity_future():
    return kez.MCommodityFuture("CU", "CU2507", 4, 5, 1, REF, DELIVERY, SETTLEMENT, 70000.0, 69000.0, 70500.0)


def value(records, name):
    """The value of the first record of the metric (a horizon-less total comes first)."""
    found = [r.value for r in records if r.metric_name == name]
    assert found, (name, [r.metric_name for r in records])
    return found[0]


FACADES = {
    "spot": (kez.MEquitySpotAdapter, spot),
    "equity_future": (kez.MEquityFutureAdapter, equity_future),
    "fund": (kez.MFundAdapter, fund),
    "commodity_future": (kez.MCommodityFutureAdapter, commodity_future),
}


def test_fund_facade_outlives_its_mfund():
    f = fund(nav=1.25, units=1000)
    facade = kez.MFundAdapter(f, "F1", "T1", "P1")
    del f
    gc.collect()
    assert value(facade.calculateValuationMetrics(), "PV") == 1250.0  # 1000 units x NAV 1.25
    assert (facade.getInstrumentId(), facade.getTradeId(), facade.getPortfolioKey()) == ("F1", "T1", "P1")
    assert facade.getProductType() == kez.ProductType_FUND


@pytest.mark.parametrize("kind", sorted(FACADES))
def test_product_and_curve_dropped_and_collected(kind):
    cls, make = FACADES[kind]
    product = make()
    facade = cls(product, "I", "T") if kind == "spot" else cls(product)
    curve = flat_curve(0.02)
    facade.setDiscountCurve(curve)
    before = list(facade.calculateValuationMetrics())
    del product, curve
    gc.collect()
    after = list(facade.calculateValuationMetrics())
    assert [(r.metric_name, r.value) for r in after] == [(r.metric_name, r.value) for r in before]
    facade.calculateRiskMetrics()


@pytest.mark.parametrize("cls, args, message", [
    (kez.MEquitySpotAdapter, (None, "I", "T"), "EquitySpot pointer is null"),
    (kez.MEquityFutureAdapter, (None,), "EquityFuture pointer is null"),
    (kez.MFundAdapter, (None,), "Fund pointer is null"),
    (kez.MCommodityFutureAdapter, (None,), "CommodityFuture pointer is null"),
    (kez.MWMProductAdapter, (None,), "MWMProductAdapter: fund_adapter parameter is null"),
])
def test_null_product_messages(cls, args, message):
    with pytest.raises(ValueError, match=f"^{message}$"):
        cls(*args)


def test_disposed_fund_counts_as_null():
    f = fund()
    f.Dispose()
    with pytest.raises(ValueError, match="^Fund pointer is null$"):
        kez.MFundAdapter(f)


@pytest.mark.parametrize("cls, wrong, args", [
    (kez.MFundAdapter, spot, ()),
    (kez.MEquitySpotAdapter, fund, ("I", "T")),
    (kez.MEquityFutureAdapter, commodity_future, ()),
])
def test_handle_of_another_class_is_a_type_error(cls, wrong, args):
    with pytest.raises(TypeError):
        cls(wrong().getHandler(), *args)


@pytest.mark.parametrize("cls, product", [
    (kez.MCommodityFutureAdapter, equity_future),  # the wrapper overload only
    (kez.MCommodityFutureAdapter, lambda: commodity_future().getHandler()),
    (kez.MWMProductAdapter, fund),
])
def test_wrong_product_class_is_refused_by_the_binding(cls, product):
    with pytest.raises(TypeError):
        cls(product())


def test_handle_builds_the_same_adapter_as_the_wrapper():
    f, s, e = fund(), spot(), equity_future()
    for by_object, by_handle in [(kez.MFundAdapter(f), kez.MFundAdapter(f.getHandler())),
                                 (kez.MEquitySpotAdapter(s, "I", "T"), kez.MEquitySpotAdapter(s.getHandler(), "I", "T")),
                                 (kez.MEquityFutureAdapter(e), kez.MEquityFutureAdapter(e.getHandler()))]:
        assert [(r.metric_name, r.value) for r in by_object.calculateValuationMetrics()] == \
            [(r.metric_name, r.value) for r in by_handle.calculateValuationMetrics()]


def test_identifier_defaults():
    with pytest.raises(TypeError):
        kez.MEquitySpotAdapter(spot())  # both identifiers are required
    s = kez.MEquitySpotAdapter(spot(), "I", "T")
    assert (s.getInstrumentId(), s.getTradeId(), s.getPortfolioKey()) == ("I", "T", "")
    for cls, make in [(kez.MFundAdapter, fund), (kez.MEquityFutureAdapter, equity_future),
                      (kez.MCommodityFutureAdapter, commodity_future)]:
        a = cls(make())
        assert (a.getInstrumentId(), a.getTradeId(), a.getPortfolioKey()) == ("", "", "")
        b = cls(make(), None, "T", None)
        assert (b.getInstrumentId(), b.getTradeId(), b.getPortfolioKey()) == ("", "T", "")


def test_successive_texts_come_back_whole():
    a = kez.MFundAdapter(fund(), "instrument-1", "trade-22", "P")
    first, second = a.getInstrumentId(), a.getTradeId()
    assert (first, second, a.getInstrumentId()) == ("instrument-1", "trade-22", "instrument-1")


@pytest.mark.parametrize("kind, maturity", [
    ("spot", ""), ("fund", ""), ("equity_future", DELIVERY), ("commodity_future", DELIVERY)])
def test_maturity_date(kind, maturity):
    cls, make = FACADES[kind]
    facade = cls(make(), "I", "T") if kind == "spot" else cls(make())
    assert facade.getMaturityDate() == maturity


@pytest.mark.parametrize("kind, changes", [
    ("spot", True), ("fund", True), ("equity_future", False), ("commodity_future", False)])
def test_set_portfolio_key(kind, changes):
    cls, make = FACADES[kind]
    facade = cls(make(), "I", "T", "P0")
    facade.setPortfolioKey("X")
    assert facade.getPortfolioKey() == ("X" if changes else "P0")
    if changes:
        facade.setPortfolioKey(None)
        assert facade.getPortfolioKey() == ""


@pytest.mark.parametrize("kind", ["equity_future", "commodity_future"])
def test_set_forward_curve_is_kept_without_effect(kind):
    cls, make = FACADES[kind]
    facade = cls(make())
    before = [(r.metric_name, r.value) for r in facade.calculateValuationMetrics()]
    for curve in (None, flat_curve(0.05), kez.MCalendar()):
        facade.setForwardCurve(curve)
    assert [(r.metric_name, r.value) for r in facade.calculateValuationMetrics()] == before


@pytest.mark.parametrize("method", ["calculateVaR", "calculateES", "calculatePFE"])
@pytest.mark.parametrize("horizon", ["10D", "not a period", None])
def test_spot_risk_methods_always_refuse(method, horizon):
    facade = kez.MEquitySpotAdapter(spot(), "I", "T")
    calculator = "EquityPFECalculator" if method == "calculatePFE" else "EquityVaRCalculator"
    text = (f"EquitySpotAdapter::{method} not implemented. Please implement {method} in EquitySpotAdapter "
            f"or use {calculator} directly.")
    with pytest.raises(RuntimeError) as raised:
        getattr(facade, method)(horizon)
    assert str(raised.value) == text
    with pytest.raises(RuntimeError):
        getattr(facade, method)(horizon, 0.99)


def test_previous_state_and_trade_info_defaults():
    s = kez.MEquitySpotAdapter(spot(), "I", "T")
    s.setPreviousState(100.0)
    s.setTradeInfo(50.0)
    assert value(s.calculateValuationMetrics(), "TRADE_PRICE") == 50.0
    f = kez.MFundAdapter(fund())
    with pytest.raises(TypeError):
        f.setPreviousState(100.0)  # three values required
    f.setPreviousState(1.2, 0.0, 0.0)
    with pytest.raises(AttributeError):
        kez.MCommodityFutureAdapter(commodity_future()).setPreviousState


def test_spot_inputs_reach_the_core():
    s = kez.MEquitySpotAdapter(spot(units=105, price=10.0, trade=0.0), "I", "T")
    # wp 0.10, wb 0.08, rb 0.02, rp = (1050 - 1000) / 1000 = 0.05: allocation (wp - wb) rb = 0.0004,
    # selection wb (rp - rb) = 0.0024.
    s.setSector("Bank")
    s.setPortfolioWeight(0.10)
    s.setBenchmarkData({"Bank": 0.08}, {"Bank": 0.02})
    s.setPreviousState(0.0, 0.0, 1000.0)
    records = s.calculateAttributionMetrics()
    assert value(records, "EQUITY_ALLOCATION_EFFECT") == pytest.approx(0.0004, abs=1e-15)
    assert value(records, "EQUITY_SELECTION_EFFECT") == pytest.approx(0.0024, abs=1e-15)
    s.setSpotPrice(12.0)
    assert (s.getSpotPrice(), s.getNotional(), s.getUnderlying()) == (12.0, 105.0, "600000")
    assert (s.isStock(), s.isIndex()) == (True, False)
    s.addClassification("region", "CN")
    s.addClassification(None, None)
    assert (s.getClassification("region"), s.getClassification("none")) == ("CN", "")


def test_fund_inputs_and_the_product_over_it():
    fa = kez.MFundAdapter(fund(nav=1.25, units=1000), "F1", "T1", "P1")
    wm = kez.MWMProductAdapter(fa)
    assert wm.getProductType() == kez.ProductType_WM_PRODUCT
    assert (wm.getInstrumentId(), wm.getTradeId(), wm.getPortfolioKey()) == ("F1", "T1", "P1")
    assert (wm.getMaturityDate(), wm.getNotional()) == ("", 1000.0)
    assert value(wm.calculateValuationMetrics(), "PV") == 1250.0
    fa.setNAV(1.05)
    assert value(wm.calculateValuationMetrics(), "PV") == pytest.approx(1050.0)
    assert (fa.isETF(), fa.isMutualFund()) == (True, False)
    fa.addClassification("style", "index")
    assert fa.getClassification("style") == "index"
    del fa
    gc.collect()
    assert value(wm.calculateValuationMetrics(), "PV") == pytest.approx(1050.0)


def test_curve_setter_forms():
    f = kez.MFundAdapter(fund())
    with pytest.raises(ValueError, match="^MYieldCurve pointer is null$"):
        f.setDiscountCurve(None)
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function "
                                        "'MFundAdapter_setDiscountCurve'"):
        f.setDiscountCurve(kez.MCalendar())
    s = kez.MEquitySpotAdapter(spot(), "I", "T")
    for method in ("setDiscountCurve", "setDividendCurve", "setFundingCurve"):
        with pytest.raises(ValueError, match="^MYieldCurve pointer is null$"):
            getattr(s, method)(None)
    c = kez.MCommodityFutureAdapter(commodity_future())
    with pytest.raises(ValueError, match="^MYieldCurve pointer is null$"):
        c.setConvenienceYieldCurve(None)
    c.setConvenienceYieldCurve(flat_curve(0.01))


def test_handlers():
    f = fund()
    a, b = kez.MFundAdapter(f), kez.MFundAdapter(f)
    assert int(a.getHandler()) != int(b.getHandler())
    assert a.getIUnifiedRepricingHandler() is not None
    assert not hasattr(kez.MWMProductAdapter(a), "getIUnifiedRepricingHandler")
