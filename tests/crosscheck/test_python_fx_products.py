"""The Python FX forwards and the Python average-rate option against QuantLib.

Where they coincide:
- FX forwards: flat continuously compounded domestic and foreign rates on Act365Fixed times. The peer's
  forward is spot x foreign DF / domestic DF on FlatForward curves and its value (F - K) x domestic DF.
  MFXForward (forward type 2) prices the mirror position, -(F - K) x DF(expiry), with expiry = delivery;
  EMFXForward gets its forward as points / 10000 + spot (USD/CNY points) and values (F - K) x face x
  DF(delivery). Both to 1e-12 of the face value.
- Average-rate option, continuous geometric closed form (method 11) built through MAsianOption's short
  form with the averaging from the reference date to expiry, against
  AnalyticContinuousGeometricAveragePriceAsianEngine: 1e-9 of the spot. The Python price is
  -buySell x value, so a seller (buySell -1) gets the peer's value.
- Ratio and par forwards: each leg a European option under AnalyticEuropeanEngine on flat curves and
  a constant volatility (the strip's own rates and volatilities; the smile engine's for the par forward).
"""
import datetime
import json
import math

import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches

REF = datetime.date(2025, 1, 15)
QREF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def flat(rate):
    return ql.YieldTermStructureHandle(ql.FlatForward(QREF, rate, DC, ql.Continuous))


def text(date):
    return date.isoformat()


def test_fx_forwards_against_flat_curves(rng):
    ql.Settings.instance().evaluationDate = QREF
    mm = Mismatches("Python FX forwards")
    for _ in range(cases(200)):
        spot = rng.uniform(5.0, 9.0)
        rd, rf = rng.uniform(0.001, 0.08), rng.uniform(-0.01, 0.06)
        days = rng.randint(1, 3650)
        strike = spot * math.exp(rng.uniform(-0.1, 0.1))
        face = rng.choice([1.0, 1e6])
        buy = rng.choice([1, -1])
        delivery = REF + datetime.timedelta(days=days)
        dom, fgn = flat(rd), flat(rf)
        t = days / 365.0
        df = dom.discount(QREF + days)
        forward = spot * fgn.discount(QREF + days) / df
        case = dict(spot=spot, rd=rd, rf=rf, days=days, strike=strike, face=face, buy=buy)

        plain = kez.MFXForward(strike, spot, rd, rf, 0.0, t, t, 2, buy, face)
        mm.rel(case, "MFXForward forward", plain.GetForward(), forward, 1e-12)
        mm.abs(case, "MFXForward price", plain.Price(), -buy * face * (forward - strike) * df, 1e-12 * face)

        points = (forward - spot) * 10000.0
        second = kez.EMFXForward(spot, points, strike, text(REF), text(delivery), buy, face, None, 1, rd, rf,
                                 "USD/CNY")
        mm.rel(case, "EMFXForward forward", second.GetForward(), forward, 1e-12)
        mm.abs(case, "EMFXForward PV", second.PV(), buy * face * (forward - strike) * df, 1e-11 * face)
    mm.check()


def test_asian_continuous_geometric_through_python(rng):
    ql.Settings.instance().evaluationDate = QREF
    calendar = kez.MCalendar("", "CNY", "[]")
    mm = Mismatches("Python continuous geometric Asian")
    for _ in range(cases(100)):
        S = 100.0 * math.exp(rng.uniform(-0.2, 0.2))
        K = S * math.exp(rng.uniform(-0.2, 0.2))
        sigma, r, q = rng.uniform(0.05, 0.5), rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.06)
        call = rng.random() < 0.5
        days = rng.randint(5, 1500)
        expiry = text(REF + datetime.timedelta(days=days))
        process = ql.BlackScholesMertonProcess(
            ql.QuoteHandle(ql.SimpleQuote(S)), flat(q), flat(r),
            ql.BlackVolTermStructureHandle(ql.BlackConstantVol(QREF, ql.NullCalendar(), sigma, DC)))
        option = ql.ContinuousAveragingAsianOption(
            ql.Average.Geometric, ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
            ql.EuropeanExercise(QREF + days))
        option.setPricingEngine(ql.AnalyticContinuousGeometricAveragePriceAsianEngine(process))
        asian = kez.MAsianOption(0 if call else 1, text(REF), S, S, text(REF), expiry, expiry, K, r, q, sigma,
                                 text(REF), 12, calendar.getHandler(), 1, 1, 0, 11, -1, 1.0, 100, 10000)
        mm.abs(dict(S=S, K=K, sigma=sigma, days=days, r=r, q=q, call=call), "price", asian.Price(), option.NPV(),
               1e-9 * S)
    mm.check()


def european(S, K, rd, rf, sigma, days, call):
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), flat(rf), flat(rd),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(QREF, ql.NullCalendar(), sigma, DC)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.EuropeanExercise(QREF + days))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return option.NPV()


def test_ratio_forward_strips_against_european_legs(rng):
    """A scheduled strip of ratio forwards (vector form: explicit rates and volatilities, settlement at
    expiry) is -side x sum(C_i - L x P_i) of the peer's Black-Scholes legs; the par forward on a smile
    engine is -side x (C - P) at the engine's rates and volatility, which parity makes the discounted
    forward. Both to 1e-10 of the spot."""
    ql.Settings.instance().evaluationDate = QREF
    engine = kez.MVolatilitySurface("2025-01-15", "2025-01-17", 7.10, 1, True, 2, 5, 2,
                                    '["2025-07-15","2026-01-15","2030-01-15"]',
                                    '["2025-07-17","2026-01-19","2030-01-17"]', "[0.10,0.11,0.12]",
                                    "[0.005,0.005,0.005]", "[0.02,0.02,0.02]", "[0.018,0.018,0.018]",
                                    "[0.035,0.035,0.035]", "[0.02,0.025,0.03]", "[0.01,0.012,0.015]")
    mm = Mismatches("Python ratio forwards")
    for _ in range(cases(100)):
        S = 7.0 * math.exp(rng.uniform(-0.2, 0.2))
        K = S * math.exp(rng.uniform(-0.15, 0.15))
        side, leverage = rng.choice([1, -1]), rng.choice([1.0, 1.5, 2.0])
        n = rng.randint(1, 4)
        days = sorted(rng.sample(range(5, 1500), n))
        rds = [rng.uniform(-0.01, 0.08) for _ in days]
        rfs = [rng.uniform(-0.01, 0.06) for _ in days]
        vols = [rng.uniform(0.03, 0.4) for _ in days]
        times = json.dumps([d / 365.0 for d in days])
        strip = kez.MSchedRatioForward(S, side, times, times, 0.0, K, leverage, json.dumps(rds), json.dumps(rfs),
                                       json.dumps(vols))
        peer = sum(-side * (european(S, K, rd, rf, v, d, True) - leverage * european(S, K, rd, rf, v, d, False))
                   for d, rd, rf, v in zip(days, rds, rfs, vols))
        case = dict(S=S, K=K, side=side, leverage=leverage, days=days, rds=rds, rfs=rfs, vols=vols)
        mm.abs(case, "strip price", strip.Price(), peer, 1e-10 * S)

        d = rng.randint(30, 1800)
        par = kez.MParForward(S, side, d / 365.0, d / 365.0, K, engine.getHandler())
        rd, rf, v = par.GetAccRate(), par.GetUndRate(), par.GetVol()
        peer = -side * (european(S, K, rd, rf, v, d, True) - european(S, K, rd, rf, v, d, False))
        mm.abs(dict(S=S, K=K, side=side, days=d), "par forward price", par.Price(), peer, 1e-10 * S)
    mm.check()
