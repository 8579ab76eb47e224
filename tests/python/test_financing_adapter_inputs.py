"""Money-market, lending, TRS, bond-future and bond-forward adapters: input they cannot value is refused
naming it, and a figure that is not the one its record names says so (DEGRADED) or is NaN with
ERROR_FALLBACK. Reference values are hand valuations on the curves' own discount factors: the dated
MYieldCurve form at one flat continuous rate z gives exp(-z t), t the Actual/Actual (ISDA) year
fraction, checked here against QuantLib."""
import datetime as dt
import json
import math

import pytest
import QuantLib as ql

import kez

R = "2025-04-08"
REF = dt.date(2025, 4, 8)
NAN, INF = float("nan"), float("inf")


def flat(rate, reference=R):
    return kez.MYieldCurve(reference, json.dumps(["2061-01-03"]), json.dumps([rate]), 366, 1, 2)


def t(a, b):
    return ql.ActualActual(ql.ActualActual.ISDA).yearFraction(ql.Date(a.day, a.month, a.year),
                                                               ql.Date(b.day, b.month, b.year))


def records(rows):
    return {r.metric_name: r for r in rows}


def lent_bond(notional):
    bond = kez.MFixedRateBond(kez.MCalendar(), R, "2031-04-08", 1, 0.033, 1)
    return kez.BondLendingAdapter(bond, R, "2026-04-08", notional, 0.004, 100.0)


def commodity(price=7.8):
    return kez.MCommodityLendingAdapter("AG", R, R, "2025-10-08", 250.0, 0.012, price)


def bond_future(**fields):
    cal = kez.MCalendar()
    future = kez.MBondFuture(cal, "2025/04/08", "10Y", "2025/09/01", 0.03, 1, 1, 1e6)
    adapter = kez.BondFutureAdapter(future, "T2509X", "TR9")
    adapter.SetDeliverableBonds([kez.MFixedRateBond(cal, "2025/04/08", "2035/01/15", 1, 0.027, 1),
                                 kez.MFixedRateBond(cal, "2025/04/08", "2034/07/15", 1, 0.029, 1)])
    adapter.applyFutureContractsQuantity(3)
    adapter.setValuationCurve(flat(0.019))
    for key, value in fields.items():
        adapter.setTradeAttribute(key, value)
    return adapter


def test_the_dated_curve_measures_time_in_actual_actual_isda():
    curve = flat(0.027)
    for d in (dt.date(2025, 12, 31), dt.date(2028, 2, 29), dt.date(2031, 4, 8)):
        assert curve.DiscountFactor(d.isoformat()) == pytest.approx(math.exp(-0.027 * t(REF, d)), rel=1e-14)


def set_price(price):
    adapter = commodity()
    adapter.setDiscountCurve(flat(0.027))
    adapter.setCommodityPrice(price)


def set_quote(text):
    bond_future().setTradeAttribute("fut_market_price", text)


# Each row was accepted before and valued (or silently kept an old value, or used 450 in its place).
REFUSED = [
    ("FRA start after end", lambda: kez.MFRAAdapter(R, "2025-12-08", "2025-07-08", 2e6, 0.025),
     r"start date 2025-12-08 is after end date 2025-07-08"),
    *[(f"commodity price {p}", (lambda p=p: commodity(p)), "unitPrice") for p in (NAN, 0.0, -3.0, INF)],
    *[(f"setCommodityPrice {p}", (lambda p=p: set_price(p)), "price") for p in (NAN, 0.0, -3.0)],
    *[(f"bond lending notional {n}", (lambda n=n: lent_bond(n)), "notional") for n in (INF, -INF, 0.0, -5e6)],
    *[(f"fut_market_price {q!r}", (lambda q=q: set_quote(q)), "fut_market_price")
      for q in ("nan", "abc", "0", "-101", "inf", "101.25x")],
    ("bond forward delivered after maturity",
     lambda: kez.MBondForwardAdapter(R, "2027-04-08", 0.046, 2, 100.0, "2027-09-08", 1e6),
     r"delivery date 2027-09-08 .* maturity date 2027-04-08"),
    ("bond forward delivered on maturity",
     lambda: kez.MBondForwardAdapter(R, "2027-04-08", 0.046, 2, 100.0, "2027-04-08", 1e6),
     r"delivery date 2027-04-08 .* maturity date 2027-04-08"),
]


