"""Seeded sweep of the vanilla swap's routes: one trade, one value, whichever route values it.

Each random swap (convention, tenor, start on a business day, a weekend or a month end, payer or
receiver, fixed rate, both payment lags from -1 to 3) is valued through NPV(), the adapter's PV and
leg records, calculatePriceWithCurve on its own curve and the P&L records on a previous curve.
Checked: PV = NPV = calculatePriceWithCurve = FIXED_LEG_PV + FLOATING_LEG_PV; CURVE_PNL = DAILY_PNL =
NPV less the NPV of the same swap built on the previous curve in every role.

Where a hand sum coincides (overnight conventions, lags 0 to 3, one curve in every role, a calendar
of weekends only as QuantLib's WeekendsOnly): a compounded overnight coupon telescopes to
N (DF(s)/DF(e) - 1), as QuantLib's OvernightIndexedCoupon pays on one curve, and every flow is
discounted at its payment date, QuantLib's WeekendsOnly().advance(accrual end, lag, Days). The
accrual dates and fractions are the swap's own terms; the payment dates and the sum are the check's.
"""
import json
import random
import sys
from pathlib import Path

import pytest
import QuantLib as ql

import kez

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))
from swap_market import R, boot, legs, qdate, top  # noqa: E402

OVERNIGHT = ["SOFR", "ESTR", "TONA", "SONIA", "SARON"]
OTHERS = ["HIBOR", "SHIBOR3M", "FR007"]
MONTH_ENDS = ["2026-03-31", "2026-04-30", "2026-05-31"]
STARTS = ["2026-03-13", "2026-03-14", "2026-06-15", "2026-09-16"] + MONTH_ENDS
TENORS = ["1Y", "2Y", "5Y", "7Y", "10Y", "13Y", "279M"]


@pytest.fixture(scope="module")
def market():
    cal = kez.MCalendar()
    return cal, boot(cal, 0.0), boot(cal, 0.0008)


def draw(rng):
    name = rng.choice(OVERNIGHT + OTHERS)
    return dict(name=name, tenor=rng.choice(TENORS), start=rng.choice(STARTS), side=rng.choice([-1, 1]),
                K=round(rng.uniform(-0.005, 0.06), 5), N=rng.choice([1e6, 2.5e7, 1e8]),
                fixed_lag=rng.randint(-1, 3), float_lag=rng.randint(-1, 3))


def convention(case):
    cv = kez.MRateConvention(case["name"])
    cv.setFixedPaymentLag(case["fixed_lag"])
    cv.setFloatPaymentLag(case["float_lag"])
    return cv


def by_hand(sw, case, curve):
    """NPV of an overnight swap on one curve: flows at QuantLib's payment dates after the lag."""
    cal = ql.WeekendsOnly()
    today = qdate(R)
    df = lambda d: curve.DiscountFactor(d.ISO()) if d > today else 0.0
    load = lambda f: json.loads(getattr(sw, f)())
    pay = lambda e, lag: cal.advance(qdate(e), lag, ql.Days) if lag else qdate(e)
    N, side = case["N"], case["side"]
    fixed = sum(side * N * case["K"] * t * df(pay(e, case["fixed_lag"]))
                for e, t in zip(load("FixedLegAccrEndDates"), load("FixedLegAccrYearFrac")))
    floating = sum(-side * N * (df(qdate(s)) / df(qdate(e)) - 1.0) * df(pay(e, case["float_lag"]))
                   for s, e in zip(load("FloatingLegAccrStartDates"), load("FloatingLegAccrEndDates")))
    return fixed + floating


@pytest.mark.parametrize("seed", range(6))
def test_every_route_gives_the_npv(market, seed):
    cal, c, prev = market
    rng = random.Random(7100 + seed)
    for _ in range(8):
        case = draw(rng)
        mk = lambda a, b, d: kez.MVanillaSwap(R, case["start"], case["tenor"], case["side"], convention(case),
                                              case["K"], case["N"], a, b, d, cal)
        sw = mk(c, c, c)
        # A start whose roll leaves a one-day stub that the payment rule merges into the last
        # payment (HIBOR from a Friday to a Monday) has one accrual period more than payments: the
        # leg pays its periods by payment row, the tables by accrual period. Its schedule is mended
        # with the legs' pay rolls; such trades are left out here.
        if any(len(json.loads(getattr(sw, leg + "LegAccrEndDates")())) != len(json.loads(getattr(sw, leg + "LegCFDates")()))
               for leg in ("Fixed", "Floating")):
            continue
        npv = sw.NPV()
        tol = 1e-9 * case["N"]
        ad = kez.CreateVanillaSwapAdapter(sw)
        records = ad.calculateValuationMetrics()
        pv = top(records)["PV"]
        parts = legs(records)
        assert parts["FIXED_LEG_PV"] + parts["FLOATING_LEG_PV"] == pytest.approx(npv, abs=tol), case
        assert ad.calculatePriceWithCurve(c.getHandler()) == pytest.approx(pv, abs=tol), case
        # An IBOR leg that accrues on unadjusted dates and pays on business days (HIBOR) is valued
        # on given curves over its accrual periods, as its tables pay them.
        assert pv == pytest.approx(npv, abs=tol), case
        ad.SetPreviousCurve(prev)
        before = mk(prev, prev, prev)
        pnl = top(ad.calculateAttributionMetrics())
        on_given = pv - top(kez.CreateVanillaSwapAdapter(before).calculateValuationMetrics())["PV"]
        assert pnl["CURVE_PNL"] == pytest.approx(on_given, abs=tol), case
        for metric in ("CURVE_PNL", "DAILY_PNL"):
            assert pnl[metric] == pytest.approx(npv - before.NPV(), abs=tol), (metric, case)
        # A weekend month end is left out of the hand sum: there the overnight conventions roll
        # the accrual end Following and the payment ModifiedFollowing, and a period paid without a
        # lag is paid on the Friday before it ends, where QuantLib pays on the rolled end.
        if case["name"] in OVERNIGHT and case["fixed_lag"] >= 0 and case["float_lag"] >= 0 and \
                case["start"] not in MONTH_ENDS:
            assert npv == pytest.approx(by_hand(sw, case, c), abs=2e-8 * case["N"]), case
