"""The configuration-driven structured product's price against QuantLib's analytic European engine.

Products: the "EuropeanOption" package of data/structured_products/european.yaml (one payoff on the
expiry date, "OPT PAYS MAX(CallPut * (SPOT() - Strike), 0)"), built from trade fields on a flat
volatility with the Black-Scholes model and no curve, 200,000 paths.

Where they coincide: flat continuously compounded rates and volatility, the product on Act365Fixed
(the script counts 365 days a year, as QuantLib's Actual365Fixed does), the spot growing at the
risk-free rate less the underlying rate and the payment discounted at the risk-free rate: QuantLib's
process takes the risk-free rate as its risk-free rate and the underlying rate as its dividend yield.
`Price(true)` (amounts, notional 1) is -direction x the script's "OPT" and is compared with
-direction x the engine's NPV, within 4 standard errors of the per-path values of "OPT" that the
product keeps from its first pricing.

`EquityRho(false)` (per basis point, half the difference of the prices with the rate moved one basis
point up and down) carries the sign of the change of the price it explains, -direction x the script's
"OPT": it is compared with -direction x the engine's rho / 10,000, on the flat rate alone and on a
flat continuously compounded curve at that rate (the product then takes the curve's zero rate to
expiry and moves the whole curve); `EquityRho(true)` is the same figure for notional 1. The tolerance is 4
standard errors of the pathwise estimator that the common-random-number difference approximates:
the derivative of e^-rT max(w(S_T - K), 0) in r is w K T e^-rT on the paths that end in the money,
so its standard error is K T e^-rT sqrt(p (1 - p) / n) with p = N(w d2).
"""
import datetime
import math
import os

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches, qd

DEFINITION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "structured_products",
                          "european.yaml")
DC = ql.Actual365Fixed()
PATHS = 200000


def option(reference, expiry, S, K, call, r, q, sigma):
    ql.Settings.instance().evaluationDate = reference
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(reference, q, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(reference, r, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(reference, ql.NullCalendar(), sigma, DC)))
    instrument = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                                  ql.EuropeanExercise(expiry))
    instrument.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return instrument


def draw_case(rng):
    reference = datetime.date(2020, 1, 1) + datetime.timedelta(days=rng.randrange(10 * 365))
    days = rng.randint(30, 3 * 365)
    expiry = reference + datetime.timedelta(days=days)
    T = days / 365.0
    S = 100.0 * math.exp(rng.uniform(-0.5, 0.5))
    r, q = rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.05)
    sigma = rng.uniform(0.05, 0.6)
    call = rng.random() < 0.5
    direction = rng.choice([1, -1])
    K = S * math.exp((r - q) * T + rng.uniform(-1.5, 1.5) * sigma * math.sqrt(T))
    return reference, expiry, days, S, K, r, q, sigma, call, direction


def test_european_products_from_a_definition_match_the_analytic_engine(rng):
    mm = Mismatches("structured product Price(true) against the analytic European engine")
    for _ in range(cases(20)):
        reference, expiry, days, S, K, r, q, sigma, call, direction = draw_case(rng)
        case = dict(reference=reference.isoformat(), days=days, S=S, K=K, sigma=sigma, r=r, q=q, call=call,
                    direction=direction)
        run = hooks.structuredProductPriceRun(DEFINITION, "EuropeanOption", qd(reference).serialNumber(),
                                              qd(expiry).serialNumber(), S, K, 1 if call else -1, sigma, q, r,
                                              direction, PATHS)
        assert run.paths == PATHS, case
        expected = -direction * option(qd(reference), qd(expiry), S, K, call, r, q, sigma).NPV()
        mm.abs(case, "price", run.price, expected, 4 * run.priceError + 1e-12 * S)
    mm.check()


def test_equity_rho_with_and_without_a_curve_matches_the_analytic_engine(rng):
    mm = Mismatches("structured product EquityRho against the analytic engine's rho per basis point")
    paths = 100000
    for _ in range(cases(10)):
        reference, expiry, days, S, K, r, q, sigma, call, direction = draw_case(rng)
        T = days / 365.0
        rho = option(qd(reference), qd(expiry), S, K, call, r, q, sigma).rho() * 1e-4
        d2 = (math.log(S / K) + (r - q - 0.5 * sigma * sigma) * T) / (sigma * math.sqrt(T))
        p = 0.5 * math.erfc(-(d2 if call else -d2) / math.sqrt(2.0))
        error = K * T * math.exp(-r * T) * math.sqrt(p * (1.0 - p) / paths) * 1e-4
        for with_curve in (False, True):
            case = dict(reference=reference.isoformat(), days=days, S=S, K=K, sigma=sigma, r=r, q=q, call=call,
                        direction=direction, curve=with_curve)
            run = hooks.structuredProductRhoRun(DEFINITION, "EuropeanOption", qd(reference).serialNumber(),
                                                qd(expiry).serialNumber(), S, K, 1 if call else -1, sigma, q, r,
                                                direction, paths, with_curve)
            # A change of the position's value PV = -Price, direction x the option's rho.
            mm.abs(case, "EquityRho(false)", run.rho, direction * rho, 4 * error + 1e-9 * abs(rho) + 1e-15)
            mm.abs(case, "EquityRho(true)", run.rhoAmount, run.rho, 1e-15)
    mm.check()
