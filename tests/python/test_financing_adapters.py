"""The financing adapters from Python: null products, curves the caller lets go of, and the figures
that can be checked by hand (fees, carries, par funding)."""
import gc
import math

import pytest

import kez
from rates_market import flat_curve

START, END = "2025-01-02", "2025-03-16"  # 73 days


def bond():
    return kez.MFixedRateBond(kez.MCalendar(), START, "2030-01-02", 1, 0.03, 1)


def lending(**kw):
    args = dict(notional=1e6, rate=0.01)
    args.update(kw)
    return kez.BondLendingAdapter(bond(), START, END, args["notional"], args["rate"], 0.0, "BL1")


def trs(rate=None):
    swap = kez.MTotalReturnSwap("2025/01/31", "2025/04/30", 1e6, None, 100.0, None, 0.001, 1, "1M", None, 0)
    if rate is not None:
        swap.setFundingLegType(1, rate)
    swap.setCurrentPrice(105.0)
    return swap


def bond_trs(direction=1):
    return kez.MBondTRS("240001.IB", 1e8, None, "2025/01/31", "2026/07/31", 0.99, 0.01, 0.03, 2, "2024/07/31", 1,
                        0.02, direction, None)


def by_metric(records):
    return {(r.metric_name, r.leg): r.value for r in records}


@pytest.mark.parametrize("make, text", [
    (lambda: kez.TRSAdapter(None), "TRSAdapter: trs parameter is null"),
    (lambda: kez.BondTRSAdapter(None), "BondTRSAdapter: bondTrs parameter is null"),
    (lambda: kez.BondLendingAdapter(None, START, END, 1e6, 0.01, 100.0), "BondLendingAdapter: bond parameter is null"),
    (lambda: kez.BasisSwapAdapter(None), "BasisSwapAdapter: basis_swap parameter is null"),
    (lambda: lending(notional=math.nan), "BondLendingAdapter: notional is NaN"),
    (lambda: kez.BondLendingAdapter(bond(), END, START, 1e6, 0.01, 100.0),
     "BondLendingAdapter: start_date 2025-03-16 is after end_date 2025-01-02"),
])
def test_bad_input_raises_value_error(make, text):
    with pytest.raises(ValueError) as error:
        make()
    assert str(error.value) == text


def test_wrong_kind_of_product_raises_type_error():
    with pytest.raises(TypeError):
        kez.TRSAdapter(bond_trs())
    with pytest.raises(TypeError):
        kez.BondLendingAdapter(flat_curve(), START, END, 1e6, 0.01, 100.0)


def test_bond_lending_fee_and_bond_return():
    legs = lending().calculateCashflows()
    assert [(f.flow_type, f.payment_date, f.currency) for f in legs[0]] == [
        ("LENDING_FEE", END, "CNY"), ("BOND_RETURN", END, "CNY")]
    assert legs[0][0].amount == pytest.approx(2000.0, abs=1e-9)
    assert legs[0][1].amount == 1e6


def test_previous_curves_released_by_python_do_not_dangle():
    """The adapters keep their own copies: the Python curves may go first."""
    adapter = lending()
    today = flat_curve(0.025, START)
    adapter.setValuationCurve(today)
    previous = flat_curve(0.026, START)
    adapter.SetPreviousCurve(previous)
    before = adapter.calculateAttributionMetrics()[0].value
    del previous, today
    gc.collect()
    for _ in range(3):
        flat_curve(0.09, START)  # reuse the memory the old curves held
    assert adapter.calculateAttributionMetrics()[0].value == before


def test_shared_trs_curves_outlive_their_python_objects():
    swap = trs()
    adapter = kez.TRSAdapter(swap, "TRS1")
    discount, funding = flat_curve(0.025, "2025-01-31"), flat_curve(0.02, "2025-01-31")
    adapter.setDiscountCurve(discount)
    adapter.setFundingCurve(funding)
    expected = swap.Price(discount, funding)
    del discount, funding
    gc.collect()
    assert adapter.calculateValuationMetrics()[0].value == expected
    assert not adapter.getValuationCurve().empty()


def test_trs_par_funding_prices_a_fixed_swap_at_zero_and_risk_leaves_the_price():
    swap = trs()
    adapter = kez.TRSAdapter(swap)
    discount, funding = flat_curve(0.025, "2025-01-31"), flat_curve(0.02, "2025-01-31")
    adapter.setDiscountCurve(discount)
    adapter.setFundingCurve(funding)
    par = by_metric(adapter.calculateValuationMetrics())[("FUNDING_RATE_MARKET", "")]
    assert abs(trs(par / 100.0).Price(discount, funding)) < 1e-9 * 1e6
    adapter.calculateRiskMetrics()
    swap.setCurrentPrice(111.0)
    assert by_metric(adapter.calculateValuationMetrics())[("MARKET_PRICE", "")] == 111.0
    # A scenario without curves prices the swap on the adapter's own.
    assert adapter.reprice(kez.UnifiedMarketScenario()) == by_metric(adapter.calculateValuationMetrics())[("PV", "")]


