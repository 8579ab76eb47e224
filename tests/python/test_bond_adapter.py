"""The Python bond position adapter: construction from the bond classes and its refusals, the
valuation figures of a five-year annual bond (prices by hand: coupons and redemption discounted at the
yield compounded annually), the pricing-mode vocabulary, the process-wide switches, carry per day and
cash flows; and a table of faults of the risk records, the unit face and the coupon schedule (short first
periods, rolled coupon dates, 366-day periods), each against a hand sum on the curve's discount factors or
a closed form."""
import datetime
import json
import math

import pytest

import kez
from rates_market import flat_curve

ISSUE = "2025/01/15"
MATURITY = "2030/01/15"


def five_year(coupon=0.03):
    return kez.MFixedRateBond(ISSUE, MATURITY, 1, coupon, 3, ISSUE, 100.0, 1)


def by_metric(records):
    out = {}
    for r in records:
        if r.bucket_spec.isTotal():
            out.setdefault(r.metric_, r)
    return out


def annual_price(coupon, y, years):
    return sum(100 * coupon / (1 + y) ** k for k in range(1, years + 1)) + 100 / (1 + y) ** years


def test_construction_from_bond_objects_and_handles():
    bond = five_year()
    for given in (bond, bond.getHandler()):
        adapter = kez.BondAdapter(given, "B1", "T1", kez.ProductType_CASH_RATES)
        assert (adapter.getInstrumentId(), adapter.getTradeId(), adapter.getCurrency()) == ("B1", "T1", "CNY")
        assert adapter.getMaturityDate() == "2030-01-15"
    assert kez.BondAdapter(bond).getInstrumentId() == ""
    with pytest.raises(ValueError, match="^BondAdapter: bond parameter is null"):
        kez.BondAdapter(None)
    with pytest.raises(RuntimeError, match="Type mismatch in BondAdapter constructor: Expected Bond or derived "
                                           "class, but got class kez::YieldCurve"):
        kez.BondAdapter(flat_curve(0.02, "2025/01/15"))
    with pytest.raises(TypeError):
        kez.BondAdapter("not a bond")


def test_the_adapter_keeps_its_own_copy_of_the_bond():
    bond = five_year()
    adapter = kez.BondAdapter(bond, "B1")
    adapter.setMarketYieldFromTrade(0.025)
    before = adapter.computeBatchAlignedPv()
    del bond
    assert adapter.computeBatchAlignedPv() == before


def test_valuation_at_a_market_yield_and_a_bump():
    adapter = kez.BondAdapter(five_year(), "B1")
    adapter.setMarketYieldFromTrade(0.025)
    r = by_metric(adapter.calculateValuationMetrics())
    assert r[kez.Metric_DIRTY_PRICE].value == pytest.approx(annual_price(0.03, 0.025, 5), abs=1e-8)
    assert r[kez.Metric_DIRTY_PRICE].value == pytest.approx(102.32291424780972, abs=1e-8)
    assert r[kez.Metric_CLEAN_PRICE].value == pytest.approx(102.32291424780972, abs=1e-8)
    assert r[kez.Metric_YIELD].value == pytest.approx(2.5, abs=1e-12)
    assert r[kez.Metric_ACCRUED_INTEREST].value == 0.0
    assert r[kez.Metric_DIRTY_PRICE].provenance == kez.MetricProvenance_NORMAL
    adapter.setYieldBumpBps(10)
    r = by_metric(adapter.calculateValuationMetrics())
    assert r[kez.Metric_DIRTY_PRICE].value == pytest.approx(101.85299394479902, abs=1e-8)
    assert r[kez.Metric_YIELD].value == pytest.approx(2.6, abs=1e-12)
    adapter.setMarketYieldFromTrade(float("nan"))
    with pytest.raises(ValueError, match="market yield from trade is not a finite number"):
        adapter.calculateValuationMetrics()
    assert math.isnan(adapter.computeBatchAlignedPv())
    # The batch base of a VaR run fails with the valuation's own reason, not only "no PV".
    base = kez.UnifiedMarketScenario()
    base.is_var_valuation_base = True
    with pytest.raises(RuntimeError, match="base valuation gave no PV.*market yield from trade is not a finite"):
        adapter.reprice(base)


