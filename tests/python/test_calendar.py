"""Python date functions, calendars and calendar owners.

Reference dates are worked out by hand from the weekday of each date; the calendars built from
explicit holiday lists do not depend on the sample holiday file.
"""
import datetime
import gc
import json
import os
import threading

import pytest

import kez
from conftest import US_2025, strip_location

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HOLIDAY_FILE = os.path.join(ROOT, "data", "Holidays.txt")
HOLIDAY_HINT = (' (the one-argument form MCalendar("USD") reads the installed holiday file, and the environment '
                'variable KEZ_HOLIDAYS_PATH names another)')

# 2025: Jan 1 Wed, Jan 17 Fri, Jan 20 Mon, Jul 4 Fri, May 31 Sat.

# ----- MDateFuntion -----

@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda d: d.Add("2025-01-15", 1), "2025-01-16"),
        (lambda d: d.Add("2025-01-15", -1), "2025-01-14"),
        (lambda d: d.Add("2024/02/28", 1), "2024-02-29"),
        (lambda d: d.Add("31/12/2024", 366), "2026-01-01"),
        (lambda d: d.Date2Str("20250115"), "2025/01/15"),
        (lambda d: d.Date2Str("15-01-2025"), "2025/01/15"),
        (lambda d: d.Date2Long("2025-01-15"), 45672),  # 2025-01-01 is 45658
        (lambda d: d.Date2Long(""), 0),
        (lambda d: d.long2Date(0), ""),
        (lambda d: d.long2Date(367), "1901-01-01"),
        (lambda d: d.long2Date(109574), "2199-12-31"),
    ],
)
def test_date_functions(call, expected):
    assert call(kez.MDateFuntion()) == expected


@pytest.mark.parametrize(
    "call, expected_type, expected_text",
    [
        (lambda d: d.long2Date(366), RuntimeError, " Date (366) outside of range."),
        (lambda d: d.long2Date(109575), RuntimeError, " Date (109575) outside of range."),
        # Beyond 32 bits a serial must not wrap round onto a valid date.
        (lambda d: d.long2Date(2**32 + 45672), RuntimeError, " Date (4295012968) outside of range."),
        (lambda d: d.Add("2199-12-31", 1), RuntimeError, " Date (109575) outside of range."),
        (lambda d: d.Add("2025-01-15", 2**40), RuntimeError, " Date (1099511673448) outside of range."),
        (lambda d: d.Add("2025-02-30", 1), RuntimeError, "Day outside of month range"),
        (lambda d: d.Date2Long("not a date"), RuntimeError, None),
        (lambda d: d.Date2Str(None), ValueError, None),
        (lambda d: d.Add("2025-01-15", "1"), TypeError, None),
        (lambda d: d.long2Date(2**80), OverflowError, None),
    ],
)
def test_date_function_errors(call, expected_type, expected_text):
    with pytest.raises(expected_type) as info:
        call(kez.MDateFuntion())
    if expected_text is not None:
        assert strip_location(info.value) == expected_text


# ----- MCalendar arithmetic -----

@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda c: c.AddBusinessDays("2025-01-17", 1), "2025-01-21"),  # skips the weekend and Jan 20
        (lambda c: c.AddBusinessDays("2025-01-21", -1, "USD"), "2025-01-17"),
        (lambda c: c.AddBusinessDays("2025-01-17", 0), "2025-01-17"),
        (lambda c: c.Adjust("2025-07-04", 0), "2025-07-07"),  # Following
        (lambda c: c.Adjust("2025-07-04", 1), "2025-07-03"),  # Preceding
        (lambda c: c.Adjust("2025-05-31", 2), "2025-05-30"),  # ModifiedFollowing stays in May
        (lambda c: c.Adjust("2025-03-01", 3, "USD"), "2025-03-03"),  # ModifiedPreceding stays in March
        (lambda c: c.Adjust("2025-07-04", 5), "2025-07-04"),  # Actual
        (lambda c: c.AddPeriod("2025-06-04", "1M"), "2025-07-04"),  # no adjustment
        (lambda c: c.AddPeriod("2025-06-04", "1M", "USD"), "2025-07-04"),
        (lambda c: c.AddPeriod("2025-06-04", "1M", 0), "2025-07-07"),
        (lambda c: c.AddPeriod("2025-06-04", "1M", 1, False, False, "USD"), "2025-07-03"),
        (lambda c: c.AddPeriod("2024-12-18", "2W", 0), "2025-01-02"),  # Jan 1 is a holiday
        (lambda c: c.IsBusinessDay("2025-01-20", "USD"), False),
        (lambda c: c.IsBusinessDay("2025-01-21", "USD"), True),
        (lambda c: c.IsBusinessDay("2025-01-18", "USD"), False),  # Saturday
    ],
)
def test_business_day_arithmetic(usd, call, expected):
    assert call(usd) == expected


