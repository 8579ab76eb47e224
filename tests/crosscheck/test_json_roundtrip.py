"""Round trips of market objects through their JSON text.

An object read back from the text it wrote answers the same discount factors, survival
probabilities, forwards, points and volatilities, to the bit, at random dates and strikes: the text
keeps every double exactly (shortest round-trip form). Every class with a reader is drawn at random
(seeded): rates negative as well, 1 to 60 pillars, the interpolated variables and methods each class
takes. The flat simple-rate curve
is checked against its hand formula DF = 1 / (1 + r d / 365) (Act/365F, simple compounding), which
QuantLib's SimpleThenCompounded flat curve gives as well.
"""
import datetime
import json
import math
import random
import sys
from pathlib import Path

import pytest

kez = pytest.importorskip("kez")
ql = pytest.importorskip("QuantLib")

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
from vol_market import R, day, flat_curve, futures_local_vol  # noqa: E402


def _curve_document(rng, variable, method):
    pillars = rng.randint(1, 60)
    days = sorted(rng.sample(range(1, 365 * 30), pillars))
    times = [0.0] + [d / 365.0 for d in days]
    # A smooth random rate shape (negative rates included), so that every interpolation of it,
    # cubic splines of discount factors too, stays a valid curve. Log-linear interpolation of rates
    # (method 4 on a rate variable) takes positive rates only.
    positive = method == 4 and variable != 2
    a = rng.uniform(0.001, 0.05) if positive else rng.uniform(-0.01, 0.05)
    b = rng.uniform(0.0, 0.03) if positive else rng.uniform(-0.02, 0.03)
    c = rng.uniform(1.0, 10.0)
    rates = [a + b * (1.0 - math.exp(-t / c)) for t in times]
    values = [math.exp(-r * t) for r, t in zip(rates, times)] if variable == 2 else rates
    return {"m_referenceDate": "2025-01-02", "m_times": times, "m_variables": values,
            "m_dates": [], "m_interpolatedVariable": variable,
            "m_interpolationMethod": method, "m_dayCounter": 1}


def _curve_text(rng, variable, method):
    return json.dumps(_curve_document(rng, variable, method))


def _random_dates(rng, n, start=datetime.date(2025, 1, 2), days=40 * 365):
    return [(start + datetime.timedelta(days=rng.randrange(-30, days))).isoformat() for _ in range(n)]


@pytest.mark.parametrize("variable", [0, 1, -1, 2])
@pytest.mark.parametrize("method", [2, 4, 6, 8])
def test_yield_curve_round_trip_is_bit_identical(variable, method):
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


# ---------------------------------------------------------------- the other classes with a reader
# 200 random objects per class (the local volatilities: one fitted template, its parameters moved);
# the module runs in about a second.

VARIABLE_METHODS = [(v, m) for v in (0, 1, -1, 2) for m in (2, 4, 6, 8) if m != 4 or v == 2]


def test_bond_curve_round_trip():
    rng = random.Random(21)
    for i in range(200):
        variable, method = VARIABLE_METHODS[i % len(VARIABLE_METHODS)]
        document = _curve_document(rng, variable, method)
        times = document["m_times"][1:] or [1.0]
        # Half of them answer from their own zero-rate or discount-factor arrays.
        kind = i % 4
        a, b, c = rng.uniform(-0.01, 0.05), rng.uniform(-0.02, 0.03), rng.uniform(1.0, 10.0)
        zeros = [a + b * (1.0 - math.exp(-t / c)) for t in times]
        if kind == 1:
            document.update(m_timeToMaturities=times, m_hasZeroRates=True, m_zeroRates=zeros)
        elif kind == 2:
            document.update(m_timeToMaturities=times, m_hasDiscountFactors=True,
                            m_discountFactors=[math.exp(-r * t) for r, t in zip(zeros, times)])
        original = kez.MBondCurve.fromJson(json.dumps(document))
        back = kez.MBondCurve.fromJson(original.toJson())
        for date in _random_dates(rng, 20):
            assert back.DiscountFactor(date) == original.DiscountFactor(date), (i, date)


def test_bond_spread_curve_round_trip():
    rng = random.Random(22)
    template = kez.MBondSpreadCurve(kez.CreateBondSpreadCurve("2025/01/02", flat_curve(0.03)))
    for i in range(200):
        bond = _curve_document(rng, *VARIABLE_METHODS[i % len(VARIABLE_METHODS)])
        benchmark = _curve_document(rng, *VARIABLE_METHODS[(i + 3) % len(VARIABLE_METHODS)])
        text = json.dumps({"bond_curve": bond, "benchmark_curve": benchmark,
                           "region_adjustments": {"CN": rng.uniform(-5, 5)}})
        original = template.fromJsonTemplate(text)
        back = kez.MBondSpreadCurve.fromJsonWithTemplate(original.toJson(), template)
        assert back.getRegionAdjustment("CN") == original.getRegionAdjustment("CN")
        for _ in range(20):
            t = rng.uniform(0.0, 40.0)
            assert back.DiscountFactor(t) == original.DiscountFactor(t), (i, t)
            assert back.ZeroRate(t) == original.ZeroRate(t), (i, t)
        for date in _random_dates(rng, 5, start=datetime.date(2025, 2, 1), days=20 * 365):
            assert back.zeroSpread(date) == original.zeroSpread(date), (i, date)


