"""Swaps against QuantLib's own instruments built on the kez curve's discount factors.

The curve is the one bootstrapped in swap_market; QuantLib reads it as a DiscountCurve with a node
on every day (log-linear between nodes, so every coupon date takes the kez factor itself). The
trades are seeded random ends, fixed rates and sides.

- Zero-coupon conventions against ZeroCouponSwap: its fixed-payment form with the compounding each
  convention stores (N(e^(c t) - 1) when continuous, N c t when simple, t the fixed day count from
  start to end), and its rate form, N((1 + K)^t - 1), after setFixedCompounding(True) with
  setFixedCompoundingFrequency(1). The floating leg compounds an overnight index on a calendar of
  weekends only; payment after the convention's lag (-1: the swap start lag).
- An IBOR convention (SHIBOR3M: quarterly Act/365 fixed, 3M Act/360 index, ModifiedFollowing, no
  lag) against VanillaSwap with IborCoupons, coupon by coupon and in total, by the convention route
  and by the full form with its compounding defaults; starts on business days and month ends.
"""
import datetime
import json
import sys
from pathlib import Path

import pytest
import QuantLib as ql

import kez
from conftest import cases

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
from swap_market import R, S, boot, qdate  # noqa: E402

CAL = kez.MCalendar()
W = ql.WeekendsOnly()
DAY_COUNTS = {"Act365Fixed": ql.Actual365Fixed(), "Act360": ql.Actual360()}
ROLLS = {"ModifiedFollowing": ql.ModifiedFollowing, "Following": ql.Following}
# CDI (business/252 on its own calendar) is left out: QuantLib's Business252 needs that calendar.
# Month ends that are business days: a start on the last business day before a weekend month end
# (2027-01-29) is a month end to QuantLib's schedule and not to the swap's, which is left aside here.
MONTH_ENDS = ["2026-03-31", "2026-04-30", "2026-06-30", "2026-07-31", "2026-09-30", "2026-12-31", "2027-03-31"]
ZERO_COUPON = ["SONIA-ZC", "ESTR-ZC", "TONA-ZC", "SARON-ZC", "FDR001", "SOFR-ZC", "SHIBORON"]


@pytest.fixture(scope="module")
def market():
    curve = boot(CAL, 0.0)
    today = qdate(R)
    ql.Settings.instance().evaluationDate = today
    days = [today + k for k in range(0, 365 * 14)]
    factors = [1.0] + [curve.DiscountFactor(d.ISO()) for d in days[1:]]
    return curve, ql.YieldTermStructureHandle(ql.DiscountCurve(days, factors, ql.Actual365Fixed()))


def business_end(rng, years):
    d = datetime.date(2026, 3, 13) + datetime.timedelta(days=rng.randrange(400, 365 * years))
    return W.adjust(ql.Date(d.day, d.month, d.year), ql.Following).ISO()


def kez_swap(curve, cv, start, end, side, K, N):
    h = curve.getHandler()
    return kez.MVanillaSwap(R, start, end, side, cv.getHandler(), CAL.getHandler(), K, N, -1, -1, h, h, h)


def terms(cv):
    st = json.loads(cv.toStruct())
    lag = int(st["fixedPaymentLag"])
    return st, int(st["swapStartLag"]) if lag < 0 else lag


