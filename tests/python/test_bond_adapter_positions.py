"""The bond adapter's position: the quantity and its sign on every value, risk and carry amount, the
one-day roll-down, the impairment stub's provenance, and the coupon schedule of bonds whose maturity
is a month end only because the month is short, or whose last period starts on a clamped month end.

Reference values: a long and an equal short add up to 0, so the short's figures are the long's with
a minus sign; QuantLib 1.44 figures are quoted where named (FixedRateBond on an unadjusted backward
schedule without the end-of-month rule, ActualActual(ISMA), FlatForward in continuous
ActualActual(ISDA) rates); the rest are hand sums shown in the test."""
import json
import math

import pytest

import kez

REF = "2025-03-14"
CAL = kez.MCalendar()


def flat_curve(rate, ref=REF, years=30):
    y, rest = int(ref[:4]), ref[4:]
    return kez.MYieldCurve(ref, json.dumps(["%d%s" % (y + k, rest) for k in range(1, years + 1)]),
                           json.dumps([rate] * years), 366, 1, 2)


def long_form(face):
    return kez.MFixedRateBond(CAL, REF, "2032-03-14", 1, 0.035, 1, 0, face, "", "", "X", None, None, None, None,
                              None, REF, "", "", False, False, False, False, 0)


def adapter(bond, quantity=None, curve=None):
    a = kez.BondAdapter(bond, "B7")
    a.setValuationCurve(curve if curve is not None else flat_curve(0.028))
    a.setMonteCarloMetricsEnabled(False, False, False)
    if quantity is not None:
        a.setBondQuantityForMetrics(quantity, 100.0)
    return a


def total(records, metric, bucket=None):
    """The metric's figure in the total bucket, or in the bucket schema named (a portfolio's)."""
    values = [r.value for r in records if r.metric_ == metric
              and (r.bucket_spec.bucket_schema == bucket if bucket else r.bucket_spec.isTotal())]
    assert values, metric
    return values[0]


SIGNED_RISK = [kez.Metric_DELTA, kez.Metric_DV01, kez.Metric_ROLL_DOWN]
RATIOS = [kez.Metric_EFFECTIVE_DURATION, kez.Metric_DURATION, kez.Metric_CONVEXITY]
SIGNED_CARRY = [kez.Metric_COUPON_INCOME, kez.Metric_TIME_DECAY, kez.Metric_THEORETICAL_CARRY,
                kez.Metric_CONVERGENCE_YIELD]


@pytest.mark.parametrize("quantity", [50000, 1, 3.5])
def test_a_short_is_the_long_with_a_minus_sign(quantity):
    # Amounts stay those of the bond's face (5e6 here) whatever the quantity; only the sign moves.
    long_, short = adapter(long_form(5e6), quantity), adapter(long_form(5e6), -quantity)
    for method, metrics in ((lambda a: a.calculateValuationMetrics(), [kez.Metric_PV]),
                            (lambda a: a.calculateRiskMetrics(), SIGNED_RISK),
                            (lambda a: a.calculateCarryMetrics(), SIGNED_CARRY)):
        lr, sr = method(long_), method(short)
        for metric in metrics:
            assert total(sr, metric) == -total(lr, metric), metric
            assert total(lr, metric) != 0.0 or metric in (kez.Metric_TIME_DECAY, kez.Metric_CONVERGENCE_YIELD), metric
    lr, sr = long_.calculateRiskMetrics(), short.calculateRiskMetrics()
    for metric in RATIOS:
        assert total(sr, metric) == total(lr, metric) > 0.0, metric
    # Delta is negative for a long and positive for a short; DV01 the other way round.
    assert total(lr, kez.Metric_DELTA) < 0.0 < total(sr, kez.Metric_DELTA)
    assert total(sr, kez.Metric_DV01) < 0.0 < total(lr, kez.Metric_DV01)


def test_a_long_and_an_equal_short_in_one_portfolio_net_to_zero():
    def member(quantity):
        a = kez.BondAdapter(kez.MFixedRateBond(CAL, REF, "2032-03-14", 1, 0.035, 1), "B%d" % quantity)
        a.setValuationCurve(flat_curve(0.028))
        a.setMonteCarloMetricsEnabled(False, False, False)
        a.setBondQuantityForMetrics(quantity, 100.0)
        return a

    book = kez.MBondPortfolioAdapter("DESK/BOOK")
    for q in (10000, -10000):
        book.addAdapter(member(q))
    risk = book.calculateRiskMetrics()
    for metric in SIGNED_RISK:
        assert total(risk, metric, "PORTFOLIO") == pytest.approx(0.0, abs=1e-12), metric
    assert total(book.calculateValuationMetrics(), kez.Metric_PV, "PORTFOLIO") == pytest.approx(0.0, abs=1e-9)


