"""FX forward and NDF position adapters against covered interest parity on flat continuous curves.

Where the conventions coincide:
- Curves: flat continuously compounded zero rates on Actual/Actual ISDA times from the reference
  date (the curves' own day count; QuantLib's FlatForward(r, ActualActual.ISDA, Continuous)); the
  base (CCY1) rate rb and the term (CCY2) rate rt, with rt - rb from -5% to +10%. A 1bp bump
  shifts those zero rates, so t below is the ISDA year fraction.
- Forward points are quoted at the delivery date so that the outright is the parity forward
  F = S exp((rt - rb) t); points = (F - S) x the pair's factor (100 for JPY pairs, else 10000).
- The position buys (or sells) N of CCY1 at K for delivery t = 7 days to 5 years: PV = (F - K) N
  DF_term(t) in CCY2.
- A spot move under a scenario keeps the forward points (the desk's convention for spot shocks), so
  dPV/dS = N DF_term(t).
- The DELTA record of the first currency is N - PV / S in that currency (the value's CCY1 equivalent
  taken out), the second currency's the plain delta N, undiscounted (dPV/dS = N DF_term(t)).
- The discount-curve DV01 is the half difference of PVs with the term curve 1bp down and up:
  (F - K) N DF_term(t) sinh(1e-4 t).
- NDF rho per currency: the parity forward moved by a 1bp shift of that currency's curve,
  F exp(-+1e-4 t) for the base curve and F exp(+-1e-4 t) for the term curve, discounted on the
  settlement curve.
"""
import datetime
import json
import math

import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches, qd

REF = datetime.date(2025, 1, 15)
ACTACT = ql.ActualActual(ql.ActualActual.ISDA)
PAIRS = [("USD", "CNY", 7.10, 10000.0), ("EUR", "USD", 1.08, 10000.0), ("USD", "JPY", 150.0, 100.0),
         ("GBP", "USD", 1.27, 10000.0), ("AUD", "USD", 0.66, 10000.0)]


def iso(d):
    return d.isoformat()


def flat_kez(rate):
    pillars = json.dumps([iso(REF + datetime.timedelta(days=d)) for d in (30, 365, 730, 1825, 3650)])
    return kez.MYieldCurve(iso(REF), pillars, json.dumps([rate] * 5), 366, 1, 2)


def year_fraction(days):
    return ACTACT.yearFraction(qd(REF), qd(REF + datetime.timedelta(days=days)))


def discount(rate, days):
    return ql.FlatForward(qd(REF), rate, ACTACT, ql.Continuous, ql.Annual).discount(year_fraction(days))


def draw(rng):
    base, term, spot, factor = rng.choice(PAIRS)
    days = rng.randrange(7, 1826)
    rt = rng.uniform(-0.01, 0.12)
    rb = rt - rng.uniform(-0.05, 0.10)
    return base, term, spot, factor, days, rb, rt


def market(base, term, spot, factor, days, rb, rt, calendar):
    t = year_fraction(days)
    F = spot * discount(rb, days) / discount(rt, days)
    points = (F - spot) * factor
    curve = kez.MFXForwardPointsCurve(iso(REF), json.dumps([f"{days}D"]), json.dumps([points]), spot, 2,
                                      calendar.getHandler(), base + "/" + term, factor)
    return F, t, curve


