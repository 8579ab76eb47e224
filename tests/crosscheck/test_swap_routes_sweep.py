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
import math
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
        if case["name"] in OVERNIGHT and case["fixed_lag"] >= 0 and case["float_lag"] >= 0:
            assert npv == pytest.approx(by_hand(sw, case, c), abs=2e-8 * case["N"]), case


ZERO_COUPON = ["SONIA-ZC", "SOFR-ZC", "ESTR-ZC"]


def draw_terms(rng):
    """A trade as draw() gives it, with a margin of -50 to 250 bp and, on a zero-coupon convention,
    one of the fixed compoundings a user may set."""
    case = draw(rng)
    case["name"] = rng.choice(OVERNIGHT + OTHERS + ZERO_COUPON)
    case["bp"] = round(rng.uniform(-50.0, 250.0), 2)
    case["compounding"] = rng.choice(["stored", "annual", "simple"]) if case["name"] in ZERO_COUPON else "stored"
    return case


def convention_with_terms(case):
    cv = convention(case)
    cv.setMarginBps(case["bp"])
    if case["compounding"] == "annual":
        cv.setFixedCompounding(True)
        cv.setFixedCompoundingFrequency(1)
    elif case["compounding"] == "simple":
        cv.setFixedCompounding(False)
    return cv


def with_margin_by_hand(sw, case, curve):
    """by_hand() with the margin: each floating period pays m tau on top of the curve's growth."""
    cal = ql.WeekendsOnly()
    load = lambda f: json.loads(getattr(sw, f)())
    pay = lambda e: cal.advance(qdate(e), case["float_lag"], ql.Days) if case["float_lag"] else qdate(e)
    m = case["bp"] / 1e4
    spread = sum(-case["side"] * case["N"] * m * t * curve.DiscountFactor(pay(e).ISO())
                 for e, t in zip(load("FloatingLegAccrEndDates"), load("FloatingLegAccrYearFrac")))
    return by_hand(sw, case, curve) + spread


# The routes a book, a risk run and an explain take: a one-member book of the swap, scenario
# repricing with no shock (the swap's own curve) and with the previous curve as the scenario's
# (the floating estimation curve, the swap's own discount curves kept, as reprice's help says), and
# the P&L on the previous market. Over margins, zero-coupon compoundings, lags, payer and receiver.
@pytest.mark.parametrize("seed", range(4))
def test_book_scenarios_and_explain_follow_the_npv(market, seed):
    cal, c, prev = market
    rng = random.Random(7300 + seed)
    for _ in range(8):
        case = draw_terms(rng)
        cv = convention_with_terms(case)
        mk = lambda a, b, d: kez.MVanillaSwap(R, case["start"], case["tenor"], case["side"], cv, case["K"], case["N"],
                                              a, b, d, cal)
        sw = mk(c, c, c)
        npv, tol = sw.NPV(), 1e-9 * case["N"]
        member = kez.MVanillaSwapAdapter(sw, "IRS1", "T1")
        book = kez.MRatePortfolioAdapter("BOOK")
        book.addAdapter(member)
        assert top(book.calculateValuationMetrics())["PV"] == pytest.approx(npv, abs=tol), case
        core = kez.CreateVanillaSwapAdapter(sw)
        (curve_id,) = core.getRequiredMarketDataIDs()
        unshocked, moved = kez.UnifiedMarketScenario(), kez.UnifiedMarketScenario()
        unshocked.setYieldCurve(curve_id, c.getHandler())
        moved.setYieldCurve(curve_id, prev.getHandler())
        assert core.reprice(unshocked) == pytest.approx(npv, abs=tol), case
        assert core.reprice(moved) == pytest.approx(mk(c, prev, c).NPV(), abs=tol), case
        member.SetPreviousCurve(prev)
        before = mk(prev, prev, prev)
        for pnl in (top(member.calculateAttributionMetrics()), top(book.calculateAttributionMetrics())):
            for metric in ("CURVE_PNL", "DAILY_PNL", "PRICE_CHANGE_PNL"):
                assert pnl[metric] == pytest.approx(npv - before.NPV(), abs=tol), (metric, case)
        # The explain against the hand sums on the two curves, where they coincide (see by_hand).
        if case["name"] in OVERNIGHT and case["fixed_lag"] >= 0 and case["float_lag"] >= 0:
            change = with_margin_by_hand(sw, case, c) - with_margin_by_hand(before, case, prev)
            assert top(member.calculateAttributionMetrics())["CURVE_PNL"] == pytest.approx(
                change, abs=4e-8 * case["N"]), case


def black(F, K, sigma, T, w):
    d1 = (math.log(F / K) + 0.5 * sigma * sigma * T) / (sigma * math.sqrt(T))
    n = lambda x: 0.5 * (1.0 + math.erf(x / math.sqrt(2.0)))
    return w * (F * n(w * d1) - K * n(w * (d1 - sigma * math.sqrt(T))))


# The swaption's holder's value on seeded trades: payReceive -1 a payer, 1 a receiver, a negative
# notional the sold option. By hand N A Black(F, K, sigma, T), A = sum tau DF(pay) of the fixed leg.
@pytest.mark.parametrize("seed", range(3))
def test_swaption_sides_sweep(market, seed):
    cal, c, _ = market
    rng = random.Random(7400 + seed)
    for _ in range(6):
        name, pr, N = rng.choice(["SOFR", "ESTR", "SHIBOR3M"]), rng.choice([-1, 1]), rng.choice([1e7, -1e7, 1e8])
        k, sigma = rng.uniform(0.7, 1.4), rng.uniform(0.05, 0.6)
        u = kez.MVanillaSwap(R, "2028-03-15", rng.choice(["2Y", "5Y", "10Y"]), 1, kez.MRateConvention(name), 0.03,
                             1e8, c, c, c, cal)
        F = u.MarketParRate()
        A = sum(t * d for t, d in zip(json.loads(u.FixedLegAccrYearFrac()), json.loads(u.FixedLegDiscountFactors())))
        T = (qdate("2028-03-13") - qdate(R)) / 365.0
        o = kez.MBlack76Swaption(u, "2028-03-13", sigma, R, 0, pr, F * k, 0, N, c, c)
        case = (name, pr, N, k, sigma)
        assert o.NPV() == pytest.approx(N * A * black(F, F * k, sigma, T, -pr), rel=1e-9), case
        assert o.NPV() * N > 0 and o.Vega() * N > 0, case
