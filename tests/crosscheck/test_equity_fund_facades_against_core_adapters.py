"""The equity spot, fund and wealth-management facades against the core adapter classes the module
already has (EquitySpotAdapter, FundAdapter, WMProductAdapter), built over the same product with the
same identifiers and curve: every metric list equal record by record (metric, value, currency, bucket,
risk factor, provenance). The futures facades have no core class in Python; their fair value and
delivery date are checked against the product wrapper's own figures. Then a few reference rows of the
core adapters' own tests, computed by hand there, repeated through the facades.

No peer library has these adapters; the core classes are the independent path."""
import math

import pytest

import kez
from conftest import cases

REF, DELIVERY, SETTLEMENT = "2025-01-15", "2025-07-15", "2025-07-17"
LISTS = ("calculateValuationMetrics", "calculateRiskMetrics", "calculateAttributionMetrics",
         "calculateCarryMetrics", "calculateCreditRiskMetrics")


def flat_curve(rate):
    import json
    year = int(REF[:4])
    pillars = json.dumps([f"{year + k}{REF[4:]}" for k in range(1, 17)])
    return kez.MYieldCurve(REF, pillars, json.dumps([rate] * 16), 366, 1, 2)


def row(r):
    v = r.value
    return (r.metric_name, "nan" if math.isnan(v) else v, r.currency, r.bucket_spec.toId(), r.risk_factor_id,
            r.risk_class, r.provenance, r.confidence_level, r.description)


def rows(records):
    return [row(r) for r in records]


def assert_same_lists(facade, core, names=LISTS):
    for name in names:
        assert rows(getattr(facade, name)()) == rows(getattr(core, name)()), name
    assert [[(c.amount, c.payment_date) for c in leg] for leg in facade.calculateCashflows()] == \
        [[(c.amount, c.payment_date) for c in leg] for leg in core.calculateCashflows()]


def by_name(records, name):
    found = [r for r in records if r.metric_name == name]
    assert len(found) == 1, name
    return found[0]


def test_fund_facade_equals_the_core_class(rng):
    for _ in range(cases(4)):
        nav, units = rng.uniform(0.5, 5.0), rng.choice([100.0, 1000.0, 25000.0])
        direction, trade, rate = rng.choice([1, -1]), rng.choice([0.0, rng.uniform(0.5, 5.0)]), rng.uniform(0.0, 0.05)
        f = kez.MFund("510300", rng.choice([1, 2]), units, direction, REF, nav, trade)
        curve = flat_curve(rate)
        facade, core = kez.MFundAdapter(f, "F1", "T1", "P1"), kez.FundAdapter(f, "F1", "T1", "P1")
        facade.setDiscountCurve(curve)
        core.setDiscountCurve(curve)
        market = rng.uniform(0.5, 5.0)
        facade.setMarketPrice(market)
        core.setMarketPrice(market)
        assert_same_lists(facade, core, LISTS[:4])  # the fund facade has no credit-risk list
        wm_facade, wm_core = kez.MWMProductAdapter(facade), kez.WMProductAdapter(core)
        assert_same_lists(wm_facade, wm_core)
        assert (wm_facade.getProductType(), wm_facade.getTradeId()) == (wm_core.getProductType(), wm_core.getTradeId())


def test_equity_spot_facade_equals_the_core_class(rng):
    for _ in range(cases(4)):
        price, units = rng.uniform(1.0, 100.0), rng.choice([100.0, 1000.0])
        direction, trade = rng.choice([1, -1]), rng.uniform(1.0, 100.0)
        s = kez.MEquitySpot(rng.choice(["600000", "000300.SH"]), units, direction, REF, price, trade)
        facade, core = kez.MEquitySpotAdapter(s, "I1", "T1", "P1"), kez.EquitySpotAdapter(s, "I1", "T1", "P1")
        curve, dividend = flat_curve(rng.uniform(0.0, 0.05)), flat_curve(rng.uniform(0.0, 0.03))
        facade.setDiscountCurve(curve)
        core.setDiscountCurve(curve)
        facade.setDividendCurve(dividend)
        core.setDividendCurve(dividend)
        facade.setSector("Bank")
        core.setSector("Bank")
        facade.setBenchmarkData({"Bank": 0.08}, {"Bank": 0.02})
        core.setBenchmarkData({"Bank": 0.08}, {"Bank": 0.02})
        facade.setPreviousState(price * 0.98, 0.0, units * price * 0.98)
        core.setPreviousState(price * 0.98, 0.0, units * price * 0.98)
        assert_same_lists(facade, core)
        assert (facade.getSpotPrice(), facade.getNotional(), facade.getUnderlying(), facade.isStock()) == \
            (core.getSpotPrice(), core.getNotional(), core.getUnderlying(), core.isStock())


