"""Historical volatilities against a plain-Python replay of their definition (QuantLib has no such
estimator term structure).

The library's rules, replayed here: returns are log returns (return type 1) or simple ones; window i
holds W consecutive returns and is stamped with the time of observation W - 1 + i (the observation
before its last, by the library's rule); the sample variance comes from rolling one-pass sums,
(sum r^2 - W mean^2) / (W - 1), as the library keeps them (a two-pass formula differs by rounding
where the returns are nearly equal); times are Act365Fixed from the reference date; the curve
through the stamped points is linear with flat extrapolation. Estimators: 0 the sample standard
deviation; 1 an exponential recursion s = (1 - l) r^2 + l s over each window's returns, carried from
window to window and started at the mean square of the first window; 2 weights 1 - l^(3 (W - k))
normalised, a weighted mean and variance; 3 weights (1 - l) l^k on the newest-first squares over
1 - l^W. Variances are scaled by the annual factor.
Tolerance 1e-12 relative (the same sums in another order).
"""
import datetime
import math

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches


def replay(times, quotes, W, model, returns_log, annual, lam):
    r = [math.log(b / a) if returns_log else (b - a) / a for a, b in zip(quotes, quotes[1:])]
    xs, vs = [], []
    s1 = s2 = 0.0
    for x in r[:W]:
        s1 += x
        s2 += x * x
    state = max(0.0, s2 / W)
    for i in range(len(r) - W + 1):
        win = r[i:i + W]
        if model == 0:
            if i > 0:
                s1 += r[i + W - 1] - r[i - 1]
                s2 += r[i + W - 1] * r[i + W - 1] - r[i - 1] * r[i - 1]
            var = (s2 - W * (s1 / W) * (s1 / W)) / (W - 1)
        elif model == 1:
            for x in win:
                state = max(0.0, (1 - lam) * x * x + lam * state)
            var = state
        elif model == 2:
            w = [1 - lam ** (3 * (W - k)) for k in range(W)]
            w = [x / sum(w) for x in w]
            mean = sum(a * b for a, b in zip(w, win))
            var = sum(a * (b - mean) ** 2 for a, b in zip(w, win))
        else:
            var = sum((1 - lam) * lam ** k * win[W - 1 - k] ** 2 for k in range(W)) / (1 - lam ** W)
        xs.append(times[W - 1 + i])
        vs.append(math.sqrt(max(var, 0.0) * annual))
    return xs, vs


def linear_flat(xs, vs, t):
    if t <= xs[0]:
        return vs[0]
    if t >= xs[-1]:
        return vs[-1]
    for k in range(1, len(xs)):
        if t <= xs[k]:
            return vs[k - 1] + (vs[k] - vs[k - 1]) * (t - xs[k - 1]) / (xs[k] - xs[k - 1])


def test_historical_volatilities(rng):
    m = Mismatches("historical volatility")
    for _ in range(cases(200)):
        n = rng.randrange(3, 120)
        start = datetime.date(2000, 1, 1) + datetime.timedelta(days=rng.randrange(0, 9000))
        dates = [start]
        for _ in range(n - 1):
            dates.append(dates[-1] + datetime.timedelta(days=rng.choice([1, 1, 1, 3, 7, 30])))
        sigma = math.exp(rng.uniform(math.log(0.001), math.log(2.0)))
        quotes = [math.exp(rng.uniform(-3, 8))]
        for _ in range(n - 1):
            quotes.append(quotes[-1] * math.exp(sigma * math.sqrt(1 / 252) * rng.gauss(0, 1)))
        W = rng.randrange(2, n)
        model, returns_log = rng.randrange(4), rng.random() < 0.5
        lam = rng.uniform(0.5, 0.999)
        annual = rng.choice([252.0, 365.0, 12.0])
        ref = dates[0] + datetime.timedelta(days=rng.randrange(-30, 30))
        times = [(d - ref).days / 365.0 for d in dates]
        xs, vs = replay(times, quotes, W, model, returns_log, annual, lam)
        queries = [dates[0] + datetime.timedelta(days=rng.randrange(-10, (dates[-1] - dates[0]).days + 10))
                   for _ in range(6)] + dates[W - 1:W + 2]
        mine = hooks.historicalVolatilities(ref.isoformat(), [d.isoformat() for d in dates], quotes, W, model,
                                            1 if returns_log else 0, annual, lam, 2, 1,
                                            [q.isoformat() for q in queries])
        case = dict(n=n, W=W, model=model, log=returns_log, lam=lam, annual=annual, sigma=sigma)
        for q, got in zip(queries, mine):
            m.rel(case | {"query": q}, "volatility", got, linear_flat(xs, vs, (q - ref).days / 365.0), 1e-12, 1e-300)
    m.check()
