"""Seeded sweeps: a bond's per-100 figures do not depend on its face (1 to 1e9), and a bond future's figures
do not depend on the order of its deliverable basket.

The face sweep compares each bond with its face-100 twin and checks the CHN round trip at the bond's own
face; the basket sweep values every order of a random basket, quoted or not, 1-8 contracts long or short,
with and without a previous CTD, and asks one CTD, fair value, NPV, DV01 and basis P&L of them all."""
import itertools
import json
import math
import os
import random
import sys

import pytest

import kez

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))

from bond_terms import CAL, adapter, curve, deliverable, flat1, future, long_bond, top  # noqa: E402

DAY_COUNTS = [0, 1, 2, 3, 6, 7, 8]  # the codes whose CHN prices every frequency below takes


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
        twin = long_bond(settle, maturity, freq, coupon, dc, 100.0, issue, e2e=e2e)
        ref = (twin.AccruedInterestCHN(), twin.DirtyPriceFromYieldCHN(y, True), twin.CleanPriceFromYieldCHN(y, True, 0),
               twin.PriceCHN(y), twin.PVBPCHN(y))
        ref_pays = json.loads(twin.Payments())
    except (RuntimeError, ValueError):
        pytest.skip("a term set the face-100 bond refuses too")
    b = long_bond(settle, maturity, freq, coupon, dc, face, issue, e2e=e2e)
    got = (b.AccruedInterestCHN(), b.DirtyPriceFromYieldCHN(y, True), b.CleanPriceFromYieldCHN(y, True, 0),
           b.PriceCHN(y), b.PVBPCHN(y))
    assert got == pytest.approx(ref, rel=1e-9, abs=1e-9)
    assert json.loads(b.Payments()) == pytest.approx(ref_pays, rel=1e-9, abs=1e-9)
    # The round trip at the bond's own face.
    assert b.YieldFromDirtyPriceCHN(got[1], True) == pytest.approx(y, abs=1e-8)
    assert b.YieldFromCleanPriceCHN(got[2], True) == pytest.approx(y, abs=1e-7)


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
        previous = deliverable(*spec[0]) if with_previous else None
        bf = future([deliverable(*spec[i]) for i in order], n=n, z=z, quote=quote, side=side, previous_ctd=previous)
        v = top(bf.calculateValuationMetrics())
        a = top(bf.calculateAttributionMetrics())
        dv01 = top(bf.calculateRiskMetrics())["DV01"].value
        assert a["BASIS_PNL"].provenance == kez.MetricProvenance_NORMAL
        assert math.isfinite(a["BASIS_PNL"].value)
        seen.add((spec[order[bf.ctdIndex()]], round(v["FAIR_VALUE"].value, 8), round(v["NPV"].value, 4),
                  round(dv01, 5), round(a["BASIS_PNL"].value, 4)))
    assert len(seen) == 1, seen


# ---------------------------------------------------------------------------------------------------
# Every day count and frequency, both endToEnd flags, month-end and weekend issues, settled on the
# issue date, a coupon date, the day before one, the maturity day and the day before it, faces 1 to
# 1e9: through the CHN methods, the adapter's valuation and risk, a book of the bond beside its
# face-100 twin, and a zero-shock repricing. References: the face-100 twin (per-100 figures equal,
# amounts in proportion to the face), the sum of the members (a book's amounts), the position's own PV
# (a scenario that moves nothing), and nothing left on the maturity day (QuantLib's NPV that day is 0).

ALL_DAY_COUNTS = list(range(16))
FREQUENCIES = [1, 2, 4, 12]
PER_100 = ("DIRTY_PRICE", "CLEAN_PRICE", "YIELD", "COUPON_RATE", "REMAINING_TENOR")
RATIOS = ("DURATION", "EFFECTIVE_DURATION", "CONVEXITY")
AMOUNTS = ("PV", "MARKET_VALUE", "ACCRUED_INTEREST")


def _add_months(text, months):
    y, m, d = (int(x) for x in text.split("-"))
    m0 = m - 1 + months
    y, m = y + m0 // 12, m0 % 12 + 1
    last = [31, 29 if y % 4 == 0 and (y % 100 != 0 or y % 400 == 0) else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30,
            31][m - 1]
    return "%04d-%02d-%02d" % (y, m, min(d, last))


def _day_before(text):
    y, m, d = (int(x) for x in text.split("-"))
    return "%04d-%02d-%02d" % (y, m, d - 1) if d > 1 else _last_of_previous_month(y, m)