def test_market_price_quantity_and_trade_date():
    adapter = kez.BondAdapter(five_year(), "B1")
    adapter.setMarketPrice(101.5)
    adapter.setBondQuantityForMetrics(-5, 100)
    adapter.setTradeDates("2024/03/15", "2025-01-15")
    r = by_metric(adapter.calculateValuationMetrics())
    assert r[kez.Metric_CLEAN_PRICE].value == 101.5
    assert r[kez.Metric_DIRTY_PRICE].value == pytest.approx(101.5 - r[kez.Metric_ACCRUED_INTEREST].value, abs=1e-12)
    assert r[kez.Metric_PV].value < 0
    assert r[kez.Metric_QUANTITY].value == -5
    assert r[kez.Metric_TRADE_DATE].value == 20240315


def test_market_mode_error_and_fallback_provenance():
    adapter = kez.BondAdapter(five_year(), "B1")
    adapter.setPricingMode(kez.BondAdapter_PricingMode_MARKET)
    assert adapter.getPricingMode() == 1
    with pytest.raises(RuntimeError) as error:
        adapter.calculateValuationMetrics()
    assert str(error.value).endswith("BondAdapter[MARKET]: no market price/yield available for instrument=B1 "
                                     "valuation_date=(unknown) pricing_mode=MARKET")
    with pytest.raises(ValueError, match="setPricingMode"):
        adapter.setPricingMode(5)
    adapter.setPricingMode(kez.BondAdapter_PricingMode_AUTO)
    adapter.SetBenchmarkCurve(flat_curve(0.025, "2025/01/15"))
    r = by_metric(adapter.calculateValuationMetrics())
    assert r[kez.Metric_PV].provenance == kez.MetricProvenance_DEGRADED
    assert "benchmark curve" in r[kez.Metric_PV].provenance_detail
    assert kez.Metric_Z_SPREAD in r


@pytest.mark.parametrize("text, mode", [("market_only", 1), ("ModelOnly", 2), (" MARKET", 0), ("", 0),
                                        ("MARKETONLY", 1)])
def test_parse_pricing_mode(text, mode):
    assert kez.BondAdapter.parsePricingMode(text) == mode


def test_pricing_mode_names_constants_and_switches():
    assert kez.BondAdapter.pricingModeToString(7) == "AUTO"
    assert (kez.BondAdapter_PricingMode_AUTO, kez.BondAdapter_PricingMode_MARKET,
            kez.BondAdapter_PricingMode_MODEL) == (0, 1, 2)
    assert kez.cvar.BondAdapter_krd_calculation_enabled_ is False
    assert kez.cvar.BondAdapter_convergence_formula_yield_gap_ is False
    try:
        kez.cvar.BondAdapter_convergence_formula_yield_gap_ = True
        assert kez.BondAdapter.isConvergenceFormulaYieldGap()
        kez.BondAdapter.setKrdCalculationEnabled(True)
        assert kez.cvar.BondAdapter_krd_calculation_enabled_ is True
    finally:
        kez.cvar.BondAdapter_convergence_formula_yield_gap_ = False
        kez.BondAdapter.setKrdCalculationEnabled(False)


def test_carry_and_cash_flows():
    bond = kez.MFixedRateBond(ISSUE, MATURITY, 1, 0.03, 3, ISSUE, 100.0, 1)
    adapter = kez.BondAdapter(bond, "B1")
    r = by_metric(adapter.calculateCarryMetrics())
    # 3 per 100 a year, per day.
    assert r[kez.Metric_COUPON_INCOME].value == pytest.approx(3.0 / 365.0, abs=1e-14)
    assert r[kez.Metric_COUPON_INCOME].unit() == "currency per day"
    assert r[kez.Metric_COUPON_VAT].provenance == kez.MetricProvenance_PLACEHOLDER
    legs = adapter.calculateCashflows()
    assert len(legs) == 1
    flows = legs[0]
    assert [f.flow_type for f in flows] == ["COUPON"] * 5 + ["PRINCIPAL"]
    assert (flows[-2].amount, flows[-1].amount) == pytest.approx((3.0, 100.0))
    assert all(f.discount_factor == 1.0 and f.certainty_status == "CONFIRMED" for f in flows)
    adapter.setExerciseSchedule(["2028-01-15"], [101.0])
    assert adapter.calculateCashflows()[0][-1].flow_type == "EXERCISE"
    with pytest.raises(ValueError, match="setExerciseSchedule"):
        adapter.setExerciseSchedule(["someday"], [100.0])


