"""The structured product built from Python (MStructuredDerivativeProduct, flat Black-Scholes form)
against QuantLib's AnalyticEuropeanEngine.

Product: the "EuropeanOption" package of data/structured_products/european.yaml, "OPT PAYS
MAX(CallPut * (SPOT() - Strike), 0)" on the expiry date, with the trade fields Strike and CallPut
(1 call, -1 put), KEZ_RUNMODE=CPU, 100,000 paths, day counter 1 (Act365Fixed: T = days / 365, as
QuantLib's Actual365Fixed), asset type 2 (equity).

Where they coincide: flat continuously compounded rates and a constant volatility, the risk-free rate
r as the drift's rate and the discount rate, the underlying rate q as the dividend yield. The script's
OPT PAYS is the amount, so `Price(True)` is -buySell x the peer's value whatever the notional, and
`Price(False)` is that over the notional. The tolerance is four standard errors of the plain Monte
Carlo mean of the discounted payoff over the paths, its variance from the lognormal moments
E[S^n 1{S > K}] = exp(n m + n^2 v / 2) N((m + n v - ln K) / sqrt v), m = ln S + (r - q - v / 2T) T,
v = sigma^2 T (antithetic or otherwise correlated draws only lower the error of a monotone payoff)."""
import datetime
import math
import os

import pytest
import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches

DEFINITION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "structured_products",
                          "european.yaml")
REF = datetime.date(2025, 3, 3)
QREF = ql.Date(3, 3, 2025)
DC = ql.Actual365Fixed()
PATHS = 100000


@pytest.fixture(autouse=True)
def cpu_run_mode(monkeypatch):
    monkeypatch.setenv("KEZ_RUNMODE", "CPU")


def flat(rate):
    return ql.YieldTermStructureHandle(ql.FlatForward(QREF, rate, DC, ql.Continuous))


def standard_error(S, K, sigma, r, q, T, call, paths):
    """Standard error of the mean of `paths` draws of the discounted payoff."""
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
    return math.sqrt(variance / paths)


def test_european_structured_products_against_analytic_european(rng):
    ql.Settings.instance().evaluationDate = QREF
    definition = kez.MStructuredDerivativeProductDef("EuropeanOption", DEFINITION)
    mm = Mismatches("Python structured product EuropeanOption")
    for _ in range(cases(20)):
        S = 100.0 * math.exp(rng.uniform(-0.5, 0.5))
        sigma, r, q = rng.uniform(0.08, 0.5), rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.05)
        days = rng.randint(30, 3 * 365)
        T = days / 365.0
        K = S * math.exp((r - q) * T + rng.uniform(-1.2, 1.2) * sigma * math.sqrt(T))
        call = rng.random() < 0.5
        buy = rng.choice([1, -1])
        notional = rng.choice([1.0, 250.0, 1e6])
        expiry = (REF + datetime.timedelta(days=days)).isoformat()
        case = dict(S=S, K=K, sigma=sigma, r=r, q=q, days=days, call=call, buy=buy, notional=notional)
        process = ql.BlackScholesMertonProcess(ql.QuoteHandle(ql.SimpleQuote(S)), flat(q), flat(r),
                                               ql.BlackVolTermStructureHandle(
                                                   ql.BlackConstantVol(QREF, ql.NullCalendar(), sigma, DC)))
        peer = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                                ql.EuropeanExercise(QREF + days))
        peer.setPricingEngine(ql.AnalyticEuropeanEngine(process))
        fields = '{"Strike": %r, "CallPut": %d}' % (K, 1 if call else -1)
        product = kez.MStructuredDerivativeProduct(definition, REF.isoformat(), REF.isoformat(), expiry, expiry, S,
                                                   notional, sigma, 1, q, None, None, r, 1, 2, buy, PATHS, fields,
                                                   "", "")
        se = standard_error(S, K, sigma, r, q, T, call, PATHS)
        mm.abs(case, "Price(True)", product.Price(True), -buy * peer.NPV(), 4 * se + 1e-12 * S)
        mm.abs(case, "Price(False)", product.Price(False), -buy * peer.NPV() / notional,
               (4 * se + 1e-12 * S) / notional)
    mm.check()
