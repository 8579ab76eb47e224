"""Python cost of the portfolio M-class: calculateValuationMetrics of an MFundPortfolioAdapter of 10,000
fund positions against the core FundPortfolioAdapter holding the same positions (the core call). Prints
the median of several timed runs of each and their ratio (the M-class should stay within 1.2x).

Run: PYTHONPATH=build/python python3 bench/bench_python_portfolio_facades.py [members] [repeats]"""
import statistics
import sys
import timeit

import kez

REF = "2025-01-15"


def main():
    members = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    facade = kez.MFundPortfolioAdapter("BENCH")
    core = kez.FundPortfolioAdapter("BENCH")
    for i in range(members):
        nav = 1.0 + (i % 97) / 100.0
        facade.addAdapter(kez.MFundAdapter(kez.MFund("F%05d" % i, 1, 1000, 1, REF, nav, 0.0), "F%05d" % i))
        core.addFund(kez.FundAdapter(kez.MFund("F%05d" % i, 1, 1000, 1, REF, nav, 0.0), "F%05d" % i))
    facade.calculateValuationMetrics()
    core.calculateValuationMetrics()
    # Interleaved runs, so that a busy machine weighs on both alike.
    f_times, c_times = [], []
    for _ in range(repeats):
        f_times.append(min(timeit.repeat(facade.calculateValuationMetrics, number=1, repeat=1)))
        c_times.append(min(timeit.repeat(core.calculateValuationMetrics, number=1, repeat=1)))
    f, c = statistics.median(f_times), statistics.median(c_times)
    print("members=%d repeats=%d" % (members, repeats))
    print("MFundPortfolioAdapter.calculateValuationMetrics median %.3f ms" % (f * 1e3))
    print("FundPortfolioAdapter.calculateValuationMetrics   median %.3f ms" % (c * 1e3))
    print("ratio %.3f" % (f / c))


if __name__ == "__main__":
    main()
