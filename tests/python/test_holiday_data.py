"""The sample holiday file, data/Holidays.txt, against published holiday calendars.

The reference dates are taken from the national holiday laws and the calendars published for
each centre (Japanese Cabinet Office lists, Federal Reserve holiday schedule, UK and NSW bank
holiday lists, Bank of Canada closures, TARGET closing days); each is written out by hand here,
with the reason where the date is not the plain fixed day. The file is read directly, without the
library, so these tests say whether the data are right, not whether they load.
"""
import collections
import datetime as dt
import importlib.util
import os

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA_DIR = os.path.join(ROOT, "data")
HOLIDAY_FILE = os.path.join(DATA_DIR, "Holidays.txt")
HEADER = "CALENDAR_C;HOLIDAY_D;GLOBAL_F"
CENTRES = {"AUD", "CAD", "CHF", "CNY", "EUR", "GBP", "JPY", "USD"}


def read_lines():
    with open(HOLIDAY_FILE, newline="") as f:
        return f.read().split("\n")


def read_holidays():
    holidays = collections.defaultdict(set)
    for line in read_lines()[1:]:
        if line:
            code, day, _ = line.split(";")
            holidays[code].add(dt.date.fromisoformat(day))
    return holidays


HOLIDAYS = read_holidays()


def d(text):
    return dt.date.fromisoformat(text)


# ----- layout -----

def test_layout_is_header_then_sorted_weekday_one_offs():
    lines = read_lines()
    assert lines[0] == HEADER
    assert lines[-1] == "", "the last line must end with a line feed, or the reader drops it"
    rows = [line.split(";") for line in lines[1:-1]]
    assert all(len(row) == 3 and row[2] == "0" for row in rows)
    keys = [(code, day) for code, day, _ in rows]
    assert keys == sorted(set(keys)), "lines are sorted by centre then date, without repeats"
    assert {code for code, _ in keys} == CENTRES
    for code, day in keys:
        date = d(day)
        assert date.isoformat() == day and date.weekday() < 5 and 2000 <= date.year <= 2060, (code, day)


def test_file_is_what_the_generator_writes():
    # A hand edit of the file that the generator does not know would be lost at the next run.
    spec = importlib.util.spec_from_file_location("make_holidays", os.path.join(DATA_DIR, "make_holidays.py"))
    generator = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(generator)
    assert list(generator.lines()) == read_lines()[:-1]


# ----- whole years of published calendars -----

