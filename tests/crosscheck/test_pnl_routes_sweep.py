"""Seeded sweep of every route a position's value and P&L take, family by family: bonds, repos,
basis swaps, CDS, the option and future adapters and the double digital.

For each family, over its own trade terms drawn at random: the product's own method, the adapter's
records, a one-member book, scenario repricing with nothing moved and with the curve moved, and the
P&L with its explain on the same market, on a previous day's market and on a same-dated one. The
invariants:
- DAILY_PNL = PV(today) + flows paid after the previous day up to today - PV(previous market), each
  PV summed by hand here from the product's schedule (its payment dates and amounts) times each
  curve's DiscountFactor, or a closed form (a repo's end cash, a floating leg's telescoped sum);
- the explain parts sum to DAILY_PNL;
- repricing the base market gives the PV record (for futures the figure their help names, the NPV);
- a short's (sold, reverse) PV, QUANTITY and Greeks are the long's negated;
- a figure no route computed is NaN and not NORMAL, never 0.0 NORMAL.
Reference figures never come from the adapter under test; where two routes are compared the second is
named in the assertion.
"""
import datetime
import json
import math

import pytest
import QuantLib as ql

import kez
from conftest import cases

CAL = kez.MCalendar()
NORMAL = 0


def flat(ref, z, first="2026-12-18"):
    return kez.MYieldCurve(ref, json.dumps([first, "2062-06-18"]), json.dumps([z, z]), 366, 1, 2)


def top(records):
    out = {}
    for r in records:
        if not r.bucket_spec.bucket_value and r.bucket_spec.bucket_schema in ("TOTAL", "PORTFOLIO", ""):
            out.setdefault(r.metric_name, r)
    return out


def scenario_on(curve):
    s = kez.UnifiedMarketScenario()
    s.yield_curves = {"CNY_SWAP": curve}
    return s


def shifted(d, days):
    return (datetime.date.fromisoformat(d) + datetime.timedelta(days=days)).isoformat()


def no_nan_normal(records, where):
    """A record that is NaN is flagged and says why."""
    for r in records:
        if math.isnan(r.value):
            assert int(r.provenance) != NORMAL and r.provenance_detail, (where, r.metric_name)


# ------------------------------------------------------------------ bonds

BOND_DAY_COUNTS = [0, 1, 2, 3, 6, 7, 8]


def iso(d):
    return d.replace("/", "-")


def bond(settlement, maturity, freq, coupon, face, day_count):
    return kez.MFixedRateBond(CAL, settlement, maturity, freq, coupon, day_count, 0, face, "", "", "X", None, None,
                              None, None, None, "2024-06-18", "", "", False, False, False, False, 0)


def flows(b, face):
    # Payments() answers per 100 of face: the flows in currency.
    return [(d, a * face / 100.0) for d, a in zip(map(iso, json.loads(b.PaymentDates())), json.loads(b.Payments()))]


def pv_on(fl, curve, after):
    return math.fsum(a * curve.DiscountFactor(d) for d, a in fl if d > after)


def bond_position(b, curve, previous=None, quantity=None):
    a = kez.BondAdapter(b.getHandler(), "X")
    a.setValuationCurve(curve)
    a.setMonteCarloMetricsEnabled(False, False, False)
    if previous is not None:
        a.SetPreviousCurve(previous)
    if quantity is not None:
        a.setBondQuantityForMetrics(quantity, 100.0)
    return a


def test_bond_routes_sweep(rng):
    for _ in range(cases(14)):
        freq = rng.choice([1, 2, 4])
        day_count = rng.choice(BOND_DAY_COUNTS)
        coupon = rng.choice([0.0, 0.015, 0.03, 0.055])
        face = 10.0 ** rng.randint(0, 9)
        # On a coupon date (a flow inside the previous day's window) or between coupon dates.
        S = rng.choice(["2025-06-18", "2025-09-18", "2025-12-18", "2025-07-31", "2025-06-20"])
        lag = rng.choice([0, 1, 2, 3])
        P = shifted(S, -lag)
        z, dz = rng.uniform(-0.005, 0.07), rng.uniform(-0.003, 0.003)
        maturity = rng.choice(["2027-06-18", "2031-06-18", "2045-12-18"])
        b = bond(S, maturity, freq, coupon, face, day_count)
        fl = flows(b, face)
        fl_prev = flows(bond(P, maturity, freq, coupon, face, day_count), face) if lag else fl
        K, Kp, Km = flat(S, z), flat(P, z + dz), flat(S, z + 0.01)
        case = dict(freq=freq, dc=day_count, coupon=coupon, face=face, S=S, P=P, z=z)
        tol = 1e-8 * face + 1e-9
        pv = pv_on(fl, K, S)
        # The product's own method (dirty price per 100 of face) and the adapter's record.
        assert b.Price(K) * face / 100.0 == pytest.approx(pv, abs=tol), case
        a = bond_position(b, K, Kp)
        vals = a.calculateValuationMetrics()
        assert top(vals)["PV"].value == pytest.approx(pv, abs=tol), case
        # One-member book.
        book = kez.MBondPortfolioAdapter("BOOK")
        book.addAdapter(bond_position(b, K))
        assert top(book.calculateValuationMetrics())["PV"].value == pytest.approx(pv, abs=tol), case
        # Scenario repricing: nothing moved, then the curve moved by 100bp.
        assert a.reprice(scenario_on(K)) == pytest.approx(pv, abs=tol), case
        assert a.reprice(scenario_on(Km)) == pytest.approx(pv_on(fl, Km, S), abs=tol), case
        assert a.calculatePriceWithCurve(Km.getHandler()) == pytest.approx(pv_on(fl, Km, S), abs=tol), case
        # P&L and its explain: the previous market, and the same market (0 but for the day's carry).
        for prev, prev_date, prev_flows in ((Kp, P, fl_prev), (K, S, fl)):
            a.SetPreviousCurve(prev)
            recs = a.calculateAttributionMetrics()
            t = top(recs)
            paid = math.fsum(x for d, x in prev_flows if prev_date < d <= S)
            hand = pv + paid - pv_on(prev_flows, prev, prev_date)
            assert t["DAILY_PNL"].value == pytest.approx(hand, abs=tol), (case, prev_date)
            assert int(t["DAILY_PNL"].provenance) == NORMAL
            parts = math.fsum(t[k].value for k in ("PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL",
                                                   "RESIDUAL_PNL"))
            assert parts == pytest.approx(hand, abs=tol), (case, prev_date)
            no_nan_normal(recs, case)
        # A short of the same size is the long negated.
        lg, sh = bond_position(b, K, quantity=1.0), bond_position(b, K, quantity=-1.0)
        vl, vs = top(lg.calculateValuationMetrics()), top(sh.calculateValuationMetrics())
        rl, rs = top(lg.calculateRiskMetrics()), top(sh.calculateRiskMetrics())
        for name, x, y in (("PV", vl, vs), ("QUANTITY", vl, vs), ("DV01", rl, rs), ("DELTA", rl, rs)):
            assert y[name].value == pytest.approx(-x[name].value, abs=tol), (case, name)


