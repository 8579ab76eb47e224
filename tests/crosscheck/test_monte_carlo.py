"""Daily Monte Carlo of the European option against QuantLib's analytic Black-Scholes engine.

Where they coincide: flat continuously compounded rates and volatility on Act365Fixed times. The
Monte Carlo walks m = floor(365 T) whole days of 1/365 years and discounts over the full T, so it
estimates exp(-r (T - m/365)) times the peer's price at expiry m days out; the fraction of a day is
drawn at random here to exercise that rule. The seeds are fixed (the library's and this file's), so
every run draws the same paths; each estimate must lie within 4.5 standard errors of the peer, the
standard error taken from the exact second moment of the lognormal payoff (written here).
- Calling thread (mode 0) and worker threads (mode 1) in double precision.
- The CPU emulation of the GPU kernel (single-precision path; 4096 paths).
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def N(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def peer_price(call, S, K, r, q, sigma, days):
    ql.Settings.instance().evaluationDate = REF
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, q, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, r, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), sigma, DC)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                              ql.EuropeanExercise(REF + days))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return option.NPV()


def payoff_moments(call, S, K, r, q, sigma, tau):
    """First and second moments of the undiscounted payoff at tau under the lognormal law."""
    F = S * math.exp((r - q) * tau)
    v = sigma * math.sqrt(tau)
    d1 = (math.log(F / K) + v * v / 2) / v
    d2 = d1 - v
    if call:
        m1 = F * N(d1) - K * N(d2)
        m2 = F * F * math.exp(v * v) * N(d1 + v) - 2 * K * F * N(d1) + K * K * N(d2)
    else:
        m1 = K * N(-d2) - F * N(-d1)
        m2 = K * K * N(-d2) - 2 * K * F * N(-d1) + F * F * math.exp(v * v) * N(-d1 - v)
    return m1, m2


def draw(rng):
    S = 100.0 * math.exp(rng.uniform(-0.3, 0.3))
    K = S * math.exp(rng.uniform(-0.3, 0.3))
    sigma = rng.uniform(0.05, 0.6)
    days = rng.randint(10, 400)
    T = (days + rng.uniform(0.0, 0.99)) / 365.0
    return S, K, sigma, T, rng.uniform(-0.01, 0.1), rng.uniform(-0.01, 0.08), rng.random() < 0.5


def check(mm, case, got, call, S, K, r, q, sigma, T, paths, label):
    m = int(365.0 * T)
    tau = m / 365.0
    peer = peer_price(call, S, K, r, q, sigma, m) * math.exp(-r * (T - tau))
    m1, m2 = payoff_moments(call, S, K, r, q, sigma, tau)
    assert abs(math.exp(-r * T) * m1 - peer) < 1e-9 * S
    se = math.exp(-r * T) * math.sqrt(max(m2 - m1 * m1, 0.0) / paths)
    mm.abs(case, label, got, peer, 4.5 * se + 1e-9 * S)


def test_european_monte_carlo_on_cpu(rng):
    mm = Mismatches("European Monte Carlo on the CPU")
    for i in range(cases(200)):
        S, K, sigma, T, r, q, call = draw(rng)
        mode = i % 2
        paths = 3000
        case = dict(S=S, K=K, sigma=sigma, T=T, r=r, q=q, call=call, mode=mode)
        got = hooks.europeanMonteCarlo(call, r, K, T, sigma, S, q, paths, mode)
        check(mm, case, got, call, S, K, r, q, sigma, T, paths, f"mode {mode}")
    mm.check()


def test_european_gpu_emulation(rng):
    mm = Mismatches("European GPU pricer, CPU emulation")
    for _ in range(cases(200)):
        S, K, sigma, T, r, q, call = draw(rng)
        m = int(365.0 * T)
        paths = 4096
        case = dict(S=S, K=K, sigma=sigma, T=T, r=r, q=q, call=call)
        got = hooks.emulatedEuropeanGpu(call, r, K, T, sigma, S, q, paths, m)
        check(mm, case, got, call, S, K, r, q, sigma, T, paths, "emulated")
    mm.check()
