"""One value on every route of a vanilla swap and its swaption: the adapter's PV and its pricing on
given curves against the swap's NPV, the P&L on the previous curve in every role against the swap
repriced on that curve, the swaption's holder's value against Black-76 by hand, and a missing curve.

The swaps are valued on the curve bootstrapped in swap_market (deposits and swaps, every quote moved
by x).
"""
import json
import math

import pytest
import QuantLib as ql

import kez
from swap_market import R, S, boot, lagged, legs, qdate, top


@pytest.fixture(scope="module")
def cal():
    return kez.MCalendar()


@pytest.fixture(scope="module")
def curves(cal):
    return boot(cal, 0.0), boot(cal, 0.0008)


# The payment lags of the conventions (ESTR 1, SOFR 2, TONA 2 business days) move every flow a few
# days: the PV that dropped them was 0.12 to 0.28 bp of notional off the NPV.
@pytest.mark.parametrize("name,tenor,side", [("ESTR", "279M", 1), ("SOFR", "279M", 1), ("TONA", "279M", 1),
                                             ("SOFR", "7Y", -1), ("ESTR", "13Y", -1)])
def test_adapter_pv_and_curve_pricing_are_the_npv(cal, curves, name, tenor, side):
    c, _ = curves
    sw = kez.MVanillaSwap(R, S, tenor, side, kez.MRateConvention(name), 0.05, 1e7, c, c, c, cal)
    ad = kez.CreateVanillaSwapAdapter(sw)
    npv = sw.NPV()
    values = top(ad.calculateValuationMetrics())
    assert values["PV"] == pytest.approx(npv, rel=1e-11, abs=1e-6)
    assert ad.calculatePriceWithCurve(c.getHandler()) == pytest.approx(npv, rel=1e-11, abs=1e-6)
    parts = legs(ad.calculateValuationMetrics())
    assert parts["FIXED_LEG_PV"] + parts["FLOATING_LEG_PV"] == pytest.approx(npv, rel=1e-11, abs=1e-6)


# The previous day's market is the previous curve in all three roles: the reference is the swap
# itself built on the previous curve (QuantLib gives 129,113.68 and -216,718.13 on the two curves).
@pytest.mark.parametrize("tenor,side,K,name", [("7Y", 1, 0.0255, "ESTR"), ("13Y", -1, 0.031, "SOFR")])
def test_pnl_moves_every_curve_role(cal, curves, tenor, side, K, name):
    c, prev = curves

    def mk(a, b, d):
        return kez.MVanillaSwap(R, S, tenor, side, kez.MRateConvention(name), K, 2.5e7, a, b, d, cal)

    sw = mk(c, c, c)
    expected = sw.NPV() - mk(prev, prev, prev).NPV()
    ad = kez.CreateVanillaSwapAdapter(sw)
    ad.SetPreviousCurve(prev)
    records = ad.calculateAttributionMetrics()
    values = top(records)
    for metric in ("CURVE_PNL", "DAILY_PNL", "DISCOUNTED_PNL"):
        assert values[metric] == pytest.approx(expected, rel=1e-9), metric
    # Today's figure with only the estimation curve moved was 1.8 % and 4.8 % away.
    assert abs(values["CURVE_PNL"] - (sw.NPV() - mk(c, prev, c).NPV())) > 1e-3 * abs(expected)


def black(F, K, sigma, T, w):
    d1 = (math.log(F / K) + 0.5 * sigma * sigma * T) / (sigma * math.sqrt(T))
    d2 = d1 - sigma * math.sqrt(T)
    n = lambda x: 0.5 * (1.0 + math.erf(x / math.sqrt(2.0)))
    return w * (F * n(w * d1) - K * n(w * d2))


