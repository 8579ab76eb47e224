"""A position's P&L is the change of its own PV between two markets, on every route.

Bonds, repos and basis swaps, seeded random trades: DAILY_PNL = PV(today) + flows paid after the
previous curve's date up to today - PV(previous day on the previous curve), where each PV is the
product's flows (its own schedule: PaymentDates/Payments of the bond settled on that day, the repo's
start and end cash) times the curve's DiscountFactor, summed by hand here; the unified explain parts
sum to DAILY_PNL; scenario repricing and calculatePriceWithCurve give the PV record; a short's (or a
reverse repo's) figures are the long's negated. The reference figures never come from the adapters.
"""
import json
import math
import random

import pytest

import kez

CAL = kez.MCalendar()


def flat(ref, z, first):
    return kez.MYieldCurve(ref, json.dumps([first, "2060-06-18"]), json.dumps([z, z]), 366, 1, 2)


def top(records):
    out = {}
    for r in records:
        if not r.bucket_spec.bucket_value and r.bucket_spec.bucket_schema == "TOTAL":
            out.setdefault(r.metric_name, r)
    return out


def bucket(records, label):
    return {r.metric_name: r for r in records if r.bucket_spec.bucket_value == label}


def iso(d):
    return d.replace("/", "-")


def bond_flows(settlement, maturity, freq, coupon, face):
    b = kez.MFixedRateBond(CAL, settlement, maturity, freq, coupon, 1, 0, face, "", "", "X", None, None, None,
                           None, None, "2024-06-18", "", "", False, False, False, False, 0)
    # Payments() answers per 100 of face, as the bond's other CHN figures: the flows in currency.
    return b, [(d, a * face / 100.0) for d, a in zip(map(iso, json.loads(b.PaymentDates())), json.loads(b.Payments()))]


def pv_on(flows, curve, after):
    return sum(a * curve.DiscountFactor(d) for d, a in flows if d > after)


# ------------------------------------------------------------------ bonds

BOND_ISSUE_ROWS = [
    # (previous curve's date, its rate, hand DAILY_PNL from the issue's sums)
    ("2025-06-17", 0.03, 87.53),
    ("2025-06-17", 0.031, 4877.79),
    ("2025-06-18", 0.031, 4787.74),
]


@pytest.mark.parametrize("prev_date,prev_rate,hand", BOND_ISSUE_ROWS)
def test_bond_daily_pnl_is_change_of_pv_with_the_coupon_paid_today(prev_date, prev_rate, hand):
    S = "2025-06-18"
    b, _ = bond_flows(S, "2030-06-18", 2, 0.04, 1e6)
    a = kez.BondAdapter(b.getHandler(), "X")
    a.setValuationCurve(flat(S, 0.03, "2026-06-18"))
    a.setMonteCarloMetricsEnabled(False, False, False)
    a.SetPreviousCurve(flat(prev_date, prev_rate, "2026-06-18"))
    recs = a.calculateAttributionMetrics()
    t = top(recs)
    assert t["DAILY_PNL"].value == pytest.approx(hand, abs=0.01)
    assert int(t["DAILY_PNL"].provenance) == 0
    parts = [t[k].value for k in ("PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL", "RESIDUAL_PNL")]
    assert sum(parts) == pytest.approx(hand, abs=0.01)
    daily = bucket(recs, "DAILY")
    for k in ("WINDOW_PNL", "HORIZON_PNL", "PRICE_CHANGE_PNL"):
        assert daily[k].value == pytest.approx(hand, abs=0.01)
    split = sum(daily[k].value for k in ("CURVE_PNL", "COUPON_INCOME", "CONVERGENCE_YIELD", "ROLL_DOWN",
                                         "CONVEXITY_EFFECT", "RESIDUAL_PNL"))
    assert split == pytest.approx(hand, abs=0.01)