@pytest.mark.parametrize("form", ["stored", "rate"])
@pytest.mark.parametrize("name", ZERO_COUPON)
def test_zero_coupon_swaps_against_quantlib_zero_coupon_swap(market, rng, name, form):
    curve, h = market
    for _ in range(cases(4)):
        end, K, N, side = business_end(rng, 12), rng.uniform(-0.005, 0.07), rng.choice([1e6, 5e7]), rng.choice([1, -1])
        cv = kez.MRateConvention(name)
        if form == "rate":
            cv.setFixedCompounding(True)
            cv.setFixedCompoundingFrequency(1)
        st, lag = terms(cv)
        sw = kez_swap(curve, cv, S, end, side, K, N)
        start, maturity = qdate(S), qdate(end)
        fixed_dc = DAY_COUNTS[st["fixedDayCount"]]
        index = ql.OvernightIndex("ON", 0, ql.GBPCurrency(), W, DAY_COUNTS[st["floatDayCount"]], h)
        kind = ql.Swap.Receiver if side == 1 else ql.Swap.Payer
        roll = ROLLS[st["fixedPaymentDateAdjuster"]]
        if form == "rate":
            peer = ql.ZeroCouponSwap(kind, N, start, maturity, K, fixed_dc, index, W, roll, lag)
        else:
            t = fixed_dc.yearFraction(start, maturity)
            if st["fixedCompounding"] == "true":
                assert st["fixedCompoundingFrequency"] == "Continuous", name
                payment = N * (ql.InterestRate(K, fixed_dc, ql.Continuous, ql.Annual).compoundFactor(t) - 1.0)
            else:
                payment = N * K * t
            peer = ql.ZeroCouponSwap(kind, N, start, maturity, payment, index, W, roll, lag)
        peer.setPricingEngine(ql.DiscountingSwapEngine(h))
        case = (name, form, end, K, side)
        assert [qdate(d) for d in json.loads(sw.FixedLegPaymentDates())] == [peer.fixedLeg()[0].date()], case
        assert sw.NPV() == pytest.approx(peer.NPV(), abs=1e-9 * N), case


@pytest.mark.parametrize("route", ["convention", "full form"])
def test_ibor_swaps_against_quantlib_vanilla_swap(market, rng, route):
    curve, h = market
    dc365, dc360 = ql.Actual365Fixed(), ql.Actual360()
    index = ql.IborIndex("X3M", ql.Period(3, ql.Months), 0, ql.CNYCurrency(), W, ql.ModifiedFollowing, False, dc360, h)
    for _ in range(cases(6)):
        start = rng.choice([W.adjust(qdate(S) + rng.randrange(0, 400), ql.Following).ISO(), rng.choice(MONTH_ENDS)])
        end = W.adjust(qdate(start) + ql.Period(rng.randint(1, 10), ql.Years), ql.ModifiedFollowing).ISO()
        K, N, side = rng.uniform(-0.005, 0.07), rng.choice([1e6, 1e8]), rng.choice([1, -1])
        if route == "convention":
            sw = kez_swap(curve, kez.MRateConvention("SHIBOR3M"), start, end, side, K, N)
        else:
            # SHIBOR3M's terms in the full form, every compounding flag at its default.
            hh = curve.getHandler()
            sw = kez.MVanillaSwap(R, start, end, start, side, N, K, 0.0, CAL.getHandler(), hh, 4, 2, 1, 4, 2, 1, 4, 2,
                                  0, 4, 2, 0, 4, "3M", 2, hh, hh, CAL.getHandler(), True, 2, 1)
        # The swap's schedule keeps a month-end start's periods at month ends (QuantLib's endOfMonth).
        schedule = ql.Schedule(qdate(start), qdate(end), ql.Period(3, ql.Months), W, ql.ModifiedFollowing,
                               ql.ModifiedFollowing, ql.DateGeneration.Forward, True)
        kind = ql.VanillaSwap.Receiver if side == 1 else ql.VanillaSwap.Payer
        peer = ql.VanillaSwap(kind, N, schedule, K, dc365, schedule, index, 0.0, dc360, ql.ModifiedFollowing)
        peer.setPricingEngine(ql.DiscountingSwapEngine(h))
        case = (route, start, end, K, side)
        coupons = [ql.as_floating_rate_coupon(c) for c in peer.floatingLeg()]
        rates = json.loads(sw.FloatingLegAccrRates())
        assert len(rates) == len(coupons), case
        for r, cpn in zip(rates, coupons):
            assert r == pytest.approx(cpn.rate(), abs=1e-11), (case, cpn.accrualStartDate())
        assert sw.NPV() == pytest.approx(peer.NPV(), abs=1e-9 * N), case
