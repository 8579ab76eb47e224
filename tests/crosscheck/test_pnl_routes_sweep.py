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
    """The position's (or the book's) own records: total bucket, no leg."""
    out = {}
    for r in records:
        if (not r.bucket_spec.bucket_value and r.bucket_spec.bucket_schema in ("TOTAL", "PORTFOLIO", "")
                and not r.leg):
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


# ------------------------------------------------------------------ basis swaps

BS_REF, BS_START, BS_END = "2026-03-11", "2026-03-13", "2029-03-13"
ROLES = ("BaseLegEstimation", "BaseLegDiscount", "TermLegEstimation", "TermLegDiscount")


def basis_facade(curves, previous, freqs, margins):
    x = kez.MBasisSwapAdapter(BS_REF, BS_START, BS_END, 1e8, margins[0], margins[1], "B", "T", "P", "CNY",
                              "Act365Fixed", freqs[0], freqs[1], None)
    for role, c in zip(ROLES, curves):
        getattr(x, "set%sCurve" % role)(c)
    for role, c in zip(ROLES, previous or ()):
        getattr(x, "setPrevious%sCurve" % role)(c)
    return x


def leg_hand(flows_of_leg, estimation, discount, margin, start):
    """A floating leg by hand: N (DF(start) - DF(end)) on its estimation curve (each period's forward
    telescoped), carried to the discount curve period by period, plus the margin's annuity."""
    N, pv, prev = 1e8, 0.0, start
    for c in flows_of_leg:
        d = c.payment_date
        if d <= start or c.amount == 0.0:
            continue  # the flow lists share one date list; a leg's other dates carry 0
        tau = (datetime.date.fromisoformat(d) - datetime.date.fromisoformat(prev)).days / 365.0
        fwd = (estimation.DiscountFactor(prev) / estimation.DiscountFactor(d) - 1.0) / tau
        pv += N * (fwd + margin) * tau * discount.DiscountFactor(d)
        prev = d
    return pv


def test_basis_swap_routes_sweep(rng):
    freq_names = ["Quarterly", "Semiannual", "Annual", "Monthly"]
    for _ in range(cases(10)):
        freqs = (rng.choice(freq_names), rng.choice(freq_names))
        margins = (rng.choice([-0.005, 0.0, 0.005]), rng.choice([-0.005, 0.0, 0.005]))
        # Two to four distinct curves over the four roles.
        distinct = rng.randint(2, 4)
        levels = [rng.uniform(0.0, 0.05) for _ in range(distinct)]
        pick = [0, 1] + [rng.randrange(distinct) for _ in range(2)]
        if distinct > 2:
            pick[2:] = [2, 3 if distinct == 4 else rng.randrange(3)]
        rng.shuffle(pick)
        rates = [levels[k] for k in pick]
        today = [flat(BS_REF, z) for z in rates]
        prev_rates = [z + rng.uniform(-0.002, 0.002) for z in rates]
        previous = [flat(BS_REF, z) for z in prev_rates]
        case = dict(freqs=freqs, margins=margins, rates=rates)
        x = basis_facade(today, previous, freqs, margins)
        t = top(x.calculateValuationMetrics())
        pv = t["PV"].value
        # Hand legs on the adapter's own schedule (its payment dates): the legs' rates reset on the index's
        # tenor from each fixing (and average within a longer period), which the telescoped period
        # forward meets to a few 1e-6 of the notional; a curve read in the wrong role is off by far more.
        cf = x.calculateCashflows(False)
        base = -leg_hand(cf[1], today[0], today[1], margins[0], BS_START)
        term = leg_hand(cf[2], today[2], today[3], margins[1], BS_START)
        assert pv == pytest.approx(base + term, abs=1e-5 * 1e8), case
        # The P&L on the previous four curves: today's PV less the PV of the same swap on them.
        prev_pv = top(basis_facade(previous, None, freqs, margins).calculateValuationMetrics())["PV"].value
        d = top(x.calculateAttributionMetrics())["DAILY_PNL"]
        assert int(d.provenance) == NORMAL, case
        assert d.value == pytest.approx(pv - prev_pv, abs=1e-6), case
        # The same market as yesterday: no P&L.
        same = basis_facade(today, today, freqs, margins)
        assert top(same.calculateAttributionMetrics())["DAILY_PNL"].value == pytest.approx(0.0, abs=1e-6), case
        # One shared previous curve on legs of different curves is refused.
        x.SetPreviousCurve(previous[0])
        shared = basis_facade(today, None, freqs, margins)
        shared.SetPreviousCurve(previous[0])
        with pytest.raises(ValueError, match="SetPreviousCurve"):
            shared.calculateAttributionMetrics()


