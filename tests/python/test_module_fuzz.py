"""Hostile input to every public class, overload and module function of `kez`.

The signatures come from the module itself (SWIG's autodoc text), so a class or method added later is
fuzzed without being listed here. Each overload gets a base call (argument values guessed from the
C++ type and the argument's name, defaults where the signature gives them); then every argument in
turn takes the hostile values of its kind, the others staying at the base; then arguments are mixed
at random from one fixed seed. Objects that were disposed, handles of objects that are gone, handles
of the wrong class and plain numbers stand in for every handle and object argument.

Every call must return or raise one of the exceptions the boundary maps to; none may crash the
interpreter or hang. A float argument that is NaN must not come back as a finite result from a
method that reads it (NaN in gives NaN or an error out). The calls run in a child interpreter, which
writes the call in progress to a file first, so that a crash or a hang names it.
"""
import faulthandler
import gc
import json
import math
import os
import random
import re
import subprocess
import sys
import time

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = int(os.environ.get("KEZ_FUZZ_SEED", "20261217"))
RANDOM_CALLS = int(os.environ.get("KEZ_FUZZ_RANDOM", "25"))  # random mixes per overload
PROBES = int(os.environ.get("KEZ_FUZZ_PROBES", "40"))  # objects built from hostile input queried per recipe
ALLOWED = (TypeError, ValueError, RuntimeError, IndexError, OverflowError)
# The sanitizers slow every call several times over (ThreadSanitizer most: there the swaption cube's
# answer for the longest lists alone took past half a minute, with no race); their runs get more time
# before the calls to one overload count as a hang, and the child more time in all.
SANITIZED = any(name in os.environ.get("LD_PRELOAD", "") for name in ("asan", "tsan"))
# Seconds all calls to one overload may take before the child counts it as a hang. The grid-priced
# Greeks of the accrual products take up to a quarter of a second a call on hostile input, so one
# overload's 65 calls need about 16 s on a quiet core: the limit leaves room for a loaded machine.
CALL_LIMIT = 60.0 * (6 if SANITIZED else 1)
CHILD_LIMIT = 600 * (3 if SANITIZED else 1)
KIB = 1 << 10
REF = "2025-01-15"

DATES = ["", "1901-01-01", "2199-12-31", "1900-12-31", "2200-01-01", "1900-01-01", "9999-12-31", "2025-02-29",
         "2025-13-01", "0000-00-00", "2025-01-15\x00x", "\ud800", "-1", "45672", "2025/01/15", "20250115", "1Y",
         "7" * (64 * KIB)]
TENORS = ["", "0D", "-1Y", "-3M", "0Y", "1000Y", "2147483647D", "-2147483648D", "99999999999Y", "ON", "TN", "1X",
          "1.5M", "M", "2025-01-15", "\x00", "7" * (64 * KIB)]
JSONS = ["", "[]", "[1,2", '{"a":1}', "[[[]]]", "[null]", "[1e999,-1e999]", '["x"]', "[NaN]", "[-1,-2]",
         "[0,0,0]", '["-1Y","0D"]', '["2199-12-31","1901-01-01"]', '["2200-01-01"]', "[[null,1],[2]]",
         "[" + ",".join(["0.02"] * 20000) + "]", "[" + ",".join(['"1Y"'] * 5000) + "]",
         '["' + "7" * (64 * KIB) + '"]', "[" * 100000, "[" * 1000 + "]" * 1000, "\ud800"]
TEXTS = ["", " ", "\x00", "\ud800", "NaN", "%s%n", "x" * (256 * KIB), "USD/CNY", "/", "NOPE", "SOFR", "SHIBOR3M"]
WRONG = [None, 1.5, b"x", [], {}, object(), 3j]
INTS = [0, 1, -1, 2, 3, 4, 12, 366, 367, 2**31 - 1, 2**31, -(2**31), -(2**31) - 1, 2**63, 2**64, -(2**63) - 1, True]
NAN = float("nan")
BOND_MATURITIES = '["2026-01-15","2027-01-15"]'
CREDIT_QUOTES = json.dumps({f"{k}Y": 100.0 for k in range(1, 6)})
DOUBLES = [0.0, -0.0, -1.0, 5e-324, 1e-300, 1e308, -1e308, NAN, float("inf"), float("-inf"), 1e6, -1e6, 2.0**63]
BOOLS = [True, False, 0, 1, 2, -1]

# A NaN in these constructor positions asks for a default, by design, or is an input the probed
# values do not read (the same-day time of an option with time left; a barrier's second amount, lower
# barrier and smile inputs under the closed form; a cash digital's second level and further numbers).
NAN_MEANS_DEFAULT = {("MBlack76Swaption (recipe)", 6), ("MVanillaOption (recipe)", 16),
                     *(("MVanillaBarriers (recipe)", k) for k in (13, 16, 17, 18, 19)),
                     *(("MDigitalOption (recipe)", k) for k in (15, 16, 17))}

SIGNATURE = re.compile(r"^\s*(\w+)\((.*)\) -> (.*)$")


# ----------------------------------------------------------------------------- signatures

def overloads(function):
    """(argument list, return type) for each overload in the autodoc text; an argument is
    (C++ type, name, default text or None), without `self`."""
    found = []
    for line in (function.__doc__ or "").splitlines():
        match = SIGNATURE.match(line)
        if not match:
            continue
        args = []
        for part in filter(None, (p.strip() for p in split_args(match.group(2)))):
            default = None
            if "=" in part:
                part, default = (s.strip() for s in part.split("=", 1))
            ctype, _, name = part.rpartition(" ")
            if name != "self":
                args.append((ctype.strip(), name, default))
        found.append((args, match.group(3).strip()))
    return found


