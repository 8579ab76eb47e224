"""Finite-difference grids across the whole input range against QuantLib.

Where they coincide: flat continuously compounded rates and volatility on Act365Fixed times (days /
365); spot and strike up to e^3 apart, volatility from 1 % to 200 %, a day to 30 years, rates from
-3 % to 15 %.
- The vanilla option's grid (pricing method 6 for European, 7 for American options; the grid even
  in the log of the spot) against AnalyticEuropeanEngine and, for American options,
  FdBlackScholesVanillaEngine (800 x 800; the closed form where early exercise never pays, a put
  with r <= 0 <= q or a call with q <= 0 <= r): 0.2 % of the peer's value and 1e-4 of the smaller of spot
  and strike. A grid uniform in the spot left far spots in its first cell (239 against 16.7).
  American values are at least their exercise and the peer's European value (less that tolerance).
- The vanilla engine asked for 800 steps up to 2K (the hook's grid) and at least 100 time steps:
  it raises its upper end to three standard deviations above the spot and the strike, and refuses,
  with an error saying that more space steps are needed, exactly where its steps then exceed a
  quarter of min(S, K) sigma sqrt(T); otherwise within 3 % of the peer's value and 2e-4 of the strike
  (the implicit scheme's error at the coarsest grids it accepts). Stopping at 2K it answered 38.7
  for 89.4 and read 0 for spots beyond 2K.
- The accrual grids (single and double cumulative) against the sum over the fixings a / 365 of the
  peer's cash-or-nothing digitals moved to expiry by exp(-rd (T - t_a)): 0.3 % and 1e-4 of the fixing
  count, with volatility up to 200 % and levels far from the spot (a uniform grid tall enough for
  the volatility left a low level in its first cell: 6 % off).
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()


def process(S, r, q, sigma):
    ql.Settings.instance().evaluationDate = REF
    return ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, q, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, r, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), sigma, DC)))


def peer(put, american, S, K, sigma, days, r, q):
    exercise = ql.AmericanExercise(REF, REF + days) if american else ql.EuropeanExercise(REF + days)
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Put if put else ql.Option.Call, K), exercise)
    p = process(S, r, q, sigma)
    option.setPricingEngine(ql.FdBlackScholesVanillaEngine(p, 800, 800) if american else ql.AnalyticEuropeanEngine(p))
    return option.NPV()


def draw(rng):
    K = 100.0 * math.exp(rng.uniform(-2.0, 2.0))
    S = K * math.exp(rng.uniform(-3.0, 3.0))
    sigma = math.exp(rng.uniform(math.log(0.01), math.log(2.0)))
    days = max(1, int(round(math.exp(rng.uniform(0.0, math.log(30 * 365))))))
    return S, K, sigma, days, rng.uniform(-0.03, 0.15), rng.uniform(-0.03, 0.15), rng.random() < 0.5


def test_vanilla_option_grid_across_the_range(rng):
    mm = Mismatches("vanilla option grid (methods 6 and 7) vs QuantLib across the range")
    for i in range(cases(200)):
        S, K, sigma, days, r, q, put = draw(rng)
        american = i % 3 == 0  # the peer's American grid is the slow part
        T = days / 365.0
        case = dict(S=S, K=K, sigma=sigma, days=days, r=r, q=q, put=put, american=american)
        method = 7 if american else 6
        got = hooks.vanillaPrice(1 if put else 0, K, sigma, T, S, r, q, 1 if american else 0, method)
        # A put at a rate not above 0 on an asset whose yield is not below 0 (a call with the two
        # the other way round) is never exercised early: K e^(-rT) - S e^(-qT) >= K - S at every
        # time. The closed form is the reference there (the peer's grid errs by 4 % on some).
        early = not ((put and r <= 0.0 <= q) or (not put and q <= 0.0 <= r))
        expected = peer(put, american and early, S, K, sigma, days, r, q)
        tol = 2e-3 * expected + 1e-4 * min(S, K)
        mm.abs(case, f"method {method}", got, expected, tol)
        if american:
            exercise = max(K - S, 0.0) if put else max(S - K, 0.0)
            european = peer(put, False, S, K, sigma, days, r, q)
            mm.abs(case, "below exercise", max(exercise - got, 0.0), 0.0, 1e-9 * K)
            mm.abs(case, "below European", max(european - got, 0.0), 0.0, tol)
    mm.check()


def test_vanilla_engine_covers_or_refuses(rng):
    mm = Mismatches("vanilla engine (800 steps asked up to 2K) vs QuantLib across the range")
    for _ in range(cases(200)):
        S, K, sigma, days, r, q, put = draw(rng)
        american = rng.random() < 0.5
        T = days / 365.0
        steps_per_year = max(365, int(math.ceil(100.0 / T)))
        spread = sigma * math.sqrt(T)
        upper = max(2.0 * K, max(S, K) * math.exp(3.0 * spread + max(0.0, (r - q) * T)))
        refuse = upper / 800 > 0.25 * min(S, K) * spread
        case = dict(S=S, K=K, sigma=sigma, days=days, r=r, q=q, put=put, american=american, refuse=refuse)
        try:
            got = hooks.fdmVanillaPrice(american, not put, K, r, q, sigma, T, 800, steps_per_year, 1.0, S)
        except RuntimeError as error:
            mm.abs(case, "refused", 0.0 if refuse else 1.0, 0.0, 0.5)
            mm.abs(case, "refusal text", 0.0 if "more space steps are needed" in str(error) else 1.0, 0.0, 0.5)
            continue
        mm.abs(case, "answered where it should refuse", 1.0 if refuse else 0.0, 0.0, 0.5)
        expected = peer(put, american, S, K, sigma, days, r, q)
        mm.abs(case, "price", got, expected, 3e-2 * expected + 2e-4 * K)
    mm.check()


def digital_sum(S, rd, rf, sigma, days, level, above):
    """sum_a exp(-rd T) P(S_{t_a} above (below) the level), a = 1..days, by the peer's digitals."""
    engine = ql.AnalyticEuropeanEngine(process(S, rd, rf, sigma))
    payoff = ql.CashOrNothingPayoff(ql.Option.Call if above else ql.Option.Put, level, 1.0)
    T = days / 365.0
    total = 0.0
    for a in range(1, days + 1):
        option = ql.VanillaOption(payoff, ql.EuropeanExercise(REF + a))
        option.setPricingEngine(engine)
        total += option.NPV() * math.exp(-rd * (T - a / 365.0))
    return total