def test_basis_swap_core_routes_reprice_book_and_side():
    # The core adapter over an MBasisSwap: the product's own NPV, repricing with nothing moved and
    # moved, a one-member book, and the swap received the other way round is the payer's negated.
    cal = kez.MCalendar()
    est, disc_b, disc_t = flat(BS_REF, 0.025), flat(BS_REF, 0.02), flat(BS_REF, 0.03)
    convention = kez.MRateConvention("SHIBOR3M")
    conv = convention.getHandler()
    out = {}
    for side in (-1, 1):
        swap = kez.MBasisSwap(BS_REF, BS_START, BS_END, conv, conv, est.getHandler(), disc_b.getHandler(),
                              est.getHandler(), disc_t.getHandler(), cal.getHandler(), 1e8, 0.001, -0.002, side)
        a = kez.BasisSwapAdapter(swap, "BS", "T")
        a.setBaseLegEstimationCurve(est)
        a.setBaseLegDiscountCurve(disc_b)
        a.setTermLegEstimationCurve(est)
        a.setTermLegDiscountCurve(disc_t)
        pv = top(a.calculateValuationMetrics())["PV"].value
        assert pv == pytest.approx(swap.NPV(), rel=1e-12, abs=1e-6)  # the product's own method
        assert a.reprice(scenario_on(est)) == pytest.approx(pv, rel=1e-12, abs=1e-6)
        book = kez.RatePortfolioAdapter("BOOK")
        book.addRateInstrument(a)
        assert top(book.calculateValuationMetrics())["PV"].value == pytest.approx(pv, rel=1e-12, abs=1e-6)
        out[side] = (pv, top(a.calculateRiskMetrics())["DV01"].value, a)
    assert out[1][0] == pytest.approx(-out[-1][0], rel=1e-12, abs=1e-6)
    assert out[1][1] == pytest.approx(-out[-1][1], rel=1e-9, abs=1e-6)
    # Moved: the estimation curves 50bp up, against a second adapter built on them.
    up = flat(BS_REF, 0.03)
    a = out[-1][2]
    moved = kez.BasisSwapAdapter(kez.MBasisSwap(BS_REF, BS_START, BS_END, conv, conv, up.getHandler(),
                                                disc_b.getHandler(), up.getHandler(), disc_t.getHandler(),
                                                cal.getHandler(), 1e8, 0.001, -0.002, -1), "BS", "T")
    moved.setBaseLegEstimationCurve(up)
    moved.setBaseLegDiscountCurve(disc_b)
    moved.setTermLegEstimationCurve(up)
    moved.setTermLegDiscountCurve(disc_t)
    assert a.reprice(scenario_on(up)) == pytest.approx(top(moved.calculateValuationMetrics())["PV"].value,
                                                        rel=1e-12, abs=1e-6)


# ------------------------------------------------------------------ CDS

def cds_pv(cds, y, credit):
    a = kez.CdsAdapter(cds.getHandler())
    a.setYieldCurve(y)
    a.setCreditCurve(credit)
    return top(a.calculateValuationMetrics())["PV"].value