# The holder's value: payReceive picks the option, the notional's sign the side. By hand,
# N A Black(F, K, 20 %, T) with A = sum tau DF(pay) of the fixed leg and T = 733 / 365.
@pytest.mark.parametrize("k,pr", [(1.0, -1), (1.0, 1), (1.2, 1), (0.9, -1)])
@pytest.mark.parametrize("N", [1e8, -1e8])
def test_swaption_values_and_greeks_are_the_holders(cal, curves, k, pr, N):
    c, _ = curves
    u = kez.MVanillaSwap(R, "2028-03-15", "5Y", 1, kez.MRateConvention("SOFR"), 0.03, 1e8, c, c, c, cal)
    F = u.MarketParRate()
    tau = json.loads(u.FixedLegAccrYearFrac())
    df = json.loads(u.FixedLegDiscountFactors())
    A = sum(t * d for t, d in zip(tau, df))
    w = 1 if pr == -1 else -1
    premium = A * black(F, F * k, 0.2, 733 / 365, w)
    o = kez.MBlack76Swaption(u, "2028-03-13", 0.2, R, 0, pr, F * k, 0, N, c, c)
    assert o.NPV() == pytest.approx(N * premium, rel=1e-9)
    vega_by_hand = A * (black(F, F * k, 0.21, 733 / 365, w) - black(F, F * k, 0.19, 733 / 365, w)) / 2
    assert o.Vega() == pytest.approx(N * vega_by_hand, rel=1e-4)
    # A bought receiver gains as rates fall, a bought payer as they rise; a sold one the opposite.
    assert math.copysign(1, o.DV01()) == math.copysign(1, N) * (1 if pr == 1 else -1)
    sold = kez.MBlack76Swaption(u, "2028-03-13", 0.2, R, 0, pr, F * k, 0, -N, c, c)
    for figure in ("NPV", "Vega", "DV01", "Delta", "Gamma", "Theta"):
        assert getattr(sold, figure)() == pytest.approx(-getattr(o, figure)(), rel=1e-12, abs=1e-9), figure


def test_pricing_on_no_curve_is_refused(cal, curves):
    c, _ = curves
    sw = kez.MVanillaSwap(R, S, "5Y", 1, kez.MRateConvention("SOFR"), 0.03, 1e6, c, c, c, cal)
    core = kez.CreateVanillaSwapAdapter(sw)
    with pytest.raises(ValueError, match="curve"):
        core.calculatePriceWithCurve(None)


# A floating leg paid without a lag beside a lagged fixed leg: its payment row is the period end
# rolled by the payment rule (Saturday 2027-03-13 is paid on Monday the 15th), and the factor shown
# is the one valued there.
def test_lag_free_leg_shows_its_rolled_payment_date(cal):
    y = kez.MYieldCurve(R, json.dumps(["2026-04-11", "2056-03-11"]), json.dumps([0.04, 0.04]), 366, 1, 2)
    h = y.getHandler()
    cv = kez.MRateConvention("OHONIX")
    cv.setFloatPaymentLag(0)
    sw = kez.MVanillaSwap(R, S, "2031-03-10", 1, cv.getHandler(), cal.getHandler(), 0.08, 1e6, -1, -1, h, h, h)
    assert json.loads(sw.FloatingLegPaymentDates())[0] == "2027/03/15"
    assert json.loads(sw.FloatingLegDiscountFactors())[0] == pytest.approx(y.DiscountFactor("2027-03-15"), rel=1e-14)


def flat_curve(z):
    return kez.MYieldCurve(R, json.dumps(["2026-04-11", "2056-03-11"]), json.dumps([z, z]), 366, 1, 2)


# HIBOR accrues on unadjusted dates and pays on business days. From Monday 2026-03-16 to Monday
# 2031-03-17 the schedule ends in a one-day stub (2031-03-16 is a Sunday): every table of a leg has
# one row per period, each present value is its flow at the factor of its payment date, and they
# sum to the leg's value.
@pytest.mark.parametrize("leg", ["Fixed", "Floating"])
def test_stub_leg_tables_have_one_row_per_period_valued(cal, leg):
    y = flat_curve(0.04)
    h = y.getHandler()
    cv = kez.MRateConvention("HIBOR")
    cv.setFixedPaymentLag(2)
    cv.setFloatPaymentLag(2)
    sw = kez.MVanillaSwap(R, "2026-03-16", "2031-03-17", -1, cv.getHandler(), cal.getHandler(), 0.035, 1e8, -1, -1,
                          h, h, h)
    load = lambda f: json.loads(getattr(sw, leg + "Leg" + f)())
    ends = load("AccrEndDates")
    assert len(ends) == 21 and ends[-2:] == ["2031/03/16", "2031/03/17"]
    for table in ("AccrStartDates", "AccrYearFrac", "CFs", "CFDates", "PaymentDates", "DiscountFactors", "PVs",
                  "InterestPayments"):
        assert len(load(table)) == 21, table
    pay = load("PaymentDates")
    assert [qdate(p) for p in pay] == [lagged(e, 2) for e in ends]
    flows, pvs = load("CFs"), load("PVs")
    for p, cf, pv in zip(pay, flows, pvs):
        assert pv == pytest.approx(cf * y.DiscountFactor(p.replace("/", "-")), rel=1e-12)
    assert sum(pvs) == pytest.approx(getattr(sw, leg + "LegNPV")(), rel=1e-12)


