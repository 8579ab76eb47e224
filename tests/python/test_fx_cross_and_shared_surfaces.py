"""Cross bid/ask FX surfaces built from two legs, the calendar a bid/ask surface hands out, and the
shared-pointer form of the one-sided surface. References: the cross quote of two legs with log-rate
correlation rho is sigma^2 = s1^2 + s2^2 - 2 s rho s1 s2 (s = 1 for a ratio of the legs, -1 for a
product), computed here from the legs' own answers; cross spots are the ratio or product of the legs'
quoted spots (bid of a ratio = bid1 / ask2 and so on)."""
import gc
import math
import threading

import pytest

import kez
from fx_market import ONE_YEAR, REF, TENORS, LABELS, Market, form3
from test_fx_bidask_classes import BidAskMarket

# A second leg on the same market with higher volatilities and a 0.004 bid/ask spread.
BID_2 = "0.12,0.01,0.003,0.02,0.01;0.13,0.012,0.004,0.025,0.012"
ASK_2 = "0.124,0.01,0.003,0.02,0.01;0.134,0.012,0.004,0.025,0.012"
RHO = 0.3
NULL_TEXT = "MFXVolSurface2: one or more M type pointers are null"


@pytest.fixture(scope="module")
def market():
    return BidAskMarket()


@pytest.fixture(scope="module")
def legs(market):
    first = market.surface()
    p, f, d = (o.getHandler() for o in market.objects())
    second = kez.MFXVolSurface2(REF, TENORS, LABELS, BID_2, ASK_2, p, f, d, 2, 0, market.calendar.getHandler(), 0, 0,
                                False, False, "1901-01-01", "USD/CNY", 2)
    return first, second


def cross(market, legs, inverted=(False, False), rho=RHO, **kw):
    first, second = legs
    return kez.MFXVolSurface2(REF, first, second, rho, inverted[0], inverted[1], market.calendar, 0, 1, 0, False, None,
                              0, **kw)


def closed_form(s1, s2, rho, inverted):
    s = 1.0 if inverted[0] == inverted[1] else -1.0
    return math.sqrt(s1 * s1 + s2 * s2 - 2.0 * s * rho * s1 * s2)


@pytest.mark.parametrize("inverted", [(False, False), (True, False), (False, True), (True, True)])
@pytest.mark.parametrize("side", ["BID", "ASK"])
def test_cross_quotes_follow_the_closed_form_of_the_legs(market, legs, inverted, side):
    x = cross(market, legs, inverted)
    first, second = legs
    for expiry in ("2025-04-15", ONE_YEAR):
        want = closed_form(first.GetATMVol(expiry, side), second.GetATMVol(expiry, side), RHO, inverted)
        assert x.GetATMVol(expiry, side) == pytest.approx(want, abs=1e-10)
    # Wing labels are read back through each surface's fitted smile, so they agree to the fit's accuracy.
    for label in ("10P", "25P", "25C", "10C"):
        want = closed_form(first.GetVolatility(label, ONE_YEAR, side), second.GetVolatility(label, ONE_YEAR, side), RHO,
                           inverted)
        assert x.GetVolatility(label, ONE_YEAR, side) == pytest.approx(want, abs=2e-5)


@pytest.mark.parametrize("inverted, bid, ask", [
    ((False, False), 7.095 / 7.105, 7.105 / 7.095),  # ratio: bid1 / ask2, ask1 / bid2
    ((False, True), 7.095 * 7.095, 7.105 * 7.105),  # product: bid1 * bid2, ask1 * ask2
])
def test_cross_spots_come_from_the_legs(market, legs, inverted, bid, ask):
    x = cross(market, legs, inverted)
    assert x.GetSpot("BID") == pytest.approx(bid, rel=1e-12)
    assert x.GetSpot("ASK") == pytest.approx(ask, rel=1e-12)
    assert x.GetReferenceDate() == REF