@pytest.mark.parametrize("variable", [3, 4])
def test_credit_curve_round_trip(variable):
    rng = random.Random(23 + variable)
    template = kez.MCreditCurve(kez.CreateCreditCurve("2025/01/06", flat_curve(0.03)))
    methods = [2, 4, 6, 8]
    for i in range(200):
        method = methods[i % 4]
        pillars = rng.randint(1, 60)
        times = sorted(d / 365.0 for d in rng.sample(range(30, 365 * 30), pillars))
        # Rising cumulative hazards from a smooth positive forward hazard.
        a, b, c = rng.uniform(0.002, 0.05), rng.uniform(0.0, 0.04), rng.uniform(1.0, 10.0)
        hazards = [a + b * (1.0 - math.exp(-t / c)) for t in times]
        document = {"m_referenceDate": "2025-01-02", "m_interpolatedVariable": variable,
                    "m_interpolationMethod": method, "m_dayCounter": 1,
                    "m_recoveryRates": [rng.uniform(0.2, 0.6) for _ in times],
                    # Log-linear interpolation is for discount factors.
                    "yield_curve": _curve_document(rng, 2 if variable == 4 or method == 4 else 1, method)}
        if variable == 3:
            document.update(m_times=times, m_hazardRates=hazards)
        else:
            document.update(m_times=[0.0] + times,
                            m_noDefaultProbabilities=[1.0] + [math.exp(-h * t) for h, t in zip(hazards, times)])
        original = template.fromJsonTemplate(json.dumps(document))
        back = kez.MCreditCurve.fromJsonWithTemplate(original.toJson(), template)
        for _ in range(20):
            t = rng.uniform(0.0, 40.0)
            assert back.NoDefaultProbability(t) == original.NoDefaultProbability(t), (i, t)
            assert back.DiscountFactor(t) == original.DiscountFactor(t), (i, t)


def test_fx_points_and_forward_curves_round_trip():
    rng = random.Random(24)
    tenors = ["ON", "TN", "1W", "2W", "1M", "2M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y", "4Y", "5Y", "7Y", "10Y"]
    for i in range(200):
        chosen = sorted(rng.sample(range(len(tenors)), rng.randint(1, len(tenors))))
        spot = math.exp(rng.uniform(math.log(0.5), math.log(150.0)))
        text = json.dumps({"m_referenceDate": "2025-01-02", "Tenors": [tenors[k] for k in chosen],
                           "ForwardPoints": [rng.uniform(-3000.0, 3000.0) for _ in chosen], "FXSpotRate": spot})
        original = kez.MFXForwardPointsCurve.fromJson(text)
        back = kez.MFXForwardPointsCurve.fromJson(original.toJson())
        for date in _random_dates(rng, 10, days=11 * 365):
            assert back.FXForwardPoints(date) == original.FXForwardPoints(date), (i, date)
            assert back.FXForwardOutright(date) == original.FXForwardOutright(date), (i, date)
    for i in range(200):
        pillars = rng.randint(1, 60)
        times = sorted(d / 365.0 for d in rng.sample(range(1, 365 * 30), pillars))
        levels = [rng.uniform(-40.0, 200.0) for _ in times]
        text = json.dumps({"m_referenceDate": "2025-01-02", "m_times": times, "m_variables": levels,
                           "m_interpolationMethod": rng.choice([2, 6, 8])})
        original = kez.MForwardCurve.fromJson(text)
        back = kez.MForwardCurve.fromJson(original.toJson())
        for date in _random_dates(rng, 10, days=31 * 365):
            assert back.ForwardRate(date) == original.ForwardRate(date), (i, date)


