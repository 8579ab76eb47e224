"""Day counts, business-day adjustments and schedules against QuantLib.

Where they coincide: the library's calendars here are Saturday-Sunday weekends plus a random list of
holidays, which is QuantLib's BespokeCalendar with the same weekend and holidays. Day counts:
Act360 = Actual360, Act365Fixed = Actual365Fixed, Thirty360 = Thirty360(European), ThirtyE360ISDA =
Thirty360(ISDA) with no termination date (the last day of February always counts as 30),
ThirtyU360 = Thirty360(BondBasis), ActActISDA = ActualActual(ISDA), Act365Leap = Actual365Fixed(NoLeap),
Act360Inclusive = Actual360(includeLastDay). Rules QuantLib lacks are checked against their hand
formulas: ThirtyEPlus360 (a 31st as end date moves to the 1st of the next month) and Act365Inclusive
((days + 1) / 365). Schedules: generation forward from the start when the stub is at the end
(DateGeneration.Forward), backward from the end otherwise (DateGeneration.Backward), every date
start + k periods (not chained), all dates adjusted by the same rule. A long stub is the short stub
merged into the period next to it (QuantLib builds no long stubs by itself).
"""
import datetime

import pytest
import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches, calendars, kd, parse, parse_list, qd, random_date, random_holidays

PEER_DAY_COUNTS = {
    0: ql.Actual360(),
    1: ql.Actual365Fixed(),
    2: ql.Thirty360(ql.Thirty360.European),
    3: ql.Thirty360(ql.Thirty360.ISDA),
    5: ql.Thirty360(ql.Thirty360.BondBasis),
    6: ql.ActualActual(ql.ActualActual.ISDA),
    10: ql.Actual365Fixed(ql.Actual365Fixed.NoLeap),
    14: ql.Actual360(True),
}


def thirty_e_plus(a, b):
    d1, m1, y1 = min(a.day, 30), a.month, a.year
    d2, m2, y2 = b.day, b.month, b.year
    if d2 == 31:
        d2, m2 = 1, m2 + 1
    return (360 * (y2 - y1) + 30 * (m2 - m1) + d2 - d1) / 360.0


HAND_DAY_COUNTS = {
    4: thirty_e_plus,
    15: lambda a, b: ((b - a).days + 1) / 365.0,
}


def date_pairs(rng, n):
    for _ in range(n):
        a = random_date(rng, datetime.date(1980, 1, 1), datetime.date(2070, 1, 1))
        span = rng.choice([rng.randrange(0, 45), rng.randrange(0, 800), rng.randrange(0, 50 * 366)])
        b = a + datetime.timedelta(days=span)
        if rng.random() < 0.3:
            b = random_date(rng, b, b + datetime.timedelta(days=60))
        yield min(a, b), max(a, b)


@pytest.mark.parametrize("code", sorted(PEER_DAY_COUNTS))
def test_day_counts_against_peer(rng, code):
    dc, peer, m = kez.MDayCounter(code), PEER_DAY_COUNTS[code], Mismatches(f"day count {code}")
    for a, b in date_pairs(rng, cases(300)):
        m.rel((a, b), "year fraction", dc.YearFraction(kd(a), kd(b)), peer.yearFraction(qd(a), qd(b)), 1e-14, 1.0)
    m.check()


@pytest.mark.parametrize("code", sorted(HAND_DAY_COUNTS))
def test_day_counts_against_hand_formula(rng, code):
    dc, rule, m = kez.MDayCounter(code), HAND_DAY_COUNTS[code], Mismatches(f"day count {code}")
    for a, b in date_pairs(rng, cases(300)):
        m.rel((a, b), "year fraction", dc.YearFraction(kd(a), kd(b)), rule(a, b), 1e-14, 1.0)
    m.check()


RULES = {0: ql.Following, 1: ql.Preceding, 2: ql.ModifiedFollowing, 3: ql.ModifiedPreceding, 5: ql.Unadjusted}


