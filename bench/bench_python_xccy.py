"""The cross-currency basis curve and the historical-rates table called from Python, run by hand
against a built module (Release for figures worth quoting):

    PYTHONPATH=build-rel/python python3 bench/bench_python_xccy.py [--repeat N] [--filter TEXT]

Medians of timeit repetitions, as bench_python.py prints them.
"""
import datetime
import json
import sys

import kez
from python_timing import run

REF = datetime.date(2025, 1, 2)
ENDS = json.dumps([(REF + datetime.timedelta(days=91 * (i + 1))).isoformat() for i in range(10)])
SWAP_ENDS = json.dumps([(REF + datetime.timedelta(days=4 + 365 * (i + 1))).isoformat() for i in range(10)])


def setup():
    ref = REF.isoformat()
    usd = kez.MYieldCurve(ref, json.dumps([ref, "2040-01-02"]), "[0.05,0.05]", 366, 1, 2)
    cny = kez.MYieldCurve(ref, json.dumps([ref, "2040-01-02"]), "[0.02,0.02]", 366, 1, 2)
    points = json.dumps([-50.0 * (i + 1) for i in range(10)])
    spreads = json.dumps([0.001 + 0.0001 * i for i in range(10)])
    curve = kez.MXccyBasisCurve(ref, ref, ENDS, points, usd, usd, 7.2, 10000.0, 1, 2)
    days = [(REF - datetime.timedelta(days=i)).isoformat() for i in range(2500)]
    return {"kez": kez, "ref": ref, "usd": usd, "cny": cny, "points": points, "spreads": spreads, "ends": ENDS,
            "swap_ends": SWAP_ENDS, "curve": curve, "dates": ",".join(days), "rates": ",".join(["0.0123"] * 2500)}


CASES = [
    ("MXccyBasisCurve from forward points (10 pillars)",
     "kez.MXccyBasisCurve(ref, ref, ends, points, usd, usd, 7.2, 10000.0, 1, 2)"),
    ("MXccyBasisCurve from basis swaps (10 pillars)",
     "kez.MXccyBasisCurve(ref, '2025-01-06', swap_ends, spreads, usd, cny, cny, usd, 7.2, 1, 2)"),
    ("MXccyBasisCurve DiscountFactor", "curve.DiscountFactor('2026-06-30')"),
    ("MHistoricalRates (2,500 dates)", "kez.MHistoricalRates(dates, rates)"),
]


if __name__ == "__main__":
    sys.exit(run(CASES, setup, 86))
