"""Caplets, floorlets, caps and floors against QuantLib's BlackCapFloorEngine.

Where they coincide: one Ibor coupon per caplet, fixed on its start date (no fixing days), its rate
the simple forward over the accrual period in the caplet's day count (QuantLib's par coupon), paid
at the period end; a constant Black volatility on Act365Fixed time from the reference date to the
start; zero curves with continuous rates linear on ActActISDA time (QuantLib's ZeroCurve). A caplet's
price is its PV, notional x accrual x DF(payment date) x Black(F, K, sigma, t), compared with
QuantLib's NPV as it stands; its curve both projects and discounts.
Caps and floors use the library's caplet dates (quarterly, from the cap's own schedule) and a
stripping of flat cap quotes, whose caplet volatilities are that flat volatility; parity is checked
against its hand formula: cap - floor = sum of notional x accrual x (F - K) x DF(payment date). The
stripping is built on the cap's curve or on another one (two curves): its flat quotes give the same
caplet volatilities, and the cap projects and discounts on its own curve either way.
Tolerance 1e-10 relative to notional x accrual (closed forms on identical inputs).
"""
import datetime
import json
import math

import QuantLib as ql

import kez
from conftest import cases
from xcheck import Mismatches, kd, qd, random_date, random_rate

ACTACT = ql.ActualActual(ql.ActualActual.ISDA)
DAY_COUNTS = {0: ql.Actual360(), 1: ql.Actual365Fixed()}


def zero_curve(rng, ref, last, lo=-0.01):
    span = (last - ref).days + 400
    days = sorted(set([span] + [rng.randrange(1, span) for _ in range(rng.randrange(1, 8))]))
    pillars = [ref + datetime.timedelta(days=d) for d in days]
    rates = [random_rate(rng, lo, 0.15) for _ in days]
    mine = kez.MYieldCurve(kd(ref), json.dumps([kd(p) for p in pillars]), json.dumps(rates), 366, 1, 2)
    peer = ql.ZeroCurve([qd(ref)] + [qd(p) for p in pillars], [rates[0]] + rates, ACTACT, ql.NullCalendar(),
                        ql.Linear(), ql.Continuous)
    peer.enableExtrapolation()
    return mine, ql.YieldTermStructureHandle(peer)


def peer_caplet(ref, curve, cap, strike, sigma, start, end, dc, notional):
    ql.Settings.instance().evaluationDate = qd(ref)
    index = ql.IborIndex("xcheck", ql.Period(3, ql.Months), 0, ql.USDCurrency(), ql.NullCalendar(), ql.Unadjusted,
                         False, DAY_COUNTS[dc], curve)
    coupon = ql.IborCoupon(qd(end), notional, qd(start), qd(end), 0, index, 1.0, 0.0, qd(start), qd(end),
                           DAY_COUNTS[dc])
    coupon.setPricer(ql.BlackIborCouponPricer())
    leg = [coupon]
    option = ql.Cap(leg, [strike]) if cap else ql.Floor(leg, [strike])
    vol = ql.ConstantOptionletVolatility(qd(ref), ql.NullCalendar(), ql.Unadjusted, sigma, ql.Actual365Fixed())
    option.setPricingEngine(ql.BlackCapFloorEngine(curve, ql.OptionletVolatilityStructureHandle(vol)))
    return option.NPV(), coupon


def test_caplets_and_floorlets(rng):
    m = Mismatches("caplets")
    for _ in range(cases(300)):
        ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2050, 1, 1))
        start = ref + datetime.timedelta(days=max(1, int(math.exp(rng.uniform(0, math.log(30 * 365))))))
        end = start + datetime.timedelta(days=rng.choice([30, 91, 92, 182, 183, 365, rng.randrange(7, 400)]))
        mine_curve, curve = zero_curve(rng, ref, end)
        cap, dc = rng.random() < 0.5, rng.choice([0, 1])
        sigma = math.exp(rng.uniform(math.log(0.005), math.log(2.0)))
        notional = rng.choice([1e6, 1e4, 3.3e7])
        tau = DAY_COUNTS[dc].yearFraction(qd(start), qd(end))
        forward = (curve.discount(qd(start)) / curve.discount(qd(end)) - 1) / tau
        if forward <= 0:
            continue  # Black's formula has no lognormal forward below zero
        t = (start - ref).days / 365.0
        # Up to three standard deviations and e^4 either side of the forward.
        strike = forward * math.exp(max(-4.0, min(4.0, rng.uniform(-3, 3) * sigma * math.sqrt(t))))
        mine = kez.MCapletFloorlet(kd(ref), mine_curve.getHandler(), 1 if cap else 0, strike, sigma, kd(start),
                                   kd(end), False, False, dc, notional)
        peer, _ = peer_caplet(ref, curve, cap, strike, sigma, start, end, dc, notional)
        m.rel(dict(ref=ref, start=start, end=end, cap=cap, dc=dc, sigma=sigma, strike=strike, forward=forward),
              "price", mine.Price(), peer, 1e-10, notional * tau * 1e-4)
    m.check()


