"""Hostile arguments at the Python boundary.

Every public constructor, method and module function is called with wrong Python types, None, empty,
huge and malformed texts, texts with NUL bytes and lone surrogates, deeply nested JSON, extreme
numbers, handles of other objects and handles that outlived their objects. Each call must return or
raise one of the exceptions the boundary maps to; none may crash the interpreter, hang, or change what
later calls answer.

The calls run in a child interpreter, so that a crash fails one test instead of ending the run. The
child writes the description of the call in progress to a file before making it; a crash or a hang
(faulthandler ends the child after CALL_LIMIT seconds) is then reported with that call. Argument
choices come from one fixed seed, so a failure repeats.
"""
import faulthandler
import gc
import json
import os
import random
import subprocess
import sys
import threading

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
HOLIDAY_FILE = os.path.join(ROOT, "data", "Holidays.txt")

# Longer or other runs by hand (under AddressSanitizer, say) may set these; the suite uses the defaults.
SEED = int(os.environ.get("KEZ_ROBUSTNESS_SEED", "20261216"))
ALLOWED = (TypeError, ValueError, RuntimeError, IndexError, OverflowError)
# A class without constructors (the shared calendar that lockOwner hands out) refuses construction
# the way every SWIG proxy does.
EXTRA_ALLOWED = {"Calendar": (AttributeError,)}
# Under a sanitizer runtime the child's import and every call run several times slower, more so
# on a loaded machine; the limits stretch so that only a real hang trips them.
SANITIZED = any(name in os.environ.get("LD_PRELOAD", "") for name in ("asan", "tsan"))
SLOWDOWN = 5.0 if SANITIZED else 1.0
CALL_LIMIT = 10.0 * SLOWDOWN  # seconds one call may take in the child before it counts as a hang
# Random argument combinations per group, after the one-at-a-time pass.
RANDOM_CALLS = int(os.environ.get("KEZ_ROBUSTNESS_CALLS", "600"))
CHILD_LIMIT = 60.0 * SLOWDOWN * max(1.0, RANDOM_CALLS / 600)  # seconds a whole child run may take

US_2025 = '["2025/01/01","2025/01/20","2025/07/04","2025/12/25"]'
MIB = 1 << 20

# ----------------------------------------------------------------------------- hostile values

# Texts that every text argument is given, whatever it stands for.
HOSTILE_TEXTS = [
    "", " ", "\x00", "2025-01-15\x00junk", "\ud800", "2025-01-\udcff", "\u00e9\U0001d518",
    "7" * MIB, "2025-01-15" + "x" * MIB, "[" * 100000, "{" * 100000, "[" * 999 + "]" * 999,
    '[["' * 5000, "]" * 10, '{"a":1}', "[1,2", '["\\ud800"]', '["\\u0000"]', "NaN", "-Infinity",
    "%s%n%x", "../../../../etc/passwd", "USD" * 50000,
]
# Values of the wrong Python type for every argument.
WRONG_TYPES = [None, 1.5, b"2025-01-15", bytearray(b"x"), [], {}, object(), 3j, (1,)]
INTEGERS = [0, 1, -1, 2**31 - 1, 2**31, -(2**31), -(2**31) - 1, 2**63 - 1, 2**63, -(2**63), -(2**63) - 1,
            2**64, 10**30, True]
FLOATS = [0.0, -0.0, 1e-14, 5e-324, 1e6, -1e6, 1e308, -1e308, float("nan"), float("inf"), float("-inf"), 2**63]

KINDS = {
    "date": ["2025-01-15", "1901-01-01", "2199-12-31", "1900-12-31", "2200-01-01", "2025-02-29", "2025-13-01",
             "0000-00-00", "99999999", "-1", "2025-01-99999999999999999999", "15/01/2025", "20250115",
             "2025-01-15T10:00", "-2025-01-15", "1-1-1", "45672"],
    "tenor": ["1M", "0D", "-1Y", "2W", "99999999999Y", "2147483647D", "-2147483648D", "2147483648M", "1000Y",
              "-1000Y", "ON", "O/N", "TN", "SN", "S/W", "TODAY", "TOM", "M", "1X", "1.5M", "--1M", "0x10M"],
    "codes": ["USD", "usd", "USD,EUR", "NONUSD", "ADDED", "Added", ",,,", ",./|&-+%$# ", "XXX", "USD/XXX", "CNY",
              "CAD", "a" * 100000],
    "json": ["[]", US_2025, '[["2025/01/01"],[]]', '[[null]]', '[null]', '["USD","EUR"]', '[1e999,-1e999]',
             '[45672, 2.5, -1, 1e10]', '[true,false]', '[[[]]]', '"x"', '[{"x":[]}]',
             "[" + ",".join(['"2025/01/15"'] * 100000) + "]", '["' + "7" * MIB + '"]',
             "[" + "[" * 1000 + "]" * 1000 + "]"],
    "path": [HOLIDAY_FILE, "/nonexistent/holidays.txt", "/", "/dev/null", "/dev/zero", "/proc/self/status"],
    "int": INTEGERS + [2, 3, 4, 5, 6, 7, 8, 12, 13, 26, 52, 365, 366, 100, -2],
    "long": INTEGERS + [367, 109574, 109575, 70000, -70000],
    "double": FLOATS,
    "bool": [True, False, 0, 1, 2, -1],
    "conv": list(range(-2, 17)) + [2**31 - 1, 2**31, -(2**31), "ACT/360", "act365", "30/360", "NONE", "Bad"],
}
TEXT_KINDS = {"date", "tenor", "codes", "json", "path"}