@pytest.mark.parametrize("cls, make, fair", [
    (kez.MEquityFutureAdapter,
     lambda: kez.MEquityFuture("000300", "IF2507", 10, 300, 1, REF, DELIVERY, SETTLEMENT, 100.0, 100.5, 101.0),
     "FAIR_VALUE"),
    (kez.MCommodityFutureAdapter,
     lambda: kez.MCommodityFuture("CU", "CU2507", 4, 5, 1, REF, DELIVERY, SETTLEMENT, 70000.0, 69000.0, 70500.0),
     "FAIR_VALUE"),
])
def test_future_facades_against_the_product(cls, make, fair):
    product = make()
    facade = cls(product, "I", "T", "P")
    assert by_name(facade.calculateValuationMetrics(), fair).value == pytest.approx(product.FairValue(), rel=1e-12)
    assert facade.getMaturityDate() == product.getDeliveryDate()


# Reference rows of the core adapters' own tests (hand calculations there), through the facades.
@pytest.mark.parametrize("units, direction, nav, trade, name, expected", [
    (1000, 1, 1.25, 0.0, "PV", 1250.0),               # 1000 x 1.25
    (1000, 1, 1.25, 0.0, "MARKET_PRICE", 1.25),
    (1000, 1, 1.25, 0.0, "QUANTITY", 1000.0),
    (1000, 1, 1.25, 1.1, "UNREALIZED_PNL", 150.0),    # (1.25 - 1.1) x 1000
])
def test_fund_reference_rows(units, direction, nav, trade, name, expected):
    facade = kez.MFundAdapter(kez.MFund("510300", 1, units, direction, REF, nav, trade))
    assert by_name(facade.calculateValuationMetrics(), name).value == pytest.approx(expected, abs=1e-9)


@pytest.mark.parametrize("units, direction, price, trade, name, expected", [
    (1000, 1, 10.0, 8.0, "PV", 10000.0),
    (1000, 1, 10.0, 8.0, "PRICE_CHANGE_RATE", 0.25),     # 10 / 8 - 1
    (1000, 1, 10.0, 8.0, "COST_BASIS", 8000.0),
    (1000, 1, 10.0, 8.0, "UNREALIZED_PNL", 2000.0),      # (10 - 8) x 1000
    (1000, -1, 11.0, 10.0, "PV", -11000.0),
    (1000, -1, 11.0, 10.0, "UNREALIZED_PNL", -1000.0),   # a short loses 1 a share
    (1000, -1, 11.0, 10.0, "COST_BASIS", 10000.0),
])
def test_equity_spot_reference_rows(units, direction, price, trade, name, expected):
    facade = kez.MEquitySpotAdapter(kez.MEquitySpot("600000", units, direction, REF, price, trade), "I", "T")
    assert by_name(facade.calculateValuationMetrics(), name).value == pytest.approx(expected, abs=1e-9)


def test_equity_spot_delta_and_dv01_rows():
    # DELTA = quantity x price for a relative 1 % bump; dividend DV01 -1 and funding DV01 +1 per bp
    # for 10,000 of value (10,000 x 1e-4).
    records = kez.MEquitySpotAdapter(kez.MEquitySpot("600000", 1000, 1, REF, 10.0, 8.0), "I", "T").calculateRiskMetrics()
    assert records[0].metric_name == "DELTA" and records[0].value == pytest.approx(10000.0, abs=1e-9)
    dividend = [r for r in records if r.risk_factor_id == "EQ:DIVIDEND:600000"]
    funding = [r for r in records if r.risk_factor_id == "IR:SWAP_CURVE:CNY"]
    assert dividend[0].value == pytest.approx(-1.0) and funding[0].value == pytest.approx(1.0)
