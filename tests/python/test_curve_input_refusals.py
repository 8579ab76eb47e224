"""NaN in gives NaN out of the bond-spread and credit curves' zero rates, and an FX forward-points
curve refuses a spot that is not a positive number (and a scale factor that is not a number) when it
is built, naming it, instead of building curves that answer finite rates from it."""
import json
import math

import pytest

import kez

REF = "2025-01-15"
NAN, INF = float("nan"), float("inf")


@pytest.fixture(scope="module")
def market():
    cal = kez.MCalendar("", "CNY", "[]")
    curve = kez.MYieldCurve(REF, '["1Y","5Y","10Y"]', "[0.02,0.025,0.03]", 2, cal, 1, "")
    bond = kez.MBondCurve(REF, "[1,2,5]", 0, 2, None, 6, "[0.028,0.03,0.031]", "[]", "[]")
    spread = kez.MBondSpreadCurve(curve.getHandler(), REF, bond.getHandler())
    credit = kez.MCreditCurve(REF, json.dumps({f"{k}Y": 100.0 for k in range(1, 6)}), curve, 0.4, 3, 2)
    yield {"cal": cal, "curve": curve, "spread": spread, "credit": credit}
    cal.Dispose()


# Before: ZeroRate(nan) answered 0.028 (the spread curve's first bond-curve rate) and 0.02 (the
# credit curve's first discount rate), while DiscountFactor(nan) was NaN.
@pytest.mark.parametrize("name, query", [
    ("bond spread curve zero rate", lambda m: m["spread"].ZeroRate(NAN)),
    ("bond spread curve discount factor", lambda m: m["spread"].DiscountFactor(NAN)),
    ("credit curve zero rate", lambda m: m["credit"].ZeroRate(NAN)),
    ("credit curve discount factor", lambda m: m["credit"].DiscountFactor(NAN)),
])
def test_nan_time_gives_nan(market, name, query):
    assert math.isnan(query(market))


def points_curve(cal, spot, scale=0.0):
    return kez.MFXForwardPointsCurve(REF, '["1M","1Y"]', "[-100,-1000]", spot, 2, cal.getHandler(), "USD/CNY", scale)


def outright_curve(cal, spot, scale=0.0):
    return kez.MFXForwardPointsCurve(REF, "[7.09,7.0]", '["1M","1Y"]', 2, cal.getHandler(), spot, scale)


# Before: each of these spots built a curve whose implied yield curves answered finite rates.
@pytest.mark.parametrize("build", [points_curve, outright_curve], ids=["points", "outrights"])
@pytest.mark.parametrize("spot", [NAN, INF, -INF, 0.0, -7.1])
def test_a_spot_that_is_not_a_positive_number_is_refused(market, build, spot):
    with pytest.raises(RuntimeError, match="spot must be a finite number above 0"):
        build(market["cal"], spot)


@pytest.mark.parametrize("scale", [NAN, INF, -10000.0])
def test_a_scale_factor_that_is_not_a_number_or_negative_is_refused(market, scale):
    with pytest.raises(RuntimeError, match="scaleFactor must be a finite number"):
        points_curve(market["cal"], 7.1, scale)


def test_a_cross_takes_the_legs_spot_for_one_not_above_0_but_refuses_nan(market):
    cal = market["cal"]
    leg1 = points_curve(cal, 7.1)
    leg2 = kez.MFXForwardPointsCurve(REF, '["1M","1Y"]', "[-10,-100]", 1.1, 2, cal.getHandler(), "EUR/USD", 0.0)
    implied = kez.MFXForwardPointsCurve(leg1.getHandler(), leg2.getHandler(), cal.getHandler(), REF, "EUR/CNY",
                                        0.0, 0.0)
    # EUR/CNY = EUR/USD x USD/CNY at spot.
    assert implied.GetSpot() == pytest.approx(1.1 * 7.1, rel=1e-12)
    with pytest.raises(RuntimeError, match="spot must be a finite number"):
        kez.MFXForwardPointsCurve(leg1.getHandler(), leg2.getHandler(), cal.getHandler(), REF, "EUR/CNY", 0.0, NAN)


def test_a_good_spot_still_builds(market):
    curve = points_curve(market["cal"], 7.1)
    assert curve.GetSpot() == 7.1
    # Between the 1M (-100) and 1Y (-1000) points, a point being 1/10000 of the rate for USD/CNY.
    assert 7.1 - 1000 / 10000 < curve.FXForwardOutright("2026-01-15") < 7.1 - 100 / 10000


# A wrong object where a yield curve goes was told to use MCalendar.getHandler(), whatever was
# expected; the refusal names the class that holds the handle wanted.
@pytest.mark.parametrize("given", [lambda: kez.MCalendar(), lambda: kez.MForwardCurve(
    "2025-09-17", '["2026-03-17"]', "[79100.0]", 2)])
def test_a_wrong_handle_is_told_the_class_expected(given):
    with pytest.raises(RuntimeError) as raised:
        kez.MCreditCurve("2025-09-17", '{"1Y": 80.0, "5Y": 120.0}', given())
    text = str(raised.value)
    assert "Pass MYieldCurve.getHandler()" in text and "MCalendar.getHandler" not in text
