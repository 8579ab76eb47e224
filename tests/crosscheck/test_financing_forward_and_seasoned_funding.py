"""Bond-forward prices and seasoned total-return-swap funding against hand valuations, on seeded rows.

Where they coincide:
- Curves are the dated MYieldCurve form with one flat continuous zero rate z: it measures time in
  Actual/Actual (ISDA) years from its date, so a discount factor is exp(-z t) with t QuantLib's
  ActualActual(ISDA) year fraction, and the curve shifted by 1bp is the flat curve at z +- 0.0001.
- Bond forward: the bond the facade builds pays face x coupon / frequency on unadjusted dates
  stepped from the issue date (issue and maturity a whole number of periods apart, days below 29),
  face 100 with the principal at maturity. The forward clean price is (sum of the flows paid after
  delivery x DF) / DF(delivery) less the coupon accrued by actual days in its period.
- Total-return swap, funding floating at the funding curve plus a spread, Act365Fixed accruals, no
  calendar centres (weekends roll to the following Monday): period i starts on the unadjusted
  start + i tenors and is paid on that end rolled. On a flat curve the curve's rate over the whole
  period [s, p] grows 1 to exp(z t(s, p)), so its funding amount is
  -(exp(z t(s, p)) - 1 + spread (p - s) / 365) N direction, for the period that began before the
  curve's date as for any other.
"""
import datetime as dt
import json
import math
import random

import pytest
import QuantLib as ql

import kez

SEED = 20261228
ISDA = ql.ActualActual(ql.ActualActual.ISDA)
WEEKENDS = ql.WeekendsOnly()


def flat(rate, reference):
    return kez.MYieldCurve(reference.isoformat(), json.dumps(["2071-01-03"]), json.dumps([rate]), 366, 1, 2)


def qd(d):
    return ql.Date(d.day, d.month, d.year)


def t(a, b):
    return ISDA.yearFraction(qd(a), qd(b))


