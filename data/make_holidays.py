#!/usr/bin/env python3
"""Writes Holidays.txt, the sample holiday file of the library, from public holiday rules.

Every line is one observed (weekday) holiday of one financial centre, written as a one-off
holiday ("0" in GLOBAL_F): rules that move a holiday off a weekend are applied here, so no
recurring entries are needed. The Chinese centre is an approximation by its fixed-date closures
(the lunar holidays and the yearly weekend swaps are left out), which is enough for tests and demos;
the other centres follow their published rules, one-off days included.

Usage: python3 data/make_holidays.py [output path]   (default: Holidays.txt beside this script)
"""

import datetime as dt
import os
import sys

FIRST_YEAR = 2000
LAST_YEAR = 2060

MON, TUE, WED, THU, FRI, SAT, SUN = range(7)


def easter(year):
    """Gregorian Easter Sunday (anonymous Gregorian algorithm)."""
    a = year % 19
    b, c = divmod(year, 100)
    d, e = divmod(b, 4)
    f = (b + 8) // 25
    g = (b - f + 1) // 3
    h = (19 * a + b - d - g + 15) % 30
    i, k = divmod(c, 4)
    l = (32 + 2 * e + 2 * i - h - k) % 7
    m = (a + 11 * h + 22 * l) // 451
    month, day = divmod(h + l - 7 * m + 114, 31)
    return dt.date(year, month, day + 1)


def nth_weekday(year, month, weekday, n):
    """The n-th given weekday of a month (n >= 1), or the last one for n == -1."""
    if n > 0:
        first = dt.date(year, month, 1)
        return first + dt.timedelta(days=(weekday - first.weekday()) % 7 + 7 * (n - 1))
    nxt = dt.date(year + (month == 12), month % 12 + 1, 1)
    last = nxt - dt.timedelta(days=1)
    return last - dt.timedelta(days=(last.weekday() - weekday) % 7)


def monday_if_weekend(d):
    """Saturday and Sunday holidays are observed on the following Monday."""
    return d + dt.timedelta(days={SAT: 2, SUN: 1}.get(d.weekday(), 0))


def christmas_pair(year):
    """Christmas and Boxing Day with the Commonwealth substitute days."""
    xmas = dt.date(year, 12, 25)
    if xmas.weekday() == SAT:
        return [dt.date(year, 12, 27), dt.date(year, 12, 28)]
    if xmas.weekday() == SUN:
        return [dt.date(year, 12, 26), dt.date(year, 12, 27)]
    if xmas.weekday() == FRI:
        return [xmas, dt.date(year, 12, 28)]
    return [xmas, dt.date(year, 12, 26)]


def usd(year):
    # Federal Reserve holidays: a Sunday holiday is observed on Monday, a Saturday one not at all.
    def fed(d):
        return d + dt.timedelta(days=1) if d.weekday() == SUN else d

    days = [
        fed(dt.date(year, 1, 1)),
        nth_weekday(year, 1, MON, 3),  # Martin Luther King Jr. Day
        nth_weekday(year, 2, MON, 3),  # Washington's Birthday
        nth_weekday(year, 5, MON, -1),  # Memorial Day
        fed(dt.date(year, 7, 4)),
        nth_weekday(year, 9, MON, 1),  # Labor Day
        nth_weekday(year, 10, MON, 2),  # Columbus Day
        fed(dt.date(year, 11, 11)),  # Veterans Day
        nth_weekday(year, 11, THU, 4),  # Thanksgiving
        fed(dt.date(year, 12, 25)),
    ]
    if year >= 2022:
        days.append(fed(dt.date(year, 6, 19)))  # Juneteenth
    return days


