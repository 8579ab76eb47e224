"""The JSON form of a yield curve called from Python, run by hand against a built module (Release for
figures worth quoting):

    PYTHONPATH=build-rel/python python3 bench/bench_python_json.py [--repeat N] [--filter TEXT]

The text writing and reading without the interpreter are in bench_json.cpp. Medians of timeit
repetitions, as bench_python.py prints them.
"""
import json
import sys

import kez
from python_timing import run

REF = "2025-01-02"
TENORS = json.dumps(["1M", "2M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y", "4Y", "5Y", "6Y", "7Y", "8Y", "9Y",
                     "10Y", "12Y", "15Y", "20Y", "30Y"])


def setup():
    calendar = kez.MCalendar("", "CNY", '["2025/01/01","2025/10/01"]')
    curve = kez.MYieldCurve(REF, TENORS, json.dumps([0.018 + 0.0004 * i for i in range(20)]), 2, calendar, 1, "")
    return {"kez": kez, "calendar": calendar, "curve": curve, "text": curve.toJson()}


CASES = [
    ("MYieldCurve toJson + fromJson (20 pillars)", "kez.MYieldCurve.fromJson(curve.toJson())"),
    ("MYieldCurve toJson (20 pillars)", "curve.toJson()"),
    ("MYieldCurve fromJson (20 pillars)", "kez.MYieldCurve.fromJson(text)"),
]


if __name__ == "__main__":
    sys.exit(run(CASES, setup, 44))