# Lists and maps given to the hooks: extreme numbers, odd texts, wrong element types, sizes past the
# returned-text buffers.
KINDS["list"] = [
    [], [float("nan"), float("inf"), -float("inf"), 1e308, 5e-324], [2**31, -(2**31) - 1], [2**63], ["\x00", "\ud800"],
    ["2025-02-30", "", "7" * 1000], [[float("nan")] * 3, []], [[[]]], [None], [1.0] * 100000, ["x" * MIB],
    list(range(10000)), [[1.0] * 10000] * 10, "abc", {"a": 1},
]
KINDS["map"] = [{}, {"\x00": 1.0}, {"": float("nan")}, {"\ud800": 1.0}, {"2199-12-31": 1e308},
                {"bad date": 1.0}, {"k" * MIB: "v" * MIB}, {1: 2}, {"a": None}, {"a": "x" * 10000}]

# ----------------------------------------------------------------------------- the child's side


class Recorder:
    """Runs calls, counting them and keeping every exception outside ALLOWED; the call in progress is
    written to a file first so that a crash can be reported with it."""

    def __init__(self, progress_path):
        self.progress = open(progress_path, "w")
        self.calls = 0
        self.unexpected = []

    def call(self, name, target, args):
        text = describe(name, args)
        self.progress.seek(0)
        self.progress.write(text)
        self.progress.truncate()
        self.progress.flush()
        faulthandler.dump_traceback_later(CALL_LIMIT, exit=True)
        try:
            result = target(*args)
        except ALLOWED + EXTRA_ALLOWED.get(name, ()) as error:
            # The child's address space is capped, so an allocation without bound ends as bad_alloc.
            if "bad_alloc" in str(error):
                self.unexpected.append(f"{text}: ran out of memory")
            result = error
        except BaseException as error:  # noqa: B902 - anything else is the finding
            self.unexpected.append(f"{text}: {type(error).__name__}: {str(error)[:200]}")
            result = error
        finally:
            faulthandler.cancel_dump_traceback_later()
        self.calls += 1
        return result

    def report(self, extra=None):
        out = {"calls": self.calls, "unexpected": self.unexpected[:20]}
        out.update(extra or {})
        print(json.dumps(out))


def describe(name, args):
    return name + "(" + ", ".join(repr(a)[:60] for a in args) + ")"


def kez_module():
    import kez

    return kez


def canonical(kez):
    """Answers worked out by hand that hostile calls must not change. 2025: Jan 1 Wed, Jan 17 Fri,
    Jan 20 Mon, Jul 4 Fri; 2025-01-01 is serial 45658."""
    calendar = kez.MCalendar("", "USD", US_2025)
    counter = kez.MDayCounter(0)
    schedule = kez.MSchedule('["2025/01/15","2025/07/15"]')
    built = kez.MSchedule("2025-01-15", "2025-07-15", 4, calendar, 0, False, False, False, False, True, True, "",
                          False)
    from_file = kez.MCalendar("USD")
    answers = {
        "Date2Long": kez.MDateFuntion().Date2Long("2025-01-15"),
        "Add": kez.MDateFuntion().Add("2025-01-15", 17),
        "AddBusinessDays": calendar.AddBusinessDays("2025-01-17", 1),
        "Adjust": calendar.Adjust("2025-07-04", 0),
        "IsBusinessDay": calendar.IsBusinessDay("2025-07-04", "USD"),
        "YearFraction": counter.YearFraction("2025-01-01", "2025-07-01"),
        "YearFractionToDate": counter.YearFractionToDate("2024-01-01", 0.5),
        "ScheduleDates": schedule.dates(),
        "Fractions": counter.YearFraction(schedule),
        "BuiltDates": built.dates(),
        "FileHoliday": from_file.IsBusinessDay("2025-07-04", "USD"),
        "FileCodes": from_file.GetCalendarCodes(),
    }
    calendar.Dispose()
    return answers


CANONICAL = {
    "Date2Long": 45672,
    "Add": "2025-02-01",
    "AddBusinessDays": "2025-01-21",  # over the weekend and Jan 20
    "Adjust": "2025-07-07",
    "IsBusinessDay": False,
    "YearFraction": 181 / 360,
    "YearFractionToDate": "2024-06-29",  # 180 days after 2024-01-01 under Act360
    "ScheduleDates": '["2025/01/15","2025/07/15"]',
    "Fractions": None,  # checked against the value before the hostile calls only
    # Quarterly from 2025-01-15 to 2025-07-15, Following: 2025-04-15 is a Tuesday.
    "BuiltDates": '["2025/01/15","2025/04/15","2025/07/15"]',
    "FileHoliday": False,
    "FileCodes": "NONUSD,USD",
}


