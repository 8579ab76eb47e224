"""Hostile arguments to every constructor and method of the rate-option classes: each argument in
turn takes wrong Python types, None, malformed, oversized and extreme values and handles of the wrong
kind or of objects that are gone, the others staying valid. Every call must return or raise one of
the exceptions the boundary maps to; none may crash the interpreter or hang, and the objects built
before answer as before afterwards. The calls run in a child interpreter, so that a crash fails this
test instead of ending the run; the call in progress is written to a file first, to name it then."""
import gc
import json
import os
import sys

from hostile_harness import NOT_HANDLES, Caller, gone_handles, run_child


def child(progress_path):
    import kez
    import kez_testhooks as hooks

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from rates_market import REF, calendar, flat_curve, stripping

    call = Caller(progress_path)

    cal, curve = calendar(), flat_curve()
    strip = stripping(curve, cal)
    cap = kez.MCapFloor(1, REF, REF, "2Y", 4, 0.03, 0, False, curve, strip.getHandler(), 0, 1, 1e6, cal)
    caplet = kez.MCapletFloorlet(cap.GetCaplet(2))
    convention = kez.MRateConvention("SHIBOR3M")
    labels = json.dumps([f"{e} X {m}" for e in ("1Y", "2Y", "5Y") for m in ("2Y", "5Y", "10Y")])
    grid = ['["1Y","2Y","5Y"]', '["2Y","5Y","10Y"]', json.dumps([[18] * 3] * 3)]
    smile = json.dumps([[22, 21, 20, 20.5, 21.5]] * 9)
    cube = kez.MSwaptionCube(REF, labels, "[-100,-50,0,50,100]", smile, *grid, True, 0, 2, 1, cal.getHandler(), 1, 4,
                             4, curve.getHandler())
    cny = kez.MCalendar("", "CNY", "[]")
    swap_curve = kez.MSwapCurve("2025-01-02", 0, 2, 1, 1, 1, cny, 0, json.dumps(["2025-01-03"] * 4),
                                '["2026-01-03","2027-01-03","2030-01-03","2035-01-03"]', "[0.02,0.022,0.025,0.03]",
                                "[4,4,4,4]", "[4,4,4,4]", "", "")
    sh = swap_curve.getHandler()
    swap = kez.MVanillaSwap("2025-01-02", "2026-01-05", "5Y", -1, convention.getHandler(), 0.032, 1e6, -1, -1, sh, sh,
                            sh, cny.getHandler(), False)
    option = kez.MBlack76Swaption(swap, "2026-01-02", 0.25, "2025-01-03", 0, -1, 0.03, 0, 1e6, swap_curve, swap_curve)

    def answers():
        return [strip.YieldVolAtTandK("2027-01-15", 0.03), cap.Price(), caplet.FwdDelta(), cap.ExpiryDates(),
                cube.volCube('["1Y"]', '["5Y"]', "[50]"), option.Price(), hooks.unownedObjectCount()]

    before = answers()
    gone = gone_handles((("curve", lambda: flat_curve()), ("stripping", lambda: stripping(curve, cal)),
                            ("calendar", lambda: kez.MCalendar("", "USD", "[]"))))
    handles = [None, curve.getHandler(), strip.getHandler(), cal.getHandler(), cap.getHandler(), caplet.getHandler(),
               cube.getHandler(), option.getHandler(), swap.getHandler(), sh, convention.getHandler(), *gone.values(),
               curve, cal, cap, *NOT_HANDLES]
    H, S, C = curve.getHandler(), strip.getHandler(), cal.getHandler()
    T = [("text", REF)]
    entries = [
        ("MCapVolStripping", kez.MCapVolStripping,
         [("text", REF), ("text", "2D"), ("text", "2D"), ("text", "3M"), ("json", "[0.02,0.03,0.04]"),
          ("json", '["1Y","2Y","5Y","10Y"]'), ("json", json.dumps([[0.2] * 4] * 3)), ("handle", H), ("handle", H),
          ("handle", C), ("int", 1), ("int", 0), ("int", 0), ("int", 0), ("int", 2), ("int", 0), ("int", 0)]),
        ("MCapVolStripping.YieldVolAtTandK", strip.YieldVolAtTandK, [("text", "2027-01-15"), ("double", 0.03)]),
        ("MCapVolStripping.PriceVolAtTandK", strip.PriceVolAtTandK, [("text", "2027-01-15"), ("double", 97.0)]),
        ("MCapVolStripping.PriceATMVolAtT", strip.PriceATMVolAtT, T),
        ("MCapVolStripping.ATMRate", strip.ATMRate, T),
        ("MCapVolStripping.FairSwapRate", strip.FairSwapRate, [("text", REF), ("text", REF), ("text", "2030-01-17")]),
        ("MCapVolStripping.SpreadAtTAndK", strip.SpreadAtTAndK, [("text", "2027-01-15"), ("double", 0.03)]),
        ("MCapFloor (handles)", kez.MCapFloor,
         [("int", 1), ("text", REF), ("text", REF), ("text", "2Y"), ("int", 4), ("double", 0.03), ("int", 0),
          ("bool", False), ("handle", H), ("handle", S), ("int", 0), ("int", 1), ("double", 1e6), ("handle", C)]),
        ("MCapFloor (dated)", kez.MCapFloor,
         [("text", REF), ("text", REF), ("text", "2027-01-15"), ("int", 1), ("int", 4), ("double", 0.03), ("int", 0),
          ("bool", False), ("handle", H), ("handle", S), ("int", 0), ("int", 1), ("double", 1e6), ("handle", C)]),
        ("MCapFloor (adopting)", kez.MCapFloor, [("handle", None)]),
        ("MCapFloor.GetCaplet", cap.GetCaplet, [("int", 0)]),
        ("MCapletFloorlet", kez.MCapletFloorlet,
         [("text", REF), ("handle", H), ("int", 1), ("double", 0.03), ("double", 0.2), ("text", "2025-04-15"),
          ("text", "2025-07-15"), ("bool", False), ("bool", False), ("int", 1), ("double", 1e6)]),
        ("MCapletFloorlet (adopting)", kez.MCapletFloorlet, [("handle", None)]),
        ("MSwaptionCube", kez.MSwaptionCube,
         [("text", REF), ("json", labels), ("json", "[-100,-50,0,50,100]"), ("json", smile), ("json", grid[0]),
          ("json", grid[1]), ("json", grid[2]), ("bool", True), ("int", 0), ("int", 2), ("int", 1), ("handle", C),
          ("int", 1), ("int", 4), ("int", 4), ("handle", H)]),
        ("MSwaptionCube (convention)", kez.MSwaptionCube,
         [("text", REF), ("json", labels), ("json", "[-100,-50,0,50,100]"), ("json", smile), ("json", grid[0]),
          ("json", grid[1]), ("json", grid[2]), ("bool", True), ("int", 1), ("int", 2),
          ("handle", convention.getHandler()), ("handle", C), ("handle", H), ("handle", H), ("handle", H)]),
        ("MSwaptionCube.atmStrike", cube.atmStrike, [("text", "2027-01-15"), ("text", "5Y"), ("bool", True)]),
        ("MSwaptionCube.atmVol", cube.atmVol, [("text", "2027-01-15"), ("text", "2032-01-15")]),
        ("MSwaptionCube.getVol", cube.getVol,
         [("double", 0.03), ("text", "2027-01-15"), ("text", "5Y"), ("bool", True)]),
        ("MSwaptionCube.volCube", cube.volCube, [("json", '["1Y"]'), ("json", '["5Y"]'), ("json", "[0,50]")]),
        ("MBlack76Swaption (handles)", kez.MBlack76Swaption,
         [("handle", swap.getHandler()), ("text", "2026-01-02"), ("double", 0.25), ("text", "2025-01-03"),
          ("int", 0), ("int", -1), ("double", 0.03), ("int", 0), ("double", 1e6), ("handle", sh), ("handle", sh)]),
        ("MBlack76Swaption (short)", kez.MBlack76Swaption,
         [("handle", swap.getHandler()), ("text", "2026-01-02"), ("double", 0.25), ("bool", True), ("int", -1),
          ("text", "2025-01-03"), ("int", 0)]),
    ]
    call.entries(entries, handles)
    for method in ("Price", "SpotDelta", "SpotGamma", "SpotVega", "FwdDelta", "FwdGamma", "FwdVega", "ExpiryDates",
                   "MaturityDates", "GetNumCaplets", "getHandler", "getInstance"):
        call("MCapFloor." + method, getattr(cap, method), [])
    for method in ("Price", "NPV", "PV01", "DV01", "Delta", "Gamma", "Vega", "Vanna", "Vomma", "Theta", "getHandler"):
        call("MBlack76Swaption." + method, getattr(option, method), [])
    hooks.releaseUnownedObjects()
    gc.collect()
    after = answers()
    call.report(before, after)
    cny.Dispose()
    cal.Dispose()


def test_hostile_arguments_leave_the_interpreter_and_the_objects_intact(tmp_path):
    run_child(__file__, tmp_path, 2000)


if __name__ == "__main__":
    child(sys.argv[1])