def test_price_on_a_curve_and_the_var_calculator_reads_the_adapter():
    # The short form on a calendar without centres pays on the coupon dates.
    adapter = kez.BondAdapter(kez.MFixedRateBond(kez.MCalendar(), ISSUE, MATURITY, 1, 0.03, 1), "B1")
    curve = flat_curve(0.03, "2025/01/15")
    # The flows discounted by hand with the curve's own factors.
    price = adapter.calculatePriceWithCurve(curve)
    expected = sum((103.0 if k == 5 else 3.0) * curve.DiscountFactor(f"{2025 + k}/01/15") for k in range(1, 6))
    assert price == pytest.approx(expected, abs=1e-10)
    assert adapter.calculatePriceWithCurve(curve.getHandler()) == price
    var = kez.BondVaRCalculator()
    assert var.calculateBondValuePublic(adapter, curve.getHandler(), "2025-01-15") == pytest.approx(price, abs=1e-10)
    with pytest.raises(ValueError):
        adapter.calculatePriceWithCurve(None)


def test_horizon_keys_and_help():
    adapter = kez.BondAdapter(five_year(), "B1")
    assert adapter.getHorizonSnapshotKeys()[0] == ("DAILY", "DAILY")
    adapter.setAttributionHorizons(["1W", "1M"])
    assert adapter.getHorizonSnapshotKeys() == [("1W", "1W"), ("1M", "1M")]
    assert len(adapter.getDefaultKrdTenors()) == 19
    assert "bond parameter is null" in kez.BondAdapter.__doc__
    assert "currency per day" in kez.BondAdapter.calculateCarryMetrics.__doc__


# ---------------------------------------------------------------- faults of the risk records and the unit face

def _long_bond(ref, maturity, freq, coupon, face):
    # The long form on a calendar without holidays: weekend payment dates roll to the Monday.
    return kez.MFixedRateBond(kez.MCalendar(), ref, maturity, freq, coupon, 1, 0, face, "", "", "X", None,
                              None, None, None, None, ref, "", "", False, False, False, False, 0)


def _dated_curve(ref, pillars, zeros):
    return kez.MYieldCurve(ref, json.dumps(pillars), json.dumps(zeros), 366, 1, 2)


R = "2025-05-20"


def _c31():
    return _dated_curve(R, ["%d-05-20" % (2025 + k) for k in range(1, 31)], [0.031] * 30)


def _risk(adapter):
    adapter.setMonteCarloMetricsEnabled(False, False, False)
    return by_metric(list(adapter.calculateValuationMetrics()) + list(adapter.calculateRiskMetrics()))


def _rolled(year, month, day, rolled=True):
    # The calendar without holidays pays a weekend date on the Monday after.
    d = datetime.date(year, month, day)
    while rolled and d.weekday() >= 5:
        d += datetime.timedelta(days=1)
    return d.isoformat()


def _annual_convexity(coupon, y, years):
    # d2P/dy2 / P of annual flows at whole years, by hand.
    flows = [(k, 100 * coupon + (100 if k == years else 0)) for k in range(1, years + 1)]
    price = sum(cf / (1 + y) ** k for k, cf in flows)
    return sum(k * (k + 1) * cf / (1 + y) ** (k + 2) for k, cf in flows) / price


