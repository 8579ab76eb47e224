"""Scripted structures built from Python (MVAdovazStructure, flat Black-Scholes form) against
QuantLib's AnalyticEuropeanEngine.

Where they coincide: one statement "OPT PAYS N * MAX(SPOT() - K, 0)" (or K - SPOT() for a put; the
script carries the notional N, the structure divides by it for a unit price) on the expiry date, KEZ_RUNMODE=CPU, 200,000 paths, Act365Fixed (T = days / 365, the structure's 365 days a
year), the risk-free rate r as both the drift's rate and the discount rate, the underlying rate q as
the dividend yield, on flat continuous curves and a constant volatility. The structure's price is
-buySell x notional x the peer's value (per unit of notional with the flag False). The tolerance is
four standard errors of the plain Monte Carlo estimate of the discounted payoff, whose variance comes
from the lognormal moments E[S^n 1{S > K}] = exp(n m + n^2 v / 2) N((m + n v - ln K) / sqrt v)."""
import datetime
import math

import pytest
import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches

REF = datetime.date(2025, 1, 15)
QREF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()
PATHS = 200000


@pytest.fixture(autouse=True)
def cpu_run_mode(monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")


def flat(rate):
    return ql.YieldTermStructureHandle(ql.FlatForward(QREF, rate, DC, ql.Continuous))


def standard_error(S, K, sigma, r, q, T, call):
    """Standard error of the mean of PATHS draws of the discounted payoff."""
    m = math.log(S) + (r - q - 0.5 * sigma * sigma) * T
    v = sigma * sigma * T

    def above(n):  # E[S^n 1{S > K}]
        return math.exp(n * m + 0.5 * n * n * v) * 0.5 * math.erfc(-(m + n * v - math.log(K)) / math.sqrt(2 * v))

    def below(n):  # E[S^n 1{S <= K}]
        return math.exp(n * m + 0.5 * n * n * v) - above(n)

    if call:
        first = above(1) - K * above(0)
        second = above(2) - 2 * K * above(1) + K * K * above(0)
    else:
        first = K * below(0) - below(1)
        second = K * K * below(0) - 2 * K * below(1) + below(2)
    variance = math.exp(-2 * r * T) * max(second - first * first, 0.0)
    return math.sqrt(variance / PATHS)


def test_european_structures_against_analytic_european(rng):
    ql.Settings.instance().evaluationDate = QREF
    mm = Mismatches("Python scripted European structure")
    for _ in range(cases(20)):
        S = 100.0 * math.exp(rng.uniform(-0.3, 0.3))
        K = S * math.exp(rng.uniform(-0.25, 0.25))
        sigma, r, q = rng.uniform(0.1, 0.5), rng.uniform(0.0, 0.08), rng.uniform(-0.01, 0.05)
        days = rng.randint(30, 1500)
        call = rng.random() < 0.5
        buy = rng.choice([1, -1])
        notional = rng.choice([1.0, 1e6])
        T = days / 365.0
        expiry = (REF + datetime.timedelta(days=days)).isoformat()
        payoff = f"MAX(SPOT() - {K!r}, 0)" if call else f"MAX({K!r} - SPOT(), 0)"
        events = '{"%s": "OPT PAYS %r * %s"}' % (expiry.replace("-", "/"), notional, payoff)
        case = dict(S=S, K=K, sigma=sigma, r=r, q=q, days=days, call=call, buy=buy, notional=notional)
        process = ql.BlackScholesMertonProcess(ql.QuoteHandle(ql.SimpleQuote(S)), flat(q), flat(r),
                                               ql.BlackVolTermStructureHandle(
                                                   ql.BlackConstantVol(QREF, ql.NullCalendar(), sigma, DC)))
        peer = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                                ql.EuropeanExercise(QREF + days))
        peer.setPricingEngine(ql.AnalyticEuropeanEngine(process))
        structure = kez.MVAdovazStructure(REF.isoformat(), S, REF.isoformat(), expiry, 1, r, q, notional, events,
                                          PATHS, sigma, "[]", 6, "", buy, r)
        se = standard_error(S, K, sigma, r, q, T, call)
        mm.abs(case, "unit price", structure.Price(False), -buy * peer.NPV(), 4 * se)
        mm.abs(case, "position price", structure.Price(True), -buy * notional * peer.NPV(), 4 * se * notional)
    mm.check()
