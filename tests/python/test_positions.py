"""The Python equity-future, commodity-future, equity-spot and fund positions, the total-return-swap
underlying over them and the swap form that takes one: figures by hand, codes, handles, and the
ownership of the curves and positions they are given."""
import gc
import math

import pytest

import kez
from conftest import strip_location
from rates_market import flat_curve

REF, DELIVERY, SETTLEMENT = "2025-01-15", "2025-07-15", "2025-07-17"
T, TS = 181 / 365, 183 / 365


def equity_future(direction=1, source=2, market=0.0, *rest):
    return kez.MEquityFuture("000300", "IF2507", 10, 300, direction, REF, DELIVERY, SETTLEMENT, 100.0, 100.5, market,
                             source, *rest)


def commodity_future(direction=1, source=2, market=0.0):
    return kez.MCommodityFuture("CU", "CU2507", 4, 5, direction, REF, DELIVERY, SETTLEMENT, 70000.0, 69000.0, market,
                                source)


def test_equity_future_figures():
    f = equity_future()
    f.setFundingRate(0.03)
    f.setDividendYield(0.01)
    assert f.FairValue() == pytest.approx(100.9967152674, abs=1e-10)
    assert f.Price() == pytest.approx(1490.145802, abs=1e-6)
    assert f.Theta() == pytest.approx(16.602200, abs=1e-6)
    assert f.DV01_Dividend() == pytest.approx(-15.024991, abs=1e-6)
    assert f.DV01_Funding() == pytest.approx(15.024991, abs=1e-6)
    assert f.DV01_Discounting() == pytest.approx(-0.074711, abs=1e-6)
    assert (f.Delta(), f.getNotional(), f.getDirection()) == (3000.0, 3000.0, 1)
    assert (f.getUnderlying(), f.getContractSpec()) == ("000300", "IF2507")
    assert (f.getReferenceDate(), f.getDeliveryDate(), f.getSettlementDate()) == (REF, DELIVERY, SETTLEMENT)


def test_futures_on_curves_by_hand():
    f = equity_future()
    f.setDiscountCurve(flat_curve(0.02))
    funding = flat_curve(0.03)
    f.setFundingCurve(funding.getHandler())  # by handle: the curve is shared all the same
    f.setDividendCurve(flat_curve(0.01))
    del funding
    forward, discount = 100.0 * math.exp(0.02 * T), math.exp(-0.02 * TS)
    gc.collect()  # the curve objects passed in are gone: the position holds the curves
    assert f.FairValue() == pytest.approx(forward, rel=1e-12)
    assert f.Price() == pytest.approx(3000 * (forward - 100.5) * discount, rel=1e-12)
    assert f.Theta() == pytest.approx(3000 * 0.02 * forward * discount / 365, rel=1e-12)
    c = commodity_future()
    c.setDiscountCurve(flat_curve(0.04))
    c.setConvenienceYieldCurve(flat_curve(0.01))
    forward, discount = 70000.0 * math.exp(0.03 * T), math.exp(-0.04 * TS)
    gc.collect()
    assert c.FairValue() == pytest.approx(forward, rel=1e-12)
    assert c.Price() == pytest.approx(20 * (forward - 69000.0) * discount, rel=1e-12)
    assert c.DV01_ConvenienceYield() == pytest.approx(-1e-4 * T * forward * 20 * discount, rel=1e-12)


def test_market_source_and_defaults():
    f = kez.MEquityFuture("000300", "IF2507", 10, 300, 1, REF, DELIVERY, SETTLEMENT, 100.0, 100.5, 101.0)
    assert (f.Price(), f.Basis(), f.Theta()) == (1500.0, 0.0, 0.0)
    f.setMarketPrice(102.0)
    assert f.Price() == 4500.0


@pytest.mark.parametrize("direction", [1, 0, -1, 2])
def test_only_direction_one_is_long(direction):
    sign = 1 if direction == 1 else -1
    assert equity_future(direction, 1, 101.0).Price() == sign * 1500.0
    assert commodity_future(direction).getDirection() == sign
    assert kez.MEquitySpot("600000", 10, direction, REF, 5.0).Price() == sign * 50.0
    if direction in (1, -1):  # a fund takes only its listed codes (test_fund_refuses_bad_quantity_and_direction)
        assert kez.MFund("510300", 1, 10, direction, REF, 2.0).getDirection() == sign