def _convexity_row(face):
    a = kez.BondAdapter(_long_bond(R, "2033-05-20", 1, 0.0425, face), "C")
    a.setValuationCurve(_c31())
    r = _risk(a)
    # At the record's yield; the record is taken at the curve's par rate, a hair away.
    assert r[kez.Metric_CONVEXITY].value == pytest.approx(
        _annual_convexity(0.0425, r[kez.Metric_YIELD].value / 100, 8), rel=2e-5)
    assert r[kez.Metric_CONVEXITY].unit_raw == "years^2"


def _cs01_row():
    a = kez.BondAdapter(_long_bond(R, "2033-05-20", 1, 0.0425, 100.0), "C")
    a.setValuationCurve(_c31())
    cs01 = _risk(a)[kez.Metric_CS01]
    assert math.isnan(cs01.value) and math.isnan(cs01.value_measure_ccy)
    assert cs01.provenance == kez.MetricProvenance_PLACEHOLDER and "not applicable" in cs01.provenance_detail


def _duration_description_row():
    a = kez.BondAdapter(_long_bond(R, "2033-05-20", 1, 0.0425, 100.0), "C")
    a.setValuationCurve(_c31())
    d = _risk(a)[kez.Metric_EFFECTIVE_DURATION]
    assert d.description == "Effective duration (modified duration of the bond; no option)"


def _unit_face_row(unit):
    a = kez.BondAdapter(_long_bond(R, "2030-05-20", 1, 0.0425, 2e8), "Q")
    a.setValuationCurve(_c31())
    a.setBondQuantityForMetrics(25, 1e6)
    with pytest.raises(ValueError, match="faceValuePerUnit"):
        a.setBondQuantityForMetrics(-3, unit)
    assert (a.getBondQuantity(), a.getFaceValuePerUnit()) == (25, 1e6)


def _face_rule_row():
    # The figures stay the bond's face (2e8) whatever quantity x unit face is: five annual flows by hand.
    curve = _c31()
    expected = sum((2e8 * 0.0425 + (2e8 if k == 5 else 0)) * curve.DiscountFactor(_rolled(2025 + k, 5, 20))
                   for k in range(1, 6))
    for unit in (100.0, 1e6):
        a = kez.BondAdapter(_long_bond(R, "2030-05-20", 1, 0.0425, 2e8), "Q")
        a.setValuationCurve(curve)
        a.setBondQuantityForMetrics(25, unit)
        r = by_metric(a.calculateValuationMetrics())
        assert r[kez.Metric_PV].value == pytest.approx(expected, rel=1e-12)
        assert r[kez.Metric_QUANTITY].value == 25
    assert expected == pytest.approx(210043629.10, abs=0.01)


def _rolled_last_coupon_row():
    # 2029-05-20 is a Sunday: the last period starts on the Monday after, but pays 4.25 % of 2e8 all the same.
    a = kez.BondAdapter(_long_bond(R, "2030-05-20", 1, 0.0425, 100.0), "Q")
    curve = _c31()
    dates = [_rolled(2025 + k, 5, 20) for k in range(1, 6)]
    assert dates[-2:] == ["2029-05-21", "2030-05-20"]
    hand = sum((4.25 + (100 if k == 4 else 0)) * curve.DiscountFactor(d) for k, d in enumerate(dates))
    assert a.calculatePriceWithCurve(curve) == pytest.approx(hand, abs=1e-10)


def _chn_leap_period_row():
    # 2028-01-02 to 2029-01-02 has 366 days; the CHN bond pays 3 a year all the same, as it lists.
    a = kez.BondAdapter(five_year(), "B1")
    curve = flat_curve(0.03, ISSUE)
    hand = sum((3.0 + (100 if k == 5 else 0)) * curve.DiscountFactor("%d/01/15" % (2025 + k)) for k in range(1, 6))
    assert a.calculatePriceWithCurve(curve) == pytest.approx(hand, abs=1e-10)


# A bond issued 2025-03-05 between two coupon dates of its 2031-08-25 semiannual schedule: its first
# period runs 173 days of the 181-day regular period 2025-02-25 to 2025-08-25.
I = "2025-03-05"
FIRST = 1.9 * 173 / 181


