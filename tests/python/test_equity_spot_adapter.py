"""The equity spot position adapter from Python: construction, valuation, risk, repricing, sector and
factor attribution, and the snapshot records it is fed with."""
import math

import pytest

import kez


def spot(code="600000", units=1000, direction=1, price=10.0, trade=8.0):
    return kez.MEquitySpot(code, units, direction, "2025-03-10", price, trade)


def by_metric(records, metric):
    return [r for r in records if r.metric_ == metric]


def snapshot(date, bank=None):
    s = kez.EquityMarketSnapshot()
    s.snapshot_date = date
    if bank is not None:
        s.benchmark_sector_returns = {"Bank": bank}
    return s


def test_construction_bad_input():
    with pytest.raises(ValueError, match=r"^EquitySpotAdapter: spot parameter is null$"):
        kez.EquitySpotAdapter(None)
    fund = kez.MFund("510300", 1, 10, 1, "2025-01-01", 1.0)
    with pytest.raises(TypeError, match="expected an EquitySpot handle"):
        kez.EquitySpotAdapter(fund.getHandler())
    position = spot()
    by_object = kez.EquitySpotAdapter(position, "I1", "T1", "P1")
    by_handle = kez.EquitySpotAdapter(position.getHandler())
    assert (by_object.getAssetID(), by_object.getPortfolioKey(), by_handle.getAssetID()) == ("T1", "P1", "")
    assert by_object.getProductType() == kez.ProductType_EQUITY_SPOT
    made = kez.CreateEquitySpotAdapter(position, "I2")
    assert (made.getInstrumentId(), made.getNotional()) == ("I2", 1000.0)
    del position  # the adapters keep their own copies
    assert by_handle.calculateFairValue() == 10.0


@pytest.mark.parametrize("direction, units, price, trade, unrealized", [
    (1, 1000, 10.0, 8.0, 2000.0),    # long gains (10 - 8) x 1000
    (-1, 1000, 11.0, 10.0, -1000.0),  # short of a positive quantity loses when the price rises
    (-1, 1000, 9.0, 10.0, 1000.0),
])
def test_unrealized_pnl_follows_the_side(direction, units, price, trade, unrealized):
    adapter = kez.EquitySpotAdapter(spot(units=units, direction=direction, price=price, trade=trade))
    records = adapter.calculateValuationMetrics()
    assert by_metric(records, kez.Metric_UNREALIZED_PNL)[0].value == pytest.approx(unrealized, abs=1e-9)
    assert by_metric(records, kez.Metric_PV)[0].value == pytest.approx(price * units * direction)
    assert by_metric(records, kez.Metric_COST_BASIS)[0].value == pytest.approx(trade * units)


def test_valuation_records_and_utf8_descriptions():
    records = kez.EquitySpotAdapter(spot()).calculateValuationMetrics()
    values = {r.metric_name: r.value for r in records}
    assert values["PV"] == 10000.0 and values["PRICE_CHANGE_RATE"] == 0.25 and values["COST_BASIS"] == 8000.0
    rate = by_metric(records, kez.Metric_PRICE_CHANGE_RATE)[0]
    assert rate.description.encode("utf-8") == b"Price Change Rate (\xe6\xb6\xa8\xe8\xb7\x8c\xe5\xb9\x85)"
    cost = by_metric(records, kez.Metric_COST_BASIS)[0]
    assert cost.description.encode("utf-8") == b"Cost Basis (Quantity \xc3\x97 Trade Price)"
    assert rate.currency == "CNY" and rate.risk_class == "EQUITY" and rate.risk_factor_id == "EQ:SPOT:600000"


