"""Hostile arguments to the constructors and methods of the equity volatility classes (forward curves,
option-quote surfaces, the Heston model and local volatility): each argument in turn takes wrong Python
types, None, malformed, oversized and extreme values and handles of the wrong kind or of objects that
are gone, the others staying valid. Every call must return or raise one of the exceptions the
boundary maps to; none may crash the interpreter or hang, and the objects built before answer as
before afterwards. The calls run in a child interpreter."""
import json
import os
import sys

from hostile_harness import NOT_HANDLES, Caller, gone_handles, run_child


def child(progress_path):
    import tempfile

    import kez

    # Hostile trace and report settings (level 0) make the models write their trace files in the
    # working folder: the child works in a folder of its own.
    os.chdir(tempfile.mkdtemp(prefix="kez_vol_hostile_"))

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from vol_market import CALL_PREMIUMS, CALLS, EXPIRIES, ONE_YEAR, R, STRIKES, day, flat_curve, flat_forward, \
        futures_quotes

    call = Caller(progress_path)
    calendar = kez.MCalendar()
    curve = flat_curve(0.05)
    forward = flat_forward(100.0)
    pillars = json.dumps([day(d) for d in (365, 730, 1825)])
    curve2 = kez.MYieldCurve2(2, R, pillars, "[0.05,0.05,0.05]", "[0.05,0.05,0.05]", 366, 1, "")
    forward2 = kez.MForwardCurve2(R, json.dumps([day(30), day(400)]), "[100,100]", "[101,101]", 2)
    premiums = json.dumps(CALL_PREMIUMS)
    surface = kez.MVolSurface(R, 100.0, EXPIRIES, CALLS, STRIKES, premiums, curve, 0.02, 2, calendar, 0, "", "[]")
    surface2 = kez.MVolSurface2(R, 99.0, 101.0, EXPIRIES, STRIKES, CALLS, premiums, STRIKES, CALLS, premiums, curve2,
                                0.02, 2, calendar, 0, "[]", "[]", "", 3)
    e, t, k, p, _ = futures_quotes()
    curve3, flat80 = flat_curve(0.03), flat_forward(80.0)
    local = kez.MLocalVol(R, e, t, k, p, curve3, flat80, 4, 6, "", None, 0, day(2), "[]", 3, False)
    heston_lists = [json.dumps([day(91)] * 4 + [day(182)] * 4), json.dumps([90.0, 100.0, 110.0, 120.0] * 2),
                    json.dumps([0] * 8), json.dumps([10.47, 2.36, 0.08, 0.0003, 11.34, 4.18, 0.87, 0.095]),
                    json.dumps([10.4, 2.3, 0.07, 0.0002, 11.3, 4.1, 0.86, 0.09]),
                    json.dumps([10.5, 2.4, 0.09, 0.0004, 11.4, 4.2, 0.88, 0.1])]
    heston = kez.MHestonModel(100.0, R, 0.03, 0.01, *heston_lists)

    def answers():
        return [surface.GetVolatility(100.0, ONE_YEAR), surface2.GetVolatility(100.0, ONE_YEAR, "ASK"),
                local.GetVolatility(90.0, day(182)), forward2.ForwardRate(day(100), "MID"),
                forward.ForwardRate(day(100))]

    before = answers()
    gone = gone_handles((("forward", lambda: flat_forward(90.0)),
                         ("forward2", lambda: kez.MForwardCurve2(R, json.dumps([day(30)]), "[1]", "[2]", 2)),
                         ("surface", lambda: kez.MVolSurface(R, 100.0, EXPIRIES, CALLS, STRIKES, premiums, curve,
                                                             0.02, 2, calendar, 0, "", "[]")),
                         ("curve", lambda: flat_curve(0.01))))
    C, Y, F, Y2, F2 = (o.getHandler() for o in (calendar, curve, forward, curve2, forward2))
    handles = [None, C, Y, F, Y2, F2, surface.getHandler(), surface2.getHandler(), local.getHandler(),
               heston.getHandler(), *gone.values(), curve, forward, calendar, curve2, forward2, surface, *NOT_HANDLES]
    T, J = ("text", ONE_YEAR), ("json", EXPIRIES)
    quote_args = [J, ("json", CALLS), ("json", STRIKES), ("json", premiums)]
    entries = [
        ("MForwardCurve", kez.MForwardCurve, [("text", R), ("json", json.dumps([day(30), day(400)])),
                                              ("json", "[80,80]"), ("int", 2)]),
        ("MForwardCurve (handle)", kez.MForwardCurve, [("handle", F)]),
        ("MForwardCurve.ForwardRate", forward.ForwardRate, [T]),
        ("MForwardCurve2", kez.MForwardCurve2, [("text", R), ("json", json.dumps([day(30), day(400)])),
                                                ("json", "[80,80]"), ("json", "[81,81]"), ("int", 2)]),
        ("MForwardCurve2.ForwardRate", forward2.ForwardRate, [T, ("text", "BID")]),
        ("MForwardCurve2.GetCurve", forward2.GetCurve, [("text", "ASK")]),
        ("MVolSurface (equity)", kez.MVolSurface,
         [("text", R), ("double", 100.0), *quote_args, ("handle", Y), ("double", 0.02), ("int", 2), ("handle", C),
          ("int", 0), ("text", ""), ("json", "[]"), ("int", 3), ("bool", True)]),
        ("MVolSurface (forward)", kez.MVolSurface,
         [("text", R), *quote_args, ("double", 0.03), ("handle", F), ("int", 2), ("handle", C), ("int", 0),
          ("text", ""), ("json", "[]")]),
        ("MVolSurface (both)", kez.MVolSurface,
         [("text", R), *quote_args, ("handle", Y), ("handle", F), ("int", 2), ("handle", C), ("int", 0),
          ("text", ""), ("json", "[]")]),
        ("MVolSurface (handle)", kez.MVolSurface, [("handle", surface.getHandler())]),
        ("MVolSurface.GetVolatility", surface.GetVolatility, [("double", 100.0), T, ("double", 0.0)]),
        ("MVolSurface.StrikeFromString", surface.StrikeFromString, [("text", "10% OTM"), ("int", 0), T,
                                                                    ("double", 0.0), ("double", 0.0)]),
        ("MVolSurface.DeltaStringFromStrike", surface.DeltaStringFromStrike, [("double", 100.0), ("int", 0),
                                                                              ("double", 100.0)]),
        ("MVolSurface.GetForward", surface.GetForward, [T, ("bool", True)]),
        ("MVolSurface.Volatilities", surface.Volatilities, [J, ("json", STRIKES)]),
        ("MVolSurface2 (equity)", kez.MVolSurface2,
         [("text", R), ("double", 99.0), ("double", 101.0), J, ("json", STRIKES), ("json", CALLS),
          ("json", premiums), ("json", STRIKES), ("json", CALLS), ("json", premiums), ("handle", Y2),
          ("double", 0.02), ("int", 2), ("handle", C), ("int", 0), ("json", "[]"), ("json", "[]"), ("text", ""),
          ("int", 3)]),
        ("MVolSurface2 (curves)", kez.MVolSurface2,
         [("text", R), J, ("json", STRIKES), ("json", CALLS), ("json", premiums), ("json", STRIKES),
          ("json", CALLS), ("json", premiums), ("handle", Y2), ("handle", F2), ("int", 2), ("handle", C),
          ("int", 0), ("json", "[]"), ("json", "[]"), ("text", ""), ("int", 3), ("bool", False)]),
        ("MVolSurface2.GetVolatility", surface2.GetVolatility, [("double", 100.0), T, ("text", "BID"), ("int", 2),
                                                                ("double", 0.0)]),
        ("MVolSurface2.StrikeFromString", surface2.StrikeFromString, [("text", "ATM"), ("text", "ASK"), ("int", 0),
                                                                      T, ("double", 0.0), ("double", 0.0)]),
        ("MVolSurface2.GetForward", surface2.GetForward, [T, ("bool", False), ("text", "MID")]),
        ("MVolSurface2.Volatilities", surface2.Volatilities, [("text", "BID")]),
        ("MHestonModel (rates)", kez.MHestonModel,
         [("double", 100.0), ("text", R), ("double", 0.03), ("double", 0.01),
          *[("json", x) for x in heston_lists], ("int", 6), ("text", ""), ("text", "data/vAdovaz")]),
        ("MHestonModel (curves)", kez.MHestonModel,
         [("double", 100.0), ("text", R), ("handle", Y2), ("handle", Y2), *[("json", x) for x in heston_lists]]),
        ("MHestonModel (surface)", kez.MHestonModel, [("handle", None)]),
        ("MHestonModel.HestonCalibration", kez.MHestonModel(100.0, R, 0.03, 0.01, *heston_lists).HestonCalibration,
         [("json", "[]")]),
        ("MLocalVol (future)", kez.MLocalVol,
         [("text", R), ("json", e), ("json", t), ("json", k), ("json", p), ("handle", curve3.getHandler()),
          ("handle", flat80.getHandler()), ("int", 4), ("int", 6), ("text", ""), ("handle", None), ("int", 0),
          ("text", day(2)), ("json", "[]"), ("int", 3), ("bool", False), ("json", ""), ("json", "")]),
        ("MLocalVol (handle)", kez.MLocalVol, [("handle", local.getHandler())]),
        ("MLocalVol.GetVolatility", local.GetVolatility, [("double", 90.0), T]),
        ("MLocalVol.GetForward", local.GetForward, [T, ("bool", False)]),
        ("MLocalVol.Volatilities", local.Volatilities, [J, ("json", STRIKES)]),
        ("MLocalVol.CreateBumped", local.CreateBumped, [("double", 0.01), ("int", 1)]),
    ]
    call.entries(entries, handles)
    for method in ("GetSpot", "GetDividend", "GetReferenceDate", "GetSpotDate", "ExpiryDates", "ExpiryTimes",
                   "Strikes", "GetForwards", "Volatilities", "Dispose", "getHandler"):
        call("MVolSurface." + method, getattr(surface, method), [])
    for method in ("GetSpot", "GetDividend", "Parameters", "ParamRanges", "ExpiryDates", "Strikes",
                   "GetRiskFreeRateCurve", "GetUnderlyingCurve", "GetImpliedDividendCurve", "GetImpliedForwardCurve",
                   "GetCalendar", "GetTraceFileName"):
        call("MLocalVol." + method, getattr(local, method), [])
    after = answers()
    call.report(before, after)


def test_hostile_arguments_leave_the_interpreter_and_the_objects_intact(tmp_path):
    run_child(__file__, tmp_path, 1500)


if __name__ == "__main__":
    child(sys.argv[1])
