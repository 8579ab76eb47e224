"""The bond-future position adapter against independent computations.

1. DV01: the central difference of sign x the contract's own position value (MBondFuture.Price, which
   converts each deliverable on every call) on the curve shifted by +-1bp, over seeded three-bond baskets
   and both directions. The adapter prices through its precomputed kernel; one contract and no traded
   price on both sides make the two position values the same figure (fair value / tick size x tick
   value), so they agree to 1e-8.
2. One-bond basket against QuantLib: the futures fair value against the bond's forward clean price at
   delivery over its conversion factor, and the DV01 against the forward clean price's DV01 over the
   conversion factor (x contract size / 100 per price point). Settings where the conventions meet: an
   annual bond paying exactly its coupon each regular period (QuantLib ActualActual ISMA), a flat
   continuously compounded curve (QuantLib FlatForward Act/365 Fixed), the conversion factor as the clean
   price per unit at 3 % annual yield at delivery. The adapter prices the delivery-settled bond at the
   curve's par yield rather than off the curve's forwards, and reads the first part-period in
   Act/365 rather than ISMA, so the two agree within 1 %.
"""
import datetime as dt
import json

import pytest

import kez
from conftest import cases

ql = pytest.importorskip("QuantLib")

REF = "2025-03-17"
SIZE = 1e6


def flat_curve(rate, reference):
    """Continuous zero rate `rate` at yearly pillars to 16 years (ActActISDA)."""
    year = int(reference[:4])
    pillars = json.dumps([f"{year + k}{reference[4:]}" for k in range(1, 17)])
    return kez.MYieldCurve(reference, pillars, json.dumps([rate] * 16), 366, 1, 2)


def _bond(cal, maturity, coupon):
    return kez.MFixedRateBond(cal, "2025/03/17", maturity.strftime("%Y/%m/%d"), 1, coupon, 1)


def _dv01_of(adapter):
    for r in adapter.calculateRiskMetrics():
        if kez.getMetricName(r.metric_) == "DV01":
            return r.value
    raise AssertionError("no DV01 record")


def _adapter(future, bonds, rate, sign):
    a = kez.BondFutureAdapter(future, "T2506")
    a.SetDeliverableBonds(bonds)
    a.applyPositionSign(sign)
    a.setMonteCarloMetricsEnabled(False, False, False)
    a.setValuationCurve(flat_curve(rate, REF))
    return a


def test_dv01_against_the_contracts_own_price(rng):
    cal = kez.MCalendar()
    for _ in range(cases(6)):
        future = kez.MBondFuture(cal, "2025/03/17", "10Y", "2025/06/01", 0.03, 1, 1, SIZE)
        bonds = [_bond(cal, dt.date(2025 + rng.randint(7, 10), rng.randint(1, 12), 15), rng.uniform(0.015, 0.04))
                 for _ in range(3)]
        future.SetDeliverableBonds(",".join(str(int(b.getHandler())) for b in bonds))
        rate = rng.uniform(-0.005, 0.045)
        sign = rng.choice([1.0, -1.0])
        a = _adapter(future, bonds, rate, sign)
        hand = sign * (future.Price(flat_curve(rate - 1e-4, REF)) - future.Price(flat_curve(rate + 1e-4, REF))) / 2
        assert _dv01_of(a) == pytest.approx(hand, rel=1e-8), (rate, sign)


def _ql_forward_clean(maturity, coupon, rate, delivery, ref):
    today = ql.Date(ref.day, ref.month, ref.year)
    ql.Settings.instance().evaluationDate = today
    end = ql.Date(maturity.day, maturity.month, maturity.year)
    start = ql.Date(maturity.day, maturity.month, ref.year - 1)
    schedule = ql.Schedule(start, end, ql.Period(ql.Annual), ql.NullCalendar(), ql.Unadjusted, ql.Unadjusted,
                           ql.DateGeneration.Backward, False)
    isma = ql.ActualActual(ql.ActualActual.ISMA, schedule)
    bond = ql.FixedRateBond(0, 100.0, schedule, [coupon], isma)
    curve = ql.FlatForward(today, rate, ql.Actual365Fixed(), ql.Continuous)
    d = ql.Date(delivery.day, delivery.month, delivery.year)
    flows = sum(cf.amount() * curve.discount(cf.date()) for cf in bond.cashflows() if cf.date() > d)
    forward_clean = flows / curve.discount(d) - bond.accruedAmount(d)
    factor = ql.BondFunctions.cleanPrice(bond, ql.InterestRate(0.03, isma, ql.Compounded, ql.Annual), d) / 100.0
    return forward_clean, factor


def test_one_bond_basket_against_quantlib_forward(rng):
    cal = kez.MCalendar()
    ref = dt.date(2025, 3, 17)
    for _ in range(cases(6)):
        maturity = dt.date(2025 + rng.randint(7, 10), rng.choice([2, 5, 8, 11]), 15)
        coupon = rng.uniform(0.02, 0.04)
        rate = rng.uniform(0.01, 0.04)
        future = kez.MBondFuture(cal, "2025/03/17", "10Y", "2025/06/01", 0.03, 1, 1, SIZE)
        delivery = dt.date.fromisoformat(future.DeliveryDate())
        bond = _bond(cal, maturity, coupon)
        a = _adapter(future, [bond], rate, 1.0)
        fair = [r.value for r in a.calculateValuationMetrics() if kez.getMetricName(r.metric_) == "FAIR_VALUE"][0]
        fwd, factor = _ql_forward_clean(maturity, coupon, rate, delivery, ref)
        assert fair == pytest.approx(fwd / factor, rel=1e-2), (maturity, coupon, rate)
        up, _ = _ql_forward_clean(maturity, coupon, rate + 1e-4, delivery, ref)
        down, _ = _ql_forward_clean(maturity, coupon, rate - 1e-4, delivery, ref)
        hand = (down - up) / 2 / factor * SIZE / 100.0
        assert _dv01_of(a) == pytest.approx(hand, rel=1e-2), (maturity, coupon, rate)
