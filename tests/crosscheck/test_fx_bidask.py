"""Bid/ask FX curves against QuantLib.

Where they coincide:
- The curve pair's sides from continuous zero rates at pillars (variable 1, linear): the library's
  curve time is ActActISDA from the reference date, as QuantLib's ZeroCurve(Linear, Continuous,
  ActualActual.ISDA); the mid side is the ZeroCurve of the mean rates.
- Covered interest parity of the implied points and the calculated curves: simple Act/360 growth
  (QuantLib's InterestRate(Simple, Actual360)) on the continuous rates the flat curve pairs give;
  implied points from the reference date, calculated rates from the spot date (two weekdays after
  the reference date, QuantLib's WeekendsOnly calendar). Bid points pair the term bid with the base
  ask on the bid spot, ask points the term ask with the base bid on the ask spot; a calculated rate
  pairs one side's points with the other side's spot. Mid is the mean of the sides.
- Heston quotes from a bid/ask surface: each quote's premium is QuantLib's blackFormula on the
  surface's MID forward at delivery (quoted spot + points / 10000 when the points are quoted, targets
  2 and 3), the MID volatility over the expiry time, and the discount 1 / (1 + rd n / B) of the
  surface's money-market domestic rate rd over the n days from the spot date to delivery on the term
  currency's money-market basis B (365 for CNY and GBP, 360 for USD and JPY).
Tolerances: 1e-12 relative on discount factors and points, 1e-11 absolute on rates, 1e-11 relative
on the Heston quotes' premiums.
"""
import datetime

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches, kd, qd

ACTACT = ql.ActualActual(ql.ActualActual.ISDA)
A360 = ql.Actual360()


def growth(rate, start, end):
    return ql.InterestRate(rate, A360, ql.Simple, ql.Annual).compoundFactor(qd(start), qd(end))


def implied_simple(compound, start, end):
    return ql.InterestRate.impliedRate(compound, A360, ql.Simple, ql.Annual, qd(start), qd(end)).rate()


def test_curve_pair_sides(rng):
    m = Mismatches("bid/ask curve pair")
    for _ in range(cases(200)):
        ref = datetime.date(2000, 1, 1) + datetime.timedelta(days=rng.randrange(20000))
        offsets = sorted(set(rng.randrange(1, 18000) for _ in range(rng.randrange(2, 9))))
        if len(offsets) < 2:
            continue
        pillars = [ref + datetime.timedelta(days=o) for o in offsets]
        bid = [rng.uniform(-0.02, 0.12) for _ in pillars]
        ask = [b + rng.uniform(0.0, 0.01) for b in bid]
        d = ref + datetime.timedelta(days=rng.randrange(offsets[0], offsets[-1] + 1))
        got = hooks.yieldCurve2Discounts(kd(ref), [kd(p) for p in pillars], bid, ask, kd(d))
        case = dict(ref=ref, pillars=pillars, bid=bid, ask=ask, d=d)
        for name, rates, value in (("BID", bid, got[0]), ("MID", [(b + a) / 2 for b, a in zip(bid, ask)], got[1]),
                                   ("ASK", ask, got[2])):
            peer = ql.ZeroCurve([qd(ref)] + [qd(p) for p in pillars], [rates[0]] + rates, ACTACT, ql.NullCalendar(),
                                ql.Linear(), ql.Continuous)
            m.rel(case, name, value, peer.discount(qd(d)), 1e-12)
    m.check()


