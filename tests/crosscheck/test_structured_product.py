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


def npv(reference, expiry, S, K, call, r, q, sigma):
    ql.Settings.instance().evaluationDate = reference
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(reference, q, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(reference, r, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(reference, ql.NullCalendar(), sigma, DC)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.EuropeanExercise(expiry))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return option.NPV()


def test_european_products_from_a_definition_match_the_analytic_engine(rng):
    mm = Mismatches("structured product Price(true) against the analytic European engine")
    for _ in range(cases(20)):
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
        case = dict(reference=reference.isoformat(), days=days, S=S, K=K, sigma=sigma, r=r, q=q, call=call,
                    direction=direction)
        run = hooks.structuredProductPriceRun(DEFINITION, "EuropeanOption", qd(reference).serialNumber(),
                                              qd(expiry).serialNumber(), S, K, 1 if call else -1, sigma, q, r,
                                              direction, PATHS)
        assert run.paths == PATHS, case
        expected = -direction * npv(qd(reference), qd(expiry), S, K, call, r, q, sigma)
        mm.abs(case, "price", run.price, expected, 4 * run.priceError + 1e-12 * S)
    mm.check()