def gbp(year):
    e = easter(year)
    days = [monday_if_weekend(dt.date(year, 1, 1)), e - dt.timedelta(days=2), e + dt.timedelta(days=1)]
    early_may = {2020: dt.date(2020, 5, 8)}.get(year, nth_weekday(year, 5, MON, 1))
    spring = {2002: dt.date(2002, 6, 4), 2012: dt.date(2012, 6, 4), 2022: dt.date(2022, 6, 2)}.get(
        year, nth_weekday(year, 5, MON, -1))
    days += [early_may, spring, nth_weekday(year, 8, MON, -1)]
    days += christmas_pair(year)
    special = {
        2002: [dt.date(2002, 6, 3)],  # Golden Jubilee
        2011: [dt.date(2011, 4, 29)],  # Royal wedding
        2012: [dt.date(2012, 6, 5)],  # Diamond Jubilee
        2022: [dt.date(2022, 6, 3), dt.date(2022, 9, 19)],  # Platinum Jubilee, state funeral
        2023: [dt.date(2023, 5, 8)],  # Coronation
    }
    return days + special.get(year, [])


def eur(year):
    # TARGET closing days.
    e = easter(year)
    days = [dt.date(year, 1, 1), e - dt.timedelta(days=2), e + dt.timedelta(days=1), dt.date(year, 5, 1),
            dt.date(year, 12, 25), dt.date(year, 12, 26)]
    if year == 2001:
        days.append(dt.date(2001, 12, 31))
    return days


def aud(year):
    # Sydney. A Sunday Anzac Day has no substitute in New South Wales.
    e = easter(year)
    special = {
        2011: [dt.date(2011, 4, 26)],  # Anzac Day fell on Easter Monday: Easter Tuesday was added
        2022: [dt.date(2022, 9, 22)],  # National Day of Mourning for Queen Elizabeth II
    }
    return special.get(year, []) + [
        monday_if_weekend(dt.date(year, 1, 1)),
        monday_if_weekend(dt.date(year, 1, 26)),  # Australia Day
        e - dt.timedelta(days=2),
        e + dt.timedelta(days=1),
        dt.date(year, 4, 25),  # Anzac Day
        nth_weekday(year, 6, MON, 2),  # Sovereign's Birthday
        nth_weekday(year, 8, MON, 1),  # Bank Holiday
        nth_weekday(year, 10, MON, 1),  # Labour Day
    ] + christmas_pair(year)


def cad(year):
    # Toronto.
    e = easter(year)
    victoria = dt.date(year, 5, 24)
    victoria -= dt.timedelta(days=victoria.weekday())  # the Monday before 25 May
    days = [
        monday_if_weekend(dt.date(year, 1, 1)),
        e - dt.timedelta(days=2),
        victoria,
        monday_if_weekend(dt.date(year, 7, 1)),  # Canada Day
        nth_weekday(year, 8, MON, 1),  # Civic Holiday
        nth_weekday(year, 9, MON, 1),  # Labour Day
        nth_weekday(year, 10, MON, 2),  # Thanksgiving
        monday_if_weekend(dt.date(year, 11, 11)),  # Remembrance Day
    ] + christmas_pair(year)
    if year >= 2008:
        days.append(nth_weekday(year, 2, MON, 3))  # Family Day
    if year >= 2021:
        days.append(monday_if_weekend(dt.date(year, 9, 30)))  # National Day for Truth and Reconciliation
    return days


def chf(year):
    # Zurich.
    e = easter(year)
    return [dt.date(year, 1, 1), dt.date(year, 1, 2), e - dt.timedelta(days=2), e + dt.timedelta(days=1),
            dt.date(year, 5, 1), e + dt.timedelta(days=39), e + dt.timedelta(days=50), dt.date(year, 8, 1),
            dt.date(year, 12, 25), dt.date(year, 12, 26)]


