"""Forward curves and option-quote volatility surfaces against QuantLib.

Where they coincide: times are calendar days / 365 (QuantLib's Actual365Fixed). A forward curve of
method 2 is QuantLib's LinearInterpolation over those times, extrapolated along the end segments;
method 6 between its expiries is CubicNaturalSpline. On an implied-volatility surface a quoted
(expiry, strike) is BlackVarianceSurface's volatility there; the smile of an expiry is
LinearInterpolation of the volatilities in strike (continued along the end segments, where a
continuation below zero volatility raises instead) or
CubicNaturalSpline (flat beyond the end strikes). Between expiries the surface is linear in
volatility over time, flat outside, where QuantLib's variance surface is linear in variance: that
rule is checked by hand from the peer's smile values. Premiums invert to
blackFormulaImpliedStdDev / sqrt(T): the equity form with forward S exp((r - q) T) and discount
exp(-r T), the commodity form with the flat forward and the same discount.
"""
import datetime
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches


def ref_date(rng):
    return datetime.date(2020, 1, 1) + datetime.timedelta(days=rng.randrange(3000))


def ql_date(d):
    return ql.Date(d.day, d.month, d.year)


def test_forward_curve_interpolation(rng):
    m = Mismatches("forward curve")
    for _ in range(cases(200)):
        ref = ref_date(rng)
        n = rng.randrange(2, 7)
        offsets = sorted(rng.sample(range(1, 3650), n))
        levels = [rng.uniform(10.0, 200.0) for _ in offsets]
        method = rng.choice([2, 6])
        times = [d / 365.0 for d in offsets]
        if method == 2:
            peer = ql.LinearInterpolation(times, levels)
            queries = [rng.randrange(-200, 4000) for _ in range(6)]
        else:
            peer = ql.CubicNaturalSpline(times, levels)
            queries = [rng.randrange(offsets[0], offsets[-1] + 1) for _ in range(6)]
        order = list(zip(offsets, levels))
        rng.shuffle(order)  # the curve sorts its expiries
        got = hooks.forwardCurveLevels(ref.isoformat(), [o for o, _ in order], [v for _, v in order], method, queries)
        for q, v in zip(queries, got):
            m.rel(dict(ref=ref, offsets=offsets, levels=levels, method=method, q=q), "forward", v,
                  peer(q / 365.0, True), 1e-12, 1.0)
    m.check()


def test_forward_curve_with_repeated_expiries(rng):
    """An expiry given twice or more is a jump in the curve: its rates, sorted, are met one after the
    other, so the segment before it runs to its lowest rate, the one after starts from its highest,
    and the highest holds at the expiry itself (the lowest at a first expiry, where the
    interpolator answers with its first node). A jump at an end has no slope to continue: beyond it
    the curve stays at that end's rate. Each piece is QuantLib's LinearInterpolation through the two
    pillars the rule picks. Queries once gave -inf (the zero-length end segment's slope); the
    methods that fit one function through every pillar raise, naming the date."""
    m = Mismatches("forward curve, repeated expiries")
    for _ in range(cases(100)):
        ref = ref_date(rng)
        distinct = sorted(rng.sample(range(1, 1500), rng.randrange(1, 4)))
        repeated = rng.sample(distinct, rng.randrange(1, len(distinct) + 1))
        offsets = sorted(distinct + repeated + (rng.sample(repeated, 1) if rng.random() < 0.2 else []))
        levels = [rng.uniform(10.0, 200.0) for _ in offsets]
        pillars = []  # (offset, level on arrival, level on departure)
        for d in distinct:
            group = sorted(v for o, v in zip(offsets, levels) if o == d)
            pillars.append((d, group[0], group[-1]))

        def peer(q):
            first, last = pillars[0], pillars[-1]
            if q < first[0]:
                if first[1] != first[2] or len(pillars) == 1:
                    return first[1]
                nxt = pillars[1]
                return ql.LinearInterpolation([first[0] / 365.0, nxt[0] / 365.0], [first[2], nxt[1]])(q / 365.0, True)
            if q == first[0]:
                return first[1]
            if q >= last[0]:
                if q == last[0] or last[1] != last[2] or len(pillars) == 1:
                    return last[2]
                prv = pillars[-2]
                return ql.LinearInterpolation([prv[0] / 365.0, last[0] / 365.0], [prv[2], last[1]])(q / 365.0, True)
            for a, b in zip(pillars, pillars[1:]):
                if a[0] <= q < b[0]:
                    return a[2] if q == a[0] else ql.LinearInterpolation(
                        [a[0] / 365.0, b[0] / 365.0], [a[2], b[1]])(q / 365.0, True)

        queries = [rng.randrange(-100, 1700) for _ in range(5)] + [rng.choice(offsets)]
        order = list(zip(offsets, levels))
        rng.shuffle(order)
        method = rng.choice([2, 5, 6, 8])
        case = dict(ref=ref, offsets=offsets, levels=levels, method=method)
        if method != 2:
            try:
                hooks.forwardCurveLevels(ref.isoformat(), [o for o, _ in order], [v for _, v in order], method,
                                         queries)
                m.error(case, "smooth method", "no error for a repeated expiry")
            except RuntimeError as error:
                named = str(ref + datetime.timedelta(days=min(repeated)))
                if "given more than once" not in str(error) or named not in str(error):
                    m.error(case, "smooth method", error)
            continue
        got = hooks.forwardCurveLevels(ref.isoformat(), [o for o, _ in order], [v for _, v in order], method, queries)
        for q, v in zip(queries, got):
            m.rel(dict(case, q=q), "forward", v, peer(q), 1e-12, 1.0)
    m.check()