def split_args(text):
    depth, start, parts = 0, 0, []
    for i, ch in enumerate(text):
        if ch in "<(":
            depth += 1
        elif ch in ">)":
            depth -= 1
        elif ch == "," and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    parts.append(text[start:])
    return parts


def value_kind(value):
    """The C++ type a known-good argument stands for, in the form the signatures give it."""
    if isinstance(value, bool):
        return "bool"
    if isinstance(value, int):
        return "int"
    if isinstance(value, float):
        return "double"
    if isinstance(value, str):
        return "std::string const &"
    if value is None or type(value).__name__ == "SwigPyObject":
        return "void *"
    return type(value).__name__


def name_for(value):
    """An argument name that kind_of reads as the kind of this known-good value."""
    if not isinstance(value, str):
        return "value"
    if value == "" or value[:1] in "[{":
        return "json"
    if re.fullmatch(r"\d{4}[-/]\d\d[-/]\d\d", value):
        return "date"
    if re.fullmatch(r"\d+[DWMY]", value):
        return "tenor"
    return "text"


def kind_of(ctype, name):
    low = name.lower()
    if ctype == "double":
        return "double"
    if ctype == "bool":
        return "bool"
    if ctype in ("int", "unsigned int", "long", "unsigned long", "size_t", "long long"):
        return "int"
    if ctype == "void *":
        return "handle"
    if ctype.startswith("std::string") or ctype.startswith("char const"):
        if low.endswith("json") or low.endswith("s") and not low.endswith("ss") or low in ("data", "labels"):
            return "json"
        if "tenor" in low or low in ("startlag", "fixinglag", "caplettenor", "maturity"):
            return "tenor"
        if "date" in low or low in ("start", "end", "expiry", "horizon", "t", "d1", "d2", "d3"):
            return "date"
        return "text"
    return "object"


# ----------------------------------------------------------------------------- the child