def test_cds_routes_sweep(rng):
    ref = "2026-03-10"
    for _ in range(cases(6)):
        z = rng.uniform(0.0, 0.05)
        y = flat(ref, z)
        quotes = sorted(rng.uniform(40, 400) for _ in range(4))
        widen = rng.uniform(-30, 30)

        def credit(bp):
            return kez.MCreditCurve(ref, json.dumps(dict(zip(("6M", "1Y", "3Y", "5Y"), bp))), y, 0.4, 3, 2)
        today, before = credit(quotes), credit([q + widen for q in quotes])
        coupon = rng.choice([0.01, 0.05])
        figures = {}
        for notional in (1e7, -1e7):
            cds = kez.MCreditDefaultSwap(notional, "2026-03-02", "2031-06-20", "2026-03-02", coupon, 0.4, None)
            a = kez.CdsAdapter(cds.getHandler())
            a.setYieldCurve(y)
            a.setCreditCurve(today)
            a.setPrevYieldCurve(y)
            a.setPrevCreditCurve(before)
            pv = top(a.calculateValuationMetrics())["PV"].value
            assert a.reprice(kez.UnifiedMarketScenario()) == pytest.approx(pv, rel=1e-10, abs=1e-6)
            # The P&L is the change of the PV, each PV by an adapter of its own on one market.
            pnl = pv - cds_pv(cds, y, before)
            parts = top(a.calculateUnifiedAttributionMetrics())
            total = math.fsum(parts[n].value for n in ("PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL",
                                                       "RESIDUAL_PNL"))
            assert total == pytest.approx(pnl, rel=1e-9, abs=1e-6), (quotes, widen, notional)
            figures[notional] = (pv, pnl, top(a.calculateRiskMetrics()))
        (pl, ql_, rl), (ps, qs, rs) = figures[1e7], figures[-1e7]
        assert ps == pytest.approx(-pl, rel=1e-12, abs=1e-6) and qs == pytest.approx(-ql_, rel=1e-9, abs=1e-6)
        for name in ("CS01", "DV01"):
            if name in rl:
                assert rs[name].value == pytest.approx(-rl[name].value, rel=1e-9, abs=1e-6), name


# ------------------------------------------------------------------ option adapters

def bs_call(S, K, vol, T, r, q):
    N = lambda x: 0.5 * (1.0 + math.erf(x / math.sqrt(2.0)))  # noqa: E731
    d1 = (math.log(S / K) + (r - q + 0.5 * vol * vol) * T) / (vol * math.sqrt(T))
    return S * math.exp(-q * T) * N(d1) - K * math.exp(-r * T) * N(d1 - vol * math.sqrt(T))


OPTION_ROUTES = {
    "EquityOptionAdapter": lambda o: kez.CreateEquityOptionAdapter(o, "000300.SH", "id", "t", "p"),
    "MEquityOptionAdapter": lambda o: kez.MEquityOptionAdapter(o, "000300.SH", "id", "t", "p"),
}


def test_option_adapter_routes_sweep(rng):
    for _ in range(cases(12)):
        S, K = 100.0, rng.choice([80.0, 100.0, 105.0, 130.0])
        vol, T, r, q = rng.uniform(0.1, 0.5), rng.choice([0.25, 1.0, 2.0]), rng.uniform(0.0, 0.05), rng.uniform(0, 0.03)
        notional = rng.choice([1.0, 1000.0, 1e6])
        multiplier = rng.choice([None, 10.0, 100.0])
        # Contracts reported as the option's units over the multiplier (contracts x multiplier units).
        reported = rng.choice([None, notional / (multiplier or 1.0)])
        premium = rng.choice([None, 5.0])
        unit = bs_call(S, K, vol, T, r, q)
        case = dict(K=K, vol=vol, T=T, r=r, q=q, notional=notional, mult=multiplier, reported=reported,
                    premium=premium)
        for route, make in OPTION_ROUTES.items():
            seen = {}
            for side in (1, -1):
                o = kez.MVanillaOption(0, K, vol, T, T, r, q, S, side, notional, 0, 0)
                a = make(o)
                a._kept = o
                core = route == "EquityOptionAdapter"
                if core:
                    if multiplier:
                        a.setContractMultiplier(multiplier)
                    if reported:
                        a.setReportedContractQuantity(reported)
                    if premium:
                        a.setTradePremium(premium)
                recs = a.calculateValuationMetrics()
                v = top(recs)
                assert v["PV"].value == pytest.approx(side * unit * notional, rel=1e-6), (case, route)
                if core:
                    assert v["MARKET_PRICE"].value == pytest.approx(unit, rel=1e-6), (case, route)
                    want_q = reported if reported else notional
                    assert v["QUANTITY"].value == pytest.approx(side * want_q), (case, route)
                    if premium:
                        assert v["COST_BASIS"].value == pytest.approx(side * premium * want_q), (case, route)
                    else:
                        cost = v["COST_BASIS"]
                        assert math.isnan(cost.value) and int(cost.provenance) != NORMAL, (case, route)
                else:
                    assert v["QUANTITY"].value == pytest.approx(side * notional), (case, route)
                no_nan_normal(recs, (case, route))
                seen[side] = (v, top(a.calculateRiskMetrics()))
            (vl, rl), (vs, rs) = seen[1], seen[-1]
            for name in ("DELTA", "GAMMA", "VEGA"):
                if name in rl and not math.isnan(rl[name].value):
                    assert rs[name].value == pytest.approx(-rl[name].value, rel=1e-6, abs=1e-9), (case, route, name)


