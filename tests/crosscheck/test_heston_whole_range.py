"""Heston prices over the whole parameter range against two of QuantLib's analytic engines.

Where they coincide: flat continuously compounded rates on Act365Fixed times (T = days / 365),
European exercise, the same five parameters (the library's fifth is the square root of v0).

Ranges: kappa 0.1-10, theta and v0 1e-4 to 1, vol-of-vol 0.01-2, correlation -0.99 to 0.99 (all
log-uniform but the correlation), one day to thirty years, strikes e^-3 to e^3 times the forward.
The library prices on its transform grid where the grid settles a quote and by Lewis's formula
(an adaptive integral whose error estimate must stay within 1e-9 of the forward) where it does
not; a quote neither settles is NaN. The peers are AnalyticHestonEngine twice (Gauss-Lobatto on
Gatheral's form and on the Andersen-Piterbarg form, relative 1e-12) and COSHestonEngine (L 32,
N 20000); the reference is the first two of them that agree to 1e-7 of the spot. The analytic
engines alone disagree for 2% of the draws (small vol-of-vol with v0 far from theta over decades,
where the COS engine agrees with Gatheral's form or with neither); no two agreeing skips the case.
No price is negative (the grid's rounding once gave puts of -2e-9 of the spot). The tolerance, 1e-6 of the spot, is four times the worst
difference of 1500 seeded cases; before the Lewis pricer the grid answered NaN for 14% of these
cases and 5.6e-5 of the spot off (twice the price of a 4-day put) for some others.
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()
S = 100.0


def peer_prices(K, days, r, q, params, call):
    kappa, theta, sigma, rho, s0 = params
    ql.Settings.instance().evaluationDate = REF
    process = ql.HestonProcess(ql.YieldTermStructureHandle(ql.FlatForward(REF, r, DC)),
                               ql.YieldTermStructureHandle(ql.FlatForward(REF, q, DC)),
                               ql.QuoteHandle(ql.SimpleQuote(S)), s0 * s0, kappa, theta, sigma, rho)
    model = ql.HestonModel(process)
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.EuropeanExercise(REF + days))
    engines = (ql.AnalyticHestonEngine(model, 1e-12, 10000000),
               ql.AnalyticHestonEngine(model, ql.AnalyticHestonEngine.AndersenPiterbarg,
                                       ql.FourierIntegration.gaussLobatto(1e-12, 1e-14, 10000000), 1e-14),
               ql.COSHestonEngine(model, 32, 20000))
    out = []
    for engine in engines:
        option.setPricingEngine(engine)
        try:
            out.append(option.NPV())
        except RuntimeError:  # an engine that refuses the case is no reference
            out.append(math.nan)
    return out


def reference(values):
    """The first of two engines that agree to 1e-7 of the spot, or None."""
    for i in range(len(values)):
        for j in range(i + 1, len(values)):
            if abs(values[i] - values[j]) <= 1e-7 * S:
                return values[i]
    return None


def draw(rng):
    log_uniform = lambda lo, hi: math.exp(rng.uniform(math.log(lo), math.log(hi)))
    params = (log_uniform(0.1, 10.0), log_uniform(1e-4, 1.0), log_uniform(0.01, 2.0), rng.uniform(-0.99, 0.99),
              math.sqrt(log_uniform(1e-4, 1.0)))
    days = max(1, int(round(math.exp(rng.uniform(0, math.log(30 * 365))))))
    r = rng.choice([0.0, rng.uniform(-0.03, 0.1)])
    q = rng.choice([0.0, rng.uniform(-0.03, 0.1)])
    K = S * math.exp((r - q) * days / 365.0 + rng.uniform(-3, 3))
    return params, days, r, q, K, rng.randrange(2)


def test_prices_over_the_whole_range(rng):
    m = Mismatches("Heston prices, whole parameter range")
    total = cases(120)
    unpriced = []
    for _ in range(total):
        params, days, r, q, K, put = draw(rng)
        T = days / 365.0
        got = hooks.hestonPrices(list(params), [K], [T], [S], [r], [q], 2, [put])[0]
        peer = reference(peer_prices(K, days, r, q, params, put == 0))
        case = dict(params=params, K=K, T=T, r=r, q=q, put=put)
        if math.isnan(got):
            unpriced.append(case)
            continue
        assert got >= 0.0, case
        if peer is not None:
            m.abs(case, "price", got, peer, 1e-6 * S)
    m.check()
    # Valid inputs: NaN only where even the adaptive integral cannot settle the quote (none of
    # 1500 seeded cases); a few percent would mean the fallback no longer runs.
    assert len(unpriced) <= max(1, total // 50), unpriced[:5]