@pytest.mark.parametrize("quantity, sign", [(-1, -1), (-2, -1), (-1e-6, -1), (1, 1), (0.25, 1)])
def test_every_signed_quantity_values_with_its_sign(quantity, sign):
    a = adapter(long_form(5e6), quantity)
    r = a.calculateValuationMetrics()
    # The bond's own price on the curve, for its face, whatever the number of units. QuantLib 1.44: the
    # schedule on WeekendsOnly, coupons 3.5 % of the face on the unadjusted dates, paid Following (2026-03-16,
    # 2027-03-15, 2032-03-15), on the curve's discount factors.
    assert total(r, kez.Metric_PV) == pytest.approx(sign * 5206348.14, abs=0.01)
    assert total(r, kez.Metric_QUANTITY) == quantity
    assert a.getBondQuantity() == quantity


@pytest.mark.parametrize("quantity", [0, 0.0, -0.0, float("nan"), float("inf"), float("-inf")])
def test_no_quantity_that_is_no_position_is_taken(quantity):
    a = adapter(kez.MFixedRateBond(CAL, REF, "2032-03-14", 1, 0.035, 1))
    with pytest.raises(ValueError, match="quantity"):
        a.setBondQuantityForMetrics(quantity, 100.0)
    # Refused, so nothing changed: still not set, still valued long.
    assert math.isnan(a.getBondQuantity())
    r = a.calculateValuationMetrics()
    assert total(r, kez.Metric_PV) == pytest.approx(104.1342, abs=1e-4)
    assert total(r, kez.Metric_QUANTITY) == 1.0  # not set: the face over the face per unit


def test_the_quantity_docstring_tells_the_rule():
    doc = kez.BondAdapter.setBondQuantityForMetrics.__doc__
    assert "-1 means not set" not in doc and "ValueError" in doc and "-1 is one unit short" in doc


@pytest.mark.parametrize("face, quantity, expected", [
    # QuantLib: yield 2.840412 % from the curve price 104.134247, and the dirty price at that yield one
    # day later is 0.0079910 higher (104.134247 x ((1 + y)^(1/365) - 1) on a regular annual period).
    (100.0, None, 0.0079910),
    (5e6, 50000, 399.551),
    (5e6, -50000, -399.551),
])
def test_roll_down_is_one_day_of_accretion_on_a_flat_curve(face, quantity, expected):
    roll = total(adapter(long_form(face), quantity).calculateRiskMetrics(), kez.Metric_ROLL_DOWN)
    # The library's rate to maturity is the curve's par rate, 2.8396 %, which accretes 0.03 % less.
    assert roll == pytest.approx(expected, rel=5e-4)


def test_roll_down_on_an_upward_curve_is_the_gain_from_a_shorter_life():
    # Zero rates rising 10bp a year: one day closer to maturity the bond is priced at the par rate of
    # a life one day shorter, a little lower, so it gains more than its accretion on the flat curve.
    ref, years = REF, 30
    curve = kez.MYieldCurve(ref, json.dumps(["%d-03-14" % (2025 + k) for k in range(1, years + 1)]),
                            json.dumps([0.02 + 0.001 * k for k in range(1, years + 1)]), 366, 1, 2)
    roll = total(adapter(long_form(100.0), None, curve).calculateRiskMetrics(), kez.Metric_ROLL_DOWN)
    flat = total(adapter(long_form(100.0)).calculateRiskMetrics(), kez.Metric_ROLL_DOWN)
    assert 0.0 < flat < roll < 0.05


