"""Autocallable products and the average-rate option's payoff table.

QuantLib has no autocallable engine, so the products are checked against their hand formulas on a
path without volatility, S(d) = S0 exp((r - q) d / 365), observations every 30 days (the library's
rule: a knock-in loses min(S_T - S0, 0) / S0 for every type, knock-outs of types 2 and 3 discount on
252 days, the rest on 365). The hooks price one bought note of face 1: position price -value.

The payoff table (position price now less that of the option rebuilt at the table date with spot and
average x) is checked where the conventions coincide with QuantLib:
- before the averaging starts, continuous geometric average (method 11) on Act/365 fixed times
  against AnalyticContinuousGeometricAveragePriceAsianEngine at both dates (averaging over [0, T]
  from each valuation date, the peer's convention); values are rounded to 6 decimals;
- on expiry, every fixing taken: the rebuilt option pays the plain vanilla payoff of its average x
  (delivery on expiry, no discounting), so the table less its value at a level out of the money is
  QuantLib's PlainVanillaPayoff.
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def hand_value(kind, S, ki, ko, ko_coupon, no_touch, extra, r, q, days):
    obs = list(range(30, days + 1, 30))
    level = lambda d: S * math.exp((r - q) * d / 365.0)
    df = math.exp(-r * days / 365.0)
    ST = level(days)
    loss = min(ST - S, 0.0) / S
    if kind == 5:
        return df * days * (no_touch if ki <= ST <= ko else ko_coupon) / 365.0
    if kind == 6:
        c = extra if ST < ki else ko_coupon if ST > ko else no_touch
        return df * days * c / 365.0
    knocked = any(level(d) <= ki for d in obs)
    if kind == 4:
        return df * loss if knocked and loss != 0.0 else df * days * ko_coupon / 365.0
    out = next((d for d in obs if level(d) >= ko), None)
    if out is not None:
        return math.exp(-r * out / 252.0) * ko_coupon
    return df * loss if knocked else df * ko_coupon


def test_zero_volatility_products(rng):
    mm = Mismatches("zero-volatility autocallable products")
    for _ in range(cases(200)):
        S = 100.0 * math.exp(rng.uniform(-0.2, 0.2))
        r, q = rng.uniform(-0.01, 0.08), rng.uniform(0.0, 0.06)
        days = rng.randint(30, 1000)
        ki, ko = S * rng.uniform(0.7, 1.05), S * rng.uniform(0.95, 1.3)
        ko_coupon, no_touch, extra = rng.uniform(0.01, 0.3), rng.uniform(0.01, 0.3), rng.uniform(0.01, 0.3)
        for kind in (3, 4, 5, 6):
            barrier_out = 9999999.0 if kind == 4 else max(ko, ki * 1.01) if kind >= 5 else ko
            value = hand_value(kind, S, ki, barrier_out, ko_coupon, no_touch, extra, r, q, days)
            got = hooks.autocallTypePrice(kind, S, ki, barrier_out, ko_coupon, no_touch, extra, 0.0, r, q, days, 20)
            mm.abs(dict(kind=kind, S=S, r=r, q=q, days=days, ki=ki, ko=barrier_out), "price", got, -value, 1e-9)
    mm.check()


def continuous_geometric(call, S, K, r, q, sigma, start, expiry):
    ql.Settings.instance().evaluationDate = start
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(start, q, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(start, r, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(start, ql.NullCalendar(), sigma, DC)))
    option = ql.ContinuousAveragingAsianOption(
        ql.Average.Geometric, ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
        ql.EuropeanExercise(expiry))
    option.setPricingEngine(ql.AnalyticContinuousGeometricAveragePriceAsianEngine(process))
    return option.NPV()


def test_payoff_table_before_averaging(rng):
    mm = Mismatches("Asian payoff table, continuous geometric")
    for _ in range(cases(200)):
        S = 100.0 * math.exp(rng.uniform(-0.2, 0.2))
        K = S * math.exp(rng.uniform(-0.2, 0.2))
        sigma, r, q = rng.uniform(0.05, 0.5), rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.06)
        call = rng.random() < 0.5
        ahead = rng.randint(10, 60)
        m = ahead + rng.randint(30, 700)
        t = rng.randint(0, ahead - 1)
        levels = sorted(round(S * math.exp(rng.uniform(-0.3, 0.3)), 6) for _ in range(5))
        got = hooks.asianPayoffTable(call, True, 11, S, 0.0, K, r, q, sigma, REF.serialNumber(),
                                     REF.serialNumber() + ahead, REF.serialNumber() + m, 12,
                                     REF.serialNumber() + t, levels)
        now = continuous_geometric(call, S, K, r, q, sigma, REF, REF + m)
        for x, value in zip(levels, got):
            peer = continuous_geometric(call, x, K, r, q, sigma, REF + t, REF + m) - now
            mm.abs(dict(S=S, K=K, sigma=sigma, r=r, q=q, call=call, m=m, t=t, x=x), "value", value, peer, 2e-6)
    mm.check()


def test_payoff_table_on_expiry(rng):
    mm = Mismatches("Asian payoff table, all fixings taken")
    for _ in range(cases(200)):
        S = 100.0 * math.exp(rng.uniform(-0.2, 0.2))
        K = S * math.exp(rng.uniform(-0.2, 0.2))
        call = rng.random() < 0.5
        m = rng.randint(30, 700)
        far = round(K * (0.5 if call else 1.5), 6)
        levels = [far] + [round(K * math.exp(rng.uniform(-0.3, 0.3)), 6) for _ in range(6)]
        got = hooks.asianPayoffTable(call, False, 13, S, 0.0, K, 0.03, 0.01, 0.2, REF.serialNumber(),
                                     REF.serialNumber() + 5, REF.serialNumber() + m, 6, REF.serialNumber() + m,
                                     levels)
        ordered = sorted(levels)
        base = got[ordered.index(far)]
        payoff = ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K)
        for x, value in zip(ordered, got):
            mm.abs(dict(S=S, K=K, call=call, m=m, x=x), "value", value - base, payoff(x), 2e-6)
    mm.check()
