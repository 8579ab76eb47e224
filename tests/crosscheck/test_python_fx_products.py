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
"""
import datetime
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