def test_value_date_defaults(usd):
    assert usd.ValueDate("2025-01-15") == usd.ValueDate("2025-01-15", True, "")
    assert usd.ValueDate("2025-01-15", "1M") == usd.ValueDate("2025-01-15", "1M", "", True)


def test_holiday_queries(usd):
    assert usd.GetHolidayCount("USD") == 4
    assert usd.GetHolidayDates("USD") == "2025-01-01,2025-01-20,2025-07-04,2025-12-25"
    codes = usd.GetCalendarCodes().split(",")
    assert len(codes) == usd.GetCalendarCodeCount()
    assert "USD" in codes
    # The empty code text counts each centre's own holidays.
    assert usd.GetHolidayCount() == sum(usd.GetHolidayCount(code) for code in codes)
    listed = usd.GetHolidayDates()
    assert len(listed.split(",")) == usd.GetHolidayCount()
    text = usd.GetHolidaysFileText()
    assert text.splitlines()[0] == "CALENDAR_C;HOLIDAY_D;GLOBAL_F"
    assert sum("2025-07-04" in line for line in text.splitlines()) == 1


def test_calendar_from_holiday_file():
    calendar = kez.MCalendar('["USD","GBP"]', HOLIDAY_FILE, True)
    assert calendar.IsBusinessDay("2025-07-04", "USD") is False
    assert calendar.IsBusinessDay("2025-07-04", "GBP") is True
    assert calendar.IsBusinessDay("2025-12-26", "GBP") is False  # Boxing Day
    assert calendar.AddBusinessDays("2025-12-24", 1, "USD,GBP") == "2025-12-29"


def test_calendar_from_rows_of_dates():
    calendar = kez.MCalendar('["AAA","BBB","CCC"]', '[["2025/03/03"],["2025/03/04","2025/03/05"]]', False)
    assert calendar.GetHolidayCount("AAA") == 1
    assert calendar.GetHolidayCount("BBB") == 2
    # A code without a row of dates is a centre without holidays.
    assert calendar.GetHolidayCount("CCC") == 0


def sample_file_dates(code):
    """The holidays of one centre as the sample file lists them (all inside the default load range)."""
    with open(HOLIDAY_FILE) as f:
        return sorted({line.split(";")[1] for line in f if line.startswith(code + ";")})


# Lists longer than a returned-text slot (8 KiB: about 744 dates) come back whole.
@pytest.mark.parametrize(
    "make, code, expected",
    [
        # 975 JPY holidays from 2000 to 2060.
        (lambda: kez.MCalendar("JPY"), "JPY", lambda: sample_file_dates("JPY")),
        # 800 weekdays from 2030-01-02 on (800 * 11 - 1 = 8,799 bytes).
        (lambda: kez.MCalendar("", "ZZZ", json.dumps(weekdays("2030-01-02", 800))), "ZZZ",
         lambda: weekdays("2030-01-02", 800)),
    ],
)
def test_long_holiday_lists_come_back_whole(make, code, expected):
    calendar = make()
    listed = calendar.GetHolidayDates(code).split(",")
    assert listed == [d.replace("/", "-") for d in expected()]
    assert calendar.GetHolidayCount(code) == len(listed)


