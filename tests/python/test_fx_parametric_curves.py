"""FX forward-points curves (parity functions, the points, outrights and cross forms, time options,
handles and sharing) and parametric curves, against hand values."""
import gc
import json
import math

import pytest

import kez
import kez_testhooks as hooks
from conftest import strip_location

F = kez.MFXForwardPointsCurve
REF = "2025-01-02"
TENORS = '["1M","3M","6M","1Y"]'


@pytest.fixture
def cal():
    calendar = kez.MCalendar("", "USD", '["2025/01/01","2025/01/20"]')
    yield calendar.getHandler()
    calendar.Dispose()


def points_curve(cal, points="[50,50,50,50]", spot=7.10, pair="USD/CNY"):
    return F(REF, TENORS, points, spot, 2, cal, pair)


def test_parity_functions_by_hand():
    # 90 days; USD on a 360-day basis, CNY on 365: 7 x ((1 + 0.02 x 90/365) / (1 + 0.05 x 90/360) - 1) x 10000.
    growth = (1 + 0.02 * 90 / 365) / (1 + 0.05 * 90 / 360)
    assert 7.0 * (growth - 1) * 1e4 == pytest.approx(-523.2538474548, abs=1e-9)
    assert F.ImpliedFwdPoints("USD/CNY", 0.05, 0.02, 7.0, REF, "2025-04-02") == pytest.approx(-523.2538474548,
                                                                                           abs=1e-9)
    forward = F.ImpliedForward("USD/CNY", 0.05, 0.02, 7.0, REF, "2025-04-02")
    assert forward == pytest.approx(6.947674615255, abs=1e-11)
    assert F.Forward2ImpliedBaseRate("USD/CNY", forward, 7.0, 0.02, REF, "2025-04-02") == pytest.approx(0.05)
    assert F.Forward2ImpliedTermRate("USDCNY", forward, 7.0, 0.05, REF, "2025-04-02") == pytest.approx(0.02)
    assert F.ImpliedForward("USD/CNY", 0.05, 0.02, 7.0, REF, REF) == 7.0
    assert F.ImpliedFwdPoints("USD/CNY", 0.05, 0.02, 7.0, REF, REF) == 0.0
    with pytest.raises(RuntimeError, match="Ccy String does not exist"):
        F.ImpliedForward("QQQ/CNY", 0.05, 0.02, 7.0, REF, "2025-04-02")


def test_points_outrights_and_cross(cal):
    curve = points_curve(cal)
    assert curve.FXForwardOutright("2025-06-02") == pytest.approx(7.105, abs=1e-12)
    assert curve.TOForwardPoint("2025-03-03", "2025-06-02") == pytest.approx(50.0, abs=1e-9)
    assert curve.GetSpot("ASK") == 7.10 and curve.GetSpot("XX") == 0.0
    assert curve.GetPair() == "USD/CNY"
    assert curve.GetReferenceDate() == REF
    for date in ("2025-01-20", "2025-03-15", "2025-09-30"):
        by_outrights = F(REF, json.dumps([7.10 + p / 10000 for p in (50, 50, 50, 50)]), TENORS, 2, cal, 7.10, 0.0)
        assert by_outrights.FXForwardOutright(date) == pytest.approx(curve.FXForwardOutright(date), abs=1e-9)
    flat = F(REF, "[7.1,7.1,7.1,7.1]", TENORS, 2, cal, 7.10, 0.0)
    assert flat.FXForwardPoints("2025-09-30") == pytest.approx(0.0, abs=1e-12)
    eur = points_curve(cal, "[0,0,0,0]", 1.10, "EUR/USD")
    jpy = points_curve(cal, "[0,0,0,0]", 150.0, "USD/JPY")
    cross = F(eur.getHandler(), jpy.getHandler(), None, None, "EUR/JPY")
    assert cross.GetSpot() == pytest.approx(165.0, rel=1e-14)
    with pytest.raises(RuntimeError) as error:
        curve.TOForwardPoint("2025-06-02", "2025-03-03")
    assert strip_location(error.value) == "End date should be later than start date!"


def test_calendar_handles(cal):
    with pytest.raises(RuntimeError) as error:
        F(REF, TENORS, "[50,50,50,50]", 7.1, 2, None, 0.0)
    assert strip_location(error.value) == "MFXForwardPointsCurve: calendar type error! Expected Calendar*"
    curve = points_curve(cal)
    with pytest.raises(RuntimeError, match="calendar type error"):
        F(REF, TENORS, "[50,50,50,50]", 7.1, 2, curve.getHandler(), "USD/CNY")
    with pytest.raises(RuntimeError) as error:
        F(curve.getHandler(), None)
    assert strip_location(error.value) == "MFXForwardPointsCurve cross: leg2 is null"
    own = curve.GetCalendar()
    assert hooks.issuedAddress(own) == hooks.issuedAddress(curve.GetCalendar())
    # The curve's calendar serves wherever a calendar handle is taken.
    again = points_curve(own)
    assert again.FXForwardOutright("2025-06-02") == curve.FXForwardOutright("2025-06-02")
    del curve
    gc.collect()
    with pytest.raises(RuntimeError):
        points_curve(own)


