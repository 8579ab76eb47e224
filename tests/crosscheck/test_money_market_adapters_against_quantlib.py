"""The money-market position adapters (FRA, loan/deposit, discount diro, diro repo) against QuantLib
and their closed forms.

Where they coincide:
- FRA: QuantLib's ForwardRateAgreement (long, strike K, notional N) on an IborIndex of the FRA's
  tenor with no fixing days, NullCalendar and Act365Fixed, forecasting and discounting on one
  FlatForward curve (continuous, ActualActual ISDA, as the library's flat MYieldCurve of compounding
  366 reads its pillars); the library's FRA runs from its start to its end on Act365Fixed with the
  payment at the end, and both settle at the curve's reference date. The FRA's value date and end are
  weekdays, so that no business-day rule moves them. NPV and DV01 (the central difference of a
  1bp parallel shift of the continuous zero rate) within 1e-9 relative.
- Deposit: one fixed Act365Fixed period from the settlement to the end, valued on the flat curve:
  N ((1 + r tau) DF(end) - 1); DV01 the same closed form at z +/- 1bp.
- Discount diro and diro repo: face x DF and cash x DF(start) - (cash + interest) x DF(end) on the
  flat curve, Act365Fixed simple interest.
- Every adapter's DV01 equals its stated central difference, (P(curve + 1bp) - P(curve - 1bp)) / 2,
  repriced with the landed product on the library's own BumpCurve copies, within 1e-10 relative.
"""
import datetime
import json
import math

import QuantLib as ql

import kez
import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches, kd, qd, random_date

ACT365 = ql.Actual365Fixed()


def weekday(d):
    while d.weekday() >= 5:
        d += datetime.timedelta(days=1)
    return d


def flat_pair(reference, rate):
    mine = kez.MYieldCurve(kd(reference), json.dumps([kd(reference + datetime.timedelta(days=40 * 365))]),
                           json.dumps([rate]), 366, 1, 2)
    peer = ql.FlatForward(qd(reference), rate, ql.ActualActual(ql.ActualActual.ISDA), ql.Continuous)
    return mine, peer


def central(price, curve):
    up, down = curve.BumpCurve(1e-4), curve.BumpCurve(-1e-4)
    return (price(up) - price(down)) * 0.5


def peer_fra(reference, rate, start, end, months, strike, notional):
    ql.Settings.instance().evaluationDate = qd(reference)
    handle = ql.YieldTermStructureHandle(flat_pair(reference, rate)[1])
    index = ql.IborIndex("X", ql.Period(months, ql.Months), 0, ql.USDCurrency(), ql.NullCalendar(), ql.Unadjusted,
                         False, ACT365, handle)
    return ql.ForwardRateAgreement(index, qd(start), qd(end), ql.Position.Long, strike, notional, handle).NPV()


def test_fra_published_case():
    ref, start, end = datetime.date(2025, 1, 2), datetime.date(2025, 4, 2), datetime.date(2025, 7, 2)
    fra = hooks.HookForwardRateAgreement(kd(ref), kd(start), kd(end), "3M", 0.02, 1e6)
    curve, _ = flat_pair(ref, 0.025)
    adapter = kez.FRAAdapter(fra.getHandler(), 1e6)
    adapter.setDiscountCurve(curve)
    npv = peer_fra(ref, 0.025, start, end, 3, 0.02, 1e6)
    dv01 = (peer_fra(ref, 0.0251, start, end, 3, 0.02, 1e6) - peer_fra(ref, 0.0249, start, end, 3, 0.02, 1e6)) / 2
    assert math.isclose(npv, 1250.441598314795, rel_tol=1e-12)
    assert math.isclose(dv01, 24.716284018289, rel_tol=1e-11)
    assert math.isclose(adapter.calculateValuationMetrics()[0].value, npv, rel_tol=1e-12)
    assert math.isclose(adapter.calculateRiskMetrics()[0].value, dv01, rel_tol=1e-9)