def _stub_curve():
    return _dated_curve(I, ["%d-03-05" % (2026 + k) for k in range(8)], [0.024] * 8)


def _stub_bond(form):
    if form == "CHN":
        return kez.MFixedRateBond("2025/03/05", "2031/08/25", 2, 0.038, 3, "2025/03/05", 100.0, 1)
    return _long_bond(I, "2031-08-25", 2, 0.038, 100.0)


def _coupon_dates(rolled):
    return [_rolled(2025 + (k + 1) // 2, 8 if k % 2 == 0 else 2, 25, rolled) for k in range(13)]


def _stub_flows(rolled):
    # Hand amounts: the pro rata first coupon, then 1.9 a period and the face at the end.
    dates = _coupon_dates(rolled)
    return [(d, (FIRST if k == 0 else 1.9) + (100.0 if k == len(dates) - 1 else 0.0)) for k, d in enumerate(dates)]


def _stub_row(form, what):
    a = kez.BondAdapter(_stub_bond(form), "F")
    curve = _stub_curve()
    a.setValuationCurve(curve)
    listed = a.calculateCashflows()[0]
    if what == "first coupon":
        assert listed[0].amount == pytest.approx(FIRST, abs=1e-12)
    elif what == "accrued at issue":
        assert by_metric(a.calculateValuationMetrics())[kez.Metric_ACCRUED_INTEREST].value == 0.0
    elif what == "curve price":
        hand = sum(amount * curve.DiscountFactor(d) for d, amount in _stub_flows(form == "long"))
        assert a.calculatePriceWithCurve(curve) == pytest.approx(hand, abs=1e-9)
        assert a.calculatePriceWithCurve(curve) == pytest.approx(
            sum(f.amount * curve.DiscountFactor(f.payment_date) for f in listed), abs=1e-9)
    elif what == "dirty price at a yield":
        # Semiannual compounding over regular periods: the first coupon 173/181 of a period away.
        a.setMarketYieldFromTrade(0.038)
        hand = sum(amount / 1.019 ** (173 / 181 + k) for k, (_, amount) in enumerate(_stub_flows(False)))
        assert by_metric(a.calculateValuationMetrics())[kez.Metric_DIRTY_PRICE].value == pytest.approx(hand, abs=1e-9)


BOND_ADAPTER_FAULTS = [
    ("convexity of face 8e6 is the face-free ratio", lambda: _convexity_row(8e6)),
    ("convexity of face 1000 is the face-free ratio", lambda: _convexity_row(1000.0)),
    ("CS01 without a spread curve is a NaN placeholder", _cs01_row),
    ("effective duration of a bond without an option says what it is", _duration_description_row),
    ("unit face 0 is refused", lambda: _unit_face_row(0.0)),
    ("negative unit face is refused", lambda: _unit_face_row(-5.0)),
    ("NaN unit face is refused", lambda: _unit_face_row(float("nan"))),
    ("infinite unit face is refused", lambda: _unit_face_row(float("inf"))),
    ("figures stay the bond's face for any unit face", _face_rule_row),
    ("a coupon date rolled off a weekend leaves the last coupon whole", _rolled_last_coupon_row),
    ("CHN form: a 366-day period pays the regular coupon", _chn_leap_period_row),
] + [("%s form, short first period: %s" % (form, what), (lambda form=form, what=what: _stub_row(form, what)))
     for form in ("CHN", "long")
     for what in ("first coupon", "accrued at issue", "curve price", "dirty price at a yield")
     if form == "CHN" or what in ("first coupon", "curve price")]


@pytest.mark.parametrize("name, check", BOND_ADAPTER_FAULTS, ids=[n for n, _ in BOND_ADAPTER_FAULTS])
def test_bond_adapter_faults(name, check):
    check()


def test_face_rule_and_unit_face_refusal_are_documented():
    doc = kez.BondAdapter.setBondQuantityForMetrics.__doc__
    assert "faceValuePerUnit" in doc and "210,043,629.10" in doc and "short" in doc
