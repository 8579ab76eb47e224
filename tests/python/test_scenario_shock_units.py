"""Scenario shocks that start from the base market: the shock units every kind of object reads, a
premium-built equity surface that keeps its smile under a stress, and a Dupire local volatility
that follows the scenario's shocked yield curve."""
import datetime as dt
import json
import math

import pytest

import kez

REF = "2025-11-14"


def _day(n):
    return (dt.date(2025, 11, 14) + dt.timedelta(days=n)).isoformat()


def _n(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def _shock(kind, value, unit, tenor=""):
    s = kez.FactorShock()
    s.factor_type, s.shock_value, s.shock_unit, s.tenor = kind, value, unit, tenor
    return s


def _zero_curve(rate=0.024):
    # Continuous zero rates on linear pillars: LEVEL x moves the zero rate at every date by x.
    return kez.MYieldCurve(REF, json.dumps([_day(d) for d in (365, 730, 1825, 3650)]), json.dumps([rate] * 4),
                           366, 1, 2)


SPOT, RATE, DIV = 100.0, 0.027, 0.012


def _premium_surface(with_vols=False):
    """Black premiums of the smile v = 0.22 - 0.12 x + 0.2 x^2 (x = ln K/F), 80-120 %, 3M-2Y."""
    ex, ty, st, pr, iv = [], [], [], [], []
    for d in (91, 182, 365, 730):
        T = d / 365.0
        F = SPOT * math.exp((RATE - DIV) * T)
        for m in (0.8, 0.9, 1.0, 1.1, 1.2):
            K = SPOT * m
            x = math.log(K / F)
            v = 0.22 - 0.12 * x + 0.2 * x * x
            w = 1 if K >= F else -1
            sd = v * math.sqrt(T)
            d1 = -x / sd + sd / 2
            ex.append(_day(d))
            ty.append(0 if w == 1 else 1)
            st.append(K)
            iv.append(v)
            pr.append(math.exp(-RATE * T) * w * (F * _n(w * d1) - K * _n(w * (d1 - sd))))
    vols = json.dumps(iv) if with_vols else "[]"
    return kez.MVolSurface(REF, SPOT, json.dumps(ex), json.dumps(ty), json.dumps(st), json.dumps(pr),
                           _zero_curve(RATE), DIV, 2, kez.MCalendar(), 0, "", vols)


def _apply_yield(unit, value):
    reg = kez.MarketDataRegistry()
    reg.registerYieldCurve("Y", _zero_curve())
    sc = kez.Scenario()
    sc.scenario_id, sc.yield_curve_id = "S", "Y"
    sc.yield_curve_shocks.append(_shock("LEVEL", value, unit))
    return reg, reg.applyScenario(sc)


# Every spelling moves the continuous zero rate 0.024 by 0.0025 (hand sum: 25 bp = 0.25 % = 0.0025).
@pytest.mark.parametrize("unit, value", [
    ("bp", 25.0), ("bps", 25.0), ("basis point", 25.0), ("basis points", 25.0), (" BP ", 25.0), ("Bps", 25.0),
    ("Basis Points ", 25.0), ("percent", 0.25), ("%", 0.25), ("pct", 0.25), (" PCT", 0.25), ("Percent ", 0.25),
    ("absolute", 0.0025), ("abs", 0.0025), ("", 0.0025), ("  ", 0.0025), ("ABS", 0.0025),
])
def test_unit_spellings_move_the_level_alike(unit, value):
    reg, res = _apply_yield(unit, value)
    assert res.is_valid, res.error_message
    assert kez.MYieldCurve(reg.getYieldCurve("Y", "S")).ZeroRate(_day(1500)) == pytest.approx(0.0265, abs=1e-12)


def _registry_with_every_kind():
    reg = kez.MarketDataRegistry()
    yc = _zero_curve()
    reg.registerYieldCurve("Y", yc)
    reg.registerCreditCurve("C", kez.MCreditCurve(REF, json.dumps({"1Y": 120.0, "3Y": 120.0, "5Y": 120.0}), yc,
                                                  0.4, 3, 2))
    reg.registerVolSurfaceGeneric("V", _premium_surface())
    return reg


# An unknown unit makes the scenario invalid, naming the unit and the shock, whatever the object.
@pytest.mark.parametrize("kind, factor, unit", [
    ("yield", "LEVEL", "bips"), ("yield", "KEY_RATE", "basispoints"), ("yield", "LEVEL", "b p"),
    ("credit", "CDS_SPREAD_LEVEL", "pips"), ("vol", "VOL_LEVEL", "vol points"), ("vol", "VOL_LEVEL", "percentage"),
])
def test_unknown_unit_makes_the_scenario_invalid(kind, factor, unit):
    reg = _registry_with_every_kind()
    sc = kez.Scenario()
    sc.scenario_id = "S"
    s = _shock(factor, 10.0, unit, "5Y")
    if kind == "yield":
        sc.yield_curve_id = "Y"
        sc.yield_curve_shocks.append(s)
    elif kind == "credit":
        sc.credit_curve_id = "C"
        sc.credit_curve_shocks.append(s)
    else:
        sc.vol_surface_generic_id = "V"
        sc.vol_surface_generic_shocks.append(s)
    res = reg.applyScenario(sc)
    assert not res.is_valid
    assert unit in res.error_message and factor in res.error_message


@pytest.mark.parametrize("value", [float("nan"), float("inf"), -float("inf")])
def test_a_shock_value_that_is_not_finite_is_named(value):
    reg = _registry_with_every_kind()
    for field, ident, kind in (("yield_curve", "Y", "LEVEL"), ("credit_curve", "C", "CDS_SPREAD_LEVEL"),
                               ("vol_surface_generic", "V", "VOL_LEVEL")):
        sc = kez.Scenario()
        sc.scenario_id = "S"
        setattr(sc, field + "_id", ident)
        getattr(sc, field + "_shocks").append(_shock(kind, value, "bp"))
        res = reg.applyScenario(sc)
        assert not res.is_valid and "shock_value" in res.error_message


def _shocked_surface(surface, shocks):
    reg = kez.MarketDataRegistry()
    reg.registerVolSurfaceGeneric("V", surface)
    sc = kez.Scenario()
    sc.scenario_id, sc.vol_surface_generic_id = "S", "V"
    for s in shocks:
        sc.vol_surface_generic_shocks.append(s)
    res = reg.applyScenario(sc)
    assert res.is_valid, res.error_message
    return kez.MVolSurface(reg.getVolSurfaceGeneric("V", "S"))


# A premium-built surface: each quote's implied vol moves by the shock, so the smile stays.
# VOL_LEVEL y moves every vol by y (1 bp = 1e-4, 1 % = 0.01 added, never scaled on this surface).
@pytest.mark.parametrize("with_vols", [False, True])
@pytest.mark.parametrize("shock, added", [
    (("VOL_LEVEL", 0.0, "bp"), 0.0), (("VOL_LEVEL", 1.0, "bp"), 1e-4), (("ATM_VOL_LEVEL", 1.0, "%"), 0.01),
])
def test_premium_surface_keeps_its_smile(with_vols, shock, added):
    base = _premium_surface(with_vols)
    out = _shocked_surface(base, [_shock(*shock)])
    for d in (91, 182, 365, 730):
        for K in (80.0, 90.0, 100.0, 110.0, 120.0):
            assert out.GetVolatility(K, _day(d)) == pytest.approx(base.GetVolatility(K, _day(d)) + added, abs=1e-7)
    # The smile itself: the 1Y 80 put's vol is the quoted 0.2599 (hand: x = ln(80/F), F = 100 e^0.015).
    x = math.log(80.0 / (SPOT * math.exp(RATE - DIV)))
    assert out.GetVolatility(80.0, _day(365)) == pytest.approx(0.22 - 0.12 * x + 0.2 * x * x + added, abs=2e-3)


def test_dupire_local_vol_follows_the_shocked_yield_curve():
    import test_localvol_spot_shock as fixture
    lv = fixture._local_vol(4)
    reg = kez.MarketDataRegistry()
    base_curve = kez.MYieldCurve(fixture.R, json.dumps(["2026-10-08", "2030-10-08", "2035-10-08"]),
                                 json.dumps([fixture.RATE] * 3), 366, 1, 2)
    reg.registerYieldCurve("Y", base_curve)
    reg.registerLocalVol("L", lv)
    sc = kez.Scenario()
    sc.scenario_id, sc.yield_curve_id, sc.localvol_id = "S", "Y", "L"
    sc.yield_curve_shocks.append(_shock("LEVEL", 100.0, "bp"))
    sc.localvol_shocks.append(_shock("SPOT_SHOCK", -10.0, "%"))
    res = reg.applyScenario(sc)
    assert res.is_valid, res.error_message
    out = kez.MLocalVol(reg.getLocalVol("L", "S"))
    one_year = "2026-10-08"
    # Equity forward S e^{(r - q) t}: spot x 0.9 and r + 0.01, so the ratio is 0.9 e^{0.01 t}, t about 1
    # (the curve's and the model's year fractions differ by days, hence the tolerance).
    assert out.GetForward(one_year, True) / lv.GetForward(one_year, True) == pytest.approx(0.9 * math.exp(0.01),
                                                                                          rel=1e-3)
    assert out.GetRiskFreeRate(one_year, True) == pytest.approx(lv.GetRiskFreeRate(one_year, True) + 0.01, abs=1e-6)


# Quote kind 1 implies its forward points from the two curves, kind 2 its foreign curve from the
# points, kind 3 its domestic curve from the points: a +100 bp domestic curve moves, in that order,
# the rate and the forwards, the rate and the implied foreign rate, nothing.
@pytest.mark.parametrize("model", [3, 4])
@pytest.mark.parametrize("target", [1, 2, 3])
def test_fx_local_vol_follows_its_shocked_domestic_curve(model, target):
    import test_localvol_spot_shock as fixture
    lv = fixture._fx_local_vol(model, target)
    domestic = kez.MYieldCurve(fixture.FX_R, json.dumps([f"{2025 + k}-01-15" for k in (1, 2, 5, 10)]),
                               json.dumps([0.02] * 4), 366, 1, 2)
    reg = kez.MarketDataRegistry()
    reg.registerYieldCurve("D", domestic)
    reg.registerLocalVol("L", lv)
    sc = kez.Scenario()
    sc.scenario_id, sc.yield_curve_id, sc.localvol_id = "S", "D", "L"
    sc.yield_curve_shocks.append(_shock("LEVEL", 100.0, "bp"))
    sc.localvol_shocks.append(_shock("VOL_LEVEL", 0.0, ""))
    res = reg.applyScenario(sc)
    assert res.is_valid, res.error_message
    out = kez.MLocalVol(reg.getLocalVol("L", "S"))
    moved = kez.MYieldCurve(reg.getYieldCurve("D", "S"))
    assert json.loads(out.Parameters()) == json.loads(lv.Parameters())
    for date in ("2026-01-15", "2027-01-15"):  # pillars of the curves, where implied points are exact
        # Covered parity F = S DF_foreign / DF_domestic on the curves themselves.
        forward = lv.GetForward(date, True) * (domestic.DiscountFactor(date) / moved.DiscountFactor(date)
                                               if target == 1 else 1.0)
        assert out.GetForward(date, True) == pytest.approx(forward, rel=1e-12)
        assert out.GetRiskFreeRate(date, True) == pytest.approx(lv.GetRiskFreeRate(date, True) +
                                                                (0.01 if target < 3 else 0.0), abs=1e-12)
        assert out.GetUnderlyingRate(date, True) == pytest.approx(lv.GetUnderlyingRate(date, True) +
                                                                  (0.01 if target == 2 else 0.0), abs=1e-12)
