"""Costs of the fixed-rate bond classes called from Python, run by hand against a Release module:

    PYTHONPATH=build-rel/python python3 bench/bench_python_bondclasses.py [--repeat N] [--filter TEXT]

Timed like bench/bench_python.py: one Python statement per case, median time per call over the
repetitions, with the fastest and slowest. Targets on a five-year semiannual bond: the MFixedRateBond
short constructor 40 us, DirtyPriceFromYieldCHN 15 us, YieldFromCleanPriceCHN 500 us, MDurationCHN
12 us; MLoanAndDepos.NPV of a two-year quarterly loan 30 us; MCallableBond built and priced (five-year
annual bond, three call dates, 200-point tree) 5 ms; MBondTRS.getCouponCashflowsJson of eight coupons
10 us. The C++ side is bench_python_bondclasses.cpp.
"""
import sys

import kez
from python_timing import run


def setup():
    cal = kez.MCalendar()
    bond = kez.MFixedRateBond(cal, "2025/03/17", "2030/01/15", 2, 0.035, 1)
    curve = kez.MYieldCurve("2025/01/06", '["2026/01/06","2027/01/06","2028/01/06","2030/01/06","2035/01/06"]',
                            "[0.03,0.031,0.032,0.033,0.034]", 366, 1, 2)
    loan = kez.MLoanAndDepos("2025/01/06", "2025/01/06", "2025/01/06", "2027/01/06", 0.03, 1e6, True, False, 1, 4,
                             False, cal, '["3M"]')
    annual = kez.MFixedRateBond(cal, "2025/01/06", "2030/01/06", 1, 0.04, 1)
    trs = kez.MBondTRS("B1", 1e8, None, "2025/01/15", "2029/01/15", 0.995, 0.012, 0.025, 2, None, 1, 0.02, 1, None)
    return {"kez": kez, "cal": cal, "bond": bond, "clean": bond.CleanPriceFromYieldCHN(0.031, True, 0),
            "curve": curve, "loan": loan, "annual": annual, "trs": trs}


CASES = [
    ("MFixedRateBond short constructor", "kez.MFixedRateBond(cal, '2025/03/17', '2030/01/15', 2, 0.035, 1)"),
    ("MFixedRateBond.DirtyPriceFromYieldCHN", "bond.DirtyPriceFromYieldCHN(0.031, True)"),
    ("MFixedRateBond.YieldFromCleanPriceCHN", "bond.YieldFromCleanPriceCHN(clean, True)"),
    ("MFixedRateBond.MDurationCHN", "bond.MDurationCHN(0.031)"),
    ("MAmortizingBond constructor",
     "kez.MAmortizingBond('2025/01/15', '2030/01/15', '2025/01/15', 2, 0.04, 1, 100.0, "
     "'2027/01/15:0.25;2028/01/15:0.25;2030/01/15:0.5', '2026/01/15:0.045')"),
    ("MLoanAndDepos.NPV (two-year quarterly)", "loan.NPV(curve, curve)"),
    ("MCallableBond built and priced",
     "kez.MCallableBond('2025/01/06', annual, 1, '[\"2027/01/06\",\"2028/01/06\",\"2029/01/06\"]', "
     "'[100,100,100]', curve, '[\"2026/01/06\",\"2030/01/06\"]', '[0.01,0.01]').Price(curve)"),
    ("MBondTRS.getCouponCashflowsJson (eight coupons)", "trs.getCouponCashflowsJson()"),
    ("floor: method without arguments (getHandler)", "bond.getHandler()"),
]


if __name__ == "__main__":
    sys.exit(run(CASES, setup, 50))
