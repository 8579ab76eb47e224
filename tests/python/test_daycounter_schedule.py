"""Python day counters and schedules.

Year fractions are worked out by hand: days between the dates over the convention's year.
"""
import datetime
import gc
import json

import pytest

import kez
from conftest import US_2025, strip_location


def schedule(start, end, frequency, calendar, rule=2, end_stub=False, anchor=""):
    return kez.MSchedule(start, end, frequency, calendar, rule, False, False, end_stub, False, True, True, anchor,
                         False)


def floats(text):
    return json.loads(text)


# ----- MDayCounter -----

@pytest.mark.parametrize(
    "convention, start, end, expected",
    [
        ("Act360", "2025-01-01", "2025-07-01", 181 / 360),
        ("Act365Fixed", "2025-01-01", "2025-07-01", 181 / 365),
        (1, "2024-01-01", "2025-01-01", 366 / 365),
        ("Thirty360", "2025-01-15", "2025-07-15", 180 / 360),
        (None, "2024-07-01", "2025-07-01", 184 / 366 + 181 / 365),  # ActActISDA splits at the year end
        ("Act360", "2025-07-01", "2025-01-01", -181 / 360),
        ("Act360", "2025-01-01", "2025-01-01", 0.0),
    ],
)
def test_year_fraction(convention, start, end, expected):
    counter = kez.MDayCounter() if convention is None else kez.MDayCounter(convention)
    assert counter.YearFraction(start, end) == pytest.approx(expected, rel=1e-14, abs=1e-15)


@pytest.mark.parametrize(
    "make, expected",
    [
        (lambda: kez.MDayCounter(), "ActActISDA"),
        (lambda: kez.MDayCounter(12), "ActActICMAComplement"),
        (lambda: kez.MDayCounter(0), "Act360"),
        (lambda: kez.MDayCounter(-1), "NONE"),
        (lambda: kez.MDayCounter("Act365Fixed"), "Act365Fixed"),
    ],
)
def test_to_string(make, expected):
    assert make().ToString() == expected


@pytest.mark.parametrize(
    "convention, start, t, expected",
    [
        (0, "2025-01-01", 0.5, "2025-06-30"),  # 180 days
        (1, "2025-01-01", 1.0, "2026-01-01"),  # 365 days
        (1, "2025-01-01", 0.0, "2025-01-01"),
    ],
)
def test_year_fraction_to_date(convention, start, t, expected):
    assert kez.MDayCounter(convention).YearFractionToDate(start, t) == expected


def test_unknown_convention_number_is_kept_until_used():
    counter = kez.MDayCounter(99)
    for call in (counter.ToString, lambda: counter.YearFraction("2025-01-01", "2025-02-01"), counter.getHandler):
        with pytest.raises(RuntimeError) as info:
            call()
        assert strip_location(info.value) == "'99' is an invalid day count convention."


@pytest.mark.parametrize(
    "call, expected_type, expected_text",
    [
        (lambda: kez.MDayCounter("bogus"), ValueError, "'bogus' is an invalid day count convention."),
        (lambda: kez.MDayCounter(0).YearFraction("2025-01-01", "2025-02-30"), RuntimeError,
         "Day outside of month range"),
        (lambda: kez.MDayCounter(0).YearFractionToDate("2025-01-01", float("nan")), ValueError,
         "MDayCounter::YearFractionToDate: the year fraction must be a finite number"),
        (lambda: kez.MDayCounter(0).YearFractionToDate("2025-01-01", float("inf")), ValueError, None),
        (lambda: kez.MDayCounter(0).YearFractionToDate("2025-01-01", 1e300), RuntimeError, None),
        (lambda: kez.MDayCounter(0).YearFraction(None, "2025-01-01"), ValueError, None),
        (lambda: kez.MDayCounter(0).YearFraction("2025-01-01", 5), TypeError, None),
        (lambda: kez.MDayCounter(0.5), TypeError, None),
    ],
)
def test_day_counter_bad_input(call, expected_type, expected_text):
    with pytest.raises(expected_type) as info:
        call()
    if expected_text is not None:
        assert strip_location(info.value) == expected_text