def test_adjustments_and_business_days(rng):
    m = Mismatches("adjustments")
    for _ in range(cases(40)):
        lo = random_date(rng, datetime.date(1990, 1, 1), datetime.date(2060, 1, 1))
        holidays = random_holidays(rng, lo, lo + datetime.timedelta(days=3 * 366), per_year=rng.choice([5, 20, 60]))
        kcal, qcal = calendars(kez, holidays)
        for _ in range(6):
            d = random_date(rng, lo, lo + datetime.timedelta(days=2 * 366))
            case = (d, len(holidays))
            m.equal(case, "is business day", kcal.IsBusinessDay(kd(d), ""), qcal.isBusinessDay(qd(d)))
            for code, rule in RULES.items():
                m.equal(case + (code,), "adjust", parse(kcal.Adjust(kd(d), code)), _pd(qcal.adjust(qd(d), rule)))
            n = rng.choice([-1, 1]) * rng.randrange(1, 31)
            m.equal(case + (n,), "business days", parse(kcal.AddBusinessDays(kd(d), n)),
                    _pd(qcal.advance(qd(d), n, ql.Days)))
            # Zero business days leave the date as it is, a holiday too; QuantLib rolls it Following.
            m.equal(case, "zero business days", parse(kcal.AddBusinessDays(kd(d), 0)), d)
            months = rng.choice([1, 2, 3, 6, 12])
            code = rng.choice([0, 2])
            m.equal(case + (months, code), "add period", parse(kcal.AddPeriod(kd(d), f"{months}M", code, False)),
                    _pd(qcal.advance(qd(d), ql.Period(months, ql.Months), RULES[code], False)))
        kcal.Dispose()
    m.check()


def _pd(q):
    return datetime.date(q.year(), q.month(), q.dayOfMonth())


FREQUENCIES = {1: ql.Annual, 2: ql.Semiannual, 4: ql.Quarterly, 12: ql.Monthly}


def peer_schedule(start, end, frequency, qcal, rule, end_stub, long_stub):
    generation = ql.DateGeneration.Forward if end_stub else ql.DateGeneration.Backward
    months = 12 // frequency
    unadjusted = [_pd(d) for d in ql.Schedule(qd(start), qd(end), ql.Period(months, ql.Months), ql.NullCalendar(),
                                               ql.Unadjusted, ql.Unadjusted, generation, False)]
    n = len(unadjusted) - 1
    if long_stub and n > 1:
        if end_stub and qd(start) + ql.Period(months * n, ql.Months) != qd(end):
            del unadjusted[-2]
        elif not end_stub and qd(end) - ql.Period(months * n, ql.Months) != qd(start):
            del unadjusted[1]
    dates = []
    for d in unadjusted:
        a = _pd(qcal.adjust(qd(d), RULES[rule]))
        if not dates or a != dates[-1]:
            dates.append(a)
    return dates


def test_schedules(rng):
    m = Mismatches("schedules")
    for _ in range(cases(60)):
        lo = random_date(rng, datetime.date(1995, 1, 1), datetime.date(2050, 1, 1))
        holidays = random_holidays(rng, lo, lo + datetime.timedelta(days=52 * 366), per_year=rng.choice([3, 10]))
        kcal, qcal = calendars(kez, holidays)
        for _ in range(4):
            start = random_date(rng, lo, lo + datetime.timedelta(days=400))
            end = start + datetime.timedelta(days=rng.choice([rng.randrange(20, 800), rng.randrange(400, 30 * 366)]))
            if rng.random() < 0.3:
                end = max(end.replace(day=min(start.day, 28)), start + datetime.timedelta(days=5))
            frequency = rng.choice(list(FREQUENCIES))
            rule = rng.choice([0, 2, 1, 3])
            end_stub, long_stub = rng.random() < 0.5, rng.random() < 0.3
            got = parse_list(kez.MSchedule(kd(start), kd(end), frequency, kcal, rule, False, long_stub, end_stub,
                                           False, True, True, "", False).dates())
            case = (start, end, frequency, rule, "end stub" if end_stub else "front stub", long_stub)
            m.equal(case, "dates", got, peer_schedule(start, end, frequency, qcal, rule, end_stub, long_stub))
        kcal.Dispose()
    m.check()