def weekdays(first, count):
    """`count` Monday-to-Friday dates from `first` on, as YYYY/MM/DD texts."""
    day = datetime.date.fromisoformat(first)
    out = []
    while len(out) < count:
        if day.weekday() < 5:
            out.append(day.strftime("%Y/%m/%d"))
        day += datetime.timedelta(days=1)
    return out


# ----- bad input -----

def bad_rows(text, detail):
    return ("MCalendar::MCalendar (data): expected a JSON array of date arrays, one per centre code (e.g. "
            '[["2025/01/01","2025/12/25"],["2025/05/01"]]), but got: "' + text + '"' + detail)


@pytest.mark.parametrize(
    "make, expected_type, expected_text",
    [
        (lambda: kez.MCalendar("", "USD", '["2025/01/02",3]'), RuntimeError,
         "parseVecDate: Array item at index 1 must be a string (date), but got type: 3 for parameter 'parseVecDate'"),
        (lambda: kez.MCalendar("", "USD", "2025/01/02,2025/01/03"), RuntimeError,
         "Parameter 'parseVecDate' must be a JSON array, but got JSON type: other. Input: \"2025/01/02,2025/01/03\""),
        (lambda: kez.MCalendar("", "USD", '{"a":1}'), RuntimeError,
         "Parameter 'parseVecDate' must be a JSON array, but got JSON type: object. Input: \"{\"a\":1}\""),
        (lambda: kez.MCalendar("", "USD", '["2025/13/01"]'), RuntimeError, None),
        (lambda: kez.MCalendar('["USD",1]', HOLIDAY_FILE, True), RuntimeError,
         "parseVecString: Array item at index 1 must be a string, but got type: 3 for parameter 'parseVecString'"),
        (lambda: kez.MCalendar('["USD"]', "/no/such/Holidays.txt", True), RuntimeError,
         "File cannot be found! No holiday file at '/no/such/Holidays.txt'" + HOLIDAY_HINT),
        # Holiday data given as text must be an array of date arrays; read leniently, each of these
        # built centres without holidays.
        (lambda: kez.MCalendar('["AAA"]', '[["2025/03/03"]', False), ValueError,
         bad_rows('[["2025/03/03"]', ". JSON parse error at: ")),
        (lambda: kez.MCalendar('["AAA"]', '["2025/03/03","2025/03/04"]', False), ValueError,
         bad_rows('["2025/03/03","2025/03/04"]', " (item 0 is a JSON text, not an array of dates)")),
        (lambda: kez.MCalendar('["AAA","BBB"]', '[["2025/03/03"],"2025/03/04"]', False), ValueError,
         bad_rows('[["2025/03/03"],"2025/03/04"]', " (item 1 is a JSON text, not an array of dates)")),
        (lambda: kez.MCalendar('["AAA"]', "2025/03/03,2025/03/04", False), ValueError,
         bad_rows("2025/03/03,2025/03/04", " (a JSON number)")),
        (lambda: kez.MCalendar('["AAA"]', "not json", False), ValueError,
         bad_rows("not json", ". JSON parse error at: not json")),
        (lambda: kez.MCalendar('["AAA"]', '{"AAA":["2025/03/03"]}', False), ValueError,
         bad_rows('{"AAA":["2025/03/03"]}', " (a JSON object)")),
        (lambda: kez.MCalendar('["AAA"]', "[[45719]]", False), ValueError,
         bad_rows("[[45719]]", " (item 0, element 0 is a JSON number, not a date text)")),
        # A megabyte of malformed data is quoted by its first 200 characters only.
        (lambda: kez.MCalendar('["AAA"]', "[" + '["2025/03/03"],' * 100000, False), ValueError,
         bad_rows(("[" + '["2025/03/03"],' * 14)[:200] + "...", ". JSON parse error at: ")),
        (lambda: kez.MCalendar(None), ValueError, None),
        (lambda: kez.MCalendar(5), TypeError, None),
        (lambda: kez.MCalendar("", "USD", US_2025, 1), TypeError, None),
    ],
)
def test_bad_constructor_input(make, expected_type, expected_text):
    with pytest.raises(expected_type) as info:
        make()
    if expected_text is not None:
        assert strip_location(info.value) == expected_text


