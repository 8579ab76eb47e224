"""The bond adapter's P&L windows and Campisi rate level against QuantLib repricing and hand formulas.

Where they coincide. Windows: a bond of MFixedRateBond's CHN form with day count ActActICMA (code 7),
coupon dates rolled backward from the maturity, face 100, settled inside a regular period that is not
its last; its general-form dirty price at a yield is QuantLib's FixedRateBond dirty price at that
yield, Compounded at the coupon frequency under ActualActual(ISMA) on the same schedule, and its
accrued interest QuantLib's accrued amount. The curves are flat continuous zero curves (the library
measures their time ActActISDA); the yields the window prices at are the curves' par rates by the
library's rule, which QuantLib has no match for and which is written out here: with
D(t) = exp(-r t), (1 - D(t)) / (D(t) t) up to a year, else (1 - D(t)) / (sum of D(k) for whole k < t
plus (t - n) D(t)). The window from t0 (the previous curve's date) to the settlement S: P0 at y0
settled t0, P1 at y0 and at y_cur settled S, P_roll at the previous curve's par rate for the bond's
remaining life, I the coupons paid in (t0, S]. The daily window's total is the daily P&L on the curves
(the change of the PV: QuantLib's flows on each curve's discount factors), its residual the gap between
that and the yield split P1(y_cur) - P0 + I.
Campisi: the CHN form with Act365Fixed; D is the CHN modified duration by hand (sum of flows x tau x
exp(-tau y_c) / price / (1 + y / f), y_c = f ln(1 + y / f), tau = days / 365) and C QuantLib's
BondFunctions.convexity (the library's second difference agrees to 1e-3 + 1e-5 relative), so the
rate level effect C/2 db^2 - D db (db the benchmark's par-rate move) and the credit spread effect
C/2 ds^2 - D ds (ds = y - b1 - s0 with the previous spread s0 given) are checked to that convexity
tolerance times db^2 / 2 (ds^2 / 2).
"""
import datetime
import math

import QuantLib as ql

import kez
from conftest import cases
from test_fixed_rate_bonds_against_quantlib import FREQ, peer_bond
from xcheck import Mismatches, add_months, kd, qd

ISDA = ql.ActualActual(ql.ActualActual.ISDA)


def flat_curve(ref, rate):
    pillars = [kd(add_months(ref, 12 * j)) for j in range(1, 41)]
    return kez.MYieldCurve(kd(ref), str(pillars).replace("'", '"'), str([rate] * len(pillars)), 366, 1, 2)


def par_rate(rate, ref, date):
    t = ISDA.yearFraction(qd(ref), qd(date))
    d = math.exp(-rate * t)
    if t <= 1.0:
        return (1.0 - d) / (d * t)
    whole = [k for k in range(1, int(math.ceil(t))) if k < t]
    annuity = sum(math.exp(-rate * k) for k in whole) + (t - (whole[-1] if whole else 0)) * d
    return (1.0 - d) / annuity


def attribution_case(rng):
    freq = rng.choice([1, 2, 4])
    months = 12 // freq
    issue = datetime.date(rng.randint(2010, 2030), rng.randint(1, 12), rng.randint(1, 27))
    years = rng.randint(3, 20)
    maturity = add_months(issue, 12 * years)
    periods = years * freq
    k = rng.randrange(1, periods - 1)
    start = add_months(issue, months * k)
    length = (add_months(start, months) - start).days
    settlement = start + datetime.timedelta(days=rng.randrange(1, length))
    t0 = settlement - datetime.timedelta(days=rng.randint(1, 40))
    return dict(issue=issue, maturity=maturity, settlement=settlement, t0=t0, freq=freq, periods=periods,
                coupon=round(rng.uniform(0.0, 0.08), 4), r0=rng.uniform(0.0, 0.08), r1=rng.uniform(0.0, 0.08))


def by_metric(records):
    return {r.metric_: r.value for r in records}