# ------------------------------------------------------------------ futures

FUTURES = {
    "CommodityFutureAdapter": (lambda *a: kez.MCommodityFuture(*a), lambda f: kez.CommodityFutureAdapter(f, "AU", "T"),
                               "commodity_prices"),
    "EquityFutureAdapter": (lambda *a: kez.MEquityFuture(*a), lambda f: kez.EquityFutureAdapter(f, "AU", "T"),
                            "equity_prices"),
}


@pytest.mark.parametrize("route", sorted(FUTURES))
def test_future_routes_sweep(rng, route):
    build, adapt, table = FUTURES[route]
    for _ in range(cases(8)):
        n, mult = rng.choice([1.0, 2.0, 25.0]), rng.choice([1.0, 10.0, 300.0, 1000.0])
        trade, market = rng.uniform(1000, 8000), rng.uniform(1000, 8000)
        out = {}
        for direction in (1, -1):
            f = build("AU", "X1", n, mult, direction, "2025-10-06", "2026-03-16", "2026-03-16", market, trade, market,
                      1)
            a = adapt(f)
            a._kept = f
            v = top(a.calculateValuationMetrics())
            # PV the market value, NPV the value less the trade price; reprice gives the NPV its help names.
            assert v["PV"].value == pytest.approx(direction * n * mult * market, rel=1e-10)
            assert v["NPV"].value == pytest.approx(direction * n * mult * (market - trade), rel=1e-10, abs=1e-6)
            base = kez.UnifiedMarketScenario()
            setattr(base, table, {"AU": market})
            assert a.reprice(base) == pytest.approx(v["NPV"].value, rel=1e-10, abs=1e-6)
            moved = kez.UnifiedMarketScenario()
            setattr(moved, table, {"AU": market * 1.01})
            assert a.reprice(moved) == pytest.approx(direction * n * mult * (market * 1.01 - trade), rel=1e-10,
                                                     abs=1e-6)
            # The day's P&L from the previous futures price, by hand; the explain's parts sum to it.
            prev = rng.uniform(1000, 8000)
            a.setPreviousState(prev)
            d = top(a.calculateAttributionMetrics())["DAILY_PNL"]
            hand = direction * n * mult * (market - prev)
            assert d.value == pytest.approx(hand, rel=1e-10, abs=1e-6), (route, n, mult, direction)
            assert int(d.provenance) == NORMAL
            u = top(a.calculateUnifiedAttributionMetrics())
            parts = math.fsum(u[k].value for k in ("PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL",
                                                    "RESIDUAL_PNL"))
            assert parts == pytest.approx(hand, rel=1e-10, abs=1e-6), (route, n, mult, direction)
            # The older form (price 0) given consistently: the same figure.
            old = adapt(f)
            if route == "CommodityFutureAdapter":
                old.setPreviousState(0.0, 0.0, direction * n * mult * (prev - trade))
            else:
                old.setPreviousState(0.0, prev)
            assert top(old.calculateAttributionMetrics())["DAILY_PNL"].value == pytest.approx(hand, rel=1e-9,
                                                                                             abs=1e-6)
            out[direction] = (v, top(a.calculateRiskMetrics()))
        (vl, rl), (vs, rs) = out[1], out[-1]
        for name in ("PV", "NPV", "QUANTITY"):
            assert vs[name].value == pytest.approx(-vl[name].value, rel=1e-12, abs=1e-9), name
        if "DELTA" in rl and not math.isnan(rl["DELTA"].value):
            assert rs["DELTA"].value == pytest.approx(-rl["DELTA"].value, rel=1e-12, abs=1e-9)