def test_cross_forms_agree_and_defaults_are_the_documented_ones(market, legs):
    first, second = legs
    by_objects = cross(market, legs)
    handles = (REF, first.getHandler(), second.getHandler(), RHO, False, False, market.calendar.getHandler(), 0, 1, 0,
               False, None, 0)
    by_handles = kez.MFXVolSurface2(*handles)
    spelled = kez.MFXVolSurface2(*handles, True, True, "1901-01-01", True, 0.0, 0.0, 10000.0, 1.0)
    market_class = kez.MMktVolSurface2(*handles)
    for s in (by_handles, spelled, market_class):
        for side in ("BID", "MID", "ASK"):
            assert s.GetVolatility(7.0, ONE_YEAR, side) == by_objects.GetVolatility(7.0, ONE_YEAR, side)
    # The cross's own handle is taken by checked consumers, including a further cross.
    again = kez.MFXVolSurface2(REF, by_objects.getHandler(), second.getHandler(), 0.0, False, False,
                               market.calendar.getHandler(), 0, 1, 0, False, None, 0)
    assert math.isfinite(again.GetATMVol(ONE_YEAR, "MID"))
    # External points replace the derived ones.
    external = kez.MFXVolSurface2(REF, first, second, RHO, False, False, market.calendar, 0, 1, 0, True,
                                  market.points, 0)
    assert external.GetSpot("BID") == 7.095


def test_cross_leg_dies_with_its_wrapper_but_the_cross_keeps_its_copy(market):
    first = market.surface()
    second = market.surface()
    x = kez.MFXVolSurface2(REF, first, second, RHO, False, False, market.calendar, 0, 1, 0, False, None, 0)
    want = x.GetATMVol(ONE_YEAR, "BID")
    stale = first.getHandler()
    first.Dispose()
    del second
    gc.collect()
    assert x.GetATMVol(ONE_YEAR, "BID") == want
    with pytest.raises(RuntimeError, match="mktVolSurface2_1 type error! Expected FXVolSurface2"):
        kez.MFXVolSurface2(REF, stale, x.getHandler(), RHO, False, False, market.calendar.getHandler(), 0, 1, 0, False,
                           None, 0)


def refusals(market, legs):
    first, second = legs
    cal, h1, h2, hc = market.calendar, first.getHandler(), second.getHandler(), market.calendar.getHandler()
    tail = (0, 1, 0)
    return [
        ((REF, None, second, RHO, False, False, cal, *tail, False, None, 0), ValueError, NULL_TEXT),
        ((REF, first, None, RHO, False, False, cal, *tail, False, None, 0), ValueError, NULL_TEXT),
        ((REF, first, second, RHO, False, False, None, *tail, False, None, 0), ValueError, NULL_TEXT),
        ((REF, first, second, RHO, False, False, cal, *tail, True, None, 0), ValueError, NULL_TEXT),
        ((REF, None, None, RHO, False, False, None, *tail, False, None, 0), ValueError, NULL_TEXT),
        ((REF, kez.MFXVolSurface2(), second, RHO, False, False, cal, *tail, False, None, 0), ValueError,
         "mktVolSurface2_1\\) getHandler\\(\\) returned null"),
        ((REF, first, kez.MFXVolSurface2(), RHO, False, False, cal, *tail, False, None, 0), ValueError,
         "mktVolSurface2_2\\) getHandler\\(\\) returned null"),
        ((REF, hc, h2, RHO, False, False, hc, *tail, False, None, 0), RuntimeError,
         "mktVolSurface2_1 type error! Expected FXVolSurface2"),
        ((REF, h1, hc, RHO, False, False, hc, *tail, False, None, 0), RuntimeError,
         "mktVolSurface2_2 type error! Expected FXVolSurface2"),
        ((REF, h1, h2, RHO, False, False, h1, *tail, False, None, 0), RuntimeError,
         "calendar type error! Expected Calendar"),
        ((REF, h1, h2, RHO, False, False, hc, *tail, True, market.foreign.getHandler(), 0), RuntimeError,
         "externalForwardPointCurve2 type error! Expected FXForwardPointsCurve2"),
        ((None, first, second, RHO, False, False, cal, *tail, False, None, 0), ValueError, "referenceDate"),
        ((REF, first, second, RHO, False, False, cal, *tail, False, None, 0, True, True, None), ValueError, "spotDate"),
        ((REF, first, second, math.nan, False, False, cal, *tail, False, None, 0), ValueError, "correlation"),
        ((REF, first, second, 1.5, False, False, cal, *tail, False, None, 0), ValueError, "correlation"),
        (("2025-03-15", first, second, RHO, False, False, cal, *tail, False, None, 0), RuntimeError,
         "Reference Date of two surface not same"),
    ]


def test_cross_refuses_missing_empty_and_mistyped_inputs(market, legs):
    for args, error, text in refusals(market, legs):
        with pytest.raises(error, match=text):
            kez.MFXVolSurface2(*args)
    # The market class takes handles only: a wrapper object is not a recorded surface handle.
    first, second = legs
    with pytest.raises(RuntimeError, match="mktVolSurface2_1 type error"):
        kez.MMktVolSurface2(REF, first, second, RHO, False, False, market.calendar.getHandler(), 0, 1, 0, False, None, 0)
    with pytest.raises(ValueError, match=NULL_TEXT):
        kez.MMktVolSurface2(REF, None, None, RHO, False, False, None, 0, 1, 0, False, None, 0)