@pytest.mark.parametrize(
    "call, expected_type, expected_text",
    [
        (lambda c: c.Adjust("2025-07-04", 99), RuntimeError, "Unknown adjusting rule"),
        (lambda c: c.Adjust("", 0), RuntimeError, "Can't adjust a null date"),
        (lambda c: c.Adjust("2025-02-30", 0), RuntimeError, "Day outside of month range"),
        (lambda c: c.AddPeriod("2025-01-15", "1Q"), RuntimeError,
         "Last character of a period string must be one of {d, w, m, y}"),
        (lambda c: c.GetHolidayCount("XYZ"), RuntimeError,
         "Can't find the fincancial center code 'XYZ' in the calendar"),
        (lambda c: c.FXODeliveryDateFromTenor("2025-01-15", "1M", "2025-01-10"), RuntimeError,
         "Spot Date should be later than Reference Date!"),
        (lambda c: c.AddBusinessDays("2025-01-15", 2**40), IndexError, None),
        (lambda c: c.Adjust(None, 0), ValueError, None),
        (lambda c: c.Adjust(20250704, 0), TypeError, None),
        (lambda c: c.IsBusinessDay("2025-01-15"), TypeError, None),
        (lambda c: c.LoadHolidaysFromFile("/no/such/file.txt"), RuntimeError,
         "File cannot be found! No holiday file at '/no/such/file.txt'" + HOLIDAY_HINT),
    ],
)
def test_bad_method_input(usd, call, expected_type, expected_text):
    with pytest.raises(expected_type) as info:
        call(usd)
    if expected_text is not None:
        assert strip_location(info.value) == expected_text
    # The calendar still works afterwards.
    assert usd.Adjust("2025-07-04", 0) == "2025-07-07"


# ----- handles, owners and Dispose -----

def test_handle_is_stable_and_owned(usd):
    handle = usd.getHandler()
    assert int(handle) == int(usd.getHandler())
    owner = kez.lockOwner(handle)
    assert owner is not None
    assert kez.lockOwner(None) is None


def test_dispose_makes_the_handle_stale_and_methods_raise():
    calendar = kez.MCalendar("", "USD", US_2025)
    handle = calendar.getHandler()
    calendar.Dispose()
    assert kez.lockOwner(handle) is None
    with pytest.raises(RuntimeError) as info:
        calendar.getHandler()
    assert str(info.value) == "MCalendar::getHandler: m_ruvCal is null"
    calendar.Dispose()  # a second Dispose does nothing


@pytest.mark.parametrize(
    "method, call",
    [
        ("AddBusinessDays", lambda c: c.AddBusinessDays("2025-01-17", 1)),
        ("AddPeriod", lambda c: c.AddPeriod("2025-01-17", "1M")),
        ("Adjust", lambda c: c.Adjust("2025-01-17", 0)),
        ("FXODeliveryDate", lambda c: c.FXODeliveryDate("2025-01-17", "USD")),
        ("FXOExpiryDate", lambda c: c.FXOExpiryDate("2025-01-17")),
        ("FXODeliveryDateFromTenor", lambda c: c.FXODeliveryDateFromTenor("2025-01-17", "1M")),
        ("FXOExpiryDateFromTenor", lambda c: c.FXOExpiryDateFromTenor("2025-01-17", "1M")),
        ("ValueDate", lambda c: c.ValueDate("2025-01-17")),
        ("IsBusinessDay", lambda c: c.IsBusinessDay("2025-01-17", "USD")),
        ("GetCalendarCodeCount", lambda c: c.GetCalendarCodeCount()),
        ("GetCalendarCodes", lambda c: c.GetCalendarCodes()),
        ("GetHolidayCount", lambda c: c.GetHolidayCount()),
        ("GetHolidayDates", lambda c: c.GetHolidayDates()),
        ("GetHolidaysFileText", lambda c: c.GetHolidaysFileText()),
        ("LoadHolidaysFromFile", lambda c: c.LoadHolidaysFromFile(HOLIDAY_FILE)),
    ],
)
def test_methods_after_dispose_raise_the_handle_error(method, call):
    calendar = kez.MCalendar("", "USD", US_2025)
    calendar.Dispose()
    with pytest.raises(RuntimeError) as info:
        call(calendar)
    assert str(info.value) == f"MCalendar::{method}: m_ruvCal is null"