@pytest.mark.parametrize("code, stock", [("600000", True), ("600519", True), ("00700", False), ("60000A", False),
                                         ("00001", False), ("0000001", False), ("", False), ("６00000", False)])
def test_stock_codes(code, stock):
    spot = kez.MEquitySpot(code, 1, 1, REF, 1.0)
    assert (spot.isStock(), spot.isIndex()) == (stock, not stock)


def test_equity_spot_figures_and_dates():
    spot = kez.MEquitySpot("600519", 200, 1, "2024-01-05", 1500.0, 1400.0, kez.MCalendar(), 1)
    assert (spot.Price(), spot.FairValue(), spot.Delta()) == (300000.0, 300000.0, 200.0)
    assert spot.DV01_Dividend() == pytest.approx(-30.0)
    assert spot.DV01_Funding() == pytest.approx(30.0)
    assert spot.DV01_Discounting() == 0.0
    assert spot.getReferenceDate() == "2024-01-05"
    assert kez.MEquitySpot("600519", 1, 1, "", 1.0).getReferenceDate() == ""


@pytest.mark.parametrize("method, market, trade, fair, price", [
    (1, 1.2, 1.0, 1.1, 100.0),
    (2, 1.2, 1.0, 1.2, 200.0),
    (2, 0.0, 0.0, 1.1, 1100.0),
    (3, 1.2, 0.0, 1.2, 1200.0),  # any method but 1 is the market price
])
def test_fund_values(method, market, trade, fair, price):
    fund = kez.MFund("510300", 1, 1000, 1, REF, 1.1, trade, market, method)
    assert fund.FairValue() == pytest.approx(fair, abs=1e-12)
    assert fund.Price() == pytest.approx(price, abs=1e-9)


def test_fund_codes_texts_and_dispose():
    fund = kez.MFund("F" * 20, 7, 1000, 1, "2024-01-05", 1.1, 0.0, 0.0, 9)
    assert (fund.getFundType(), fund.getPricingMethod(), fund.isETF(), fund.isMutualFund()) == (2, 2, False, True)
    assert fund.getFundCode() == "F" * 15
    assert fund.getReferenceDate() == "2024/01/05"
    handle = fund.getHandler()
    fund.Dispose()
    assert (fund.getFundCode(), fund.getReferenceDate(), fund.getNAV(), fund.getDirection(), fund.isETF()) == \
        (None, None, 0.0, 0, False)
    assert fund.getHandler() is None
    for call in (fund.Price, fund.FairValue, fund.Delta, lambda: fund.setNAV(1.0)):
        with pytest.raises(ValueError, match="the fund was disposed"):
            call()
    # The fund's handle went with it.
    with pytest.raises(RuntimeError):
        kez.MEquitySpot("600519", 1, 1, REF, 1.0).setDiscountCurve(handle)
    fund.Dispose()


@pytest.mark.parametrize("make, setters", [
    (equity_future, ["setDiscountCurve", "setDividendCurve", "setFundingCurve"]),
    (commodity_future, ["setDiscountCurve", "setConvenienceYieldCurve"]),
    (lambda: kez.MEquitySpot("600519", 1, 1, REF, 1.0), ["setDiscountCurve", "setDividendCurve", "setFundingCurve"]),
    (lambda: kez.MFund("510300", 1, 1, 1, REF, 1.0), ["setDiscountCurve"]),
])
def test_curve_setters_refuse_other_handles(make, setters):
    position = make()
    cls = type(position).__name__
    for name in setters:
        setter = getattr(position, name)
        setter(None)  # nothing happens
        for wrong in (position.getHandler(), kez.MCalendar().getHandler()):
            with pytest.raises(RuntimeError) as error:
                setter(wrong)
            assert strip_location(error.value) == f"{cls}::{name}: curve type error! Expected YieldCurve*"
        curve = flat_curve(0.01)
        setter(curve.getHandler())
    if hasattr(position, "setForwardCurve"):
        position.setForwardCurve(None)
        with pytest.raises(RuntimeError) as error:
            position.setForwardCurve(curve.getHandler())
        assert strip_location(error.value) == f"{cls}::setForwardCurve: curve type error! Expected ForwardCurve*"


