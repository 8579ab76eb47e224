"""Seeded sweep: a zero shock of every factor type gives back the base object at every query of a
grid (dates, strikes, spots), and every accepted unit spelling, in random letter case and spacing,
reads as its canonical unit. No peer library computes these: the base object itself is the reference."""
import datetime as dt
import functools
import json
import math
import os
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


def _apply(reg, **fields):
    """Applies scenario "S" with the given identifiers and shock lists; a zero shock must be accepted."""
    sc = kez.Scenario()
    sc.scenario_id = "S"
    for name, value in fields.items():
        if isinstance(value, list):
            for shock in value:
                getattr(sc, name).append(shock)
        else:
            setattr(sc, name, value)
    res = reg.applyScenario(sc)
    assert res.is_valid, res.error_message
    assert reg.hasScenario("S")
    return res


def _ask(obj, method, *args):
    try:
        return getattr(obj, method)(*args)
    except RuntimeError as error:
        return str(error).splitlines()[0]


def _same_answers(base, out, probes):
    """Each probe (method, *args) answers on the shocked object as on the base: the same number to
    1e-12 relative, or the same refusal. Returns how many numbers were compared."""
    numbers = 0
    for method, *args in probes:
        want, got = _ask(base, method, *args), _ask(out, method, *args)
        if isinstance(want, str):
            assert got == want, (method, args)
        else:
            assert got == pytest.approx(want, rel=1e-12), (method, args, want, got)
            numbers += 1
    return numbers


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


def _black_quotes(spot, r, q, days, moneyness, smile, on_forward=False):
    """Out-of-the-money Black quotes of a smile in log-moneyness, strikes in proportion to the spot
    (or to each forward): JSON texts of the expiries, option types (0 call, 1 put), strikes, premiums
    and implied vols."""
    ex, ty, st, pr, iv = [], [], [], [], []
    for d in days:
        T = d / 365.0
        F = spot * math.exp((r - q) * T)
        for m in moneyness:
            K = (F if on_forward else spot) * m
            x = math.log(K / F)
            v = smile(x)
            w = 1 if K >= F else -1
            sd = v * math.sqrt(T)
            d1 = -x / sd + sd / 2
            ex.append(_day(d))
            ty.append(0 if w == 1 else 1)
            st.append(K)
            iv.append(v)
            pr.append(math.exp(-r * T) * w * (F * _n(w * d1) - K * _n(w * (d1 - sd))))
    return [json.dumps(x) for x in (ex, ty, st, pr, iv)]


def _flat_curve(rate):
    pillars = json.dumps([_day(d) for d in (365, 730, 1825, 3650)])
    return kez.MYieldCurve(REF, pillars, json.dumps([rate] * 4), 366, 1, 2)


def _surface(rng, with_vols):
    spot, r, q = 100.0, rng.uniform(0.0, 0.06), rng.uniform(0.0, 0.03)
    a, b, c = rng.uniform(0.15, 0.35), rng.uniform(-0.2, 0.05), rng.uniform(0.0, 0.3)
    ex, ty, st, pr, iv = _black_quotes(spot, r, q, (91, 182, 365, 730), (0.8, 0.9, 1.0, 1.1, 1.2),
                                       lambda x: a + b * x + c * x * x)
    return kez.MVolSurface(REF, spot, ex, ty, st, pr, _flat_curve(r), q, 2, kez.MCalendar(), 0, "",
                           iv if with_vols else "[]")


VOL_FACTORS = ["VOL_LEVEL", "ATM_VOL_LEVEL", "VOL_TERM_STEEPEN", "VOL_TERM_FLATTEN", "VOL_TERM_KEY_TENOR",
               "VOL_TERM_KEY_DATE",
               "VOL_TERM_SLOPE", "KEY_DATE_SHOCK"]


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


@pytest.mark.parametrize("alias, canonical", [("VOL_TERM_SLOPE", "VOL_TERM_STEEPEN"),
                                              ("KEY_DATE_SHOCK", "VOL_TERM_KEY_DATE")])
