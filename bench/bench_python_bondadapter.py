"""Costs of the bond position adapter called from Python, run by hand against a Release module:

    PYTHONPATH=build-rel/python python3 bench/bench_python_bondadapter.py [--repeat N] [--filter TEXT]

Timed like bench/bench_python.py: one Python statement per case, median time per call over the
repetitions, with the fastest and slowest. Target: one calculateValuationMetrics call of a position in
a ten-year annual bond priced from its market yield, 60 us (the records converted to a Python list
included). The C++ side is bench_bondadapter.cpp.
"""
import sys

import kez
from python_timing import run


def setup():
    bond = kez.MFixedRateBond("2025/01/15", "2035/01/15", 1, 0.03, 3, "2025/01/15", 100.0, 1)
    adapter = kez.BondAdapter(bond, "CIB-240001-IB")
    adapter.setMarketYieldFromTrade(0.025)
    curve = kez.MYieldCurve("2025/01/15", '["2026/01/15","2030/01/15","2040/01/15"]', "[0.025,0.025,0.025]", 366,
                            1, 2)
    # A five-year 3 % annual bond priced on a flat curve, with the adapter's default VaR and ES
    # records (three levels, four horizons, 5,000 scenarios): the risk call against its valuation.
    five = kez.MFixedRateBond("2025/01/15", "2030/01/15", 1, 0.03, 3, "2025/01/15", 100.0, 1)
    on_curve = kez.BondAdapter(five, "CIB-240002-IB")
    on_curve.setValuationCurve(kez.MYieldCurve("2025/01/15", '["2026/01/15","2030/01/15","2040/01/15"]',
                                               "[0.03,0.03,0.03]", 366, 1, 2))
    return {"kez": kez, "adapter": adapter, "curve": curve, "on_curve": on_curve, "five": five}


CASES = [
    ("BondAdapter.calculateValuationMetrics (market yield)", "list(adapter.calculateValuationMetrics())"),
    ("BondAdapter.calculatePriceWithCurve", "adapter.calculatePriceWithCurve(curve)"),
    ("BondAdapter.calculateValuationMetrics (five-year bond on a curve)", "list(on_curve.calculateValuationMetrics())"),
    ("BondAdapter.calculateRiskMetrics (five-year bond on a curve)", "list(on_curve.calculateRiskMetrics())"),
    ("floor: method without arguments (getNotional)", "adapter.getNotional()"),
]


if __name__ == "__main__":
    sys.exit(run(CASES, setup, 66))
