"""Round trips of market objects through their JSON text.

A curve read back from the text it wrote answers the same discount factors, to the bit, at random
dates: the text keeps every double exactly (shortest round-trip form). The flat simple-rate curve
is checked against its hand formula DF = 1 / (1 + r d / 365) (Act/365F, simple compounding), which
QuantLib's SimpleThenCompounded flat curve gives as well.
"""
import json
import math
import random

import pytest

kez = pytest.importorskip("kez")
ql = pytest.importorskip("QuantLib")


def _curve_text(rng, variable, method):
    pillars = rng.randint(1, 60)
    days = sorted(rng.sample(range(1, 365 * 30), pillars))
    times = [0.0] + [d / 365.0 for d in days]
    # A smooth random rate shape (negative rates included), so that every interpolation of it,
    # cubic splines of discount factors too, stays a valid curve.
    a, b, c = rng.uniform(-0.01, 0.05), rng.uniform(-0.02, 0.03), rng.uniform(1.0, 10.0)
    rates = [a + b * (1.0 - math.exp(-t / c)) for t in times]
    values = [math.exp(-r * t) for r, t in zip(rates, times)] if variable == 2 else rates
    return json.dumps({"m_referenceDate": "2025-01-02", "m_times": times, "m_variables": values,
                       "m_dates": [], "m_interpolatedVariable": variable,
                       "m_interpolationMethod": method, "m_dayCounter": 1})


@pytest.mark.parametrize("variable", [0, 1, -1, 2])
@pytest.mark.parametrize("method", [2, 4, 6, 8])
def test_yield_curve_round_trip_is_bit_identical(variable, method):
    if method == 4 and variable != 2:
        pytest.skip("log-linear interpolation is for discount factors")
    rng = random.Random(1000 * variable + method)
    for _ in range(12):
        original = kez.MYieldCurve.fromJson(_curve_text(rng, variable, method))
        back = kez.MYieldCurve.fromJson(original.toJson())
        for _ in range(100):
            t = rng.uniform(0.0, 40.0)
            assert back.DiscountFactor(t) == original.DiscountFactor(t)


def test_flat_simple_curve_matches_hand_formula_and_quantlib():
    text = json.dumps({"m_referenceDate": "2025-01-02", "m_times": [0.0, 1.0, 2.0],
                       "m_variables": [0.03, 0.03, 0.03], "m_interpolatedVariable": 0, "m_dayCounter": 1})
    curve = kez.MYieldCurve.fromJson(kez.MYieldCurve.fromJson(text).toJson())
    df = curve.DiscountFactor("2025-07-02")
    assert df == pytest.approx(1.0 / (1.0 + 0.03 * 181 / 365), abs=1e-15)
    assert df == pytest.approx(0.985341360041033, abs=1e-15)
    today = ql.Date(2, 1, 2025)
    flat = ql.FlatForward(today, 0.03, ql.Actual365Fixed(), ql.Simple, ql.Annual)
    assert df == pytest.approx(flat.discount(ql.Date(2, 7, 2025)), abs=1e-15)


def test_swap_and_forward_curves_round_trip():
    rng = random.Random(7)
    for _ in range(20):
        swap = kez.MSwapCurve.fromJson(_curve_text(rng, 1, 2))
        back = kez.MSwapCurve.fromJson(swap.toJson())
        assert back.DiscountFactor("2031-05-17") == swap.DiscountFactor("2031-05-17")
    forward = kez.MForwardCurve.fromJson(json.dumps({"m_referenceDate": "2025-01-01", "m_times": [0.5, 1.0],
                                                     "m_variables": [100.0, 101.5]}))
    assert json.loads(forward.toJson())["expiry_dates"] == ["2025-07-02", "2026-01-01"]