class Objects:
    """The live objects of one child run and handles in every state: live, of another class,
    disposed, collected."""

    def __init__(self, kez, rng):
        self.kez = kez
        self.rng = rng
        self.pool = {"MDateFuntion": [], "MCalendar": [], "MDayCounter": [], "MSchedule": []}
        self.handles = []
        self.renew()

    def renew(self):
        kez = self.kez
        calendar = kez.MCalendar("", "USD", US_2025)
        file_calendar = kez.MCalendar("USD,EUR,CNY,CAD")
        counter = kez.MDayCounter(self.rng.choice([0, 1, 2, 6, 13, 14]))
        schedule = kez.MSchedule(US_2025)
        self.pool = {
            "MDateFuntion": [kez.MDateFuntion()],
            "MCalendar": [calendar, file_calendar],
            "MDayCounter": [counter, kez.MDayCounter(7)],
            "MSchedule": [schedule, kez.MSchedule()],
        }
        disposed = kez.MCalendar("", "EUR", US_2025)
        disposed_handle = disposed.getHandler()
        disposed.Dispose()
        gone_counter = kez.MDayCounter(1)
        gone_handle = gone_counter.getHandler()
        gone_schedule = kez.MSchedule(US_2025)
        gone_schedule_handle = gone_schedule.getHandler()
        del gone_counter, gone_schedule
        gc.collect()
        orphan = kez.MCalendar("", "GBP", '["2025/12/26"]')
        orphan_shared = kez.lockOwner(orphan.getHandler())
        orphan.Dispose()
        self.handles = [
            None, calendar.getHandler(), file_calendar.getHandler(), counter.getHandler(), schedule.getHandler(),
            disposed_handle, gone_handle, gone_schedule_handle, kez.lockOwner(calendar.getHandler()), orphan_shared,
            kez.jniMutex(), calendar, counter, schedule, disposed, 0, 12345, -1, 2**64, "0x1234",
        ]

    def handle(self):
        return self.rng.choice(self.handles)

    def instance(self, cls):
        return self.rng.choice(self.pool[cls])


# Each entry: a callable name, a function that gives the target from the objects, and the argument
# lists it takes, as kinds with the valid value used when another argument is the hostile one.
def kez_groups():
    def method(cls, name):
        return lambda objects: getattr(objects.instance(cls), name)

    def ctor(cls):
        return lambda objects: getattr(objects.kez, cls)

    def function(name):
        return lambda objects: getattr(objects.kez, name)

    D = ("date", "2025-01-15")
    D2 = ("date", "2025-07-15")
    N = ("long", 3)
    T = ("tenor", "1M")
    C = ("codes", "USD")
    R = ("int", 2)
    B = ("bool", True)
    F = ("int", 4)
    H = ("handle", None)
    return {
        "MDateFuntion": [
            ("MDateFuntion", ctor("MDateFuntion"), [[]]),
            ("MDateFuntion.Add", method("MDateFuntion", "Add"), [[D, N]]),
            ("MDateFuntion.Date2Long", method("MDateFuntion", "Date2Long"), [[D]]),
            ("MDateFuntion.Date2Str", method("MDateFuntion", "Date2Str"), [[D]]),
            ("MDateFuntion.long2Date", method("MDateFuntion", "long2Date"), [[("long", 45672)]]),
        ],
        "MCalendar construction": [
            ("MCalendar", ctor("MCalendar"), [
                [C], [("codes", ""), C, ("json", US_2025)], [("json", '["USD"]'), ("json", '[["2025/01/01"]]'),
                                                              ("bool", False)],
                [("json", '["USD"]'), ("path", HOLIDAY_FILE), ("bool", True)], [H]]),
        ],
        "MCalendar": [
            ("MCalendar.AddBusinessDays", method("MCalendar", "AddBusinessDays"), [[D, N], [D, N, C]]),
            ("MCalendar.AddPeriod", method("MCalendar", "AddPeriod"), [[D, T, R, B, B, C], [D, T, C], [D, T]]),
            ("MCalendar.Adjust", method("MCalendar", "Adjust"), [[D, R], [D, R, C]]),
            ("MCalendar.FXODeliveryDate", method("MCalendar", "FXODeliveryDate"), [[D, C]]),
            ("MCalendar.FXODeliveryDateFromTenor", method("MCalendar", "FXODeliveryDateFromTenor"),
             [[D, T], [D, T, ("date", ""), C]]),
            ("MCalendar.FXOExpiryDate", method("MCalendar", "FXOExpiryDate"), [[D], [D, C]]),
            ("MCalendar.FXOExpiryDateFromTenor", method("MCalendar", "FXOExpiryDateFromTenor"),
             [[D, T], [D, T, D2, C]]),
            ("MCalendar.ValueDate", method("MCalendar", "ValueDate"), [[D, T, C, B], [D, B, C], [D]]),
            ("MCalendar.IsBusinessDay", method("MCalendar", "IsBusinessDay"), [[D, C]]),
            ("MCalendar.GetCalendarCodeCount", method("MCalendar", "GetCalendarCodeCount"), [[]]),
            ("MCalendar.GetCalendarCodes", method("MCalendar", "GetCalendarCodes"), [[]]),
            ("MCalendar.GetHolidayCount", method("MCalendar", "GetHolidayCount"), [[], [C]]),
            ("MCalendar.GetHolidayDates", method("MCalendar", "GetHolidayDates"), [[], [C]]),
            ("MCalendar.GetHolidaysFileText", method("MCalendar", "GetHolidaysFileText"), [[]]),
            ("MCalendar.LoadHolidaysFromFile", method("MCalendar", "LoadHolidaysFromFile"),
             [[("path", HOLIDAY_FILE)]]),
            ("MCalendar.getHandler", method("MCalendar", "getHandler"), [[]]),
        ],
        "MDayCounter": [
            ("MDayCounter", ctor("MDayCounter"), [[], [("conv", 0)]]),
            ("MDayCounter.ToString", method("MDayCounter", "ToString"), [[]]),
            ("MDayCounter.YearFraction", method("MDayCounter", "YearFraction"), [[D, D2], [H]]),
            ("MDayCounter.YearFractionToDate", method("MDayCounter", "YearFractionToDate"),
             [[D, ("double", 0.5)]]),
            ("MDayCounter.getHandler", method("MDayCounter", "getHandler"), [[]]),
            ("MDayCounter.getInstance", method("MDayCounter", "getInstance"), [[]]),
        ],
        "MSchedule": [
            ("MSchedule", ctor("MSchedule"), [
                [], [("json", US_2025)],
                [D, D2, F, ("calendar", None), R, B, ("bool", False), ("bool", False), ("bool", False), B, B,
                 ("date", ""), ("bool", False)],
                [D, D2, F, H, R, B, ("bool", False), ("bool", False), ("bool", False), B, B, ("date", ""),
                 ("bool", False)]]),
            ("MSchedule.dates", method("MSchedule", "dates"), [[]]),
            ("MSchedule.asTimes", method("MSchedule", "asTimes"), [[D], [D, B]]),
            ("MSchedule.getHandler", method("MSchedule", "getHandler"), [[]]),
            ("MSchedule.getInstance", method("MSchedule", "getInstance"), [[]]),
        ],
        "module functions": [
            ("registerOwner", function("registerOwner"), [[H, H]]),
            ("unregisterOwner", function("unregisterOwner"), [[H]]),
            ("lockOwner", function("lockOwner"), [[H]]),
            ("jniMutex", function("jniMutex"), [[]]),
            ("Calendar", function("Calendar"), [[], [H]]),
        ],
    }


