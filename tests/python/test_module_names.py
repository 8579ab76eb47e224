"""The module's names, argument orders and defaults, as the Python-facing classes publish them.

Each method is called with its fewest and its most positional arguments (one fewer and one more must
be refused), and where arguments have defaults, leaving them out must give what passing the default
values gives.
"""
import pytest

import _kez
import kez

US_2025 = '["2025/01/01","2025/01/20","2025/07/04","2025/12/25"]'

CLASSES = {
    "MDateFuntion": ["Add", "Date2Long", "Date2Str", "long2Date"],
    "MCalendar": ["AddBusinessDays", "AddPeriod", "Adjust", "FXODeliveryDate", "FXODeliveryDateFromTenor",
                  "FXOExpiryDate", "FXOExpiryDateFromTenor", "ValueDate", "IsBusinessDay", "GetCalendarCodeCount",
                  "GetCalendarCodes", "GetHolidayCount", "GetHolidayDates", "GetHolidaysFileText",
                  "LoadHolidaysFromFile", "getHandler", "Dispose"],
    "MDayCounter": ["ToString", "YearFraction", "YearFractionToDate", "getHandler", "getInstance", "Dispose"],
    "MSchedule": ["dates", "asTimes", "getHandler", "getInstance"],
}
MODULE_FUNCTIONS = ["jniMutex", "registerOwner", "unregisterOwner", "lockOwner"]


@pytest.mark.parametrize("cls, method", [(c, m) for c, methods in CLASSES.items() for m in methods])
def test_class_method_is_published(cls, method):
    assert callable(getattr(getattr(kez, cls), method))
    # The flat function of the extension module behind it.
    assert callable(getattr(_kez, f"{cls}_{method}"))


@pytest.mark.parametrize("cls", sorted(CLASSES))
@pytest.mark.parametrize("flat", ["new_{}", "delete_{}", "{}_swigregister", "{}_swiginit"])
def test_class_flat_functions(cls, flat):
    assert callable(getattr(_kez, flat.format(cls)))


@pytest.mark.parametrize("name", MODULE_FUNCTIONS)
def test_module_function_is_published(name):
    assert callable(getattr(kez, name))
    assert callable(getattr(_kez, name))


@pytest.fixture(scope="module")
def objects():
    calendar = kez.MCalendar("", "USD", US_2025)
    built = kez.MSchedule("2025-01-15", "2026-01-15", 4, calendar, 0, False, False, False, False, True, True, "",
                          False)
    yield {"MDateFuntion": kez.MDateFuntion(), "MCalendar": calendar, "MDayCounter": kez.MDayCounter(0),
           "MSchedule": built}
    calendar.Dispose()


# (class, method, fewest arguments, the defaults that complete them to the most arguments). Where
# an overload of the same name takes one argument fewer (AddPeriod, ValueDate), the short call is
# checked by that overload's own row.
ARITY = [
    ("MDateFuntion", "Add", ("2025-01-15", 1), ()),
    ("MDateFuntion", "Date2Long", ("2025-01-15",), ()),
    ("MDateFuntion", "Date2Str", ("2025-01-15",), ()),
    ("MDateFuntion", "long2Date", (45672,), ()),
    ("MCalendar", "AddBusinessDays", ("2025-01-17", 1), ("",)),
    ("MCalendar", "AddPeriod", ("2025-06-04", "1M", 0), (False, False, "")),
    ("MCalendar", "AddPeriod", ("2025-06-04", "1M"), ("",)),
    ("MCalendar", "Adjust", ("2025-07-04", 0), ("",)),
    ("MCalendar", "FXODeliveryDate", ("2025-01-15", "USD"), ()),
    ("MCalendar", "FXODeliveryDateFromTenor", ("2025-01-15", "1M"), ("", "")),
    ("MCalendar", "FXOExpiryDate", ("2025-01-15",), ("",)),
    ("MCalendar", "FXOExpiryDateFromTenor", ("2025-01-15", "1M"), ("", "")),
    ("MCalendar", "ValueDate", ("2025-01-15", "1M"), ("", True)),
    ("MCalendar", "ValueDate", ("2025-01-15",), (True, "")),
    ("MCalendar", "IsBusinessDay", ("2025-01-15", "USD"), ()),
    ("MCalendar", "GetCalendarCodeCount", (), ()),
    ("MCalendar", "GetCalendarCodes", (), ()),
    ("MCalendar", "GetHolidayCount", (), ("",)),
    ("MCalendar", "GetHolidayDates", (), ("",)),
    ("MCalendar", "GetHolidaysFileText", (), ()),
    ("MDayCounter", "ToString", (), ()),
    ("MDayCounter", "YearFraction", ("2025-01-01", "2025-07-01"), ()),
    ("MDayCounter", "YearFractionToDate", ("2025-01-01", 0.5), ()),
    ("MSchedule", "dates", (), ()),
    ("MSchedule", "asTimes", ("2025-03-01",), (False,)),
]
SHORTER_OVERLOAD = {("AddPeriod", 3), ("ValueDate", 2)}


def _call(objects, cls, method, args):
    return getattr(objects[cls], method)(*args)


@pytest.mark.parametrize("cls, method, fewest, defaults", ARITY)
def test_argument_counts_and_defaults(objects, cls, method, fewest, defaults):
    short = _call(objects, cls, method, fewest)
    longest = fewest + defaults
    assert _call(objects, cls, method, longest) == short
    # One argument too many, of the type of the last one.
    with pytest.raises(TypeError):
        _call(objects, cls, method, longest + (longest[-1:] or ("x",)))
    if fewest and (method, len(fewest)) not in SHORTER_OVERLOAD:
        with pytest.raises(TypeError):
            _call(objects, cls, method, fewest[:-1])


