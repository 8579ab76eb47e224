"""The bounded Dupire fit (MLocalVol model type 5) against the optimality conditions of bounded
least squares, checked with numpy.

The fit minimises mean((p . (K, T, K^2, T^2, K T, 1) - v)^2) over the quotes' implied volatilities v
with each coefficient inside its bounds: a convex problem, so a point is the optimum exactly when
the gradient g = A^T (A p - v) vanishes on every coefficient strictly inside its bounds, is >= 0
where the coefficient sits at its lower bound and <= 0 at its upper bound (Karush-Kuhn-Tucker).
The markets: a Future object on a flat forward, Black-76 premiums at volatilities quadratic in
K / F and T (so quadratic in K), with the discount e^{-r T}, T = days / 365 (the time the fit reads
a quote at); the bounds are random boxes around or away from the generating coefficients, so that
some bind and some do not. A second row checks the misfit against the generating coefficients
clipped to the box, a point inside it.
"""
import datetime
import json
import math

import numpy as np
import pytest

import kez
from conftest import cases

R = datetime.date(2025, 1, 6)


def black(kind, k, f, vol, t, discount):
    sd = vol * math.sqrt(t)
    d1 = (math.log(f / k) + 0.5 * sd * sd) / sd
    w = 1.0 if kind == 0 else -1.0
    n = lambda x: 0.5 * math.erfc(-x / math.sqrt(2.0))
    return discount * w * (f * n(w * d1) - k * n(w * (d1 - sd)))


def market(rng):
    """A market whose every volatility lies in [0.05, 0.75] and every premium above 1e-4 of the
    forward: the fit drops quotes outside (0, 0.8) and premiums it cannot invert."""
    while True:
        level, rate, rows, truth = draw_market(rng)
        if all(0.05 <= r[4] <= 0.75 and r[5] > 1e-4 * level for r in rows):
            return level, rate, rows, truth


def draw_market(rng):
    level = math.exp(rng.uniform(math.log(5.0), math.log(500.0)))
    rate = rng.uniform(0.0, 0.06)
    days = sorted(rng.sample(range(30, 900), 4))
    ks = [level * m for m in (0.7, 0.85, 0.95, 1.0, 1.05, 1.15, 1.3)]
    a, b, c = rng.uniform(0.12, 0.35), rng.uniform(-0.3, 0.1), rng.uniform(0.0, 0.6)
    d, e = rng.uniform(-0.04, 0.04), rng.uniform(-0.05, 0.05)
    rows = []
    for n in days:
        t = n / 365.0
        for k in ks:
            x = k / level - 1.0
            vol = a + b * x + c * x * x + d * t + e * x * t
            kind = 1 if k < level else 0
            rows.append((n, t, k, kind, vol, black(kind, k, level, vol, t, math.exp(-rate * t))))
    # The generating coefficients in K: v = a + b (K/L - 1) + c (K/L - 1)^2 + d T + e (K/L - 1) T.
    truth = np.array([b / level - 2 * c / level, d - e, c / level ** 2, 0.0, e / level, a - b + c])
    return level, rate, rows, truth


def build(level, rate, rows, lower, upper):
    curve = kez.MYieldCurve(R.isoformat(), json.dumps([(R + datetime.timedelta(days=n)).isoformat()
                                                        for n in (365, 730, 1825, 3650)]),
                            json.dumps([rate] * 4), 366, 1, 2)
    forward = kez.MForwardCurve(R.isoformat(), json.dumps([(R + datetime.timedelta(days=n)).isoformat()
                                                           for n in (10, 2000)]), json.dumps([level, level]), 2)
    expiries = json.dumps([(R + datetime.timedelta(days=r[0])).isoformat() for r in rows])
    lv = kez.MLocalVol(R.isoformat(), expiries, json.dumps([r[3] for r in rows]), json.dumps([r[2] for r in rows]),
                       json.dumps([r[5] for r in rows]), curve, forward, 5, 6, "", None, 0,
                       (R + datetime.timedelta(days=2)).isoformat(), "[]", 3, False, json.dumps(list(lower)),
                       json.dumps(list(upper)))
    lv._keep = (curve, forward)
    return lv


def box(rng, truth):
    """Bounds per coefficient: around the truth, or clear of it on one side (the bound binds)."""
    lower, upper = [], []
    for value in truth:
        width = max(abs(value), 1e-6) * rng.uniform(0.5, 3.0)
        kind = rng.choice(["around", "around", "above", "below"])
        if kind == "around":
            lo, hi = value - width, value + width
        elif kind == "above":   # the box lies above the truth: the lower bound binds
            lo = value + 0.3 * width
            hi = lo + width
        else:
            hi = value - 0.3 * width
            lo = hi - width
        lower.append(lo)
        upper.append(hi)
    return np.array(lower), np.array(upper)


def design(rows):
    return np.array([[k, t, k * k, t * t, k * t, 1.0] for _, t, k, _, _, _ in rows]), np.array([r[4] for r in rows])


def test_the_bounded_fit_meets_the_optimality_conditions(rng):
    failures = []
    for _ in range(cases(25)):
        level, rate, rows, truth = market(rng)
        lower, upper = box(rng, truth)
        lv = build(level, rate, rows, lower, upper)
        p = np.array(json.loads(lv.Parameters())[:6])
        A, v = design(rows)
        residual = A @ p - v
        g = A.T @ residual
        scale = np.linalg.norm(A, axis=0) * max(1e-4, np.linalg.norm(residual)) * 1e-5 + \
            np.linalg.norm(A, axis=0) * 1e-8
        case = dict(level=level, rate=rate, lower=lower.tolist(), upper=upper.tolist(), p=p.tolist())
        for i in range(6):
            room = 1e-9 * max(abs(lower[i]), abs(upper[i]), 1e-12)
            if p[i] < lower[i] - room or p[i] > upper[i] + room:
                failures.append((case, i, "outside its bounds"))
            elif p[i] <= lower[i] + room:
                if g[i] < -scale[i]:
                    failures.append((case, i, "at its lower bound with a gradient pulling it up", g[i]))
            elif p[i] >= upper[i] - room:
                if g[i] > scale[i]:
                    failures.append((case, i, "at its upper bound with a gradient pulling it down", g[i]))
            elif abs(g[i]) > scale[i]:
                failures.append((case, i, "inside its bounds with a gradient", g[i]))
        clipped = np.clip(truth, lower, upper)
        if np.mean(residual ** 2) > np.mean((A @ clipped - v) ** 2) * (1 + 1e-9) + 1e-18:
            failures.append((case, "misfit above that of the clipped generating coefficients"))
    assert not failures, failures[:5]
