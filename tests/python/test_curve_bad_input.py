"""Bad input to the curve classes, the curve-input builders and the calibration set: each raises
the stated exception with a message naming what was wrong, and the interpreter carries on."""
import gc

import pytest

import kez
from conftest import US_2025

REF = "2025/01/15"
SWAP_ARGS = ('["2025/01/17"]', '["2030/01/17"]', "[0.03]", "[4]", "[4]", "[]", "[]")


def calendar():
    return kez.MCalendar("", "USD", US_2025)


KEPT = {"calendar": calendar()}
KEPT["curve"] = kez.MYieldCurve(REF, '["2026/01/15"]', "[0.03]", 366, 1, 2)
KEPT["set"] = kez.MCalibrationSet()


def stale_curve_handle():
    curve = kez.MYieldCurve(REF, '["2026/01/15"]', "[0.03]", 366, 1, 2)
    handle = curve.getHandler()
    del curve
    gc.collect()
    return handle


def stale_calendar_handle():
    held = calendar()
    handle = held.getHandler()
    held.Dispose()
    return handle


def swap_curve(cal, *lists):
    return kez.MSwapCurve(REF, 0, 2, 1, 1, 1, cal, 0, *lists)


CASES = [
    # Malformed JSON arrays.
    ("pillar dates not JSON", lambda: kez.MYieldCurve(REF, '["2026/01/15",', "[0.03]", 366, 1, 2), RuntimeError,
     "Invalid JSON format for parameter 'parseVecDate'"),
    ("rates hold a text", lambda: kez.MYieldCurve(REF, '["2026/01/15"]', '["x"]', 366, 1, 2), RuntimeError,
     "must be a number"),
    ("tenors not JSON", lambda: kez.MYieldCurve(REF, "1Y,2Y", "[0.03]", 2, KEPT["calendar"], 1, ""), RuntimeError,
     "must be a JSON array"),
    ("swap quotes not JSON", lambda: swap_curve(KEPT["calendar"], '["2025/01/17"]', '["2030/01/17"]', "0.03",
                                                "[4]", "[4]", "[]", "[]"), RuntimeError, "must be a JSON array"),
    ("frequencies not JSON", lambda: swap_curve(KEPT["calendar"], '["2025/01/17"]', '["2030/01/17"]', "[0.03]",
                                                "{4", "[4]", "[]", "[]"), ValueError, "JSON array of integers"),
    ("use flags not JSON", lambda: kez.MDiroCurveData(1, 0, REF, '["2025/04/15"]', "[0.03]", "", "[1"),
     ValueError, "use flags"),
    # Bad dates and tenors.
    ("impossible reference date", lambda: kez.MYieldCurve("2025/02/30", '["2026/01/15"]', "[0.03]", 366, 1, 2),
     RuntimeError, ""),
    ("bad tenor", lambda: KEPT["curve"].CloneCurve("yesterday"), RuntimeError, ""),
    ("bad FRA date", lambda: kez.MFRACurveData("2025-13-01", '["1m-4m"]', "[0.03]", 0, "", "", KEPT["calendar"]),
     RuntimeError, ""),
    # Unknown codes and names.
    ("unknown day count", lambda: KEPT["curve"].DiscountFactor("2026/01/15", 99), RuntimeError,
     "'99' is an invalid day count convention."),
    ("unknown swap day count", lambda: kez.MSwapCurve(REF, KEPT["set"], 0, 2, 77),
     RuntimeError, "'77' is an invalid day count convention."),
    ("unknown form", lambda: kez.MOvernightRateCurveData(7, 1, REF, "[]", "[]", "", ""), ValueError, "form must be"),
    ("unknown convention", lambda: kez.MVanillaSwapCurveData(REF, "XYZ", '["1Y"]', "[0.03]", "", "",
                                                             KEPT["calendar"]), ValueError,
     "Unknown RateConvention: XYZ"),
    # None for a text argument.
    ("None reference date", lambda: kez.MYieldCurve(None, '["2026/01/15"]', "[0.03]", 366, 1, 2), ValueError,
     "argument 1 of type 'std::string const &'"),
    ("None convention name", lambda: kez.MRateConvention(None), ValueError, "invalid null reference"),
    ("None date query", lambda: KEPT["curve"].ZeroRate(None), ValueError, "invalid null reference"),
    # Null, stale, foreign and forged handles.
    ("null curve wrapper", lambda: kez.MYieldCurve(None), ValueError, "MYieldCurve pointer is null"),
    ("null calibration set", lambda: kez.MSwapCurve(REF, None, 0, 2, 1), ValueError,
     "MCalibrationSet pointer is null"),
    ("null calendar handle", lambda: swap_curve(None, *SWAP_ARGS), ValueError, "MCalendar pointer is null"),
    ("stale curve handle", lambda: kez.MYieldCurve(stale_curve_handle()), RuntimeError, "Invalid handler"),
    ("stale calendar handle", lambda: swap_curve(stale_calendar_handle(), *SWAP_ARGS), RuntimeError,
     "Stale or unregistered calendar"),
    ("calendar handle as curve", lambda: kez.MSwapCurve(KEPT["calendar"].getHandler()), RuntimeError,
     "expected YieldCurve*, registered as class kez::Calendar"),
    ("curve handle as calendar", lambda: swap_curve(KEPT["curve"].getHandler(), *SWAP_ARGS), RuntimeError,
     "calendar"),
    ("curve handle as calibration set", lambda: kez.MSwapCurve(REF, KEPT["curve"].getHandler(), 0, 2, 1),
     RuntimeError, "expected CalibrationSet*, registered as class kez::YieldCurve"),
    ("curve handle as record", lambda: KEPT["set"].addData(KEPT["curve"].getHandler()), RuntimeError,
     "expected CurveData*"),
    ("forged address", lambda: kez.MYieldCurve(KEPT["calendar"].this), RuntimeError, "not registered"),
    # Wrong Python types.
    ("number for a date", lambda: KEPT["curve"].ZeroRate(20250115), TypeError, ""),
    ("text for a code", lambda: kez.MYieldCurve(REF, '["2026/01/15"]', "[0.03]", "366", 1, 2), TypeError, ""),
    ("list for a JSON text", lambda: kez.MDiroCurveData(1, 0, REF, ["2025/04/15"], "[0.03]", "", ""), TypeError,
     ""),
    # Any wrapped object fits the handle overload, where the registry refuses it.
    ("wrapper of another class", lambda: kez.MSwapCurve(KEPT["curve"]), RuntimeError, "not registered"),
    ("text for a flag", lambda: KEPT["curve"].ZeroRate(REF, -1, "yes"), TypeError, ""),
]


@pytest.mark.parametrize("name, call, kind, text", CASES, ids=[case[0] for case in CASES])
def test_bad_input_raises(name, call, kind, text):
    with pytest.raises(kind) as error:
        call()
    assert text in str(error.value)
    # The module still answers afterwards.
    assert KEPT["curve"].ZeroRate("2026/01/15") == pytest.approx(0.03)