def child(progress_path):
    import kez

    faulthandler.enable()
    rng = random.Random(SEED)
    progress = open(progress_path, "w")
    state = {"calls": 0, "unexpected": [], "nan_finite": [], "base_refused": []}

    timing = {}

    def call(label, target, args):
        started = time.monotonic()
        progress.seek(0)
        progress.write(label + "(" + ", ".join(repr(a)[:80] for a in args) + ")")
        progress.truncate()
        progress.flush()
        try:
            return target(*args)
        except ALLOWED as error:
            return error
        except BaseException as error:  # noqa: B902 - anything else is the finding
            state["unexpected"].append(f"{label}: {type(error).__name__}: {str(error)[:200]}")
            return error
        finally:
            state["calls"] += 1
            timing[label] = timing.get(label, 0.0) + time.monotonic() - started

    state["outlive"] = dependants_outlive(kez, call)

    # The market the base calls run on.
    cal = kez.MCalendar("", "CNY", '["2025/01/01","2025/10/01"]')
    usd_cal = kez.MCalendar("", "USD", "[]")
    curve = kez.MYieldCurve(REF, '["1Y","5Y","10Y","30Y"]', "[0.02,0.022,0.025,0.03]", 2, cal, 1, "")
    other = kez.MYieldCurve(REF, '["1Y","5Y","10Y"]', "[0.04,0.04,0.04]", 2, cal, 1, "")
    convention = kez.MRateConvention("SHIBOR3M")
    swap_curve = kez.MSwapCurve(REF, 0, 2, 1, 1, 1, cal, 0, json.dumps(["2025-01-17"] * 4),
                                '["2026-01-17","2027-01-17","2030-01-17","2035-01-17"]', "[0.02,0.022,0.025,0.03]",
                                "[4,4,4,4]", "[4,4,4,4]", "", "")
    sh = swap_curve.getHandler()
    swap = kez.MVanillaSwap(REF, "2025-01-17", "5Y", -1, convention.getHandler(), 0.025, 1e6, -1, -1, sh, sh, sh,
                            cal.getHandler(), False)
    points = kez.MFXForwardPointsCurve(REF, '["1M","1Y","5Y"]', "[-100,-1000,-5000]", 7.1, 2, cal.getHandler(),
                                       "USD/CNY")
    parametric = kez.MParametricCurve(REF, '["2026/01/15","2030/01/15","2035/01/15","2045/01/15"]',
                                      "[0.02,0.025,0.028,0.03]", 1, 1)
    strip = kez.MCapVolStripping(REF, "2D", "2D", "3M", "[0.02,0.03,0.04]", '["1Y","2Y","5Y","10Y"]',
                                 json.dumps([[0.2] * 4] * 3), curve.getHandler(), curve.getHandler(),
                                 cal.getHandler(), 1, 0, 0, 0, 2, 0, 0)
    cap = kez.MCapFloor(1, REF, REF, "2Y", 4, 0.03, 0, False, curve, strip.getHandler(), 0, 1, 1e6, cal)
    caplet = kez.MCapletFloorlet(cap.GetCaplet(2))
    labels = json.dumps([f"{e} X {m}" for e in ("1Y", "2Y", "5Y") for m in ("2Y", "5Y", "10Y")])
    cube = kez.MSwaptionCube(REF, labels, "[-100,-50,0,50,100]", json.dumps([[22, 21, 20, 20.5, 21.5]] * 9),
                             '["1Y","2Y","5Y"]', '["2Y","5Y","10Y"]', json.dumps([[18] * 3] * 3), True, 0, 2, 1,
                             cal.getHandler(), 1, 4, 4, curve.getHandler())
    # Expiring before the swap it delivers starts (2025-01-17).
    option = kez.MBlack76Swaption(swap, "2025-01-16", 0.25, REF, 0, -1, 0.03, 0, 1e6, swap_curve, swap_curve)
    c = convention.getHandler()
    h = curve.getHandler()
    basis = kez.MBasisSwap(REF, "2025-01-17", "5Y", c, c, h, h, h, h, cal.getHandler(), 1e6, 0.001, 0.0, -1)
    fixed_leg = kez.MCurrencySwapLeg(0.03, "SOFR", other.getHandler(), cal.getHandler(), 4)
    float_leg = kez.MCurrencySwapLeg("SHIBOR3M", h, h, cal.getHandler())
    xccy = kez.MXCurrencySwap(REF, "2025-01-17", "2030-01-17", 1e6, fixed_leg, float_leg, 1, 7.1, True, True)
    calibration = kez.MCalibrationSet()
    builders = [
        kez.MDiroCurveData(2, 0, REF, '["3M","6M"]', "[0.03,0.031]", "", "", usd_cal.getHandler()),
        kez.MDiroFutureCurveData(1, 0, '["2025/03/19","2025/06/18"]', '["2025/06/18","2025/09/17"]',
                                 "[96.5,96.6]", "[0,0]", "", ""),
        kez.MFRACurveData(REF, '["1m-4m","3m-6m"]', "[0.03,0.031]", 0, "[]", "[]", usd_cal),
        kez.MOvernightRateCurveData(1, REF, '["1D","1W"]', "[0.04,0.041]", "", "", usd_cal),
        kez.MVanillaSwapCurveData(0, REF, 2, '["2Y","5Y"]', usd_cal.getHandler(), 2, 1, "[0.03,0.035]", 4, 4, 1, 1),
    ]
    schedule = kez.MSchedule("2025-01-15", "2030-01-15", 4, cal, 2, False, False, False, False, True, True, "", False)
    day_counter = kez.MDayCounter(1)
    dates = kez.MDateFuntion()
    bond_curve = kez.MBondCurve(REF, 0, 0, 6, BOND_MATURITIES, "[1,1]", "[0.025,0.03]", "[0.028,0.032]", True, "[]",
                                "[]", cal)
    bond_data = kez.MFixedRateBondCurveData(REF, BOND_MATURITIES, "[1,1]", "[0.025,0.03]", "[0.028,0.032]", 6, True,
                                            "[]", "[]", cal)
    spread_curve = kez.MBondSpreadCurve(curve.getHandler(), REF, bond_curve.getHandler())
    credit = kez.MCreditCurve(REF, CREDIT_QUOTES, curve, 0.4, 3, 2)
    bond = kez.MBond(REF, "2027-01-15", 1, 0.03, 3, REF, 100.0, 1)
    fx_products = [
        kez.MFXForward(1.10, 1.00, 0.03, 0.01, 0.0, 0.5, 0.5, 2),
        kez.EMFXForward(7.10, 250, 7.0, REF, "2025-07-15", 1, 1e6, None, 1, 0.02, 0.04, "USD/CNY"),
        kez.MFXSwap(7.00, 350, 0, 0, REF, "2025-01-17", "2025-07-17", 1, 1e6, None, 0),
        kez.MFXNDF(REF, "2025-07-15", "2025-07-17", 7.0, 1e6, True, "USDCNY"),
        kez.MFXForwardOutright(7.0, 1e6, REF, "2025-01-17", "2025-07-17", "USD/CNY"),
        kez.MHistVols("px", "2025-01-02", '["2025-01-02","2025-01-03","2025-01-06","2025-01-07","2025-01-08"]',
                      "[100,102,101,103,104]", 3, 0, 1, 252.0, 0.0, 0, 1),
        kez.MTargetRedemptionForward(100, 98, 5, 2, -1, "[0.1,0.2,0.3]", "[0.1,0.2,0.3]", "[0,0,0]", "[0,0,0]",
                                     "[0.1,0.1,0.1]", 0, 1.0, 0),
        kez.MAsianOption(0, REF, 100, 100, REF, "2026-01-15", "2026-01-15", 100, 0.03, 0.01, 0.2, REF, 12,
                         cal.getHandler(), 1, 1, 0, 13, 1, 1.0, 20, 200),
        kez.MSnowBall("2025-01-02", "2026-01-02", 100, 1, 80, 12, "2025-02-02", 1.0, 105, 0.2, 12, "2025-02-02", 0.1,
                      0.2, 0.03, 0.0, 1e6, cal.getHandler(), 0, False, False, False, 1, 64),
        kez.MAdjustmentTable(),
        kez.MVanillaOption(0, 100, 0.2, 1, 1, 0.05, 0.02, 100, 1, 1e6),
        kez.MVanillaBarriers(0, 3, REF, 100, 1, "2026-01-15", "2026-01-15", 90, 95, 0.05, 0.02, 0.2, 1e6, 0.0, 1, 0,
                             0.0, 0.0, 0.0, 0.5826, True, cal.getHandler(), 1, REF, 1000),
        kez.MDigitalOption(REF, 1, 1, 100, 100, 0.2, "2026-01-15", "2026-01-15", 0.05, 0.02, REF, 1e6,
                           cal.getHandler(), 1, 1, 0, 0, 0),
        kez.MDoubleDigitalOption(REF, REF, "2026-01-15", "2026-01-15", 90, 110, 0, 1, 100, 0.2, 0.05, 0.02),
        kez.MSingleCumulative(REF, 102, 1, 100, 0.15, "2025-04-15", "2025-04-15", 0.03, 0.01, "", 1, 1,
                              cal.getHandler(), 1, 2, 0, 0),
        kez.MDoubleCumulative(95, 105, 0.25, 0.25, 1, 100, 0.15, 0.03, 0.01, 1, 1, 1, 2, 0, 0),
    ]
    zoo = [cal, usd_cal, curve, other, convention, swap_curve, swap, points, parametric, strip, cap, caplet, cube,
           option, basis, fixed_leg, float_leg, xccy, calibration, *builders, schedule, day_counter, dates,
           bond_curve, bond_data, spread_curve, credit, bond, *fx_products]

    # Handles and objects of things that are gone, and objects disposed of.
    gone = []
    for make in (lambda: kez.MYieldCurve(REF, '["1Y"]', "[0.02]", 2, cal, 1, ""), lambda: kez.MCalendar("CNY"),
                 lambda: kez.MRateConvention("SOFR"), lambda: kez.MCapletFloorlet(cap.GetCaplet(1)),
                 lambda: kez.MCurrencySwapLeg(0.03, "SOFR", h, cal.getHandler(), 4)):
        obj = make()
        gone.append(obj.getHandler())
        del obj
    gc.collect()
    disposed = [kez.MYieldCurve(REF, '["1Y"]', "[0.02]", 2, cal, 1, ""), kez.MCalendar("", "USD", "[]"),
                kez.MDayCounter(0)]
    disposed_handles = [d.getHandler() for d in disposed]
    for d in disposed:
        d.Dispose()
    empty_objects = [kez.MYieldCurve(), kez.MFXForwardPointsCurve(), kez.MRateConvention(), kez.MSchedule()]
    handles = [None, 0, -1, 12345, 2**64, "0x1234", *gone, *disposed_handles, *disposed, *empty_objects[:2],
               *(o.getHandler() for o in zoo if hasattr(o, "getHandler"))]
    objects = [None, 0, "x", *disposed, *empty_objects, *zoo]

    by_class = {type(o).__name__: o for o in zoo}
    handle_for = [("capvol", strip), ("stripping", strip), ("capfloor", cap), ("caplet", caplet),
                  ("calibration", calibration), ("points", points), ("fxforward", points), ("collateral", points),
                  ("leg1", fixed_leg), ("leg2", float_leg), ("baseleg", fixed_leg), ("termleg", float_leg),
                  ("swap", swap), ("conv", convention), ("calendar", cal), ("curve", curve),
                  ("owner", cal)]

    def base_value(ctype, name, default):
        kind = kind_of(ctype, name)
        low = name.lower()
        if default is not None and kind in ("double", "int", "bool"):
            return {"True": True, "False": False}.get(default, None) if kind == "bool" else \
                (float(default) if kind == "double" else int(default))
        if default is not None and kind in ("text", "json", "date", "tenor") and default.startswith('"'):
            return json.loads(default)
        if kind == "double":
            return 1e6 if "notional" in low else 7.1 if ("spot" in low or "fx" in low) else \
                0.2 if "vol" in low else 96.0 if "price" in low else 0.03
        if kind == "int":
            return -1 if "payreceive" in low or "direction" in low else 4 if "frequen" in low else 1
        if kind == "bool":
            return False
        if kind == "date":
            if any(key in low for key in ("reference", "settlement", "tenorbase", "first", "value")):
                return REF
            return "2025-01-17" if "start" in low else "2027-06-15"
        if kind == "tenor":
            return "2Y"
        if kind == "json":
            if "date" in low:
                return '["2026-01-15","2028-01-15"]'
            if "tenor" in low or "maturities" in low or "terms" in low:
                return '["1Y","2Y","5Y"]'
            return "[0.02,0.03]"
        if kind == "text":
            return "SHIBOR3M" if "convention" in low or "name" in low else "USD/CNY" if "pair" in low else \
                "CNY" if "code" in low else "x"
        if kind == "handle":
            for key, obj in handle_for:
                if key in low:
                    return obj.getHandler()
            return h
        cls = ctype.split("::")[-1].replace(" const &", "").replace(" &", "").replace(" *", "").strip()
        if cls in by_class:
            return by_class[cls]
        if cls == "YieldCurveSharedPtr":
            return kez.CreateYieldCurveSharedPtr(curve)
        return None

    def hostile(kind):
        values = {"date": DATES, "tenor": TENORS, "json": JSONS, "text": TEXTS + DATES[:4], "int": INTS,
                  "double": DOUBLES, "bool": BOOLS, "handle": handles, "object": objects}[kind]
        return list(values) + (WRONG if kind not in ("handle", "object") else [])

    def check_nan(label, args, signature, result, position):
        # A method that reads a float and answers a finite float for NaN pretends NaN was a number.
        if isinstance(result, float) and math.isfinite(result) and signature[position][0] == "double":
            state["nan_finite"].append(f"{label} arg {signature[position][1]}: {result!r}")

    def fuzz(label, target, signature):
        # Arming the watchdog costs a thread hand-over; once per overload keeps the run short.
        faulthandler.dump_traceback_later(CALL_LIMIT, exit=True)
        try:
            fuzz_overload(label, target, signature)
        finally:
            faulthandler.cancel_dump_traceback_later()

    probed = {}
    probe_rng = random.Random(SEED + 1)

    def probe(label, obj):
        # An object built from odd but accepted input answers every query with a value or an error.
        if type(obj).__module__ != "kez" or probed.get(label, 0) >= PROBES or probe_rng.random() > 0.4:
            return
        probed[label] = probed.get(label, 0) + 1
        for method in sorted(m for m in vars(type(obj)) if not m.startswith("_")):
            if method in ("Dispose", "LoadHolidaysFromFile", "assignFromSharedPtr"):
                continue
            for signature, _ in overloads(getattr(type(obj), method))[:1]:
                call(f"{label} built, then .{method}", getattr(obj, method), [base_value(*a) for a in signature])

    def value_of(label, obj, name, position):
        # The value of a thing built from a NaN must not be a finite number. A leg template (no dates
        # yet) is worth nothing whatever its rate, and a NaN strike stands for the swap's fixed rate.
        if (label, position) in NAN_MEANS_DEFAULT or (hasattr(obj, "isFullLeg") and not obj.isFullLeg()):
            return
        for method in ("NPV", "Price"):
            if hasattr(obj, method):
                answer = call(f"{label} built with NaN, then .{method}", getattr(obj, method), [])
                if isinstance(answer, float) and math.isfinite(answer):
                    state["nan_finite"].append(f"{label} arg {position}: {method} {answer!r}")
                return

    def fuzz_overload(label, target, signature, base=None):
        if base is None:
            # A maturity is a tenor to some methods and a date to others: the first base that is
            # accepted is the one the hostile values replace arguments of.
            base = [base_value(*arg) for arg in signature]
            base_result = call(label, target, base)
            if isinstance(base_result, BaseException):
                other_base = [("2027-06-15" if kind_of(t, n) == "tenor" else "2Y" if kind_of(t, n) == "date" else b)
                              for (t, n, _), b in zip(signature, base)]
                if other_base != base and not isinstance(call(label, target, other_base), BaseException):
                    base = other_base
                    base_result = None
        else:
            base_result = call(label, target, base)
        if isinstance(base_result, BaseException):
            state["base_refused"].append(f"{label}: {str(base_result)[:150]}")
        for position, arg in enumerate(signature):
            for value in hostile(kind_of(arg[0], arg[1])):
                args = list(base)
                args[position] = value
                result = call(label, target, args)
                if label.endswith("(recipe)"):
                    probe(label, result)
                    if isinstance(value, float) and math.isnan(value) and type(result).__module__ == "kez":
                        value_of(label, result, signature[position][1], position)
                if isinstance(value, float) and math.isnan(value) and not isinstance(base_result, BaseException):
                    check_nan(label, args, signature, result, position)
        for _ in range(RANDOM_CALLS if signature else 0):
            args = [rng.choice(hostile(kind_of(t, n))) if rng.random() < 0.5 else b
                    for (t, n, _), b in zip(signature, base)]
            call(label + " (mixed)", target, args)
        call(label, target, base + ["extra"])

    # Constructor calls known to build: their hostile variants reach past the first checks.
    ch, uh, sth = cal.getHandler(), usd_cal.getHandler(), strip.getHandler()
    built_set = kez.MCalibrationSet()
    built_set.addData(kez.MVanillaSwapCurveData(1, REF, "2025/01/17", '["2027/01/17","2030/01/17"]', "[4,4]",
                                                "[0.03,0.035]", 1, 1, "", "", uh, 2))
    built_set.addEnd()
    recipes = [
        ("MYieldCurve", kez.MYieldCurve, [REF, '["1Y","5Y","10Y"]', "[0.02,0.025,0.03]", 2, cal, 1, ""]),
        ("MYieldCurve", kez.MYieldCurve, [REF, '["2026-01-15","2030-01-15"]', "[0.02,0.03]", 366, 1, 2]),
        ("MYieldCurve", kez.MYieldCurve, [points.getHandler(), h, False, ch]),
        ("MSwapCurve", kez.MSwapCurve, [REF, built_set, 0, 2, 1]),
        ("MSwapCurve", kez.MSwapCurve, [REF, 0, 2, 1, 1, 1, cal, 0, json.dumps(["2025-01-17"] * 2),
                                        '["2026-01-17","2030-01-17"]', "[0.02,0.025]", "[4,4]", "[4,4]", "", ""]),
        ("MFXForwardPointsCurve", kez.MFXForwardPointsCurve,
         [REF, '["1M","1Y","5Y"]', "[-100,-1000,-5000]", 7.1, 2, ch, "USD/CNY"]),
        ("MParametricCurve", kez.MParametricCurve,
         [REF, '["2026/01/15","2030/01/15","2035/01/15","2045/01/15"]', "[0.02,0.025,0.028,0.03]", 1, 1]),
        ("MCapVolStripping", kez.MCapVolStripping,
         [REF, "2D", "2D", "3M", "[0.02,0.03,0.04]", '["1Y","2Y","5Y","10Y"]', json.dumps([[0.2] * 4] * 3), h, h, ch,
          1, 0, 0, 0, 2, 0, 0]),
        ("MCapFloor", kez.MCapFloor, [1, REF, REF, "2Y", 4, 0.03, 0, False, curve, sth, 0, 1, 1e6, cal]),
        ("MCapFloor", kez.MCapFloor, [REF, REF, "2027-01-15", 1, 4, 0.03, 0, False, h, sth, 0, 1, 1e6, ch]),
        ("MCapletFloorlet", kez.MCapletFloorlet,
         [REF, h, 1, 0.03, 0.2, "2025-04-15", "2025-07-15", False, False, 1, 1e6]),
        ("MSwaptionCube", kez.MSwaptionCube,
         [REF, labels, "[-100,-50,0,50,100]", json.dumps([[22, 21, 20, 20.5, 21.5]] * 9), '["1Y","2Y","5Y"]',
          '["2Y","5Y","10Y"]', json.dumps([[18] * 3] * 3), True, 1, 2, c, ch, h, h, h]),
        ("MVanillaSwap", kez.MVanillaSwap, [REF, "2025-01-17", "5Y", -1, c, 0.025, 1e6, -1, -1, sh, sh, sh, ch,
                                            False]),
        ("MVanillaSwap", kez.MVanillaSwap, [REF, "2025-01-17", "2030-01-17", -1, convention, cal, 0.025, 1e6,
                                            swap_curve, swap_curve, swap_curve]),
        ("MBlack76Swaption", kez.MBlack76Swaption,
         [swap, "2025-01-16", 0.25, REF, 0, -1, 0.03, 0, 1e6, swap_curve, swap_curve]),
        ("MBlack76Swaption", kez.MBlack76Swaption, [swap, "2025-01-16", 0.25, True, -1, REF, 0]),
        ("MBasisSwap", kez.MBasisSwap, [REF, "2025-01-17", "5Y", c, c, h, h, h, h, ch, 1e6, 0.001, 0.0, -1, None,
                                        '["2025-01-15"]', "[0.02]", "", ""]),
        ("MCurrencySwapLeg", kez.MCurrencySwapLeg, [0.03, "SOFR", h, ch, 4, True]),
        ("MCurrencySwapLeg", kez.MCurrencySwapLeg, [REF, "2025-01-17", "2027-01-17", "", 1, 1e6, 0.03, h, h, ch,
                                                    4, 2, 1, 4, 2, 1, False]),
        ("MCurrencySwapLeg", kez.MCurrencySwapLeg, [REF, "2024-11-04", "2026-11-04", "", -1, 1e6, 0.0, 4, 2, 1, ch,
                                                    4, 2, 1, 4, "3M", 2, h, h, ch, True, 1, 1, '["2024-11-01"]',
                                                    "[0.02]", False]),
        ("MCurrencySwapLeg", kez.MCurrencySwapLeg, ["SHIBOR3M", h, h, ch, "", "", -1, 0.001, True, points, True,
                                                    ch]),
        ("MXCurrencySwap", kez.MXCurrencySwap, [REF, "2025-01-17", "2030-01-17", 1e6, fixed_leg, float_leg, 1, 7.1,
                                                True, True, 0.0]),
        ("MXCurrencySwap", kez.MXCurrencySwap, [REF, "2025-01-17", "2030-01-17", "", 1e6, fixed_leg, float_leg, 1,
                                                7.1, points, True, True]),
        ("MDiroCurveData", kez.MDiroCurveData, [2, 0, REF, '["3M","6M"]', "[0.03,0.031]", "[0.001,0]", "[1,1]", uh]),
        ("MDiroFutureCurveData", kez.MDiroFutureCurveData,
         [1, 0, '["2025/03/19","2025/06/18"]', '["2025/06/18","2025/09/17"]', "[96.5,96.6]", "[0,0]", "", ""]),
        ("MFRACurveData", kez.MFRACurveData, [REF, '["1m-4m","3m-6m"]', "[0.03,0.031]", 0, "[]", "[]", usd_cal]),
        ("MOvernightRateCurveData", kez.MOvernightRateCurveData,
         [1, REF, '["1D","1W"]', "[0.04,0.041]", "", "", usd_cal]),
        ("MVanillaSwapCurveData", kez.MVanillaSwapCurveData,
         [1, REF, "2025/01/17", '["2027/01/17","2030/01/17"]', "[4,4]", "[0.03,0.035]", 1, 1, "[0.001,0.002]", "",
          uh, 2, False, 0]),
        ("MVanillaSwapCurveData", kez.MVanillaSwapCurveData, [REF, "SOFR", '["1Y","2Y"]', "[0.04,0.041]", "", "",
                                                              usd_cal]),
        ("MSchedule", kez.MSchedule, ["2025-01-15", "2030-01-15", 4, cal, 2, False, False, False, False, True, True,
                                      "", False]),
        ("MBondCurve", kez.MBondCurve, [REF, 0, 0, 6, BOND_MATURITIES, "[1,1]", "[0.025,0.03]", "[0.028,0.032]", True,
                                        "[]", "[]", cal]),
        ("MBondCurve", kez.MBondCurve, [REF, "[1,2,5]", 0, 2, None, 6, "[]", "[0.97,0.94,0.86]", "[]"]),
        ("MFixedRateBondCurveData", kez.MFixedRateBondCurveData,
         [REF, BOND_MATURITIES, "[1,1]", "[0.025,0.03]", "[0.028,0.032]", 6, True, "[]", "[]", cal]),
        ("MBondSpreadCurve", kez.MBondSpreadCurve, [h, REF, bond_curve.getHandler()]),
        ("MCreditCurve", kez.MCreditCurve, [REF, CREDIT_QUOTES, curve, 0.4, 3, 2]),
        ("MBond", kez.MBond, [REF, "2027-01-15", 1, 0.03, 3, REF, 100.0, 1]),
        ("MVanillaOption", kez.MVanillaOption, [0, REF, 100.0, "2026-01-15", "2026-01-19", 100.0, 0.05, 0.02, 0.2,
                                                REF, 1, 0, 1, 1, 1e6, 1000, 0.0, ch]),
        ("MVanillaBarriers", kez.MVanillaBarriers, [0, 3, REF, 100.0, 1, "2026-01-15", "2026-01-15", 90.0, 95.0, 0.05,
                                                    0.02, 0.2, 1e6, 0.0, 1, 0, 0.0, 0.0, 0.0, 0.5826, True, ch, 1,
                                                    REF, 1000]),
        ("MDigitalOption", kez.MDigitalOption, [REF, 1, 1, 100.0, 100.0, 0.2, "2026-01-15", "2026-01-15", 0.05,
                                                0.02, REF, 1e6, ch, 1, 1, 0.0, 0.0, 0.0]),
        ("MSingleCumulative", kez.MSingleCumulative, [REF, 102.0, 1, 100.0, 0.15, "2025-04-15", "2025-04-15", 0.03,
                                                      0.01, "", 1.0, 1.0, ch, 1, 2, 0, 0]),
    ]
    for label, target, base in recipes:
        signature = [(value_kind(v), name_for(v), None) for v in base]
        faulthandler.dump_traceback_later(CALL_LIMIT, exit=True)
        try:
            if isinstance(call(label + " (recipe)", target, base), BaseException):
                state["unexpected"].append(f"{label}: the recipe {base!r:.200} no longer builds")
            fuzz_overload(label + " (recipe)", target, signature, base)
        finally:
            faulthandler.cancel_dump_traceback_later()

    classes = sorted((n, getattr(kez, n)) for n in dir(kez)
                     if isinstance(getattr(kez, n), type) and not n.startswith(("_", "Swig")))
    live = {type(o): o for o in zoo}
    live.update({kez.MYieldCurve: curve, kez.MCurrencySwapLeg: float_leg})
    for name, cls in classes:
        for signature, _ in overloads(cls.__init__):
            fuzz(name, cls, signature)
        instance = live.get(cls)
        for method in sorted(m for m in vars(cls) if not m.startswith("_") and callable(getattr(cls, m))):
            if method in ("Dispose", "LoadHolidaysFromFile", "assignFromSharedPtr"):
                continue
            for signature, _ in overloads(getattr(cls, method)):
                if instance is not None:
                    fuzz(f"{name}.{method}", getattr(instance, method), signature)
                for dead in disposed + empty_objects:
                    if isinstance(dead, cls):
                        call(f"{name}.{method} (disposed or empty)", getattr(dead, method),
                             [base_value(*arg) for arg in signature])
    for name in sorted(dir(kez)):
        function = getattr(kez, name)
        if name.startswith("_") or isinstance(function, type) or not callable(function) or name in (
                "jniMutex", "registerOwner", "unregisterOwner", "forgetOwner"):
            continue
        for signature, _ in overloads(function):
            fuzz(name, function, signature)
    # The objects the calls ran on still answer as a fresh copy of them does.
    state["intact"] = [curve.ZeroRate("2030-01-15"), swap.NPV(), cap.Price(), xccy.NPV(True), basis.NPV()]
    cal.Dispose()
    usd_cal.Dispose()
    if os.environ.get("KEZ_FUZZ_TIMING"):
        for label, spent in sorted(timing.items(), key=lambda item: -item[1])[:25]:
            print(f"{spent:8.3f} {label}", file=sys.stderr)
        print("\n".join(state["base_refused"]), file=sys.stderr)
    print("\nFUZZ-REPORT " + json.dumps({k: (v[:30] if isinstance(v, list) and k != "intact" else v) for k, v in state.items()
                      if k != "base_refused"}))