def test_risk_records_and_bumped_repricing():
    adapter = kez.EquitySpotAdapter(spot())
    adapter.setMonteCarloMetricsEnabled(False, False, False)
    delta, gamma, dividend, funding = adapter.calculateRiskMetrics()
    up, down = kez.UnifiedMarketScenario(), kez.UnifiedMarketScenario()
    up.equity_prices, down.equity_prices = {"600000": 10.1}, {"600000": 9.9}
    assert delta.value == pytest.approx((adapter.reprice(up) - adapter.reprice(down)) / 0.02) == 10000.0
    assert gamma.value == 0.0
    assert (dividend.value, dividend.risk_factor_id, dividend.risk_class) == (-1.0, "EQ:DIVIDEND:600000", "EQUITY")
    assert (funding.value, funding.risk_factor_id, funding.risk_class) == (1.0, "IR:SWAP_CURVE:CNY", "RATES")
    # The funding curve is the quote currency's, as the records' currency is.
    adapter.setQuoteCurrency("USD")
    funding = adapter.calculateRiskMetrics()[3]
    assert (funding.currency, funding.risk_factor_id) == ("USD", "IR:SWAP_CURVE:USD")
    # Without a discount curve the simulation cannot run: VaR records are reported missing (NaN).
    adapter.setMonteCarloMetricsEnabled(True, False, False)
    var = by_metric(adapter.calculateRiskMetrics(), kez.Metric_VAR)
    assert [r.bucket_spec.bucket_value for r in var] == ["1D:95", "10D:95", "1M:95", "3M:95"]
    assert all(math.isnan(r.value) and r.provenance == kez.MetricProvenance_ERROR_FALLBACK for r in var)


def test_reprice_keys_prices_and_errors():
    adapter = kez.EquitySpotAdapter(spot("600000.SH", 200, 1, 9.0))
    assert adapter.getRepricingKeys() == ("600000.SH", "FC_600000.SH", "600000", "FC_600000", "SH600000",
                                          "FC_SH600000")
    scenario = kez.UnifiedMarketScenario()
    scenario.equity_prices = {"SH600000": 10.5}
    assert adapter.reprice(scenario) == pytest.approx(2100.0)
    empty = kez.EquitySpotAdapter(spot("600000.SH", 200, 1, 0.0))
    with pytest.raises(RuntimeError) as error:
        empty.reprice(kez.UnifiedMarketScenario())
    assert str(error.value) == ("EquitySpotAdapter: equity price not found in scenario (lookup keys: 600000.SH, "
                                "FC_600000.SH, 600000, FC_600000) and adapter has no valid spot price for equity: "
                                "600000.SH")
    scenario.equity_prices = {"600000": float("nan")}
    with pytest.raises(ValueError, match="'600000'"):
        adapter.reprice(scenario)


def brinson_adapter():
    adapter = kez.EquitySpotAdapter(spot(units=105, trade=0.0))
    adapter.setSector("Bank")
    adapter.setPortfolioWeight(0.10)
    adapter.setBenchmarkData({"Bank": 0.08}, {"Bank": 0.02})
    adapter.setPreviousState(0.0, 0.0, 1000.0)
    return adapter


def test_sector_and_factor_attribution():
    adapter = brinson_adapter()
    records = adapter.calculateAttributionMetrics()
    # wp 0.10, wb 0.08, rb 0.02, rp 0.05: allocation 0.0004, selection 0.0024, interaction 0.0006.
    effects = [(r.value, r.risk_factor_id, r.bucket_spec.bucket_value) for r in records
               if r.metric_ in (kez.Metric_EQUITY_ALLOCATION_EFFECT, kez.Metric_EQUITY_SELECTION_EFFECT,
                                kez.Metric_EQUITY_INTERACTION_EFFECT)]
    assert [e[1:] for e in effects] == [("EQ:ALLOCATION:Bank", "DAILY"), ("EQ:SELECTION:Bank", "DAILY"),
                                        ("EQ:INTERACTION:Bank", "DAILY")]
    assert [e[0] for e in effects] == pytest.approx([0.0004, 0.0024, 0.0006], abs=1e-15)

    adapter.setFactorExposures({"Market": 1.2, "Industry": 0.5})
    adapter.setFactorReturns({"Market": 0.01, "Industry": 0.02})
    factors = [r for r in adapter.calculateAttributionMetrics() if r.metric_name.endswith("_FACTOR_PNL")]
    assert [(r.metric_, r.description, r.risk_factor_id) for r in factors] == [
        (kez.Metric_EQUITY_MARKET_FACTOR_PNL, "Market Factor PnL", "EQ:FACTOR:Market")]
    assert factors[0].value == pytest.approx(12.0)