def test_bond_previous_curve_after_settlement_is_refused_with_reason():
    S = "2025-06-18"
    b, _ = bond_flows(S, "2030-06-18", 2, 0.04, 1e6)
    a = kez.BondAdapter(b.getHandler(), "X")
    a.setValuationCurve(flat(S, 0.03, "2026-06-18"))
    a.setMonteCarloMetricsEnabled(False, False, False)
    a.SetPreviousCurve(flat("2025-06-19", 0.031, "2026-06-18"))
    t = top(a.calculateAttributionMetrics())
    for k in ("DAILY_PNL", "PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "RESIDUAL_PNL"):
        assert math.isnan(t[k].value) and int(t[k].provenance) != 0 and t[k].provenance_detail


def test_bond_daily_pnl_sweep_against_hand_flows():
    rng = random.Random(20261231)
    for _ in range(12):
        freq = rng.choice([1, 2, 4])
        coupon = rng.choice([0.0, 0.02, 0.035, 0.06])
        face = 10 ** rng.randint(0, 9)
        # Settlement on a coupon date (a flow inside the window) or between coupon dates.
        S = rng.choice(["2025-06-18", "2025-06-20", "2025-09-18", "2025-07-31"])
        lag = rng.choice([0, 1, 3])
        y, m, d = map(int, S.split("-"))
        P = "%04d-%02d-%02d" % (y, m, d - lag)
        z, dz = rng.uniform(-0.005, 0.06), rng.uniform(-0.002, 0.002)
        b, today_flows = bond_flows(S, "2031-06-18", freq, coupon, face)
        _, prev_flows = bond_flows(P, "2031-06-18", freq, coupon, face) if lag else (None, today_flows)
        K, Kp = flat(S, z, "2026-06-18"), flat(P, z + dz, "2026-06-18")
        hand = pv_on(today_flows, K, S) + sum(a for dd, a in prev_flows if P < dd <= S) - pv_on(prev_flows, Kp, P)
        a = kez.BondAdapter(b.getHandler(), "X")
        a.setValuationCurve(K)
        a.setMonteCarloMetricsEnabled(False, False, False)
        a.SetPreviousCurve(Kp)
        t = top(a.calculateAttributionMetrics())
        tol = 1e-6 * face + 1e-9
        assert t["DAILY_PNL"].value == pytest.approx(hand, abs=tol), (freq, coupon, face, S, P)
        parts = sum(t[k].value for k in ("PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL",
                                         "RESIDUAL_PNL"))
        assert parts == pytest.approx(t["DAILY_PNL"].value, abs=tol)


# ------------------------------------------------------------------ repos

V = "2025-06-16"
BOND = kez.MFixedRateBond(CAL, "2024/05/12", "2034/05/12", 1, 0.03, 1)


def repo(value_date, repo_type, start=V, end="2026-06-16", rate=0.03):
    return kez.MRepurchaseProduct(value_date, start, end, rate, 0.03, 0, 1e6, 0, 0.0, BOND, 101.0, repo_type, CAL, 0)


@pytest.mark.parametrize("repo_type,pv,dv01", [(0, 999913.59, 99.99), (1, -999913.59, -99.99)])
def test_repo_pv_is_end_cash_discounted_and_dv01_the_curve_bump(repo_type, pv, dv01):
    y = flat(V, 0.04, "2025-07-16")
    rp = repo(V, repo_type)
    m = kez.MRepoAdapter(rp, "R", "T")
    m.setValuationCurve(y)
    # Start cash 101 % of 1e6 face; end cash 1,010,000 x (1 + 3% x 365/360) on the curve's factor.
    E = 1.01e6 * (1 + 0.03 * 365 / 360)
    s = -1 if repo_type == 1 else 1
    assert s * E * y.DiscountFactor("2026-06-16") == pytest.approx(pv, abs=0.01)
    assert top(m.calculateValuationMetrics())["PV"].value == pytest.approx(pv, abs=0.01)
    r = top(m.calculateRiskMetrics())
    assert r["DV01"].value == pytest.approx(dv01, abs=0.01)
    assert r["DELTA"].value == pytest.approx(-s * 1.01e6 * 365 / 360 * 1e-4, abs=0.01)


def test_repo_routes_read_the_curve_and_daily_pnl_is_the_change():
    y, y5, y14 = (flat(V, z, "2025-07-16") for z in (0.04, 0.05, 0.14))
    c = kez.CreateRepoAdapter(repo(V, 0))
    c.setValuationCurve(y)
    c.SetPreviousCurve(y5)
    assert c.calculatePriceWithCurve(y14.getHandler()) == pytest.approx(904759.23, abs=0.01)
    t = top(c.calculateAttributionMetrics())
    assert t["DAILY_PNL"].value == pytest.approx(9949.31, abs=0.01)
    assert int(t["DAILY_PNL"].provenance) == 0


def test_repo_sweep_types_and_value_dates():
    rng = random.Random(165)
    for _ in range(24):
        t = rng.randint(0, 5)
        start, end = "2025-06-16", rng.choice(["2025-09-16", "2026-06-16"])
        value = rng.choice(["2025-06-10", "2025-06-16", "2025-08-15", end])
        z = rng.uniform(-0.005, 0.08)
        K = flat(value, z, "2025-12-16")
        rp = repo(value, t, start, end, rng.choice([0.0, 0.02, 0.05]))
        m = kez.CreateRepoAdapter(rp)
        m.setValuationCurve(K)
        s = -1 if t in (1, 2, 5) else 1
        E, N = abs(rp.EndNominal()), rp.StartNominal()
        hand = 0.0
        if value < end:
            hand += E * K.DiscountFactor(end)
        if value < start:
            hand -= N * K.DiscountFactor(start)
        hand *= s
        pv = top(m.calculateValuationMetrics())["PV"].value if hand != 0.0 else 0.0
        assert pv == pytest.approx(hand, rel=1e-10, abs=1e-6), (t, value, end)
        assert m.calculatePriceWithCurve(K.getHandler()) == pytest.approx(hand, rel=1e-10, abs=1e-6)
        # The opposite side of the same trade nets it.
        other = {0: 1, 1: 0, 4: 5, 5: 4, 2: 3, 3: 2}[t]
        mo = kez.CreateRepoAdapter(repo(value, other, start, end, rp.RepoRate()))
        assert mo.calculatePriceWithCurve(K.getHandler()) == pytest.approx(
            -hand * abs(repo(value, other, start, end, rp.RepoRate()).EndNominal()) / E if E else 0.0, abs=1e-6)
        # Yesterday's market: the change of the PV.
        Kp = flat(value, z + rng.uniform(-0.002, 0.002), "2025-12-16")
        m.SetPreviousCurve(Kp)
        daily = top(m.calculateAttributionMetrics())["DAILY_PNL"].value
        assert daily == pytest.approx(hand - m.calculatePriceWithCurve(Kp.getHandler()), abs=1e-6)


# ------------------------------------------------------------------ basis swaps

def test_basis_swap_single_previous_curve_on_two_curves_is_refused():
    R = "2026-03-11"
    A, B = flat(R, 0.02, "2026-09-11"), flat(R, 0.04, "2026-09-11")
    x = kez.MBasisSwapAdapter(R, "2026-03-13", "2029-03-13", 1e8, 0.0, 0.0, "B", "T", "P", "CNY", "Act365Fixed",
                              "Quarterly", "Quarterly", None)
    x.setBaseLegEstimationCurve(A)
    x.setBaseLegDiscountCurve(A)
    x.setTermLegEstimationCurve(B)
    x.setTermLegDiscountCurve(B)
    x.SetPreviousCurve(A)
    with pytest.raises(ValueError, match="SetPreviousCurve"):
        x.calculateAttributionMetrics()


@pytest.mark.parametrize("freqs,margins", [(("Quarterly", "Quarterly"), (0.0, 0.0)),
                                           (("Semiannual", "Quarterly"), (0.005, -0.005))])
def test_basis_swap_daily_pnl_on_one_curve_is_the_change_of_pv(freqs, margins):
    R = "2026-03-11"
    A, A2 = flat(R, 0.02, "2026-09-11"), flat(R, 0.021, "2026-09-11")
    x = kez.MBasisSwapAdapter(R, "2026-03-13", "2029-03-13", 1e8, margins[0], margins[1], "B", "T", "P", "CNY",
                              "Act365Fixed", freqs[0], freqs[1], None)
    for setter in (x.setBaseLegEstimationCurve, x.setBaseLegDiscountCurve, x.setTermLegEstimationCurve,
                   x.setTermLegDiscountCurve):
        setter(A)
    x.SetPreviousCurve(A)
    assert top(x.calculateAttributionMetrics())["DAILY_PNL"].value == pytest.approx(0.0, abs=1e-6)
    pv = top(x.calculateValuationMetrics())["PV"].value
    y = kez.MBasisSwapAdapter(R, "2026-03-13", "2029-03-13", 1e8, margins[0], margins[1], "B", "T", "P", "CNY",
                              "Act365Fixed", freqs[0], freqs[1], None)
    for setter in (y.setBaseLegEstimationCurve, y.setBaseLegDiscountCurve, y.setTermLegEstimationCurve,
                   y.setTermLegDiscountCurve):
        setter(A2)
    x.SetPreviousCurve(A2)
    prev = top(y.calculateValuationMetrics())["PV"].value
    assert top(x.calculateAttributionMetrics())["DAILY_PNL"].value == pytest.approx(pv - prev, abs=1e-6)


BASIS_ROLES = ("BaseLegEstimation", "BaseLegDiscount", "TermLegEstimation", "TermLegDiscount")


def basis_swap(curves, previous=None, freqs=("Quarterly", "Quarterly"), margins=(0.0, 0.0)):
    x = kez.MBasisSwapAdapter("2026-03-11", "2026-03-13", "2029-03-13", 1e8, margins[0], margins[1], "B", "T", "P",
                              "CNY", "Act365Fixed", freqs[0], freqs[1], None)
    for role, c in zip(BASIS_ROLES, curves):
        getattr(x, "set%sCurve" % role)(c)
    for role, c in zip(BASIS_ROLES, previous or (None,) * 4):
        if c is not None:
            getattr(x, "setPrevious%sCurve" % role)(c)
    return x


def basis_curve(z):
    return flat("2026-03-11", z, "2026-09-11")


# Today's base leg on 2 %, term leg on 4 %; yesterday's four roles given one by one. The unchanged
# market is 0 by definition; a moved market is today's PV less the PV of the same swap built on the
# previous four curves (the PV record of a second adapter).
@pytest.mark.parametrize("prev_rates", [
    (0.02, 0.02, 0.04, 0.04),          # unchanged: 0, not the basis value 5.44 million
    (0.021, 0.021, 0.04, 0.04),        # base leg moved
    (0.02, 0.02, 0.04, 0.039),         # term discount alone moved
    (0.019, 0.0205, 0.041, 0.0395),    # four distinct curves
])
def test_basis_swap_daily_pnl_on_per_role_previous_curves(prev_rates):
    today = [basis_curve(z) for z in (0.02, 0.02, 0.04, 0.04)]
    previous = [basis_curve(z) for z in prev_rates]
    x = basis_swap(today, previous)
    t = top(x.calculateAttributionMetrics())
    assert int(t["DAILY_PNL"].provenance) == 0
    if prev_rates == (0.02, 0.02, 0.04, 0.04):
        assert t["DAILY_PNL"].value == pytest.approx(0.0, abs=1e-6)
    pv = top(x.calculateValuationMetrics())["PV"].value
    prev_pv = top(basis_swap(previous).calculateValuationMetrics())["PV"].value
    assert t["DAILY_PNL"].value == pytest.approx(pv - prev_pv, abs=1e-6)


def test_basis_swap_previous_curves_missing_a_role_or_shared_over_two_curves():
    today = [basis_curve(z) for z in (0.02, 0.02, 0.04, 0.04)]
    x = basis_swap(today, (basis_curve(0.021), basis_curve(0.021), None, None))
    d = top(x.calculateAttributionMetrics())["DAILY_PNL"]
    assert math.isnan(d.value) and int(d.provenance) != 0
    assert "setPreviousTermLegEstimationCurve" in d.provenance_detail
    assert "setPreviousTermLegDiscountCurve" in d.provenance_detail
    # The shared previous curve may not stand in for the term leg's roles on a two-curve swap.
    x.SetPreviousCurve(basis_curve(0.021))
    with pytest.raises(ValueError, match="SetPreviousCurve"):
        x.calculateAttributionMetrics()


# ------------------------------------------------------------------ explain parts of a P&L not computed

def _future_without_previous_day(cls, product):
    f = product("AU", "X1", 2, 1000, 1, "2025-10-06", "2026-03-16", "2026-03-16", 7400.0, 7382.5, 7681.7, 1)
    a = cls(f, "AU", "T")
    a._kept = f
    return a


def _bond_without_previous_curve():
    b, _ = bond_flows("2025-06-18", "2030-06-18", 2, 0.04, 1e6)
    a = kez.BondAdapter(b.getHandler(), "X")
    a._kept = b
    a.setValuationCurve(flat("2025-06-18", 0.03, "2026-06-18"))
    a.setMonteCarloMetricsEnabled(False, False, False)
    return a


def _repo_with_previous_curve():
    c = kez.CreateRepoAdapter(repo(V, 0))
    c.setValuationCurve(flat(V, 0.04, "2025-07-16"))
    c.SetPreviousCurve(flat(V, 0.05, "2025-07-16"))
    return c


# With no previous day the parts of the day's P&L were 0.0 NORMAL beside a DAILY_PNL the adapter
# flags as not computed; a residual closing parts that are NaN was 0.0 NORMAL too. Each is NaN now,
# flagged, with its reason.
@pytest.mark.parametrize("make,names", [
    (lambda: _future_without_previous_day(kez.CommodityFutureAdapter, kez.MCommodityFuture),
     ("PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "RESIDUAL_PNL")),
    (lambda: _future_without_previous_day(kez.EquityFutureAdapter, kez.MEquityFuture),
     ("PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "RESIDUAL_PNL")),
    (_bond_without_previous_curve, ("PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "RESIDUAL_PNL")),
    (_repo_with_previous_curve, ("PRICE_CHANGE_PNL", "RESIDUAL_PNL")),
])
def test_explain_parts_of_a_pnl_not_computed_are_flagged(make, names):
    parts = {r.metric_name: r for r in make().calculateUnifiedAttributionMetrics()}
    for n in names:
        assert math.isnan(parts[n].value), n
        assert int(parts[n].provenance) != 0 and parts[n].provenance_detail, n