def _fx_surface(rng):
    ref = datetime.date(2025, 1, 2)
    spot = math.exp(rng.uniform(math.log(0.5), math.log(150.0)))
    points = spot * rng.uniform(-0.05, 0.05) * 10000.0
    tenors = sorted(rng.sample(["1M", "3M", "6M", "1Y", "2Y"], rng.randint(1, 5)),
                    key=["1M", "3M", "6M", "1Y", "2Y"].index)
    rows = []
    for _ in tenors:
        atm = rng.uniform(0.04, 0.3)
        rr25, bf25 = rng.uniform(-0.2, 0.2) * atm, rng.uniform(0.0, 0.06) * atm
        rows.append([atm, rr25, bf25, rr25 * rng.uniform(1.5, 2.0), bf25 * rng.uniform(2.5, 4.0)])
    calendar = kez.MCalendar()
    fx = kez.MFXForwardPointsCurve(ref.isoformat(), '["1M","3M","6M","1Y","2Y","3Y"]', json.dumps([points] * 6),
                                   spot, 2, calendar.getHandler(), "USD/CNY", 10000.0)
    pillars = json.dumps([ref.replace(year=ref.year + k).isoformat() for k in (1, 2, 5)])
    foreign = kez.MYieldCurve(ref.isoformat(), pillars, json.dumps([rng.uniform(-0.01, 0.08)] * 3), 366, 1, 2)
    domestic = kez.MYieldCurve(ref.isoformat(), pillars, json.dumps([rng.uniform(-0.01, 0.08)] * 3), 366, 1, 2)
    return kez.MFXVolSurface(ref.isoformat(), spot, json.dumps(tenors), '["ATM","25RR","25BF","10RR","10BF"]',
                             ";".join(",".join(repr(v) for v in row) for row in rows), foreign, domestic, calendar,
                             0, rng.choice([0, 1]), rng.choice([0, 1]), fx, False, False, "", 1, "USD/CNY", 2), spot, tenors


def _outcome(call, *args):
    try:
        return call(*args)
    except RuntimeError as error:
        return str(error)


def test_fx_vol_surface_round_trip():
    rng = random.Random(25)
    answered = 0
    for i in range(200):
        original, spot, tenors = _fx_surface(rng)
        back = kez.MFXVolSurface.fromJson(original.toJson())
        # Between the first and last pillars: extrapolated wings may go negative, which raises.
        days = {"1M": 31, "3M": 91, "6M": 182, "1Y": 365, "2Y": 730}
        first, last = days[tenors[0]] + 3, days[tenors[-1]]
        for date in _random_dates(rng, 5, start=datetime.date(2025, 1, 2) + datetime.timedelta(days=first),
                                  days=max(1, last - first)):
            strike = spot * math.exp(rng.uniform(-0.3, 0.3))
            # A random smile may have no fit: the surface read back then fails the same way.
            vol = _outcome(back.GetVolatility, strike, date)
            assert vol == _outcome(original.GetVolatility, strike, date), (i, date, strike)
            answered += isinstance(vol, float)
            assert back.GetForward(date) == original.GetForward(date), (i, date)
    assert answered >= 900


def _equity_surface(rng):
    spot, rate, dividend = rng.uniform(20.0, 200.0), rng.uniform(-0.01, 0.06), rng.uniform(0.0, 0.04)
    expiries, types, strikes, premiums = [], [], [], []
    for days in sorted(rng.sample(range(30, 3 * 365), rng.randint(1, 4))):
        t = days / 365.0
        forward = spot * math.exp((rate - dividend) * t)
        for moneyness in (0.8, 0.9, 1.0, 1.1, 1.2):
            strike = round(spot * moneyness, 2)
            vol = rng.uniform(0.1, 0.4)
            kind = 1 if moneyness < 1.0 else 0
            sd = vol * math.sqrt(t)
            d1 = (math.log(forward / strike) + 0.5 * sd * sd) / sd
            w = 1.0 if kind == 0 else -1.0
            cdf = lambda x: 0.5 * math.erfc(-x / math.sqrt(2.0))  # noqa: E731
            premium = math.exp(-rate * t) * w * (forward * cdf(w * d1) - strike * cdf(w * (d1 - sd)))
            expiries.append(day(days))
            types.append(kind)
            strikes.append(strike)
            premiums.append(premium)
    curve = flat_curve(rate)
    surface = kez.MVolSurface(R, spot, json.dumps(expiries), json.dumps(types), json.dumps(strikes),
                              json.dumps(premiums), curve, dividend, 2, kez.MCalendar(), 0, "", "[]")
    return surface, spot


def test_vol_surface_and_local_vol_round_trip():
    rng = random.Random(26)
    for i in range(200):
        original, spot = _equity_surface(rng)
        back = kez.MVolSurface.fromJsonWithTemplate(original.toJson(), original)
        for _ in range(10):
            date, strike = day(rng.randrange(1, 4 * 365)), spot * math.exp(rng.uniform(-0.4, 0.4))
            assert back.GetVolatility(strike, date) == original.GetVolatility(strike, date), (i, date, strike)
    # Local volatilities: the fitted template with randomly moved model parameters and spot.
    template = futures_local_vol()
    base = json.loads(template.toJson())
    for i in range(200):
        document = dict(base)
        document["m_parameters"] = [p * rng.uniform(0.8, 1.2) for p in base["m_parameters"]]
        original = template.fromJsonTemplate(json.dumps(document))
        back = kez.MLocalVol.fromJsonWithTemplate(original.toJson(), template)
        for _ in range(10):
            date, strike = day(rng.randrange(1, 400)), 80.0 * math.exp(rng.uniform(-0.5, 0.5))
            assert back.GetVolatility(strike, date) == original.GetVolatility(strike, date), (i, date, strike)
            assert back.GetForward(date, True) == original.GetForward(date, True), (i, date)