def dependants_outlive(kez, call):
    """Objects built on a calendar, curves and conventions answer as before once those are disposed
    of and their Python objects dropped; whether they were copied or shared, nothing may dangle."""
    cal = kez.MCalendar("", "CNY", "[]")
    ch = cal.getHandler()
    curve = kez.MYieldCurve(REF, '["1Y","5Y","10Y","30Y"]', "[0.02,0.022,0.025,0.03]", 2, cal, 1, "")
    h = curve.getHandler()
    convention = kez.MRateConvention("SHIBOR3M")
    c = convention.getHandler()
    swap_curve = kez.MSwapCurve(REF, 0, 2, 1, 1, 1, cal, 0, json.dumps(["2025-01-17"] * 2),
                                '["2026-01-17","2030-01-17"]', "[0.02,0.025]", "[4,4]", "[4,4]", "", "")
    sh = swap_curve.getHandler()
    swap = kez.MVanillaSwap(REF, "2025-01-17", "5Y", -1, c, 0.025, 1e6, -1, -1, sh, sh, sh, ch, False)
    strip = kez.MCapVolStripping(REF, "2D", "2D", "3M", "[0.02,0.03,0.04]", '["1Y","2Y","5Y","10Y"]',
                                 json.dumps([[0.2] * 4] * 3), h, h, ch, 1, 0, 0, 0, 2, 0, 0)
    cap = kez.MCapFloor(1, REF, REF, "2Y", 4, 0.03, 0, False, curve, strip.getHandler(), 0, 1, 1e6, cal)
    basis = kez.MBasisSwap(REF, "2025-01-17", "5Y", c, c, h, h, h, h, ch, 1e6, 0.001, 0.0, -1)
    legs = [kez.MCurrencySwapLeg(0.03, "SOFR", h, ch, 4), kez.MCurrencySwapLeg("SHIBOR3M", h, h, ch)]
    xccy = kez.MXCurrencySwap(REF, "2025-01-17", "2030-01-17", 1e6, legs[0], legs[1], 1, 7.1, True, True)
    points = kez.MFXForwardPointsCurve(REF, '["1M","1Y","5Y"]', "[-100,-1000,-5000]", 7.1, 2, ch, "USD/CNY")
    implied = kez.MYieldCurve(points.getHandler(), h, False, ch)
    schedule = kez.MSchedule("2025-01-15", "2030-01-15", 4, cal, 2, False, False, False, False, True, True, "",
                             False)
    # Expiring before the swap it delivers starts (2025-01-17).
    option = kez.MBlack76Swaption(swap, "2025-01-16", 0.25, REF, 0, -1, 0.03, 0, 1e6, swap_curve, swap_curve)
    queries = [("swap", swap.NPV), ("cap", cap.Price), ("basis", basis.NPV), ("xccy", lambda: xccy.NPV(True)),
               ("implied", lambda: implied.ZeroRate("2027-01-15")), ("schedule", schedule.dates),
               ("option", option.Price), ("caplet", lambda: kez.MCapletFloorlet(cap.GetCaplet(1)).Price())]
    before = [query() for _, query in queries]
    cal.Dispose()
    curve.Dispose()
    del cal, curve, convention, swap_curve, strip, legs, points
    gc.collect()
    after = [call(f"{name} after its inputs went", query, []) for name, query in queries]
    return before == after or [repr(before), repr(after)]