def test_day_counter_after_dispose():
    counter = kez.MDayCounter(0)
    handle = counter.getHandler()
    counter.Dispose()
    counter.Dispose()  # nothing more
    assert counter.getInstance() is counter
    for method, call in [
        ("ToString", counter.ToString),
        ("YearFraction", lambda: counter.YearFraction("2025-01-01", "2025-02-01")),
        ("YearFractionToDate", lambda: counter.YearFractionToDate("2025-01-01", 0.5)),
        ("getHandler", counter.getHandler),
    ]:
        with pytest.raises(RuntimeError) as info:
            call()
        assert str(info.value) == f"MDayCounter::{method}: day counter is null"
    # The disposed day counter's handle is no longer accepted anywhere.
    with pytest.raises(RuntimeError) as info:
        kez.MDayCounter(0).YearFraction(handle)
    assert "not registered" in str(info.value)


def test_get_instance_keeps_the_object_alive():
    instance = kez.MDayCounter(0).getInstance()
    gc.collect()
    assert instance.ToString() == "Act360"
    same = kez.MSchedule('["2025/01/15"]').getInstance()
    gc.collect()
    assert same.dates() == '["2025/01/15"]'


# ----- MSchedule -----

@pytest.mark.parametrize(
    "text, expected",
    [
        ('["2025/01/15","2025-07-15"]', '["2025/01/15","2025/07/15"]'),
        ("[]", "[]"),
        ("", "[]"),
        (None, "[]"),
    ],
)
def test_explicit_dates(text, expected):
    assert kez.MSchedule(text).dates() == expected


def test_default_schedule_is_empty():
    empty = kez.MSchedule()
    assert empty.dates() == "[]"
    assert kez.MDayCounter(0).YearFraction(empty) == "[]"


@pytest.mark.parametrize(
    "start, end, frequency, rule, end_stub, expected",
    [
        # Monthly, modified following: Jul 4 (Fri) is a holiday.
        ("2025-06-04", "2025-09-04", 12, 2, False, ["2025/06/04", "2025/07/07", "2025/08/04", "2025/09/04"]),
        ("2025-06-04", "2025-09-04", 12, 5, False, ["2025/06/04", "2025/07/04", "2025/08/04", "2025/09/04"]),
        # Quarterly backward from Dec 1: Jun 1 (Sun) and Mar 1 (Sat) roll forward; a short front stub.
        ("2025-01-15", "2025-12-01", 4, 0, False, ["2025/01/15", "2025/03/03", "2025/06/02", "2025/09/01",
                                                   "2025/12/01"]),
        # The same forward from the start: the stub falls at the end.
        ("2025-01-15", "2025-12-01", 4, 0, True, ["2025/01/15", "2025/04/15", "2025/07/15", "2025/10/15",
                                                  "2025/12/01"]),
    ],
)
def test_generated_schedule(usd, start, end, frequency, rule, end_stub, expected):
    built = schedule(start, end, frequency, usd, rule, end_stub)
    assert json.loads(built.dates()) == expected
    # The calendar-handle form builds the same schedule.
    from_handle = schedule(start, end, frequency, usd.getHandler(), rule, end_stub)
    assert from_handle.dates() == built.dates()


# US holidays of 2024 between July and December.
US_2024_H2 = '["2024/07/04","2024/09/02","2024/10/14","2024/11/11","2024/11/28","2024/12/25"]'


def test_schedule_rolled_from_a_start_adjusted_backwards_keeps_its_anchor():
    # 2024-06-29 is a Saturday: modified following rolls it back to Friday 06-28, and the months
    # roll from there (07-28 Sun -> 07-29, 09-28 Sat -> 09-30); the long back stub swallows
    # 11-28 (Thanksgiving -> 11-29) and ends on 12-15 Sun -> 12-16.
    calendar = kez.MCalendar("", "USD", US_2024_H2)
    made = kez.MSchedule("2024-06-29", "2024-12-15", 12, calendar, 2, False, True, True, False, True, True, "",
                         True)
    assert json.loads(made.dates()) == ["2024/06/28", "2024/07/29", "2024/08/28", "2024/09/30",
                                             "2024/10/28", "2024/12/16"]