def test_dispose_leaves_a_shared_calendar_intact():
    calendar = kez.MCalendar("", "USD", US_2025)
    shared = kez.lockOwner(calendar.getHandler())
    calendar.Dispose()
    # Another holder of the same calendar still sees its holidays.
    copy = kez.MCalendar(shared)
    assert copy.GetHolidayCount("USD") == 4
    assert copy.Adjust("2025-07-04", 0) == "2025-07-07"


def test_copy_is_independent_of_its_source(usd):
    copy = kez.MCalendar(kez.lockOwner(usd.getHandler()))
    assert int(copy.getHandler()) != int(usd.getHandler())
    usd.LoadHolidaysFromFile(HOLIDAY_FILE)
    assert copy.GetHolidayCount("USD") == 4


def test_deleting_the_python_object_releases_the_handle():
    calendar = kez.MCalendar("", "USD", US_2025)
    handle = calendar.getHandler()
    del calendar
    gc.collect()
    assert kez.lockOwner(handle) is None


def test_owner_functions():
    assert kez.lockOwner(None) is None
    kez.unregisterOwner(None)  # nothing happens
    calendar = kez.MCalendar("", "USD", US_2025)
    handle = calendar.getHandler()
    kez.unregisterOwner(handle)
    assert kez.lockOwner(handle) is None
    # getHandler registers the owner again.
    assert kez.lockOwner(calendar.getHandler()) is not None
    assert kez.jniMutex() is not None


def test_calendars_used_from_several_threads():
    calendar = kez.MCalendar("", "USD", US_2025)
    results, errors = [], []

    def work():
        try:
            for _ in range(200):
                results.append(calendar.AddBusinessDays("2025-01-17", 1))
        except Exception as e:  # pragma: no cover - reported below
            errors.append(e)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    assert results == ["2025-01-21"] * 800


# ----- cloning calendars from handles (what curve constructors do) -----

def test_clone_from_handle_outlives_its_source():
    import kez_testhooks as hooks

    calendar = kez.MCalendar("", "USD", US_2025)
    hooks.cloneCalendar(calendar.getHandler(), "MYieldCurve2::MYieldCurve2 (calendar)")
    calendar.Dispose()
    assert hooks.lastCloneHolidayCount("USD") == 4


@pytest.mark.parametrize("dispose", [True, False])
def test_clone_from_stale_or_null_handle(dispose):
    import kez_testhooks as hooks

    caller = "MYieldCurve2::MYieldCurve2 (calendar)"
    with pytest.raises(ValueError) as info:
        hooks.cloneCalendar(None, caller)
    assert str(info.value) == "Null calendar handler passed to " + caller
    calendar = kez.MCalendar("", "USD", US_2025)
    handle = calendar.getHandler()
    if dispose:
        calendar.Dispose()
    else:
        kez.unregisterOwner(handle)
    with pytest.raises(RuntimeError) as info:
        hooks.cloneCalendar(handle, caller)
    assert str(info.value) == (
        "Stale or unregistered calendar handler in " + caller + ". Keep MCalendar alive until curve construction "
        'completes; use MCalendar.getHandler(), not JSON {"handler":{}}.')


def test_jni_mutex_is_recursive():
    import kez_testhooks as hooks

    assert hooks.jniMutexIsRecursive()


