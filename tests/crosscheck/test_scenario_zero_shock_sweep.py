"""Seeded sweep: a zero shock of every factor type gives back the base object at every query of a
grid (dates, strikes), and every accepted unit spelling, in random letter case and spacing, reads
as its canonical unit. No peer library computes these: the base object itself is the reference."""
import datetime as dt
import json
import math
import random

import pytest

import kez

REF = "2025-11-14"
RNG_SEED = 142


def _day(n):
    return (dt.date(2025, 11, 14) + dt.timedelta(days=n)).isoformat()


def _shock(kind, value, unit="bp", tenor=""):
    s = kez.FactorShock()
    s.factor_type, s.shock_value, s.shock_unit, s.tenor = kind, value, unit, tenor
    return s


def _curves(rng):
    out = []
    for _ in range(3):
        days = sorted(rng.sample([91, 182, 365, 730, 1095, 1825, 2555, 3650, 5475, 7300], 5))
        rates = [rng.uniform(-0.01, 0.12) for _ in days]
        out.append(kez.MYieldCurve(REF, json.dumps([_day(d) for d in days]), json.dumps(rates), 366,
                                   rng.choice([0, 1]), 2))
    return out


YIELD_FACTORS = ["LEVEL", "SLOPE", "TWIST_SHORT_LONG", "CURVATURE", "BUTTERFLY", "KEY_RATE_5Y", "KEY_RATE"]
GRID_DAYS = [1, 17, 200, 400, 1000, 2000, 3000, 4400, 8000]


@pytest.mark.parametrize("factor", YIELD_FACTORS)
def test_zero_yield_shock_gives_back_the_curve(factor):
    rng = random.Random(RNG_SEED)
    for curve in _curves(rng):
        reg = kez.MarketDataRegistry()
        reg.registerYieldCurve("Y", curve)
        sc = kez.Scenario()
        sc.scenario_id, sc.yield_curve_id = "S", "Y"
        sc.yield_curve_shocks.append(_shock(factor, 0.0, rng.choice(["bp", "%", ""]), "5Y"))
        res = reg.applyScenario(sc)
        assert res.is_valid, res.error_message
        out = kez.MYieldCurve(reg.getYieldCurve("Y", "S"))
        for d in GRID_DAYS:
            assert out.DiscountFactor(_day(d)) == pytest.approx(curve.DiscountFactor(_day(d)), rel=1e-12)


CREDIT_FACTORS = ["CDS_SPREAD_LEVEL", "CDS_SPREAD_SLOPE", "HAZARD_RATE_LEVEL", "KEY_CDS_SPREAD", "DEFAULT_PROB_SHOCK",
                  "RECOVERY_RATE_SHOCK"]


@pytest.mark.parametrize("factor", CREDIT_FACTORS)
def test_zero_credit_shock_gives_back_the_curve(factor):
    yc = kez.MYieldCurve(REF, json.dumps([_day(365), _day(3650)]), json.dumps([0.02, 0.03]), 366, 1, 2)
    base = kez.MCreditCurve(REF, json.dumps({"1Y": 80.0, "3Y": 120.0, "5Y": 150.0}), yc, 0.4, 3, 2)
    reg = kez.MarketDataRegistry()
    reg.registerCreditCurve("C", base)
    sc = kez.Scenario()
    sc.scenario_id, sc.credit_curve_id = "S", "C"
    sc.credit_curve_shocks.append(_shock(factor, 0.0, "bp", "3Y"))
    res = reg.applyScenario(sc)
    assert res.is_valid, res.error_message
    out = kez.MCreditCurve(reg.getCreditCurve("C", "S"))
    for d in GRID_DAYS:
        assert out.NoDefaultProbability(_day(d)) == pytest.approx(base.NoDefaultProbability(_day(d)), rel=1e-9)