def test_year_fractions_and_times_of_a_schedule(usd):
    built = schedule("2025-01-15", "2026-01-15", 4, usd)
    # Quarters of 90, 91, 92 and 92 days.
    expected = [90 / 360, 91 / 360, 92 / 360, 92 / 360]
    assert floats(kez.MDayCounter("Act360").YearFraction(built)) == pytest.approx(expected, rel=1e-15)
    assert floats(kez.MDayCounter("Act360").YearFraction(built.getHandler())) == pytest.approx(expected, rel=1e-15)
    # 17 digits after the point.
    assert kez.MDayCounter("Act360").YearFraction(built).startswith("[0.25000000000000000,")
    # Mar 1 is 45 days after Jan 15.
    times = floats(built.asTimes("2025-03-01"))
    assert times[0] == pytest.approx(-45 / 365, rel=1e-15)
    assert times[1] == pytest.approx(45 / 365, rel=1e-15)
    clamped = floats(built.asTimes("2025-03-01", True))
    assert clamped[0] == 0.0 and clamped[1:] == times[1:]


def test_schedule_from_null_calendar_has_none():
    nothing = schedule("2025-01-15", "2026-01-15", 4, None)
    assert nothing.dates() == "null"
    assert nothing.asTimes("2025-01-15") == "null"
    assert nothing.getHandler() is None
    assert kez.MDayCounter(0).YearFraction(nothing) == "null"
    assert kez.MDayCounter(0).YearFraction(None) == "null"


def test_schedule_keeps_its_own_calendar_copy():
    calendar = kez.MCalendar("", "USD", US_2025)
    built = schedule("2025-06-04", "2025-09-04", 12, calendar)
    before = built.dates()
    calendar.Dispose()
    assert built.dates() == before