def test_accrual_grids_across_the_range(rng):
    mm = Mismatches("single and double cumulative accrual grids vs QuantLib digitals across the range")
    for _ in range(cases(40)):
        S = 100.0 * math.exp(rng.uniform(-2.0, 2.0))
        sigma = math.exp(rng.uniform(math.log(0.01), math.log(2.0)))
        days = max(1, int(round(math.exp(rng.uniform(0.0, math.log(1500))))))
        spread = sigma * math.sqrt(days / 365.0)
        upper = S * math.exp(rng.uniform(-2.0, 2.0) * spread)
        lower = upper * math.exp(-rng.uniform(0.005, 1.5) * spread - 0.002)
        rd, rf = rng.uniform(-0.03, 0.15), rng.uniform(-0.03, 0.15)
        case = dict(S=S, lower=lower, upper=upper, rd=rd, rf=rf, sigma=sigma, days=days)
        above = digital_sum(S, rd, rf, sigma, days, upper, True)
        both = above + digital_sum(S, rd, rf, sigma, days, lower, False)
        got = hooks.singleCumulativePrice(S, upper, rd, rf, sigma, days, 1.0, 2)
        mm.abs(case, "single", got, above, 3e-3 * above + 1e-4 * days)
        got = hooks.doubleCumulativePrice(S, lower, upper, rd, rf, sigma, days, 1.0, 1.0, 2)
        mm.abs(case, "double", got, both, 3e-3 * both + 1e-4 * days)
    mm.check()