def flat_stripping(mine_curve, calendar, ref, sigma):
    strikes, terms = [0.01, 0.03, 0.05], ["1Y", "2Y", "5Y", "10Y"]
    return kez.MCapVolStripping(kd(ref), "2D", "2D", "3M", json.dumps(strikes), json.dumps(terms),
                                json.dumps([[sigma] * len(terms)] * len(strikes)), mine_curve.getHandler(),
                                mine_curve.getHandler(), calendar.getHandler(), 1, 0, 0, 0, 2, 0, 0)


def test_caps_floors_and_parity(rng):
    m = Mismatches("caps and floors")
    calendar = kez.MCalendar("", "XCK", "[]")
    done = 0
    while done < cases(200):
        ref = random_date(rng, datetime.date(2000, 1, 1), datetime.date(2050, 1, 1))
        while ref.weekday() >= 5:
            ref += datetime.timedelta(days=1)
        # Positive rates: Black-76 with a forward at or below zero is a known fault of its own.
        mine_curve, curve = zero_curve(rng, ref, ref + datetime.timedelta(days=11 * 366), 0.002)
        sigma = rng.uniform(0.05, 0.6)
        strike = rng.uniform(0.005, 0.08)
        tenor = rng.choice(["1Y", "2Y", "3Y", "5Y", "7Y"])
        start = ref + datetime.timedelta(days=rng.randrange(1, 400))
        strip_curve = mine_curve
        if rng.random() < 0.5:
            strip_curve, _ = zero_curve(rng, ref, ref + datetime.timedelta(days=11 * 366), 0.002)
        try:
            strip = flat_stripping(strip_curve, calendar, ref, sigma)
        except RuntimeError:
            continue  # the strip refuses curves whose forwards its quotes cannot reach
        cap = kez.MCapFloor(1, kd(start), kd(start), tenor, 4, strike, 0, False, mine_curve, strip.getHandler(), 0, 1,
                            1e6, calendar)
        floor = kez.MCapFloor(0, kd(start), kd(start), tenor, 4, strike, 0, False, mine_curve, strip.getHandler(), 0,
                              1, 1e6, calendar)
        pieces = []
        for i in range(cap.GetNumCaplets()):
            piece = kez.MCapletFloorlet(cap.GetCaplet(i))
            s = datetime.date.fromisoformat(piece.CalcStartDate())
            e = datetime.date.fromisoformat(piece.CalcEndDate())
            tau = (e - s).days / 365.0
            pieces.append((s, e, tau, (curve.discount(qd(s)) / curve.discount(qd(e)) - 1) / tau))
        if min(f for _, _, _, f in pieces) <= 0:
            continue  # Black-76 with a forward at or below zero: a known fault of its own
        done += 1
        expected_cap = expected_floor = parity = scale = 0.0
        for s, e, tau, forward in pieces:
            parity += 1e6 * tau * (forward - strike) * curve.discount(qd(e))
            scale += 1e6 * tau
            expected_cap += peer_caplet(ref, curve, True, strike, sigma, s, e, 1, 1e6)[0]
            expected_floor += peer_caplet(ref, curve, False, strike, sigma, s, e, 1, 1e6)[0]
        case = dict(ref=ref, start=start, tenor=tenor, sigma=sigma, strike=strike, two_curves=strip_curve is not mine_curve)
        m.rel(case, "cap - floor", cap.Price() - floor.Price(), parity, 1e-10, scale * 1e-4)
        m.rel(case, "cap", cap.Price(), expected_cap, 1e-10, scale * 1e-4)
        m.rel(case, "floor", floor.Price(), expected_floor, 1e-10, scale * 1e-4)
    calendar.Dispose()
    m.check()
