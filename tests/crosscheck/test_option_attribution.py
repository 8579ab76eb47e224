"""The option attribution calculator's Greek explain against the explain computed here from
QuantLib's Black-Scholes Greeks.

Where they coincide: the option's current spot, volatility, rate, Greeks and price are those of a
European call or put under BlackScholesMertonProcess with AnalyticEuropeanEngine (flat rate, flat
volatility, no dividend, Act365Fixed); QuantLib's vega and rho are per unit of volatility and rate,
its theta per year, which are the units the explain multiplies by. The calculator takes the start
snapshot's spot, volatility and rate as the previous state and the current Greeks and price as the
previous ones, over one day (1/365); the explain is then, by hand,
  delta = (S1 - S0) Delta, gamma = Gamma (S1 - S0)^2 / 2, vega = (sigma1 - sigma0) Vega,
  theta = Theta / 365, rho = (r1 - r0) Rho, residual = -(their sum) (the price is unchanged),
to 1e-12 of the option price scale.
- A start snapshot without the underlying's volatility: the previous volatility is the current one.
- A start snapshot without the underlying's price: every record NaN and ERROR_FALLBACK naming the
  underlying (no start spot is made up).
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases

U = "600519.SH"
NAN = float("nan")


def black_scholes(kind, spot, strike, vol, rate, years):
    today = ql.Date(2, 1, 2025)
    ql.Settings.instance().evaluationDate = today
    dc = ql.Actual365Fixed()
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(spot)),
        ql.YieldTermStructureHandle(ql.FlatForward(today, 0.0, dc)),
        ql.YieldTermStructureHandle(ql.FlatForward(today, rate, dc)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(today, ql.NullCalendar(), vol, dc)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(kind, strike),
                              ql.EuropeanExercise(today + max(1, int(round(years * 365)))))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return [option.delta(), option.gamma(), option.vega(), option.theta(), option.rho(), option.NPV()]


def random_case(rng):
    kind = rng.choice([ql.Option.Call, ql.Option.Put])
    spot = rng.uniform(20.0, 200.0)
    strike = spot * math.exp(rng.uniform(-0.5, 0.5))
    vol = rng.uniform(0.05, 0.8)
    rate = rng.uniform(-0.01, 0.06)
    greeks = black_scholes(kind, spot, strike, vol, rate, rng.uniform(0.05, 3.0))
    start = [spot * math.exp(rng.gauss(0.0, 0.03)), max(0.01, vol + rng.gauss(0.0, 0.02)),
             rate + rng.gauss(0.0, 0.002)]
    return [spot, vol, rate], greeks, start


def expected_explain(current, greeks, start):
    dS = current[0] - start[0]
    d, g, v, th, rh, _ = greeks
    parts = [dS * d, 0.5 * g * dS * dS, (current[1] - start[1]) * v, th / 365.0, (current[2] - start[2]) * rh]
    return parts + [-sum(parts)]


def test_explain_against_black_scholes_greeks(rng):
    bad = []
    for _ in range(cases(200)):
        current, greeks, start = random_case(rng)
        got = hooks.optionAttributionExplain(U, current, greeks, U, start)
        want = expected_explain(current, greeks, start)
        scale = max(1.0, abs(greeks[5]), current[0])
        if got[6] != 0.0 or any(abs(a - b) > 1e-12 * scale for a, b in zip(got[:6], want)):
            bad.append((current, greeks, start, list(got), want))
    assert not bad, f"{len(bad)} mismatches, first {bad[0]}"


def test_missing_volatility_keeps_the_current_one(rng):
    for _ in range(cases(20)):
        current, greeks, start = random_case(rng)
        got = hooks.optionAttributionExplain(U, current, greeks, U, [start[0], NAN, start[2]])
        want = expected_explain(current, greeks, [start[0], current[1], start[2]])
        assert got[2] == 0.0
        assert all(abs(a - b) <= 1e-12 * max(1.0, current[0]) for a, b in zip(got[:6], want))


def test_missing_underlying_is_an_error_not_a_made_up_spot(rng):
    for _ in range(cases(20)):
        current, greeks, start = random_case(rng)
        got = hooks.optionAttributionExplain(U, current, greeks, "600519.sh", start)
        assert all(math.isnan(x) for x in got[:6]), got
        assert got[6] == 1.0
