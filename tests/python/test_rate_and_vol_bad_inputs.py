"""Inputs that priced or read as a number where they mean nothing: each raises ValueError naming what
is wrong (before, each gave the figure noted in its row)."""
import json
import math

import pytest

import kez

R = "2025-06-16"
INF, NAN = float("inf"), float("nan")


def _period(text):
    return kez.MCalendar().AddPeriod("2025-12-24", text, 0, False)


def _cap_strip(strikes):
    from rates_market import calendar, flat_curve, stripping
    curve, cal = flat_curve(), calendar()
    return stripping(curve, cal, strikes=strikes)


def _swaption(expiry):
    # A 5Y payer at 3 % starting 2026-06-18 on a swap curve near 4 %.
    cal = kez.MCalendar("", "USD", "[]")
    curve = kez.MSwapCurve(R, 0, 2, 1, 1, 1, cal, 0, json.dumps(["2025-06-18"] * 4),
                           '["2026-06-18","2027-06-18","2030-06-18","2035-06-18"]', "[0.04,0.04,0.04,0.04]",
                           "[4,4,4,4]", "[4,4,4,4]", "", "")
    h, convention = curve.getHandler(), kez.MRateConvention("SOFR")
    swap = kez.MVanillaSwap(R, "2026-06-18", "5Y", -1, convention.getHandler(), 0.03, 1e6, -1, -1, h, h, h,
                            cal.getHandler(), False)
    option = kez.MBlack76Swaption(swap, expiry, 0.25, R, 0, -1, 0.03, 0, 1e6, curve, curve)
    option._kept = (cal, curve, swap, convention)
    return option


@pytest.mark.parametrize("make,named", [
    # '2026-12-24' and '2026-02-24': the fraction dropped.
    (lambda: _period("1.5Y"), "1.5Y"),
    (lambda: _period("2.5M"), "2.5M"),
    # Two quote rows on one strike built a strip.
    (lambda: _cap_strip([0.01, 0.03, 0.03]), "given twice"),
    # Priced 0.05228 for an option expiring three years into the swap it delivers.
    (lambda: _swaption("2029-06-16").Price(), "expiryDate"),
    # An American finite-difference put with a negative time priced its payoff, 10.0.
    (lambda: kez.MVanillaOption(1, 100.0, 0.2, -1.0, -1.0, 0.03, 0.01, 90.0, 1, 1.0, 1, 6).Price(6, False),
     "timeToExpiry"),
    # An infinite volatility priced to NaN by Monte Carlo; NaN and 0 raised RuntimeError.
    (lambda: kez.MVanillaOption(1, 100.0, INF, 1.0, 1.0, 0.03, 0.01, 100.0, 1, 1.0, 0, 10).Price(10, False),
     "volatility"),
    (lambda: kez.MVanillaOption(1, 100.0, NAN, 1.0, 1.0, 0.03, 0.01, 100.0, 1, 1.0, 0, 1).Price(1, False),
     "volatility"),
    (lambda: kez.MVanillaOption(1, 100.0, 0.0, 1.0, 1.0, 0.03, 0.01, 100.0, 1, 1.0, 0, 1).Price(1, False),
     "volatility"),
])
def test_bad_input_raises_value_error_naming_it(make, named):
    with pytest.raises(ValueError) as e:
        make()
    assert named in str(e.value), str(e.value)


def test_a_swaption_expiring_before_its_swap_starts_prices():
    assert math.isfinite(_swaption("2026-06-16").Price())


@pytest.mark.parametrize("text,date", [("18M", "2027-06-24"), ("1Y", "2026-12-24"), ("0D", "2025-12-24")])
def test_whole_periods_still_read(text, date):
    assert _period(text) == date


@pytest.mark.parametrize("strike,expiry,named", [
    (0.0, "2025-07-15", "strike"),  # a vol came back at a strike of 0 or below
    (-7.0, "2025-07-15", "strike"),
    (NAN, "2025-07-15", "strike"),
    (7.0, "2020-01-01", "expiryDate"),  # 0.1313 before the surface's own date
])
def test_fx_surface_refuses_a_strike_or_expiry_it_has_no_smile_for(strike, expiry, named):
    from fx_market import LABELS, REF, SPOT, Market
    f, d, c, p = Market().objects()
    surface = kez.MFXVolSurface(REF, SPOT, json.dumps(["3M", "1Y"]), LABELS,
                                "0.095,0.015,0.004,0.028,0.014;0.10,0.02,0.005,0.035,0.018", f, d, c, 0, 0, 0, p, False,
                                False, "", 1, "USD/CNY", 2)
    assert math.isfinite(surface.GetVolatility(7.0, "2025-07-15"))
    with pytest.raises(ValueError, match=named):
        surface.GetVolatility(strike, expiry)
