"""Overnight-rate curves and overnight index swaps against QuantLib's OvernightIndexedSwap.

Where they coincide: the library's curve holds one overnight rate per business day (weekends and the
given holidays closed), discount factors compounding them simply over each business-day step in the
curve's day count (Act360 or Act365Fixed); QuantLib's overnight index on a DiscountCurve through the
library's discount factors at every business day forecasts exactly those daily rates, and its
compounded coupon is their product. The swaps: fixed against compounded overnight, both legs paying
every periodMonths months from the start (dates rolled Following, the end last, no payment lag), the
fixed leg in the curve's day count. The library values a swap at its settlement date (its start, or
the reference date for a seasoned swap), so QuantLib's value is divided by the discount factor to
that date. A seasoned swap is in its first (single) period and takes the past fixings up to and
including the reference date, QuantLib taking today's fixing too when it is given.
Checks: every quoted swap reprices on the library's curve under QuantLib (fair rate = quote, to the
curve solver's tolerance, 1e-10 in the rate after some 1300 daily products); the legs of a further spot, forward-starting or
seasoned swap agree with QuantLib's (1e-10 relative to the notional).
"""
import datetime

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches, kd, qd, random_date, random_holidays, random_rate

DAY_COUNTS = {0: ql.Actual360(), 1: ql.Actual365Fixed()}


def following(closed, d):
    """The first business day on or after the date; `closed` is the set of holidays."""
    while d.weekday() >= 5 or d in closed:
        d += datetime.timedelta(days=1)
    return d


def schedule_dates(closed, start, end, months):
    dates = [start]
    k = 1
    while months:
        d = following(closed, add_months_plain(start, k * months))
        if d >= end:
            break
        dates.append(d)
        k += 1
    return dates + [end]


def add_months_plain(d, n):
    q = qd(d) + ql.Period(n, ql.Months)
    return datetime.date(q.year(), q.month(), q.dayOfMonth())


def peer_swap(closed, qcal, index, dc, start, end, months, rate):
    dates = schedule_dates(closed, start, end, months)
    schedule = ql.Schedule([qd(d) for d in dates], qcal, ql.Unadjusted)
    swap = ql.OvernightIndexedSwap(ql.OvernightIndexedSwap.Receiver, 1.0, schedule, rate, DAY_COUNTS[dc], index)
    return swap


def test_overnight_curves_and_swaps(rng):
    m = Mismatches("overnight")
    for _ in range(cases(200)):
        ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2045, 1, 1))
        holidays = random_holidays(rng, ref - datetime.timedelta(days=400), ref + datetime.timedelta(days=11 * 366),
                                   per_year=rng.choice([0, 5, 12]))
        closed = set(holidays)
        qcal = ql.BespokeCalendar(f"xcheck-on-{rng.random()}")
        qcal.addWeekend(ql.Saturday)
        qcal.addWeekend(ql.Sunday)
        for h in holidays:
            qcal.addHoliday(qd(h))
        while not qcal.isBusinessDay(qd(ref)):
            ref += datetime.timedelta(days=1)
        dc = rng.choice([0, 1])
        months = rng.choice([0, 3, 12])
        level = random_rate(rng, -0.01, 0.12)
        tenors = sorted(set(rng.sample([1, 2, 3, 6, 9, 12, 18, 24, 36, 60], rng.randrange(1, 6))))
        ends = [following(closed, add_months_plain(ref, t)) for t in tenors]
        rates = [level + rng.gauss(0, 0.004) for _ in ends]
        kind = rng.choice(["spot", "forward", "seasoned"])
        if kind == "spot":
            start = ref
        elif kind == "forward":
            start = following(closed, ref + datetime.timedelta(days=rng.randrange(1, 700)))
        else:
            # Seasoned within its first period: the library's swap counts every period from its start.
            start = following(closed, ref - datetime.timedelta(days=rng.randrange(1, 300)))
            months = 0
            if start >= ref:
                kind, start = "spot", ref
        if start >= ends[-1] - datetime.timedelta(days=10):
            start = ref
        low = max(start, ref) + datetime.timedelta(days=3)
        end = following(closed, low + datetime.timedelta(days=rng.randrange(0, max(1, (ends[-1] - low).days))))
        if end > ends[-1]:
            end = ends[-1]
        swap_rate = random_rate(rng, -0.01, 0.12)
        past = []
        d = start
        while d <= ref and kind == "seasoned":
            past.append((d, level + rng.gauss(0, 0.003)))
            d = following(closed, d + datetime.timedelta(days=1))
        days = [ref]
        while days[-1] < ends[-1]:
            days.append(following(closed, days[-1] + datetime.timedelta(days=1)))
        case = dict(ref=ref, dc=dc, months=months, ends=ends, rates=rates, kind=kind, start=start, end=end,
                    holidays=len(holidays))
        try:
            out = hooks.overnightCurveAndSwap(kd(ref), [kd(h) for h in holidays], dc, [kd(e) for e in ends], rates,
                                              months, [kd(x) for x in days], kd(start), kd(end), swap_rate,
                                              [kd(x) for x, _ in past], [r for _, r in past])
        except RuntimeError as error:
            m.error(case, "curve", error)
            continue
        factors, fixed_leg, float_leg = list(out[:len(days)]), out[-2], out[-1]
        ql.Settings.instance().evaluationDate = qd(ref)
        curve = ql.DiscountCurve([qd(x) for x in days], factors, DAY_COUNTS[dc])
        plain, index = (ql.OvernightIndex(f"xcheck{rng.random()}", 0, ql.USDCurrency(), qcal, DAY_COUNTS[dc],
                                          ql.YieldTermStructureHandle(curve)) for _ in range(2))
        for d, r in past:
            index.addFixing(qd(d), r, True)
        engine = ql.DiscountingSwapEngine(ql.YieldTermStructureHandle(curve))
        for e, r in zip(ends, rates):
            # The quotes are fitted with the curve's rates only, today's included.
            quoted = peer_swap(closed, qcal, plain, dc, ref, e, months, r)
            quoted.setPricingEngine(engine)
            m.abs(case, f"fair rate to {e}", quoted.fairRate(), r, 1e-10)
        swap = peer_swap(closed, qcal, index, dc, start, end, months, swap_rate)
        swap.setPricingEngine(engine)
        # The library values a swap at its settlement date, the start or the reference date if later.
        at_settlement = curve.discount(qd(max(start, ref)))
        m.abs(case, "fixed leg", fixed_leg, swap.fixedLegNPV() / at_settlement, 1e-10)
        m.abs(case, "floating leg", float_leg, -swap.overnightLegNPV() / at_settlement, 1e-10)
    m.check()


