"""Hostile arguments to every constructor and method of the bond, spread and credit curves, the
fixed-rate-bond curve input and the plain bond: each argument in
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

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from rates_market import flat_curve

    call = Caller(progress_path)

    ref = "2025/01/06"
    mats = '["2026/01/06","2027/01/06"]'
    cal = kez.MCalendar("", "USD", "[]")
    curve = flat_curve(0.03, "2025-01-06")
    bonds = kez.MBondCurve(ref, 0, 2, 6, mats, "[1,1]", "[0.025,0.03]", "[0.028,0.032]", True, "[]", "[]", None)
    data = kez.MFixedRateBondCurveData(ref, mats, "[1,1]", "[0.025,0.03]", "[0.028,0.032]", 6, True, "[]", "[]",
                                       None)
    cs = kez.MCalibrationSet()
    cs.addData(data)
    cs.addEnd()
    spread = kez.MBondSpreadCurve(curve, ref, bonds)
    credit = kez.MCreditCurve(ref, '{"1Y":100,"3Y":120}', curve, 0.4, 3, 2)
    bond = kez.MBond(ref, "2027/01/06", 1, 0.03, 3, ref, 100.0, 1)

    def answers():
        return [bonds.ZeroRate("2026/06/30"), spread.zeroSpread("2026/06/30"), credit.NoDefaultProbability(2.0),
                bond.DirtyPriceFromYieldCHN(0.032, True), cs.InstrumentCount()]

    before = answers()
    gone = gone_handles((("curve", lambda: flat_curve()), ("calendar", lambda: kez.MCalendar("", "USD", "[]")),
                            ("spread", lambda: kez.MBondSpreadCurve(curve, ref, bonds)),
                            ("credit", lambda: kez.MCreditCurve(ref, '{"1Y":100}', curve, 0.4, 3, 2))))
    handles = [None, curve.getHandler(), bonds.getHandler(), cal.getHandler(), spread.getHandler(),
               credit.getHandler(), bond.getHandler(), cs.getHandler(), data.getHandler(), *gone.values(),
               curve, cal, bonds, spread, credit, *NOT_HANDLES]
    H, B, C, CS = curve.getHandler(), bonds.getHandler(), cal.getHandler(), cs.getHandler()
    D = [("text", "2026/06/30")]
    entries = [
        ("MFixedRateBondCurveData (short)", kez.MFixedRateBondCurveData,
         [("text", ref), ("json", mats), ("json", "[1,1]"), ("json", "[0.025,0.03]"), ("json", "[0.028,0.032]"),
          ("int", 6), ("bool", True), ("json", "[]"), ("json", "[]"), ("handle", C)]),
        ("MFixedRateBondCurveData (long)", kez.MFixedRateBondCurveData,
         [("text", ref), ("json", json.dumps([ref, ref])), ("json", mats), ("json", "[3,3]"), ("json", "[100,100]"),
          ("json", "[1,1]"), ("json", "[0.025,0.03]"), ("json", "[0.028,0.032]"), ("int", 6), ("bool", True),
          ("json", "[]"), ("json", "[]"), ("handle", C)]),
        ("MBondCurve (times)", kez.MBondCurve,
         [("text", ref), ("json", "[1,2,5]"), ("int", 0), ("int", 2), ("handle", C), ("int", 1),
          ("json", "[0.03,0.03,0.03]"), ("json", "[]"), ("json", "[]")]),
        ("MBondCurve (tenors)", kez.MBondCurve,
         [("text", ref), ("int", 0), ("int", 2), ("handle", C), ("int", 1), ("json", '["1Y","2Y"]'),
          ("json", "[]"), ("json", "[]"), ("json", "[0.03,0.032]")]),
        ("MBondCurve (set)", kez.MBondCurve, [("text", ref), ("handle", CS), ("int", 0), ("int", 2), ("int", 6)]),
        ("MBondCurve (quotes)", kez.MBondCurve,
         [("text", ref), ("int", 0), ("int", 2), ("int", 6), ("json", mats), ("json", "[1,1]"),
          ("json", "[0.025,0.03]"), ("json", "[0.028,0.032]"), ("bool", True), ("json", "[]"), ("json", "[]"),
          ("handle", C)]),
        ("MBondCurve (handle)", kez.MBondCurve, [("handle", B)]),
        ("MBondCurve.ZeroRate", bonds.ZeroRate, [("text", "2026/06/30"), ("int", -1)]),
        ("MBondCurve.ForwardRate", bonds.ForwardRate,
         [("text", "2026/01/06"), ("text", "2027/01/06"), ("int", 1), ("bool", True), ("int", 1)]),
        ("MBondCurve.ParRate", bonds.ParRate, D),
        ("MBondCurve.DiscountFactor", bonds.DiscountFactor, D),
        ("MBondCurve.BumpCurve", bonds.BumpCurve, [("double", 0.001)]),
        ("MBondCurve.CloneCurve", bonds.CloneCurve, D),
        ("MBondSpreadCurve (curves)", kez.MBondSpreadCurve, [("handle", H), ("text", ref), ("handle", B)]),
        ("MBondSpreadCurve (set)", kez.MBondSpreadCurve,
         [("text", ref), ("handle", CS), ("handle", H), ("int", 0), ("int", 2), ("int", 6), ("bool", False),
          ("int", 0)]),
        ("MBondSpreadCurve.zeroSpreads", spread.zeroSpreads, [("json", '["2026/06/30"]')]),
        ("MBondSpreadCurve.yieldSpread", spread.yieldSpread, D),
        ("MBondSpreadCurve.ZeroRate", spread.ZeroRate, [("text", "2026/06/30"), ("int", -1), ("bool", True),
                                                        ("int", 366)]),
        ("MBondSpreadCurve.ParRate", spread.ParRate, [("double", 1.5)]),
        ("MBondSpreadCurve.setRegionAdjustment", spread.setRegionAdjustment, [("text", "EU"), ("double", 1.0)]),
        ("MBondSpreadCurve.setBenchmarkCurve", spread.setBenchmarkCurve, [("handle", curve)]),
        ("MCreditCurve (quotes)", kez.MCreditCurve,
         [("text", ref), ("json", '{"1Y":100}'), ("handle", H), ("double", 0.4), ("int", 3), ("int", 2),
          ("handle", C), ("int", 1), ("int", 1)]),
        ("MCreditCurve (set)", kez.MCreditCurve, [("text", ref), ("handle", CS), ("handle", H), ("int", 3),
                                                  ("int", 2)]),
        ("MCreditCurve.NoDefaultProbability", credit.NoDefaultProbability, [("double", 1.0)]),
        ("MCreditCurve.DefaultProbability", credit.DefaultProbability, [("text", ref), ("text", "2027/01/06")]),
        ("MCreditCurve.HazardRate", credit.HazardRate, [("double", 1.0)]),
        ("MCreditCurve.ForwardHazardRate", credit.ForwardHazardRate, [("double", 1.0), ("double", 2.0)]),
        ("MCreditCurve.ZeroRate", credit.ZeroRate, [("text", "2027/01/06"), ("int", -1)]),
        ("MCreditCurve.DiscountFactor", credit.DiscountFactor, [("double", 1.0)]),
        ("MBond", kez.MBond,
         [("text", ref), ("text", "2027/01/06"), ("int", 1), ("double", 0.03), ("int", 3), ("text", ref),
          ("double", 100.0), ("int", 1)]),
        ("MBond.DirtyPriceFromYieldCHN", bond.DirtyPriceFromYieldCHN, [("double", 0.032), ("bool", True)]),
        ("MBond.DurationCHN", bond.DurationCHN, [("double", 0.032)]),
        ("MBond.PVBPCHN", bond.PVBPCHN, [("double", 0.032)]),
        ("CreateBondSpreadCurve", kez.CreateBondSpreadCurve, [("text", ref), ("handle", curve)]),
        ("CreateCreditCurve", kez.CreateCreditCurve, [("text", ref), ("handle", curve)]),
    ]
    call.entries(entries, handles)
    for method in ("GetReferenceDate", "getHandler", "getInstance"):
        call("MBondCurve." + method, getattr(bonds, method), [])
    for method in ("getBenchmarkCurve", "getHandler"):
        call("MBondSpreadCurve." + method, getattr(spread, method), [])
    for method in ("YieldCurve", "recoveryRates", "getHandler"):
        call("MCreditCurve." + method, getattr(credit, method), [])
    for method in ("MDurationCHN", "NextCouponDate", "PaymentDates", "Payments", "TimeToMaturity", "getHandler"):
        call("MBond." + method, getattr(bond, method), [0.03] if method == "MDurationCHN" else [])
    spread.setBenchmarkCurve(curve)
    gc.collect()
    after = answers()
    call.report(before, after)
    cal.Dispose()


def test_hostile_arguments_leave_the_interpreter_and_the_objects_intact(tmp_path):
    run_child(__file__, tmp_path, 1500)


if __name__ == "__main__":
    child(sys.argv[1])