@pytest.mark.parametrize("category", ["AC", "FVOCI", "FVTPL"])
def test_the_impairment_stub_is_a_placeholder(category):
    b = kez.BondAdapter(kez.MFixedRateBond("2025/09/15", "2030/03/15", 2, 0.031, 3, "2023/03/15", 100.0, 1), "IF")
    b.setMarketPrice(99.12)
    b.setOpeningTradePrice(100.4)
    b.setTradeDates("2024/03/15", "2025-09-15")
    b.addClassification("AccountingClassification", category)
    records = b.calculateAccountingMetrics()
    x = [y for y in records if y.metric_ == kez.Metric_IMPAIRMENT_ALLOWANCE]
    assert len(x) == 1 and x[0].value == 0.0
    assert x[0].provenance == kez.MetricProvenance_PLACEHOLDER and x[0].provenance_detail
    assert all(y.provenance == kez.MetricProvenance_NORMAL for y in records if y is not x[0]
               and y.metric_ != kez.Metric_IMPAIRMENT_ALLOWANCE)


def flows(a):
    return [(f.flow_type, f.payment_date, round(f.amount, 10)) for leg in a.calculateCashflows() for f in leg]


def test_a_bond_issued_on_the_28th_of_february_rolls_on_the_28th():
    # Issued 28 February 2008 (no month end: 2008 is a leap year) and maturing 28 February 2009: one
    # annual period. QuantLib: no coupon before maturity, accrued 0, dirty price at a simple 6.1 %
    # yield 104.5 / 1.061 = 98.49199.
    a = kez.BondAdapter(kez.MFixedRateBond("2008/02/28", "2009/02/28", 1, 0.045, 3, "2008/02/28", 100.0, 1), "F")
    assert flows(a) == [("COUPON", "2009-02-28", 4.5), ("PRINCIPAL", "2009-02-28", 100.0)]
    a.setMarketYieldFromTrade(0.061)
    r = a.calculateValuationMetrics()
    assert total(r, kez.Metric_ACCRUED_INTEREST) == pytest.approx(0.0, abs=1e-12)
    assert total(r, kez.Metric_DIRTY_PRICE) == pytest.approx(104.5 / 1.061, abs=1e-9)
    assert total(r, kez.Metric_CLEAN_PRICE) == pytest.approx(104.5 / 1.061, abs=1e-9)


@pytest.mark.parametrize("settlement, maturity, coupon, rate, peer", [
    # QuantLib over the schedule rolled back from the maturity (the last period 28 February to 30 May,
    # a regular quarter), flows discounted on the flat continuous curve from settlement.
    ("2034-08-17", "2039-05-30", 0.062, 0.0115, 124.80406782),
    ("2030-11-05", "2035-05-29", 0.062, 0.021, 118.92959264),
])
def test_a_last_period_from_a_february_end_is_a_regular_quarter(settlement, maturity, coupon, rate, peer):
    curve = flat_curve(rate, settlement, 10)
    a = kez.BondAdapter(kez.MFixedRateBond(CAL, settlement, maturity, 4, coupon, 1), "Q")
    coupons = [f for leg in a.calculateCashflows() for f in leg if f.flow_type == "COUPON"]
    assert coupons[-1].amount == pytest.approx(100 * coupon / 4, abs=1e-12)
    a.setValuationCurve(curve)
    own = sum(f.amount * f.discount_factor for leg in a.calculateCashflows(True) for f in leg)
    assert a.calculatePriceWithCurve(curve) == pytest.approx(own, abs=1e-9)
    assert a.calculatePriceWithCurve(curve) == pytest.approx(peer, abs=1e-6)


@pytest.mark.parametrize("issue, maturity, first", [
    # The end-of-month rule stays where the maturity is a month end by convention: without an issue
    # date, or with one that is a month end too, or on another day of the month.
    ("", "2030/04/30", "2029-10-31"),
    ("2008/02/29", "2030/02/28", "2029-08-31"),
    ("2027/01/15", "2030/04/30", "2029-10-31"),
    # A first accrual start on the maturity's day that is no month end: the bond rolls on that day.
    ("2027/01/30", "2030/04/30", "2029-10-30"),
])
def test_month_end_rolls_follow_the_bond_not_the_calendar(issue, maturity, first):
    bond = kez.MFixedRateBond(CAL, "2029/12/15", maturity, 2, 0.04, 1, 0, 100.0, "", "", "X", None, None, None, None,
                              None, issue, "", "", True, False, False, False, 0)
    assert bond.PreviousCouponDate().replace("/", "-") == first
    coupons = [f for leg in kez.BondAdapter(bond, "E").calculateCashflows() for f in leg if f.flow_type == "COUPON"]
    assert [(f.payment_date, f.amount) for f in coupons] == [(maturity.replace("/", "-"), 2.0)]
