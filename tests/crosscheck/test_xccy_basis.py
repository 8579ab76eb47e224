"""Cross-currency basis curves from FX forward points against a QuantLib FxSwapRateHelper bootstrap.

Settings that make the two coincide: reference date = spot date (QuantLib fixing days 0, no
calendar, unadjusted end dates given as day counts), the collateral curve is the base currency's
(isFxBaseCurrencyCollateralCurrency) flat continuous Act/365F curve, QuantLib's quote is the
outright minus spot (our points / scale factor). At every end date the solved curve's discount
factor is fixed by covered interest parity, DF_term = DF_base x spot / (spot + points / scale),
whatever either side interpolates between pillars.
"""
import datetime
import json
import math
import random

import pytest

kez = pytest.importorskip("kez")
ql = pytest.importorskip("QuantLib")

REF = datetime.date(2025, 1, 2)


def _case(seed):
    rng = random.Random(seed)
    spot = rng.choice([7.2, 1.08, 145.0, 0.65])
    base_rate = rng.uniform(-0.01, 0.06)
    days = sorted(rng.sample(range(7, 365 * 5), rng.randint(1, 20)))
    # Premium or discount term currency: points of either sign, a few percent of spot at most.
    slope = rng.uniform(-0.04, 0.04)
    scale = rng.choice([10000.0, 100.0, 1.0])
    points = [spot * slope * d / 365.0 * scale for d in days]
    return spot, base_rate, days, points, scale


def _kez_dfs(spot, base_rate, days, points, scale):
    ref = REF.isoformat()
    # Flat continuous zero rate (variable 1) on Act/365F (day counter 1).
    base = kez.MYieldCurve.fromJson(json.dumps({
        "m_referenceDate": ref, "m_dates": [ref, (REF + datetime.timedelta(days=3700)).isoformat()],
        "m_times": [0.0, 3700 / 365.0], "m_variables": [base_rate, base_rate], "m_dayCounter": 1,
        "m_interpolatedVariable": 1, "m_interpolationMethod": 2}))
    ends = [(REF + datetime.timedelta(days=d)).isoformat() for d in days]
    curve = kez.MXccyBasisCurve(ref, ref, json.dumps(ends), json.dumps(points), base, base, spot, scale, 1, 2)
    return [curve.DiscountFactor(e) for e in ends]


def _quantlib_dfs(spot, base_rate, days, points, scale):
    today = ql.Date(REF.day, REF.month, REF.year)
    ql.Settings.instance().evaluationDate = today
    collateral = ql.YieldTermStructureHandle(ql.FlatForward(today, base_rate, ql.Actual365Fixed(), ql.Continuous))
    helpers = [ql.FxSwapRateHelper(ql.QuoteHandle(ql.SimpleQuote(p / scale)), ql.QuoteHandle(ql.SimpleQuote(spot)),
                                   ql.Period(d, ql.Days), 0, ql.NullCalendar(), ql.Unadjusted, False, True, collateral)
               for d, p in zip(days, points)]
    curve = ql.PiecewiseLogLinearDiscount(today, helpers, ql.Actual365Fixed())
    return [curve.discount(today + d) for d in days]


@pytest.mark.parametrize("seed", range(50))
def test_forward_point_curve_matches_quantlib(seed):
    spot, base_rate, days, points, scale = _case(seed)
    ours = _kez_dfs(spot, base_rate, days, points, scale)
    theirs = _quantlib_dfs(spot, base_rate, days, points, scale)
    for d, p, a, b in zip(days, points, ours, theirs):
        parity = math.exp(-base_rate * d / 365.0) * spot / (spot + p / scale)
        assert a == pytest.approx(b, abs=1e-10), (seed, d)
        assert a == pytest.approx(parity, abs=1e-10), (seed, d)