FULL_YEARS = {
    # Japan, weekdays only, with the bank closing days 1-3 January and 31 December.
    ("JPY", 2002): [  # before the 2003 Happy Monday moves and the 2007 substitute rule
        "2002-01-01", "2002-01-02", "2002-01-03", "2002-01-14", "2002-02-11", "2002-03-21",
        "2002-04-29", "2002-05-03",
        "2002-05-06",  # Children's Day on Sunday 5 May
        "2002-09-16",  # Respect for the Aged Day on its fixed day, Sunday 15 September
        "2002-09-23", "2002-10-14",
        "2002-11-04",  # Culture Day on Sunday 3 November; Marine Day (20 July) and 23 Nov fell on Saturdays
        "2002-12-23", "2002-12-31"],
    ("JPY", 2006): [  # 1 January on Sunday; 4 May a day between two holidays
        "2006-01-02", "2006-01-03", "2006-01-09", "2006-03-21", "2006-05-03", "2006-05-04",
        "2006-05-05", "2006-07-17", "2006-09-18", "2006-10-09", "2006-11-03", "2006-11-23"],
    ("JPY", 2009): [  # the first September "silver week"
        "2009-01-01", "2009-01-02", "2009-01-12", "2009-02-11", "2009-03-20", "2009-04-29",
        "2009-05-04", "2009-05-05", "2009-05-06", "2009-07-20", "2009-09-21", "2009-09-22",
        "2009-09-23", "2009-10-12", "2009-11-03", "2009-11-23", "2009-12-23", "2009-12-31"],
    ("JPY", 2019): [  # abdication and enthronement; no Emperor's Birthday
        "2019-01-01", "2019-01-02", "2019-01-03", "2019-01-14", "2019-02-11", "2019-03-21",
        "2019-04-29", "2019-04-30", "2019-05-01", "2019-05-02", "2019-05-03", "2019-05-06",
        "2019-07-15", "2019-08-12", "2019-09-16", "2019-09-23", "2019-10-14", "2019-10-22",
        "2019-11-04", "2019-12-31"],
    ("JPY", 2020): [  # Olympic moves of Marine, Sports and Mountain Day
        "2020-01-01", "2020-01-02", "2020-01-03", "2020-01-13", "2020-02-11", "2020-02-24",
        "2020-03-20", "2020-04-29", "2020-05-04", "2020-05-05", "2020-05-06", "2020-07-23",
        "2020-07-24", "2020-08-10", "2020-09-21", "2020-09-22", "2020-11-03", "2020-11-23",
        "2020-12-31"],
    ("JPY", 2021): [
        "2021-01-01", "2021-01-11", "2021-02-11", "2021-02-23", "2021-04-29", "2021-05-03",
        "2021-05-04", "2021-05-05", "2021-07-22", "2021-07-23", "2021-08-09", "2021-09-20",
        "2021-09-23", "2021-11-03", "2021-11-23", "2021-12-31"],
    ("JPY", 2025): [
        "2025-01-01", "2025-01-02", "2025-01-03", "2025-01-13", "2025-02-11", "2025-02-24",
        "2025-03-20", "2025-04-29", "2025-05-05", "2025-05-06", "2025-07-21", "2025-08-11",
        "2025-09-15", "2025-09-23", "2025-10-13", "2025-11-03", "2025-11-24", "2025-12-31"],
    # Federal Reserve: Juneteenth from 2022, observed on Monday 20 June; 1 January on a Saturday not observed.
    ("USD", 2022): [
        "2022-01-17", "2022-02-21", "2022-05-30", "2022-06-20", "2022-07-04", "2022-09-05",
        "2022-10-10", "2022-11-11", "2022-11-24", "2022-12-26"],
    # England: Platinum Jubilee, state funeral of Queen Elizabeth II; Christmas on a Sunday.
    ("GBP", 2022): [
        "2022-01-03", "2022-04-15", "2022-04-18", "2022-05-02", "2022-06-02", "2022-06-03",
        "2022-08-29", "2022-09-19", "2022-12-26", "2022-12-27"],
    ("GBP", 2023): [  # coronation of King Charles III
        "2023-01-02", "2023-04-07", "2023-04-10", "2023-05-01", "2023-05-08", "2023-05-29",
        "2023-08-28", "2023-12-25", "2023-12-26"],
    ("GBP", 2020): [  # early May bank holiday moved to VE Day
        "2020-01-01", "2020-04-10", "2020-04-13", "2020-05-08", "2020-05-25", "2020-08-31",
        "2020-12-25", "2020-12-28"],
    ("EUR", 2024): ["2024-01-01", "2024-03-29", "2024-04-01", "2024-05-01", "2024-12-25", "2024-12-26"],
    ("EUR", 2001): [  # euro cash changeover
        "2001-01-01", "2001-04-13", "2001-04-16", "2001-05-01", "2001-12-25", "2001-12-26", "2001-12-31"],
    # Sydney: New Year on Saturday, National Day of Mourning, Christmas on Sunday.
    ("AUD", 2022): [
        "2022-01-03", "2022-01-26", "2022-04-15", "2022-04-18", "2022-04-25", "2022-06-13",
        "2022-08-01", "2022-09-22", "2022-10-03", "2022-12-26", "2022-12-27"],
    ("AUD", 2011): [  # Anzac Day on Easter Monday: Tuesday 26 April added
        "2011-01-03", "2011-01-26", "2011-04-22", "2011-04-25", "2011-04-26", "2011-06-13",
        "2011-08-01", "2011-10-03", "2011-12-26", "2011-12-27"],
    # Toronto: Truth and Reconciliation Day from 2021; Saturday holidays observed on Monday in 2023.
    ("CAD", 2021): [
        "2021-01-01", "2021-02-15", "2021-04-02", "2021-05-24", "2021-07-01", "2021-08-02",
        "2021-09-06", "2021-09-30", "2021-10-11", "2021-11-11", "2021-12-27", "2021-12-28"],
    ("CAD", 2023): [
        "2023-01-02", "2023-02-20", "2023-04-07", "2023-05-22", "2023-07-03", "2023-08-07",
        "2023-09-04", "2023-10-02", "2023-10-09", "2023-11-13", "2023-12-25", "2023-12-26"],
    # Zurich: Easter 31 March, so Ascension 9 May and Whit Monday 20 May.
    ("CHF", 2024): [
        "2024-01-01", "2024-01-02", "2024-03-29", "2024-04-01", "2024-05-01", "2024-05-09",
        "2024-05-20", "2024-08-01", "2024-12-25", "2024-12-26"],
}