def test_owner_entry_outlives_its_calendar_but_reads_empty():
    calendar = kez.MCalendar("", "USD", US_2025)
    handle = calendar.getHandler()
    shared = kez.lockOwner(handle)
    calendar.Dispose()
    assert kez.lockOwner(handle) is None
    kez.registerOwner(shared, shared)
    assert kez.MCalendar(kez.lockOwner(handle)).GetHolidayCount("USD") == 4
    del shared
    gc.collect()
    # The calendar is gone; its entry stays but gives no owner, and nothing at the address is read.
    assert kez.lockOwner(handle) is None
    kez.unregisterOwner(handle)
    assert kez.lockOwner(handle) is None


def test_registering_another_owner_replaces_the_first():
    first = kez.MCalendar("", "USD", US_2025)
    second = kez.MCalendar("", "GBP", '["2025/12/26"]')
    handle = first.getHandler()
    first_shared = kez.lockOwner(handle)
    second_shared = kez.lockOwner(second.getHandler())
    kez.registerOwner(first_shared, second_shared)
    assert kez.MCalendar(kez.lockOwner(handle)).GetHolidayCount("GBP") == 1
    kez.registerOwner(first_shared, None)  # an empty owner changes nothing
    kez.registerOwner(None, first_shared)  # nor does a null address
    assert kez.MCalendar(kez.lockOwner(handle)).GetHolidayCount("GBP") == 1
    # getHandler registers the calendar's own owner again.
    assert int(first.getHandler()) == int(handle)
    assert kez.MCalendar(kez.lockOwner(handle)).GetHolidayCount("USD") == 4


# ----- unknown centre codes are refused, never read as centres without holidays -----

@pytest.mark.parametrize(
    "make, expected",
    [
        (lambda: kez.MCalendar("USD,XYZ"), "MCalendar::MCalendar: the financial centre 'XYZ' is not in the holiday file"),
        (lambda: kez.MCalendar("usd/abc"), "MCalendar::MCalendar: the financial centre 'ABC' is not in the holiday file"),
        (lambda: kez.MCalendar('["USD","QQQ"]', HOLIDAY_FILE, True),
         "MCalendar::MCalendar: the financial centre 'QQQ' is not in the holiday file"),
        (lambda: kez.MCalendar("USD," + "Q" * 100000),
         "MCalendar::MCalendar: the financial centre '" + "Q" * 200 + "...' is not in the holiday file"),
    ],
)
def test_unknown_centre_in_constructor(make, expected):
    with pytest.raises(ValueError) as info:
        make()
    assert str(info.value) == expected


@pytest.mark.parametrize(
    "method, call",
    [
        ("IsBusinessDay", lambda c: c.IsBusinessDay("2025-07-04", "USX")),
        ("AddBusinessDays", lambda c: c.AddBusinessDays("2025-07-03", 1, "USD,USX")),
        ("Adjust", lambda c: c.Adjust("2025-07-04", 0, "usx")),
        ("AddPeriod", lambda c: c.AddPeriod("2025-06-04", "1M", 0, False, False, "USX")),
        ("ValueDate", lambda c: c.ValueDate("2025-07-02", True, "USX")),
        ("FXODeliveryDate", lambda c: c.FXODeliveryDate("2025-07-02", "USX")),
        ("FXOExpiryDateFromTenor", lambda c: c.FXOExpiryDateFromTenor("2025-07-02", "1M", "", "USX")),
    ],
)
def test_unknown_centre_in_query(usd, method, call):
    # A query with held centres first: what the calendar remembers of it must not let the next pass.
    assert usd.IsBusinessDay("2025-07-03", "USD") is True
    with pytest.raises(RuntimeError) as info:
        call(usd)
    assert strip_location(info.value) == "Can't find the fincancial center code 'USX' in the calendar"
    assert f"(MCalendar::{method}: kezTime.cpp, l." in str(info.value)
    # The query added nothing to the calendar, and is refused again.
    assert "USX" not in usd.GetCalendarCodes().split(",")
    with pytest.raises(RuntimeError):
        call(usd)


def test_known_centres_in_any_separator_and_case():
    calendar = kez.MCalendar("usd|gbp")
    assert calendar.IsBusinessDay("2025-07-04", "gbp") is True
    assert calendar.IsBusinessDay("2025-07-04", "GBP/usd") is False