def test_generic_vol_alias_moves_the_surface_as_its_canonical_factor(alias, canonical):
    base = _surface(random.Random(RNG_SEED), True)
    moved = []
    for factor in (alias, canonical):
        reg = kez.MarketDataRegistry()
        reg.registerVolSurfaceGeneric("V", base)
        sc = kez.Scenario()
        sc.scenario_id, sc.vol_surface_generic_id = "S", "V"
        sc.vol_surface_generic_shocks.append(_shock(factor, 50.0, "bp", "1Y"))
        res = reg.applyScenario(sc)
        assert res.is_valid, res.error_message
        moved.append(kez.MVolSurface(reg.getVolSurfaceGeneric("V", "S")))
    grid = [(K, _day(d)) for d in (91, 365, 730) for K in (82.0, 100.0, 118.0)]
    assert [moved[0].GetVolatility(K, d) for K, d in grid] == [moved[1].GetVolatility(K, d) for K, d in grid]
    assert any(abs(moved[0].GetVolatility(K, d) - base.GetVolatility(K, d)) > 1e-3 for K, d in grid)


FX_POINTS_FACTORS = ["FORWARD_POINTS_LEVEL", "FORWARD_POINTS_SLOPE", "KEY_TENOR_SHOCK"]
FX_TENOR_LIST = ["1W", "1M", "2M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y"]


@pytest.mark.parametrize("factor", FX_POINTS_FACTORS)
def test_zero_fx_points_shock_gives_back_the_curve(factor):
    rng = random.Random(RNG_SEED + len(factor))
    calendar = kez.MCalendar()
    for k in range(4):
        tenors = [FX_TENOR_LIST[i] for i in sorted(rng.sample(range(len(FX_TENOR_LIST)), 5))]
        points = [rng.uniform(-3000.0, 500.0) for _ in tenors]
        interpolation, spot = rng.randrange(9), rng.uniform(6.5, 7.5)
        if k % 2:  # quoted as outrights
            base = kez.MFXForwardPointsCurve(REF, json.dumps([spot + p / 1e4 for p in points]), json.dumps(tenors),
                                             interpolation, calendar.getHandler(), spot, 10000.0)
        else:
            base = kez.MFXForwardPointsCurve(REF, json.dumps(tenors), json.dumps(points), spot, interpolation,
                                             calendar.getHandler(), "USD/CNY", 10000.0)
        reg = kez.MarketDataRegistry()
        reg.registerFXForwardCurve("P", base)
        _apply(reg, fx_forward_curve_id="P", fx_forward_shocks=[_shock(factor, 0.0, rng.choice(["bp", "%", ""]), "6M")])
        out = kez.MFXForwardPointsCurve(reg.getFXForwardCurve("P", "S"))
        probes = [("GetSpot", side) for side in ("BID", "MID", "ASK")]
        probes += [(m, _day(d)) for d in [3, 40] + GRID_DAYS for m in ("FXForwardPoints", "FXForwardOutright")]
        assert _same_answers(base, out, probes) == len(probes)


# One FX market (USD/CNY on a calendar without centres): flat continuous rates, and forward points
# that agree with them at the quoted tenors.
FX_SPOT, FX_DOMESTIC, FX_FOREIGN = 7.10, 0.02, 0.045
FX_TENORS = ["1M", "3M", "6M", "1Y", "2Y"]
FX_YEARS = [1 / 12, 0.25, 0.5, 1.0, 2.0]
FX_CALL_PUT = ["10P", "25P", "ATM", "25C", "10C"]


@functools.lru_cache(maxsize=None)
def _fx_market():
    calendar = kez.MCalendar()
    points = [1e4 * FX_SPOT * math.expm1((FX_DOMESTIC - FX_FOREIGN) * t) for t in FX_YEARS]
    return (_flat_curve(FX_FOREIGN), _flat_curve(FX_DOMESTIC), calendar,
            kez.MFXForwardPointsCurve(REF, json.dumps(FX_TENORS), json.dumps(points), FX_SPOT, 2,
                                      calendar.getHandler(), "USD/CNY", 10000.0))


def _expiry(tenor):
    # The tenor's date from the reference date (the 14th of a month), rolled past a weekend.
    months = {"M": 1, "Y": 12}[tenor[-1]] * int(tenor[:-1])
    y, m = divmod(2025 * 12 + 10 + months, 12)
    d = dt.date(y, m + 1, 14)
    return (d + dt.timedelta(days={5: 2, 6: 1}.get(d.weekday(), 0))).isoformat()