def test_compounded_and_averaged_overnight_legs(rng):
    """One-period overnight-linked legs: QuantLib's OvernightIndexedCoupon with compounding
    (RateAveraging.Compound) or the day-weighted arithmetic average (RateAveraging.Simple) over the
    same daily rates, plus the margin, past fixings before the reference date."""
    m = Mismatches("overnight-linked legs")
    for _ in range(cases(200)):
        ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2045, 1, 1))
        holidays = random_holidays(rng, ref - datetime.timedelta(days=400), ref + datetime.timedelta(days=6 * 366),
                                   per_year=rng.choice([0, 5, 12]))
        closed = set(holidays)
        qcal = ql.BespokeCalendar(f"xcheck-leg-{rng.random()}")
        qcal.addWeekend(ql.Saturday)
        qcal.addWeekend(ql.Sunday)
        for h in holidays:
            qcal.addHoliday(qd(h))
        ref = following(closed, ref)
        dc = rng.choice([0, 1])
        level = random_rate(rng, -0.01, 0.12)
        tenors = sorted(set(rng.sample([1, 3, 6, 12, 24, 60], rng.randrange(1, 4))))
        ends = [following(closed, add_months_plain(ref, t)) for t in tenors]
        rates = [level + rng.gauss(0, 0.004) for _ in ends]
        starts, period_ends = [], []
        for _ in range(3):
            s = following(closed, ref + datetime.timedelta(days=rng.randrange(-200, 600)))
            e = following(closed, max(s, ref) + datetime.timedelta(days=rng.randrange(1, 200)))
            if e > ends[-1]:
                s, e = ref, following(closed, ref + datetime.timedelta(days=1))
            starts.append(s)
            period_ends.append(e)
        past, d = [], min(starts)
        while d < ref:
            past.append((d, level + rng.gauss(0, 0.003)))
            d = following(closed, d + datetime.timedelta(days=1))
        compounding = rng.random() < 0.5
        margin = rng.choice([0.0, rng.uniform(-0.01, 0.01)])
        case = dict(ref=ref, dc=dc, ends=ends, rates=rates, compounding=compounding, margin=margin)
        try:
            got = hooks.overnightLinkedRates(kd(ref), [kd(h) for h in holidays], dc, [kd(e) for e in ends], rates,
                                             [kd(s) for s in starts], [kd(e) for e in period_ends], compounding, margin,
                                             [kd(x) for x, _ in past], [r for _, r in past])
            factors_days = [ref]
            while factors_days[-1] < ends[-1]:
                factors_days.append(following(closed, factors_days[-1] + datetime.timedelta(days=1)))
            factors = hooks.overnightCurveAndSwap(kd(ref), [kd(h) for h in holidays], dc, [kd(e) for e in ends],
                                                  rates, 12, [kd(x) for x in factors_days], kd(ref), kd(ends[0]),
                                                  0.0, [], [])[:len(factors_days)]
        except RuntimeError as error:
            m.error(case, "library", error)
            continue
        ql.Settings.instance().evaluationDate = qd(ref)
        curve = ql.DiscountCurve([qd(x) for x in factors_days], list(factors), DAY_COUNTS[dc])
        index = ql.OvernightIndex(f"xcheck{rng.random()}", 0, ql.USDCurrency(), qcal, DAY_COUNTS[dc],
                                  ql.YieldTermStructureHandle(curve))
        for x, r in past:
            index.addFixing(qd(x), r, True)
        averaging = ql.RateAveraging.Compound if compounding else ql.RateAveraging.Simple
        for s, e, rate in zip(starts, period_ends, got):
            if e <= ref:
                continue  # a period paid before the reference date is not priced
            coupon = ql.OvernightIndexedCoupon(qd(e), 1.0, qd(s), qd(e), index, 1.0, margin, ql.Date(), ql.Date(),
                                               DAY_COUNTS[dc], False, averaging)
            m.abs(case | {"start": s, "end": e}, "period rate", rate, coupon.rate(), 1e-10)
    m.check()
