"""A cap's, floor's, caplet's and floorlet's Price() is its PV: each caplet discounted on the curve from its
payment date, its forward from the same curve; the Spot Greeks are those of that PV on the payment
date's discount factor, the Fwd Greeks those of the undiscounted value.

Reference: a hand sum over the cap's own dates of N tau DF(pay) Black(F, K, sigma sqrt(T)), with
QuantLib's blackFormula, tau Act/360, T Act/365F to each period's start, F and DF from the curve."""
import datetime
import json
import math

import pytest
import QuantLib as ql

import kez

R = "2026-03-11"
CAL = kez.MCalendar()
K = [0.005, 0.01, 0.03, 0.05, 0.08]


def curve(dates, zeros):
    return kez.MYieldCurve(R, json.dumps(dates), json.dumps(zeros), 366, 1, 2)


def day(text):
    return datetime.date.fromisoformat(text.replace("/", "-"))


def hand_cap(cap, yc, strike, sigma, notional, kind=1):
    ref = day(R)
    total = 0.0
    for s, e in zip(json.loads(cap.ExpiryDates()), json.loads(cap.MaturityDates())):
        s, e = day(s), day(e)
        tau = (e - s).days / 360.0
        ds, de = yc.DiscountFactor(s.isoformat()), yc.DiscountFactor(e.isoformat())
        forward = (ds / de - 1.0) / tau
        t = (s - ref).days / 365.0
        option = ql.Option.Call if kind == 1 else ql.Option.Put
        total += notional * tau * de * ql.blackFormula(option, strike, forward, sigma * math.sqrt(t))
    return total


@pytest.fixture(scope="module")
def market():
    y = curve(["2026-06-11", "2028-03-13", "2036-03-11"], [0.03, 0.035, 0.04])
    strip = kez.MCapVolStripping(R, "2D", "2D", "3M", json.dumps(K), '["1Y","2Y","3Y","5Y","7Y","10Y"]',
                                 json.dumps([[0.25] * 6] * 5), y.getHandler(), y.getHandler(), CAL.getHandler(),
                                 0, 0, 0, 0, 2, 1, 0)
    return y, strip


@pytest.mark.parametrize("zeros, figure", [
    (None, 104348.24),                 # the strip's own curve
    ([0.10, 0.10], 443181.02),         # another curve: it projects and discounts
])
def test_cap_price_is_the_discounted_hand_sum(market, zeros, figure):
    y, strip = market
    yc = y if zeros is None else curve(["2026-06-11", "2036-03-11"], zeros)
    cap = kez.MCapFloor(1, R, "2026-03-13", "10Y", 4, 0.03, 0, False, yc, strip.getHandler(), 0, 0, 1e6, CAL)
    assert cap.Price() == pytest.approx(hand_cap(cap, yc, 0.03, 0.25, 1e6), rel=1e-9)
    assert cap.Price() == pytest.approx(figure, abs=0.02)


def test_floor_price_is_the_discounted_hand_sum(market):
    y, strip = market
    floor = kez.MCapFloor(0, R, "2026-03-13", "5Y", 4, 0.05, 0, False, y, strip.getHandler(), 0, 0, 1e6, CAL)
    assert floor.Price() == pytest.approx(hand_cap(floor, y, 0.05, 0.25, 1e6, kind=0), rel=1e-9)


def test_caplet_price_and_greeks_are_the_pvs(market):
    y, _ = market
    caplet = kez.MCapletFloorlet(R, y.getHandler(), 1, 0.03, 0.25, "2027-03-15", "2027-06-15", False, False, 0, 1e6)
    tau = 92 / 360.0
    ds, de = y.DiscountFactor("2027-03-15"), y.DiscountFactor("2027-06-15")
    forward = (ds / de - 1.0) / tau
    stdev = 0.25 * math.sqrt((day("2027-03-15") - day(R)).days / 365.0)
    expected = 1e6 * tau * de * ql.blackFormula(ql.Option.Call, 0.03, forward, stdev)
    assert caplet.Price() == pytest.approx(expected, rel=1e-9)
    assert caplet.Price() == pytest.approx(1635.57, abs=0.01)
    # The Spot Greeks on the payment date's discount factor, the Fwd Greeks undiscounted.
    assert caplet.SpotDelta() == pytest.approx(caplet.FwdDelta() * de, rel=1e-12)
    assert caplet.SpotGamma() == pytest.approx(caplet.FwdGamma() * de, rel=1e-12)
    assert caplet.SpotVega() == pytest.approx(caplet.FwdVega() * de, rel=1e-12)


def test_cap_on_the_strips_curve_reprices_a_flat_quote(market):
    # Flat 25 % quotes strip to flat 25 % caplet volatilities: the cap at a quoted strike and term is
    # the quote's Black price, discounted, on the cap's own dates.
    y, strip = market
    cap = kez.MCapFloor(1, R, "2026-03-13", "5Y", 4, 0.05, 0, False, y, strip.getHandler(), 0, 0, 1e6, CAL)
    assert cap.Price() == pytest.approx(hand_cap(cap, y, 0.05, 0.25, 1e6), rel=1e-9)