def hostile_values(kind, objects):
    if kind in ("handle", "calendar"):
        values = list(objects.handles)
        if kind == "calendar":
            values += list(objects.pool["MCalendar"])
        return values
    values = list(KINDS[kind])
    if kind in TEXT_KINDS:
        values += HOSTILE_TEXTS
    return values + WRONG_TYPES + [v for other in ("int", "double", "date") for v in KINDS[other][:2]]


def valid_value(kind, default, objects):
    if kind == "calendar":
        return objects.pool["MCalendar"][0]
    return default


def run_group(recorder, objects, entries):
    rng = objects.rng
    # One argument at a time takes each hostile value while the others stay valid, so that the
    # hostile one is what the call meets.
    for name, target_of, signatures in entries:
        for signature in signatures:
            base = [valid_value(kind, default, objects) for kind, default in signature]
            recorder.call(name, target_of(objects), base)
            for position, (kind, _) in enumerate(signature):
                for value in hostile_values(kind, objects):
                    args = list(base)
                    args[position] = value
                    recorder.call(name, target_of(objects), args)
            for extra in (base[:-1], base + [None], base + ["x"]):
                recorder.call(name, target_of(objects), extra)
    # Then random mixtures, with objects disposed, dropped and renewed on the way.
    for _ in range(RANDOM_CALLS):
        step = rng.random()
        if step < 0.02:
            objects.renew()
            gc.collect()
        elif step < 0.05:
            victim = objects.instance(rng.choice(["MCalendar", "MDayCounter"]))
            recorder.call(type(victim).__name__ + ".Dispose", victim.Dispose, [])
        name, target_of, signatures = rng.choice(entries)
        signature = rng.choice(signatures)
        args = [rng.choice(hostile_values(kind, objects)) if rng.random() < 0.5 else
                valid_value(kind, default, objects) for kind, default in signature]
        recorder.call(name, target_of(objects), args)


