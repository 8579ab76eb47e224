"""The numerical engines over the whole input range against QuantLib.

Where they coincide: flat continuously compounded rates and volatility on Act365Fixed times of whole
days, spot 100. Ranges: volatility 1 % to 200 % (log-uniform), a day to 20 years, rates -3 % to 15 %,
spots next to the barrier (a hundredth of a percent to 2 % away) and strikes at or behind it.
- Grid barriers (continuously observed) against AnalyticBarrierEngine / AnalyticDoubleBarrierEngine:
  Crank-Nicolson on 800 nodes and 365 steps to 1 % of the price plus 0.2 % of the spot times
  min(1, sigma sqrt(T)); the product's grid (365 implicit steps, first order in time) to 4 % plus
  the same. Never negative.
- Closed-form single barriers with a rebate against AnalyticBarrierEngine (knock-outs pay the rebate
  at the hit, knock-ins at expiry, in both): 1e-8 of the spot.
- The digital grid fitted to the option against the cash-or-nothing prices (AnalyticEuropeanEngine;
  with early exercise AnalyticDigitalAmericanEngine, cash at hit): 5e-4 (European), 2.5e-3 (early
  exercise; a spot within one node of the strike reads the kink linearly). Early exercise only at
  rates not below 0: below 0 the library's holder may wait beyond the strike (it is an American
  exercise right, not a one-touch) and is worth more than the peer's one-touch.
- Monte Carlo barriers (observed at every one of `days` steps) against the continuous closed form at
  the barrier moved away by exp(0.5826 sigma sqrt(dt)) (the discrete-monitoring correction), and
  digitals against the closed form: within 4 standard errors (for barriers the vanilla payoff's
  second moment bounds the barrier's) plus 1 % of the price for the correction's own error.
- The American binomial tree (1000 steps) against the peer's Leisen-Reimer tree (1001 steps): 0.2 %
  of the price plus 0.3 % of the spot times min(1, sigma sqrt(T)) / sqrt(1000) x 10; trees whose
  up probability leaves [0, 1] must refuse.
- Least-squares Monte Carlo (50 exercise dates, 2000 paths) against the same peer tree: never below
  the intrinsic value; at most 4 standard errors plus 2.5 % above (the pricer keeps fitted
  continuation values, a known high bias), at most 4 standard errors plus 6 % below (the known low
  bias of fifty exercise dates and a fitted exercise rule, seen at 5 % to 7 % for near-money puts at
  1 % to 2 % volatility over two years); both plus 1e-5 of the spot for nearly worthless options.
- Double barriers whose drift alone crosses the corridor are left out: the peer's series is off
  there (see the row).
"""
import math

import pytest
import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()
S = 100.0
KINDS = {2: ql.Barrier.DownIn, 3: ql.Barrier.DownOut, 4: ql.Barrier.UpIn, 5: ql.Barrier.UpOut}


def N(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def process(rd, rf, sigma):
    ql.Settings.instance().evaluationDate = REF
    return ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, rf, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, rd, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), sigma, DC)))


def option_type(call):
    return ql.Option.Call if call else ql.Option.Put


def peer_barrier(btype, call, K, H, R, rd, rf, sigma, days):
    option = ql.BarrierOption(KINDS[btype], H, R, ql.PlainVanillaPayoff(option_type(call), K),
                              ql.EuropeanExercise(REF + days))
    option.setPricingEngine(ql.AnalyticBarrierEngine(process(rd, rf, sigma)))
    return option.NPV()


def peer_cash(call, K, rd, rf, sigma, days, american=False):
    exercise = ql.AmericanExercise(REF, REF + days) if american else ql.EuropeanExercise(REF + days)
    option = ql.VanillaOption(ql.CashOrNothingPayoff(option_type(call), K, 1.0), exercise)
    proc = process(rd, rf, sigma)
    option.setPricingEngine(ql.AnalyticDigitalAmericanEngine(proc) if american else ql.AnalyticEuropeanEngine(proc))
    return option.NPV()