def _n(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def _surface(rng, with_vols):
    spot, r, q = 100.0, rng.uniform(0.0, 0.06), rng.uniform(0.0, 0.03)
    a, b, c = rng.uniform(0.15, 0.35), rng.uniform(-0.2, 0.05), rng.uniform(0.0, 0.3)
    curve = kez.MYieldCurve(REF, json.dumps([_day(d) for d in (365, 730, 1825, 3650)]), json.dumps([r] * 4), 366, 1, 2)
    ex, ty, st, pr, iv = [], [], [], [], []
    for d in (91, 182, 365, 730):
        T = d / 365.0
        F = spot * math.exp((r - q) * T)
        for m in (0.8, 0.9, 1.0, 1.1, 1.2):
            K = spot * m
            x = math.log(K / F)
            v = a + b * x + c * x * x
            w = 1 if K >= F else -1
            sd = v * math.sqrt(T)
            d1 = -x / sd + sd / 2
            ex.append(_day(d))
            ty.append(0 if w == 1 else 1)
            st.append(K)
            iv.append(v)
            pr.append(math.exp(-r * T) * w * (F * _n(w * d1) - K * _n(w * (d1 - sd))))
    return kez.MVolSurface(REF, spot, json.dumps(ex), json.dumps(ty), json.dumps(st), json.dumps(pr), curve, q, 2,
                           kez.MCalendar(), 0, "", json.dumps(iv) if with_vols else "[]")


VOL_FACTORS = ["VOL_LEVEL", "ATM_VOL_LEVEL", "VOL_TERM_STEEPEN", "VOL_TERM_FLATTEN", "VOL_TERM_KEY_TENOR",
               "VOL_TERM_KEY_DATE"]


@pytest.mark.parametrize("with_vols", [False, True])
@pytest.mark.parametrize("factor", VOL_FACTORS)
def test_zero_generic_vol_shock_gives_back_the_surface(factor, with_vols):
    rng = random.Random(RNG_SEED + len(factor))
    base = _surface(rng, with_vols)
    reg = kez.MarketDataRegistry()
    reg.registerVolSurfaceGeneric("V", base)
    sc = kez.Scenario()
    sc.scenario_id, sc.vol_surface_generic_id = "S", "V"
    sc.vol_surface_generic_shocks.append(_shock(factor, 0.0, "bp", "1Y"))
    res = reg.applyScenario(sc)
    assert res.is_valid, res.error_message
    out = kez.MVolSurface(reg.getVolSurfaceGeneric("V", "S"))
    for d in (60, 91, 150, 365, 500, 730):
        for K in (82.0, 95.0, 100.0, 104.5, 118.0):
            assert out.GetVolatility(K, _day(d)) == pytest.approx(base.GetVolatility(K, _day(d)), abs=1e-9)


CANONICAL = {"bp": ["bp", "bps", "basis point", "basis points"], "percent": ["percent", "%", "pct"],
             "absolute": ["absolute", "abs", ""]}


def _jumble(rng, text):
    cased = "".join(ch.upper() if rng.random() < 0.5 else ch.lower() for ch in text)
    return " " * rng.randint(0, 2) + cased + " " * rng.randint(0, 2)


def _level_df(unit, value):
    curve = kez.MYieldCurve(REF, json.dumps([_day(365), _day(3650)]), json.dumps([0.02, 0.03]), 366, 1, 2)
    reg = kez.MarketDataRegistry()
    reg.registerYieldCurve("Y", curve)
    sc = kez.Scenario()
    sc.scenario_id, sc.yield_curve_id = "S", "Y"
    sc.yield_curve_shocks.append(_shock("LEVEL", value, unit))
    res = reg.applyScenario(sc)
    return res, (kez.MYieldCurve(reg.getYieldCurve("Y", "S")).DiscountFactor(_day(1300)) if res.is_valid else None)


def test_unit_spellings_in_any_case_read_as_their_canonical_unit():
    rng = random.Random(RNG_SEED)
    for canonical, spellings in CANONICAL.items():
        value = {"bp": 30.0, "percent": 0.3, "absolute": 0.003}[canonical]
        _, want = _level_df(canonical, value)
        for spelling in spellings:
            for _ in range(2):
                res, got = _level_df(_jumble(rng, spelling), value)
                assert res.is_valid, res.error_message
                assert got == pytest.approx(want, rel=1e-14)
    for unknown in ("bpp", "basis", "per cent", "b.p.", "absolut", "x", "0"):
        res, _ = _level_df(_jumble(rng, unknown), 30.0)
        assert not res.is_valid and "LEVEL" in res.error_message
