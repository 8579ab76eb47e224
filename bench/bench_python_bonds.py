"""Costs of the bond, spread and credit curves called from Python, run by hand against a Release module:

    PYTHONPATH=build-rel/python python3 bench/bench_python_bonds.py [--repeat N] [--filter TEXT]

Timed like bench/bench_python.py: one Python statement per case, median time per call over the
repetitions, with the fastest and slowest. Targets: a credit curve from six CDS quotes 650 us, a bond
curve from ten bond quotes 450 us, NoDefaultProbability(t) 100 ns (the C++ case; from Python the call
floor comes on top), zeroSpreads of 50 dates 50 us. The C++ side is bench_python_bonds.cpp.
"""
import json
import sys

import kez
from python_timing import run

REF = "2025/01/06"
SIX_QUOTES = '{"3M":62.15,"6M":76.45,"9M":77.62,"1Y":86.88,"2Y":99.62,"3Y":108.35}'


def setup():
    curve = kez.MYieldCurve(REF, json.dumps([f"{2025 + k}/01/06" for k in (1, 2, 3, 5, 10, 20)]),
                            json.dumps([0.03] * 6), 366, 1, 2)
    maturities = json.dumps([f"{2025 + k}/01/06" for k in range(1, 11)])
    coupons = json.dumps([0.02 + 0.0025 * k for k in range(10)])
    yields = json.dumps([0.022 + 0.0025 * k for k in range(10)])
    bonds = kez.MBondCurve(REF, 0, 2, 6, maturities, json.dumps([1] * 10), coupons, yields, True, "[]", "[]", None)
    credit = kez.MCreditCurve(REF, SIX_QUOTES, curve, 0.4, 3, 2)
    spread = kez.MBondSpreadCurve(curve, REF, bonds)
    dates = json.dumps([f"{2025 + (k * 70) // 365}/{1 + (k % 12):02d}/15" for k in range(1, 51)])
    bond = kez.MBond(REF, "2035/01/06", 1, 0.03, 3, REF, 100.0, 1)
    return {"kez": kez, "curve": curve, "bonds": bonds, "credit": credit, "spread": spread, "dates": dates,
            "maturities": maturities, "coupons": coupons, "yields": yields, "freqs": json.dumps([1] * 10),
            "bond": bond, "REF": REF, "SIX": SIX_QUOTES}


CASES = [
    # The cases with targets.
    ("MCreditCurve from six CDS quotes", "kez.MCreditCurve(REF, SIX, curve, 0.4, 3, 2)"),
    ("MBondCurve from ten bond quotes",
     "kez.MBondCurve(REF, 0, 0, 6, maturities, freqs, coupons, yields, True, '[]', '[]', None)"),
    ("MCreditCurve.NoDefaultProbability(t)", "credit.NoDefaultProbability(1.7)"),
    ("MBondSpreadCurve.zeroSpreads (50 dates)", "spread.zeroSpreads(dates)"),
    # Other queries.
    ("MCreditCurve.NoDefaultProbability(date)", "credit.NoDefaultProbability('2027/03/20')"),
    ("MBondCurve.ZeroRate(date)", "bonds.ZeroRate('2030/06/30')"),
    ("MBondSpreadCurve.zeroSpread", "spread.zeroSpread('2030/06/30')"),
    ("MBond built (10Y annual)", "kez.MBond(REF, '2035/01/06', 1, 0.03, 3, REF, 100.0, 1)"),
    ("MBond.DirtyPriceFromYieldCHN", "bond.DirtyPriceFromYieldCHN(0.032, True)"),
    ("CreateCreditCurve + MCreditCurve", "kez.MCreditCurve(kez.CreateCreditCurve(REF, curve))"),
    # Floor.
    ("floor: method without arguments (getHandler)", "credit.getHandler()"),
]


if __name__ == "__main__":
    sys.exit(run(CASES, setup, 50))
