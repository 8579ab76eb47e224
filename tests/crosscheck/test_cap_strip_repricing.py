"""Cap strips (MCapVolStripping) reprice every quoted cap, by QuantLib's blackFormula on the
strip's caplet schedule, or refuse to build.

The schedule, laid out here by hand on QuantLib dates (weekends-only calendar, Actual/360, 3M caplets,
spot and fixing lags of two business days): start_i = ModifiedFollowing(spot + 3i months, the day
clamped to the month's length); end_i = start_i + 3 months (clamped), moved to the last calendar
day of its month when start_i is the last calendar day of its own (the end-of-month rule with the
business month-end option off: a start on a month's last business day that is not its last
calendar day, 28 February 2020 say, keeps its day), then ModifiedFollowing; fixing_i = start_i less
two business days; T_i = (fixing_i - reference) / 365; tau_i = Actual/360(start_i, end_i); F_i =
(DF(start_i) / DF(end_i) - 1) / tau_i and the payment discount DF(end_i) on QuantLib's ZeroCurve on
the strip's pillars (continuous zeros, linear on Act/Act ISDA time). QuantLib's own advance with its
end-of-month flag reads a month's last business day as its end and gives other ends in February.
A cap of term n years holds the first 4n caplets, the first (fixed today) at its intrinsic value. Each
quoted par volatility is the flat volatility of its cap; the strip's caplet volatilities, read back
by YieldVolAtTandK at each fixing date, must give that price to 1e-3 bp of notional (the tolerance
the help states as the strip's own is far tighter).
"""
import calendar as months
import datetime
import json
import math

import QuantLib as ql

import kez
from conftest import cases

CAL = ql.WeekendsOnly()
ACTACT = ql.ActualActual(ql.ActualActual.ISDA)
TERMS = [1, 2, 3, 5, 7, 10]
TOLERANCE_BP = 1e-3


def add_months(d, n):
    m = d.month() - 1 + n
    y, m = d.year() + m // 12, m % 12 + 1
    return ql.Date(min(d.dayOfMonth(), months.monthrange(y, m)[1]), m, y)


def caplets(ref, curve, count):
    spot = CAL.advance(ref, 2, ql.Days)
    out = []
    for i in range(count):
        start = CAL.adjust(add_months(spot, 3 * i), ql.ModifiedFollowing)
        raw = add_months(start, 3)
        if start.dayOfMonth() == months.monthrange(start.year(), start.month())[1]:
            raw = ql.Date(months.monthrange(raw.year(), raw.month())[1], raw.month(), raw.year())
        end = CAL.adjust(raw, ql.ModifiedFollowing)
        fixing = CAL.advance(start, -2, ql.Days)
        tau = ql.Actual360().yearFraction(start, end)
        forward = (curve.discount(start) / curve.discount(end) - 1.0) / tau
        out.append((fixing, (fixing - ref) / 365.0, tau, forward, curve.discount(end)))
    return out


def cap_bp(schedule, count, strike, vol_at):
    total = 0.0
    for fixing, t, tau, forward, discount in schedule[:count]:
        sd = vol_at(fixing) * math.sqrt(max(t, 0.0))
        total += discount * tau * ql.blackFormula(ql.Option.Call, strike, forward, sd) if sd > 0 else \
            discount * tau * max(forward - strike, 0.0)
    return 1e4 * total


def market(rng):
    ref = ql.Date(1, 1, 2016) + rng.randrange(0, 4000)
    while not CAL.isBusinessDay(ref):
        ref += 1
    days = [30, 365, 730, 1826, 3652, 5000]
    zeros = [rng.uniform(0.005, 0.08)]
    for _ in days[1:]:
        zeros.append(max(0.004, zeros[-1] + rng.uniform(-0.002, 0.004)))
    pillars = [ref + d for d in days]
    mine = kez.MYieldCurve(ref.ISO(), json.dumps([p.ISO() for p in pillars]), json.dumps(zeros), 366, 1, 2)
    peer = ql.ZeroCurve([ref] + pillars, [zeros[0]] + zeros, ACTACT, ql.NullCalendar(), ql.Linear(), ql.Continuous)
    peer.enableExtrapolation()
    level = sum(zeros) / len(zeros)
    strikes = [round(level * m, 5) for m in sorted(rng.sample([0.6, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.8], 4))]
    # Smooth par volatilities: a level, a skew in the strike and a gentle slope in the term.
    base, skew, slope = rng.uniform(0.15, 0.6), rng.uniform(-0.15, 0.05), rng.uniform(-0.06, 0.06)
    quotes = [[base * (1 + skew * math.log(k / level) + slope * math.log(n)) for n in TERMS] for k in strikes]
    return ref, mine, peer, strikes, quotes


def test_every_quoted_cap_reprices_or_the_strip_refuses(rng):
    misses, refused = [], 0
    weekends = kez.MCalendar("", "XCKS", "[]")
    for _ in range(cases(6)):
        ref, mine, peer, strikes, quotes = market(rng)
        schedule = caplets(ref, peer, 4 * TERMS[-1])
        for method in (0, 1):
            try:
                strip = kez.MCapVolStripping(ref.ISO(), "2D", "2D", "3M", json.dumps(strikes),
                                             json.dumps([f"{n}Y" for n in TERMS]), json.dumps(quotes),
                                             mine.getHandler(), mine.getHandler(),
                                             weekends.getHandler(), 0, 0, 0, 0, 2, method, 0)
            except (ValueError, RuntimeError) as e:
                assert "cap" in str(e), e
                refused += 1
                continue
            for s, k in enumerate(strikes):
                for j, n in enumerate(TERMS):
                    quoted = cap_bp(schedule, 4 * n, k, lambda f: quotes[s][j])
                    stripped = cap_bp(schedule, 4 * n, k, lambda f: strip.YieldVolAtTandK(f.ISO(), k))
                    if not abs(stripped - quoted) <= TOLERANCE_BP:
                        misses.append((ref.ISO(), method, f"{n}Y", k, quoted, stripped - quoted))
    assert not misses, misses[:6]
    assert refused < cases(6)