# An IBOR leg that accrues on unadjusted dates and pays on business days (HIBOR): the adapter's
# pricing on the swap's curves read its periods between the payment dates, with other forwards and
# fractions than the legs pay, and gave a stub the payment roll merges into the last payment no
# value (0.1 to 1.2 bp of notional off the NPV). The reference is the hand sum on the curve's
# factors: fixed N K tau, floating N (DF(s)/DF(e) - 1) over each accrual period (Act/365 both),
# each paid at QuantLib's payment date.
@pytest.mark.parametrize("start,tenor,lag", [("2026-03-13", "1Y", 0), ("2026-03-13", "7Y", 2),
                                             ("2026-04-30", "7Y", 0), ("2026-03-31", "7Y", 1),
                                             ("2026-09-16", "7Y", 3)])
def test_unadjusted_ibor_leg_has_one_value_on_every_route(cal, curves, start, tenor, lag):
    y, _ = curves
    h = y.getHandler()
    cv = kez.MRateConvention("HIBOR")
    cv.setFixedPaymentLag(lag)
    cv.setFloatPaymentLag(lag)
    N, K = 1e8, 0.03
    sw = kez.MVanillaSwap(R, start, tenor, 1, cv, K, N, y, y, y, cal)
    load = lambda f: json.loads(getattr(sw, f)())
    df = lambda d: y.DiscountFactor(d.replace("/", "-"))
    pay = lambda e: y.DiscountFactor(lagged(e, lag).ISO())
    fixed = sum(N * K * (qdate(e) - qdate(s)) / 365.0 * pay(e)
                for s, e in zip(load("FixedLegAccrStartDates"), load("FixedLegAccrEndDates")))
    floating = sum(N * (df(s) / df(e) - 1.0) * pay(e)
                   for s, e in zip(load("FloatingLegAccrStartDates"), load("FloatingLegAccrEndDates")))
    npv = sw.NPV()
    assert npv == pytest.approx(fixed - floating, abs=1e-6 * N)
    ad = kez.CreateVanillaSwapAdapter(sw)
    assert top(ad.calculateValuationMetrics())["PV"] == pytest.approx(npv, abs=1e-9 * N)
    assert ad.calculatePriceWithCurve(h) == pytest.approx(npv, abs=1e-9 * N)


# The overnight conventions roll the accrual end Following and the payment ModifiedFollowing: at a
# weekend month end (SONIA's quarter to Sunday 2027-02-28, ESTR's and TONA's year to Saturday
# 2031-05-31) the period ends on the Monday after and was paid on the Friday before it ends. It is paid on its end, as QuantLib pays (the accrual end rolled by the
# payment rule). The reference is the hand sum with QuantLib's payment dates.
@pytest.mark.parametrize("name,crossing", [("SONIA", "2027/03/01"), ("ESTR", "2031/06/02"), ("TONA", "2031/06/02")])
def test_no_period_is_paid_before_it_ends(cal, curves, name, crossing):
    c, _ = curves
    cv = kez.MRateConvention(name)
    cv.setFixedPaymentLag(0)
    cv.setFloatPaymentLag(0)
    N, K = 1e6, 0.0034
    sw = kez.MVanillaSwap(R, "2026-05-31", "7Y", 1, cv, K, N, c, c, c, cal)
    load = lambda f: json.loads(getattr(sw, f)())
    ends = load("FixedLegAccrEndDates")
    assert crossing in ends
    w = ql.WeekendsOnly()
    paid = [w.adjust(qdate(e), ql.ModifiedFollowing) for e in ends]
    assert [qdate(p) for p in load("FixedLegPaymentDates")] == paid
    df = lambda d: c.DiscountFactor(d.replace("/", "-"))
    fixed = sum(N * K * t * c.DiscountFactor(p.ISO()) for t, p in zip(load("FixedLegAccrYearFrac"), paid))
    floating = sum(N * (df(s) / df(e) - 1.0) * c.DiscountFactor(p.ISO())
                   for s, e, p in zip(load("FloatingLegAccrStartDates"), load("FloatingLegAccrEndDates"), paid))
    assert sw.NPV() == pytest.approx(fixed - floating, abs=1e-8 * N)