def test_bond_trs_carry_and_a_repricing_that_leaves_the_swap():
    for direction in (1, -1):
        carry = kez.BondTRSAdapter(bond_trs(direction)).calculateCarryMetrics()
        assert [r.metric_name for r in carry] == ["CARRY_PNL"]
        assert carry[0].value == pytest.approx(direction * 2739.7260273972597, rel=1e-15)
    swap = bond_trs()
    adapter = kez.BondTRSAdapter(swap, "BTRS1")
    curve = flat_curve(0.025, "2025-01-31")
    adapter.setDiscountCurve(curve)
    full = swap.getCurrentFullPrice()
    scenario = kez.UnifiedMarketScenario()
    scenario.yield_curves = {"CNY_SWAP": flat_curve(0.03, "2025-01-31")}
    scenario.bond_clean_prices = {"240001.IB": 99.5}
    moved = adapter.reprice(scenario)
    assert swap.getCurrentFullPrice() == full
    assert moved != adapter.calculateValuationMetrics()[0].value
    with pytest.raises(TypeError):
        adapter.reprice("scenario")


def test_basis_swap_adapter_on_a_copy_of_the_swap():
    calendar = kez.MCalendar("", "USD", "[]")
    shibor = kez.MRateConvention("SHIBOR3M")
    curve = flat_curve(0.02, "2025-01-15")
    h = curve.getHandler()
    c = shibor.getHandler()
    swap = kez.MBasisSwap("2025-01-15", "2025-01-15", "2Y", c, c, h, h, h, h, calendar.getHandler(), 1e6, 0.0025,
                          0.0, -1)
    adapter = kez.BasisSwapAdapter(swap, "BS1")
    for setter in ("setBaseLegEstimationCurve", "setBaseLegDiscountCurve", "setTermLegEstimationCurve",
                   "setTermLegDiscountCurve"):
        getattr(adapter, setter)(curve)
    npv = swap.NPV()
    del swap
    gc.collect()
    records = by_metric(adapter.calculateValuationMetrics())
    assert records[("NPV", "")] == pytest.approx(npv, abs=1e-8)
    assert records[("MARKET_PRICE", "")] == pytest.approx(0.25, rel=1e-12)
    previous = flat_curve(0.021, "2025-01-15")
    adapter.SetPreviousCurve(previous)
    pnl = adapter.calculateAttributionMetrics()[0].value
    del previous
    gc.collect()
    assert adapter.calculateAttributionMetrics()[0].value == pnl
    assert adapter.calculatePriceWithCurve(curve) == pytest.approx(npv, abs=1e-8)
    assert adapter.reprice(kez.UnifiedMarketScenario()) == pytest.approx(npv, abs=1e-8)


COMMON = ["calculateAttributionMetrics", "calculateCarryMetrics", "calculateCashflows", "calculateCreditRiskMetrics",
          "calculatePriceWithCurve", "calculateRiskMetrics", "calculateValuationMetrics", "getCurrency",
          "getInstrumentId", "getMaturityDate", "getNotional", "getPortfolioKey", "getProductType", "getTradeId",
          "getValuationCurve", "setPortfolioKey"]
REPRICING = ["addClassification", "captureBasePV", "getAllClassifications", "getAssetID", "getClassification",
             "getContractFixedRate", "getCounterpartyID", "getMultiDimensionalInfo", "getNettingSetID",
             "getRequiredMarketDataIDs", "reprice", "setContractFixedRate", "setCounterpartyID",
             "setDiscountCurve", "setNettingSetID", "setPrevPV"]


@pytest.mark.parametrize("cls, methods", [
    (kez.TRSAdapter, COMMON + REPRICING + ["getTradePrice", "setFundingCurve", "setTradePrice", "setUnderlyingInfo",
                                           "setUnderlyingPrice"]),
    (kez.BondTRSAdapter, COMMON + REPRICING + ["setValuationDate"]),
    (kez.BondLendingAdapter, COMMON + ["SetPreviousCurve", "calculateKRDMetrics", "getDefaultKrdTenors",
                                       "setDiscountCurve", "setValuationCurve"]),
    (kez.BasisSwapAdapter, COMMON[:-1] + ["SetPreviousCurve", "setBaseLegEstimationCurve", "setBaseLegDiscountCurve",
                                     "setTermLegEstimationCurve", "setTermLegDiscountCurve", "getClassification",
                                     "getAllClassifications", "reprice"]),
])
def test_method_lists(cls, methods):
    assert [m for m in methods if not callable(getattr(cls, m, None))] == []
    assert cls.__doc__


def test_repricing_identity_of_a_bond_trs():
    adapter = kez.BondTRSAdapter(bond_trs(), "I1", "", "P1")
    adapter.addClassification("desk", "rates")
    adapter.setNettingSetID("NS1")
    info = adapter.getMultiDimensionalInfo()
    assert (info.portfolio_key, info.netting_set_id, info.is_netting_enabled) == ("P1", "NS1", True)
    assert (adapter.getAssetID(), adapter.getClassification("desk"), adapter.getClassification("x")) == \
        ("I1", "rates", "")
    assert adapter.getProductType() == kez.ProductType_BOND_TRS


def test_keywords_by_their_documented_names():
    adapter = kez.BondLendingAdapter(bond(), START, END, 1e6, 0.01, 0.0, trade_id="T9", currency="USD")
    assert (adapter.getInstrumentId(), adapter.getTradeId(), adapter.getCurrency()) == ("", "T9", "USD")
    assert kez.TRSAdapter(trs=trs(), portfolio_key="P").getPortfolioKey() == "P"
    with pytest.raises(TypeError, match="tradeId"):
        kez.TRSAdapter(trs(), tradeId="T")
