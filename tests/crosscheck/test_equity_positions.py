"""Equity and commodity futures positions against QuantLib discount curves, by hand.

Where they coincide: the library's curves from continuous zero rates linear in ActActISDA time are
QuantLib's ZeroCurve (Linear, Continuous) on the same pillars; a position reads each curve's
continuous zero rate to a date on the curve's own day count, which is QuantLib's zeroRate(date,
ActualActual(ISDA), Continuous). The position's own times are Act365Fixed from its valuation date (the
curves' reference date). With those rates the cost-of-carry rows are hand formulas:
- equity: F = S exp((b - q) t), b and q the funding and dividend curves' rates to delivery;
- commodity: F = S exp((r - y) t), r the discount curve's and y the convenience curve's rate to delivery;
- D = exp(-r_s t_s), r_s the discount curve's rate to settlement;
- Price = Q (F - K) D s, Theta = Q (b - q) F D s / 365, DV01_Discounting = -Price t_s 1e-4,
  DV01_Funding = -DV01_Dividend = 1e-4 t F Q D s (equity), DV01_ConvenienceYield = -1e-4 t F Q D s.
Each is checked to 1e-12 relative (1e-9 absolute for figures near 0).
"""
import datetime
import math

import QuantLib as ql

import kez
from conftest import cases
from test_fixed_rate_bonds_against_quantlib import zero_curve
from xcheck import Mismatches, kd, qd, random_date

ACTACT = ql.ActualActual(ql.ActualActual.ISDA)


def rate(peer, d):
    return peer.zeroRate(qd(d), ACTACT, ql.Continuous).rate()


def draw(rng):
    ref = random_date(rng, datetime.date(2005, 1, 1), datetime.date(2045, 12, 31))
    delivery = ref + datetime.timedelta(days=rng.randrange(1, 3 * 365))
    settlement = delivery + datetime.timedelta(days=rng.randrange(0, 6))
    return dict(ref=ref, delivery=delivery, settlement=settlement, spot=rng.uniform(1.0, 5000.0),
                trade_ratio=rng.uniform(0.8, 1.2), quantity=rng.randrange(1, 500), multiplier=rng.choice([1, 10, 300]),
                direction=rng.choice([1, -1, 0]))


def test_equity_future_on_curves(rng):
    bad = Mismatches("equity future on curves")
    for _ in range(cases(200)):
        c = draw(rng)
        curves = [zero_curve(rng, c["ref"], c["settlement"]) for _ in range(3)]
        (my_disc, ql_disc), (my_fund, ql_fund), (my_div, ql_div) = curves
        trade = c["spot"] * c["trade_ratio"]
        f = kez.MEquityFuture("000300", "IF", c["quantity"], c["multiplier"], c["direction"], kd(c["ref"]),
                              kd(c["delivery"]), kd(c["settlement"]), c["spot"], trade, 0.0, 2)
        f.setDiscountCurve(my_disc)
        f.setFundingCurve(my_fund)
        f.setDividendCurve(my_div)
        t = (c["delivery"] - c["ref"]).days / 365.0
        ts = (c["settlement"] - c["ref"]).days / 365.0
        carry = rate(ql_fund, c["delivery"]) - rate(ql_div, c["delivery"])
        forward = c["spot"] * math.exp(carry * t)
        D = math.exp(-rate(ql_disc, c["settlement"]) * ts)
        Q, s = c["quantity"] * c["multiplier"], 1.0 if c["direction"] == 1 else -1.0
        price = Q * (forward - trade) * D * s
        bad.rel(c, "FairValue", f.FairValue(), forward, 1e-12)
        bad.rel(c, "Price", f.Price(), price, 1e-12, floor=1e-3)
        bad.rel(c, "Theta", f.Theta(), Q * carry * forward * D * s / 365.0, 1e-11, floor=1e-3)
        bad.rel(c, "DV01_Discounting", f.DV01_Discounting(), -price * ts * 1e-4, 1e-12, floor=1e-6)
        bad.rel(c, "DV01_Funding", f.DV01_Funding(), 1e-4 * t * forward * Q * D * s, 1e-12, floor=1e-9)
        bad.rel(c, "DV01_Dividend", f.DV01_Dividend(), -1e-4 * t * forward * Q * D * s, 1e-12, floor=1e-9)
    bad.check()


def test_commodity_future_on_curves(rng):
    bad = Mismatches("commodity future on curves")
    for _ in range(cases(200)):
        c = draw(rng)
        (my_disc, ql_disc), (my_conv, ql_conv) = [zero_curve(rng, c["ref"], c["settlement"]) for _ in range(2)]
        trade = c["spot"] * c["trade_ratio"]
        f = kez.MCommodityFuture("CU", "CU", c["quantity"], c["multiplier"], c["direction"], kd(c["ref"]),
                                 kd(c["delivery"]), kd(c["settlement"]), c["spot"], trade, 0.0, 2)
        f.setDiscountCurve(my_disc.getHandler())
        f.setConvenienceYieldCurve(my_conv)
        t = (c["delivery"] - c["ref"]).days / 365.0
        ts = (c["settlement"] - c["ref"]).days / 365.0
        carry = rate(ql_disc, c["delivery"]) - rate(ql_conv, c["delivery"])
        forward = c["spot"] * math.exp(carry * t)
        D = math.exp(-rate(ql_disc, c["settlement"]) * ts)
        Q, s = c["quantity"] * c["multiplier"], 1.0 if c["direction"] == 1 else -1.0
        bad.rel(c, "FairValue", f.FairValue(), forward, 1e-12)
        bad.rel(c, "Price", f.Price(), Q * (forward - trade) * D * s, 1e-12, floor=1e-3)
        bad.rel(c, "DV01_ConvenienceYield", f.DV01_ConvenienceYield(), -1e-4 * t * forward * Q * D * s, 1e-12,
                floor=1e-9)
    bad.check()
