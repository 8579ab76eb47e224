"""The Black-Scholes calculator against QuantLib's AnalyticEuropeanEngine.

Where they coincide: flat continuously compounded domestic and foreign rates on Act365Fixed times,
expiry and payment at the same time T (days / 365), European exercise. Delta is the plain spot delta
(QuantLib's delta), vega and rho are per unit of volatility and of the domestic rate, theta is the
library's per calendar day, QuantLib's thetaPerDay (theta / 365). The implied volatility is solved
by each library from the peer's price, tolerance 1e-10 (the library's default) where the vega is not
vanishing.
Every figure is also checked against the closed form written here with math.erfc, which alone is
the reference past five standard deviations, where QuantLib's normal distribution loses relative
accuracy (its rho at d2 = -5.7 is 8e-8 off). Tolerances: 1e-9 relative, absolute below 1e-4 of the
spot for prices and below 1e-6 x max(1, T) (in units of the spot) for Greeks, where both sides lose
digits to differences of rounded terms. The library's normal density uses pi to ten digits
(3.141592654) by rule: the hand formula does too, and theta, whose terms can cancel, is compared
with QuantLib to 1e-9 of the sum of its terms only. Implied volatilities: the solver's own stop, a price gap under its
tolerance, so the volatility is compared to within that gap over the vega.
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def peer_option(S, K, sigma, days, rd, rf, call):
    ql.Settings.instance().evaluationDate = REF
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, rf, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, rd, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), sigma, DC)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.EuropeanExercise(REF + days))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return option, process


def draw(rng):
    S = math.exp(rng.uniform(math.log(0.01), math.log(1e5)))
    sigma = math.exp(rng.uniform(math.log(0.001), math.log(3.0)))
    days = max(1, int(round(math.exp(rng.uniform(0, math.log(50 * 365))))))
    T = days / 365.0
    # Strikes up to five standard deviations in and out of the money, within four decades of the spot
    # (further out the price has fewer correct digits in double precision than the tolerance asks).
    K = S * math.exp(max(-9.2, min(9.2, rng.uniform(-5, 5) * sigma * math.sqrt(T))))
    return S, K, sigma, days, T, rng.uniform(-0.02, 0.15), rng.uniform(-0.02, 0.15), rng.random() < 0.5


def N(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def n(x):
    # The library's density takes pi to ten digits, 3.141592654, on purpose (6.5e-11 relative below
    # the true density); the hand formula follows that rule.
    return math.exp(-0.5 * x * x) / math.sqrt(2.0 * 3.141592654)


def closed_form(S, K, sigma, T, rd, rf, call):
    """Price and Greeks of the Black-Scholes formula, the normal tails from math.erfc and the density
    with the library's ten-digit pi."""
    w = 1.0 if call else -1.0
    Df, Dd = math.exp(-rf * T), math.exp(-rd * T)
    s = sigma * math.sqrt(T)
    d1 = (math.log(S / K) + (rd - rf) * T) / s + 0.5 * s
    d2 = d1 - s
    return d1, d2, {
        "price": w * (S * Df * N(w * d1) - K * Dd * N(w * d2)),
        "delta": w * Df * N(w * d1),
        "gamma": Df * n(d1) / (S * s),
        "vega": S * Df * n(d1) * math.sqrt(T),
        "theta": (-S * Df * n(d1) * sigma / (2 * math.sqrt(T)) + w * rf * S * Df * N(w * d1)
                  - w * rd * K * Dd * N(w * d2)) / 365.0,
        "theta terms": (S * Df * n(d1) * sigma / (2 * math.sqrt(T)) + abs(rf * S * Df * N(w * d1))
                        + abs(rd * K * Dd * N(w * d2))) / 365.0,
        "rho": w * K * T * Dd * N(w * d2),
    }


def test_prices_and_greeks(rng):
    m = Mismatches("Black-Scholes")
    for _ in range(cases(400)):
        S, K, sigma, days, T, rd, rf, call = draw(rng)
        option, _ = peer_option(S, K, sigma, days, rd, rf, call)
        mine = hooks.bsVanilla(0 if call else 1, K, sigma, T, T, rd, rf, S)
        case = dict(S=S, K=K, sigma=sigma, T=T, rd=rd, rf=rf, call=call)
        d1, d2, hand = closed_form(S, K, sigma, T, rd, rf, call)
        peer = {"price": option.NPV(), "delta": option.delta(), "gamma": option.gamma(), "vega": option.vega(),
                "theta": option.thetaPerDay(), "rho": option.rho()}
        tail = 1e-6 * max(1.0, T)
        floors = {"price": S * 1e-4, "delta": tail, "gamma": tail / S, "vega": tail * S, "theta": tail * S / 365,
                  "rho": tail * S}
        # QuantLib's normal distribution loses relative accuracy past five standard deviations; there
        # the hand formula alone is the reference.
        for name, floor in floors.items():
            # The ten-digit pi moves theta's density term by 6.5e-11 of its size; where the terms
            # cancel that is up to 1e-7 of theta against QuantLib, none against the hand formula.
            if max(abs(d1), abs(d2)) < 5.0:
                m.rel(case, name, mine[name], peer[name], 1e-9, hand["theta terms"] if name == "theta" else floor)
            m.rel(case, name + " (closed form)", mine[name], hand[name], 1e-9, floor)
    m.check()


def test_implied_volatility(rng):
    m = Mismatches("implied volatility")
    done = 0
    while done < cases(250):
        S, K, sigma, days, T, rd, rf, call = draw(rng)
        option, process = peer_option(S, K, sigma, days, rd, rf, call)
        price = option.NPV()
        # Where a change of 1e-6 in the volatility moves the price by less than 1e-12 of the spot, the
        # price does not pin the volatility down in double precision.
        if option.vega() * 1e-6 < 1e-10 * max(S, price):
            continue
        done += 1
        case = dict(S=S, K=K, sigma=sigma, T=T, rd=rd, rf=rf, call=call, price=price)
        tolerance = 1e-11 * max(S, price)
        mine = hooks.bsImpliedVolatility(0 if call else 1, S, T, T, K, rf, rd, price, 5.0, tolerance, 200)
        peer = option.impliedVolatility(price, process, 1e-13, 1000, 1e-7, 5.0)
        # The solver stops at a price gap below its tolerance: the volatility is pinned to that gap
        # over the vega.
        m.abs(case, "implied volatility", mine, peer, 2 * tolerance / option.vega() + 2e-13)
        repriced, _ = peer_option(S, K, mine, days, rd, rf, call)
        m.abs(case, "price at the implied volatility", repriced.NPV(), price, 2 * tolerance)
    m.check()
