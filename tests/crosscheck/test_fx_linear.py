"""FX forwards and swaps, cross forward points and cumulative accrual products against QuantLib.

Where they coincide:
- The plain forward of the model type: forward = spot x DF_foreign(T) / DF_domestic(T) on flat
  continuous Act/365 fixed curves (QuantLib's FlatForward), price -buySell x c x (F - K) x
  DF_domestic(T), for any finite rate, zero and negative ones included.
- The forward from quotes: outright = spot + points / 10000 (USD/CNY); the discount factor is the
  peer's FlatForward(rd, Act/365 fixed) to the delivery date; rho is the peer's bump-and-reprice of
  the discounted value per 1%, delta and theta the hand formulas.
- The forward and swap on curves: rates and discount factors of flat continuous zero curves on
  ActActISDA times (QuantLib's FlatForward with ActualActual.ISDA); the forward is the flat
  points curve's outright; rho is the Part's rule -t x DMV / 100 with t on Act/365 fixed.
- Cumulative accruals: the value is the sum over the fixings t_a = a days of exp(-rd T) x the
  probability of the region at t_a, which the peer gives as cash-or-nothing digitals (analytic
  European engine) moved from t_a to T by exp(-rd (T - t_a)). The grid levels sit on grid nodes
  (where the grid accrues half a step each side). The single product's grid (200 space steps)
  agrees within 2% plus 0.05% of the fixings; the double product's (100 steps, as the product
  fixes them) errs by several per cent where the volatility is low and the levels near (it
  converges to the peer as the steps grow), so it is held to 10% plus 0.1% of the fixings. The
  Monte Carlo lies within 4.5 standard errors,
  the error bounded by sqrt(mu (n - mu) / paths) for a count in [0, n] with mean mu.
- Cross forward points: the hand formula of the four leg combinations.
"""
import datetime
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches, kd, qd

A365 = ql.Actual365Fixed()
ACTACT = ql.ActualActual(ql.ActualActual.ISDA)
REF = datetime.date(2025, 1, 15)


def flat(ref, rate, dc=A365):
    return ql.FlatForward(qd(ref), rate, dc, ql.Continuous, ql.Annual)


def test_plain_forward_from_rates(rng):
    m = Mismatches("plain FX forward, model forward")
    for _ in range(cases(200)):
        spot = math.exp(rng.uniform(-3, 5))
        K = spot * math.exp(rng.uniform(-0.3, 0.3))
        rd, rf = rng.uniform(-0.02, 0.15), rng.uniform(-0.02, 0.15)
        if rng.random() < 0.15:
            rd = 0.0
        days = rng.randrange(1, 3650)
        T = days / 365.0
        bs = rng.choice([1, -1])
        face = rng.choice([1.0, 1e6])
        scaled = rng.random() < 0.5
        got = hooks.plainForwardModel(K, spot, rd, rf, T, bs, face, scaled)
        Dd, Df = flat(REF, rd).discount(T), flat(REF, rf).discount(T)
        F = spot * Df / Dd
        c = face if scaled else 1.0
        case = dict(spot=spot, K=K, rd=rd, rf=rf, days=days, bs=bs, face=face, scaled=scaled)
        m.rel(case, "forward", got[0], F, 1e-13)
        m.abs(case, "price", got[1], -bs * c * (F - K) * Dd, 1e-12 * c * spot)
    m.check()


def test_forward_from_quotes(rng):
    m = Mismatches("FX forward from quotes")
    for _ in range(cases(200)):
        ref = datetime.date(2001, 1, 1) + datetime.timedelta(days=rng.randrange(20000))
        days = rng.choice([0, -3]) if rng.random() < 0.1 else rng.randrange(1, 3650)
        delivery = ref + datetime.timedelta(days=days)
        spot = 7.0 * math.exp(rng.uniform(-0.2, 0.2))
        points = rng.uniform(-3000, 3000)
        K = spot * math.exp(rng.uniform(-0.1, 0.1))
        rd, rf = rng.uniform(-0.02, 0.12), rng.uniform(-0.02, 0.12)
        bs = rng.choice([1, 0, -1, 2])
        face = 1e6
        got = hooks.quotedForwardFigures(spot, points, K, kd(ref), kd(delivery), bs, face, rd, rf, "USD/CNY")
        s = 1.0 if bs == 1 else -1.0
        F = spot + points / 10000.0
        alive = days > 0
        t = days / 365.0

        def dmv(r):
            return (F - K) * s * face * flat(ref, r).discount(qd(delivery)) if alive else 0.0

        mv = (F - K) * s * face if alive else 0.0
        h = 1e-5
        rho = (dmv(rd + h) - dmv(rd - h)) / (2 * h) / 100.0
        case = dict(ref=ref, days=days, spot=spot, points=points, K=K, rd=rd, rf=rf, bs=bs)
        tol = 1e-9 * face * spot
        m.rel(case, "price", got[0], F, 1e-15)
        m.abs(case, "market value", got[1], mv, tol)
        m.abs(case, "discounted value", got[2], dmv(rd), tol)
        m.abs(case, "delta", got[3], (s * face - dmv(rd) / spot) if alive else 0.0, tol)
        m.abs(case, "theta", got[4], (F - K) * (-rd) * s / 365.0 * face if alive else 0.0, tol)
        m.abs(case, "rho", got[5], rho, 1e-6 * face * spot * max(t, 1e-3))
        m.abs(case, "phi", got[6], got[5], 0.0)
        if alive:
            m.abs(case, "rho formula", got[5], -t * dmv(rd) / 100.0, tol)
    m.check()


