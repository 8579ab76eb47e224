"""The Campisi portfolio attribution's arithmetic, redone here from each bond's own figures.

No peer has this decomposition. Where it coincides with the computation below: annual fixed-rate
bonds on flat curves (the hook returns each bond's prices and modified duration on the start and end
benchmark curves, its duration on its own curve, its coupon income and key-rate durations, and the
benchmark's par-rate change per key tenor); no previous dirty price (the return is the price return
plus coupon income over market value); no previous market on the bonds (their own credit and carry
effects are 0); both benchmark curves dated the same day (the benchmark carry is 0). The rows draw
long and short positions in up to four buckets (one unnamed, analysed as "UNKNOWN"), with the
synthetic treasury proxy as benchmark, and compare the 18 values to 1e-12; rows whose market values
cancel give no records.
"""
import math

import kez_testhooks as hooks
from conftest import cases

TENORS = ["1Y", "2Y", "5Y", "10Y"]
YEARS = {"1Y": 1.0, "2Y": 2.0, "5Y": 5.0, "10Y": 10.0}


def place(D, tenors):
    t = [YEARS[x] for x in tenors]
    out = [0.0] * len(t)
    if not D > 0 or not t:
        return out
    lows = [i for i, x in enumerate(t) if x <= D]
    highs = [i for i, x in enumerate(t) if x >= D]
    lo = lows[-1] if lows else None
    hi = highs[0] if highs else None
    if lo is None:
        lo = hi if hi is not None else 0
    if hi is None:
        hi = lo
    if lo == hi:
        out[lo] = D
    elif t[hi] - t[lo] > 1e-10:
        out[lo] = (t[hi] - D) * D / (t[hi] - t[lo])
        out[hi] = (D - t[lo]) * D / (t[hi] - t[lo])
    else:
        out[lo] = D
    return out


def expected(mv, buckets, changes, bonds):
    M = sum(mv)
    w = [m / M for m in mv]
    dy = sum(changes) / len(changes)
    D = sum(wi * b["md0"] for wi, b in zip(w, bonds)) if M > 0 else 0.0
    Rb = -D * dy
    Rp = 0.0
    if M > 0:
        for wi, m, b in zip(w, mv, bonds):
            coupon = b["coupon"] / m if m > 1e-14 else 0.0
            Rp += wi * ((b["p1"] - b["p0"]) / b["p0"] + coupon)
    Dp = sum(wi * b["mdown"] for wi, b in zip(w, bonds)) if M > 0 else 0.0
    rate = (-Dp * dy, -D * dy)
    Kb = place(D, TENORS)
    Kp = [0.0] * len(TENORS)
    if M > 0:
        for wi, b in zip(w, bonds):
            for i, k in enumerate(b["krd"]):
                if not math.isnan(k):
                    Kp[i] += wi * k
    shape = (-sum((c - dy) * k for c, k in zip(changes, Kp)), -sum((c - dy) * k for c, k in zip(changes, Kb)))
    sel = alloc = 0.0
    if M > 0:
        acc = {}
        for m, key, b in zip(mv, buckets, bonds):
            a = acc.setdefault(key or "UNKNOWN", [0.0, 0.0, 0.0])
            coupon = b["coupon"] / m if m > 1e-14 else 0.0
            a[0] += m
            a[1] += (coupon + (b["p1"] - b["p0"]) / b["p0"]) * m
            a[2] += b["md0"] * m
        wb = 1.0 / len(acc)
        rb = {k: (-(a[2] / a[0]) * dy if a[0] > 0 else 0.0) for k, a in acc.items()}
        RB = sum(r * wb for r in rb.values())
        for k, a in acc.items():
            rp = a[1] / a[0] if a[0] > 0 else 0.0
            sel += (rp - rb[k]) * wb
            alloc += (a[0] / M - wb) * (rb[k] - RB)
    excess = Rp - Rb
    residual = excess - (rate[0] - rate[1] + shape[0] - shape[1] + sel + alloc)
    return [rate[0], rate[1], rate[0] - rate[1], shape[0], shape[1], shape[0] - shape[1], 0.0, 0.0, 0.0,
            0.0, 0.0, 0.0, sel, alloc, residual, Rp, Rb, excess]


def run(rng, mv):
    n = len(mv)
    coupons = [rng.uniform(0.01, 0.06) for _ in range(n)]
    years = [rng.randint(1, 15) for _ in range(n)]
    own = [rng.uniform(0.01, 0.06) for _ in range(n)]
    buckets = [rng.choice(["", "GOV", "FIN", "IND"]) for _ in range(n)]
    r0 = rng.uniform(0.01, 0.05)
    r1 = r0 + rng.uniform(-0.01, 0.01)
    figures = list(hooks.campisiPortfolioFigures(coupons, years, own, mv, buckets, r0, r1, TENORS))
    return figures, buckets


def test_portfolio_arithmetic(rng):
    bad = []
    for _ in range(cases(40)):
        n = rng.randint(1, 6)
        mv = [rng.uniform(50.0, 500.0) * (1 if rng.random() < 0.8 else -1) for _ in range(n)]
        if sum(mv) <= 0:
            mv[0] = abs(mv[0]) + abs(sum(mv)) + 1.0
        figures, buckets = run(rng, mv)
        got, rest = figures[:18], figures[18:]
        changes, rest = rest[:len(TENORS)], rest[len(TENORS):]
        per = 5 + len(TENORS)
        bonds = [{"p0": r[0], "p1": r[1], "md0": r[2], "mdown": r[3], "coupon": r[4], "krd": r[5:]}
                 for r in (rest[i * per:(i + 1) * per] for i in range(n))]
        want = expected(mv, buckets, changes, bonds)
        if any(abs(a - b) > 1e-12 * max(1.0, abs(b)) for a, b in zip(got, want)):
            bad.append((mv, buckets, got, want))
    assert not bad, f"{len(bad)} mismatches, first {bad[0]}"


def test_cancelling_market_values_give_no_records(rng):
    for _ in range(cases(10)):
        m = rng.uniform(10.0, 1000.0)
        figures, _ = run(rng, [m, -m])
        assert len(figures) == len(TENORS) + 2 * (5 + len(TENORS))
