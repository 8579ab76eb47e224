"""Object forms of the FX swap's calendar and curves and of the futures' forward-curve setter."""
import pytest

import kez

from test_positions import commodity_future, equity_future


@pytest.fixture
def market():
    cny = kez.MCalendar("", "CNY", "[]")
    points = kez.MFXForwardPointsCurve("2025-01-15", '["1M","1Y","5Y"]', "[-100,-1000,-5000]", 7.1, 2,
                                       cny.getHandler(), "USD/CNY")
    curve = kez.MYieldCurve("2025-01-15", '["2026-01-15","2030-01-15"]', "[0.02,0.03]", 366, 1, 2)
    yield cny, points, curve
    cny.Dispose()


def test_swap_takes_calendar_and_curve_objects(market):
    cny, points, curve = market
    near, far = "2025-01-17", "2025-07-17"
    on_handles = kez.MFXSwap(points.getHandler(), 0, 0, "2025-01-15", near, far, 1, 1e6, cny.getHandler(), 0,
                             curve.getHandler(), curve.getHandler())
    on_objects = kez.MFXSwap(points, 0, 0, "2025-01-15", near, far, 1, 1e6, cny, 0, curve, curve)
    assert on_objects.GetForward() == on_handles.GetForward()
    assert on_objects.GetForward() == pytest.approx(points.FXForwardOutright(far), rel=1e-15)
    assert on_objects.PV() == on_handles.PV()
    none = kez.MFXSwap(points, 0, 0, "2025-01-15", near, far, 1, 1e6, None, 0, None, None)
    assert none.GetForward() == on_objects.GetForward()
    gone = kez.MCalendar("", "CNY", "[]")
    gone.Dispose()
    with pytest.raises((RuntimeError, ValueError)):
        kez.MFXSwap(points, 0, 0, "2025-01-15", near, far, 1, 1e6, gone, 0, None, None)


def test_futures_take_a_forward_curve_object():
    # A flat curve: the fair value at delivery under source 3 is its level.
    curve = kez.MForwardCurve("2025-01-15", '["2025-04-15","2025-10-12"]', "[103.0,103.0]", 0)
    for f in (equity_future(1, 3, 101.0), commodity_future(1, 3, 101.0)):
        f.setForwardCurve(curve)
        assert f.FairValue() == pytest.approx(103.0, abs=1e-12)
        f.setForwardCurve(None)
        assert f.FairValue() == pytest.approx(103.0, abs=1e-12)
    kept = equity_future(1, 3)
    kept.setForwardCurve(curve)
    del curve
    assert kept.FairValue() == pytest.approx(103.0, abs=1e-12)
