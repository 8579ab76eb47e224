"""Bad input to the cap volatility stripping, caps, floors, caplets, the swaption cube and the
Black-76 swaption: stale, foreign and null handles, None objects, wrong Python types, malformed and
oversized texts each raise the stated exception, and the interpreter carries on answering."""
import gc
import json

import pytest

import kez
from conftest import strip_location
from rates_market import REF, STRIKES, TERMS, calendar, flat_curve, stripping

KEPT = {"curve": flat_curve(), "calendar": calendar()}
KEPT["stripping"] = stripping(KEPT["curve"], KEPT["calendar"])
KEPT["cap"] = kez.MCapFloor(1, REF, REF, "2Y", 4, 0.03, 0, False, KEPT["curve"], KEPT["stripping"].getHandler(),
                            0, 1, 1e6, KEPT["calendar"])
KEPT["caplet"] = kez.MCapletFloorlet(KEPT["cap"].GetCaplet(1))
KEPT["convention"] = kez.MRateConvention("SHIBOR3M")
LABELS = json.dumps([f"{e} X {m}" for e in ("1Y", "2Y", "5Y") for m in ("2Y", "5Y", "10Y")])
GRID = ('["1Y","2Y","5Y"]', '["2Y","5Y","10Y"]', json.dumps([[18] * 3] * 3))
SMILE = json.dumps([[22, 21, 20, 20.5, 21.5]] * 9)
KEPT["cube"] = kez.MSwaptionCube(REF, LABELS, "[-100,-50,0,50,100]", SMILE, *GRID, True, 0, 2, 1,
                                 KEPT["calendar"].getHandler(), 1, 4, 4, KEPT["curve"].getHandler())


def stale_curve():
    curve = flat_curve()
    handle = curve.getHandler()
    del curve
    gc.collect()
    return handle


def stale_stripping():
    strip = stripping(KEPT["curve"], KEPT["calendar"])
    handle = strip.getHandler()
    del strip
    gc.collect()
    return handle


def disposed_calendar():
    held = calendar()
    handle = held.getHandler()
    held.Dispose()
    return handle


def disposed_curve():
    curve = flat_curve()
    curve.Dispose()
    return curve


def stale_convention():
    convention = kez.MRateConvention("SHIBOR3M")
    handle = convention.getHandler()
    del convention
    gc.collect()
    return handle


def cube_with(cal=None, curve=None, labels=LABELS, smile=SMILE):
    return kez.MSwaptionCube(REF, labels, "[-100,-50,0,50,100]", smile, *GRID, True, 0, 2, 1,
                             cal or KEPT["calendar"].getHandler(), 1, 4, 4, curve or KEPT["curve"].getHandler())


def cube_null(argument):
    args = {"calendar": KEPT["calendar"].getHandler(), "yieldCurve": KEPT["curve"].getHandler()}
    args[argument] = None
    return kez.MSwaptionCube(REF, LABELS, "[-100,-50,0,50,100]", SMILE, *GRID, True, 0, 2, 1, args["calendar"], 1,
                             4, 4, args["yieldCurve"])


def convention_cube(convention=None, a=None):
    h = KEPT["curve"].getHandler()
    return kez.MSwaptionCube(REF, LABELS, "[-100,-50,0,50,100]", SMILE, *GRID, True, 0, 2,
                             convention or KEPT["convention"].getHandler(), KEPT["calendar"].getHandler(), a or h, h,
                             h)


def short_swaption(swap):
    return kez.MBlack76Swaption(swap, "2026-01-02", 0.2, True, -1, "2025-01-03", 0)


def strip_with(forward=None, discount=None, cal=None, strikes=json.dumps(STRIKES), terms=json.dumps(TERMS),
               quotes=json.dumps([[0.2] * 4] * 3), count=0):
    h = KEPT["curve"].getHandler()
    return kez.MCapVolStripping(REF, "2D", "2D", "3M", strikes, terms, quotes, forward or h, discount or h,
                                cal or KEPT["calendar"].getHandler(), 1, 0, 0, 0, 2, 0, count)


def strip_null(argument):
    h = KEPT["curve"].getHandler()
    args = {"forward": h, "discount": h, "calendar": KEPT["calendar"].getHandler()}
    args[argument] = None
    return kez.MCapVolStripping(REF, "2D", "2D", "3M", json.dumps(STRIKES), json.dumps(TERMS),
                                json.dumps([[0.2] * 4] * 3),
                                args["forward"], args["discount"], args["calendar"], 1, 0, 0, 0, 2, 0, 0)