def test_a_refused_curve_keeps_the_earlier_one():
    f = equity_future()
    f.setFundingCurve(flat_curve(0.03))
    before = f.FairValue()
    with pytest.raises(RuntimeError):
        f.setFundingCurve(f.getHandler())
    assert f.FairValue() == before == pytest.approx(100 * math.exp(0.03 * T))


def test_calendar_handles_are_checked():
    calendar = kez.MCalendar()
    assert equity_future(1, 2, 0.0, calendar.getHandler(), 1).FairValue() == 100.0
    curve = flat_curve()
    with pytest.raises(RuntimeError) as error:
        equity_future(1, 2, 0.0, curve.getHandler(), 1)
    assert strip_location(error.value) == "MEquityFuture: calendar type error! Expected Calendar*"
    with pytest.raises(RuntimeError, match="MFund: calendar type error"):
        kez.MFund("510300", 1, 1, 1, REF, 1.0, 0.0, 0.0, 1, curve.getHandler())


@pytest.mark.parametrize("build, error", [
    (lambda: kez.MEquitySpot("600519", 1, 1, None, 1.0), TypeError),
    (lambda: kez.MEquitySpot(None, 1, 1, REF, 1.0), ValueError),
    (lambda: kez.MEquitySpot("600519", 1, 1, "2025-13-45", 1.0), RuntimeError),
    (lambda: kez.MEquitySpot("600519", 1, 1, REF, 1.0, 0.0, None, 99), RuntimeError),
    (lambda: kez.MEquitySpot("600519", 1, 1, REF, "1.0"), TypeError),
    (lambda: kez.MFund("510300", 1, 1, 1, REF, 1.0, 0.0, 0.0, 1, None, 1, 5), TypeError),
])
def test_bad_input_raises(build, error):
    with pytest.raises(error):
        build()


def test_nan_in_nan_out():
    f = equity_future()
    f.setFundingRate(float("nan"))
    assert math.isnan(f.FairValue()) and math.isnan(f.Price())
    assert math.isnan(kez.MFund("510300", 1, 1, 1, REF, 1.0, 0.0, float("nan"), 2).FairValue())


def test_underlying_wrapper():
    spot = kez.MEquitySpot("600519", 1, 1, REF, 12.5)
    wrapper = kez.MTRSUnderlyingWrapper(spot)
    assert (wrapper.getCurrentPrice(), wrapper.getUnderlyingId(), wrapper.getKind()) == (12.5, "600519", 0)
    spot.setSpotPrice(13.0)
    assert wrapper.getCurrentPrice() == 13.0
    del spot
    gc.collect()
    assert wrapper.getCurrentPrice() == 13.0  # it shares the position
    fund = kez.MFund("X" * 20, 1, 1, 1, REF, 1.0, 0.0, 1.25)
    assert (kez.MTRSUnderlyingWrapper(fund).getUnderlyingId(), kez.MTRSUnderlyingWrapper(fund).getCurrentPrice()) == \
        ("X" * 20, 1.25)
    future = kez.MCommodityFuture("CU", "2507", 1, 5, 1, REF, DELIVERY, SETTLEMENT, 80.0, 79.0, 0.0)
    assert (kez.MTRSUnderlyingWrapper(future).getCurrentPrice(), kez.MTRSUnderlyingWrapper(future).getUnderlyingId()) \
        == (80.0, "CU_2507")
    future.setMarketPrice(81.0)
    assert kez.MTRSUnderlyingWrapper(future).getCurrentPrice() == 81.0
    empty = kez.MTRSUnderlyingWrapper(None)
    assert (empty.getCurrentPrice(), empty.getUnderlyingId()) == (0.0, "")
    fund.Dispose()
    assert (kez.MTRSUnderlyingWrapper(fund).getCurrentPrice(), kez.MTRSUnderlyingWrapper(fund).getUnderlyingId()) == \
        (0.0, "")


