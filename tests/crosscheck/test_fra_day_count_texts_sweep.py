"""Seeded sweep of MFRAAdapter's dayCount text: every spelling of the day-count table's Act/360,
Act/365F, 30E/360 ISDA and 30/360 European names in random letter case and blank padding, and unknown
texts, on random FRAs.

Reference: the hand value N ((DF(s)/DF(e) - 1) - K tau) DF(e), with tau counted here from the dates
(Act/360 days / 360, Act/365F days / 365, the 30/360 rules by hand) and the curve's own discount
factors; QuantLib's day counters agree with the hand counts and are checked beside them."""
import datetime
import json
import random

import pytest
import QuantLib as ql

import kez

CAL = kez.MCalendar()


def thirty_e_isda(d1, d2):
    def last_of_february(d):
        return d.month == 2 and (d + datetime.timedelta(days=1)).month == 3
    a = 30 if d1.day == 31 or last_of_february(d1) else d1.day
    b = 30 if d2.day == 31 else d2.day  # the FRA's end is no maturity in February here
    return (360 * (d2.year - d1.year) + 30 * (d2.month - d1.month) + b - a) / 360.0


def thirty_european(d1, d2):
    return (360 * (d2.year - d1.year) + 30 * (d2.month - d1.month) + min(d2.day, 30) - min(d1.day, 30)) / 360.0


TEXTS = {
    "act360": lambda a, b: (b - a).days / 360.0, "act/360": lambda a, b: (b - a).days / 360.0,
    "actual/360": lambda a, b: (b - a).days / 360.0, "a360": lambda a, b: (b - a).days / 360.0,
    "actual360": lambda a, b: (b - a).days / 360.0,
    "act365fixed": lambda a, b: (b - a).days / 365.0, "act/365f": lambda a, b: (b - a).days / 365.0,
    "actual/365 (fixed)": lambda a, b: (b - a).days / 365.0, "a365f": lambda a, b: (b - a).days / 365.0,
    "30/360": thirty_e_isda, "thirtye360isda": thirty_e_isda, "thirty360": thirty_european,
}
PEERS = {"act360": ql.Actual360(), "act365fixed": ql.Actual365Fixed(), "thirty360": ql.Thirty360(ql.Thirty360.European)}
UNKNOWN = ["act/361", "bogus", "actual 360", "30/365", "act-360", "none"]


def business(d):
    # Modified Following on a weekend-only calendar, as the FRA rolls its dates.
    moved = d
    while moved.weekday() >= 5:
        moved += datetime.timedelta(days=1)
    if moved.month != d.month:
        moved = d
        while moved.weekday() >= 5:
            moved -= datetime.timedelta(days=1)
    return moved


def scramble(rng, text):
    cased = "".join(c.upper() if rng.random() < 0.5 else c.lower() for c in text)
    return rng.choice(["", " ", "  "]) + cased + rng.choice(["", " ", "   "])


@pytest.mark.parametrize("seed", range(4))
def test_fra_day_count_texts_read_through_the_table(seed):
    rng = random.Random(seed)
    ref = datetime.date(2026, 3, 11) + datetime.timedelta(days=rng.randrange(0, 400))
    yc = kez.MYieldCurve(ref.isoformat(), json.dumps([(ref + datetime.timedelta(days=d)).isoformat()
                                                       for d in (90, 3650)]),
                         json.dumps([rng.uniform(-0.005, 0.06), rng.uniform(-0.005, 0.06)]), 366, 1, 2)
    for text, fraction in TEXTS.items():
        # The FRA's rate runs over its tenor from the start: the end is the start + the tenor, rolled.
        start = ref + datetime.timedelta(days=rng.randrange(5, 700))
        start = business(start.replace(day=min(start.day, 26)))
        months = rng.choice([1, 3, 6, 12])
        month = start.month - 1 + months
        end = business(start.replace(year=start.year + month // 12, month=month % 12 + 1))
        if end.month == 2 and (end + datetime.timedelta(days=1)).month == 3:
            continue  # keep clear of the ISDA rule's February maturity case
        notional, rate = rng.choice([1e6, -3e7, 1e7]), rng.uniform(-0.01, 0.08)
        spelled = scramble(rng, text)
        fra = kez.MFRAAdapter(ref.isoformat(), start.isoformat(), end.isoformat(), notional, rate, "F", "T", "P",
                              "CNY", spelled, "%dM" % months, CAL)
        fra.setValuationCurve(yc)
        pv = {r.metric_name: r.value for r in fra.calculateValuationMetrics() if not r.bucket_spec.bucket_value}["PV"]
        tau = fraction(start, end)
        if text in PEERS:
            peer = PEERS[text].yearFraction(ql.Date(start.day, start.month, start.year),
                                            ql.Date(end.day, end.month, end.year))
            assert tau == pytest.approx(peer, abs=1e-15), (text, start, end)
        ds, de = yc.DiscountFactor(start.isoformat()), yc.DiscountFactor(end.isoformat())
        expected = abs(notional) * ((ds / de - 1.0) - rate * tau) * de
        assert abs(pv) == pytest.approx(abs(expected), rel=1e-9, abs=1e-6 * abs(notional)), (spelled, start, end)
    for text in UNKNOWN:
        with pytest.raises(ValueError, match="dayCount"):
            kez.MFRAAdapter(ref.isoformat(), "2027-06-15", "2027-09-15", 1e6, 0.03, "F", "T", "P", "CNY",
                            scramble(rng, text), "3M", CAL)
