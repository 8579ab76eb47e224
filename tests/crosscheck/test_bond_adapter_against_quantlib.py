"""The bond position adapter's valuation against QuantLib's FixedRateBond.

Where they coincide: the CHN bond of MFixedRateBond (issue date a whole number of periods before the
maturity, coupon dates rolled backward without adjustment, face 100, Act365Fixed), whose CHN dirty
price at a market yield is QuantLib's dirty price at that yield compounded at the coupon frequency
(simple for an annual bond within a year of maturity) under ActualActual(ISMA) on the same schedule;
QuantLib's accrued amount is the CHN accrued, so the clean price is the dirty price less it. Yields
from -1% to 12%, lives of 1 to 30 years, settlement on a coupon date or between two.
calculatePriceWithCurve: the short form of MFixedRateBond (calendar without centres, unadjusted, the
same schedule) on a flat continuous zero curve (the library's curve measures time
ActActISDA) against QuantLib's DiscountingBondEngine on a FlatForward of the same rate and day count,
settlement strictly between coupon dates (a flow on the settlement day is QuantLib's past flow).
"""
import datetime
import math

import QuantLib as ql

import kez
from conftest import cases
from test_fixed_rate_bonds_against_quantlib import ACTACT, peer_bond, peer_dirty
from xcheck import Mismatches, add_months, kd, qd


def adapter_case(rng, between=None):
    freq = rng.choice([1, 2, 4])
    months = 12 // freq
    years = rng.randint(1, 30)
    issue = datetime.date(rng.randint(2005, 2035), rng.randint(1, 12), rng.randint(1, 27))
    maturity = add_months(issue, 12 * years)
    periods = years * freq
    k = rng.randrange(0, periods)
    start = add_months(issue, months * k)
    length = (add_months(start, months) - start).days
    inside = rng.random() < 0.5 if between is None else between
    settlement = start + datetime.timedelta(days=rng.randrange(1, length)) if inside else start
    return dict(issue=issue, maturity=maturity, settlement=settlement, freq=freq, periods=periods,
                coupon=round(rng.uniform(0.0, 0.08), 4), y=rng.uniform(-0.01, 0.12))


def mine(case, short=False):
    if short:
        bond = kez.MFixedRateBond(kez.MCalendar(), kd(case["settlement"]), kd(case["maturity"]), case["freq"],
                                  case["coupon"], 1)
    else:
        bond = kez.MFixedRateBond(kd(case["settlement"]), kd(case["maturity"]), case["freq"], case["coupon"], 3,
                                  kd(case["issue"]), 100.0, 1)
    return kez.BondAdapter(bond, "CIB-" + str(case["freq"]) + "-IB")


def figures(adapter):
    out = {}
    for r in adapter.calculateValuationMetrics():
        if r.bucket_spec.isTotal():
            out.setdefault(r.metric_, r.value)
    return out


def test_price_at_a_market_yield(rng):
    m = Mismatches("bond adapter, price at a market yield")
    for _ in range(cases(200)):
        case = adapter_case(rng)
        if abs(case["y"]) < 1e-12:
            continue
        bond, dc = peer_bond(case, "icma")
        ql.Settings.instance().evaluationDate = qd(case["settlement"])
        dirty = peer_dirty(bond, dc, case, case["y"], True)
        accrued = bond.accruedAmount(qd(case["settlement"]))
        adapter = mine(case)
        adapter.setMarketYieldFromTrade(case["y"])
        got = figures(adapter)
        m.rel(case, "dirty price", got[kez.Metric_DIRTY_PRICE], dirty, 1e-10, 100.0)
        m.rel(case, "clean price", got[kez.Metric_CLEAN_PRICE], dirty - accrued, 1e-10, 100.0)
        m.rel(case, "PV", got[kez.Metric_PV], dirty, 1e-10, 100.0)
        if case["y"] > 0:
            m.abs(case, "yield (percent)", got[kez.Metric_YIELD], 100.0 * case["y"], 1e-12)
        # The same bond priced from its clean price: the yield comes back.
        priced = mine(case)
        priced.setMarketPrice(dirty - accrued)
        back = figures(priced)
        if case["y"] > 1e-6:
            m.abs(case, "yield from the market price (percent)", back[kez.Metric_YIELD], 100.0 * case["y"], 1e-6)
        m.rel(case, "dirty price from the market price", back[kez.Metric_DIRTY_PRICE], dirty, 1e-10, 100.0)
    m.check()


def test_price_on_a_flat_curve(rng):
    m = Mismatches("bond adapter, calculatePriceWithCurve on a flat continuous curve")
    for _ in range(cases(200)):
        case = adapter_case(rng, between=True)
        rate = rng.uniform(-0.01, 0.12)
        s = case["settlement"]
        pillars = [kd(add_months(s, 12 * j)) for j in range(1, 32)]
        curve = kez.MYieldCurve(kd(s), str(pillars).replace("'", '"'), str([rate] * len(pillars)), 366, 1, 2)
        ql.Settings.instance().evaluationDate = qd(s)
        bond, _ = peer_bond(case, "icma")
        peer_curve = ql.YieldTermStructureHandle(ql.FlatForward(qd(s), rate, ACTACT, ql.Continuous))
        bond.setPricingEngine(ql.DiscountingBondEngine(peer_curve))
        adapter = mine(case, short=True)
        m.rel(case, "price on the curve", adapter.calculatePriceWithCurve(curve), bond.dirtyPrice(), 1e-10, 100.0)
    m.check()
