"""Costs of calls through the Python module, run by hand against a built module:

    PYTHONPATH=build-rel/python python3 bench/bench_python.py [--repeat N] [--filter TEXT]

Each case is one Python statement timed with timeit (no wrapper function around it) in several
repetitions; the median time per call is printed with the fastest and slowest repetition. Build the
module in Release (a build-rel directory) for figures worth quoting; other processes on the machine
make single runs noisy, so compare medians of several runs.

The floor cases show what any call costs: a module function that does nothing, and a method without
arguments. The date-parse case (Date2Long) is one date text read and little else, so the cost of a
query beyond its date parses is roughly its time less that many Date2Long calls plus one floor.
"""
import os
import sys

import kez
from python_timing import run

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
US_2025 = '["2025/01/01","2025/01/20","2025/07/04","2025/12/25"]'


def setup():
    """The objects the statements use, as the globals they run in."""
    usd = kez.MCalendar("", "USD", US_2025)
    env = {
        "kez": kez,
        "counter": kez.MDayCounter("Act365Fixed"),
        "usd": usd,
        "sample": kez.MCalendar("USD,GBP,EUR,JPY"),
        "dates": kez.MDateFuntion(),
        "schedule": kez.MSchedule("2025-01-15", "2035-01-15", 4, usd, 0, False, False, False, False, True, True, "",
                                  False),
        "long_schedule": kez.MSchedule("2025-01-15", "2077-07-15", 12, usd, 5, False, False, False, False, True,
                                       True, "", False),
    }
    env["schedule_handle"] = env["schedule"].getHandler()
    env["calendar_handle"] = usd.getHandler()
    return env


CASES = [
    # The two operations with targets.
    ("YearFraction(text, text)", "counter.YearFraction('2025-01-15', '2025-07-15')"),
    ("IsBusinessDay(date, 'USD')", "usd.IsBusinessDay('2025-07-04', 'USD')"),
    # Neighbours that share their argument handling.
    ("IsBusinessDay(date, 'USD,GBP') sample file", "sample.IsBusinessDay('2025-12-26', 'USD,GBP')"),
    ("YearFraction(text, text) other layouts", "counter.YearFraction('2025/01/15', '20250715')"),
    ("YearFractionToDate", "counter.YearFractionToDate('2025-01-15', 0.5)"),
    ("AddBusinessDays", "usd.AddBusinessDays('2025-01-17', 1)"),
    ("Adjust", "usd.Adjust('2025-07-04', 0, 'USD')"),
    ("getHandler (calendar)", "usd.getHandler()"),
    ("YearFraction(schedule handle) 40 periods", "counter.YearFraction(schedule_handle)"),
    ("YearFraction(MSchedule) 40 periods", "counter.YearFraction(schedule)"),
    ("MSchedule.dates() 631 dates", "long_schedule.dates()"),
    ("MSchedule(calendar handle) 10y quarterly",
     "kez.MSchedule('2025-01-15', '2035-01-15', 4, calendar_handle, 0, False, False, False, False, True, True, '',"
     " False)"),
    ("GetHolidayDates('JPY') sample file", "sample.GetHolidayDates('JPY')"),
    # Floors and the cost of one date text.
    ("date parse: Date2Long", "dates.Date2Long('2025-01-15')"),
    ("floor: method without arguments (ToString)", "counter.ToString()"),
    ("floor: module function (lockOwner(None))", "kez.lockOwner(None)"),
]


if __name__ == "__main__":
    sys.exit(run(CASES, setup, 46))
