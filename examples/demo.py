"""A short tour of the kez Python module: holiday calendars, date rolling, schedules and year fractions.

Run from a build:  PYTHONPATH=build/python python3 examples/demo.py
"""
import json
import os

import kez

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HOLIDAYS = os.path.join(ROOT, "data", "Holidays.txt")

ROLL_RULES = {"Following": 0, "Preceding": 1, "ModifiedFollowing": 2, "ModifiedPreceding": 3}
QUARTERLY, SEMIANNUAL = 4, 2


def section(title):
    print()
    print(title)
    print("-" * len(title))


def main():
    # A calendar of the New York and London centres, read from the sample holiday file.
    calendar = kez.MCalendar('["USD","GBP"]', HOLIDAYS, True)
    section("Calendar")
    print(f"centres             {calendar.GetCalendarCodes()}")
    print(f"USD holidays        {calendar.GetHolidayCount('USD')}")
    print(f"GBP holidays        {calendar.GetHolidayCount('GBP')}")
    for day in ("2025-07-04", "2025-08-25", "2025-12-26"):
        open_in = [c for c in ("USD", "GBP") if calendar.IsBusinessDay(day, c)]
        print(f"{day}          open in {', '.join(open_in) or 'neither'}")

    section("Rolling 2025-07-04 (Independence Day, a Friday) in New York")
    for name, rule in ROLL_RULES.items():
        print(f"{name:<20}{calendar.Adjust('2025-07-04', rule, 'USD')}")
    print(f"{'07-03 +1 bus. day':<20}{calendar.AddBusinessDays('2025-07-03', 1, 'USD')}")
    print(f"{'06-04 +1M unadj.':<20}{calendar.AddPeriod('2025-06-04', '1M', 'USD')}")
    print(f"{'06-04 +1M follow.':<20}{calendar.AddPeriod('2025-06-04', '1M', 0, False, False, 'USD')}")
    print(f"{'12-23 FX spot T+2':<20}{calendar.ValueDate('2025-12-23', True, 'USD,GBP')}")

    section("Quarterly schedule 2025-01-15 to 2026-01-15, modified following on USD+GBP")
    schedule = kez.MSchedule("2025-01-15", "2026-01-15", QUARTERLY, calendar, ROLL_RULES["ModifiedFollowing"],
                             False, False, False, False, True, True, "", False)
    dates = json.loads(schedule.dates())
    times = json.loads(schedule.asTimes("2025-01-15"))
    counters = {name: kez.MDayCounter(name) for name in ("Act360", "Act365Fixed", "Thirty360", "ActActISDA")}
    fractions = {name: json.loads(dc.YearFraction(schedule)) for name, dc in counters.items()}
    print(f"{'date':<12}{'t (years)':>10}" + "".join(f"{name:>13}" for name in counters))
    for i, (date, t) in enumerate(zip(dates, times)):
        row = "".join(f"{fractions[name][i - 1]:>13.6f}" if i else f"{'':>13}" for name in counters)
        print(f"{date:<12}{t:>10.4f}{row}")
    totals = "".join(f"{sum(fractions[name]):>13.6f}" for name in counters)
    print(f"{'total':<22}{totals}")

    section("Year fractions and back")
    act365 = counters["Act365Fixed"]
    print(f"2025-01-15 -> 2025-07-15 under Act365Fixed: {act365.YearFraction('2025-01-15', '2025-07-15'):.6f}")
    print(f"2025-01-15 + 0.5y under Act365Fixed:        {act365.YearFractionToDate('2025-01-15', 0.5)}")

    section("Date helpers")
    functions = kez.MDateFuntion()
    print(f"serial of 2025-01-15  {functions.Date2Long('2025-01-15')}")
    print(f"15/01/2025 as text    {functions.Date2Str('15/01/2025')}")
    print(f"2025-01-15 + 30 days  {functions.Add('2025-01-15', 30)}")

    section("Bad input is reported, not fatal")
    for label, call in [
        ("malformed JSON dates", lambda: kez.MSchedule('["2025/01/15",')),
        ("unknown roll rule", lambda: calendar.Adjust("2025-07-04", 42)),
        ("impossible date", lambda: calendar.IsBusinessDay("2025-02-30", "USD")),
    ]:
        try:
            call()
        except (RuntimeError, ValueError) as error:
            print(f"{label:<22}{type(error).__name__}: {str(error)[:70]}")

    calendar.Dispose()


if __name__ == "__main__":
    main()