def test_placeholders_only_without_any_data():
    adapter = kez.EquitySpotAdapter(spot())
    records = adapter.calculateAttributionMetrics()
    sector = [r for r in records if r.description.endswith("(TODO: requires benchmark data)")]
    factor = [r for r in records if r.description.endswith("(TODO: requires factor data)")]
    assert len(sector) == 3 and len(factor) == 6
    assert all(r.value == 0.0 and r.provenance == kez.MetricProvenance_PLACEHOLDER and r.provenance_detail
               for r in sector + factor)
    adapter.setBenchmarkData({"Bank": 0.08}, {})
    adapter.setFactorReturns({"Market": 0.01})
    assert not [r for r in adapter.calculateAttributionMetrics() if "Effect" in r.description or "Factor" in r.description]


def horizon_labels(adapter):
    return [r.bucket_spec.bucket_value for r in adapter.calculateAttributionMetrics()
            if r.metric_ == kez.Metric_EQUITY_ALLOCATION_EFFECT]


def test_two_adapters_start_from_their_own_nearest_snapshot():
    # Both YTD snapshots precede the trade dates; each map's nearest snapshot within three days of
    # its adapter's trade date starts the period, whatever the other adapter found on this thread.
    adapters = []
    for trade_date, near in (("2025-03-10", "2025-03-12"), ("2025-03-20", "2025-03-30")):
        adapter = brinson_adapter()
        adapter.setTradeDates(trade_date, "")
        adapter.setAttributionHorizons(["YTD"])
        adapter.setCurrentMarketSnapshot(snapshot("2025-06-30", 0.01))
        adapter.setMarketSnapshots({"YTD": snapshot("2025-01-02"), "Z": snapshot(near)})
        adapters.append(adapter)
    for _ in range(2):
        assert horizon_labels(adapters[1]) == ["DAILY"]
        assert horizon_labels(adapters[0]) == ["DAILY", "YTD"]


def test_snapshots_are_copied_and_bad_dates_drop_their_period():
    adapter = brinson_adapter()
    adapter.setAttributionHorizons(["YTD"])
    current = snapshot("2025-06-30", 0.03)
    adapter.setCurrentMarketSnapshot(current)
    start = snapshot("2025/01/02")
    adapter.setMarketSnapshots({"YTD": start})
    start.snapshot_date = "not a date"  # the adapter holds its own copy
    current.benchmark_sector_returns = {"Bank": 0.5}
    ytd = [r for r in adapter.calculateAttributionMetrics() if r.bucket_spec.bucket_value == "YTD"]
    assert ytd[0].value == pytest.approx((0.10 - 0.08) * 0.03)
    adapter.setMarketSnapshots({"YTD": start})
    assert horizon_labels(adapter) == ["DAILY"]
    assert adapter.getHorizonSnapshotKeys() == [("YTD", "YTD")]


def test_previous_day_text_and_impossible_valuation_date():
    assert kez.EquitySpotAdapter.previousDayText("2025-03-01") == "2025-02-28"
    assert kez.EquitySpotAdapter.previousDayText("20250101") == "2024-12-31"
    assert kez.EquitySpotAdapter.previousDayText("2025/03/01") == ""
    with pytest.raises(RuntimeError, match="Day outside of month range"):
        kez.EquitySpotAdapter.previousDayText("2025-02-30")


def test_attribution_writes_nothing_to_the_console(capfd):
    adapter = brinson_adapter()
    adapter.setTradeDates("2025-01-02", "2025-03-10")
    adapter.calculateAttributionMetrics()
    adapter.calculateCarryMetrics()
    out, err = capfd.readouterr()
    assert (out, err) == ("", "")