def trs(*underlying):
    return kez.MTotalReturnSwap("2025/01/15", "2026/01/15", 1e6, None, 10.0, None, 0.0, 1, "3M", None, 1, *underlying)


def test_swap_on_a_position_starts_at_its_price():
    discount, funding = flat_curve(0.02), flat_curve(0.03)
    plain = trs()
    plain.setFundingLegType(1, 0.0)
    assert plain.Price(discount, funding) == 0.0  # no price return, no funding
    on_spot = trs(kez.MEquitySpot("600519", 1, 1, REF, 12.5), "EQUITY")
    on_spot.setFundingLegType(1, 0.0)
    # The performance leg starts at a 25 % gain on the notional, paid at the end.
    expected = 0.25 * 1e6 * discount.DiscountFactor("2026-01-15")
    assert on_spot.Price(discount, funding) == pytest.approx(expected, rel=1e-6)
    for underlying, kind in [(kez.MFund("510300", 1, 1, 1, REF, 1.0), "fund"),  # market price 0: argument 5
                             (kez.MEquitySpot("600519", 1, 1, REF, 12.5), "stock"),  # unknown kind: ignored
                             (kez.MEquitySpot("600519", 1, 1, REF, 12.5), ""),
                             (kez.MEquitySpot("600519", 1, 1, REF, 12.5), None),
                             (None, "EQUITY")]:
        swap = trs(underlying, kind)
        swap.setFundingLegType(1, 0.0)
        assert swap.Price(discount, funding) == 0.0


@pytest.mark.parametrize("underlying, kind, cls", [
    (lambda: kez.MFund("510300", 1, 1, 1, REF, 1.0), "EquitySpot", "MEquitySpot"),
    (lambda: kez.MEquitySpot("600519", 1, 1, REF, 1.0), "Fund", "MFund"),
    (lambda: kez.MEquitySpot("600519", 1, 1, REF, 1.0), "commodity", "MCommodityFuture"),
    (lambda: flat_curve(), "EQUITY", "MEquitySpot"),
])
def test_swap_refuses_an_underlying_of_another_kind(underlying, kind, cls):
    with pytest.raises(TypeError) as error:
        trs(underlying(), kind)
    assert str(error.value) == f"underlying is not an {cls}"


def test_swap_kind_must_be_text():
    with pytest.raises(TypeError):
        trs(kez.MEquitySpot("600519", 1, 1, REF, 1.0), 5)
    with pytest.raises(TypeError):
        kez.MTotalReturnSwap("2025/01/15", "2026/01/15", 1e6, None, 10.0, None, 0.0, 1, "3M", None, 1, None)


def test_handles_are_recorded_tokens():
    f = equity_future()
    assert f.getHandler() is not None
    assert int(f.getHandler()) == int(f.getHandler())


def test_forward_curve_source():
    """Source 3 reads the forward curve at delivery (linear in days between 2025-04-15 and 2025-10-12:
    102 + 2 x 91 / 180); the position keeps its own copy, so releasing the curve changes nothing."""
    import kez_testhooks as hooks

    handle = hooks.forwardCurveHandle(REF, ["2025-04-15", "2025-10-12"], [102.0, 104.0])
    for make in (lambda: equity_future(1, 3, 101.0), lambda: commodity_future(1, 3, 101.0)):
        f = make()
        carry = f.FairValue()
        f.setForwardCurve(handle)
        assert f.FairValue() == pytest.approx(102.0 + 2.0 * 91 / 180, abs=1e-12)
        assert f.Basis() == pytest.approx(101.0 - f.FairValue(), abs=1e-12)
        f.setForwardCurve(None)
        assert f.FairValue() == pytest.approx(102.0 + 2.0 * 91 / 180, abs=1e-12)
        assert carry != f.FairValue()
    kept = equity_future(1, 3)
    kept.setForwardCurve(handle)
    hooks.releaseForwardCurve(handle)
    assert kept.FairValue() == pytest.approx(102.0 + 2.0 * 91 / 180, abs=1e-12)
    with pytest.raises(RuntimeError, match="Expected ForwardCurve"):
        equity_future().setForwardCurve(handle)  # stale now
    assert equity_future(1, 2).FairValue() == 100.0
