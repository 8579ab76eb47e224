"""The Python bond position adapter: construction from the bond classes and its refusals, the
valuation figures of a five-year annual bond (prices by hand: coupons and redemption discounted at the
yield compounded annually), the pricing-mode vocabulary, the process-wide switches, carry per day and
cash flows."""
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