def smile_peer(strikes, vols, smile):
    if smile == 0:
        f = ql.LinearInterpolation(strikes, vols)
        return lambda k: f(k, True)
    f = ql.CubicNaturalSpline(strikes, vols)
    return lambda k: f(min(max(k, strikes[0]), strikes[-1]), True)


def test_implied_volatility_surface(rng):
    m = Mismatches("implied-volatility surface")
    for _ in range(cases(200)):
        ref = ref_date(rng)
        expiries = sorted(rng.sample(range(10, 1500), rng.randrange(2, 5)))
        strikes = sorted(rng.sample(range(50, 150), 5))
        strikes = [float(k) for k in strikes]
        grid = [[rng.uniform(0.05, 0.6) for _ in strikes] for _ in expiries]
        smile = rng.choice([0, 2])
        case = dict(ref=ref, expiries=expiries, strikes=strikes, grid=grid, smile=smile)
        quote_days = [d for d in expiries for _ in strikes]
        quote_strikes = [k for _ in expiries for k in strikes]
        quote_vols = [v for row in grid for v in row]

        # Quoted points against QuantLib's variance surface.
        qref = ql_date(ref)
        matrix = ql.Matrix(len(strikes), len(expiries))
        for j, row in enumerate(grid):
            for i, v in enumerate(row):
                matrix[i][j] = v
        surface = ql.BlackVarianceSurface(qref, ql.NullCalendar(), [qref + d for d in expiries], strikes, matrix,
                                          ql.Actual365Fixed())
        picks = [(rng.randrange(len(expiries)), rng.randrange(len(strikes))) for _ in range(4)]
        got = hooks.impliedVolSurface(ref.isoformat(), quote_days, quote_strikes, quote_vols, smile, 3,
                                      [expiries[e] for e, _ in picks], [strikes[k] for _, k in picks])
        for (e, k), v in zip(picks, got):
            m.rel(dict(case, e=e, k=k), "quoted volatility", v, surface.blackVol(expiries[e] / 365.0, strikes[k]),
                  1e-12)

        # Anywhere: the peer's smiles at the neighbouring expiries, linear in volatility over time.
        peers = [smile_peer(strikes, row, smile) for row in grid]
        days = [rng.randrange(0, 1700) for _ in range(6)]
        ks = [rng.uniform(30.0, 180.0) for _ in days]
        wants = []
        for d, k in zip(days, ks):
            if d <= expiries[0]:
                want = peers[0](k)
            elif d >= expiries[-1]:
                want = peers[-1](k)
            else:
                j = next(i for i, e in enumerate(expiries) if e > d)
                t0, t1, t = expiries[j - 1] / 365.0, expiries[j] / 365.0, d / 365.0
                v0, v1 = peers[j - 1](k), peers[j](k)
                want = v0 + (v1 - v0) / (t1 - t0) * (t - t0)
            wants.append(want)
        # A linear smile continued below zero volatility is refused rather than answered.
        kept = [i for i, w in enumerate(wants) if w >= 0.0]
        got = hooks.impliedVolSurface(ref.isoformat(), quote_days, quote_strikes, quote_vols, smile, 3,
                                      [days[i] for i in kept], [ks[i] for i in kept])
        for i, v in zip(kept, got):
            m.abs(dict(case, d=days[i], k=ks[i]), "volatility", v, wants[i], 1e-12)
        for i in (i for i, w in enumerate(wants) if w < 0.0):
            try:
                v = hooks.impliedVolSurface(ref.isoformat(), quote_days, quote_strikes, quote_vols, smile, 3,
                                            [days[i]], [ks[i]])[0]
                m.error(dict(case, d=days[i], k=ks[i]), "negative volatility", f"{v!r} instead of an exception")
            except RuntimeError:
                pass
    m.check()


def test_premiums_invert_like_black(rng):
    m = Mismatches("implied volatilities from premiums")
    for _ in range(cases(200)):
        ref = ref_date(rng)
        days = rng.randrange(30, 900)
        T = days / 365.0
        r = rng.uniform(-0.01, 0.08)
        equity = rng.random() < 0.5
        if equity:
            spot, q = rng.uniform(20.0, 300.0), rng.uniform(0.0, 0.05)
            forward = spot * math.exp((r - q) * T)
        else:
            spot, q = -1.0, 0.0
            forward = rng.uniform(20.0, 300.0)
        discount = math.exp(-r * T)
        types, strikes, premiums, sigmas = [], [], [], []
        for k in sorted(rng.sample(range(70, 140), 4)):
            K = forward * k / 100.0
            sigma = rng.uniform(0.1, 0.6)
            call = rng.random() < 0.5
            option = ql.Option.Call if call else ql.Option.Put
            types.append(0 if call else 1)
            strikes.append(K)
            sigmas.append(sigma)
            premiums.append(ql.blackFormula(option, K, forward, sigma * math.sqrt(T), discount))
        got = hooks.premiumSmile(ref.isoformat(), spot, forward if not equity else 0.0, q, r, days, types, strikes,
                                 premiums)
        case = dict(ref=ref, days=days, r=r, spot=spot, q=q, forward=forward, strikes=strikes, premiums=premiums)
        assert len(got) == len(strikes), case
        for t, K, p, v in zip(types, strikes, premiums, got):
            option = ql.Option.Call if t == 0 else ql.Option.Put
            peer = ql.blackFormulaImpliedStdDev(option, K, forward, p, discount, 0.0, ql.nullDouble(), 1e-13,
                                                200) / math.sqrt(T)
            m.abs(dict(case, K=K), "implied volatility", v, peer, 1e-7)
    m.check()