def add_months(d, months):
    m = d.month - 1 + months
    return d.replace(year=d.year + m // 12, month=m % 12 + 1)


def following(d):
    q = WEEKENDS.adjust(qd(d), ql.Following)
    return dt.date(q.year(), q.month(), q.dayOfMonth())


def records(adapter, method="calculateValuationMetrics"):
    return {r.metric_name: r for r in getattr(adapter, method)()}


def forward_clean(ref, z, issue, frequency, periods, coupon, delivery):
    step = 12 // frequency
    dates = [add_months(issue, step * k) for k in range(periods + 1)]
    df = lambda d: math.exp(-z * t(ref, d))
    c = 100.0 * coupon / frequency
    flows = [(d, c + (100.0 if d == dates[-1] else 0.0)) for d in dates[1:]]
    dirty = sum(a * df(d) for d, a in flows if d > delivery) / df(delivery)
    start = max(d for d in dates if d <= delivery)
    end = min(d for d in dates if d > delivery)
    return dirty - c * (delivery - start).days / (end - start).days


@pytest.mark.parametrize("row", range(8))
def test_bond_forward_price_pv_and_dv01_by_hand(row):
    rng = random.Random(SEED + row)
    ref = dt.date(2025, rng.randint(1, 12), rng.randint(1, 28))
    frequency = rng.choice([1, 2, 4])
    periods = rng.randint(3, 10 * frequency)
    coupon, z = rng.uniform(0.0, 0.08), rng.uniform(-0.005, 0.06)
    maturity = add_months(ref, 12 // frequency * periods)
    delivery = ref + dt.timedelta(days=rng.randint(1, (maturity - ref).days - 1))
    notional = rng.choice([1e6, 2.5e7, 1e8])
    adapter = kez.MBondForwardAdapter(ref.isoformat(), maturity.isoformat(), coupon, frequency, 100.0,
                                      delivery.isoformat(), notional)
    adapter.setDiscountCurve(flat(z, ref))
    got = records(adapter)
    price = forward_clean(ref, z, ref, frequency, periods, coupon, delivery)
    assert got["MARKET_PRICE"].value == pytest.approx(price, rel=1e-10, abs=1e-10)
    pv = lambda rate: forward_clean(ref, rate, ref, frequency, periods, coupon, delivery) / 100.0 * notional * \
        math.exp(-rate * t(ref, delivery))
    assert got["PV"].value == pytest.approx(pv(z), rel=1e-10)
    dv01 = records(adapter, "calculateRiskMetrics")["DV01"].value
    # The value lost when rates rise 1bp: positive for the long forward.
    assert dv01 > 0.0
    assert dv01 == pytest.approx((pv(z - 1e-4) - pv(z + 1e-4)) * 0.5, rel=1e-7, abs=1e-6)


@pytest.mark.parametrize("row", range(8))
def test_seasoned_trs_funding_flows_pay_the_whole_period(row):
    rng = random.Random(SEED + 100 + row)
    months = rng.choice([1, 3, 6])
    # A start before the curve's date in the same month, so within the first period.
    ref = dt.date(2025, rng.randint(1, 12), rng.randint(15, 28))
    start = ref - dt.timedelta(days=rng.randint(1, 14))
    end = add_months(start, months * rng.randint(2, 6))
    notional, direction = rng.choice([1e6, 2e6, 5e7]), rng.choice([1, -1])
    spread, z_fund, z_disc = rng.uniform(0.0, 0.01), rng.uniform(0.0, 0.06), rng.uniform(0.0, 0.05)
    swap = kez.MTotalReturnSwap(start.isoformat(), end.isoformat(), notional, "USD", 50.0, "FR007", spread,
                                direction, f"{months}M", None, 1)
    swap.setCurrentPrice(rng.uniform(40.0, 60.0))
    adapter = kez.TRSAdapter(swap, "I", "T", "P")
    adapter.setDiscountCurve(flat(z_disc, ref))
    adapter.setFundingCurve(flat(z_fund, ref))
    flows = adapter.calculateCashflows()[1]
    for i, flow in enumerate(flows):
        s, e = add_months(start, months * i), add_months(start, months * (i + 1))
        p = following(e)
        assert flow.payment_date == p.isoformat()
        hand = -(math.exp(z_fund * t(s, p)) - 1.0 + spread * (p - s).days / 365.0) * notional * direction
        assert flow.amount == pytest.approx(hand, rel=1e-12, abs=1e-9 * notional)
    npv = records(adapter)["NPV"]
    assert npv.provenance == kez.MetricProvenance_DEGRADED and "fixing" in npv.provenance_detail
    # The fixing given: the running period pays it (plus the spread) and the records are plain.
    fixing = rng.uniform(0.0, 0.06)
    swap.setCurrentPeriodFixing(fixing)
    first = adapter.calculateCashflows()[1][0]
    p = following(add_months(start, months))
    assert first.amount == pytest.approx(-(fixing + spread) * (p - start).days / 365.0 * notional * direction,
                                         rel=1e-12)
    assert records(adapter)["NPV"].provenance == kez.MetricProvenance_NORMAL


@pytest.mark.parametrize("row", range(4))
def test_trs_starting_on_the_curve_date_agrees_with_the_hand_value(row):
    rng = random.Random(SEED + 200 + row)
    months = rng.choice([1, 3])
    ref = dt.date(2025, rng.randint(1, 12), rng.randint(1, 28))
    end = add_months(ref, months * rng.randint(1, 8))
    notional, direction, spread = 1e7, rng.choice([1, -1]), rng.uniform(0.0, 0.01)
    p0, price, z_fund, z_disc = 50.0, rng.uniform(40.0, 60.0), rng.uniform(0.0, 0.06), rng.uniform(0.0, 0.05)
    swap = kez.MTotalReturnSwap(ref.isoformat(), end.isoformat(), notional, "USD", p0, "FR007", spread, direction,
                                f"{months}M", None, 1)
    swap.setCurrentPrice(price)
    adapter = kez.TRSAdapter(swap)
    adapter.setDiscountCurve(flat(z_disc, ref))
    adapter.setFundingCurve(flat(z_fund, ref))
    df = lambda d: math.exp(-z_disc * t(ref, d))
    n = 0
    while add_months(ref, months * n) < end:
        n += 1
    hand, last = 0.0, None
    for i in range(n):
        s, e = add_months(ref, months * i), min(add_months(ref, months * (i + 1)), end)
        p = following(e)
        hand -= (math.exp(z_fund * t(s, p)) - 1.0 + spread * (p - s).days / 365.0) * notional * direction * df(p)
        last = p
    hand += (price - p0) / p0 * notional * direction * df(last)
    npv = records(adapter)["NPV"]
    assert abs(npv.value - hand) <= 1e-9 * notional
    assert npv.provenance == kez.MetricProvenance_NORMAL