def test_forward_pv_spot_and_rate_sensitivities(rng):
    m = Mismatches("FX forward adapter against covered parity")
    calendar = kez.MCalendar()
    for _ in range(cases(40)):
        base, term, spot, factor, days, rb, rt = draw(rng)
        F, t, points = market(base, term, spot, factor, days, rb, rt, calendar)
        N = rng.choice([1e6, -2.5e6])
        K = F * math.exp(rng.uniform(-0.05, 0.05))
        delivery = REF + datetime.timedelta(days=days)
        product = kez.MFXForwardOutright(K, N, iso(REF), iso(REF + datetime.timedelta(days=2)), iso(delivery),
                                         base + term)
        a = kez.FXForwardSwapAdapter(product, base + term)
        term_curve, base_curve = flat_kez(rt), flat_kez(rb)
        a.setForwardPointsCurve(points)
        a.setCurves(base_curve, base_curve, term_curve, term_curve)
        a.setFxRate(spot)
        Dt = discount(rt, days)
        case = dict(pair=base + term, days=days, rb=rb, rt=rt, N=N, K=K)
        pv = a.computePvUnderScenario(a.buildAdapterBaseScenario())
        m.abs(case, "pv", pv, (F - K) * N * Dt, 1e-9 * abs(N) * spot)
        h = spot * 1e-4
        up, down = kez.UnifiedMarketScenario(), kez.UnifiedMarketScenario()
        up.fx_spots = {base + term: spot + h}
        down.fx_spots = {base + term: spot - h}
        dS = (a.computePvUnderScenario(up) - a.computePvUnderScenario(down)) / (2 * h)
        m.rel(case, "spot sensitivity", dS, N * Dt, 1e-7)
        risk = {(r.metric_name, r.leg): r.value for r in a.calculateRiskMetrics()}
        m.abs(case, "DV01", risk[("DV01", "")], (F - K) * N * Dt * math.sinh(1e-4 * t), 1e-6 * abs(N) * spot * 1e-4)
        # The first currency's DELTA is N - PV / S (PV the record, CCY2), not dPV/dS; the second
        # currency's is the plain delta N, undiscounted (dPV/dS is N DF_term(t) with the points held).
        a.setDiscountCurve(term_curve)
        records = {(r.metric_name, r.leg): r.value for r in a.calculateValuationMetrics()}
        risk = {(r.metric_name, r.leg): r.value for r in a.calculateRiskMetrics()}
        m.abs(case, "pv record", records[("PV", "")], (F - K) * N * Dt, 1e-9 * abs(N) * spot)
        m.rel(case, "delta CCY1", risk[("DELTA", base)], N - (F - K) * N * Dt / spot, 1e-7)
        m.rel(case, "delta CCY2", risk[("DELTA", term)], N, 1e-12)
    m.check()


def test_ndf_rate_sensitivities(rng):
    m = Mismatches("NDF adapter rho against covered parity")
    calendar = kez.MCalendar()
    for _ in range(cases(30)):
        base, term, spot, factor, days, rb, rt = draw(rng)
        F, t, points = market(base, term, spot, factor, days, rb, rt, calendar)
        N, K, buy = 1e6, F * math.exp(rng.uniform(-0.05, 0.05)), rng.random() < 0.5
        settle = REF + datetime.timedelta(days=days)
        ndf = kez.MFXNDF(iso(REF), iso(settle - datetime.timedelta(days=2)), iso(settle), K, N, buy,
                         base + "/" + term, "USD")
        a = kez.FXNDFAdapter(ndf, base + term)
        rd = rng.uniform(-0.01, 0.08)
        a.setForwardPointsCurve(points)
        a.setCurves(flat_kez(rb), None, flat_kez(rt), flat_kez(rd))
        a.setFxRate(spot)
        s = 1.0 if buy else -1.0
        D = discount(rd, days)

        def pv(f):
            return (f - K) * s * N * D

        risk = {(r.metric_name, r.leg): r.value for r in a.calculateRiskMetrics()}
        case = dict(pair=base + term, days=days, rb=rb, rt=rt, rd=rd, buy=buy)
        b = 1e-4 * t
        m.abs(case, "rho base", risk[("RHO", base)], (pv(F * math.exp(b)) - pv(F * math.exp(-b))) / 2, 1e-6 * spot)
        m.abs(case, "rho term", risk[("RHO", term)], (pv(F * math.exp(-b)) - pv(F * math.exp(b))) / 2, 1e-6 * spot)
    m.check()