def test_every_call_returns_or_raises(tmp_path):
    progress = tmp_path / "progress.txt"
    env = dict(os.environ)
    try:
        done = subprocess.run([sys.executable, os.path.abspath(__file__), str(progress)], capture_output=True,
                              text=True, timeout=CHILD_LIMIT, env=env)
    except subprocess.TimeoutExpired:
        pytest.fail(f"the child hung in {progress.read_text(errors='replace')[:500]}")
    in_progress = progress.read_text(errors="replace")[:500] if progress.exists() else "(none)"
    assert done.returncode == 0, f"the child ended with {done.returncode} in {in_progress}\n{done.stderr[-3000:]}"
    # The library may write to standard output itself (a parametric fit's retries do): the report is
    # the line after the marker.
    report = json.loads(done.stdout.rsplit("FUZZ-REPORT ", 1)[-1])
    assert report["unexpected"] == []
    assert report["nan_finite"] == []
    assert report["outlive"] is True
    assert all(math.isfinite(x) for x in report["intact"])
    assert report["calls"] > 20000


# Inputs the fuzzing found to crash, hang or misbehave, kept as plain cases. A period or lag of
# -2147483648 (a text past it saturates to it) was negated to step back, which overflows: the
# sanitized build stopped there, the plain one stepped by a wrapped number. A volatility cube whose
# answer could never fit the returned text was evaluated in full first (hundreds of millions of
# smile points, minutes) and refused only then.
def regression_market():
    import kez

    cal = kez.MCalendar("", "CNY", "[]")
    curve = kez.MYieldCurve(REF, '["1Y","5Y","10Y","30Y"]', "[0.02,0.022,0.025,0.03]", 2, cal, 1, "")
    return kez, cal, curve


