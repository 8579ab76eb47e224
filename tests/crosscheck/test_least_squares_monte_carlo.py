"""Least-squares American Monte Carlo against QuantLib's finite-difference American engine.

Where they coincide: flat continuously compounded rates and volatility on Act365Fixed times, the
asset drifting at the cost of carry b (QuantLib: dividend yield q = r - b), American exercise. The
library exercises only on a daily grid and estimates the exercise rule from the paths, so each
estimate must lie within 4.5 standard errors (from the exact second moment of the European payoff,
written here, a fair proxy for the American cash flows) plus an allowance for the method's bias:
2.5 % of the peer's price and 0.02 absolute, on seeded random cases.
- The Longstaff-Schwartz host path (daily steps, 5120 paths) as the pricer runs it (few cases: the
  device library's host generator takes seconds to seed), and its algorithm on the library's own
  MRG32k3a normals (8192 paths).
- The vanilla option's flat-volatility branch (100 steps, 10000 paths; it keeps max(payoff, fit)
  on the in-the-money paths, a high bias covered by the same allowance).
- The option family's least-squares Monte Carlo (4000 paths).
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


def peer_american(put, S, K, r, b, sigma, T):
    ql.Settings.instance().evaluationDate = REF
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, r - b, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, r, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), sigma, DC)))
    days = int(round(T * 365.0))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Put if put else ql.Option.Call, K),
                              ql.AmericanExercise(REF, REF + days))
    option.setPricingEngine(ql.FdBlackScholesVanillaEngine(process, 200, 200))
    return option.NPV()


def standard_error(put, S, K, r, b, sigma, T, paths):
    F = S * math.exp(b * T)
    v = sigma * math.sqrt(T)
    d1 = (math.log(F / K) + v * v / 2) / v
    d2 = d1 - v
    if put:
        m1 = K * N(-d2) - F * N(-d1)
        m2 = K * K * N(-d2) - 2 * K * F * N(-d1) + F * F * math.exp(v * v) * N(-d1 - v)
    else:
        m1 = F * N(d1) - K * N(d2)
        m2 = F * F * math.exp(v * v) * N(d1 + v) - 2 * K * F * N(d1) + K * K * N(d2)
    return math.exp(-r * T) * math.sqrt(max(m2 - m1 * m1, 0.0) / paths)


def draw(rng, longest_days):
    S = 100.0 * math.exp(rng.uniform(-0.2, 0.2))
    K = 100.0
    sigma = rng.uniform(0.1, 0.5)
    days = rng.randint(10, longest_days)
    T = days / 365.0
    r = rng.uniform(0.0, 0.1)
    b = r - rng.uniform(-0.02, 0.06)
    return S, K, sigma, T, r, b, rng.random() < 0.7


def check(mm, case, got, put, S, K, r, b, sigma, T, paths, label):
    peer = peer_american(put, S, K, r, b, sigma, T)
    tol = 4.5 * standard_error(put, S, K, r, b, sigma, T, paths) + 0.025 * peer + 0.02
    mm.abs(case, label, got, peer, tol)


def test_longstaff_schwartz_host_path(rng):
    mm = Mismatches("Longstaff-Schwartz host path")
    for _ in range(cases(6)):
        S, K, sigma, T, r, b, put = draw(rng, 60)
        case = dict(S=S, K=K, sigma=sigma, T=T, r=r, b=b, put=put)
        got = hooks.longstaffSchwartz(0, 5000, put, K, T, S, r, b, sigma)
        check(mm, case, got, put, S, K, r, b, sigma, T, 5120, "host path")
    mm.check()


def test_longstaff_schwartz_algorithm_on_own_normals(rng):
    mm = Mismatches("Longstaff-Schwartz host algorithm, own MRG32k3a normals")
    for _ in range(cases(40)):
        S, K, sigma, T, r, b, put = draw(rng, 400)
        case = dict(S=S, K=K, sigma=sigma, T=T, r=r, b=b, put=put)
        got = hooks.longstaffSchwartzOwnNormals(put, K, T, S, r, b, sigma, 8192)
        check(mm, case, got, put, S, K, r, b, sigma, T, 8192, "own normals")
    mm.check()


def test_vanilla_regression_branch(rng):
    mm = Mismatches("vanilla option regression branch, flat volatility")
    for _ in range(cases(40)):
        S, K, sigma, T, r, b, put = draw(rng, 400)
        case = dict(S=S, K=K, sigma=sigma, T=T, r=r, b=b, put=put)
        got = hooks.lsmcConstantVol(S, K, r, r - b, sigma, T, 100, 10000, "put" if put else "call")
        check(mm, case, got, put, S, K, r, b, sigma, T, 10000, "flat branch")
    mm.check()


def test_option_family_least_squares(rng):
    mm = Mismatches("option family least-squares Monte Carlo")
    for _ in range(cases(40)):
        S, K, sigma, T, r, b, put = draw(rng, 200)
        case = dict(S=S, K=K, sigma=sigma, T=T, r=r, b=b, put=put)
        got = hooks.familyLeastSquares(put, r, K, T, sigma, S, r - b, 4000)
        check(mm, case, got, put, S, K, r, b, sigma, T, 4000, "family")
    mm.check()