# ------------------------------------------------------------------ double digitals

def test_double_digital_delivery_lag_sweep(rng):
    ref = datetime.date(2026, 3, 11)
    qref = ql.Date(11, 3, 2026)
    dc = ql.Actual365Fixed()
    for _ in range(cases(16)):
        ql.Settings.instance().evaluationDate = qref
        days, lag = rng.randint(20, 700), rng.randint(0, 10)
        touch = rng.random() < 0.4
        sigma, rf = rng.uniform(0.03, 0.2), rng.uniform(-0.01, 0.05)
        rd = 0.0 if touch else rng.uniform(-0.01, 0.05)
        spot = 7.1
        width = sigma * math.sqrt(days / 365.0)
        L, U = spot * math.exp(-rng.uniform(0.3, 2.0) * width), spot * math.exp(rng.uniform(0.3, 2.0) * width)

        def curve(rate):
            return ql.YieldTermStructureHandle(ql.FlatForward(qref, rate, dc, ql.Continuous))
        proc = ql.BlackScholesMertonProcess(ql.QuoteHandle(ql.SimpleQuote(spot)), curve(rf), curve(rd),
                                            ql.BlackVolTermStructureHandle(ql.BlackConstantVol(qref, ql.NullCalendar(),
                                                                                               sigma, dc)))
        peer = ql.DoubleBarrierOption(ql.DoubleBarrier.KnockIn if touch else ql.DoubleBarrier.KnockOut, L, U, 0.0,
                                      ql.CashOrNothingPayoff(ql.Option.Call, 0.0, 1e6), ql.EuropeanExercise(qref + days))
        peer.setPricingEngine(ql.AnalyticDoubleBarrierBinaryEngine(proc))
        try:
            want = peer.NPV() * math.exp(-rd * lag / 365.0)
        except RuntimeError:
            continue  # the peer's series refused
        expiry = ref + datetime.timedelta(days=days)
        out = {}
        for side in (-1, 1):
            o = kez.MDoubleDigitalOption(ref.isoformat(), ref.isoformat(), expiry.isoformat(),
                                         (expiry + datetime.timedelta(days=lag)).isoformat(), L, U,
                                         1 if touch else 0, side, spot, sigma, rd, rf, 1e6, 0.0, 0.0, 0)
            out[side] = o.Price(True)
        case = dict(days=days, lag=lag, touch=touch, sigma=sigma, rd=rd, rf=rf, L=L, U=U)
        assert out[-1] == pytest.approx(want, rel=1e-7, abs=1e-6), case
        assert out[1] == pytest.approx(-out[-1], rel=1e-12), case


# ------------------------------------------------------------------ option adapters on a surface