def test_fra_against_quantlib(rng):
    bad = Mismatches("FRA adapter")
    for _ in range(cases(40)):
        ref = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 1, 1))
        months = rng.choice([1, 3, 6, 12])
        start = weekday(ref + datetime.timedelta(days=rng.randrange(0, 400)))
        end = ql.WeekendsOnly().advance(qd(start), ql.Period(months, ql.Months), ql.ModifiedFollowing)
        end = datetime.date(end.year(), end.month(), end.dayOfMonth())
        rate, strike, notional = rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.08), rng.choice([1e6, 5e7])
        case = dict(ref=ref, start=start, end=end, rate=rate, strike=strike)
        fra = hooks.HookForwardRateAgreement(kd(ref), kd(start), kd(end), f"{months}M", strike, notional)
        curve, _ = flat_pair(ref, rate)
        adapter = kez.FRAAdapter(fra.getHandler(), notional)
        adapter.setEstimationCurve(curve)
        npv = peer_fra(ref, rate, start, end, months, strike, notional)
        dv01 = (peer_fra(ref, rate + 1e-4, start, end, months, strike, notional) -
                peer_fra(ref, rate - 1e-4, start, end, months, strike, notional)) / 2
        bad.abs(case, "NPV", adapter.calculateValuationMetrics()[0].value, npv, 1e-9 * notional)
        got = adapter.calculateRiskMetrics()[0].value
        bad.abs(case, "DV01 vs QuantLib", got, dv01, 1e-9 * notional * 1e-4)
        bad.rel(case, "DV01 vs BumpCurve", got, central(adapter.calculatePriceWithCurve, curve), 1e-10, 1e-12)
    bad.check()


def test_deposit_closed_form(rng):
    bad = Mismatches("deposit adapter")
    for _ in range(cases(40)):
        settle = weekday(random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 1, 1)))
        end = weekday(settle + datetime.timedelta(days=rng.randrange(30, 360)))
        r, z, notional = rng.uniform(0.0, 0.08), rng.uniform(-0.01, 0.08), rng.choice([1e6, 2.5e7])
        is_loan = rng.random() < 0.5
        case = dict(settle=settle, end=end, r=r, z=z, loan=is_loan)
        loan = kez.MLoanAndDepos(kd(settle), kd(settle), kd(settle), kd(end), r, notional, is_loan, False, 1, 1, False,
                                 kez.MCalendar(), "[]")
        adapter = kez.LoanAndDeposAdapter(loan)
        curve, _ = flat_pair(settle, z)
        adapter.setValuationCurve(curve)
        tau = (end - settle).days / 365.0

        def value(zz):
            peer = flat_pair(settle, zz)[1]
            return (-1 if is_loan else 1) * notional * ((1 + r * tau) * peer.discount(qd(end)) - 1.0)

        bad.abs(case, "PV", adapter.calculateValuationMetrics()[0].value, value(z), 1e-9 * notional)
        got = adapter.calculateRiskMetrics()[0].value
        bad.abs(case, "DV01 closed form", got, (value(z + 1e-4) - value(z - 1e-4)) / 2, 1e-9 * notional * 1e-4)
        bad.rel(case, "DV01 vs BumpCurve", got, central(lambda c: loan.Price(c, c), curve), 1e-10, 1e-12)
    bad.check()


def test_diro_and_diro_repo_closed_form(rng):
    bad = Mismatches("diro adapters")
    for _ in range(cases(40)):
        v = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 1, 1))
        end = v + datetime.timedelta(days=rng.randrange(1, 720))
        z, rate, cash = rng.uniform(-0.01, 0.08), rng.uniform(0.0, 0.06), rng.choice([1e6, 3e7])
        repo_type = rng.choice(["Repo", "ReverseRepo"])
        case = dict(v=v, end=end, z=z, rate=rate, type=repo_type)
        curve, peer = flat_pair(v, z)
        diro = kez.DiroDiscountAdapter(kd(v), kd(v), kd(end), cash)
        diro.setValuationCurve(curve)
        bad.abs(case, "diro PV", diro.calculateValuationMetrics()[0].value, cash * peer.discount(qd(end)), 1e-9 * cash)
        bad.rel(case, "diro DV01 vs BumpCurve", diro.calculateRiskMetrics()[0].value,
                central(diro.calculatePriceWithCurve, curve), 1e-10, 1e-12)
        repo = kez.DiroRepoAdapter(kd(v), kd(v), kd(end), cash, rate, kd(end), 0.0, "", "", "", "", repo_type)
        repo.setDiscountCurve(curve)
        sign = -1.0 if repo_type == "ReverseRepo" else 1.0
        interest = cash * rate * (end - v).days / 365.0
        expected = sign * (cash - (cash + interest) * peer.discount(qd(end)))
        bad.abs(case, "diro repo PV", repo.calculateValuationMetrics()[0].value, expected, 1e-9 * cash)
        bad.rel(case, "diro repo DV01 vs BumpCurve", repo.calculateRiskMetrics()[0].value,
                central(repo.calculatePriceWithCurve, curve), 1e-10, 1e-12)
    bad.check()