def jp_equinoxes(year):
    """Vernal and autumnal equinox days by the usual fit to the astronomical dates (good for 1980-2099).

    Worked in millionths of a day, so that no rounding of binary fractions can move a day."""
    k = year - 1980
    base = 242194 * k - 1000000 * (k // 4)
    return dt.date(year, 3, (20843100 + base) // 1000000), dt.date(year, 9, (23248800 + base) // 1000000)


def jp_national_holidays(year):
    """The national holidays ("shukujitsu") of Japan in a year from 2000, without substitutes."""
    vernal, autumnal = jp_equinoxes(year)
    days = {dt.date(year, 1, 1), nth_weekday(year, 1, MON, 2), dt.date(year, 2, 11), vernal,
            dt.date(year, 4, 29),  # Greenery Day, Showa Day from 2007
            dt.date(year, 5, 3), dt.date(year, 5, 5), autumnal, dt.date(year, 11, 3), dt.date(year, 11, 23)}
    if year >= 2007:
        days.add(dt.date(year, 5, 4))  # Greenery Day (before 2007 a sandwiched day only)
    if year <= 2018:
        days.add(dt.date(year, 12, 23))  # Emperor's Birthday (Akihito)
    elif year >= 2020:
        days.add(dt.date(year, 2, 23))  # Emperor's Birthday (Naruhito)
    # Marine Day, Sports Day and Mountain Day: the Tokyo Olympics moved them in 2020 and 2021.
    moved = {
        2020: (dt.date(2020, 7, 23), dt.date(2020, 7, 24), dt.date(2020, 8, 10)),
        2021: (dt.date(2021, 7, 22), dt.date(2021, 7, 23), dt.date(2021, 8, 8)),
    }
    if year in moved:
        days.update(moved[year])
    else:
        days.add(dt.date(year, 7, 20) if year < 2003 else nth_weekday(year, 7, MON, 3))
        days.add(nth_weekday(year, 10, MON, 2))
        if year >= 2016:
            days.add(dt.date(year, 8, 11))
    days.add(dt.date(year, 9, 15) if year < 2003 else nth_weekday(year, 9, MON, 3))  # Respect for the Aged
    if year == 2019:
        days.update([dt.date(2019, 5, 1), dt.date(2019, 10, 22)])  # accession and enthronement ceremony
    return days


def jpy(year):
    # Tokyo: the national holidays, their substitutes, the days between two of them, and the bank
    # closing days of the New Year (1-3 January and 31 December).
    national = jp_national_holidays(year)
    days = set(national)
    # A national holiday on a Sunday gives a substitute holiday: up to 2006 the Monday after it, from
    # 2007 the first following day that is not itself a national holiday. Saturdays give nothing.
    for d in national:
        if d.weekday() == SUN:
            sub = d + dt.timedelta(days=1)
            while year >= 2007 and sub in national:
                sub += dt.timedelta(days=1)
            days.add(sub)
    # A day between two national holidays is a holiday too (4 May before 2007, the September
    # "silver week" Tuesdays, 30 April and 2 May 2019).
    one = dt.timedelta(days=1)
    for d in national:
        mid = d + one
        if mid not in national and mid + one in national:
            days.add(mid)
    days.update([dt.date(year, 1, 2), dt.date(year, 1, 3), dt.date(year, 12, 31)])
    return days


def cny(year):
    # Mainland China, approximated by its fixed-date closures (New Year, Labour Day week start,
    # National Day golden week); the lunar holidays are left out.
    days = [dt.date(year, 1, 1), dt.date(year, 5, 1), dt.date(year, 5, 2), dt.date(year, 5, 3)]
    days += [dt.date(year, 10, d) for d in range(1, 8)]
    return days


CENTRES = {"AUD": aud, "CAD": cad, "CHF": chf, "CNY": cny, "EUR": eur, "GBP": gbp, "JPY": jpy, "USD": usd}


def lines():
    yield "CALENDAR_C;HOLIDAY_D;GLOBAL_F"
    for code in sorted(CENTRES):
        days = set()
        for year in range(FIRST_YEAR, LAST_YEAR + 1):
            days.update(d for d in CENTRES[code](year) if d.weekday() < SAT and FIRST_YEAR <= d.year <= LAST_YEAR)
        for d in sorted(days):
            yield f"{code};{d.isoformat()};0"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "Holidays.txt")
    with open(out, "w", newline="\n") as f:
        for line in lines():
            f.write(line + "\n")


if __name__ == "__main__":
    main()