def _fx_surface(form, rng, quote_shift=None, vol_shift=None):
    """The surface of one form on random quotes. quote_shift(i, j) is added to the ATM/RR/BF quote j
    of tenor i, vol_shift(i, j) to the call/put volatility j of tenor i once the strikes are set:
    the reference surfaces of the shock tests, built from moved quotes."""
    foreign, domestic, calendar, points = _fx_market()
    quotes = []
    for i in range(len(FX_TENORS)):
        atm = rng.uniform(0.06, 0.11) + 0.004 * i
        rr, bf = rng.uniform(-0.01, 0.03), rng.uniform(0.002, 0.007)
        quotes.append((atm, rr, bf, 1.9 * rr, 3.2 * bf))
    call_put = [(atm + bf10 - rr10 / 2, atm + bf - rr / 2, atm, atm + bf + rr / 2, atm + bf10 + rr10 / 2)
                for atm, rr, bf, rr10, bf10 in quotes]
    if quote_shift:
        quotes = [tuple(v + quote_shift(i, j) for j, v in enumerate(row)) for i, row in enumerate(quotes)]

    def matrix(rows):
        return ";".join(",".join(f"{v:.8f}" for v in row) for row in rows)

    strikes = [[FX_SPOT * math.exp((FX_DOMESTIC - FX_FOREIGN) * t + z * row[2] * math.sqrt(t))
                for z in (-1.5, -0.7, 0.0, 0.7, 1.5)] for t, row in zip(FX_YEARS, call_put)]
    if vol_shift:
        call_put = [tuple(v + vol_shift(i, j) for j, v in enumerate(row)) for i, row in enumerate(call_put)]
    tenors, labels = json.dumps(FX_TENORS), json.dumps(["ATM", "25RR", "25BF", "10RR", "10BF"])
    common = (foreign, domestic, calendar, 0, 0)
    smile = {"market quotes, cubic smile": 0, "market quotes, SVI smile": 1, "market quotes, SABR smile": 4,
             "smile engine": 10}.get(form)
    if smile is not None:
        return kez.MFXVolSurface(REF, FX_SPOT, tenors, labels, matrix(quotes), *common, smile, points, False, False,
                                 "", 1, "USD/CNY", 2)
    if form == "smile engine, call/put quotes":
        return kez.MFXVolSurface(REF, FX_SPOT, tenors, json.dumps(FX_CALL_PUT), matrix(call_put), *common, 10, points,
                                 False, False, "", 1, "USD/CNY", 2)
    if form == "per-tenor conventions":
        n = len(FX_TENORS)
        return kez.MFXVolSurface(REF, FX_SPOT, tenors, labels, matrix(quotes), json.dumps([i % 2 for i in range(n)]),
                                 json.dumps([1 + i % 2 for i in range(n)]), json.dumps([3.7] * n),
                                 json.dumps([2.2] * n), False, foreign, domestic, calendar, 0, 0, points, "", 1,
                                 "USD/CNY")
    if form == "strike grids by tenor":
        return kez.MFXVolSurface(REF, FX_SPOT, tenors, json.dumps(FX_CALL_PUT), matrix(strikes), matrix(call_put),
                                 *common, 0, points, False, False, "", 1, "USD/CNY")
    assert form == "strike grids by expiry date"
    return kez.MFXVolSurface(REF, json.dumps([_expiry(t) for t in FX_TENORS]), FX_SPOT, json.dumps(FX_CALL_PUT),
                             matrix(strikes), matrix(call_put), *common, 0, points, False, False, "", 1, "USD/CNY")


FX_VOL_FACTORS = [("ATM_VOL_LEVEL", ""), ("VOL_LEVEL", ""), ("VOL_TERM_STRUCTURE", ""), ("RISK_REVERSAL_25D", ""),
                  ("RISK_REVERSAL_10D", ""), ("BUTTERFLY_25D", ""), ("BUTTERFLY_10D", ""), ("VOL_TERM_STEEPEN", ""),
                  ("VOL_TERM_SLOPE", ""), ("VOL_TERM_FLATTEN", ""), ("VOL_TERM_KEY_TENOR", "6M"),
                  ("VOL_TERM_KEY_6M", ""), ("VOL_TERM_CURVATURE", ""), ("VOL_TERM_BUTTERFLY", "")]
FX_FORMS = ["market quotes, cubic smile", "market quotes, SVI smile", "market quotes, SABR smile", "smile engine",
            "smile engine, call/put quotes", "per-tenor conventions", "strike grids by tenor",
            "strike grids by expiry date"]
@pytest.mark.parametrize("form, factor, tenor", [
    pytest.param(form, factor, tenor, id=f"{form}-{factor}")
    for form in FX_FORMS for factor, tenor in FX_VOL_FACTORS])
