"""What the fund and equity spot facades (MFundAdapter, MEquitySpotAdapter, MWMProductAdapter) add over
the core adapter classes (FundAdapter, EquitySpotAdapter, WMProductAdapter) called from Python, run by
hand against a built module (Release for figures worth quoting):

    PYTHONPATH=build/python python3 bench/bench_python_facades_equity_fund.py [--repeat N] [--filter TEXT]

Each facade case has its core twin; the difference of the medians is the facade's cost. The
valuation lists hold 10 (fund) and 11 (equity spot) records, so the difference there over the count is
the cost per returned record. Medians of timeit repetitions, as bench_python.py prints them.
"""
import sys

import kez
from python_timing import run

REF = "2025-01-15"


def setup():
    fund = kez.MFund("510300", 1, 1000, 1, REF, 1.25)
    spot = kez.MEquitySpot("600000", 1000, 1, REF, 10.0, 8.0)
    env = {"kez": kez, "fund": fund, "spot": spot}
    env["mf"], env["cf"] = kez.MFundAdapter(fund, "F1", "T1", "P1"), kez.FundAdapter(fund, "F1", "T1", "P1")
    env["ms"], env["cs"] = kez.MEquitySpotAdapter(spot, "I1", "T1", "P1"), kez.EquitySpotAdapter(spot, "I1", "T1", "P1")
    env["mw"], env["cw"] = kez.MWMProductAdapter(env["mf"]), kez.WMProductAdapter(env["cf"])
    return env


CASES = [
    ("fund getProductType facade", "mf.getProductType()"),
    ("fund getProductType core", "cf.getProductType()"),
    ("fund getInstrumentId facade", "mf.getInstrumentId()"),
    ("fund getInstrumentId core", "cf.getInstrumentId()"),
    ("fund cashflows (none) facade", "mf.calculateCashflows()"),
    ("fund cashflows (none) core", "cf.calculateCashflows()"),
    ("fund valuation (10) facade", "mf.calculateValuationMetrics()"),
    ("fund valuation (10) core", "cf.calculateValuationMetrics()"),
    ("fund valuation (10) facade list", "list(mf.calculateValuationMetrics())"),
    ("fund valuation (10) core list", "list(cf.calculateValuationMetrics())"),
    ("wm valuation (10) facade", "mw.calculateValuationMetrics()"),
    ("wm valuation (10) core", "cw.calculateValuationMetrics()"),
    ("spot getSpotPrice facade", "ms.getSpotPrice()"),
    ("spot getSpotPrice core", "cs.getSpotPrice()"),
    ("spot valuation (11) facade", "ms.calculateValuationMetrics()"),
    ("spot valuation (11) core", "cs.calculateValuationMetrics()"),
    ("fund construct facade", "kez.MFundAdapter(fund, 'F1', 'T1', 'P1')"),
    ("fund construct core", "kez.FundAdapter(fund, 'F1', 'T1', 'P1')"),
]

if __name__ == "__main__":
    sys.exit(run(CASES, setup, 34))