def test_forward_and_swap_on_curves(rng):
    m = Mismatches("FX forward and swap on curves")
    for _ in range(cases(200)):
        ref = datetime.date(2001, 1, 1) + datetime.timedelta(days=rng.randrange(20000))
        near = ref + datetime.timedelta(days=rng.randrange(7, 700))
        far = near + datetime.timedelta(days=rng.randrange(1, 1500))
        spot = 7.0 * math.exp(rng.uniform(-0.2, 0.2))
        points = rng.uniform(-3000, 3000)
        K = spot * math.exp(rng.uniform(-0.1, 0.1))
        rd, rf = rng.uniform(-0.02, 0.12), rng.uniform(-0.02, 0.12)
        bs = rng.choice([1, -1])
        face = 1e6
        s = float(bs)
        F = spot + points / 10000.0
        dom, fgn = flat(ref, rd, ACTACT), flat(ref, rf, ACTACT)
        case = dict(ref=ref, near=near, far=far, spot=spot, points=points, rd=rd, rf=rf, bs=bs)
        got = hooks.curveForwardFigures(spot, points, K, kd(ref), kd(near), bs, face, rd, rf)
        Dn = dom.discount(qd(near))
        m.rel(case, "spot", got[0], spot, 1e-15)
        m.rel(case, "forward", got[1], F, 1e-12)
        m.abs(case, "domestic rate", got[2], dom.zeroRate(qd(near), ACTACT, ql.Continuous).rate(), 1e-12)
        m.abs(case, "foreign rate", got[3], fgn.zeroRate(qd(near), ACTACT, ql.Continuous).rate(), 1e-12)
        m.rel(case, "discount factor", got[4], Dn, 1e-12)
        m.abs(case, "discounted value", got[5], (F - K) * s * face * Dn, 1e-6)
        tn, tf = (near - ref).days / 365.0, (far - ref).days / 365.0
        m.abs(case, "rho", got[6], -tn * (F - K) * s * face * Dn / 100.0, 1e-6)

        swap_rate = spot * math.exp(rng.uniform(-0.05, 0.05))
        near_points, far_points = rng.uniform(-2000, 2000), rng.uniform(-3000, 3000)
        Kn, Kf = swap_rate + near_points / 1e4, swap_rate + far_points / 1e4
        got = hooks.curveSwapFigures(spot, points, swap_rate, near_points, far_points, kd(ref), kd(near), kd(far), bs,
                                     face, rd, rf)
        Df = dom.discount(qd(far))
        mv_far, mv_near = (F - Kf) * s, (F - Kn) * -s
        m.abs(case, "swap market value", got[0], (mv_far + mv_near) * face, 1e-6)
        m.abs(case, "swap discounted value", got[1], (mv_far * Df + mv_near * Dn) * face, 1e-6)
        m.abs(case, "swap rho", got[2], -(tf * mv_far * Df + tn * mv_near * Dn) / 100.0 * face, 1e-6)
        rd_near = dom.zeroRate(qd(near), ACTACT, ql.Continuous).rate()
        rf_near = fgn.zeroRate(qd(near), ACTACT, ql.Continuous).rate()
        m.abs(case, "swap theta", got[3], (rd_near - rf_near) * (Kf - Kn) * s / 365.0 * face, 1e-6)
    m.check()


def test_cross_forward_points_by_hand(rng):
    m = Mismatches("cross forward points")

    def cross(one, two, invert, multiply):
        (b1, a1), (b2, a2) = one, two
        if not invert:
            return (b1 * b2, a1 * a2) if multiply else (b1 / a2, a1 / b2)
        return (b2 / a1, a2 / b1) if multiply else (1 / (a1 * a2), 1 / (b1 * b2))

    for _ in range(cases(200)):
        s1 = math.exp(rng.uniform(-2, 5))
        s2 = math.exp(rng.uniform(-2, 5))
        spot1, spot2 = (s1, s1 * (1 + rng.uniform(0, 1e-3))), (s2, s2 * (1 + rng.uniform(0, 1e-3)))
        f1, f2, fr = rng.choice([1, 100, 10000]), rng.choice([1, 100, 10000]), rng.choice([1, 100, 10000])
        p1 = sorted(rng.uniform(-0.05, 0.05) * s1 * f1 for _ in range(2))
        p2 = sorted(rng.uniform(-0.05, 0.05) * s2 * f2 for _ in range(2))
        invert, multiply = rng.random() < 0.5, rng.random() < 0.5
        got = hooks.crossForwardPoints(spot1[0], spot1[1], spot2[0], spot2[1], p1[0], p1[1], p2[0], p2[1], invert,
                                       multiply, f1, f2, fr)
        O1 = (spot1[0] + p1[0] / f1, spot1[1] + p1[1] / f1)
        O2 = (spot2[0] + p2[0] / f2, spot2[1] + p2[1] / f2)
        F, S = cross(O1, O2, invert, multiply), cross(spot1, spot2, invert, multiply)
        case = dict(spot1=spot1, spot2=spot2, p1=p1, p2=p2, invert=invert, multiply=multiply, f=(f1, f2, fr))
        scale = max(abs(F[0]), abs(F[1])) * fr
        m.abs(case, "bid", got[0], (F[0] - S[0]) * fr, 1e-12 * scale)
        m.abs(case, "ask", got[1], (F[1] - S[1]) * fr, 1e-12 * scale)
    m.check()


