"""The Python cross-currency basis curve, the historical-rates table and the small forwarders of the
swap and FX forward classes."""
import gc
import json
import math

import pytest

import kez
from conftest import strip_location

REF = "2025-01-02"
ENDS = '["2025-07-02","2026-01-02"]'


def flat(rate):
    # Continuous zero rate, Act/365F (day counter 1).
    curve = kez.MYieldCurve(REF, '["2025-01-02","2040-01-02"]', json.dumps([rate, rate]), 366, 1, 2)
    return curve


def points_curve(usd):
    return kez.MXccyBasisCurve(REF, REF, ENDS, "[-200,-400]", usd, usd, 7.2, 10000.0, 1, 2)


# Covered interest parity on a flat 5 % USD curve: DF_term = DF_usd x spot / (spot + points / 10000),
# e^(-0.05 x 181/365) x 7.2 / 7.18 and e^(-0.05) x 7.2 / 7.16.
def test_forward_points_follow_covered_interest_parity():
    usd = flat(0.05)
    curve = points_curve(usd)
    assert curve.DiscountFactor("2025-07-02") == pytest.approx(0.978227637759, abs=1e-12)
    assert curve.DiscountFactor("2026-01-02") == pytest.approx(0.956543555364, abs=1e-12)
    assert curve.DiscountFactor("2025-07-02") == pytest.approx(math.exp(-0.05 * 181 / 365) * 7.2 / 7.18, abs=1e-13)
    assert curve.DiscountFactor2("2025-07-02", "2026-01-02") == pytest.approx(0.956543555364 / 0.978227637759,
                                                                              abs=1e-12)
    assert curve.GetFXSpot() == 7.2
    assert curve.GetRefDate() == REF and curve.GetSpotDate() == REF


# Dropping every Python object passed in leaves the curve whole: it shares the curves it was given.
def test_given_curves_outlive_their_python_objects():
    usd = flat(0.05)
    curve = points_curve(usd)
    before = curve.Spread("2026-01-02")
    del usd
    gc.collect()
    for _ in range(3):
        flat(0.07)  # new curves that would take the freed memory
    assert curve.Spread("2026-01-02") == before
    assert curve.DiscountFactor("2026-01-02") == pytest.approx(0.956543555364, abs=1e-12)


# At the reference date the rate over no time is the curve's short-end rate (first pillar), not a
# division by zero: -ln(DF(2025-07-02)) / t there.
def test_zero_rate_and_spread_at_the_reference_date_are_finite():
    usd = flat(0.05)
    curve = points_curve(usd)
    t = 181 / 365
    z = curve.ZeroRate(REF)
    assert math.isfinite(z) and math.isfinite(curve.Spread(REF))
    assert z == pytest.approx(-math.log(0.978227637759) / t, rel=1e-3)
    assert curve.Spread(REF) == pytest.approx(z - 0.05, abs=1e-3)


@pytest.mark.parametrize("spot", [0.0, -7.2, float("nan")])
def test_non_positive_spot_is_refused(spot):
    usd = flat(0.05)
    with pytest.raises(ValueError, match="MXccyBasisCurve: fxSpot must be positive"):
        kez.MXccyBasisCurve(REF, REF, ENDS, "[-200,-400]", usd, usd, spot, 10000.0, 1, 2)
    with pytest.raises(ValueError, match="MXccyBasisCurve: fxSpot must be positive"):
        kez.MXccyBasisCurve(REF, REF, ENDS, "[0.001,0.002]", usd, usd, usd, usd, spot, 1, 2)


def test_basis_swap_form_and_its_refusals():
    usd, cny = flat(0.04), flat(0.02)
    curve = kez.MXccyBasisCurve(REF, "2025-01-06", '["2026-01-06","2027-01-06","2030-01-06"]', "[0.001,0.0015,0.002]",
                                usd, cny, cny, usd, 7.2, 1, 2)
    assert curve.GetFXSpot() == 7.2
    assert 0.0 < curve.DiscountFactor("2030-01-06") < 1.0
    with pytest.raises(ValueError, match=r"MXccyBasisCurve: endDates/basisSpreads size mismatch or empty"):
        kez.MXccyBasisCurve(REF, "2025-01-06", '["2026-01-06","2027-01-06","2030-01-06"]', "[0.001,0.002]",
                            usd, cny, cny, usd, 7.2, 1, 2)
    with pytest.raises(ValueError, match=r"endDates/forwardPoints size mismatch or empty"):
        kez.MXccyBasisCurve(REF, REF, "[]", "[]", usd, usd, 7.2, 10000.0, 1, 2)
    with pytest.raises(ValueError, match=r"basisSpreads\[1\] is not a finite number"):
        kez.MXccyBasisCurve(REF, "2025-01-06", '["2026-01-06","2027-01-06"]', "[0.001,1e999]",
                            usd, cny, cny, usd, 7.2, 1, 2)
    with pytest.raises(ValueError, match="MXccyBasisCurve: termEstCurve must be non-null"):
        kez.MXccyBasisCurve(REF, "2025-01-06", '["2026-01-06"]', "[0.001]", usd, None, cny, usd, 7.2, 1, 2)
    with pytest.raises(RuntimeError):
        kez.MXccyBasisCurve(REF, "2025-01-06", '["2026-01-06"', "[0.001]", usd, cny, cny, usd, 7.2, 1, 2)