@pytest.mark.parametrize("make, match", [row[1:] for row in REFUSED], ids=[row[0] for row in REFUSED])
def test_input_that_cannot_be_valued_is_refused_naming_it(make, match):
    with pytest.raises(ValueError, match=match):
        make()


def test_a_refused_commodity_price_leaves_the_priced_position_as_it_was():
    adapter = commodity()
    adapter.setDiscountCurve(flat(0.027))
    before = [(r.metric_name, r.value) for r in adapter.calculateValuationMetrics()]
    with pytest.raises(ValueError):
        adapter.setCommodityPrice(NAN)
    assert [(r.metric_name, r.value) for r in adapter.calculateValuationMetrics()] == before
    lent = lent_bond(5e6)
    lent.setValuationCurve(flat(0.027))
    assert records(lent.calculateValuationMetrics())["PV"].value == pytest.approx(5134417.895232, rel=1e-9)


def seasoned_trs():
    swap = kez.MTotalReturnSwap("2025-02-20", "2026-02-20", 2e6, "USD", 50.0, "FR007", 0.0, 1, "3M", None, 1)
    swap.setCurrentPrice(53.0)
    adapter = kez.TRSAdapter(swap, "I", "T", "P")
    adapter.setDiscountCurve(flat(0.025))
    adapter.setFundingCurve(flat(0.045))
    return swap, adapter


def test_a_seasoned_trs_pays_its_whole_running_period():
    swap, adapter = seasoned_trs()
    first = adapter.calculateCashflows()[1][0]
    # The whole period 20 Feb - 20 May at the curve's 4.5 %, not the part after 8 April (-10,383.02).
    assert first.payment_date == "2025-05-20"
    assert first.amount == pytest.approx(-(math.exp(0.045 * t(dt.date(2025, 2, 20), dt.date(2025, 5, 20))) - 1) * 2e6,
                                         rel=1e-12)
    assert first.amount == pytest.approx(-22066.05, abs=0.01)
    estimated = [(records(adapter.calculateValuationMetrics()), ("NPV", "PV", "MARKET_VALUE", "FAIR_VALUE",
                                                                 "IMPLIED_PRICE", "UNREALIZED_PNL", "MTM_PNL")),
                 (records(adapter.calculateRiskMetrics()), ("DV01",)),
                 (records(adapter.calculateCarryMetrics()), ("CARRY_PNL", "THEORETICAL_CARRY"))]
    for got, names in estimated:
        for name in names:
            assert got[name].provenance == kez.MetricProvenance_DEGRADED, name
            assert "no fixing" in got[name].provenance_detail and "setCurrentPeriodFixing" in got[name].provenance_detail
    # The price return's figures do not hold the funding leg.
    valuation = records(adapter.calculateValuationMetrics())
    assert valuation["MARKET_PRICE"].provenance == valuation["QUANTITY"].provenance == kez.MetricProvenance_NORMAL
    assert records(adapter.calculateRiskMetrics())["DELTA"].provenance == kez.MetricProvenance_NORMAL


@pytest.mark.parametrize("fixing", [0.0, 0.031, -0.002])
def test_a_given_fixing_pays_the_running_period_and_clears_the_flag(fixing):
    swap, adapter = seasoned_trs()
    swap.setCurrentPeriodFixing(fixing)
    assert swap.CurrentPeriodFixing() == fixing
    # Act365Fixed accrual over the 89 days of the period.
    assert adapter.calculateCashflows()[1][0].amount == pytest.approx(-fixing * 89 / 365 * 2e6, abs=1e-9)
    assert all(r.provenance == kez.MetricProvenance_NORMAL for r in adapter.calculateValuationMetrics())
    swap.setCurrentPeriodFixing(NAN)
    assert records(adapter.calculateValuationMetrics())["NPV"].provenance == kez.MetricProvenance_DEGRADED
    with pytest.raises(ValueError, match="rate"):
        swap.setCurrentPeriodFixing(INF)