def hook_groups():
    """The JSON readers and writers of the binding, reached through the test-only module. Its probes
    of the returned-text rings and the mutex are left out: slotText reads the address it is given, by
    design."""
    import kez_testhooks as hooks

    J = ("json", US_2025)

    def fn(name):
        return lambda objects: getattr(hooks, name)

    readers = ["char2VecCallPutType", "char2VecDouble", "parseVecDoubleToVector", "parseVecEnum", "char2VecDate",
               "char2Date", "parseVecExcelDate", "tryParseVecPeriod", "parseMatrixDate", "tryParseDateMap",
               "replaceBareWords"]
    entries = [(name, fn(name), [[J]]) for name in readers]
    entries += [
        ("parseVecDouble", fn("parseVecDouble"), [[("list", []), J]]),
        ("parseVecInt", fn("parseVecInt"), [[("list", [1]), J]]),
        ("parseVecString", fn("parseVecString"), [[("list", ["a"]), J]]),
        ("parseVecDate", fn("parseVecDate"), [[("list", []), J]]),
        ("tryParseVecInt", fn("tryParseVecInt"), [[("list", []), J]]),
        ("parseVecBool", fn("parseVecBool"), [[("list", []), J]]),
        ("parseVecSerialDate", fn("parseVecSerialDate"), [[("list", []), J]]),
        ("parseMatrixDouble", fn("parseMatrixDouble"), [[("list", []), J]]),
        ("tryParseStringMap", fn("tryParseStringMap"), [[("map", {}), J]]),
        ("tryParseTextMap", fn("tryParseTextMap"), [[("map", {}), J]]),
        ("validateArray", fn("validateArray"), [[J, ("codes", "name")]]),
        ("vecDoubleToJson", fn("vecDoubleToJson"), [[("list", [1.0])]]),
        ("vecDoubleToText", fn("vecDoubleToText"), [[("list", [1.0])]]),
        ("vecIntToJson", fn("vecIntToJson"), [[("list", [1])]]),
        ("matrixToJson", fn("matrixToJson"), [[("list", [[1.0]])]]),
        ("cubeToJson", fn("cubeToJson"), [[("list", [[[1.0]]])]]),
        ("vecStringToJson", fn("vecStringToJson"), [[("list", ["a"])]]),
        ("vecCharToJson", fn("vecCharToJson"), [[("codes", "ab")]]),
        ("vecDateToJson", fn("vecDateToJson"), [[("list", ["2025-01-15"])]]),
        ("mapToJson", fn("mapToJson"), [[("map", {"a": 1.0})]]),
        ("textMapToJson", fn("textMapToJson"), [[("map", {"a": "b"})]]),
        ("dateValueMapToJson", fn("dateValueMapToJson"), [[("map", {"2025-01-15": 1.0})]]),
        ("dateTextMapToJson", fn("dateTextMapToJson"), [[("map", {"2025-01-15": "x"})]]),
        ("fillStr2k", fn("fillStr2k"), [[("codes", "x")]]),
        ("fillStr10k", fn("fillStr10k"), [[("codes", "x")]]),
        ("cloneCalendar", fn("cloneCalendar"), [[("handle", None), ("codes", "caller")]]),
        ("lastCloneFXOExpiryDate", fn("lastCloneFXOExpiryDate"), [[("date", "2025-08-26"), ("codes", "")]]),
    ]
    return entries


def limit_memory():
    # The address and thread sanitizers reserve far more address space than they use; their runs go
    # without the cap.
    preload = os.environ.get("LD_PRELOAD", "")
    if "asan" in preload or "tsan" in preload:
        return
    try:
        import resource
    except ImportError:
        return
    cap = 4 << 30
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    if hard == resource.RLIM_INFINITY or hard > cap:
        resource.setrlimit(resource.RLIMIT_AS, (cap, hard))


def child_fuzz(recorder, group):
    kez = kez_module()
    rng = random.Random(SEED + sum(map(ord, group)))
    before = canonical(kez)
    objects = Objects(kez, rng)
    if group == "JSON helpers":
        run_group(recorder, objects, hook_groups())
    else:
        run_group(recorder, objects, kez_groups()[group])
    del objects
    gc.collect()
    after = canonical(kez)
    return {"before": before, "after": after}


def child_threads(recorder):
    """Many threads call into the module at once on shared and own objects, disposing and dropping
    some on the way; each call returns or raises, and the deterministic answers stay right."""
    kez = kez_module()
    before = canonical(kez)
    shared_calendar = kez.MCalendar("", "USD", US_2025)
    shared_counter = kez.MDayCounter(0)
    shared_schedule = kez.MSchedule(US_2025)
    lock = threading.Lock()
    wrong = []
    finished = []

    def work(seed):
        rng = random.Random(seed)
        own = kez.MCalendar("", "USD", US_2025)
        for i in range(300):
            choice = rng.randrange(10)
            calendar = own if rng.random() < 0.5 else shared_calendar
            try:
                if choice == 0:
                    result = calendar.AddBusinessDays("2025-01-17", 1)
                    expected = "2025-01-21"
                elif choice == 1:
                    result = kez.MDateFuntion().Add("2025-01-15", 17)
                    expected = "2025-02-01"
                elif choice == 2:
                    result = shared_counter.YearFraction("2025-01-01", "2025-07-01")
                    expected = 181 / 360
                elif choice == 3:
                    result = shared_counter.YearFraction(shared_schedule.getHandler())
                    expected = None
                elif choice == 4:
                    handle = calendar.getHandler()
                    built = kez.MSchedule("2025-01-15", "2025-07-15", 4, handle, 0, False, False, False, False,
                                          True, True, "", False)
                    result, expected = built.dates(), '["2025/01/15","2025/04/15","2025/07/15"]'
                elif choice == 5:
                    result, expected = kez.lockOwner(calendar.getHandler()) is not None, True
                elif choice == 6 and i % 50 == 49:
                    own.Dispose()
                    own = kez.MCalendar("", "USD", US_2025)
                    continue
                elif choice == 7:
                    result, expected = calendar.GetHolidayCount("USD"), 4
                elif choice == 8:
                    result = calendar.Adjust(rng.choice(["2025-07-04", "\x00", "7" * 1000, ""]), rng.randrange(-1, 8))
                    expected = None
                else:
                    result = kez.MDayCounter(rng.randrange(-2, 17)).YearFractionToDate("2024-01-01",
                                                                                       rng.choice([0.5, 1e300]))
                    expected = None
            except ALLOWED:
                continue
            except BaseException as error:  # noqa: B902
                with lock:
                    wrong.append(f"thread {seed} call {i}: {type(error).__name__}: {error}")
                continue
            if expected is not None and result != expected:
                with lock:
                    wrong.append(f"thread {seed} call {i}: {result!r} instead of {expected!r}")
        own.Dispose()
        with lock:
            finished.append(seed)

    threads = [threading.Thread(target=work, args=(SEED + k,)) for k in range(8)]
    faulthandler.dump_traceback_later(CHILD_LIMIT / 2, exit=True)
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    faulthandler.cancel_dump_traceback_later()
    # A thread that raised outside its calls would end silently; each must have run all its rounds.
    if sorted(finished) != [SEED + k for k in range(8)]:
        wrong.append(f"threads that did not finish: {sorted(set(SEED + k for k in range(8)) - set(finished))}")
    recorder.calls += 8 * 300
    recorder.unexpected += wrong
    shared_calendar.Dispose()
    return {"before": before, "after": canonical(kez)}