def test_zero_fx_vol_shock_gives_back_the_surface(form, factor, tenor):
    rng = random.Random(RNG_SEED + len(factor) + len(form))
    base = _fx_surface(form, rng)
    foreign, domestic, _, points = _fx_market()
    probes = []
    for d in (10, 30, 91, 150, 182, 365, 500, 731, 900):
        probes += [("GetVolatility", K, _day(d)) for K in (6.6, 6.8, 6.95, 7.05, 7.2, 7.45)]
        probes += [("GetVolatility", q, _day(d)) for q in FX_CALL_PUT + ["25RR", "25BF", "10RR", "10BF"]]
        probes += [("GetStrike", q, _day(d)) for q in FX_CALL_PUT]
        probes += [("GetATMVol", _day(d)), ("GetForward", _day(d)), ("GetDomesticRate", _day(d)),
                   ("GetForeignRate", _day(d))]
    # Registered alone, and with the curves it was built on as its dependencies (which the shocked
    # copy takes from the snapshot again).
    for linked in (False, True):
        reg = kez.MarketDataRegistry()
        if linked:
            reg.registerFXForwardCurve("P", points)
            reg.registerYieldCurve("D", domestic)
            reg.registerYieldCurve("F", foreign)
            reg.registerVolSurface("X", base, "P", "D", "F")
        else:
            reg.registerVolSurface("X", base)
        _apply(reg, vol_surface_id="X", vol_surface_shocks=[_shock(factor, 0.0, rng.choice(["bp", "%", ""]), tenor)])
        out = kez.MFXVolSurface(reg.getVolSurface("X", "S"))
        assert _same_answers(base, out, probes) >= len(probes) // 2


FORWARD_FACTORS = ["FORWARD_LEVEL", "LEVEL", "FORWARD_SLOPE", "SLOPE", "KEY_TENOR_SHOCK", "KEY_DATE_SHOCK"]


@pytest.mark.parametrize("factor", FORWARD_FACTORS)
def test_zero_forward_curve_shock_gives_back_the_curve(factor):
    rng = random.Random(RNG_SEED + len(factor))
    for _ in range(3):
        days = sorted(rng.sample([7, 30, 91, 182, 365, 730, 1095, 1825, 3650], 5))
        base = kez.MForwardCurve(REF, json.dumps([_day(d) for d in days]),
                                 json.dumps([rng.uniform(40.0, 120.0) for _ in days]), rng.randrange(9))
        reg = kez.MarketDataRegistry()
        reg.registerForwardCurve("F", base)
        _apply(reg, forward_curve_id="F", forward_curve_shocks=[_shock(factor, 0.0, rng.choice(["bp", "%", ""]), "1Y")])
        out = kez.MForwardCurve(reg.getForwardCurve("F", "S"))
        probes = [("ForwardRate", _day(d)) for d in [0, 3, 60] + GRID_DAYS]
        assert _same_answers(base, out, probes) == len(probes)


# Local volatilities of every quote form and model. Building one reads the holiday file, which a
# module copied away from the source tree finds only through KEZ_HOLIDAYS_PATH.
HOLIDAYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "Holidays.txt")
LV_SPOT, LV_RATE, LV_DIVIDEND = 100.0, 0.03, 0.01
LV_KINDS = ["equity", "future", "flat rate", "fx points", "fx foreign implied", "fx domestic implied", "fx surface"]
LV_MODELS = {3: "Heston", 4: "Dupire", 5: "Dupire NLSF"}
LV_FACTORS = ["VOL_LEVEL", "LONG_TERM_VOL", "VOL_OF_VOL", "SPOT_SHOCK"]


@pytest.fixture(autouse=True)
def _holiday_file(monkeypatch):
    if not os.environ.get("KEZ_HOLIDAYS_PATH"):
        monkeypatch.setenv("KEZ_HOLIDAYS_PATH", os.path.normpath(HOLIDAYS))


@functools.lru_cache(maxsize=None)
def _lv_curves():
    days = (30, 120, 240, 480, 900)
    forwards = [LV_SPOT * math.exp((LV_RATE - LV_DIVIDEND) * d / 365.0) for d in days]
    return _flat_curve(LV_RATE), kez.MForwardCurve(REF, json.dumps([_day(d) for d in days]), json.dumps(forwards), 2)