def add_months(day, months):
    month = day.month - 1 + months
    return day.replace(year=day.year + month // 12, month=month % 12 + 1)


# Results longer than a returned-text slot (8 KiB) come back whole: 631 monthly dates of 13 bytes
# each, and the 730 daily year fractions of two years at 20 bytes each.
def test_long_schedules_come_back_whole(usd):
    monthly = schedule("2025-01-15", "2077-07-15", 12, usd, 5)
    first = datetime.date(2025, 1, 15)
    expected = [add_months(first, k).strftime("%Y/%m/%d") for k in range(631)]
    assert json.loads(monthly.dates()) == expected
    assert len(monthly.dates()) > 8192

    daily = schedule("2025-01-01", "2027-01-01", 365, usd, 5)
    dates = [datetime.date.fromisoformat(d.replace("/", "-")) for d in json.loads(daily.dates())]
    assert len(dates) == 731 and dates[0] == datetime.date(2025, 1, 1) and dates[-1] == datetime.date(2027, 1, 1)
    fractions = floats(kez.MDayCounter(0).YearFraction(daily))
    assert fractions == pytest.approx([(b - a).days / 360 for a, b in zip(dates, dates[1:])], rel=1e-15)


@pytest.mark.parametrize(
    "make, expected_type, expected_text",
    [
        (lambda c: schedule("2025-01-15", "2026-01-15", -1, c), RuntimeError,
         "Cannot build a schedule with no frequency"),
        (lambda c: schedule("2025-01-15", "2026-01-15", 366, c), RuntimeError,
         "Cannot build a schedule with continuous frequency"),
        (lambda c: schedule("2026-01-15", "2025-01-15", 4, c), RuntimeError, None),
        (lambda c: schedule("2025-01-15", "2026-01-15", 4, c, 77), RuntimeError, "Unknown adjusting rule"),
        (lambda c: schedule("2025-02-30", "2026-01-15", 4, c), RuntimeError, "Day outside of month range"),
        (lambda c: kez.MSchedule('["2025/01/15",5]'), RuntimeError,
         "parseVecDate: Array item at index 1 must be a string (date), but got type: 3 for parameter 'parseVecDate'"),
        (lambda c: kez.MSchedule("2025/01/15,2025/02/15"), RuntimeError,
         "Parameter 'parseVecDate' must be a JSON array, but got JSON type: other. Input: \"2025/01/15,2025/02/15\""),
        (lambda c: kez.MSchedule('["2025/01/15"'), RuntimeError, None),
        (lambda c: schedule(None, "2026-01-15", 4, c), ValueError, None),
        (lambda c: schedule("2025-01-15", "2026-01-15", "4", c), TypeError, None),
        (lambda c: kez.MSchedule(5), TypeError, None),
    ],
)
def test_schedule_bad_input(usd, make, expected_type, expected_text):
    with pytest.raises(expected_type) as info:
        make(usd)
    if expected_text is not None:
        assert strip_location(info.value) == expected_text


def test_start_after_end_names_both_dates(usd):
    with pytest.raises(RuntimeError) as info:
        schedule("2026-01-15", "2025-01-15", 4, usd)
    message = strip_location(info.value)
    assert message.startswith("Cannot build a schedule with start(") and ") > end(" in message


# ----- handles that come back -----

def test_disposed_calendar_given_to_a_schedule():
    calendar = kez.MCalendar("", "USD", US_2025)
    handle = calendar.getHandler()
    calendar.Dispose()
    with pytest.raises(RuntimeError) as info:
        schedule("2025-01-15", "2026-01-15", 4, calendar)
    assert str(info.value) == "MCalendar::getHandler: m_ruvCal is null"
    # Its stale handle is refused, never read.
    with pytest.raises(RuntimeError) as info:
        schedule("2025-01-15", "2026-01-15", 4, handle)
    assert strip_location(info.value) == "MSchedule: calendar type error! Expected Calendar*"
    assert "(MSchedule::MSchedule: kezTime.cpp, l." in str(info.value)


@pytest.mark.parametrize(
    "foreign",
    [
        lambda: kez.MDayCounter(0).getHandler(),
        lambda: kez.MSchedule('["2025/01/15"]').getHandler(),
        lambda: kez.MDayCounter(0),  # a proxy object is an address too, but no calendar's
    ],
)
def test_foreign_handle_as_calendar(foreign):
    keep = foreign()
    with pytest.raises(RuntimeError) as info:
        schedule("2025-01-15", "2026-01-15", 4, keep)
    assert strip_location(info.value) == "MSchedule: calendar type error! Expected Calendar*"


def test_stale_and_foreign_schedule_handles(usd):
    built = schedule("2025-01-15", "2026-01-15", 4, usd)
    handle = built.getHandler()
    assert int(handle) == int(built.getHandler())
    del built
    gc.collect()
    with pytest.raises(RuntimeError) as info:
        kez.MDayCounter(0).YearFraction(handle)
    assert str(info.value).startswith(
        "Invalid handler in MDayCounter::YearFraction (schedule): pointer not registered in TypeRegistry "
        "(expected Schedule*)")
    with pytest.raises(RuntimeError) as info:
        kez.MDayCounter(0).YearFraction(usd.getHandler())
    assert str(info.value) == ("Type mismatch in MDayCounter::YearFraction (schedule): expected Schedule*, "
                               "registered as class kez::Calendar")


# ----- the empty date text reads as the null date, which gives no year fraction or time -----

@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda c: kez.MDayCounter(0).YearFraction("", "2025-01-01"),
         "MDayCounter::YearFraction: the start date is empty"),
        (lambda c: kez.MDayCounter(0).YearFraction("2025-01-01", ""),
         "MDayCounter::YearFraction: the end date is empty"),
        (lambda c: kez.MDayCounter(0).YearFraction("", ""), "MDayCounter::YearFraction: the start date is empty"),
        (lambda c: schedule("2025-01-15", "2026-01-15", 4, c).asTimes(""),
         "MSchedule::asTimes: the reference date is empty"),
        (lambda c: kez.MSchedule('["2025/01/15",""]'), "MSchedule::MSchedule: the date at index 1 is empty"),
        (lambda c: kez.MSchedule('[""]'), "MSchedule::MSchedule: the date at index 0 is empty"),
        (lambda c: c.IsBusinessDay("", "USD"), "MCalendar::IsBusinessDay: the date is empty"),
    ],
)
def test_empty_dates_are_refused(usd, call, expected):
    with pytest.raises(ValueError) as info:
        call(usd)
    assert str(info.value) == expected