def peer_american(call, K, rd, rf, sigma, days):
    option = ql.VanillaOption(ql.PlainVanillaPayoff(option_type(call), K), ql.AmericanExercise(REF, REF + days))
    option.setPricingEngine(ql.BinomialVanillaEngine(process(rd, rf, sigma), "lr", 1001))
    return option.NPV()


def log_uniform(rng, a, b):
    return math.exp(rng.uniform(math.log(a), math.log(b)))


def market(rng, longest=20 * 365):
    return (log_uniform(rng, 0.01, 2.0), int(round(log_uniform(rng, 1, longest))), rng.uniform(-0.03, 0.15),
            rng.uniform(-0.03, 0.15))


def barrier_case(rng, longest=20 * 365):
    sigma, days, rd, rf = market(rng, longest)
    s = sigma * math.sqrt(days / 365.0)
    btype = rng.randint(2, 5)
    gap = log_uniform(rng, 1e-4, 0.02) if rng.random() < 0.3 else min(rng.uniform(0.0, 3.0) * s + 0.001, 3.0)
    H = S * math.exp(-gap if btype in (2, 3) else gap)
    if rng.random() < 0.3:
        K = H * math.exp(rng.choice([0.0, 1.0, -1.0]) * rng.uniform(0.0, 0.3))
    else:
        K = S * math.exp(rng.uniform(-2.0, 2.0) * s)
    return btype, rng.random() < 0.5, K, H, rd, rf, sigma, days, s


def vanilla_moments(call, K, r, q, sigma, tau):
    """First and second moments of the undiscounted vanilla payoff at tau under the lognormal law."""
    F = S * math.exp((r - q) * tau)
    v = sigma * math.sqrt(tau)
    d1 = (math.log(F / K) + v * v / 2) / v
    d2 = d1 - v
    if call:
        return F * N(d1) - K * N(d2), F * F * math.exp(v * v) * N(d1 + v) - 2 * K * F * N(d1) + K * K * N(d2)
    return K * N(-d2) - F * N(-d1), K * K * N(-d2) - 2 * K * F * N(-d1) + F * F * math.exp(v * v) * N(-d1 - v)


@pytest.mark.parametrize("grid", ["crank-nicolson", "product"])
def test_grid_barriers(rng, grid):
    mm = Mismatches(f"FdmBarrierEngine ({grid}) against AnalyticBarrierEngine over the whole range")
    for _ in range(cases(60)):
        btype, call, K, H, rd, rf, sigma, days, s = barrier_case(rng)
        T = days / 365.0
        peer = peer_barrier(btype, call, K, H, 0.0, rd, rf, sigma, days)
        case = dict(type=btype, call=call, K=K, H=H, rd=rd, rf=rf, sigma=sigma, days=days)
        try:
            if grid == "product":
                got = hooks.barrierProductGrid(call, S, K, rd, rf, sigma, T, H, btype)
            else:
                got = hooks.barrierGrid(call, S, K, rd, rf, sigma, T, H, btype, 800, 365)
        except RuntimeError as error:
            mm.error(case, "grid", error)
            continue
        relative = 0.04 if grid == "product" else 0.01
        mm.abs(case, "grid", got, peer, relative * abs(peer) + 0.002 * max(S, K) * min(1.0, s))
        if not got >= 0.0:
            mm.error(case, "sign", f"negative value {got!r}")
    mm.check()


