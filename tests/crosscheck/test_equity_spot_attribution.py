"""Equity spot Brinson effects, equity spot delta and fund tracking error against independent
computations.

No peer library has a position attribution, so each row is checked against its closed form:
- Brinson, one sector k, with the benchmark weight in the selection term: allocation
  (wp - wb) rb, selection wb (rp - rb), interaction (wp - wb)(rp - rb), summing to wp rp - wb rb,
  where rp = (MV - V1) / V1 is the position's return over its previous value V1 (the own-data
  form, no snapshots) and MV = price x quantity x direction sign;
- delta against a central difference of the position repriced at the scenario price
  P (1 +- h) (a linear position, so the difference is exact to rounding);
- the ETF tracking error against statistics.stdev of the paired daily differences (first
  min(n, m) pairs) x sqrt(252), the tracking difference against (MV - V1) / V1 - benchmark.
Relative tolerance 1e-12 (absolute 1e-15 near 0).
"""
import math
import statistics

import kez
import kez_testhooks as hooks
from conftest import cases


def close(a, b, rel=1e-12, abs_=1e-15):
    return math.isclose(a, b, rel_tol=rel, abs_tol=abs_)


def _records(adapter, metric):
    return [r for r in adapter.calculateAttributionMetrics() if r.metric_ == metric]


def test_brinson_effects_closed_form(rng):
    bad = []
    for _ in range(cases(200)):
        price = rng.uniform(1.0, 500.0)
        units = rng.randrange(1, 5000)
        direction = rng.choice([1, -1])
        previous = price * units * rng.uniform(0.7, 1.3)
        wp, wb = rng.uniform(0.0, 0.3), rng.uniform(0.0, 0.3)
        rb = rng.uniform(-0.1, 0.1)
        spot = kez.MEquitySpot("600036", units, direction, "2025-03-10", price)
        adapter = kez.EquitySpotAdapter(spot)
        adapter.setSector("Bank")
        adapter.setPortfolioWeight(wp)
        adapter.setBenchmarkData({"Bank": wb, "Energy": 0.5}, {"Bank": rb, "Energy": 0.01})
        adapter.setPreviousState(0.0, 0.0, previous)
        rp = (price * units * direction - previous) / previous
        want = [(wp - wb) * rb, wb * (rp - rb), (wp - wb) * (rp - rb)]
        got = [_records(adapter, m)[0].value for m in (kez.Metric_EQUITY_ALLOCATION_EFFECT,
                                                       kez.Metric_EQUITY_SELECTION_EFFECT,
                                                       kez.Metric_EQUITY_INTERACTION_EFFECT)]
        if not all(close(g, w) for g, w in zip(got, want)) or not close(sum(got), wp * rp - wb * rb, 1e-10, 1e-14):
            bad.append((price, units, direction, previous, wp, wb, rb, got, want))
    assert not bad, bad[:3]


def test_delta_against_bumped_repricing(rng):
    bad = []
    for _ in range(cases(200)):
        price = rng.uniform(0.5, 2000.0)
        units = rng.randrange(1, 100000)
        direction = rng.choice([1, -1, 0])
        code = rng.choice(["600000", "000001.SZ", "00700.HK", "IF2503"])
        adapter = kez.EquitySpotAdapter(kez.MEquitySpot(code, units, direction, "2025-03-10", price))
        adapter.setMonteCarloMetricsEnabled(False, False, False)
        delta = adapter.calculateRiskMetrics()[0]
        h = 0.01
        up, down = kez.UnifiedMarketScenario(), kez.UnifiedMarketScenario()
        key = rng.choice(list(adapter.getRepricingKeys()))
        up.equity_prices = {key: price * (1 + h)}
        down.equity_prices = {key: price * (1 - h)}
        bumped = (adapter.reprice(up) - adapter.reprice(down)) / (2 * h)
        if delta.metric_ != kez.Metric_DELTA or not close(delta.value, bumped, 1e-9, 1e-9):
            bad.append((code, price, units, direction, key, delta.value, bumped))
    assert not bad, bad[:3]


def test_tracking_error_against_statistics(rng):
    bad = []
    for _ in range(cases(200)):
        n, m = rng.randrange(2, 60), rng.randrange(2, 60)
        etf = [rng.gauss(0.0005, 0.01) for _ in range(n)]
        bench = [rng.gauss(0.0004, 0.01) for _ in range(m)]
        nav, units = rng.uniform(0.5, 5.0), rng.randrange(100, 10**6)
        previous = nav * units * rng.uniform(0.95, 1.05)
        benchmark = rng.uniform(-0.02, 0.02) or 0.001
        got = hooks.fundAttributionTracking(nav, units, previous, benchmark, etf, bench)
        k = min(n, m)
        te = statistics.stdev([etf[i] - bench[i] for i in range(k)]) * math.sqrt(252.0)
        td = (nav * units - previous) / previous - benchmark
        if len(got) != 3 or not close(got[0], td, 1e-10, 1e-14) or got[1] != got[0] or not close(got[2], te, 1e-10):
            bad.append((n, m, nav, units, previous, benchmark, list(got), td, te))
    assert not bad, bad[:3]

