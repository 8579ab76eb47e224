"""Hostile arguments to every constructor and method of the FX volatility classes (one-sided, market,
bid/ask surfaces, the smile engine and the bid/ask curves): each argument in turn takes wrong Python
types, None, malformed, oversized and extreme values and handles of the wrong kind or of objects that
are gone, the others staying valid. Every call must return or raise one of the exceptions the
boundary maps to; none may crash the interpreter or hang, and the objects built before answer as
before afterwards. The calls run in a child interpreter, so that a crash fails this test instead of
ending the run."""
import json
import os
import sys

from hostile_harness import NOT_HANDLES, Caller, gone_handles, run_child


def child(progress_path):
    import kez

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from fx_market import LABELS, ONE_YEAR, QUOTES, REF, SPOT, TENORS, Market, form3
    from test_fx_bidask_classes import ASK_QUOTES, BID_QUOTES, BidAskMarket, pair

    call = Caller(progress_path)
    m = Market()
    b = BidAskMarket()
    s = form3(m)
    mkt = form3(m, cls=kez.MMktVolSurface)
    s2 = b.surface()
    engine = kez.MVolatilitySurface(REF, "2025-01-17", SPOT, 1, True, 2, 5, 2, '["2026-01-15"]', '["2026-01-19"]',
                                    "[0.10]", "[0.005]", "[0.02]", "[0.018]", "[0.035]", "[0.02]", "[0.045]")

    def answers():
        return [s.GetVolatility(7.0, ONE_YEAR), mkt.GetStrike("25P", "1Y"), s2.GetVolatility(7.0, ONE_YEAR, "ASK"),
                engine.GetVolatility(7.0, ONE_YEAR), b.points.FXSpotRate(), b.foreign.ZeroRate(ONE_YEAR)]

    before = answers()
    gone = gone_handles((("surface", lambda: form3(m)), ("surface2", lambda: b.surface()),
                         ("curve2", lambda: pair(0.01, 0.02)), ("curve", lambda: Market().foreign)))
    F, D, C, P = m.handles()
    P2, F2, D2 = (o.getHandler() for o in b.objects())
    handles = [None, F, C, P, P2, F2, s.getHandler(), s2.getHandler(), engine.getHandler(), *gone.values(),
               m.foreign, m.calendar, m.points, b.points, b.foreign, *NOT_HANDLES]
    T, J = ("text", ONE_YEAR), ("json", TENORS)
    form3_sig = [("text", REF), ("double", SPOT), J, ("json", LABELS), ("text", QUOTES), ("handle", F), ("handle", D),
                 ("handle", C), ("int", 0), ("int", 0), ("int", 0), ("handle", P), ("bool", False), ("bool", False),
                 ("text", ""), ("int", 1), ("text", "USD/CNY"), ("int", 2)]
    entries = [
        ("MFXVolSurface form 3", kez.MFXVolSurface, form3_sig),
        ("MFXVolSurface form 6", kez.MFXVolSurface,
         [("text", REF), ("double", SPOT), J, ("json", LABELS), ("text", QUOTES), ("json", "[0,0]"),
          ("json", "[1,1]"), ("handle", F), ("handle", D), ("handle", C), ("int", 0), ("int", 0), ("handle", P),
          ("bool", False), ("text", ""), ("int", 1), ("text", "USD/CNY"), ("int", 0)]),
        ("MFXVolSurface (handle)", kez.MFXVolSurface, [("handle", s.getHandler())]),
        ("MMktVolSurface form 3", kez.MMktVolSurface, form3_sig[:16] + [("int", 2)]),
        ("MFXVolSurface.GetVolatility", s.GetVolatility, [("double", 7.0), T, ("double", 0.0), ("json", "")]),
        ("MFXVolSurface.GetVolatility (quote)", s.GetVolatility, [("text", "25RR"), T, ("double", 0.0), ("json", "")]),
        ("MFXVolSurface.GetStrike", s.GetStrike, [("text", "25P"), T, ("double", 0.0)]),
        ("MFXVolSurface.GetATMVol", s.GetATMVol, [T]),
        ("MFXVolSurface.GetForward", s.GetForward, [T, ("bool", False), ("bool", False)]),
        ("MFXVolSurface.GetParams", s.GetParams, [T]),
        ("MFXVolSurface.SABRFormula", s.SABRFormula, [("double", 7.0), ("double", 6.9), ("double", 1.0),
                                                      ("double", 0.1), ("double", -0.2), ("double", 0.5),
                                                      ("double", 1.0)]),
        ("MMktVolSurface.GetStrike", mkt.GetStrike, [("text", "25P"), ("text", "1Y")]),
        ("MVolatilitySurface", kez.MVolatilitySurface,
         [("text", REF), ("text", "2025-01-17"), ("double", SPOT), ("int", 1), ("bool", True), ("int", 2),
          ("int", 5), ("int", 2), ("json", '["2026-01-15"]'), ("json", '["2026-01-19"]'), ("json", "[0.10]"),
          ("json", "[0.005]"), ("json", "[0.02]"), ("json", "[0.018]"), ("json", "[0.035]"), ("json", "[0.02]"),
          ("json", "[0.045]")]),
        ("MVolatilitySurface.GetVolatility", engine.GetVolatility, [("double", 7.0), T, ("int", 2)]),
        ("MVolatilitySurface.InterpolateRate", engine.InterpolateRate, [T, ("bool", False), ("bool", True)]),
        ("MFXVolSurface2 form 6", kez.MFXVolSurface2,
         [("text", REF), J, ("json", LABELS), ("text", BID_QUOTES), ("text", ASK_QUOTES), ("handle", P2),
          ("handle", F2), ("handle", D2), ("int", 2), ("int", 0), ("handle", C), ("int", 0), ("int", 0),
          ("bool", False), ("bool", False), ("text", "1901-01-01"), ("text", "USD/CNY"), ("int", 2)]),
        ("MFXVolSurface2.GetVolatility", s2.GetVolatility, [("double", 7.0), T, ("text", "ASK"), ("double", 0.0),
                                                            ("json", ""), ("json", "")]),
        ("MFXVolSurface2.StrikeFromString", s2.StrikeFromString, [("text", "25P"), ("text", "BID"), ("int", 1), T,
                                                                  ("double", 0.0), ("double", 0.0)]),
        ("MFXVolSurface2.GetStrike", s2.GetStrike, [("text", "25P"), ("text", "1Y"), ("text", "MID")]),
        ("MFXVolSurface2.GetFXVolSurface", s2.GetFXVolSurface, [("text", "BID")]),
        ("MFXVolSurface2.DeltaStringFromStrike", s2.DeltaStringFromStrike, [("double", 7.0), ("int", 0),
                                                                            ("bool", True), ("double", 7.1)]),
        ("MYieldCurve2 (dates)", kez.MYieldCurve2,
         [("int", 2), ("text", REF), ("json", '["2026-01-15"]'), ("json", "[0.01]"), ("json", "[0.02]"),
          ("int", 366), ("int", 1), ("text", "")]),
        ("MYieldCurve2 (implied)", kez.MYieldCurve2, [("handle", P2), ("handle", F2), ("int", 3), ("handle", C)]),
        ("MYieldCurve2.ZeroRate", b.foreign.ZeroRate, [T, ("text", "BID")]),
        ("MFXForwardPointsCurve2 (quoted)", kez.MFXForwardPointsCurve2,
         [("text", REF), ("double", 7.1), ("json", "[-1800]"), ("double", 7.12), ("json", "[-1760]"),
          ("json", '["1Y"]'), ("int", 2), ("handle", C), ("text", "USD/CNY"), ("double", 0.0), ("double", 0.0)]),
        ("MFXForwardPointsCurve2 (implied)", kez.MFXForwardPointsCurve2,
         [("text", REF), ("double", 7.0), ("double", 7.1), ("handle", F2), ("handle", D2), ("handle", C)]),
        ("MFXForwardPointsCurve2 (cross)", kez.MFXForwardPointsCurve2,
         [("text", REF), ("handle", P2), ("handle", P2), ("bool", False), ("bool", True), ("double", 0.0),
          ("double", 0.0), ("bool", True), ("handle", C), ("text", "")]),
        ("MFXForwardPointsCurve2.TOForwardPoint", b.points.TOForwardPoint,
         [("text", "2025-02-01"), ("text", "2025-03-01"), ("bool", False), ("text", "BID")]),
    ]
    call.entries(entries, handles)
    for method in ("GetReferenceDate", "GetSpotDate", "GetSpot", "GetPremiumAdjusted", "getHandler"):
        call("MFXVolSurface." + method, getattr(s, method), [])
    for method in ("GetDeltaStrings", "GetTenors", "GetVolatilities", "GetDomesticRateCurve2", "GetUndCurve2",
                   "GetFXForwardPointsCurve2", "GetSpotDate"):
        call("MFXVolSurface2." + method, getattr(s2, method), [])
    call("MVolatilitySurface.ViewVolatilities", engine.ViewVolatilities, [])
    after = answers()
    call.report(before, after)


def test_hostile_arguments_leave_the_interpreter_and_the_objects_intact(tmp_path):
    run_child(__file__, tmp_path, 1500)


if __name__ == "__main__":
    child(sys.argv[1])
