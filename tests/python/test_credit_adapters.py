"""The CDS and credit-linked note adapters as Python builds them: products and curves by object or
handle, the valuation, risk and repricing paths, the position sign, and a table of hostile input."""
import gc
import json
import math

import pytest

import kez

REF = "2025-01-02"
PILLARS = ["2026-01-02", "2027-01-04", "2030-01-02", "2035-01-02"]
N, SPREAD = 1e7, 0.01


def zero_curve(rate=0.03):
    return kez.MYieldCurve(REF, json.dumps(PILLARS), json.dumps([rate] * len(PILLARS)), 366, 1, 2)


def credit_curve(curve, spread_bp=120.0):
    return kez.MCreditCurve(REF, json.dumps({"1Y": spread_bp, "3Y": spread_bp, "5Y": spread_bp}), curve, 0.4, 3, 2)


def swap():
    return kez.MCreditDefaultSwap(N, "2025/01/02", "2028/12/20", "2025/01/02", SPREAD, 0.4, None)


def bond():
    return kez.MFixedRateBond(kez.MCalendar(), "2025/01/02", "2029/01/02", 1, 0.035, 1)


def value(records, metric):
    found = [r.value for r in records if r.metric_ == metric]
    assert found, kez.getMetricName(metric)
    return found[0]


@pytest.fixture
def market():
    yc = zero_curve()
    return yc, credit_curve(yc)


def cds_adapter(market, notional=N, handles=False):
    yc, cc = market
    product = swap()
    adapter = kez.CdsAdapter(product.getHandler() if handles else product, "CDS1", "T1", "BOOK")
    adapter.setCreditCurve(cc.getHandler() if handles else cc)
    adapter.setYieldCurve(yc.getHandler() if handles else yc)
    adapter.setNotional(notional)
    return adapter


def test_cds_schedule_legs_and_sensitivities(market):
    yc, _ = market
    adapter = cds_adapter(market)
    assert adapter.getProductType() == kez.ProductType_CDS
    assert (adapter.getInstrumentId(), adapter.getTradeId(), adapter.getPortfolioKey()) == ("CDS1", "T1", "BOOK")
    assert adapter.getCurrency() == "CNY" and adapter.getNotional() == N
    rows = adapter.calculateCdsSchedule()
    # IMM quarter ends from the step-in date 2025-01-03: the first period pays 2025-03-20, the last
    # ends on the maturity.
    assert rows[0].pay_date == "2025-03-20" and rows[-1].acc_end == "2028-12-20"
    for row in rows:
        assert row.df == pytest.approx(yc.DiscountFactor(row.pay_date), rel=1e-12)
    valuation = adapter.calculateValuationMetrics()
    rpv01 = value(valuation, kez.Metric_RPV01)
    protection, premium = value(valuation, kez.Metric_PV_PROTECTION), value(valuation, kez.Metric_PV_PREMIUM)
    # The premium leg is spread x notional x risky PV01; the buyer's PV is protection less premium.
    assert premium == pytest.approx(SPREAD * N * rpv01, rel=1e-12)
    assert value(valuation, kez.Metric_PV) == pytest.approx(protection - premium, rel=1e-12)
    # CS01: one basis point more running spread costs the buyer N x RPV01 x 1bp.
    assert value(adapter.calculateRiskMetrics(), kez.Metric_CS01) == pytest.approx(-N * rpv01 * 1e-4, rel=1e-10)
    # Handles and objects build the same adapter.
    assert value(cds_adapter(market, handles=True).calculateValuationMetrics(), kez.Metric_PV) == \
        value(valuation, kez.Metric_PV)