def test_get_calendar_hands_out_an_owned_copy(market, legs):
    surface = market.surface()
    calendar = surface.GetCalendar()
    assert isinstance(calendar, kez.MCalendar)
    codes = calendar.GetCalendarCodes()
    assert "Added" in codes.split(",")
    surface.Dispose()
    del surface
    gc.collect()
    assert calendar.GetCalendarCodes() == codes
    # The copy is a checked calendar: a further surface takes its handle.
    first, second = legs
    x = kez.MFXVolSurface2(REF, first, second, RHO, False, False, calendar, 0, 1, 0, False, None, 0)
    assert x.GetSpotDate() == "2025-01-17"
    with pytest.raises(RuntimeError, match="MFXVolSurface2: null instance"):
        kez.MFXVolSurface2().GetCalendar()


def test_one_sided_surface_shares_through_its_pointer():
    original = form3(Market())
    pointer = kez.CreateFXVolSurfaceSharedPtr(original)
    assert not pointer.empty() and pointer.use_count() == 2
    shared = kez.MFXVolSurface(pointer)
    want = original.GetVolatility(7.0, ONE_YEAR)
    assert want == pytest.approx(0.1010500209, abs=1e-9)
    assert shared.GetVolatility(7.0, ONE_YEAR) == want
    assert shared.getHandler() == original.getHandler()
    original.Dispose()
    original.Dispose()
    assert shared.GetVolatility(7.0, ONE_YEAR) == want
    with pytest.raises(RuntimeError, match="MFXVolSurface: null instance"):
        original.GetVolatility(7.0, ONE_YEAR)
    rebound = kez.MFXVolSurface()
    rebound.assignFromSharedPtr(kez.CreateFXVolSurfaceSharedPtr(shared))
    assert rebound.GetStrike("ATM", ONE_YEAR) == pytest.approx(6.9548771863, abs=1e-8)
    handle = rebound.getHandler()
    rebound.assignFromSharedPtr(kez.FXVolSurfaceSharedPtr())
    assert rebound.getHandler() is None
    with pytest.raises(RuntimeError, match="MFXVolSurface: null instance"):
        rebound.GetSpot()
    # The surface lives while `shared` holds it, and its handle goes with it.
    assert kez.MFXVolSurface(handle).GetSpot() == 7.10
    del shared, pointer
    gc.collect()
    with pytest.raises(RuntimeError):
        kez.MFXVolSurface(handle)


def test_one_sided_pointer_forms_refuse_none_and_foreign_objects(legs):
    assert kez.CreateFXVolSurfaceSharedPtr(None).empty()
    assert kez.CreateFXVolSurfaceSharedPtr(kez.MFXVolSurface()).empty()
    with pytest.raises(RuntimeError, match="MFXVolSurface: null instance"):
        kez.MFXVolSurface(kez.FXVolSurfaceSharedPtr()).GetSpot()
    with pytest.raises(ValueError, match="invalid null reference"):
        kez.MFXVolSurface().assignFromSharedPtr(None)
    with pytest.raises(TypeError):
        kez.CreateFXVolSurfaceSharedPtr(legs[0])


def test_cross_built_while_a_thread_rebinds_its_leg_takes_the_old_or_new_leg(market, legs):
    first, second = legs
    leg = market.surface()
    pointers = [kez.CreateFXVolSurface2SharedPtr(first), kez.CreateFXVolSurface2SharedPtr(second)]
    answers = {closed_form(s.GetATMVol(ONE_YEAR, "BID"), second.GetATMVol(ONE_YEAR, "BID"), RHO, (False, False))
               for s in (first, second)}
    stop = threading.Event()

    def rebind():
        k = 0
        while not stop.is_set():
            leg.assignFromSharedPtr(pointers[k % 2])
            k += 1

    worker = threading.Thread(target=rebind)
    worker.start()
    try:
        for _ in range(40):
            x = kez.MFXVolSurface2(REF, leg, second, RHO, False, False, market.calendar, 0, 1, 0, False, None, 0)
            got = x.GetATMVol(ONE_YEAR, "BID")
            assert any(abs(got - want) < 1e-10 for want in answers)
    finally:
        stop.set()
        worker.join()