def child_after_dispose(recorder):
    """Every method of a disposed object raises RuntimeError; a second Dispose does nothing."""
    kez = kez_module()
    calendar = kez.MCalendar("", "USD", US_2025)
    handle = calendar.getHandler()
    calendar.Dispose()
    counter = kez.MDayCounter(0)
    counter.Dispose()
    refused = []
    for obj, calls in [
        (calendar, [("AddBusinessDays", ["2025-01-17", 1]), ("AddPeriod", ["2025-01-15", "1M"]),
                    ("Adjust", ["2025-07-04", 0]), ("FXODeliveryDate", ["2025-01-15", ""]),
                    ("FXOExpiryDate", ["2025-01-15"]), ("FXODeliveryDateFromTenor", ["2025-01-15", "1M"]),
                    ("FXOExpiryDateFromTenor", ["2025-01-15", "1M"]), ("ValueDate", ["2025-01-15"]),
                    ("IsBusinessDay", ["2025-01-15", ""]), ("GetCalendarCodeCount", []), ("GetCalendarCodes", []),
                    ("GetHolidayCount", []), ("GetHolidayDates", []), ("GetHolidaysFileText", []),
                    ("LoadHolidaysFromFile", [HOLIDAY_FILE]), ("getHandler", [])]),
        (counter, [("ToString", []), ("YearFraction", ["2025-01-01", "2025-07-01"]),
                   ("YearFraction", [kez.MSchedule(US_2025)]), ("YearFractionToDate", ["2025-01-01", 0.5]),
                   ("getHandler", [])]),
    ]:
        for name, args in calls:
            result = recorder.call(type(obj).__name__ + "." + name, getattr(obj, name), args)
            if not isinstance(result, RuntimeError):
                refused.append(f"{type(obj).__name__}.{name} after Dispose gave {result!r}")
    for obj in (calendar, counter):
        recorder.call("Dispose again", obj.Dispose, [])
    # The handle of the disposed calendar is refused wherever it comes back.
    for name, target, args in [
        ("MSchedule", kez.MSchedule, ["2025-01-15", "2026-01-15", 4, handle, 0, False, False, False, False, True,
                                      True, "", False]),
        ("YearFraction", kez.MDayCounter(0).YearFraction, [handle]),
    ]:
        if not isinstance(recorder.call(name, target, args), RuntimeError):
            refused.append(f"{name} took the handle of a disposed calendar")
    if kez.lockOwner(handle) is not None:
        refused.append("lockOwner gave an owner for a disposed calendar")
    recorder.unexpected += refused
    return {}


def child_exit_while_busy(recorder):
    """The interpreter ends while daemon threads are inside the module and objects are still alive;
    nothing the objects' destructors or the process-wide registries do at exit may crash."""
    kez = kez_module()
    keep = [kez.MCalendar("", "USD", US_2025), kez.MDayCounter(0), kez.MSchedule(US_2025), kez.MCalendar("USD")]
    keep.append(kez.lockOwner(keep[0].getHandler()))
    keep.append(keep[2].getHandler())
    started = threading.Barrier(5)

    def spin():
        calendar = kez.MCalendar("USD,EUR")
        started.wait()
        while True:
            calendar.AddBusinessDays("2025-01-17", 1000)
            kez.MSchedule("2025-01-15", "2035-01-15", 12, calendar, 2, True, False, False, True, True, True, "",
                          False).dates()
            kez.MDayCounter(0).YearFraction(keep[5])

    for _ in range(4):
        threading.Thread(target=spin, daemon=True).start()
    started.wait()
    recorder.calls += 1
    return {}