# Handles: a swap curve's handle passes (recorded as YieldCurve); a points curve's is the type error.
def test_curve_handles_are_checked():
    usd = flat(0.05)
    calendar = kez.MCalendar("", "CNY", '["2025/01/01"]')
    swap = kez.MSwapCurve(REF, 0, 2, 1, 1, 1, calendar, 0, json.dumps(["2025-01-03"] * 2),
                          '["2026-01-03","2030-01-03"]', "[0.03,0.03]", "[4,4]", "[4,4]", "", "")
    kez.MXccyBasisCurve(REF, REF, ENDS, "[-200,-400]", swap.getHandler(), usd.getHandler(), 7.2, 10000.0, 1, 2)
    points = kez.MFXForwardPointsCurve.fromJson(json.dumps(
        {"m_referenceDate": REF, "Tenors": ["1M", "3M"], "ForwardPoints": [-100, -300], "FXSpotRate": 7.1,
         "calendar": "US"}))
    with pytest.raises(TypeError) as e:
        kez.MXccyBasisCurve(REF, REF, ENDS, "[-200,-400]", points.getHandler(), usd.getHandler(), 7.2, 10000.0, 1, 2)
    assert strip_location(str(e.value)) == (
        "MXccyBasisCurve: baseDiscountCurve type error (expect kez::YieldCurve, pass getHandler())")
    with pytest.raises(TypeError):
        kez.MXccyBasisCurve(usd.getHandler())  # a yield curve, not a basis curve
    basis = points_curve(usd)
    shared = kez.MXccyBasisCurve(basis.getHandler())
    assert shared.DiscountFactor("2026-01-02") == basis.DiscountFactor("2026-01-02")
    assert shared.GetFXSpot() == 0.0 and shared.GetRefDate() == ""
    with pytest.raises(RuntimeError, match="null instance or underlying"):
        shared.Spread("2026-01-02")
    # The basis curve's handle is taken where a yield curve's is.
    assert kez.MYieldCurve(basis.getHandler()).DiscountFactor("2026-01-02") == basis.DiscountFactor("2026-01-02")
    calendar.Dispose()


# The points-curve form: its tenors after spot at its MID points; the 1M and 3M pillars reprice.
def test_points_curve_form():
    usd = flat(0.05)
    points = kez.MFXForwardPointsCurve.fromJson(json.dumps(
        {"m_referenceDate": REF, "Tenors": ["1M", "3M"], "ForwardPoints": [-100, -300], "FXSpotRate": 7.1,
         "calendar": "US"}))
    curve = kez.MXccyBasisCurve(points, usd, usd, 1, 2)
    assert curve.GetFXSpot() == 7.1 and curve.GetRefDate() == "2025/01/02"
    spot = kez.MFXForwardPointsCurve.fromJson(points.toJson())
    assert 0.0 < curve.DiscountFactor("2025-04-04") < 1.0
    with pytest.raises(ValueError, match="fxForwardPointsCurve must be non-null"):
        kez.MXccyBasisCurve(None, usd.getHandler(), usd.getHandler(), 1, 2)
    with pytest.raises(TypeError, match="fxForwardPointsCurve type error"):
        kez.MXccyBasisCurve(usd.getHandler(), usd.getHandler(), usd.getHandler(), 1, 2)
    del spot


@pytest.mark.parametrize("dates,rates,text", [
    ("2024-01-02, 2024-01-03,,x", "0.01,0.02,0.03", '{"2024-01-02":0.01,"2024-01-03":0.02}'),
    ("2024-01-03,2024-01-02", "1,2", '{"2024-01-02":2,"2024-01-03":1}'),
    ("2024-01-02,2024-01-02", "1,2", '{"2024-01-02":2}'),
    ("2024-01-02,2024-01-03", "1.5abc, abc,2", '{"2024-01-02":1.5,"2024-01-03":2}'),
    ('["2024-01-02","2024-01-03"]', "0.0215,1234567.0", '{"2024-01-02":0.0215,"2024-01-03":1.23457e+06}'),
    (None, "1", "{}"), ("", "", "{}"),
])
def test_historical_rates_table(dates, rates, text):
    assert kez.MHistoricalRates(dates, rates).toString() == text


def test_historical_rates_text_is_whole_and_json_errors_raise():
    dates = [f"{2000 + i // 365}-{1 + (i // 28) % 12:02d}-{1 + i % 28:02d}" for i in range(2500)]
    table = kez.MHistoricalRates(",".join(dates), ",".join("0.0123" for _ in dates))
    parsed = json.loads(table.toString())
    assert len(parsed) == len(set(dates)) and len(table.toString()) > 8192
    with pytest.raises(RuntimeError):
        kez.MHistoricalRates('{"a":1}', "1")
    with pytest.raises(RuntimeError):
        kez.MHistoricalRates('["2024-01-02"]', "[1,")


# FX delta for a 1 % bump per 0.01: (7.07 - 7) x N x 7 / 0.01 = 49 N; factor 2: 14 N; the inverse
# form at 2.0: (1/2.02 - 1/2) x N x 2 / 0.01 = -990,099.0099 for N = 1,000,000.
@pytest.mark.parametrize("args,expected", [((7.0,), 49e6), ((7.0, True, 2.0), 14e6), ((7.0, True, 1.0), 49e6),
                                           ((2.0, False), -990099.009901)])
def test_fx_forward_delta(args, expected):
    o = kez.MFXForwardOutright(7.0, 1e6, "2025-01-15", "2025-01-17", "2025-07-17", "USD/CNY")
    assert o.FrtbFxDelta(*args) == pytest.approx(expected, rel=1e-6)