def test_cds_short_position_negates_and_zero_gives_zero(market):
    long_, short = cds_adapter(market, N), cds_adapter(market, -N)
    for method in ("calculateValuationMetrics", "calculateRiskMetrics"):
        for metric in (kez.Metric_PV, kez.Metric_PV_PROTECTION, kez.Metric_CS01, kez.Metric_DV01):
            records = getattr(long_, method)()
            if any(r.metric_ == metric for r in records):
                assert value(getattr(short, method)(), metric) == pytest.approx(-value(records, metric), rel=1e-12)
    assert value(cds_adapter(market, 0.0).calculateValuationMetrics(), kez.Metric_PV) == 0.0


def test_cds_pricing_on_a_curve_and_repricing(market):
    yc, cc = market
    adapter = cds_adapter(market)
    on_curve = adapter.calculatePriceWithCurve(yc)
    assert math.isfinite(on_curve)
    assert adapter.calculatePriceWithCurve(None) != adapter.calculatePriceWithCurve(None)  # NaN
    ids = list(adapter.getRequiredMarketDataIDs())
    assert ids == ["CNY_CREDIT_BBB_GOVERNMENT", "CNY_SWAP"]
    scenario = kez.UnifiedMarketScenario()
    scenario.setCreditCurve(ids[0], cc.getHandler())
    scenario.setYieldCurve(ids[1], yc.getHandler())
    assert adapter.reprice(scenario) == pytest.approx(on_curve, rel=1e-12)
    # A steeper discount curve changes the repriced value.
    steeper = zero_curve(0.06)
    scenario.setYieldCurve(ids[1], steeper.getHandler())
    assert adapter.reprice(scenario) != pytest.approx(on_curve, rel=1e-9)
    assert kez.MYieldCurve(adapter.getValuationCurve()).DiscountFactor("2027-01-04") == \
        pytest.approx(yc.DiscountFactor("2027-01-04"), rel=1e-14)
    bare = kez.CdsAdapter(swap())
    assert bare.getValuationCurve().empty() and list(bare.calculateCdsSchedule()) == []
    with pytest.raises(Exception):
        bare.reprice(kez.UnifiedMarketScenario())


def cln_adapter(market, notional):
    yc, cc = market
    adapter = kez.ClnAdapter(bond(), swap(), "CLN1", "T2")
    adapter.setCreditCurve(cc)
    adapter.setYieldCurve(yc)
    adapter.setNotional(notional)
    return adapter


def test_cln_is_the_scaled_bond_plus_the_swap(market):
    yc, _ = market
    pv = {n: value(cln_adapter(market, n).calculateValuationMetrics(), kez.Metric_PV) for n in (1e6, -1e6, 2e6)}
    # The swap's price does not scale with the position; the bond's value does, by N / face (100)
    # times the bond's own price on the curve.
    cds_price = 0.5 * (pv[1e6] + pv[-1e6])
    assert pv[1e6] - cds_price == pytest.approx(1e6 / 100.0 * bond().Price(yc), rel=1e-12)
    assert pv[2e6] - pv[1e6] == pytest.approx(pv[1e6] - cds_price, rel=1e-10)
    assert value(cln_adapter(market, 0.0).calculateValuationMetrics(), kez.Metric_PV) == \
        pytest.approx(bond().Price(yc) + cds_price, rel=1e-12)
    adapter = cln_adapter(market, 1e6)
    assert adapter.getProductType() == kez.ProductType_CLN
    assert adapter.calculatePriceWithCurve(yc) == pytest.approx(pv[1e6], rel=1e-12)
    risk = adapter.calculateRiskMetrics()
    assert math.isfinite(value(risk, kez.Metric_CS01)) and math.isfinite(value(risk, kez.Metric_DV01))


def test_nan_notional_gives_nan_figures(market):
    # The swap's adapter refuses a notional that is no amount (its figures were NaN marked NORMAL).
    for notional in (math.nan, math.inf, -math.inf):
        with pytest.raises(ValueError, match="notional"):
            cds_adapter(market, notional)
    cln = cln_adapter(market, math.nan)
    # Every figure of the note scaled by the position is NaN, never 0; the swap's own spread risk
    # inside the note (CS01 on the product's notional) does not depend on the position.
    assert math.isnan(value(cln.calculateValuationMetrics(), kez.Metric_PV))
    assert math.isnan(value(cln.calculateRiskMetrics(), kez.Metric_DV01))
    assert math.isnan(cln.calculateCashflows()[0][0].amount)


