"""Hostile arguments to the fixed-rate, amortising and plain bonds' constructors and methods, the ABS
tranche, the rounder and the editing of rate conventions: each argument in turn takes wrong Python
types, None, malformed, oversized and extreme values and handles of the wrong kind or of objects that
are gone, the others staying valid. Every call must return or raise one of the exceptions the boundary
maps to; none may crash the interpreter or hang, and the objects built before answer as before
afterwards. The calls run in a child interpreter (see hostile_harness)."""
import gc
import os
import sys

from hostile_harness import NOT_HANDLES, Caller, gone_handles, run_child


def child(progress_path):
    import kez

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from rates_market import flat_curve

    call = Caller(progress_path)

    ref = "2025/01/06"
    cal = kez.MCalendar()
    curve = flat_curve(0.03, "2025-01-06")
    bonds = kez.MBondCurve(ref, 0, 2, 6, '["2026/01/06","2027/01/06","2028/01/06"]', "[1,1,1]",
                           "[0.025,0.03,0.031]", "[0.028,0.032,0.033]", True, "[]", "[]", None)
    rounder = kez.MRounder(1, 2)
    fixed = kez.MFixedRateBond(cal, "2025/03/17", "2030/01/15", 2, 0.035, 1)
    plain = kez.MBond(ref, "2027/01/06", 1, 0.03, 3, ref, 100.0, 1)
    amort = kez.MAmortizingBond("2025/01/15", "2028/01/15", "2025/01/15", 1, 0.04, 1, 100.0,
                                "2026/01/15:0.25;2027/01/15:0.25|2028/01/15:0.5", "2026/01/15:0.045")
    tranche = kez.MABSTranche(amort, 0, 1, "2025/01/15", 100.0)
    empty = kez.MFixedRateBond(None, "2025/03/17", "2030/01/15", 2, 0.035, 1)
    convention = kez.MRateConvention()
    repo = kez.MRepurchaseProduct("2025/01/16", "2025/01/06", "2025/02/05", 0.018, 0.03, 1, 1e7, 0, 0.0, plain,
                                  101.25, 1, cal, 0)
    deposit = kez.MLoanAndDepos(ref, ref, ref, "2027/01/06", 0.03, 1e6, False, True, 1, 4, False, cal, '["3M"]')
    future = kez.MBondFuture(cal, "2025/03/17", "10Y", "2025/06/01")
    bdt_data = kez.MBDTData('["2026/01/06","2028/01/06"]', "[0.03,0.03]", "[0.1,0.1]", 0, 1)
    price_trs = kez.MTotalReturnSwap("2025/01/15", "2026/01/15", 1e6, None, 10.0, None, 0.001, 1, "3M", None, 1)
    bond_trs = kez.MBondTRS("B1", 1e7, None, "2025/01/15", "2027/01/15", 0.995, 0.012, 0.025, 3, None, 1, 0.02, 0,
                            None)
    callable_bond = kez.MCallableBond(ref, plain, 1, '["2026/01/06"]', "[100]", curve, '["2026/01/06"]', "[0.01]")

    def answers():
        return [fixed.DirtyPriceFromYieldCHN(0.031, True), plain.MDurationCHN(0.032), amort.RemainingPrincipal(ref),
                tranche.DirtyPrice(0.04), plain.Price(curve), convention.toStructJson(), repo.Price(curve),
                deposit.NPV(curve, curve), future.FairValue(curve), callable_bond.Price(curve),
                bond_trs.getCouponCashflowsJson()]

    before = answers()
    gone = gone_handles((("curve", lambda: flat_curve()), ("calendar", lambda: kez.MCalendar()),
                         ("rounder", lambda: kez.MRounder(1, 2)),
                         ("bond", lambda: kez.MFixedRateBond(cal, "2025/03/17", "2030/01/15", 2, 0.035, 1)),
                         ("convention", lambda: kez.MRateConvention())))
    handles = [None, curve.getHandler(), bonds.getHandler(), cal.getHandler(), rounder.getHandler(),
               fixed.getHandler(), tranche.getHandler(), convention.getHandler(), *gone.values(), curve, cal, bonds,
               fixed, plain, amort, tranche, rounder, *NOT_HANDLES]
    C, H, B, R = cal.getHandler(), curve.getHandler(), bonds.getHandler(), rounder.getHandler()
    D = ("text", "2026/06/30")
    full = [("handle", C), ("text", "2025/03/17"), ("text", "2030/01/15"), ("int", 2), ("double", 0.035), ("int", 1),
            ("int", 0), ("double", 100.0), ("text", ""), ("text", ""), ("text", "X"), ("handle", None),
            ("handle", R), ("handle", None), ("handle", None), ("handle", None), ("text", ""), ("text", ""),
            ("text", ""), ("bool", True), ("bool", False), ("bool", False), ("bool", False), ("int", 5)]
    entries = [
        ("MFixedRateBond (short)", kez.MFixedRateBond,
         [("handle", C), ("text", "2025/03/17"), ("text", "2030/01/15"), ("int", 2), ("double", 0.035), ("int", 1)]),
        ("MFixedRateBond (full)", kez.MFixedRateBond, full),
        ("MFixedRateBond (CHN)", kez.MFixedRateBond,
         [("text", ref), ("text", "2027/01/06"), ("int", 1), ("double", 0.03), ("int", 3), ("text", ref),
          ("double", 100.0), ("int", 1)]),
        ("MAmortizingBond", kez.MAmortizingBond,
         [("text", "2025/01/15"), ("text", "2028/01/15"), ("text", "2025/01/15"), ("int", 1), ("double", 0.04),
          ("int", 1), ("double", 100.0), ("text", "2026/01/15:0.25"), ("text", "2026/01/15:0.045"), ("int", 0)]),
        ("MABSTranche", kez.MABSTranche,
         [("handle", amort), ("int", 0), ("int", 1), ("text", "2025/01/15"), ("double", 100.0), ("text", "CNY")]),
        ("MRounder", kez.MRounder, [("int", 1), ("int", 2)]),
        ("MRateConvention.registerCustom", kez.MRateConvention.registerCustom,
         [("text", "HOSTILE"), ("handle", convention.getHandler())]),
        ("MRateConvention.updateRegistered", kez.MRateConvention.updateRegistered,
         [("text", "HOSTILE"), ("handle", convention)]),
        ("MRateConvention.setFixingIndex", kez.MRateConvention().setFixingIndex, [("text", "X"), ("text", "3M")]),
        ("MRateConvention.setFixedDayCount", kez.MRateConvention().setFixedDayCount, [("int", 1)]),
        ("MRateConvention.setFixedFrequency", kez.MRateConvention().setFixedFrequency, [("int", 1)]),
        ("MRateConvention.setMarginBps", kez.MRateConvention().setMarginBps, [("double", 1.0)]),
        ("MRateConvention.setName", kez.MRateConvention().setName, [("text", "N")]),
        ("MABSTranche.Price", tranche.Price, [("handle", H), ("bool", False)]),
        ("MABSTranche.ZSpread", tranche.ZSpread, [("double", 0.04), ("handle", H)]),
        ("MABSTranche.Duration", tranche.Duration, [("handle", H)]),
        ("MABSTranche.DirtyPrice", tranche.DirtyPrice, [("double", 0.04)]),
        ("MABSTranche.setMonteCarloSimulationCount", kez.MABSTranche(amort, 0, 1, "2025/01/15", 1.0)
         .setMonteCarloSimulationCount, [("int", 10)]),
        ("MRepurchaseProduct", kez.MRepurchaseProduct,
         [("text", "2025/01/16"), ("text", "2025/01/06"), ("text", "2025/02/05"), ("double", 0.018),
          ("double", 0.03), ("int", 1), ("double", 1e7), ("int", 0), ("double", 0.0), ("handle", fixed.getHandler()),
          ("double", 101.25), ("int", 1), ("handle", C), ("int", 0)]),
        ("MRepurchaseProduct.Price", repo.Price, [("handle", H), ("bool", False)]),
        ("MLoanAndDepos", kez.MLoanAndDepos,
         [("text", ref), ("text", ref), ("text", ref), ("text", "2027/01/06"), ("double", 0.03), ("double", 1e6),
          ("bool", False), ("bool", True), ("int", 1), ("int", 4), ("bool", False), ("handle", C),
          ("json", '["3M"]'), ("double", 0.01)]),
        ("MLoanAndDepos.NPV", deposit.NPV, [("handle", curve), ("handle", H)]),
        ("MLoanAndDepos.Cashflows", deposit.Cashflows, [("handle", H), ("handle", bonds)]),
        ("MBondFuture", kez.MBondFuture,
         [("handle", C), ("text", "2025/03/17"), ("text", "10Y"), ("text", "2025/06/01"), ("double", 0.03),
          ("int", 1), ("int", 1), ("double", 1e7)]),
        ("MBondFuture.FairValue", future.FairValue, [("handle", H), ("bool", False)]),
        ("MBondFuture.SetDeliverableBonds", kez.MBondFuture(cal, "2025/03/17", "10Y", "2025/06/01")
         .SetDeliverableBonds, [("text", str(int(fixed.getHandler())))]),
        ("MCallableBond", kez.MCallableBond,
         [("text", ref), ("handle", plain.getHandler()), ("int", 1), ("json", '["2026/01/06"]'), ("json", "[100]"),
          ("handle", H), ("json", '["2026/01/06"]'), ("json", "[0.01]")]),
        ("MCallableBond.ZSpread", callable_bond.ZSpread, [("double", 0.03), ("handle", H), ("bool", False)]),
        ("MBondTRS", kez.MBondTRS,
         [("text", "B1"), ("double", 1e7), ("text", "CNY"), ("text", "2025/01/15"), ("text", "2027/01/15"),
          ("double", 0.995), ("double", 0.012), ("double", 0.025), ("int", 2), ("text", "2025/01/15"), ("int", 1),
          ("double", 0.02), ("int", 1), ("handle", C)]),
        ("MBondTRS.Price", bond_trs.Price, [("handle", H)]),
        ("MBondTRS.setValuationDate", kez.MBondTRS("B1", 1e7, None, "2025/01/15", "2027/01/15", 0.995, 0.012, 0.025,
                                                   2, None, 1, 0.02, 1, None).setValuationDate, [D]),
        ("MCreditDefaultSwap", kez.MCreditDefaultSwap,
         [("double", 1e7), ("text", "2024/06/01"), ("text", "2027/12/20"), ("text", "2025/01/17"), ("double", 0.01),
          ("double", 0.4), ("handle", C), ("int", 1), ("int", 1), ("text", "X")]),
        ("MBDTData", kez.MBDTData, [("json", '["2026/01/06"]'), ("json", "[0.03]"), ("json", "[0.1]"), ("int", 0),
                                    ("int", 1)]),
        ("MBDTTree", kez.MBDTTree,
         [("double", 0.04), ("int", 1), ("text", ref), ("text", "2028/01/06"), ("int", 1), ("bool", False),
          ("double", 100.0), ("json", "[100]"), ("json", '["2026/01/06"]'), ("handle", bdt_data.getHandler()),
          ("double", 0.03), ("double", 0.1), ("double", 0.001), ("double", 1.0), ("double", 0.0), ("int", 20),
          ("int", 1)]),
        ("MTotalReturnSwap", kez.MTotalReturnSwap,
         [("text", "2025/01/15"), ("text", "2026/01/15"), ("double", 1e6), ("text", "CNY"), ("double", 10.0),
          ("text", "FR007"), ("double", 0.001), ("int", 1), ("text", "3M"), ("handle", C), ("int", 1)]),
        ("MTotalReturnSwap.Price", price_trs.Price, [("handle", H), ("handle", H)]),
        ("MTotalReturnSwap.setFundingLegType", price_trs.setFundingLegType, [("int", 1), ("double", 0.02)]),
        ("MAmortizingBond.CouponRateOn", amort.CouponRateOn, [D]),
        ("MAmortizingBond.RemainingPrincipal", amort.RemainingPrincipal, [D]),
    ]
    for name, bond in (("MFixedRateBond", fixed), ("MBond", plain), ("empty MFixedRateBond", empty)):
        entries += [
            (name + ".CleanPriceFromYieldCHN", bond.CleanPriceFromYieldCHN,
             [("double", 0.031), ("bool", True), ("int", 0)]),
            (name + ".YieldFromCleanPriceCHN", bond.YieldFromCleanPriceCHN, [("double", 101.0), ("bool", True)]),
            (name + ".YieldFromDirtyPriceCHN", bond.YieldFromDirtyPriceCHN, [("double", 101.0), ("bool", True)]),
            (name + ".ConvexityCHN", bond.ConvexityCHN, [("double", 0.03)]),
            (name + ".ActualPaidInterest", bond.ActualPaidInterest, [("text", "2025/03/17"), D]),
            (name + ".AmCost", bond.AmCost, [("text", "2025/03/17"), D, ("double", 99.0)]),
            (name + ".FairValue", bond.FairValue, [("handle", H), ("bool", False)]),
            (name + ".Price", bond.Price, [("handle", H), ("bool", False)]),
            (name + ".ForwardPrice", bond.ForwardPrice, [("double", 0.03), D, ("handle", H), ("bool", False)]),
            (name + ".GSpread", bond.GSpread, [("double", 0.03), ("handle", H), ("bool", False)]),
            (name + ".ZSpread", bond.ZSpread, [("double", 0.03), ("handle", H), ("bool", False)]),
            (name + ".KeyRateDuration", bond.KeyRateDuration,
             [("handle", B), ("json", '["1Y","2Y","3Y","5Y","7Y","10Y"]'), ("bool", True), ("bool", False)]),
            (name + ".FrtbGirrDeltas", bond.FrtbGirrDeltas, [("handle", B), ("double", 1.0), ("bool", False)]),
            (name + ".FrtbGirrCurvature", bond.FrtbGirrCurvature,
             [("handle", B), ("bool", True), ("double", 1.0), ("bool", False)]),
            (name + ".FrtbFxDelta", bond.FrtbFxDelta, [("double", 0.03), ("double", 7.1)]),
            (name + ".RCConvergence", bond.RCConvergence, [("handle", B), D]),
            (name + ".RCMarketMove", bond.RCMarketMove, [("handle", B), ("handle", B), D]),
            (name + ".RCMarketMove (yields)", bond.RCMarketMove, [("double", 0.03), ("double", 0.031), D]),
            (name + ".RCReinvestReturn", bond.RCReinvestReturn, [D, ("double", 0.03)]),
            (name + ".RCRiddingReturn", bond.RCRiddingReturn, [("handle", bonds), ("handle", B), D]),
            (name + ".RCRolldown", bond.RCRolldown, [("double", 0.03), ("double", 0.031), D]),
        ]
    entries += [("MFixedRateBond.BondAcctAccountingPnl", fixed.BondAcctAccountingPnl,
                 [("text", "FVOCI"), ("text", "2025/03/17"), D] + [("double", 100.0)] * 6)]
    call.entries(entries, handles)
    for bond_name, bond in (("MFixedRateBond", fixed), ("MBond", plain), ("MAmortizingBond", amort),
                            ("empty", empty)):
        for method in ("AccruedDaysCHN", "AccruedInterestCHN", "CouponRate", "CouponType", "GetRefDate",
                       "MaturityDate", "PreviousCouponDate", "NextCouponDate", "TimeToMaturity", "PaymentDates",
                       "Payments", "getHandler"):
            call(bond_name + "." + method, getattr(bond, method), [])
    for method in ("CouponSchedule", "PrincipalSchedule", "InterestPayments", "PrincipalPayments"):
        call("MAmortizingBond." + method, getattr(amort, method), [])
    for method in ("ValueDate", "EndDate", "StartNominal", "NPV", "getHandler", "getInstance"):
        call("MRepurchaseProduct." + method, getattr(repo, method), [])
    for method in ("Notional", "EndDate", "GetNextCouponDate", "GetPreviousCouponDate", "getHandler"):
        call("MLoanAndDepos." + method, getattr(deposit, method), [])
    for method in ("toStruct", "toStructJson", "getName", "predefinedNames"):
        call("MRateConvention." + method, getattr(convention, method), [])
    gc.collect()
    after = answers()
    call.report(before, after)


def test_hostile_arguments_leave_the_interpreter_and_the_objects_intact(tmp_path):
    run_child(__file__, tmp_path, 3000)


if __name__ == "__main__":
    child(sys.argv[1])