def test_grid_double_barriers(rng):
    mm = Mismatches("FdmBarrierEngine double barriers against AnalyticDoubleBarrierEngine")
    for _ in range(cases(40)):
        sigma, days, rd, rf = market(rng)
        T = days / 365.0
        s = sigma * math.sqrt(T)
        call = rng.random() < 0.5

        def width():
            return log_uniform(rng, 1e-3, 0.05) if rng.random() < 0.3 else rng.uniform(0.05, 2.0) * s + 0.01
        L, U = S * math.exp(-width()), S * math.exp(width())
        K = rng.uniform(L, U)
        if abs(rd - rf) * T > math.log(U / L):
            # The drift alone carries the spot across the corridor: there the peer's series (Ikeda-
            # Kunitomo) parts from the grid, refined grids and the Monte Carlo alike (L 99.86, U 103.77,
            # K 101.29 call, rd 14.1 %, rf 8.2 %, sigma 1.07 %, 276 days: peer 0.2359, grid 0.18703 at
            # 800 and at 6400 nodes, Monte Carlo 0.1887).
            continue
        btype = rng.choice([6, 7])
        option = ql.DoubleBarrierOption(ql.DoubleBarrier.KnockIn if btype == 6 else ql.DoubleBarrier.KnockOut, L, U,
                                        0.0, ql.PlainVanillaPayoff(option_type(call), K),
                                        ql.EuropeanExercise(REF + days))
        option.setPricingEngine(ql.AnalyticDoubleBarrierEngine(process(rd, rf, sigma)))
        peer = option.NPV()
        got = hooks.barrierGridFull(call, S, K, 0.0, L, U, rd, rf, sigma, T, btype, 800, 365, 0.5, 0.0)
        mm.abs(dict(type=btype, call=call, K=K, L=L, U=U, rd=rd, rf=rf, sigma=sigma, days=days), "grid", got, peer,
               0.01 * abs(peer) + 0.002 * S * min(1.0, s))
    mm.check()


def test_closed_form_barriers_with_rebates(rng):
    mm = Mismatches("single-barrier closed forms with rebates against AnalyticBarrierEngine")
    for _ in range(cases(150)):
        btype, call, K, H, rd, rf, sigma, days, _ = barrier_case(rng)
        R = rng.choice([0.0, rng.uniform(0.0, 10.0)])
        peer = peer_barrier(btype, call, K, H, R, rd, rf, sigma, days)
        if math.isnan(peer):
            # The peer's rebate term is NaN in a few cases (up-and-out put, K 73.2, H 108.3, rebate
            # 7.96, rd -1.3 %, rf -0.9 %, sigma 10.5 %, 914 days); the library's 4.8797 is finite.
            continue
        got = hooks.singleBarrier(btype, call, S, K, H, R, rd, rd - rf, sigma, days / 365.0)
        mm.abs(dict(type=btype, call=call, K=K, H=H, R=R, rd=rd, rf=rf, sigma=sigma, days=days), "closed form", got,
               peer, 1e-8 * S)
    mm.check()


def test_fitted_digital_grid(rng):
    mm = Mismatches("fitted digital grid against the peer's cash-or-nothing over the whole range")
    for _ in range(cases(60)):
        sigma, days, rd, rf = market(rng)
        T = days / 365.0
        call = rng.random() < 0.5
        american = rng.random() < 0.4
        if american:
            rd = abs(rd)
        if rng.random() < 0.3:
            K = S * math.exp(rng.choice([-1, 1]) * log_uniform(rng, 1e-4, 0.02))
        else:
            K = S * math.exp(rng.uniform(-3.0, 3.0) * sigma * math.sqrt(T))
        peer = peer_cash(call, K, rd, rf, sigma, days, american)
        got = hooks.digitalFittedGrid(call, american, S, K, rd, rf, sigma, T)
        case = dict(call=call, american=american, K=K, rd=rd, rf=rf, sigma=sigma, days=days)
        # The grid's stated accuracy holds to 150 % volatility and ten years; beyond, four times it.
        wide = sigma > 1.5 or days > 3650
        mm.abs(case, "grid", got, peer, (2.5e-3 if american else 5e-4) * (4.0 if wide else 1.0))
        if not got >= 0.0:
            mm.error(case, "sign", f"negative value {got!r}")
    mm.check()