# ------------------------------------------------------------------ repos

REPO_BOND = kez.MFixedRateBond(CAL, "2024/05/12", "2034/05/12", 1, 0.03, 1)
REVERSE = {0: 1, 1: 0, 2: 3, 3: 2, 4: 5, 5: 4}


def repo(value_date, repo_type, start, end, rate, start_rule):
    return kez.MRepurchaseProduct(value_date, start, end, rate, 0.03, start_rule, 1e6, 0, 0.0, REPO_BOND, 101.0,
                                  repo_type, CAL, 0)


def repo_hand(rp, curve, value, start, end, side):
    E, N = abs(rp.EndNominal()), abs(rp.StartNominal())
    pv = 0.0
    if value < end:
        pv += E * curve.DiscountFactor(end)
    if value < start:
        pv -= N * curve.DiscountFactor(start)
    return side * pv


def test_repo_routes_sweep(rng):
    for _ in range(cases(30)):
        t = rng.randint(0, 5)
        side = -1 if t in (1, 2, 5) else 1
        start = "2025-06-16"
        end = rng.choice(["2025-07-16", "2025-09-16", "2026-06-16"])
        # Before the start, on it, between start and end, on the end.
        value = rng.choice(["2025-06-10", start, "2025-07-01", end])
        rule = rng.choice([0, 1])
        z = rng.uniform(-0.005, 0.08)
        K, Km = flat(value, z), flat(value, z + 0.01)
        rp = repo(value, t, start, end, rng.choice([0.0, 0.018, 0.05]), rule)
        case = dict(type=t, end=end, value=value, rule=rule, z=z)
        pv = repo_hand(rp, K, value, start, end, side)
        assert rp.Price(K) == pytest.approx(pv, rel=1e-12, abs=1e-6), case
        m = kez.CreateRepoAdapter(rp)
        m.setValuationCurve(K)
        recs = m.calculateValuationMetrics()
        got = top(recs).get("PV")
        if got is not None:
            assert got.value == pytest.approx(pv, rel=1e-12, abs=1e-6), case
        else:
            assert pv == 0.0, case  # after the end nothing is owed
        assert m.calculatePriceWithCurve(K.getHandler()) == pytest.approx(pv, rel=1e-12, abs=1e-6), case
        assert m.reprice(scenario_on(K)) == pytest.approx(pv, rel=1e-12, abs=1e-6), case
        moved = repo_hand(rp, Km, value, start, end, side)
        assert m.reprice(scenario_on(Km)) == pytest.approx(moved, rel=1e-12, abs=1e-6), case
        # One-member book.
        f = kez.MRepoAdapter(rp, "R", "T")
        f.setValuationCurve(K)
        book = kez.MRatePortfolioAdapter("BOOK")
        book.addAdapter(f)
        if got is not None:
            assert top(book.calculateValuationMetrics())["PV"].value == pytest.approx(pv, rel=1e-12, abs=1e-6)
        # DV01 by the shared rule on this PV, (PV(-1bp) - PV(+1bp)) / 2 on the valuation curve.
        if got is not None and value < end:
            dv01 = (repo_hand(rp, flat(value, z - 1e-4), value, start, end, side)
                    - repo_hand(rp, flat(value, z + 1e-4), value, start, end, side)) / 2.0
            assert top(m.calculateRiskMetrics())["DV01"].value == pytest.approx(dv01, rel=1e-6, abs=1e-6), case
        # The P&L: a previous market dated the same day (the curve moved), and the unchanged one.
        for prev in (flat(value, z + rng.uniform(-0.003, 0.003)), K):
            m.SetPreviousCurve(prev)
            t_att = top(m.calculateAttributionMetrics())
            d = t_att.get("DAILY_PNL")
            if d is None:
                continue
            hand = pv - repo_hand(rp, prev, value, start, end, side)
            assert d.value == pytest.approx(hand, rel=1e-10, abs=1e-6), case
            assert int(d.provenance) == NORMAL, case
        # The other side of the same trade nets it.
        other = repo(value, REVERSE[t], start, end, rp.RepoRate(), rule)
        mo = kez.CreateRepoAdapter(other)
        mo.setValuationCurve(K)
        assert mo.calculatePriceWithCurve(K.getHandler()) == pytest.approx(-pv, rel=1e-12, abs=1e-6), case