def digital_sum(S, rd, rf, sigma, days, level, above):
    """sum_a exp(-rd T) P(S_{t_a} above (below) the level), a = 1..days, by the peer's digitals."""
    ql.Settings.instance().evaluationDate = qd(REF)
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(flat(REF, rf)),
        ql.YieldTermStructureHandle(flat(REF, rd)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(qd(REF), ql.NullCalendar(), sigma, A365)))
    engine = ql.AnalyticEuropeanEngine(process)
    payoff = ql.CashOrNothingPayoff(ql.Option.Call if above else ql.Option.Put, level, 1.0)
    T = days / 365.0
    total = 0.0
    for a in range(1, days + 1):
        option = ql.VanillaOption(payoff, ql.EuropeanExercise(qd(REF) + a))
        option.setPricingEngine(engine)
        total += option.NPV() * math.exp(-rd * (T - a / 365.0))
    return total


def test_single_cumulative_against_digitals(rng):
    m = Mismatches("single cumulative accrual")
    for i in range(cases(200)):
        S = 100.0 * math.exp(rng.uniform(-1, 1))
        level = S * math.exp(rng.uniform(0.0, 0.15))  # above the spot: node 100 of the grid
        rd, rf = rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.06)
        sigma = rng.uniform(0.08, 0.4)
        monte_carlo = i % 4 == 0
        days = rng.randrange(5, 60) if monte_carlo else rng.randrange(60, 366)
        amount = rng.choice([1.0, 0.25])
        peer = amount * digital_sum(S, rd, rf, sigma, days, level, True)
        case = dict(S=S, level=level, rd=rd, rf=rf, sigma=sigma, days=days, amount=amount, mc=monte_carlo)
        if monte_carlo:
            got = hooks.singleCumulativePrice(S, level, rd, rf, sigma, days, amount, 10)
            D = math.exp(-rd * days / 365.0)
            mu = peer / (amount * D)
            se = amount * D * math.sqrt(max(mu * (days - mu), 0.0) / 10000)
            m.abs(case, "monte carlo", got, peer, 4.5 * se + 1e-9)
        else:
            got = hooks.singleCumulativePrice(S, level, rd, rf, sigma, days, amount, 2)
            m.abs(case, "grid", got, peer, 0.02 * peer + 5e-4 * days * amount)
    m.check()


def test_double_cumulative_against_digitals(rng):
    m = Mismatches("double cumulative accrual")
    for i in range(cases(200)):
        S = 100.0 * math.exp(rng.uniform(-1, 1))
        upper = S * math.exp(rng.uniform(0.02, 0.2))
        step = upper / 50.0  # the grid runs to 2 x upper in 100 steps
        top = int(S / step - 1e-9)
        lower = step * rng.randrange(max(1, int(0.8 * top)), top + 1)
        rd, rf = rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.06)
        sigma = rng.uniform(0.08, 0.4)
        monte_carlo = i % 4 == 0
        days = rng.randrange(5, 60) if monte_carlo else rng.randrange(60, 366)
        if not monte_carlo:
            # The spread of the spot by expiry covers at least three grid steps (2% of the upper level).
            sigma = max(sigma, 0.06 / math.sqrt(days / 365.0))
        below, above = rng.choice([(1.0, 1.0), (2.0, 0.5), (0.0, 1.0)])
        peer = (below * digital_sum(S, rd, rf, sigma, days, lower, False) +
                above * digital_sum(S, rd, rf, sigma, days, upper, True))
        case = dict(S=S, lower=lower, upper=upper, rd=rd, rf=rf, sigma=sigma, days=days, amounts=(below, above),
                    mc=monte_carlo)
        if monte_carlo:
            got = hooks.doubleCumulativePrice(S, lower, upper, rd, rf, sigma, days, below, above, 10)
            D = math.exp(-rd * days / 365.0)
            big = max(below, above)
            mu = peer / (big * D)
            se = big * D * math.sqrt(max(mu * (days - mu), 0.0) / 10000)
            m.abs(case, "monte carlo", got, peer, 4.5 * se + 1e-9)
        else:
            got = hooks.doubleCumulativePrice(S, lower, upper, rd, rf, sigma, days, below, above, 2)
            m.abs(case, "grid", got, peer, 0.1 * peer + 1e-3 * days * max(below, above))
    m.check()