@pytest.mark.parametrize("centre, year", sorted(FULL_YEARS), ids=lambda v: str(v))
def test_year_matches_published_calendar(centre, year):
    listed = sorted(day for day in HOLIDAYS[centre] if day.year == year)
    assert listed == [d(text) for text in FULL_YEARS[(centre, year)]]


# ----- single days -----

HOLIDAY_CASES = [
    ("JPY", "2016-08-11", "first Mountain Day"),
    ("JPY", "2018-12-24", "Emperor's Birthday on Sunday 23 December"),
    ("JPY", "2007-04-30", "first Showa Day, on a Sunday"),
    ("JPY", "2004-05-04", "between Constitution Day and Children's Day before 2007"),
    ("JPY", "2008-05-06", "Greenery Day on Sunday 4 May; 5 May is a holiday, so 6 May"),
    ("JPY", "2015-05-06", "Constitution Day on Sunday 3 May; 4 and 5 May are holidays, so 6 May"),
    ("JPY", "2013-05-06", "Children's Day on Sunday"),
    ("JPY", "2024-05-06", "Children's Day on Sunday"),
    ("JPY", "2015-09-22", "between Respect for the Aged Day and the autumnal equinox"),
    ("JPY", "2026-09-22", "between Respect for the Aged Day and the autumnal equinox"),
    ("JPY", "2032-09-21", "between Respect for the Aged Day (20th) and the autumnal equinox (22nd)"),
    ("JPY", "2037-09-22", "between Respect for the Aged Day and the autumnal equinox"),
    ("JPY", "2000-07-20", "Marine Day on its fixed day before 2003"),
    ("JPY", "2060-02-23", "Emperor's Birthday at the far end of the file"),
    ("USD", "2021-07-05", "Independence Day on Sunday"),
    ("USD", "2023-06-19", "Juneteenth"),
    ("GBP", "2002-06-03", "Golden Jubilee"),
    ("GBP", "2002-06-04", "spring bank holiday moved for the Golden Jubilee"),
    ("GBP", "2011-04-29", "royal wedding"),
    ("GBP", "2012-06-05", "Diamond Jubilee"),
    ("CAD", "2024-09-30", "National Day for Truth and Reconciliation"),
    ("CAD", "2025-09-30", "National Day for Truth and Reconciliation"),
    ("CAD", "2028-10-02", "National Day for Truth and Reconciliation on Saturday 30 September"),
    ("CAD", "2060-09-30", "National Day for Truth and Reconciliation at the far end of the file"),
]

