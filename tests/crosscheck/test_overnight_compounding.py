"""Vanilla swaps on compounded overnight conventions against QuantLib's OvernightIndexedSwap.

Where they coincide: SOFR and ESTR (annual, Act/360), weekends-only calendar, no lookback, no
observation shift, no lockout, fixing weight 1 and no margin, dates rolled Following, payment two
(SOFR) or one (ESTR) business days after the period end. Curves are QuantLib ZeroCurves
(continuous zeros on Act/Act ISDA time, linear), one curve estimating and discounting: low, high,
negative, steep and humped. Seasoned swaps take every business day's fixing before the reference
date. The rule: each compounded period grows by the curve's own ratio DF(start) / DF(end), with the
fixed days' product before the reference date.
"""
import datetime as dt
import json

import pytest
import QuantLib as ql

import kez
from conftest import cases

NOTIONAL = 1e8
CONVENTIONS = {"SOFR": 2, "ESTR": 1}


def qd(d):
    return ql.Date(d.day, d.month, d.year)


def random_curve(rng, ref):
    shape = rng.choice(["low", "high", "negative", "steep", "humped"])
    base = {"low": 0.002, "high": 0.12, "negative": -0.007, "steep": 0.005, "humped": 0.03}[shape]
    tenors = [30, 180, 365, 730, 1825, 3650, 7300, 12000]
    zeros = []
    for i in range(len(tenors)):
        if shape == "steep":
            zeros.append(base + 0.06 * i / (len(tenors) - 1))
        elif shape == "humped":
            zeros.append(base + 0.03 * (1.0 - abs(i - 3) / 3.0))
        else:
            zeros.append(base + rng.uniform(-0.002, 0.002))
    pillars = [ref + dt.timedelta(days=d) for d in tenors]
    curve = kez.MYieldCurve(ref.isoformat(), json.dumps([p.isoformat() for p in pillars]), json.dumps(zeros), 366, 1,
                            2)
    handle = ql.YieldTermStructureHandle(
        ql.ZeroCurve([qd(ref)] + [qd(p) for p in pillars], [zeros[0]] + zeros, ql.ActualActual(ql.ActualActual.ISDA),
                     ql.NullCalendar(), ql.Linear(), ql.Continuous))
    return curve, handle, shape


def random_start(rng, ref, seasoned):
    if seasoned:
        return ref - dt.timedelta(days=rng.randint(5, 200))
    kind = rng.choice(["spot", "weekend", "month-end", "forward"])
    if kind == "spot":
        return ref + dt.timedelta(days=2)
    if kind == "weekend":
        d = ref + dt.timedelta(days=rng.randint(3, 400))
        return d + dt.timedelta(days=(5 - d.weekday()) % 7)
    if kind == "month-end":
        d = dt.date(ref.year + 1, rng.randint(1, 12), 28)
        while (d + dt.timedelta(days=1)).month == d.month:
            d += dt.timedelta(days=1)
        return d
    return ref + dt.timedelta(days=rng.randint(30, 1500))


@pytest.mark.parametrize("seasoned", [False, True])
@pytest.mark.parametrize("name", sorted(CONVENTIONS))
def test_compounded_overnight_swaps_match_quantlib(rng, name, seasoned):
    lag = CONVENTIONS[name]
    cal = kez.MCalendar("", "XCKW", "[]")
    conv = kez.MRateConvention(name)
    failures = []
    for _ in range(cases(6)):
        ref = dt.date(2025, 1, 6) + dt.timedelta(days=rng.randint(0, 700))
        while ref.weekday() >= 5:
            ref += dt.timedelta(days=1)
        ql.Settings.instance().evaluationDate = qd(ref)
        curve, h, shape = random_curve(rng, ref)
        start = random_start(rng, ref, seasoned)
        years = rng.choice([1, 2, 5, 10])
        end = dt.date(start.year + years, start.month, min(start.day, 28))
        fixed = rng.uniform(-0.01, 0.08)
        index = ql.OvernightIndex(name.lower(), 0, ql.EURCurrency(), ql.WeekendsOnly(), ql.Actual360(), h)
        index.clearFixings()
        dates, rates = [], []
        d = start
        while seasoned and d < ref:
            if d.weekday() < 5:
                r = round(rng.uniform(0.0, 0.06), 6)
                dates.append(d.isoformat())
                rates.append(r)
                index.addFixing(qd(d), r, True)
            d += dt.timedelta(days=1)
        sch = ql.Schedule(qd(start), qd(end), ql.Period(1, ql.Years), ql.WeekendsOnly(), ql.Following, ql.Following,
                          ql.DateGeneration.Forward, False)
        q = ql.OvernightIndexedSwap(ql.OvernightIndexedSwap.Payer, NOTIONAL, sch, fixed, ql.Actual360(), index, 0.0,
                                    lag, ql.Following, ql.WeekendsOnly())
        q.setPricingEngine(ql.DiscountingSwapEngine(h))
        sw = kez.MVanillaSwap(ref.isoformat(), start.isoformat(), end.isoformat(), -1, conv.getHandler(),
                              cal.getHandler(), fixed, NOTIONAL, 1, 1, curve.getHandler(), curve.getHandler(),
                              curve.getHandler(), json.dumps(dates), json.dumps(rates))
        gap = sw.NPV() - q.NPV()
        if not abs(gap) <= 1.0:
            failures.append((shape, ref, start, end, fixed, sw.NPV(), q.NPV(), gap))
        index.clearFixings()
    assert not failures, failures