def _last_of_previous_month(y, m):
    y, m = (y, m - 1) if m > 1 else (y - 1, 12)
    last = [31, 29 if y % 4 == 0 and (y % 100 != 0 or y % 400 == 0) else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30,
            31][m - 1]
    return "%04d-%02d-%02d" % (y, m, last)


def term_cases(n=60, seed=20261231 + 161):
    rng = random.Random(seed)
    for k in range(n):
        dc = ALL_DAY_COUNTS[k % len(ALL_DAY_COUNTS)]
        freq = FREQUENCIES[(k // len(ALL_DAY_COUNTS)) % len(FREQUENCIES)]
        months = 12 // freq
        y, m = rng.randint(2019, 2024), rng.randint(1, 12)
        # Month ends, a weekend day (2024-06-15 and 2024-06-16 are a Saturday and a Sunday), the middle.
        issue = rng.choice([_last_of_previous_month(y + (m == 12), m % 12 + 1), "%04d-%02d-15" % (y, m),
                            "2024-06-15", "2024-06-16", "%04d-%02d-30" % (y, m) if m != 2 else "%04d-02-28" % y])
        years = rng.randint(2, 9)
        maturity = _add_months(issue, 12 * years)
        # A coupon date on the issue's grid, the day before one, the issue date, the maturity day and the
        # day before it, or a day in between.
        coupon_date = _add_months(issue, months * rng.randint(1, years * freq - 1))
        settle = rng.choice([issue, coupon_date, _day_before(coupon_date), maturity, _day_before(maturity),
                             _add_months(issue, rng.randint(1, 12 * years - 1))])
        yield (settle, maturity, freq, round(rng.uniform(0.0, 0.08), 4), dc, 10.0 ** rng.uniform(0.0, 9.0), issue,
               rng.random() < 0.5, round(rng.uniform(-0.005, 0.07), 4))


def _bond_or_skip(settle, maturity, freq, coupon, dc, face, issue, e2e):
    try:
        return long_bond(settle, maturity, freq, coupon, dc, face, issue, e2e=e2e)
    except (RuntimeError, ValueError) as e:
        pytest.skip("a term set the bond refuses at any face: %s" % e)


def _approx(x):
    return pytest.approx(x, rel=1e-9, abs=1e-9, nan_ok=True)


@pytest.mark.parametrize("case", list(term_cases()))
def test_every_term_is_face_free_on_every_route(case):
    settle, maturity, freq, coupon, dc, face, issue, e2e, z = case
    twin = _bond_or_skip(settle, maturity, freq, coupon, dc, 100.0, issue, e2e)
    b = long_bond(settle, maturity, freq, coupon, dc, face, issue, e2e=e2e)
    on_maturity_day = settle == b.MaturityDate()
    # CHN route: per 100 at any face; NaN quotes on the maturity day.
    y = 0.035
    for method, args in (("AccruedInterestCHN", ()), ("DirtyPriceFromYieldCHN", (y, True)),
                         ("CleanPriceFromYieldCHN", (y, True, 0)), ("PVBPCHN", (y,))):
        try:
            ref = getattr(twin, method)(*args)
        except (RuntimeError, ValueError):
            continue
        assert getattr(b, method)(*args) == _approx(ref), method
    assert json.loads(b.Payments()) == pytest.approx(json.loads(twin.Payments()), rel=1e-9, abs=1e-9)
    if on_maturity_day:
        assert math.isnan(b.DirtyPriceFromYieldCHN(y, True)) and json.loads(b.Payments()) == []

    c = curve(settle, z)
    a, t = adapter(b, c, "B"), adapter(twin, c, "T")
    v, vt = top(a.calculateValuationMetrics()), top(t.calculateValuationMetrics())
    r, rt = top(a.calculateRiskMetrics()), top(t.calculateRiskMetrics())
    assert sorted(v) == sorted(vt) and sorted(r) == sorted(rt)
    k = face / 100.0
    for name in PER_100 + RATIOS:
        # The convexity is a second difference of prices 1e-5 apart over p h^2: its rounding noise is
        # about 1e-16 / 1e-10, some 1e-6 years^2 whatever the bond.
        tol = dict(rel=1e-6, abs=2e-5) if name == "CONVEXITY" else dict(rel=1e-7, abs=1e-9)
        for got, ref in ((v, vt), (r, rt)):
            if name in ref:
                assert got[name].value == pytest.approx(ref[name].value, nan_ok=True, **tol), name
                assert got[name].unit_raw == ref[name].unit_raw, name
    for name in AMOUNTS + ("DV01", "DELTA"):
        for got, ref in ((v, vt), (r, rt)):
            if name in ref:
                assert got[name].value == pytest.approx(k * ref[name].value, rel=1e-7, abs=1e-9 * k), name
    if "CONVEXITY" in r:
        assert r["CONVEXITY"].unit_raw == "years^2"
    if on_maturity_day:
        # Nothing is left on the maturity day: no value, no rate risk, no quote, no flow.
        assert v["PV"].value == 0.0 and r["DV01"].value == 0.0
        assert not {"DIRTY_PRICE", "CLEAN_PRICE", "YIELD"} & set(v)
        assert all(len(leg) == 0 for leg in a.calculateCashflows())
    else:
        # The flows' amounts in currency: the twin's in proportion to the face.
        flows = [f.amount for leg in a.calculateCashflows() for f in leg]
        flows_t = [f.amount for leg in t.calculateCashflows() for f in leg]
        assert flows == pytest.approx([k * x for x in flows_t], rel=1e-9, abs=1e-9 * k)

    # A scenario that moves nothing reprices the position at its PV.
    s = kez.UnifiedMarketScenario()
    s.yield_curves = {"CNY_SWAP": c}
    assert a.reprice(s) == pytest.approx(v["PV"].value, rel=1e-9, abs=1e-6)

    # A book of the bond and its twin: amounts add, ratios are the members' (equal) figures.
    book = kez.BondPortfolioAdapter("C", "c")
    book.addBond(a)
    book.addBond(t)
    bv = book.calculateValuationMetrics()
    bt, btr = top(bv), top(book.calculateRiskMetrics())
    assert bt["PV"].value == pytest.approx(v["PV"].value + vt["PV"].value, rel=1e-9, abs=1e-6)
    disc = [x for x in bv if x.metric_name == "PV" and x.bucket_spec.bucket_value == "DISCOUNTED_PV"]
    assert len(disc) == 1 and disc[0].provenance != kez.MetricProvenance_ERROR_FALLBACK
    assert disc[0].value == pytest.approx(v["PV"].value + vt["PV"].value, rel=1e-9, abs=1e-6)
    assert btr["DV01"].value == pytest.approx(r["DV01"].value + rt["DV01"].value, rel=1e-9, abs=1e-6)
    for name in RATIOS:
        if name in rt and v["PV"].value != 0.0:
            rows = [x for x in book.calculateRiskMetrics() if x.metric_name == name and not x.bucket_spec.bucket_value]
            assert len(rows) == 1, name
            assert rows[0].value == pytest.approx(rt[name].value, rel=1e-6, abs=2e-5 if name == "CONVEXITY" else 0), name


# Callables of random coupons on random flat curves, in and out of the money, at a random face beside
# face 100: the per-100 figures and ratios are face-free, CONVEXITY is the bond's measure in years^2,
# and a book of the callable and its bullet shows one CONVEXITY record.
def callable_cases(n=8, seed=161 * 7):
    rng = random.Random(seed)
    for _ in range(n):
        yield round(rng.uniform(0.005, 0.07), 4), round(rng.uniform(0.01, 0.07), 4), 10.0 ** rng.uniform(0.0, 9.0)


def _callable(coupon, z, face):
    ref = "2025-01-06"
    b = long_bond(ref, "2032-01-06", 1, coupon, 1, face, ref)
    cb = kez.MCallableBond("2025/01/06", b, 1, json.dumps(["2027/01/06", "2028/01/06", "2029/01/06"]),
                           "[100,100,100]", flat1(z, ref), json.dumps(["2026/01/06", "2030/01/06"]), "[0.01,0.01]")
    return b, cb


@pytest.mark.parametrize("case", list(callable_cases()))
def test_callables_are_face_free_with_the_bonds_convexity(case):
    coupon, z, face = case
    c = flat1(z, "2025-01-06")
    _, twin = _callable(coupon, z, 100.0)
    bullet, cb = _callable(coupon, z, face)
    a, t = adapter(cb, c, "CB"), adapter(twin, c, "T")
    r, rt = top(a.calculateRiskMetrics()), top(t.calculateRiskMetrics())
    v, vt = top(a.calculateValuationMetrics()), top(t.calculateValuationMetrics())
    assert v["PV"].value == pytest.approx(face / 100.0 * vt["PV"].value, rel=1e-7)
    assert r["CONVEXITY"].unit_raw == "years^2" and r["CONVEXITY"].unit_code == kez.UnitCode_COUNT
    for name in ("CONVEXITY", "EFFECTIVE_DURATION", "DURATION"):
        assert r[name].value == pytest.approx(rt[name].value, rel=1e-6, abs=1e-6), name
    book = kez.BondPortfolioAdapter("C", "c")
    book.addBond(adapter(bullet, c, "B"))
    book.addBond(a)
    rows = [x for x in book.calculateRiskMetrics() if x.metric_name == "CONVEXITY" and not x.bucket_spec.bucket_value]
    assert len(rows) == 1 and rows[0].unit_raw == "years^2"


# Bond forwards dated either side of the discount curve's date, at random notionals: one dated before
# the curve is not valued (every record NaN and flagged, naming forwardDate); one after it is, and its
# PV and DV01 are in proportion to the notional.
def forward_cases(n=8, seed=161 * 11):
    rng = random.Random(seed)
    for _ in range(n):
        before = rng.random() < 0.5
        month = rng.randint(1, 12)
        forward = "%04d-%02d-15" % (2024 if before else 2026, month)
        yield forward, round(rng.uniform(0.01, 0.06), 4), 10.0 ** rng.uniform(2.0, 9.0), before


@pytest.mark.parametrize("case", list(forward_cases()))
def test_bond_forwards_either_side_of_the_curve_date(case):
    forward, coupon, notional, before = case
    c = curve("2025-06-18", 0.03)

    def records(n):
        f = kez.MBondForwardAdapter("2024-01-15", "2032-06-18", coupon, 1, 100.0, forward, n)
        f.setDiscountCurve(c)
        try:
            return top(f.calculateValuationMetrics()), top(f.calculateRiskMetrics())
        except ValueError as e:
            assert before and "forwardDate" in str(e)
            return None

    got, ref = records(notional), records(1e6)
    if before:
        if got is None:
            return
        for name in ("PV", "MARKET_PRICE", "DV01"):
            for rs in got:
                if name in rs:
                    r = rs[name]
                    assert math.isnan(r.value) and r.provenance != kez.MetricProvenance_NORMAL, name
                    assert "forwardDate" in r.provenance_detail, name
        assert "PV" in got[0]
        return
    k = notional / 1e6
    assert got[0]["PV"].provenance == kez.MetricProvenance_NORMAL
    assert got[0]["PV"].value == pytest.approx(k * ref[0]["PV"].value, rel=1e-9)
    if "MARKET_PRICE" in ref[0]:
        assert got[0]["MARKET_PRICE"].value == pytest.approx(ref[0]["MARKET_PRICE"].value, rel=1e-12)
    assert got[1]["DV01"].value == pytest.approx(k * ref[1]["DV01"].value, rel=1e-9)


# A short future is the long one negated, and n contracts are n times one: value, DV01, clean market
# value and CTD switch risk, quoted or not, with and without a previous CTD.
@pytest.mark.parametrize("case", list(basket_cases(n=6, seed=1231 + 161)))
def test_bond_future_figures_follow_the_position(case):
    spec, z, quote, n, _, with_previous = case

    def figures(contracts, side):
        previous = deliverable(*spec[0]) if with_previous else None
        bf = future([deliverable(*x) for x in spec], n=contracts, z=z, quote=quote, side=side, previous_ctd=previous)
        v, r = top(bf.calculateValuationMetrics()), top(bf.calculateRiskMetrics())
        return {"NPV": v["NPV"].value, "MARKET_VALUE": v["MARKET_VALUE"].value,
                "CLEAN_MARKET_VALUE": v["CLEAN_MARKET_VALUE"].value, "DV01": r["DV01"].value,
                "BOND_FUTURE_CTD_SWITCH_RISK": r["BOND_FUTURE_CTD_SWITCH_RISK"].value,
                "FAIR_VALUE": v["FAIR_VALUE"].value}

    one, long_n, short_n = figures(1, 1), figures(n, 1), figures(n, -1)
    for name in one:
        if name == "FAIR_VALUE":  # a price per 100 of face: the same for any position
            assert long_n[name] == pytest.approx(one[name], rel=1e-12) == short_n[name]
            continue
        assert long_n[name] == pytest.approx(n * one[name], rel=1e-9, abs=1e-6), name
        assert short_n[name] == pytest.approx(-long_n[name], rel=1e-9, abs=1e-6), name