@functools.lru_cache(maxsize=None)
def _local_vol(kind, model):
    opts = (model, 6, "", kez.MCalendar(), 0, "")
    if kind.startswith("fx"):
        foreign, domestic, calendar, points = _fx_market()
        if kind == "fx surface":
            return kez.MLocalVol(_fx_surface("market quotes, cubic smile", random.Random(RNG_SEED)), model)
        ex, ty, st, pr, iv = _black_quotes(FX_SPOT, FX_DOMESTIC, FX_FOREIGN, (91, 182, 365),
                                           (0.94, 0.97, 1.0, 1.03, 1.06), lambda x: 0.06 + 0.2 * x + 1.5 * x * x,
                                           on_forward=True)
        target = {"fx points": 1, "fx foreign implied": 2, "fx domestic implied": 3}[kind]
        return kez.MLocalVol(REF, FX_SPOT, ex, ty, st, pr, False, domestic, foreign, points, target, model, 6, "",
                             calendar, 0, "", iv, 3, True)
    curve, forward = _lv_curves()
    ex, ty, st, pr, iv = _black_quotes(LV_SPOT, LV_RATE, LV_DIVIDEND, (120, 240, 480), (0.75, 0.9, 1.0, 1.1, 1.25),
                                       lambda x: 0.22 - 0.08 * x + 0.05 * x * x)
    if kind == "equity":
        return kez.MLocalVol(REF, LV_SPOT, ex, ty, st, pr, curve, LV_DIVIDEND, *opts, iv, 3, True)
    if kind == "future":
        return kez.MLocalVol(REF, ex, ty, st, pr, curve, forward, *opts, iv, 3, True)
    assert kind == "flat rate"
    return kez.MLocalVol(REF, LV_SPOT, ex, ty, st, pr, LV_RATE, forward, *opts, iv, 3, True)


def _assert_same_local_vol(kind, base, out):
    assert json.loads(out.Parameters()) == pytest.approx(json.loads(base.Parameters()), rel=1e-12)
    spots = (6.6, 6.8, 6.95, 7.1, 7.3, 7.5) if kind.startswith("fx") else (70.0, 85.0, 95.0, 100.0, 108.0, 120.0, 140.0)
    probes = [("GetSpot",), ("GetDividend",), ("UsingSingleRiskFreeRate",)]
    for d in (10, 60, 120, 200, 240, 365, 480, 700):
        probes += [("GetForward", _day(d), False), ("GetForward", _day(d), True), ("GetRiskFreeRate", _day(d), False),
                   ("GetUnderlyingRate", _day(d), False)]
        probes += [("GetVolatility", K, _day(d)) for K in spots]
    assert _same_answers(base, out, probes) >= 30


@pytest.mark.parametrize("kind, model, factor", [
    pytest.param(kind, model, factor, id=f"{kind}-{name}-{factor}")
    for kind in LV_KINDS for model, name in LV_MODELS.items() for factor in LV_FACTORS])
def test_zero_local_vol_shock_gives_back_the_local_vol(kind, model, factor):
    rng = random.Random(RNG_SEED + len(factor) + model)
    base = _local_vol(kind, model)
    reg = kez.MarketDataRegistry()
    reg.registerLocalVol("L", base)
    _apply(reg, localvol_id="L", localvol_shocks=[_shock(factor, 0.0, rng.choice(["bp", "%", ""]))])
    _assert_same_local_vol(kind, base, kez.MLocalVol(reg.getLocalVol("L", "S")))


# With its curves in the scenario, a local volatility is moved onto their shocked copies: its
# risk-free (for FX: domestic) curve as the yield curve, and its forward curve where it has one.
@pytest.mark.parametrize("kind, model", [
    pytest.param(kind, model, id=f"{kind}-{name}")
    for kind in LV_KINDS for model, name in LV_MODELS.items()])
def test_zero_shocks_on_a_local_vol_and_its_curves_give_it_back(kind, model):
    base = _local_vol(kind, model)
    reg = kez.MarketDataRegistry()
    reg.registerLocalVol("L", base)
    fields = {"localvol_id": "L", "localvol_shocks": [_shock("VOL_LEVEL", 0.0)]}
    curve, forward = _lv_curves()
    if kind.startswith("fx"):
        curve = _fx_market()[1]
    if kind != "flat rate":
        reg.registerYieldCurve("Y", curve)
        fields.update(yield_curve_id="Y", yield_curve_shocks=[_shock("LEVEL", 0.0)])
    if kind in ("future", "flat rate"):
        reg.registerForwardCurve("F", forward)
        fields.update(forward_curve_id="F", forward_curve_shocks=[_shock("FORWARD_LEVEL", 0.0)])
    _apply(reg, **fields)
    _assert_same_local_vol(kind, base, kez.MLocalVol(reg.getLocalVol("L", "S")))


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