# Aug 25 2025 is a London holiday: a CNY option delivering on Aug 26 expires two non-USD business
# days earlier, on Aug 21 (Aug 22 would ignore the London holiday).
@pytest.mark.parametrize(
    "make",
    [
        lambda: kez.MCalendar("USD,GBP,CNY"),
        lambda: kez.MCalendar('["USD","GBP","CNY"]', HOLIDAY_FILE, True),
    ],
)
def test_cny_expiry_reads_the_non_usd_holidays(make):
    import kez_testhooks as hooks

    calendar = make()
    assert calendar.FXOExpiryDate("2025-08-26", "CNY") == "2025-08-21"
    hooks.cloneCalendar(calendar.getHandler(), "test (calendar)")
    assert hooks.lastCloneFXOExpiryDate("2025-08-26", "CNY") == "2025-08-21"


# A step so large that adding it to the serial would pass the end of the 64-bit range is refused as
# out of range (serial 45672 + (2**63 - 1) would otherwise wrap round).
@pytest.mark.parametrize("n", [2**63 - 1, -(2**63)])
def test_add_at_the_ends_of_the_integer_range(n):
    with pytest.raises(RuntimeError) as info:
        kez.MDateFuntion().Add("2025-01-15", n)
    assert strip_location(info.value).endswith(") outside of range.")
    assert kez.MDateFuntion().Add("2025-01-15", 1) == "2025-01-16"


# A null list text (None) is an empty list, as the empty text is; other text arguments refuse None.
@pytest.mark.parametrize(
    "make, codes, usd_holidays",
    [
        (lambda: kez.MCalendar("", "USD", None), ["Added", "USD"], 0),
        (lambda: kez.MCalendar("", "USD", ""), ["Added", "USD"], 0),
        (lambda: kez.MCalendar(None, '[["2025/03/03"]]', False), ["Added"], None),
        (lambda: kez.MCalendar('["USD"]', None, False), ["Added", "USD"], 0),
    ],
)
def test_null_list_texts_are_empty_lists(make, codes, usd_holidays):
    calendar = make()
    assert calendar.GetCalendarCodes().split(",") == codes
    if usd_holidays is not None:
        assert calendar.GetHolidayCount("USD") == usd_holidays


# A holiday path that cannot be read is named with what it is, and the refusal says where holidays come
# from otherwise; a file far beyond any holiday table (a sparse 65 MiB one without a line end) is
# refused before it is read, as the other readers refuse theirs.
@pytest.mark.parametrize("make, words", [
    (lambda tmp: kez.MCalendar('["USD"]', "", True), ["path ''", 'MCalendar("USD")', "KEZ_HOLIDAYS_PATH"]),
    (lambda tmp: kez.MCalendar("USD").LoadHolidaysFromFile(str(tmp)), ["'%s' is a folder", "KEZ_HOLIDAYS_PATH"]),
    (lambda tmp: kez.MCalendar("USD").LoadHolidaysFromFile("/dev/null"),
     ["'/dev/null' is not a regular file", 'MCalendar("USD")']),
    (lambda tmp: kez.MCalendar("USD").LoadHolidaysFromFile(_fifo(tmp)), ["'%s/fifo' is not a regular file"]),
    (lambda tmp: kez.MCalendar("USD").LoadHolidaysFromFile(_sparse(tmp)), ["file too large: '%s/huge.txt'"]),
])
def test_an_unreadable_holiday_path_is_named(tmp_path, make, words):
    with pytest.raises(RuntimeError) as info:
        make(tmp_path)
    for word in words:
        assert (word % tmp_path if "%s" in word else word) in str(info.value), str(info.value)
    # "File cannot be found!" leads only where nothing is there (a folder and a FIFO led with it).
    text = str(info.value)
    assert ("File cannot be found!" in text) == ("path ''" in text)


def _fifo(folder):
    os.mkfifo(folder / "fifo")
    return str(folder / "fifo")


def _sparse(folder):
    with open(folder / "huge.txt", "wb") as out:
        out.truncate(65 << 20)
    return str(folder / "huge.txt")
