"""Costs of the vanilla, basis and cross-currency swap classes called from Python, run by hand against a
built module (Release for figures worth quoting):

    PYTHONPATH=build-rel/python python3 bench/bench_python_swaps.py [--repeat N] [--filter TEXT]

The same operations without the interpreter are bench_python_swaps.cpp; the difference is the cost
of the call itself. Medians of timeit repetitions, as bench_python.py prints them.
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

    def curve(level, slope):
        return kez.MYieldCurve(REF, TENORS, json.dumps([level + slope * i for i in range(20)]), 2, calendar, 1, "")

    env = {"kez": kez, "calendar": calendar, "cal": calendar.getHandler(), "shibor": kez.MRateConvention("SHIBOR3M")}
    env["conv"] = env["shibor"].getHandler()
    env["c1"], env["c2"], env["c3"], env["usd"] = (curve(0.018, 0.0004), curve(0.019, 0.0003), curve(0.02, 0.0004),
                                                    curve(0.04, -0.0002))
    env["h1"], env["h2"], env["h3"] = (env[k].getHandler() for k in ("c1", "c2", "c3"))
    env["points"] = kez.MFXForwardPointsCurve(REF, '["1M","1Y","5Y","10Y"]', "[-100,-1000,-5000,-9000]", 7.1, 2,
                                              env["cal"], "USD/CNY")
    env["base"] = kez.MCurrencySwapLeg(0.04, "SOFR", env["usd"].getHandler(), env["cal"], 4)
    env["term"] = kez.MCurrencySwapLeg("SHIBOR3M", env["h1"], env["h2"], env["cal"])
    env["basis"] = kez.MBasisSwap(REF, "2025-01-03", "10Y", env["conv"], env["conv"], env["h1"], env["h2"], env["h3"],
                                  env["h2"], env["cal"], 1e6, 0.001)
    env["xccy"] = kez.MXCurrencySwap(REF, "2025-01-03", "2035-01-03", 1e6, env["base"], env["term"], 1, 7.1,
                                     env["points"])
    return env


CASES = [
    ("MVanillaSwap tenor form + NPV (3 x 20 pillars)",
     "kez.MVanillaSwap(REF, '2025-01-06', '10Y', 1, conv, 0.02, 1e6, -1, -1, h1, h2, h3, cal).NPV()"),
    ("MBasisSwap tenor form + NPV (4 x 20 pillars)",
     "kez.MBasisSwap(REF, '2025-01-03', '10Y', conv, conv, h1, h2, h3, h2, cal, 1e6, 0.001).NPV()"),
    ("MXCurrencySwap from descriptions + NPV(True)",
     "kez.MXCurrencySwap(REF, '2025-01-03', '2035-01-03', 1e6, base, term, 1, 7.1, points, True, True).NPV(True)"),
    ("MBasisSwap.Cashflows 10Y quarterly", "basis.Cashflows()"),
    ("MXCurrencySwap.BaseLegPVs(True) 40 periods", "xccy.BaseLegPVs(True)"),
]


if __name__ == "__main__":
    sys.exit(run(CASES, lambda: dict(setup(), REF=REF), 48))