def test_sharing_and_empty_wrappers(cal):
    curve = points_curve(cal)
    expected = curve.FXForwardOutright("2025-06-02")
    borrowed = F(curve.getHandler())
    shared = kez.CreateFXForwardPointsCurveSharedPtr(curve)
    handle = kez.GetRawPointerFromFXForwardPointsCurveSharedPtr(shared)
    assert hooks.issuedAddress(handle) == hooks.issuedAddress(curve.getHandler())
    del curve
    gc.collect()
    assert borrowed.FXForwardOutright("2025-06-02") == expected
    assert F(shared).FXForwardOutright("2025-06-02") == expected
    empty = F()
    assert empty.getHandler() is None
    assert kez.CreateFXForwardPointsCurveSharedPtr(empty).empty()
    assert kez.GetRawPointerFromFXForwardPointsCurveSharedPtr(None) is None
    with pytest.raises(RuntimeError, match="^MFXForwardPointsCurve: null instance$"):
        empty.GetSpot()
    empty.assignFromSharedPtr(shared)
    assert empty.FXForwardOutright("2025-06-02") == expected
    assert empty.getInstance() is empty
    del borrowed, shared, empty
    gc.collect()
    with pytest.raises(RuntimeError, match="Invalid handler"):
        F(handle)


def test_implied_yield_curve_by_parity(cal):
    ref = "2025-01-02"
    points = points_curve(cal, "[50,100,150,300]")
    usd = kez.MYieldCurve(ref, '["2025-07-02","2026-01-02","2027-01-02","2030-01-02"]', "[0.04,0.04,0.04,0.04]",
                          366, 1, 2)
    cny = kez.MYieldCurve(points.getHandler(), usd.getHandler(), True, cal)
    # F / S = DF_base / DF_term at the pillars of the points.
    for date in ("2025-07-07", "2026-01-06"):
        ratio = points.FXForwardOutright(date) / points.GetSpot()
        assert cny.DiscountFactor(date) == pytest.approx(usd.DiscountFactor(date) / ratio, rel=2e-4)
    with pytest.raises(RuntimeError) as error:
        kez.MYieldCurve(points.getHandler(), points.getHandler(), True, cal)
    assert strip_location(error.value) == "MYieldCurve implied: yieldCurve type error"
    with pytest.raises(RuntimeError) as error:
        kez.MYieldCurve(points.getHandler(), usd.getHandler(), True, usd.getHandler())
    assert strip_location(error.value) == "MYieldCurve implied: calendar type error"


NS_DATES = '["2026-01-02","2027-01-04","2028-01-03","2030-01-02","2032-01-02","2035-01-02"]'
NS_RATES = "[0.03,0.033174284618383,0.035183532260776,0.03734522446321,0.038313490236263,0.038940068356002]"


def test_nelson_siegel_fit_by_hand():
    curve = kez.MParametricCurve(REF, NS_DATES, NS_RATES, 1, 1)
    assert json.loads(curve.Parameters()) == pytest.approx([0.04, -0.015, 0.01, 2.0], abs=1e-5)
    # Nelson-Siegel at t = 1642/365 with (0.04, -0.015, 0.01, 2): b0 + b1 g + b2 (g - e), g = (1 - e) / (t / tau).
    t = 1642 / 365
    e = math.exp(-t / 2.0)
    g = (1 - e) / (t / 2.0)
    zero = 0.04 - 0.015 * g + 0.01 * (g - e)
    assert zero == pytest.approx(0.03695683904, abs=1e-10)
    assert curve.ZeroRate("2029-07-02") == pytest.approx(zero, abs=1e-8)
    assert curve.DiscountFactor("2029-07-02") == pytest.approx(math.exp(-zero * t), abs=1e-8)
    assert curve.DiscountFactor("2029-07-02") == curve.DiscountFactor("2029-07-02", -1)
    assert curve.ZeroRate("2029-07-02", -1, False) == pytest.approx((math.exp(zero * t) - 1) / t, abs=1e-8)
    assert curve.getInstance() is curve
    handle = curve.getHandler()
    with pytest.raises(RuntimeError, match="registered as class kez::ParametricCurve"):
        kez.MYieldCurve(handle)


@pytest.mark.parametrize("dates, rates, model, message", [
    ('["2026-01-02","2027-01-04","2028-01-03"]', "[0.03,0.031,0.032]", 1, "node size <4!"),
    (NS_DATES, "[0.03,0.031,0.032,0.033]", 1, "maturity dates not same size with rates!"),
    (NS_DATES, NS_RATES, 7, "unknown ParametricCurveModel type!"),
    ('["2024-01-02","2027-01-04","2028-01-03","2030-01-02"]', "[0.03,0.031,0.032,0.033]", 1,
     "maturity dates need later than reference dates!"),
    ('["2027-01-04","2026-01-02","2028-01-03","2030-01-02"]', "[0.03,0.031,0.032,0.033]", 1,
     "maturity dates need to be in sequence!"),
])
def test_parametric_curve_refusals(dates, rates, model, message):
    with pytest.raises(RuntimeError) as error:
        kez.MParametricCurve(REF, dates, rates, model, 1)
    assert strip_location(error.value) == message