SOURCE = kez.MCalendar("", "USD", US_2025)


# Constructors: each form the classes publish, and argument lists that match none of them.
@pytest.mark.parametrize(
    "make",
    [
        lambda: kez.MDateFuntion(),
        lambda: kez.MCalendar(kez.lockOwner(SOURCE.getHandler())),
        lambda: kez.MCalendar("USD"),
        lambda: kez.MCalendar("", "USD", US_2025),
        lambda: kez.MCalendar('["AAA"]', '[["2025/03/03"]]', False),
        lambda: kez.MDayCounter(),
        lambda: kez.MDayCounter(3),
        lambda: kez.MDayCounter("Act360"),
        lambda: kez.MSchedule(),
        lambda: kez.MSchedule('["2025/01/15"]'),
        lambda: kez.MSchedule("2025-01-15", "2026-01-15", 4, None, 0, False, False, False, False, True, True, "",
                              False),
    ],
)
def test_constructor_forms(make):
    assert make() is not None


@pytest.mark.parametrize(
    "make",
    [
        lambda: kez.MCalendar(1.5),
        lambda: kez.MCalendar("", "USD"),
        lambda: kez.MCalendar('["AAA"]', "[]", False, 1),
        lambda: kez.MDayCounter(1, 2),
        lambda: kez.MSchedule("[]", "[]"),
        lambda: kez.MSchedule("2025-01-15", "2026-01-15", 4, None, 0, False, False, False, False, True, True, ""),
    ],
)
def test_constructor_argument_lists_matching_no_form(make):
    with pytest.raises(TypeError) as info:
        make()
    # Too many arguments are reported first by count, then with the same list of prototypes.
    assert "Wrong number or type of arguments for overloaded function 'new_" in str(info.value)


@pytest.mark.parametrize(
    "call, expected",
    [
        # Single dates as YYYY-MM-DD, except Date2Str (YYYY/MM/DD).
        (lambda o: o["MDateFuntion"].Date2Str("15/01/2025"), "2025/01/15"),
        (lambda o: o["MDateFuntion"].long2Date(45672), "2025-01-15"),
        (lambda o: o["MCalendar"].Adjust("15/01/2025", 5), "2025-01-15"),
        (lambda o: o["MDayCounter"].YearFractionToDate("20250115", 0.0), "2025-01-15"),
        # Lists of dates as JSON arrays of YYYY/MM/DD texts.
        (lambda o: kez.MSchedule('["15-01-2025"]').dates(), '["2025/01/15"]'),
        # Holiday lists as YYYY-MM-DD joined by commas.
        (lambda o: o["MCalendar"].GetHolidayDates("USD").split(",")[0], "2025-01-01"),
    ],
)
def test_date_formats(objects, call, expected):
    assert call(objects) == expected


@pytest.mark.parametrize(
    "call, expected_type",
    [
        (lambda o: o["MDateFuntion"].Date2Long("2025-01-15"), int),
        (lambda o: o["MCalendar"].IsBusinessDay("2025-01-15", "USD"), bool),
        (lambda o: o["MCalendar"].GetHolidayCount(), int),
        (lambda o: o["MCalendar"].GetCalendarCodeCount(), int),
        (lambda o: o["MDayCounter"].YearFraction("2025-01-01", "2025-07-01"), float),
        (lambda o: o["MDayCounter"].YearFraction(o["MSchedule"]), str),
        (lambda o: o["MSchedule"].asTimes("2025-01-15"), str),
        (lambda o: o["MCalendar"].GetHolidaysFileText(), str),
    ],
)
def test_return_types(objects, call, expected_type):
    assert type(call(objects)) is expected_type


# Text arguments: a str is read as UTF-8 whatever its characters; None is a null list text where a
# list is taken (const char*) and refused where a single text is (std::string); other types and
# texts that cannot be encoded are refused with TypeError.
IBD = "in method 'MCalendar_IsBusinessDay', argument {} of type 'std::string const &'"


@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda: kez.MCalendar("", "C\u00c9N", '["2025/03/03"]').GetCalendarCodes(), "Added,C\u00c9N,NONUSD"),
        (lambda: kez.MCalendar('["C\u00c9N"]', '[["2025/03/03"]]', False).GetHolidayCount("c\u00c9n"), 1),
        (lambda: kez.MCalendar("", "USD", US_2025).IsBusinessDay("2025-07-04", "usd"), False),
        (lambda: kez.MSchedule(None).dates(), "[]"),
    ],
)
def test_text_arguments_read_as_utf8(call, expected):
    assert call() == expected


@pytest.mark.parametrize(
    "args, expected_type, expected",
    [
        ((None, "USD"), ValueError, "invalid null reference " + IBD.format(2)),
        (("2025-07-04", None), ValueError, "invalid null reference " + IBD.format(3)),
        ((b"2025-07-04", "USD"), TypeError, IBD.format(2)),
        (("2025-07-04", "\ud800"), TypeError, IBD.format(3)),
        ((20250704, "USD"), TypeError, IBD.format(2)),
    ],
)
def test_text_arguments_refused(args, expected_type, expected):
    calendar = kez.MCalendar("", "USD", US_2025)
    with pytest.raises(expected_type) as info:
        calendar.IsBusinessDay(*args)
    assert str(info.value) == expected