NOT_HOLIDAY_CASES = [
    ("JPY", "2029-11-05", "Culture Day on Saturday 3 November gives no substitute"),
    ("JPY", "2017-09-25", "autumnal equinox on Saturday 23 September gives no substitute"),
    ("JPY", "2023-02-13", "National Foundation Day on Saturday gives no substitute"),
    ("JPY", "2030-02-25", "Emperor's Birthday on Saturday gives no substitute"),
    ("JPY", "2003-05-06", "Sunday 4 May 2003 was no national holiday, so it had no substitute"),
    ("JPY", "2019-12-23", "no Emperor's Birthday in 2019"),
    ("JPY", "2020-07-20", "Marine Day moved to 23 July for the Olympics"),
    ("JPY", "2020-08-11", "Mountain Day moved to 10 August for the Olympics"),
    ("JPY", "2020-10-12", "Sports Day moved to 24 July for the Olympics"),
    ("JPY", "2021-07-19", "Marine Day moved to 22 July for the Olympics"),
    ("JPY", "2021-08-11", "Mountain Day moved to 8 August for the Olympics"),
    ("JPY", "2021-10-11", "Sports Day moved to 23 July for the Olympics"),
    ("JPY", "2002-07-15", "Marine Day was 20 July until 2002"),
    ("JPY", "2000-09-18", "Respect for the Aged Day was 15 September until 2002"),
    ("JPY", "2015-08-11", "Mountain Day began in 2016"),
    ("USD", "2021-06-18", "Juneteenth was first a Federal Reserve holiday in 2022"),
    ("USD", "2021-12-24", "a Saturday holiday is not observed on the Friday"),
    ("USD", "2010-12-31", "New Year's Day 2011 on Saturday is not observed on the Friday"),
    ("USD", "2027-06-18", "Juneteenth on Saturday is not observed on the Friday"),
    ("GBP", "2020-05-04", "early May bank holiday moved to 8 May"),
    ("GBP", "2022-05-30", "spring bank holiday moved to 2 June"),
    ("AUD", "2021-04-26", "Anzac Day on Sunday has no substitute in New South Wales"),
    ("CAD", "2020-09-30", "National Day for Truth and Reconciliation began in 2021"),
    ("EUR", "2024-05-09", "Ascension is no TARGET closing day"),
    ("EUR", "2024-12-24", "Christmas Eve is no TARGET closing day"),
]


@pytest.mark.parametrize("centre, day, why", HOLIDAY_CASES, ids=lambda v: v if len(v) < 12 else None)
def test_known_holiday(centre, day, why):
    assert d(day) in HOLIDAYS[centre], why


@pytest.mark.parametrize("centre, day, why", NOT_HOLIDAY_CASES, ids=lambda v: v if len(v) < 12 else None)
def test_known_business_day(centre, day, why):
    assert d(day).weekday() < 5, "the case must be a weekday to say anything"
    assert d(day) not in HOLIDAYS[centre], why


# ----- Japanese equinoxes -----

# Equinox days as published (Cabinet Office / National Astronomical Observatory), 2000-2028.
VERNAL = {2000: 20, 2001: 20, 2002: 21, 2003: 21, 2004: 20, 2005: 20, 2006: 21, 2007: 21, 2008: 20,
          2009: 20, 2010: 21, 2011: 21, 2012: 20, 2013: 20, 2014: 21, 2015: 21, 2016: 20, 2017: 20,
          2018: 21, 2019: 21, 2020: 20, 2021: 20, 2022: 21, 2023: 21, 2024: 20, 2025: 20, 2026: 20,
          2027: 21, 2028: 20}
AUTUMNAL = {year: 23 for year in range(2000, 2029)}
AUTUMNAL.update({2012: 22, 2016: 22, 2020: 22, 2024: 22, 2028: 22})
# Days next to an equinox that are holidays for another reason: between Respect for the Aged Day
# and the equinox.
SANDWICHED = {d("2009-09-22"), d("2015-09-22"), d("2026-09-22")}

EQUINOXES = [dt.date(y, 3, v) for y, v in VERNAL.items()] + [dt.date(y, 9, a) for y, a in AUTUMNAL.items()]


@pytest.mark.parametrize("equinox", EQUINOXES, ids=str)
def test_japanese_equinox_day(equinox):
    jpy = HOLIDAYS["JPY"]
    one = dt.timedelta(days=1)
    # Observed on the day itself, on Monday when on a Sunday, not at all when on a Saturday.
    observed = {5: None, 6: equinox + one}.get(equinox.weekday(), equinox)
    if observed is not None:
        assert observed in jpy
    # The neighbour the equinox may fall on in other years (20/21 March, 22/23 September).
    other = equinox + (one if equinox.day in (20, 22) else -one)
    if other != observed and other.weekday() < 5 and other not in SANDWICHED:
        assert other not in jpy, f"{other} is not the equinox of {equinox.year}"