def test_parity_points_and_rates(rng):
    m = Mismatches("bid/ask parity")
    weekends = ql.WeekendsOnly()
    for _ in range(cases(200)):
        ref = datetime.date(2005, 1, 1) + datetime.timedelta(days=rng.randrange(15000))
        spot_bid = rng.uniform(0.5, 150.0)
        spot_ask = spot_bid * (1 + rng.uniform(0.0, 0.002))
        points_bid = spot_bid * rng.uniform(-0.05, 0.05) * 1e4
        points_ask = points_bid + spot_bid * rng.uniform(0.0, 0.002) * 1e4
        base_bid, term_bid = rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.08)
        base_ask, term_ask = base_bid + rng.uniform(0, 0.005), term_bid + rng.uniform(0, 0.005)
        d = ref + datetime.timedelta(days=rng.randrange(5, 3650))
        out = hooks.fxBidAskParity(kd(ref), spot_bid, spot_ask, points_bid, points_ask, base_bid, base_ask, term_bid,
                                   term_ask, kd(d))
        case = dict(ref=ref, spots=(spot_bid, spot_ask), points=(points_bid, points_ask),
                    base=(base_bid, base_ask), term=(term_bid, term_ask), d=d)
        spot_date = datetime.date(1899, 12, 30) + datetime.timedelta(days=int(out[0]))
        m.equal(case, "spot date", spot_date, datetime.date.fromordinal(
            weekends.advance(qd(ref), 2, ql.Days).serialNumber() + datetime.date(1899, 12, 30).toordinal()))
        # Implied points, from the reference date.
        pb = (growth(term_bid, ref, d) / growth(base_ask, ref, d) - 1) * spot_bid * 1e4
        pa = (growth(term_ask, ref, d) / growth(base_bid, ref, d) - 1) * spot_ask * 1e4
        for name, got, peer in (("points BID", out[1], pb), ("points ASK", out[2], pa),
                                ("points MID", out[3], (pb + pa) / 2)):
            m.rel(case, name, got, peer, 1e-12, 1e-6)
        if d <= spot_date:
            continue
        F1 = spot_bid + points_ask / 1e4
        F2 = spot_ask + points_bid / 1e4
        tb = implied_simple(growth(base_bid, spot_date, d) * F2 / spot_ask, spot_date, d)
        ta = implied_simple(growth(base_ask, spot_date, d) * F1 / spot_bid, spot_date, d)
        for name, got, peer in (("term BID", out[4], tb), ("term ASK", out[5], ta), ("term MID", out[6], (tb + ta) / 2)):
            m.abs(case, name, got, peer, 1e-11)
        m.rel(case, "term BID discount", out[7],
              ql.InterestRate(tb, A360, ql.Simple, ql.Annual).discountFactor(qd(spot_date), qd(d)), 1e-12)
        bb = implied_simple(growth(term_bid, spot_date, d) * spot_bid / F1, spot_date, d)
        ba = implied_simple(growth(term_ask, spot_date, d) * spot_ask / F2, spot_date, d)
        for name, got, peer in (("base BID", out[8], bb), ("base ASK", out[9], ba), ("base MID", out[10], (bb + ba) / 2)):
            m.abs(case, name, got, peer, 1e-11)
    m.check()


MONEY_MARKET_BASIS = {"CNY": 365, "GBP": 365, "USD": 360, "JPY": 360}


# Reference dates whose spot falls in February of a common year, where the implied curves' 4W and 1M
# land on one date, and leap days, each under every target, before the random draws.
FEBRUARY_REFERENCES = [(datetime.date(*d), t) for d in ((2022, 2, 3), (2021, 1, 28), (2019, 2, 13), (2016, 2, 29),
                                                         (2024, 2, 29)) for t in (1, 2, 3)]


def test_heston_quotes_from_the_surface_at_its_forward(rng):
    m = Mismatches("Heston quotes from a bid/ask surface")
    draws = FEBRUARY_REFERENCES + [
        (datetime.date(2010, 1, 4) + datetime.timedelta(days=rng.randrange(5000)), rng.choice([1, 2, 3]))
        for _ in range(cases(12))]
    for ref, target in draws:
        pair = rng.choice(["USD/CNY", "GBP/USD", "USD/JPY"])
        spot_bid = {"USD/CNY": 7.1, "GBP/USD": 1.27, "USD/JPY": 150.0}[pair] * rng.uniform(0.8, 1.2)
        spot_ask = spot_bid * (1 + rng.uniform(0.0, 0.001))
        points_bid = spot_bid * rng.uniform(-0.04, 0.04) * 1e4
        points_ask = points_bid + spot_bid * rng.uniform(0.0, 0.001) * 1e4
        base_bid, term_bid = rng.uniform(0.0, 0.07), rng.uniform(0.0, 0.07)
        base_ask, term_ask = base_bid + rng.uniform(0, 0.003), term_bid + rng.uniform(0, 0.003)
        atm = rng.uniform(0.05, 0.2)
        rows = hooks.hestonSurfaceQuotes(kd(ref), pair, spot_bid, spot_ask, points_bid, points_ask, base_bid,
                                         base_ask, term_bid, term_ask, target, ["3M", "1Y", "2Y"], atm,
                                         atm * rng.uniform(-0.1, 0.1), atm * rng.uniform(0.01, 0.05))
        basis = MONEY_MARKET_BASIS[pair[4:]]
        for T, days, forward, rd, K, option, vol, premium in rows:
            case = dict(ref=ref, pair=pair, target=target, T=T, days=days, K=K, put=option, vol=vol)
            if target != 1:
                m.rel(case, "forward", forward, (spot_bid + spot_ask) / 2 + (points_bid + points_ask) / 2e4, 1e-12)
            peer = ql.blackFormula(ql.Option.Put if option else ql.Option.Call, K, forward, vol * T ** 0.5,
                                   1.0 / (1.0 + rd * days / basis))
            m.rel(case, "mid premium", premium, peer, 1e-11)
    m.check()