# Non-zero shocks against surfaces built from the moved quotes. The term shapes over the expiries
# 1M, 3M, 6M, 1Y, 2Y (pivot 6M, short 1M, long 2Y): a steepen of x adds -x/2, -x/4, 0, +x/4, +x/2;
# a curvature of x adds -x/2, 0, +x, 0, -x/2. A surface given by expiry dates places a tenor at
# its expiry nearest the reference date advanced by it (it used to refuse every term shock); a
# smile-engine surface quoted as ATM/RR/BF rows takes a risk reversal on its RR row and a
# butterfly on its BF row (it used to refuse both).
_STEEPEN = [-0.5, -0.25, 0.0, 0.25, 0.5]
_CURVATURE = [-0.5, 0.0, 1.0, 0.0, -0.5]
FX_MOVES = [
    ("smile engine", "RISK_REVERSAL_25D", "", 0.02, lambda i, j: 0.02 * (j == 1), None),
    ("smile engine", "BUTTERFLY_25D", "", 0.004, lambda i, j: 0.004 * (j == 2), None),
    ("smile engine", "RISK_REVERSAL_10D", "", -0.01, lambda i, j: -0.01 * (j == 3), None),
    ("smile engine", "BUTTERFLY_10D", "", 0.006, lambda i, j: 0.006 * (j == 4), None),
    ("smile engine, call/put quotes", "RISK_REVERSAL_25D", "", 0.02, None,
     lambda i, j: {1: -0.01, 3: 0.01}.get(j, 0.0)),
]
for _form in ("strike grids by tenor", "strike grids by expiry date"):
    FX_MOVES += [
        (_form, "VOL_TERM_KEY_6M", "", 0.01, None, lambda i, j: 0.01 * (i == 2)),
        (_form, "VOL_TERM_KEY_TENOR", "1Y", -0.007, None, lambda i, j: -0.007 * (i == 3)),
        (_form, "VOL_TERM_STEEPEN", "", 0.02, None, lambda i, j: 0.02 * _STEEPEN[i]),
        (_form, "VOL_TERM_FLATTEN", "", 0.02, None, lambda i, j: -0.02 * _STEEPEN[i]),
        (_form, "VOL_TERM_CURVATURE", "", 0.01, None, lambda i, j: 0.01 * _CURVATURE[i]),
    ]


@pytest.mark.parametrize("form, factor, tenor, x, quote_shift, vol_shift", FX_MOVES,
                         ids=[f"{m[0]}-{m[1]}" for m in FX_MOVES])
def test_fx_vol_shock_equals_the_surface_of_the_moved_quotes(form, factor, tenor, x, quote_shift, vol_shift):
    base = _fx_surface(form, random.Random(RNG_SEED))
    want = _fx_surface(form, random.Random(RNG_SEED), quote_shift, vol_shift)
    reg = kez.MarketDataRegistry()
    reg.registerVolSurface("X", base)
    _apply(reg, vol_surface_id="X", vol_surface_shocks=[_shock(factor, x, "abs", tenor)])
    out = kez.MFXVolSurface(reg.getVolSurface("X", "S"))
    probes = []
    for d in (30, 91, 182, 365, 500, 731):
        probes += [("GetVolatility", K, _day(d)) for K in (6.6, 6.95, 7.2, 7.45)]
        probes += [("GetVolatility", q, _day(d)) for q in FX_CALL_PUT]
    assert _same_answers(want, out, probes) == len(probes)
    assert any(_ask(out, *p) != pytest.approx(_ask(base, *p), rel=1e-9) for p in probes)


@pytest.mark.parametrize("factor, tenor", [("VOL_TERM_KEY_7M", ""), ("VOL_TERM_KEY_TENOR", "5Y"),
                                           ("VOL_TERM_KEY_TENOR", "X")])
def test_fx_key_shock_of_a_tenor_without_an_expiry_is_refused(factor, tenor):
    # 7M lies between the 6M and 1Y expiries, 5Y after the last: the scenario says so and is invalid.
    for form in ("strike grids by tenor", "strike grids by expiry date"):
        reg = kez.MarketDataRegistry()
        reg.registerVolSurface("X", _fx_surface(form, random.Random(RNG_SEED)))
        sc = kez.Scenario()
        sc.scenario_id, sc.vol_surface_id = "S", "X"
        sc.vol_surface_shocks.append(_shock(factor, 50.0, "bp", tenor))
        res = reg.applyScenario(sc)
        assert not res.is_valid and "is not an expiry of the surface" in res.error_message, (form, res.error_message)
