"""Seeded sweeps: a bond's per-100 figures do not depend on its face (1 to 1e9), and a bond future's figures
do not depend on the order of its deliverable basket.

The face sweep compares each bond with its face-100 twin and checks the CHN round trip at the bond's own
face; the basket sweep values every order of a random basket, quoted or not, 1-8 contracts long or short,
with and without a previous CTD, and asks one CTD, fair value, NPV, DV01 and basis P&L of them all."""
import itertools
import json
import math
import random

import pytest

import kez

CAL = kez.MCalendar()
DAY_COUNTS = [0, 1, 2, 3, 6, 7, 8]  # the codes whose CHN prices every frequency below takes


def long_bond(settle, maturity, freq, coupon, dc, face, issue, e2e):
    return kez.MFixedRateBond(kez.MCalendar(), settle, maturity, freq, coupon, dc, 0, face, "", "", "X", None, None,
                              None, None, None, issue, "", "", e2e, False, False, False, 0)


def face_cases(n=40, seed=20261231):
    rng = random.Random(seed)
    for _ in range(n):
        issue_y, m, d = rng.randint(2018, 2024), rng.randint(1, 12), rng.choice([1, 15, 28, 30, 31])
        d = min(d, [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1])
        issue = "%04d-%02d-%02d" % (issue_y, m, d)
        maturity = "%04d-%02d-%02d" % (issue_y + rng.randint(7, 14), m, d)
        settle = "2025-%02d-%02d" % (rng.randint(7, 12), rng.randint(1, 28))
        yield (settle, maturity, rng.choice([1, 2, 4]), round(rng.uniform(0.005, 0.07), 4), rng.choice(DAY_COUNTS),
               10.0 ** rng.uniform(0.0, 9.0), issue, rng.random() < 0.5, round(rng.uniform(0.0, 0.08), 4))


@pytest.mark.parametrize("case", list(face_cases()))
def test_chn_figures_per_100_are_face_free(case):
    settle, maturity, freq, coupon, dc, face, issue, e2e, y = case
    try:
        twin = long_bond(settle, maturity, freq, coupon, dc, 100.0, issue, e2e)
        ref = (twin.AccruedInterestCHN(), twin.DirtyPriceFromYieldCHN(y, True), twin.CleanPriceFromYieldCHN(y, True, 0),
               twin.PriceCHN(y), twin.PVBPCHN(y))
        ref_pays = json.loads(twin.Payments())
    except (RuntimeError, ValueError):
        pytest.skip("a term set the face-100 bond refuses too")
    b = long_bond(settle, maturity, freq, coupon, dc, face, issue, e2e)
    got = (b.AccruedInterestCHN(), b.DirtyPriceFromYieldCHN(y, True), b.CleanPriceFromYieldCHN(y, True, 0),
           b.PriceCHN(y), b.PVBPCHN(y))
    assert got == pytest.approx(ref, rel=1e-9, abs=1e-9)
    assert json.loads(b.Payments()) == pytest.approx(ref_pays, rel=1e-9, abs=1e-9)
    # The round trip at the bond's own face.
    assert b.YieldFromDirtyPriceCHN(got[1], True) == pytest.approx(y, abs=1e-8)
    assert b.YieldFromCleanPriceCHN(got[2], True) == pytest.approx(y, abs=1e-7)


def flat1(z, ref):
    return kez.MYieldCurve(ref, json.dumps(["2061-01-03"]), json.dumps([z]), 366, 1, 2)


def top(rs):
    return {r.metric_name: r for r in rs if not r.bucket_spec.bucket_value}


def basket_cases(n=10, seed=1231):
    rng = random.Random(seed)
    for _ in range(n):
        k = rng.randint(2, 4)
        spec = [("%04d/%02d/15" % (rng.randint(2032, 2035), rng.choice([2, 5, 8, 11])), round(rng.uniform(0.015, 0.045), 4))
                for _ in range(k)]
        yield (spec, round(rng.uniform(0.012, 0.045), 4), rng.choice(["", "%.2f" % rng.uniform(95, 106)]),
               rng.randint(1, 8), rng.choice([1, -1]), rng.random() < 0.5)


@pytest.mark.parametrize("case", list(basket_cases()))
def test_bond_future_figures_are_the_baskets_as_a_set(case):
    spec, z, quote, n, side, with_previous = case
    seen = set()
    for order in itertools.permutations(range(len(spec))):
        bf = kez.BondFutureAdapter(kez.MBondFuture(CAL, "2025/05/12", "10Y", "2025/12/08", 0.03, 1, 1, 1e6), "T", "F")
        bf.SetDeliverableBonds([kez.MFixedRateBond(CAL, "2025/05/12", spec[i][0], 1, spec[i][1], 1) for i in order])
        bf.applyFutureContractsQuantity(n)
        bf.applyPositionSign(side)
        bf.setValuationCurve(flat1(z, "2025-05-12"))
        bf.setMonteCarloMetricsEnabled(False, False, False)
        if quote:
            bf.setTradeAttribute("fut_market_price", quote)
        bf.setTradeAttribute("fut_traded_price", "101.9")
        bf.SetPreviousFuturesPrice(101.5)
        bf.SetPreviousCurve(flat1(z + 0.001, "2025-05-09"))
        if with_previous:
            bf.SetPreviousCTD(kez.MFixedRateBond(CAL, "2025/05/12", spec[0][0], 1, spec[0][1], 1))
        v = top(bf.calculateValuationMetrics())
        a = top(bf.calculateAttributionMetrics())
        dv01 = top(bf.calculateRiskMetrics())["DV01"].value
        assert a["BASIS_PNL"].provenance == kez.MetricProvenance_NORMAL
        assert math.isfinite(a["BASIS_PNL"].value)
        seen.add((spec[order[bf.ctdIndex()]], round(v["FAIR_VALUE"].value, 8), round(v["NPV"].value, 4),
                  round(dv01, 5), round(a["BASIS_PNL"].value, 4)))
    assert len(seen) == 1, seen
