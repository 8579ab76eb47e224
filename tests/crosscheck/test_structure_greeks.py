"""The scripted structure's price and bumped Greeks against QuantLib's analytic European engine.

Where they coincide: flat continuously compounded rates and volatility, the structure on
Act365Fixed (its repricings count 365 days a year, as QuantLib's Actual365Fixed does), the
Black-Scholes script model stepping from the valuation date straight to the one event, the spot
growing at rate1 - rate2 and the payment discounted at rate1: QuantLib's process takes rate1 as its
risk-free rate and rate2 as its dividend yield (for FX, the foreign rate).
- `Price` (amounts, notional 1: -direction x the script's "OPT") against -direction x the engine's
  NPV, within 4 standard errors of the per-path values the price run keeps.
- `Delta`, `Gamma`, `Vega` against the same central differences of the engine's NPV at the
  structure's own bump sizes (equity: spot / 100 and 0.01 of volatility; FX: spot x 0.0001 and
  volatility / 100), signed by the direction as the structure signs them. Each within 4 standard
  errors of the common-random-number estimator, taken from the per-path values of the same bumped
  runs (same seed, same paths).
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def npv(S, K, call, days, r1, r2, sigma):
    ql.Settings.instance().evaluationDate = REF
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, r2, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, r1, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), sigma, DC)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.EuropeanExercise(REF + days))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return option.NPV()


def test_european_structures_price_and_greeks_match_the_analytic_engine(rng):
    mm = Mismatches("scripted structure price, Delta, Gamma, Vega")
    for i in range(cases(20)):
        asset = 1 if i % 2 == 0 else 2  # FX, equity
        S = 100.0 * math.exp(rng.uniform(-0.3, 0.3)) if asset == 2 else rng.uniform(0.5, 10.0)
        r1, r2 = rng.uniform(-0.01, 0.06), rng.uniform(-0.01, 0.05)
        sigma = rng.uniform(0.1, 0.5)
        days = rng.randint(91, 3 * 365)
        T = days / 365.0
        call = rng.random() < 0.5
        direction = rng.choice([1, -1])
        K = S * math.exp((r1 - r2) * T + rng.uniform(-1.0, 1.0) * sigma * math.sqrt(T))
        case = dict(asset=asset, S=S, K=K, sigma=sigma, r1=r1, r2=r2, days=days, call=call, direction=direction)
        run = hooks.structureGreeksRun(REF.serialNumber(), days, asset, direction, S, K, call, sigma, r1, r2, 100000)
        hS, hV = run.spotBump, run.volatilityBump
        expected_hS = S / 100.0 if asset == 2 else S * 1e-4
        expected_hV = 0.01 if asset == 2 else sigma / 100.0
        mm.abs(case, "spot bump", hS, expected_hS, 1e-15 * S)
        mm.abs(case, "volatility bump", hV, expected_hV, 1e-15)
        C = lambda s, v: npv(s, K, call, days, r1, r2, v)
        mm.abs(case, "price", run.price, -direction * C(S, sigma), 4 * run.priceError + 1e-12 * S)
        delta = (C(S + hS, sigma) - C(S - hS, sigma)) / (2 * hS)
        gamma = (C(S + hS, sigma) - 2 * C(S, sigma) + C(S - hS, sigma)) / (hS * hS)
        vega = (C(S, sigma + hV) - C(S, sigma - hV)) / (2 * hV)
        mm.abs(case, "delta", run.delta, direction * delta, 4 * run.deltaError + 1e-9)
        mm.abs(case, "gamma", run.gamma, direction * gamma, 4 * run.gammaError + 1e-6 * abs(gamma) + 1e-9)
        mm.abs(case, "vega", run.vega, direction * vega, 4 * run.vegaError + 1e-9)
    mm.check()