MARKED = ("PV", "MARKET_PRICE", "MARKET_VALUE", "CLEAN_MARKET_VALUE")
COST = ("NPV", "COST_BASIS", "CLEAN_COST_BASIS", "START_MARKET_VALUE", "UNREALIZED_PNL", "PRICE_CHANGE_PNL",
        "TOTAL_PNL")


@pytest.mark.parametrize("fields, mark, cost", [
    # A quote and a trade price: every figure as computed.
    ({"fut_market_price": "101.25", "fut_traded_price": "100.5"}, kez.MetricProvenance_NORMAL, True),
    # No quote: the model price marks the position and says so.
    ({"fut_traded_price": "100.5"}, kez.MetricProvenance_DEGRADED, True),
    ({"fut_market_price": "", "fut_traded_price": "100.5"}, kez.MetricProvenance_DEGRADED, True),
    # No trade price: the trade price and what stands on it are not known (was 0, NORMAL-looking).
    ({"fut_market_price": "101.25"}, kez.MetricProvenance_NORMAL, False),
])
def test_bond_future_records_say_what_their_price_is(fields, mark, cost):
    got = records(bond_future(**fields).calculateValuationMetrics())
    for name in MARKED:
        assert got[name].provenance == mark, name
    if mark == kez.MetricProvenance_DEGRADED:
        assert "model fair value" in got["MARKET_PRICE"].provenance_detail
        # The contract's rule by hand: the CTD (2.9 % 2034-07-15, its own coupon every year) settled at
        # delivery 2025-09-17, (dirty - accrued) at the curve's annual par rate to its maturity over its
        # conversion factor (clean price at 3 % / 100).
        assert got["MARKET_PRICE"].value == pytest.approx(108.73936, abs=1e-4)
    else:
        assert got["PV"].value == pytest.approx(3 * 1e4 * 101.25, rel=1e-12)
    for name in COST + ("TRADE_PRICE",):
        if cost:
            assert math.isfinite(got[name].value) and got[name].provenance != kez.MetricProvenance_ERROR_FALLBACK
        else:
            assert math.isnan(got[name].value), name
            assert got[name].provenance == kez.MetricProvenance_ERROR_FALLBACK, name
            assert "trade_price" in got[name].provenance_detail
    if cost:
        assert got["TRADE_PRICE"].value == 100.5
        assert got["COST_BASIS"].value == pytest.approx(3 * 1e4 * 100.5, rel=1e-12)


def test_bond_forward_market_price_is_the_forward_clean_price():
    z, delivery = 0.026, dt.date(2027, 10, 11)
    adapter = kez.MBondForwardAdapter(R, "2031-04-08", 0.046, 2, 100.0, delivery.isoformat(), 1e6)
    adapter.setDiscountCurve(flat(z))
    df = lambda d: math.exp(-z * t(REF, d))
    coupons = [dt.date(2025 + (k + 1) // 2, 10 if k % 2 == 0 else 4, 8) for k in range(12)]
    dirty = sum(2.3 * df(d) for d in coupons) + 100 * df(coupons[-1])
    forward_dirty = (dirty - sum(2.3 * df(d) for d in coupons if d <= delivery)) / df(delivery)
    prev = max(d for d in coupons if d <= delivery)
    nxt = min(d for d in coupons if d > delivery)
    hand = forward_dirty - 2.3 * (delivery - prev).days / (nxt - prev).days
    got = records(adapter.calculateValuationMetrics())
    assert hand == pytest.approx(106.579617, abs=1e-6)  # the old figure was 106.577257
    assert got["MARKET_PRICE"].value == pytest.approx(hand, rel=1e-12)
    assert got["PV"].value == pytest.approx(hand / 100 * 1e6 * df(delivery), rel=1e-12)
