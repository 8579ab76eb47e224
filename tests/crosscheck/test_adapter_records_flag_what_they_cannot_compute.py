"""Every record an adapter list gives says how it was obtained, over seeded random markets.

The rule, for every record of every list: a finite value is a figure (NORMAL, or flagged with its
reason); a value that could not be computed is NaN, flagged (never NORMAL) with a reason; no record
is infinite; and a record flagged ERROR_FALLBACK carries NaN, but for the figures the adapters report
as 0 beside that flag (a future's daily or carry P&L without a previous state, its fair value or
trade price without data). A list either gives its records or raises a Python exception naming its
failure; it never stops the interpreter.

The markets are flat curves whose rates are drawn over the whole range a desk may feed: ordinary
rates from -3 % to 25 %, and, for about a third of the curves, values no position can be priced on (50,
1e6, 1e300; and 0), so that every figure that reads such a curve fails while the
figures that read only the trade still stand. The reference is the rule itself, not a stored figure.
"""
import math
import os
import random
import sys

import pytest

import kez

from conftest import SEED, cases

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))

import test_facades_bonds_credit as bonds  # noqa: E402
import test_facades_rates as rates  # noqa: E402

# The rate facades and the curve setters each takes (the same set-up as their own suites).
RATE_ADAPTERS = {
    "MVanillaSwapAdapter": ("setValuationCurve",),
    "MBasisSwapAdapter": rates.BASIS_CURVES,
    "MRepoAdapter": ("SetRepoCurve", "SetCollateralCurve", "setValuationCurve"),
    "MLoanAndDeposAdapter": ("setValuationCurve",),
    "MFRAAdapter": ("setValuationCurve",),
    "MDiroDiscountAdapter": ("setValuationCurve",),
    "MDiroRepoAdapter": ("setDiscountCurve", "setDiroCurve"),
    "MBondLendingAdapter": ("setDiscountCurve", "setValuationCurve"),
    "MCommodityLendingAdapter": ("setDiscountCurve",),
}
BOND_CURVES = ("setValuationCurve", "SetBenchmarkCurve", "SetSwapCurve", "SetPreviousCurve")

# Figures reported as 0 beside ERROR_FALLBACK with the logged line ("... Returning 0.").
ZERO_FALLBACKS = {"DAILY_PNL", "CARRY_PNL", "FAIR_VALUE", "TRADE_PRICE"}
EXTREME_RATES = (50.0, 1e300, 1e6, 0.0)


def draw_rate(rng):
    if rng.random() < 0.35:
        return rng.choice(EXTREME_RATES)
    return rng.uniform(-0.03, 0.25)


def rate_case(rng):
    name = rng.choice(sorted(RATE_ADAPTERS))
    adapter = rates.BUILDERS[name]()
    kept = []
    for setter in RATE_ADAPTERS[name]:
        curve = rates.flat(draw_rate(rng))
        kept.append(curve)
        getattr(adapter, setter)(curve)
    return name, adapter, kept


def bond_case(rng):
    adapter = kez.BondAdapter(bonds.fixed_bond(), "B", "T")
    adapter.setMonteCarloSimulationCount(100)
    kept = []
    for setter in BOND_CURVES:
        if rng.random() < 0.8:
            curve = bonds.yield_curve(draw_rate(rng))
            kept.append(curve)
            getattr(adapter, setter)(curve)
    if rng.random() < 0.5:
        adapter.setMarketPrice(rng.uniform(60.0, 140.0))
    return "BondAdapter", adapter, kept


def record_lists(adapter):
    for method in sorted(n for n in dir(adapter) if n.startswith("calculate") and n.endswith("Metrics")):
        try:
            result = getattr(adapter, method)()
        except TypeError as error:
            if "argument" in str(error):
                continue  # takes arguments: not a list this sweep can call
            raise
        except Exception as error:  # a list that fails says so in its exception
            assert str(error), f"{method} raised {type(error).__name__} without a message"
            continue
        items = list(result) if isinstance(result, (list, tuple)) or type(result).__name__.endswith("Vector") else []
        yield method, [r for r in items if isinstance(r, kez.MetricResult)]


def breaches(record):
    v, p, why = record.value, record.provenance, record.provenance_detail
    name = record.metric_name
    if math.isinf(v):
        yield "an infinite value"
    if math.isnan(v) and p == kez.MetricProvenance_NORMAL:
        yield "NaN reported as a normal figure"
    if p != kez.MetricProvenance_NORMAL and not why:
        yield "a flag without its reason"
    if p == kez.MetricProvenance_ERROR_FALLBACK and not math.isnan(v) and not (v == 0.0 and name in ZERO_FALLBACKS):
        yield f"ERROR_FALLBACK with the number {v!r}"


@pytest.mark.parametrize("family, count", [("rates", 240), ("bond", 200)])
def test_every_record_says_how_it_was_obtained(family, count):
    rng = random.Random(f"{SEED}-{family}")
    make = rate_case if family == "rates" else bond_case
    found = []
    for case in range(cases(count)):
        name, adapter, kept = make(rng)
        for method, records in record_lists(adapter):
            for r in records:
                for breach in breaches(r):
                    found.append(f"case {case} {name}.{method} {r.metric_name} '{r.description}': {breach}")
        del kept
    assert not found, f"seed {SEED}: {len(found)} records break the rule, e.g.\n" + "\n".join(found[:10])


# The bond's VaR, ES, EE and PFE records, made in a child process per worker count: the same records
# to the bit, with the same provenance, whether the simulation runs on 1, 3 or 8 workers.
_WORKERS_CHILD = r'''
import json, sys
sys.path.insert(0, sys.argv[1])
import kez
import test_facades_bonds_credit as bonds
a = kez.BondAdapter(bonds.fixed_bond(), "B", "T")
a.setValuationCurve(bonds.yield_curve(0.03))
a.SetBenchmarkCurve(bonds.yield_curve(0.028))
a.setMonteCarloSimulationCount(3000)
print(json.dumps({m: [(r.metric_name, r.description, repr(r.value), r.provenance, r.provenance_detail)
                      for r in getattr(a, m)()] for m in ("calculateRiskMetrics", "calculateCreditRiskMetrics")}))
'''


def test_simulated_bond_figures_do_not_depend_on_the_worker_count():
    import subprocess

    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python")
    runs = {}
    for workers in ("1", "3", "8"):
        env = dict(os.environ, KEZ_NUM_THREADS=workers)
        env.pop("KEZ_RUNMODE", None)  # "CPU" would ask for one worker whatever the count
        runs[workers] = subprocess.run([sys.executable, "-c", _WORKERS_CHILD, here], env=env, capture_output=True,
                                       text=True, check=True).stdout
    assert runs["1"] and runs["1"] == runs["3"] == runs["8"]