REGRESSIONS = [
    ("period text at the integer floor", lambda kez, cal, curve: cal.AddPeriod(REF, "-2147483648D"),
     "Period length out of range"),
    ("period text past the integer floor", lambda kez, cal, curve: cal.AddPeriod(REF, "-99999999999Y"),
     "Period length out of range"),
    ("cap stripping fixing lag", lambda kez, cal, curve: kez.MCapVolStripping(
        REF, "2D", "-2147483648D", "3M", "[0.02,0.03,0.04]", '["1Y","2Y","5Y","10Y"]', json.dumps([[0.2] * 4] * 3),
        curve.getHandler(), curve.getHandler(), cal.getHandler(), 1, 0, 0, 0, 2, 0, 0), "Period length out of range"),
    ("leg fixing days backward", lambda kez, cal, curve: kez.MCurrencySwapLeg(
        REF, "2025-01-17", "2027-01-17", "", -1, 1e6, 0.0, 4, 2, 1, cal.getHandler(), 4, 2, 1, 4, "3M", 2,
        curve.getHandler(), curve.getHandler(), cal.getHandler(), True, -(2**31), 1, "", "", False),
     "The fixing lag is out of range"),
    ("cube past the answer's size", lambda kez, cal, curve: kez.MSwaptionCube(
        REF, json.dumps([f"{e} X {m}" for e in ("1Y", "2Y", "5Y") for m in ("2Y", "5Y", "10Y")]),
        "[-100,-50,0,50,100]", json.dumps([[22, 21, 20, 20.5, 21.5]] * 9), '["1Y","2Y","5Y"]', '["2Y","5Y","10Y"]',
        json.dumps([[18] * 3] * 3), True, 0, 2, 1, cal.getHandler(), 1, 4, 4, curve.getHandler()).volCube(
        '["1Y","2Y","5Y"]', json.dumps(["1Y"] * 5000), json.dumps([0.0] * 20000)), "buffer overflow"),
]


@pytest.mark.parametrize("case, make, message", REGRESSIONS, ids=[r[0] for r in REGRESSIONS])
def test_found_inputs_are_refused(case, make, message):
    kez, cal, curve = regression_market()
    with pytest.raises((ValueError, RuntimeError), match=message):
        make(kez, cal, curve)
    cal.Dispose()


def test_the_curve_keepers_are_not_module_functions():
    # Reached from Python they handed out bare shared pointers that no proxy could free.
    import kez

    assert not {"keepPoints", "handOutPoints", "pointsFromHandle"} & set(dir(kez))


if __name__ == "__main__":
    child(sys.argv[1])