def child_repeated_codes(recorder):
    """A code text naming one centre 250000 times (1 MiB) answers as the centre named once, and a
    step over the whole date range with it ends well within CALL_LIMIT."""
    kez = kez_module()
    calendar = kez.MCalendar("", "USD", US_2025)
    codes = ",".join(["USD"] * 250000)
    answers = {}
    for name, call in [
        ("AddBusinessDays", lambda: calendar.AddBusinessDays("1901-01-01", 2**31 - 1, codes)),
        ("AddBusinessDays back", lambda: calendar.AddBusinessDays("2199-12-31", -(2**31), codes)),
        ("AddBusinessDays 1", lambda: calendar.AddBusinessDays("2025-01-17", 1, codes)),
        ("GetHolidayCount", lambda: calendar.GetHolidayCount(codes)),
        ("IsBusinessDay", lambda: calendar.IsBusinessDay("2025-07-04", codes)),
        ("Adjust", lambda: calendar.Adjust("2025-07-04", 0, codes)),
    ]:
        result = recorder.call(name, call, [])
        answers[name] = type(result).__name__ if isinstance(result, BaseException) else result
    return {"answers": answers}


def child_many_centres(recorder):
    """10000 centres given as JSON (3 MB), each with 20 of the days 1 to 28 January 2025, are set
    well within CALL_LIMIT; the non-USD union is those 28 days."""
    kez = kez_module()
    n = 10000
    codes = json.dumps(["C%05d" % i for i in range(n)])
    rows = json.dumps([["2025/01/%02d" % (1 + (i + k) % 28) for k in range(20)] for i in range(n)])
    calendar = recorder.call("MCalendar", kez.MCalendar, [codes, rows, False])
    answers = {}
    for name, call in [
        ("GetCalendarCodeCount", lambda: calendar.GetCalendarCodeCount()),  # with Added and NONUSD
        ("NONUSD", lambda: calendar.GetHolidayCount("NONUSD")),
        ("C00027", lambda: calendar.GetHolidayCount("C00027")),
        ("IsBusinessDay", lambda: calendar.IsBusinessDay("2025-01-29", "NONUSD")),  # a Wednesday
    ]:
        result = recorder.call(name, call, [])
        answers[name] = type(result).__name__ if isinstance(result, BaseException) else result
    return {"answers": answers}


def child_main():
    scenario, progress_path = sys.argv[1], sys.argv[2]
    faulthandler.enable()
    limit_memory()
    # A FIFO without a writer blocks whoever opens it: no path argument may open one.
    fifo = os.path.join(os.path.dirname(progress_path), "fifo")
    if hasattr(os, "mkfifo") and not os.path.exists(fifo):
        os.mkfifo(fifo)
        KINDS["path"].append(fifo)
    recorder = Recorder(progress_path)
    if scenario == "threads":
        extra = child_threads(recorder)
    elif scenario == "after dispose":
        extra = child_after_dispose(recorder)
    elif scenario == "exit while busy":
        extra = child_exit_while_busy(recorder)
    elif scenario == "repeated codes":
        extra = child_repeated_codes(recorder)
    elif scenario == "many centres":
        extra = child_many_centres(recorder)
    else:
        extra = child_fuzz(recorder, scenario)
    recorder.report(extra)


# ----------------------------------------------------------------------------- the parent's side

def run_child(scenario, tmp_path, env=None):
    progress = tmp_path / "call-in-progress.txt"
    code = f"import sys; sys.path.insert(0, {HERE!r}); import test_robustness; test_robustness.child_main()"
    child_env = dict(os.environ)
    child_env["KEZ_HOLIDAYS_PATH"] = HOLIDAY_FILE
    child_env.update(env or {})
    try:
        done = subprocess.run([sys.executable, "-c", code, scenario, str(progress)], capture_output=True, text=True,
                              timeout=CHILD_LIMIT, env=child_env, cwd=ROOT)
    except subprocess.TimeoutExpired:
        pytest.fail(f"{scenario}: the child hung; call in progress: {read(progress)}")
    if done.returncode != 0:
        pytest.fail(f"{scenario}: the child ended with {done.returncode}; call in progress: {read(progress)}\n"
                    f"{done.stderr[-3000:]}")
    return json.loads(done.stdout.strip().splitlines()[-1])


def read(path):
    try:
        return path.read_text(errors="replace")[:500]
    except OSError:
        return "(none)"


def assert_answers_intact(report):
    before, after = report["before"], report["after"]
    assert after == before
    for key, expected in CANONICAL.items():
        if expected is None:
            continue
        if isinstance(expected, float):
            assert after[key] == pytest.approx(expected, abs=1e-15), key
        else:
            assert after[key] == expected, key


GROUPS = ["MDateFuntion", "MCalendar construction", "MCalendar", "MDayCounter", "MSchedule", "module functions",
          "JSON helpers"]


@pytest.mark.parametrize("group", GROUPS)
def test_hostile_arguments_return_or_raise(group, tmp_path):
    if group == "JSON helpers":
        pytest.importorskip("kez_testhooks")
    report = run_child(group, tmp_path)
    assert report["unexpected"] == []
    assert report["calls"] > 100
    assert_answers_intact(report)


def test_many_threads_at_once(tmp_path):
    report = run_child("threads", tmp_path)
    assert report["unexpected"] == []
    assert_answers_intact(report)