def test_option_adapter_pnl_and_scenario_repricing_on_a_surface(rng):
    # The core equity option adapter on a flat surface: reprice of the base market (no scenario entry, or
    # the base surface itself) is the PV record, a moved spot or surface reprices as the peer's
    # Black-Scholes-Merton; against a previous state (the market of the same day or of the day before,
    # its value and Greeks from an adapter on that market) the explain's parts sum to PV - previous PV,
    # both PVs by the peer; a sold option's PV, QUANTITY, Greeks and parts are the bought one's negated.
    from test_equity_commodity_option_adapters import U, bsm, equity_adapter, iso, surface
    unified = ("PRICE_CHANGE_PNL", "VOLATILITY_CHANGE_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL", "RESIDUAL_PNL")
    for _ in range(cases(10)):
        S, vol, r, q = 100.0, rng.uniform(0.1, 0.6), rng.uniform(0.0, 0.05), rng.uniform(0.0, 0.03)
        K, days, call = rng.choice([80.0, 100.0, 120.0]), rng.choice([30, 182, 730]), rng.random() < 0.5
        S0, vol0, r0 = S * rng.uniform(0.95, 1.05), vol + rng.uniform(-0.03, 0.03), r + rng.choice([0.0, 0.002])
        lag = rng.choice([0, 1])  # previous state on the same day or the day before
        case = dict(S=S, vol=vol, r=r, q=q, K=K, days=days, call=call, S0=S0, vol0=vol0, r0=r0, lag=lag)
        seen = {}
        for buy in (1, -1):
            c = dict(S=S, K=K, vol=vol, r=r, q=q, days=days, call=call, buy=buy)
            base = surface(S, vol, r, q)
            a = equity_adapter(c, base)
            pv = buy * 100.0 * bsm(call, S, K, vol, r, q, days)
            v = top(a.calculateValuationMetrics())
            assert v["PV"].value == pytest.approx(pv, rel=1e-9, abs=1e-9), case
            assert a.reprice(kez.UnifiedMarketScenario()) == pytest.approx(v["PV"].value, rel=1e-12), case
            same = kez.UnifiedMarketScenario()
            same.setEquityVolSurface(U, base.getHandler())
            assert a.reprice(same) == pytest.approx(v["PV"].value, rel=1e-12), case
            moved_spot = kez.UnifiedMarketScenario()
            moved_spot.equity_prices = {"FC_" + U: S * 1.03}
            assert a.reprice(moved_spot) == pytest.approx(buy * 100.0 * bsm(call, S * 1.03, K, vol, r, q, days),
                                                          rel=1e-9, abs=1e-9), case
            shocked = surface(S, vol + 0.05, r, q)
            moved_vol = kez.UnifiedMarketScenario()
            moved_vol.setEquityVolSurface(U, shocked.getHandler())
            assert a.reprice(moved_vol) == pytest.approx(buy * 100.0 * bsm(call, S, K, vol + 0.05, r, q, days),
                                                         rel=1e-9, abs=1e-9), case
            # The previous market: an adapter on it gives the state's Greeks and value.
            pbase = surface(S0, vol0, r0, q)
            p = equity_adapter(dict(c, S=S0, vol=vol0, r=r0, days=days + lag), pbase)
            prev_pv = buy * 100.0 * bsm(call, S0, K, vol0, r0, q, days + lag)
            st = kez.OptionPreviousState()
            st.spot, st.volatility, st.rate = S0, vol0, r0
            st.greeks = p.getCurrentGreeks()
            st.price = st.greeks.price
            assert st.price == pytest.approx(prev_pv, rel=1e-9, abs=1e-9), case
            st.snapshot_date = iso(-lag)
            st.initialized = True
            a.setPreviousState(st)
            u = top(a.calculateUnifiedAttributionMetrics())
            parts = {k: u[k].value for k in unified}
            assert math.fsum(parts.values()) == pytest.approx(pv - prev_pv, rel=1e-9, abs=1e-7), (case, buy, parts)
            assert all(int(u[k].provenance) == NORMAL for k in unified), (case, buy)
            seen[buy] = (v, top(a.calculateRiskMetrics()), parts)
        (vl, rl, pl), (vs, rs, ps) = seen[1], seen[-1]
        for name in ("PV", "QUANTITY"):
            assert vs[name].value == pytest.approx(-vl[name].value, rel=1e-12, abs=1e-12), (case, name)
        for name in ("DELTA", "GAMMA", "VEGA"):
            assert rs[name].value == pytest.approx(-rl[name].value, rel=1e-9, abs=1e-9), (case, name)
        for name in unified:
            assert ps[name] == pytest.approx(-pl[name], rel=1e-9, abs=1e-9), (case, name)