def cap_b(curve=None, strip=None, cal=None, kind=1, payment=0, day_counter=1, tenor="2Y"):
    return kez.MCapFloor(kind, REF, REF, tenor, 4, 0.03, payment, False, curve or KEPT["curve"].getHandler(),
                         strip or KEPT["stripping"].getHandler(), 0, day_counter, 1e6,
                         cal or KEPT["calendar"].getHandler())


def cap_a(curve, cal):
    return kez.MCapFloor(1, REF, REF, "2Y", 4, 0.03, 0, False, curve, KEPT["stripping"].getHandler(), 0, 1, 1e6, cal)


def caplet_f(curve):
    return kez.MCapletFloorlet(REF, curve, 1, 0.03, 0.2, "2025-04-15", "2025-07-15", False, False, 1, 1e6)


CURVE_TYPE = "MCapFloor: discountCurve type error! Expected YieldCurve*"
STRIP_TYPE = "MCapFloor: capVolStripping type error! Expected CapVolStripping*"
CALENDAR_TYPE = "MCapFloor: calendar type error! Expected Calendar*"
CAPLET_CURVE_TYPE = "MCapletFloorlet: yieldCurve type error! Expected YieldCurve*"

CASES = [
    # The stripping's handles.
    ("stripping: null forward curve", lambda: strip_null("forward"), ValueError,
     "MCapVolStripping: forwardCurve is null"),
    ("stripping: null discount curve", lambda: strip_null("discount"), ValueError,
     "MCapVolStripping: discountCurve is null"),
    ("stripping: null calendar", lambda: strip_null("calendar"), ValueError, "MCapVolStripping: calendar is null"),
    ("stripping: stale curve", lambda: strip_with(forward=stale_curve()), ValueError,
     "MCapVolStripping: forwardCurve type error! Expected YieldCurve*"),
    ("stripping: calendar as curve", lambda: strip_with(discount=KEPT["calendar"].getHandler()), ValueError,
     "MCapVolStripping: discountCurve type error! Expected YieldCurve*"),
    ("stripping: curve as calendar", lambda: strip_with(cal=KEPT["curve"].getHandler()), ValueError,
     "MCapVolStripping: calendar type error! Expected Calendar*"),
    ("stripping: wrapper object as curve", lambda: strip_with(forward=KEPT["curve"]), ValueError,
     "MCapVolStripping: forwardCurve type error! Expected YieldCurve*"),
    ("stripping: disposed calendar", lambda: strip_with(cal=disposed_calendar()), ValueError,
     "MCapVolStripping: calendar type error! Expected Calendar*"),
    ("stripping: exchange-traded count", lambda: strip_with(count=3), ValueError, "etoCount must be 0"),
    ("stripping: negative count", lambda: strip_with(count=-1), OverflowError, "unsigned int"),
    # Its texts.
    ("stripping: strikes not JSON", lambda: strip_with(strikes="0.02,0.03"), RuntimeError,
     "Parameter 'parseVecDouble' must be a JSON array"),
    ("stripping: bad cap term", lambda: strip_with(terms='["1Y","2Q","5Y","10Y"]'), RuntimeError, ""),
    ("stripping: terms not JSON", lambda: strip_with(terms="1Y,2Y"), RuntimeError,
     "Parameter 'parseVecString' must be a JSON array"),
    ("stripping: quotes not a matrix", lambda: strip_with(quotes='{"a":1}'), ValueError, "marketQuotes"),
    ("stripping: impossible date", lambda: KEPT["stripping"].YieldVolAtTandK("2025-02-30", 0.03), RuntimeError, ""),
    ("stripping: None date", lambda: KEPT["stripping"].ATMRate(None), ValueError, "invalid null reference"),
    ("stripping: number for a date", lambda: KEPT["stripping"].YieldATMVolAtT(20250115), TypeError, ""),
    ("stripping: text for a strike", lambda: KEPT["stripping"].YieldVolAtTandK(REF, "0.03"), TypeError, ""),
    # Cap handles, in the order curve, stripping, calendar.
    # With handles, None is a null handle: unrecorded, so it fails its type check.
    ("cap: null curve handle", lambda: kez.MCapFloor(1, REF, REF, "2Y", 4, 0.03, 0, False, None,
                                                     KEPT["stripping"].getHandler(), 0, 1, 1e6,
                                                     KEPT["calendar"].getHandler()), RuntimeError, CURVE_TYPE),
    ("cap: stale curve handle", lambda: cap_b(curve=stale_curve()), RuntimeError, CURVE_TYPE),
    ("cap: stripping as curve", lambda: cap_b(curve=KEPT["stripping"].getHandler()), RuntimeError, CURVE_TYPE),
    ("cap: null stripping", lambda: kez.MCapFloor(1, REF, REF, "2Y", 4, 0.03, 0, False, KEPT["curve"], None, 0, 1,
                                                  1e6, KEPT["calendar"]), RuntimeError, STRIP_TYPE),
    ("cap: stale stripping", lambda: cap_b(strip=stale_stripping()), RuntimeError, STRIP_TYPE),
    ("cap: curve as stripping", lambda: cap_b(strip=KEPT["curve"].getHandler()), RuntimeError, STRIP_TYPE),
    ("cap: cap as stripping", lambda: cap_b(strip=KEPT["cap"].getHandler()), RuntimeError, STRIP_TYPE),
    ("cap: caplet as stripping", lambda: cap_b(strip=KEPT["caplet"].getHandler()), RuntimeError, STRIP_TYPE),
    ("cap: disposed calendar", lambda: cap_b(cal=disposed_calendar()), RuntimeError, CALENDAR_TYPE),
    ("cap: curve as calendar", lambda: cap_b(cal=KEPT["curve"].getHandler()), RuntimeError, CALENDAR_TYPE),
    ("cap: None curve object", lambda: cap_a(None, KEPT["calendar"]), ValueError, "M type pointer is null"),
    ("cap: None calendar object", lambda: cap_a(KEPT["curve"], None), ValueError, "M type pointer is null"),
    ("cap: disposed curve object", lambda: cap_a(disposed_curve(), KEPT["calendar"]), ValueError,
     "MYieldCurve getHandler() returned null"),
    ("cap: another wrapper as curve", lambda: cap_a(KEPT["stripping"], KEPT["calendar"]), RuntimeError, CURVE_TYPE),
    # Cap terms.
    ("cap: type 2", lambda: cap_b(kind=2), RuntimeError, "IR Capfloor Type must be CAP or FLOOR!"),
    ("cap: payment type 2", lambda: cap_b(payment=2), RuntimeError, "PaymentType must be: InAdvance or InArrears!"),
    ("cap: unknown day count", lambda: cap_b(day_counter=42), RuntimeError, "'42' is an invalid day count"),
    ("cap: bad tenor", lambda: cap_b(tenor="2Q"), RuntimeError, ""),
    ("cap: None tenor", lambda: cap_b(tenor=None), ValueError, "invalid null reference"),
    ("cap: text for the frequency", lambda: kez.MCapFloor(1, REF, REF, "2Y", "4", 0.03, 0, False, KEPT["curve"],
                                                          KEPT["stripping"].getHandler(), 0, 1, 1e6,
                                                          KEPT["calendar"]), TypeError, ""),
    ("cap: GetCaplet past the end", lambda: KEPT["cap"].GetCaplet(8), IndexError,
     "Index out of bounds for m_capletsFloorlets"),
    ("cap: GetCaplet of -1", lambda: KEPT["cap"].GetCaplet(-1), IndexError,
     "Index out of bounds for m_capletsFloorlets"),
    ("cap: GetCaplet of a text", lambda: KEPT["cap"].GetCaplet("1"), TypeError, ""),
    ("cap: GetCaplet past int", lambda: KEPT["cap"].GetCaplet(2**40), OverflowError, ""),
    # Caplet handles.
    ("caplet: null curve", lambda: caplet_f(None), RuntimeError, CAPLET_CURVE_TYPE),
    ("caplet: stale curve", lambda: caplet_f(stale_curve()), RuntimeError, CAPLET_CURVE_TYPE),
    ("caplet: calendar as curve", lambda: caplet_f(KEPT["calendar"].getHandler()), RuntimeError, CAPLET_CURVE_TYPE),
    ("caplet: bad first date", lambda: kez.MCapletFloorlet("someday", KEPT["curve"].getHandler(), 1, 0.03, 0.2,
                                                           "2025-04-15", "2025-07-15", False, False, 1, 1e6),
     RuntimeError, ""),
    # The swaption cube's handles and texts.
    ("cube: null calendar", lambda: cube_null("calendar"), ValueError, "MSwaptionCube: calendar is null"),
    ("cube: null curve", lambda: cube_null("yieldCurve"), ValueError, "MSwaptionCube: yieldCurve is null"),
    ("cube: curve as calendar", lambda: cube_with(cal=KEPT["curve"].getHandler()), ValueError,
     "MSwaptionCube: calendar type error! Expected Calendar*"),
    ("cube: stale curve", lambda: cube_with(curve=stale_curve()), ValueError,
     "MSwaptionCube: yieldCurve type error! Expected YieldCurve*"),
    ("cube: stripping as curve", lambda: cube_with(curve=KEPT["stripping"].getHandler()), ValueError,
     "MSwaptionCube: yieldCurve type error! Expected YieldCurve*"),
    ("cube: null convention", lambda: kez.MSwaptionCube(
        REF, LABELS, "[-100,-50,0,50,100]", SMILE, *GRID, True, 0, 2, None, KEPT["calendar"].getHandler(),
        KEPT["curve"].getHandler(), KEPT["curve"].getHandler(), KEPT["curve"].getHandler()), ValueError,
     "MSwaptionCube: convention is null"),
    ("cube: stale convention", lambda: convention_cube(convention=stale_convention()), ValueError,
     "MSwaptionCube: convention type error! Expected RateConvention*"),
    ("cube: curve as convention", lambda: convention_cube(convention=KEPT["curve"].getHandler()), ValueError,
     "MSwaptionCube: convention type error! Expected RateConvention*"),
    ("cube: convention as curve A", lambda: convention_cube(a=KEPT["convention"].getHandler()), ValueError,
     "MSwaptionCube: yieldCurveA type error! Expected YieldCurve*"),
    ("cube: smile not a matrix", lambda: cube_with(smile="[[22,21"), ValueError, "smileVols is not a JSON array"),
    ("cube: labels not JSON", lambda: cube_with(labels="1Y X 5Y"), RuntimeError, "must be a JSON array"),
    ("cube: label without separator", lambda: cube_with(labels=json.dumps(["1Y5Y"] * 9)), RuntimeError,
     "has no separator between expiry and tenor"),
    ("cube: text past the returned-text ceiling",
     lambda: KEPT["cube"].volCube('["1Y"]', '["5Y"]', json.dumps(list(range(450000)))), RuntimeError,
     "GlobHandler::fillStr10k: buffer overflow, need 4500006 bytes, capacity 4194304"),
    ("cube: bad tenor", lambda: KEPT["cube"].atmStrike("2027-01-15", "5Q", True), RuntimeError, ""),
    ("cube: None expiry", lambda: KEPT["cube"].atmVol(None, "5Y", True), ValueError, "invalid null reference"),
    ("cube: text for a strike", lambda: KEPT["cube"].getVol("0.03", "2027-01-15", "5Y", True), TypeError, ""),
    ("cube: list for a JSON text", lambda: KEPT["cube"].volCube(["1Y"], '["5Y"]', "[0]"), TypeError, ""),
    # The swaption's swap handle.
    ("swaption: stale swap", lambda: short_swaption(stale_curve()), RuntimeError,
     "MBlack76Swaption: underlyingSwap type error! Expected VanillaSwap*"),
    ("swaption: cube as swap", lambda: short_swaption(KEPT["cube"].getHandler()), RuntimeError,
     "MBlack76Swaption: underlyingSwap type error! Expected VanillaSwap*"),
    ("swaption: text for the volatility", lambda: kez.MBlack76Swaption(None, "2026-01-02", "0.2", True, -1,
                                                                       "2025-01-03", 0), TypeError, ""),
    ("caplet: forged address", lambda: kez.MCapletFloorlet(KEPT["caplet"].this), ValueError, "names no unowned"),
]


@pytest.mark.parametrize("name, call, kind, text", CASES, ids=[case[0] for case in CASES])
def test_bad_input_raises(name, call, kind, text):
    with pytest.raises(kind) as error:
        call()
    assert text in strip_location(error.value)
    # The module still answers afterwards, and the kept objects are intact.
    assert KEPT["stripping"].YieldVolAtTandK("2027-01-15", 0.03) == pytest.approx(0.2, abs=1e-12)
    assert KEPT["cap"].GetNumCaplets() == 8
    assert KEPT["caplet"].CalcStartDate() == json.loads(KEPT["cap"].ExpiryDates())[1].replace("/", "-")
    assert KEPT["cube"].volCube('["1Y"]', '["5Y"]', "[50]") == "[[[18.500000]]]"
