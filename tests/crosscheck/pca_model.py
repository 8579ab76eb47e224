"""The principal-component rate scenario model written out in numpy, for the exposure and VaR checks.

Scenario i of a base curve at a horizon: component draws z_k = vol_k x (normals of a 32-bit Mersenne
twister seeded i + 1, by the polar method on 53-bit uniforms, both normals of a pair used in turn); at
each key tenor's pillar date (spot = two weekdays after the reference date, then the tenor, modified
following on weekends, end of month kept from a spot on the month's last calendar day) the simple Act/360 rate b_j + sqrt(days / 365) sum_k v_kj z_k,
where b_j = (1 / DF(pillar_j) - 1) / tau_j is the base curve's own discount factor read as a simple
Act/360 rate. The scenario curve interpolates those rates linearly in Act/360 time, flat before the
first pillar and after the last, and discounts by 1 / (1 + r tau). Nothing here calls the library.
"""
import math

import numpy as np
import QuantLib as ql

DEFAULT_TENORS = [0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0]
DEFAULT_VOLS = [0.015, 0.008, 0.005]
DEFAULT_VECTORS = [[0.4] * 7,
                   [-0.5, -0.3, -0.1, 0.1, 0.3, 0.5, 0.6],
                   [0.2, 0.1, -0.1, -0.3, -0.2, 0.1, 0.3]]


def tenor_period(t):
    if abs(t - round(t)) < 1e-6:
        return ql.Period(int(round(t)), ql.Years)
    return ql.Period(int(round(12 * t)), ql.Months)


def pillar_dates(ref, tenors=DEFAULT_TENORS):
    """Python dates of the key tenors' pillars from the Python reference date."""
    cal = ql.WeekendsOnly()
    spot = cal.advance(ql.Date(ref.day, ref.month, ref.year), 2, ql.Days)
    # The end of the month is kept only from a spot on the month's last calendar day (a spot on the
    # last business day before a weekend month end rolls by the day of the month).
    eom = spot == ql.Date.endOfMonth(spot)
    out = []
    for t in tenors:
        d = cal.advance(spot, tenor_period(t), ql.ModifiedFollowing, eom)
        out.append(type(ref)(d.year(), d.month(), d.dayOfMonth()))
    return out


def base_rates(ref, dates, discount):
    """The base curve's simple Act/360 rates at the pillar dates, from its discount function."""
    return np.array([(1.0 / discount(d) - 1.0) * 360.0 / (d - ref).days for d in dates])


def normals(seed, count):
    g = np.random.MT19937()
    g._legacy_seeding(seed)
    out = []
    while len(out) < count:
        while True:
            w = [int(x) for x in g.random_raw(4)]
            u = [((w[0] >> 11) + w[1] * 2097152.0) / 9007199254740992.0,
                 ((w[2] >> 11) + w[3] * 2097152.0) / 9007199254740992.0]
            x, y = 2 * u[0] - 1, 2 * u[1] - 1
            s = x * x + y * y
            if s < 1 and x != 0 and y != 0:
                break
        f = math.sqrt(-2 * math.log(s) / s)
        out += [x * f, y * f]
    return out[:count]


def shocks(n, days, vols=DEFAULT_VOLS, vectors=DEFAULT_VECTORS):
    """The pillar moves of scenarios 0 .. n-1, one row each."""
    root = math.sqrt(days / 365.0)
    loadings = np.array(vectors, dtype=float)
    z = np.array([normals(i + 1, len(vols)) for i in range(n)]) * np.array(vols)
    return (z @ loadings) * root


class ScenarioDiscount:
    """Discount factors of scenario curves with the given pillar rates (one row per scenario)."""

    def __init__(self, ref, dates):
        self.ref = ref
        self.taus = np.array([(d - ref).days / 360.0 for d in dates])

    def factors(self, rates, flow_dates):
        """rates: scenarios x pillars; returns scenarios x flows."""
        rates = np.atleast_2d(rates)
        full = np.hstack([rates[:, :1], rates])
        knots = np.concatenate([[0.0], self.taus])
        out = np.empty((rates.shape[0], len(flow_dates)))
        for j, d in enumerate(flow_dates):
            tau = (d - self.ref).days / 360.0
            if tau >= knots[-1]:
                r = full[:, -1]
            else:
                k = int(np.searchsorted(knots, tau, side="right")) - 1
                w = (tau - knots[k]) / (knots[k + 1] - knots[k])
                r = full[:, k] + w * (full[:, k + 1] - full[:, k])
            out[:, j] = 1.0 / (1.0 + r * tau)
        return out


def linear_quantile(xs, c):
    xs = np.sort(np.asarray(xs))
    p = (len(xs) - 1) * c
    j = int(math.floor(p))
    return xs[-1] if j >= len(xs) - 1 else (1 - (p - j)) * xs[j] + (p - j) * xs[j + 1]


class ShockedDiscount:
    """Discount factors of scenario curves that move a base curve by the key-tenor shocks: at a date d
    days after the reference date, with DF the base curve's factor there and s the shock interpolated
    linearly in Act/360 time between the pillars (flat before the first and after the last),
    1 / (1 / DF + s d / 360). A zero shock gives the base factor at every date."""

    def __init__(self, ref, dates):
        self.ref = ref
        self.taus = np.array([(d - ref).days / 360.0 for d in dates])

    def shock_at(self, shocks, tau):
        shocks = np.atleast_2d(shocks)
        return np.array([np.interp(tau, self.taus, row) for row in shocks])

    def factors(self, shocks, flow_dates, discount):
        """shocks: scenarios x pillars; discount(date) the base curve's factor; returns scenarios x flows."""
        shocks = np.atleast_2d(shocks)
        out = np.empty((shocks.shape[0], len(flow_dates)))
        for j, d in enumerate(flow_dates):
            tau = (d - self.ref).days / 360.0
            base = discount(d)
            out[:, j] = base if tau <= 0 else 1.0 / (1.0 / base + self.shock_at(shocks, tau) * tau)
        return out