def test_monte_carlo_barriers_and_digitals(rng):
    mm = Mismatches("BarrierMC and DigitalMC against the closed forms")
    paths = 1000
    for i in range(cases(40)):
        sigma, days, rd, rf = market(rng, 2 * 365)
        T = days / 365.0
        s = sigma * math.sqrt(T)
        call = rng.random() < 0.5
        K = S * math.exp(rng.uniform(-2.0, 2.0) * s)
        case = dict(call=call, K=K, rd=rd, rf=rf, sigma=sigma, days=days)
        if i % 2 == 0:
            btype = rng.randint(2, 5)
            down = btype in (2, 3)
            H = S * math.exp((-1 if down else 1) * (rng.uniform(0.1, 2.5) * s + 0.002))
            shift = math.exp(0.5826 * sigma * math.sqrt(T / days))
            peer = peer_barrier(btype, call, K, H / shift if down else H * shift, 0.0, rd, rf, sigma, days)
            got = hooks.barrierMonteCarlo(call, S, K, H, 0.0, 0.0, rd, rf, sigma, T, btype, days, paths)
            se = math.exp(-rd * T) * math.sqrt(vanilla_moments(call, K, rd, rf, sigma, T)[1] / paths)
            case.update(type=btype, H=H)
            mm.abs(case, "barrier", got, peer, 4.0 * se + 0.01 * peer + 1e-12)
        else:
            peer = peer_cash(call, K, rd, rf, sigma, days)
            p = peer * math.exp(rd * T)
            se = math.exp(-rd * T) * math.sqrt(max(p * (1.0 - p), 0.0) / paths)
            got = hooks.digitalMonteCarlo(call, S, K, rd, rf, sigma, T, days, paths)
            mm.abs(case, "digital", got, peer, 4.0 * se + 1e-12)
    mm.check()


def test_american_trees(rng):
    mm = Mismatches("American binomial tree against the peer's Leisen-Reimer tree")
    steps = 1000
    for _ in range(cases(25)):
        sigma, days, r, q = market(rng, 30 * 365)
        if rng.random() < 0.2:
            q = r + rng.uniform(0.0, 0.05)
        T = days / 365.0
        s = sigma * math.sqrt(T)
        call = rng.random() < 0.5
        K = S * math.exp(rng.uniform(-3.0, 3.0) * max(s, 0.01))
        dt = T / steps
        up = math.exp(sigma * math.sqrt(dt))
        p = (math.exp((r - q) * dt) - 1.0 / up) / (up - 1.0 / up)
        case = dict(call=call, K=K, r=r, q=q, sigma=sigma, days=days, p=p)
        if not 0.0 <= p <= 1.0:
            with pytest.raises(RuntimeError, match="no up probability in"):
                hooks.crrTree(True, call, r, K, T, sigma, S, q, steps)
            continue
        got = hooks.crrTree(True, call, r, K, T, sigma, S, q, steps)
        peer = peer_american(call, K, r, q, sigma, days)
        mm.abs(case, "tree", got, peer, 2e-3 * peer + 0.03 * S * min(1.0, s) / math.sqrt(steps) + 1e-6)
    mm.check()


def test_least_squares_american(rng):
    mm = Mismatches("least-squares American Monte Carlo against the peer's tree")
    paths = 2000
    for _ in range(cases(40)):
        sigma, days, r, q = market(rng, 3 * 365)
        T = days / 365.0
        s = sigma * math.sqrt(T)
        call = rng.random() < 0.5
        K = S * math.exp(rng.uniform(-3.0, 3.0) * max(s, 0.01))
        got = hooks.lsmcConstantVol(S, K, r, q, sigma, T, 50, paths, "call" if call else "put")
        peer = peer_american(call, K, r, q, sigma, days)
        m1, m2 = vanilla_moments(call, K, r, q, sigma, T)
        se = math.exp(-r * T) * math.sqrt(max(m2 - m1 * m1, 0.0) / paths) + 1e-9
        intrinsic = max(S - K, 0.0) if call else max(K - S, 0.0)
        case = dict(call=call, K=K, r=r, q=q, sigma=sigma, days=days)
        if not got >= intrinsic:
            mm.error(case, "floor", f"{got!r} below the intrinsic value {intrinsic!r}")
        # The flat-volatility pricer keeps the fitted continuation as the path's value where it beats
        # exercise (value iteration, not the realised cash flow): a known high bias, seen up to 1.9 %
        # (deep put, sigma 192 %, 2.4 years: 314.94 against 309.09), and in-sample regressions see a
        # little of the future (6e-4 for a peer's 0).
        mm.abs(case, "above", max(got - peer, 0.0), 0.0, 4.0 * se + 0.025 * peer + 1e-5 * S)
        mm.abs(case, "below", max(peer - got, 0.0), 0.0, 4.0 * se + 0.06 * peer + 1e-5 * S)
    mm.check()
