"""Least-squares American Monte Carlo against QuantLib's finite-difference American engine.

Where they coincide: flat continuously compounded rates and volatility on Act365Fixed times, the
asset drifting at the cost of carry b (QuantLib: dividend yield q = r - b), American exercise. The
library exercises only on a daily grid and estimates the exercise rule from the paths, so each
estimate must lie within 4.5 standard errors (from the exact second moment of the European payoff,
written here, a fair proxy for the American cash flows) plus an allowance for the method's bias:
2.5 % of the peer's price and 0.02 absolute, on seeded random cases.
- The Longstaff-Schwartz host path (daily steps, 5120 paths) as the pricer runs it, and its algorithm
  on the library's own MRG32k3a normals (8192 paths).
- The vanilla option's flat-volatility branch (100 steps, 10000 paths; it keeps max(payoff, fit)
  on the in-the-money paths, a high bias covered by the same allowance).
- The option family's least-squares Monte Carlo (4000 paths).
- The Python explicit-number forms 1 and 2 of an American option (no path argument) under methods
  10, 12 and 13, with expiries up to two years.
- The Greeks of an American FX option under methods 10 and 12 on few paths (1000 to 5000 asked):
  delta against the peer's, dP/drd and dP/drf against the peer's central differences (1e-4). The
  Longstaff-Schwartz exercise decisions jitter with every bump; the library's bumps move the paths
  by 2 %, and the rows allow a few hundredths in delta and up to half in the rate
  sensitivities (deep in the money, where a wide rate bump crosses into immediate exercise).
"""
import math

import QuantLib as ql

import kez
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
    for _ in range(cases(12)):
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


def peer_american_fx(put, S, K, rd, rf, sigma, days):
    """The peer's American option on flat rates, its NPV, delta and rate sensitivities."""
    ql.Settings.instance().evaluationDate = REF

    def option(rd, rf):
        process = ql.BlackScholesMertonProcess(
            ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, rf, DC)),
            ql.YieldTermStructureHandle(ql.FlatForward(REF, rd, DC)),
            ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), sigma, DC)))
        o = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Put if put else ql.Option.Call, K),
                             ql.AmericanExercise(REF, REF + days))
        o.setPricingEngine(ql.FdBlackScholesVanillaEngine(process, 200, 400))
        return o

    o, h = option(rd, rf), 1e-4
    return dict(price=o.NPV(), delta=o.delta(),
                rho=(option(rd + h, rf).NPV() - option(rd - h, rf).NPV()) / (2 * h),
                dividendRho=(option(rd, rf + h).NPV() - option(rd, rf - h).NPV()) / (2 * h))


def test_explicit_forms_price_american_least_squares(rng):
    mm = Mismatches("MVanillaOption forms 1 and 2, American, least-squares methods")
    for k in range(cases(6)):
        S, K, sigma, T, r, b, put = draw(rng, 730)
        method = (10, 12, 13)[k % 3]
        # Whole days, so that the peer's expiry is the library's; one row in three a year or more.
        days = rng.randint(365, 730) if k % 3 == 0 else max(int(T * 365.0), 2)
        T = days / 365.0
        rf = r - b
        case = dict(S=S, K=K, sigma=sigma, T=T, rd=r, rf=rf, put=put, method=method, form=1 + k % 2)
        if k % 2 == 0:
            F = S * math.exp(b * T)
            option = kez.MVanillaOption(1 if put else 0, K, sigma, T, T, r, rf, S, F, 1, 1.0, 1, method)
        else:
            option = kez.MVanillaOption(1 if put else 0, K, sigma, T, T, r, rf, S, 1, 1.0, 1, method)
        try:
            got = option.Price(method, False)
        except RuntimeError as error:
            mm.error(case, "price", error)
            continue
        check(mm, case, got, put, S, K, r, b, sigma, T, 10000, f"method {method}")
    mm.check()


def test_least_squares_greeks_on_few_paths(rng):
    mm = Mismatches("American Greeks under the Longstaff-Schwartz methods on few paths")
    for k in range(cases(8)):
        S = 100.0 * math.exp(rng.uniform(-0.15, 0.15))
        K = 100.0
        sigma = rng.uniform(0.1, 0.4)
        days = rng.randint(20, 250)
        T = days / 365.0
        rd = rng.uniform(-0.01, 0.08)
        rf = rng.uniform(-0.01, 0.08)
        put = rng.random() < 0.6
        method = (10, 12)[k % 2]
        paths = rng.choice((1000, 3000, 5000))
        case = dict(S=S, K=K, sigma=sigma, T=T, rd=rd, rf=rf, put=put, method=method, paths=paths)
        got = hooks.vanillaLeastSquaresGreeks(1 if put else 0, K, sigma, T, S, rd, rf, method, paths)
        peer = peer_american_fx(put, S, K, rd, rf, sigma, days)
        mm.abs(case, "delta", got["delta"], peer["delta"], 0.08)
        for name in ("rho", "dividendRho"):
            mm.abs(case, name, got[name], peer[name], 0.5 * abs(peer[name]) + 0.01 * S * T)
    mm.check()