def stale_handle(make):
    obj = make()
    handle = obj.getHandler()
    del obj
    gc.collect()
    return handle


HOSTILE = [
    ("cds None", lambda m: kez.CdsAdapter(None), ValueError, r"CdsAdapter: cds parameter is null"),
    ("cln bond None", lambda m: kez.ClnAdapter(None, swap()), ValueError, r"ClnAdapter: bond parameter is null"),
    ("cln cds None", lambda m: kez.ClnAdapter(bond(), None), ValueError, r"ClnAdapter: cds parameter is null"),
    ("bond holding nothing", lambda m: kez.ClnAdapter(kez.MFixedRateBond(None, "2025/01/02", "2029/01/02", 1, 0.035, 1),
                                                      swap()), ValueError, r"bond parameter is null"),
    ("cds is a curve", lambda m: kez.CdsAdapter(m[0]), TypeError, r"CdsAdapter \(cds\): expected a CreditDefaultSwap"),
    ("cds is text", lambda m: kez.CdsAdapter("CDS"), TypeError, r"CdsAdapter: cds: expected"),
    ("cds is a number", lambda m: kez.CdsAdapter(5), TypeError, r"CdsAdapter: cds: expected"),
    ("bond is a swap", lambda m: kez.ClnAdapter(swap(), swap()), TypeError, r"ClnAdapter \(bond\): expected a FixedRateBond"),
    ("cln cds is a bond", lambda m: kez.ClnAdapter(bond(), bond()), TypeError, r"ClnAdapter \(cds\): expected"),
    ("stale cds", lambda m: kez.CdsAdapter(stale_handle(swap)), TypeError, r"CdsAdapter \(cds\): not a live handle"),
    ("stale bond", lambda m: kez.ClnAdapter(stale_handle(bond), swap()), TypeError, r"ClnAdapter \(bond\): not a live"),
    ("credit curve is a yield curve", lambda m: kez.CdsAdapter(swap()).setCreditCurve(m[0]), TypeError,
     r"CdsAdapter.setCreditCurve \(curve\): expected a CreditCurve"),
    ("yield curve is a credit curve", lambda m: kez.ClnAdapter(bond(), swap()).setIssuerCurve(m[1]), TypeError,
     r"ClnAdapter.setIssuerCurve \(curve\): expected a YieldCurve"),
    ("stale yield curve", lambda m: kez.CdsAdapter(swap()).setYieldCurve(stale_handle(zero_curve)), TypeError,
     r"CdsAdapter.setYieldCurve \(curve\): not a live handle"),
    ("price curve is text", lambda m: kez.CdsAdapter(swap()).calculatePriceWithCurve("USD"), TypeError,
     r"calculatePriceWithCurve: curve"),
    ("calendar is a curve", lambda m: kez.CdsAdapter(swap()).setCalendar(m[0]), TypeError,
     r"CdsAdapter.setCalendar \(calendar\): expected a Calendar"),
]


@pytest.mark.parametrize("make, error, text", [row[1:] for row in HOSTILE], ids=[row[0] for row in HOSTILE])
def test_hostile_input_raises_naming_the_argument(market, make, error, text):
    with pytest.raises(error, match=text):
        make(market)


def test_curves_cleared_with_none_give_empty_schedules_and_nan_prices(market):
    adapter = cds_adapter(market)
    adapter.setCreditCurve(None)
    assert list(adapter.calculateCdsSchedule()) == []
    assert math.isnan(adapter.calculatePriceWithCurve(market[0]))
    calendar = kez.MCalendar()
    adapter.setCalendar(calendar)
    adapter.setCalendar(None)