def test_exit_while_threads_are_inside_the_module(tmp_path):
    report = run_child("exit while busy", tmp_path)
    assert report["unexpected"] == []


# Every day stepped over was tested against the centre's list once per repetition of its code, and
# the holidays of a repeated centre were copied once per repetition (650 MB for this text).
def test_a_centre_named_many_times_counts_once(tmp_path):
    report = run_child("repeated codes", tmp_path)
    assert report["unexpected"] == []
    assert report["answers"] == {
        "AddBusinessDays": "RuntimeError",  # past 2199-12-31
        "AddBusinessDays back": "RuntimeError",  # before 1901-01-01
        "AddBusinessDays 1": "2025-01-21",
        "GetHolidayCount": 4,
        "IsBusinessDay": False,
        "Adjust": "2025-07-07",
    }


# Each centre set rebuilt the non-USD union of all centres so far: the square of the holidays given.
def test_many_centres_are_set_in_one_pass(tmp_path):
    report = run_child("many centres", tmp_path)
    assert report["unexpected"] == []
    assert report["answers"] == {"GetCalendarCodeCount": 10002, "NONUSD": 28, "C00027": 20, "IsBusinessDay": True}


def test_calls_after_dispose_are_refused(tmp_path):
    report = run_child("after dispose", tmp_path)
    assert report["unexpected"] == []


# ----------------------------------------------------------------------------- answers from no input

# The empty text reads as the null date, serial 0. Date arithmetic counts days from it as from any
# date, so 0 + 45672 days would come out as 2025-01-15: a plausible date made from no date. Such
# results are refused; where the arithmetic refuses the null date by itself, its error stays.
@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda c, d: c.AddPeriod("", "45672D"), "MCalendar::AddPeriod: the date is empty"),
        (lambda c, d: c.AddPeriod("", "6525W", 5, False, False, ""), "MCalendar::AddPeriod: the date is empty"),
        (lambda c, d: c.FXOExpiryDateFromTenor("", "45672D", "2025-01-17"),
         "MCalendar::FXOExpiryDateFromTenor: the reference date is empty"),
        (lambda c, d: c.FXODeliveryDateFromTenor("", "1M", "2025-01-17"),
         "MCalendar::FXODeliveryDateFromTenor: the reference date is empty"),
        (lambda c, d: d.YearFractionToDate("", 124.0), "MDayCounter::YearFractionToDate: the start date is empty"),
        (lambda c, d: d.YearFractionToDate("", 0.0), "MDayCounter::YearFractionToDate: the start date is empty"),
    ],
)
def test_no_date_is_counted_from_the_null_date(call, expected):
    import kez

    calendar = kez.MCalendar("", "USD", US_2025)
    with pytest.raises(ValueError) as info:
        call(calendar, kez.MDayCounter(0))
    assert str(info.value) == expected
    calendar.Dispose()


def test_the_arithmetic_keeps_its_own_error_for_the_null_date():
    import kez

    calendar = kez.MCalendar("", "USD", US_2025)
    with pytest.raises(RuntimeError) as info:
        calendar.AddPeriod("", "TODAY")
    assert str(info.value) == "Can't adjust a null date"
    calendar.Dispose()


# ----------------------------------------------------------------------------- queries change nothing

# The spot-date rules add an empty "USD" (or "NONUSD") entry to a calendar that lacks one. Kept, the
# new entry raised the centre count that the one-day CAD lag depends on: the same query answered
# differently the second time, and the calendar's codes grew. Every answer below is the one the
# calendar gives when first asked, and its codes stay as built.
# 2025-01-15 is a Wednesday; 2025-07-03 a Thursday before the US holiday of Friday 4 July.
@pytest.mark.parametrize(
    "make, codes, call, expected",
    [
        # Two centres, CAD among them: one-day lag, to Thursday.
        (lambda k: k.MCalendar('["CAD","EUR"]', "[[],[]]", False), "Added,CAD,EUR,NONUSD",
         lambda c: c.ValueDate("2025-01-15", True, "CAD"), "2025-01-16"),
        (lambda k: k.MCalendar('["CAD","EUR"]', "[[],[]]", False), "Added,CAD,EUR,NONUSD",
         lambda c: c.ValueDate("2025-01-15", True, ""), "2025-01-16"),
        (lambda k: k.MCalendar('["CAD","EUR"]', "[[],[]]", False), "Added,CAD,EUR,NONUSD",
         lambda c: c.FXODeliveryDate("2025-01-15", ""), "2025-01-16"),
        # The first weekday after the trade date is a US holiday: two days counted on the non-US
        # centres, which hold no holidays here: Friday 4 and Monday 7 July.
        (lambda k: k.MCalendar("", "USD", US_2025), "Added,USD",
         lambda c: c.ValueDate("2025-07-03", True, ""), "2025-07-07"),
    ],
    ids=["CAD spot", "spot over all centres", "FX delivery", "spot over a US holiday"],
)
def test_queries_leave_the_calendar_as_they_found_it(make, codes, call, expected):
    import kez

    calendar = make(kez)
    assert [call(calendar) for _ in range(3)] == [expected] * 3
    assert calendar.GetCalendarCodes() == codes
    calendar.Dispose()
