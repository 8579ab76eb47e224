"""Costs of the rate-option classes called from Python, run by hand against a Release module:

    PYTHONPATH=build-rel/python python3 bench/bench_python_rateoptions.py [--repeat N] [--filter TEXT]

Timed like bench/bench_python.py: one Python statement per case, median time per call over the
repetitions, with the fastest and slowest. The two build-and-price cases carry targets (a 10-year
quarterly cap 400 us, a Black-76 swaption 200 us); the queries are to be set beside the core calls
they wrap (bench_python_rateoptions.cpp) and the floor of a call without arguments.
"""
import json
import sys

import kez
from python_timing import run

REF = "2025-01-15"


def setup():
    calendar = kez.MCalendar("", "USD", "[]")
    pillars = json.dumps(["2026-01-15", "2027-01-15", "2028-01-15", "2030-01-15", "2032-01-15", "2035-01-15",
                          "2040-01-15"])
    curve = kez.MYieldCurve(REF, pillars, json.dumps([0.03] * 7), 366, 1, 2)
    strikes = [0.01, 0.015, 0.02, 0.025, 0.03, 0.035, 0.04, 0.05]
    quotes = [[0.18 + 300.0 * (k - 0.03) ** 2 - 0.004 * j for j in range(7)] for k in strikes]
    stripping = kez.MCapVolStripping(REF, "2D", "2D", "3M", json.dumps(strikes),
                                     '["1Y","2Y","3Y","4Y","5Y","7Y","10Y"]', json.dumps(quotes), curve.getHandler(),
                                     curve.getHandler(), calendar.getHandler(), 1, 0, 0, 0, 2, 0, 0)
    cap = kez.MCapFloor(1, "2025-01-17", "2025-01-17", "10Y", 4, 0.03, 0, False, curve, stripping.getHandler(), 0, 1,
                        1e6, calendar)
    cny = kez.MCalendar("", "CNY", '["2025/01/01","2025/10/01"]')
    swap_curve = kez.MSwapCurve("2025-01-02", 0, 2, 1, 1, 1, cny, 0, json.dumps(["2025-01-03"] * 4),
                                '["2026-01-03","2027-01-03","2030-01-03","2035-01-03"]', "[0.02,0.022,0.025,0.03]",
                                "[4,4,4,4]", "[4,4,4,4]", "", "")
    convention = kez.MRateConvention("SHIBOR3M")
    h = swap_curve.getHandler()
    swap = kez.MVanillaSwap("2025-01-02", "2026-01-05", "5Y", -1, convention.getHandler(), 0.032, 1e6, -1, -1, h, h,
                            h, cny.getHandler(), False)
    labels = [f"{e} X {m}" for e in ("1Y", "2Y", "5Y") for m in ("2Y", "5Y", "10Y")]
    cube = kez.MSwaptionCube(REF, json.dumps(labels), "[-100,-50,0,50,100]", json.dumps([[22, 21, 20, 20.5, 21.5]] * 9),
                             '["1Y","2Y","5Y"]', '["2Y","5Y","10Y"]', "[[18,18,18],[18,18,18],[18,18,18]]", True, 0, 2,
                             1, calendar.getHandler(), 1, 4, 4, curve.getHandler())
    env = {
        "kez": kez, "calendar": calendar, "curve": curve, "stripping": stripping, "cap": cap, "cny": cny,
        "swap_curve": swap_curve, "convention": convention, "swap": swap, "cube": cube,
        "cal_h": calendar.getHandler(), "curve_h": curve.getHandler(), "strip_h": stripping.getHandler(),
        "swap_h": swap.getHandler(), "swap_curve_h": h, "nan": float("nan"),
        "caplet": kez.MCapletFloorlet(cap.GetCaplet(12)),
    }
    env["swaption"] = kez.MBlack76Swaption(swap, "2026-01-02", 0.25, "2025-01-03", 0, -1, 0.03, 0, 1e6, swap_curve,
                                           swap_curve)
    return env


CASES = [
    # The two cases with targets.
    ("MCapFloor 10Y quarterly built+priced (handles)",
     "kez.MCapFloor(1, '2025-01-17', '2025-01-17', '10Y', 4, 0.03, 0, False, curve_h, strip_h, 0, 1, 1e6,"
     " cal_h).Price()"),
    ("MBlack76Swaption built+priced (handles)",
     "kez.MBlack76Swaption(swap_h, '2026-01-02', 0.25, '2025-01-03', 0, -1, nan, 0, 1e6, swap_curve_h,"
     " swap_curve_h).Price()"),
    # The same through the object forms.
    ("MCapFloor 10Y quarterly built+priced (objects)",
     "kez.MCapFloor(1, '2025-01-17', '2025-01-17', '10Y', 4, 0.03, 0, False, curve, strip_h, 0, 1, 1e6,"
     " calendar).Price()"),
    ("MBlack76Swaption built+priced (objects)",
     "kez.MBlack76Swaption(swap, '2026-01-02', 0.25, '2025-01-03', 0, -1, nan, 0, 1e6, swap_curve,"
     " swap_curve).Price()"),
    # Queries.
    ("MCapFloor.Price (40 caplets)", "cap.Price()"),
    ("MCapFloor.FwdDelta (40 caplets)", "cap.FwdDelta()"),
    ("MCapFloor.ExpiryDates (40 dates)", "cap.ExpiryDates()"),
    ("MCapFloor.GetCaplet + MCapletFloorlet", "kez.MCapletFloorlet(cap.GetCaplet(12))"),
    ("MCapletFloorlet.SpotDelta", "caplet.SpotDelta()"),
    ("MCapletFloorlet.PaymentDate", "caplet.PaymentDate()"),
    ("MCapVolStripping.YieldVolAtTandK", "stripping.YieldVolAtTandK('2029-03-20', 0.027)"),
    ("MBlack76Swaption.Price", "swaption.Price()"),
    ("MSwaptionCube.getVol (tenor)", "cube.getVol(0.035, '2027-01-15', '5Y', True)"),
    # Floor.
    ("floor: method without arguments (GetNumCaplets)", "cap.GetNumCaplets()"),
]


if __name__ == "__main__":
    sys.exit(run(CASES, setup, 50))
