"""Helpers of the cross-checks: date conversions, random draws over the ranges users meet, and the
comparison that reports every disagreeing case of a row at once."""
import calendar as pycalendar
import datetime
import json
import math

import QuantLib as ql

EPOCH = datetime.date(1899, 12, 30)


def qd(d):
    """A Python date as a QuantLib date."""
    return ql.Date(d.day, d.month, d.year)


def pd(q):
    """A QuantLib date as a Python date."""
    return datetime.date(q.year(), q.month(), q.dayOfMonth())


def kd(d):
    """A Python date as the library's date text."""
    return d.isoformat()


def parse(text):
    """A date text of the library ("YYYY/MM/DD" or "YYYY-MM-DD") as a Python date."""
    return datetime.date(int(text[0:4]), int(text[5:7]), int(text[8:10]))


def parse_list(text):
    return [parse(t) for t in json.loads(text)]


def month_end(d):
    return d.replace(day=pycalendar.monthrange(d.year, d.month)[1])


def add_months(d, n, eom=False):
    m = d.month - 1 + n
    y, m = d.year + m // 12, m % 12 + 1
    last = pycalendar.monthrange(y, m)[1]
    day = last if eom and d.day == pycalendar.monthrange(d.year, d.month)[1] else min(d.day, last)
    return datetime.date(y, m, day)


def random_date(rng, lo=datetime.date(2000, 1, 1), hi=datetime.date(2060, 12, 31)):
    """A date of the range, one in three a month end or 29 February."""
    d = lo + datetime.timedelta(days=rng.randrange((hi - lo).days + 1))
    pick = rng.random()
    if pick < 0.2:
        d = month_end(d)
    elif pick < 0.3:
        leap = [datetime.date(y, 2, 29) for y in range(lo.year, hi.year + 1) if pycalendar.isleap(y)]
        leap = [x for x in leap if lo <= x <= hi]
        if leap:
            d = rng.choice(leap)
    return min(max(d, lo), hi)


def random_maturity_days(rng, longest_years=50):
    """Days to a maturity from 1 day to `longest_years` years, spread evenly in the logarithm."""
    return max(1, int(round(math.exp(rng.uniform(0.0, math.log(longest_years * 365.25))))))


def random_rate(rng, lo=-0.02, hi=0.15):
    return rng.uniform(lo, hi)


def random_holidays(rng, start, end, per_year=8):
    """Weekday holidays between the dates, with 29 February and year ends now and then."""
    out = set()
    span = (end - start).days
    for _ in range(max(1, int(per_year * span / 365.25))):
        d = start + datetime.timedelta(days=rng.randrange(span + 1))
        if rng.random() < 0.3:
            d = month_end(d)
        if d.weekday() < 5:
            out.add(d)
    return sorted(out)


def ql_calendar(holidays, name="xcheck"):
    """Saturdays, Sundays and the holidays, as the library's calendars close them."""
    cal = ql.BespokeCalendar(name)
    cal.addWeekend(ql.Saturday)
    cal.addWeekend(ql.Sunday)
    for h in holidays:
        cal.addHoliday(qd(h))
    return cal


_calendar_count = [0]


def calendars(kez, holidays):
    """The same calendar in both libraries; a new name each time, as bespoke calendars of one name
    share their holidays in QuantLib."""
    _calendar_count[0] += 1
    name = f"xcheck{_calendar_count[0]}"
    k = kez.MCalendar("", "XCK", json.dumps([h.strftime("%Y/%m/%d") for h in holidays]))
    return k, ql_calendar(holidays, name)


def short(case, limit=700):
    text = repr(case)
    return text if len(text) <= limit else text[:limit] + "..."


class Mismatches:
    """Collects the disagreeing cases of a row; `check` raises with all of them and the case count."""

    def __init__(self, row):
        self.row = row
        self.count = 0
        self.bad = []

    def rel(self, case, name, got, expected, tol, floor=1e-300):
        """|got - expected| <= tol * max(|expected|, floor): relative, absolute below `floor`."""
        self.count += 1
        scale = max(abs(expected), floor)
        # Equal infinities agree (a discount factor extrapolated past a steeply falling forward).
        if got != expected and not (abs(got - expected) <= tol * scale):
            self.bad.append(f"{short(case)}: {name} library {got!r} peer {expected!r} "
                            f"(rel {abs(got - expected) / scale:.3g} > {tol:g})")

    def abs(self, case, name, got, expected, tol):
        self.count += 1
        if not (abs(got - expected) <= tol):
            self.bad.append(f"{short(case)}: {name} library {got!r} peer {expected!r} "
                            f"(abs {abs(got - expected):.3g} > {tol:g})")

    def equal(self, case, name, got, expected):
        self.count += 1
        if got != expected:
            if isinstance(got, list) and isinstance(expected, list):
                first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
                got, expected = got[max(0, first - 1):first + 2], expected[max(0, first - 1):first + 2]
                name = f"{name} from item {max(0, first - 1)}"
            self.bad.append(f"{short(case)}: {name} library {got!r} peer {expected!r}")

    def error(self, case, name, error):
        self.count += 1
        self.bad.append(f"{short(case)}: {name} raised {error}")

    def check(self):
        assert not self.bad, (f"{self.row}: {len(self.bad)} of {self.count} comparisons disagree; first ones:\n" +
                              "\n".join(self.bad[:15]))