def test_window_components_against_repricing(rng):
    m = Mismatches("bond attribution window against QuantLib repricing")
    for _ in range(cases(60)):
        case = attribution_case(rng)
        S, t0, M = case["settlement"], case["t0"], case["maturity"]
        bond = kez.MFixedRateBond(kd(S), kd(M), case["freq"], case["coupon"], 3, kd(case["issue"]), 100.0, 7)
        adapter = kez.BondAdapter(bond, "W")
        adapter.setValuationCurve(flat_curve(S, case["r1"]))
        adapter.SetPreviousCurve(flat_curve(t0, case["r0"]))
        got = by_metric(adapter.appendWindowedPnlResidual(kez.MetricResultVector()))

        peer, dc = peer_bond(case, "icma")
        f = FREQ[case["freq"]]
        y0 = par_rate(case["r0"], t0, M)
        y_cur = par_rate(case["r1"], S, M)
        y_roll = par_rate(case["r0"], t0, t0 + (M - S))
        p0 = peer.dirtyPrice(y0, dc, ql.Compounded, f, qd(t0))
        p10 = peer.dirtyPrice(y0, dc, ql.Compounded, f, qd(S))
        p1roll = peer.dirtyPrice(y_roll, dc, ql.Compounded, f, qd(S))
        p1cur = peer.dirtyPrice(y_cur, dc, ql.Compounded, f, qd(S))
        paid = sum(cf.amount() for cf in peer.cashflows() if qd(t0) < cf.date() <= qd(S))
        a0, a1 = peer.accruedAmount(qd(t0)), peer.accruedAmount(qd(S))

        # The daily window closes on the daily P&L, the change of the PV on the two curves: the flows
        # after S on today's curve, the flows paid in (t0, S], less the flows after t0 on the previous
        # curve (flat continuous, time in ActActISDA); the yield split's gap goes to the residual.
        def pv(ref, rate, after):
            return sum(cf.amount() * math.exp(-rate * ISDA.yearFraction(qd(ref), cf.date()))
                       for cf in peer.cashflows() if cf.date() > qd(after))
        total = pv(S, case["r1"], S) + paid - pv(t0, case["r0"], t0)
        m.rel(case, "window total", got[kez.Metric_WINDOW_PNL], total, 1e-9, 100.0)
        m.rel(case, "curve + convexity", got[kez.Metric_CURVE_PNL] + got[kez.Metric_CONVEXITY_EFFECT],
              p1cur - p1roll, 1e-10, 100.0)
        m.rel(case, "roll down", got[kez.Metric_ROLL_DOWN], p1roll - p10, 1e-10, 100.0)
        m.rel(case, "coupon income", got[kez.Metric_COUPON_INCOME], a1 - a0 + paid, 1e-10, 100.0)
        m.rel(case, "convergence", got[kez.Metric_CONVERGENCE_YIELD], (p10 - a1) - (p0 - a0), 1e-10, 100.0)
        m.abs(case, "residual", got[kez.Metric_RESIDUAL_PNL], total - (p1cur - p0 + paid), 1e-7)
    m.check()


def test_campisi_rate_level_and_spread_against_duration_and_convexity(rng):
    m = Mismatches("Campisi rate level and credit spread against the hand duration and QuantLib convexity")
    for _ in range(cases(60)):
        case = attribution_case(rng)
        S, M, f = case["settlement"], case["maturity"], case["freq"]
        if f == 1 and (M - S).days <= 365:
            continue
        ref_prev = S - datetime.timedelta(days=1)
        r_bench = case["r1"] - rng.uniform(0.0, 0.02)
        s0 = rng.uniform(0.0, 0.02)
        bond = kez.MFixedRateBond(kd(S), kd(M), f, case["coupon"], 3, kd(case["issue"]), 100.0, 1)
        adapter = kez.BondAdapter(bond, "C", "", kez.ProductType_CORPORATE_CREDIT)
        adapter.setValuationCurve(flat_curve(S, case["r1"]))
        adapter.SetBenchmarkCurve(flat_curve(S, r_bench))
        previous = flat_curve(ref_prev, case["r0"])
        adapter.setPreviousMarketData(previous, previous, 0.0, s0)
        got = {r.metric_: r.value for r in adapter.calculateCampisiAttribution() if r.bucket_spec.isTotal()}

        peer, dc = peer_bond(case, "icma")
        y = par_rate(case["r1"], S, M)
        b1 = par_rate(r_bench, S, M)
        db = b1 - par_rate(case["r0"], ref_prev, M)
        ds = y - b1 - s0
        dirty = peer.dirtyPrice(y, dc, ql.Compounded, FREQ[f], qd(S))
        flows = [(cf.date(), cf.amount()) for cf in peer.cashflows() if cf.date() > qd(S)]
        yc = f * math.log(1 + y / f)
        taus = [(d - qd(S)) / 365.0 for d, _ in flows]
        duration = sum(a * t * math.exp(-t * yc) for (_, a), t in zip(flows, taus)) / dirty / (1 + y / f)
        convexity = ql.BondFunctions.convexity(peer, y, dc, ql.Compounded, FREQ[f], qd(S))
        for name, metric, move in (("rate level", kez.Metric_RATE_LEVEL_EFFECT_PORTFOLIO, db),
                                   ("credit spread", kez.Metric_CREDIT_SPREAD_EFFECT_PORTFOLIO, ds)):
            expected = convexity / 2 * move * move - duration * move
            m.abs(case, name, got.get(metric, float("nan")), expected,
                  1e-10 * max(1.0, abs(duration * move)) + 0.5 * move * move * (1e-3 + 1e-5 * convexity))
    m.check()
