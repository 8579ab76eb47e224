"""A fund priced without a NAV, and a fund whose price gives no finite value.

The simulated figures start from the NAV. A fund valued from a price source, its trade price or its
market price under the NAV method has no NAV to start from: DELTA, VaR, ES and PFE then take one
answer, NaN ERROR_FALLBACK naming the missing NAV (never a loss of 0 marked NORMAL). With a NAV the
figures follow the lognormal closed forms on the price (1D at 95 %, r 2 %, sigma 20 %, T 1/365,
z 1.6449): VaR 1500 (1 - exp((r - s^2/2) T - z s sqrt T)) = 25.61, ES 1500 (1 - e^(rT) N(-z - s sqrt T)
/ 0.05) = 32.03 and PFE 1500 exp((r - s^2/2) T + z s sqrt T) = 1526.05, within the sampling error of
the calculators' paths. A price source answering inf, or a price whose value overflows, gives NaN
ERROR_FALLBACK naming the answer on every record that reads the price."""
import datetime as dt
import math
import os
import statistics

import pytest

import kez

REF = "2025-03-03"
RISK = ("DELTA", "VAR", "ES", "PFE")


def closed_forms(v0=1500.0, r=0.02, s=0.2, t=1 / 365, c=0.95):
    n = statistics.NormalDist()
    z = n.inv_cdf(c)
    m = (r - s * s / 2) * t
    var = v0 * (1 - math.exp(m - z * s * math.sqrt(t)))
    es = v0 * (1 - math.exp(r * t) * n.cdf(-z - s * math.sqrt(t)) / (1 - c))
    pfe = v0 * math.exp(m + z * s * math.sqrt(t))
    return {"VAR": var, "ES": es, "PFE": pfe}


def records(nav, trade, market, source=None, method=1):
    crv = kez.MYieldCurve(REF, '["2026-03-03", "2030-03-03"]', "[0.02, 0.02]", 366, 1, 2)
    a = kez.FundAdapter(kez.MFund("510300", 1, 1000, 1, REF, nav, trade, market, method))
    a.setTradeDates("", REF)
    a.setVolatility(0.2)
    a.setDiscountCurve(crv)
    a.setMonteCarloMetricsEnabled(True, True, True)
    if source:
        a.setPriceDataProvider(source)
    rs = list(a.calculateValuationMetrics()) + list(a.calculateRiskMetrics()) + list(a.calculateCreditRiskMetrics())
    return {r.metric_name: r for r in rs if r.bucket_spec.bucket_value in ("", "1D:95")}


def test_closed_forms_of_the_issue():
    # The hand figures the records are held to.
    f = closed_forms()
    assert (round(f["VAR"], 2), round(f["ES"], 2), round(f["PFE"], 2)) == (25.61, 32.03, 1526.05)


def test_with_a_nav_the_figures_follow_the_lognormal_model():
    got = records(1.5, 0, 0)
    assert got["PV"].value == 1500.0 and got["DELTA"].value == 1500.0
    for name, reference in closed_forms().items():
        # 10,000 paths: a few tenths of a unit at these sizes.
        assert got[name].value == pytest.approx(reference, rel=0.03), name
        assert got[name].provenance == kez.MetricProvenance_NORMAL


@pytest.mark.parametrize("nav, trade, market, source", [
    (0, 0, 0, lambda c, k, d: 1.5),   # from the price source
    (0, 1.5, 0, None),                # at the trade price
    (0, 0, 1.5, None),                # the market price under the NAV method
    (0, 0, 0, None),                  # no price at all
], ids=["price source", "trade price", "market price", "no price"])
def test_without_a_nav_delta_var_es_and_pfe_are_missing_never_zero(nav, trade, market, source):
    got = records(nav, trade, market, source)
    for name in RISK:
        r = got[name]
        assert math.isnan(r.value), (name, r.value)
        assert r.provenance == kez.MetricProvenance_ERROR_FALLBACK, name
        assert "nav" in r.provenance_detail.lower(), (name, r.provenance_detail)


@pytest.mark.parametrize("nav, source", [
    (0, lambda c, k, d: float("inf")),
    (1e308, None),
    (0, lambda c, k, d: 1e308),
], ids=["source inf", "nav overflows", "source overflows"])
def test_a_price_without_a_finite_value_is_no_valuation(nav, source):
    got = records(nav, 0, 0, source)
    for name in ("PV", "MARKET_VALUE", "UNREALIZED_PNL"):
        r = got[name]
        assert math.isnan(r.value), (name, r.value)
        assert r.provenance == kez.MetricProvenance_ERROR_FALLBACK, name
        assert "no finite value" in r.provenance_detail and ("inf" in r.provenance_detail or "e+308" in
                                                              r.provenance_detail), r.provenance_detail


@pytest.mark.parametrize("nav, source", [
    (0, lambda c, k, d: float("inf")),
    (1e308, None),
    (0, lambda c, k, d: 1e308),
], ids=["source inf", "nav overflows", "source overflows"])
def test_no_record_of_a_price_without_a_finite_value_is_infinite_or_an_unflagged_nan(nav, source):
    crv = kez.MYieldCurve(REF, '["2026-03-03", "2030-03-03"]', "[0.02, 0.02]", 366, 1, 2)
    a = kez.FundAdapter(kez.MFund("510300", 1, 1000, 1, REF, nav, 0, 0, 1))
    a.setTradeDates("", REF)
    a.setVolatility(0.2)
    a.setDiscountCurve(crv)
    a.setMonteCarloMetricsEnabled(True, True, True)
    if source:
        a.setPriceDataProvider(source)
    for method in ("calculateValuationMetrics", "calculateRiskMetrics", "calculateCreditRiskMetrics",
                   "calculateCarryMetrics"):
        for r in getattr(a, method)():
            assert not math.isinf(r.value), (method, r.metric_name, r.value)
            assert not (math.isnan(r.value) and r.provenance == kez.MetricProvenance_NORMAL), (method, r.metric_name)


@pytest.mark.parametrize("nav", [1e308, 1e306], ids=["nav 1e308", "nav 1e306 x 1000 units"])
def test_a_nav_whose_value_overflows_gives_no_risk_figure(nav):
    # 1000 units at the NAV is no finite number: the delta and the simulated figures have none either.
    got = records(nav, 0, 0)
    for name in RISK:
        r = got[name]
        assert math.isnan(r.value), (name, r.value)
        assert r.provenance == kez.MetricProvenance_ERROR_FALLBACK, name
        assert "finite" in r.provenance_detail, (name, r.provenance_detail)


def book(*members):
    p = kez.FundPortfolioAdapter("P")
    for m in members:
        p.addFund(m)
    rs = list(p.calculateValuationMetrics()) + list(p.calculateRiskMetrics())
    return {r.metric_name: r for r in rs if r.metric_name in ("PV", "MARKET_VALUE", "DELTA")}


def adapter(nav, trade, market, source=None):
    crv = kez.MYieldCurve(REF, '["2026-03-03", "2030-03-03"]', "[0.02, 0.02]", 366, 1, 2)
    a = kez.FundAdapter(kez.MFund("510300", 1, 1000, 1, REF, nav, trade, market, 1), "510300", "T1")
    a.setTradeDates("", REF)
    a.setDiscountCurve(crv)
    if source:
        a.setPriceDataProvider(source)
    return a


# (nav, trade, market, source, the book's figures that have no value, the words of its reason)
BOOK_CASES = [
    (0, 0, 0, None, ("PV", "MARKET_VALUE", "DELTA"), "nav"),
    (0, 0, 0, lambda c, k, d: float("inf"), ("PV", "MARKET_VALUE", "DELTA"), "nav"),
    (0, 0, 0, lambda c, k, d: None, ("PV", "MARKET_VALUE", "DELTA"), "nav"),
    (0, 0, 0, lambda c, k, d: -2.36, ("PV", "MARKET_VALUE", "DELTA"), "nav"),
    (0, 0, 0, lambda c, k, d: 1.5, ("DELTA",), "nav"),
    (0, 1.5, 0, None, ("DELTA",), "nav"),
    (1e308, 0, 0, None, ("PV", "MARKET_VALUE", "DELTA"), "no finite value"),
]


@pytest.mark.parametrize("nav, trade, market, source, missing, word", BOOK_CASES,
                         ids=["no price", "source inf", "source None", "source negative", "source price",
                              "trade price", "nav overflows"])
def test_a_book_of_the_fund_says_why_a_figure_is_missing(nav, trade, market, source, missing, word):
    got = book(adapter(nav, trade, market, source))
    for name in missing:
        r = got[name]
        assert math.isnan(r.value) and r.provenance == kez.MetricProvenance_ERROR_FALLBACK, (name, r.value)
        # The member's own reason reaches the book's record.
        assert word in r.provenance_detail.lower(), (name, r.provenance_detail)


def test_a_book_with_a_nav_adds_the_members():
    # 1000 x 1.5 + 1000 x 2.25 (hand sum); the delta of a fund is its value.
    got = book(adapter(1.5, 0, 0), adapter(2.25, 0, 0))
    for name in ("PV", "MARKET_VALUE", "DELTA"):
        assert got[name].value == pytest.approx(3750.0, rel=1e-15) and got[name].provenance == 0, name


def scenario(prices=None, base=False):
    s = kez.UnifiedMarketScenario()
    if prices:
        s.fund_prices = prices
    s.is_var_valuation_base = base
    return s


# (nav, market, scenario prices, base flag, value or the words of the refusal)
REPRICE_CASES = [
    (1.5, 0, {"510300": 1.6}, False, 1600.0),     # 1000 x 1.6
    (0, 0, {"510300": 1.6}, False, 1600.0),       # the scenario's price needs no NAV
    (1.5, 0, None, False, 1500.0),                # no scenario price: the NAV
    (1.5, 0, None, True, 1500.0),                 # the base: the NAV
    (0, 1.5, None, True, 1500.0),                 # the base of the NAV method falls back to the market price
    (0, 0, None, False, "nav"),
    (0, 0, {"510300": 0.0}, False, "nav"),        # a price of 0 is none
    (0, 0, None, True, "nav"),
    (0, 1.5, None, False, "nav"),                 # no scenario price and no NAV to fall back to
    (1e308, 0, None, False, "finite"),
    (1e308, 0, None, True, "finite"),
    (0, 0, {"510300": 1e307}, False, "finite"),
]


@pytest.mark.parametrize("nav, market, prices, base, expected", REPRICE_CASES)
def test_reprice_of_a_fund_without_a_price_is_refused_never_zero(nav, market, prices, base, expected):
    a = adapter(nav, 0, market)
    if isinstance(expected, float):
        assert a.reprice(scenario(prices, base)) == pytest.approx(expected, rel=1e-15)
    else:
        with pytest.raises(RuntimeError, match="510300") as raised:
            a.reprice(scenario(prices, base))
        assert expected in str(raised.value).lower()


HISTORY_DAYS = [d for d in (dt.date(2026, 3, 2) + dt.timedelta(k) for k in range(30)) if d.weekday() < 5]
HISTORY = [round(1.5 * (1.01 if i % 3 else 0.98) ** (i % 5), 4) for i in range(len(HISTORY_DAYS))]


@pytest.fixture(scope="module")
def fund_store(tmp_path_factory):
    root = tmp_path_factory.mktemp("fund_history")
    for d in HISTORY_DAYS:
        (root / ("KEZ_MARKET_DATA_%s.json" % d.strftime("%Y%m%d"))).write_text('{"YieldCurve": []}')
    (root / "FUND_PRICES_HIST.csv").write_text("date,instrument_code,close\n" + "".join(
        "%s,510300,%r\n" % (d, p) for d, p in zip(HISTORY_DAYS, HISTORY)))
    return str(root)


def historical_var(root, code, nav, source=None):
    a = kez.FundAdapter(kez.MFund(code, 1, 1000, 1, "2026-03-31", nav, 0, 0, 1), code, "T1")
    if source:
        a.setPriceDataProvider(source)
    v = kez.MTradeHistoricalVaR(kez.MRawMarketManager(root))
    v.setConfidenceLevels("[0.99]")
    return v.calculateWithDate(a, "2026-03-31")


@pytest.mark.parametrize("nav", [1.5, 0.0], ids=["with a nav", "without a nav"])
def test_historical_var_of_a_fund_in_the_store_reprices_at_its_history(fund_store, nav):
    # The store's close is the base (1000 x last close) whatever the NAV; each day's relative move gives a
    # scenario; VaR(0.99) of 21 losses is the largest (ceil(21 x 0.99) = 21).
    r = historical_var(fund_store, "510300", nav)
    base = 1000 * HISTORY[-1]
    losses = [base - base * b / a for a, b in zip(HISTORY, HISTORY[1:])]
    assert r.error == "" and r.num_scenarios == len(losses)
    assert r.var_map["0.99"]["1D"] == pytest.approx(max(losses), rel=1e-9)


@pytest.mark.parametrize("nav, source, words", [
    (0.0, None, "nav"),                          # not in the store, no NAV: no base value
    (0.0, lambda c, k, d: 1.5, "nav"),           # a quoted price is no history
    (1e308, None, "finite"),                     # the base value overflows
])
def test_historical_var_of_a_fund_without_a_base_value_is_nan_naming_why(fund_store, nav, source, words):
    r = historical_var(fund_store, "510301", nav, source)
    assert math.isnan(r.var_map["0.99"]["1D"]) and math.isnan(r.es_map["0.99"]["1D"])
    assert "Base repricing failed" in r.error and words in r.error.lower(), r.error


# (nav, trade, market, source, the signed value 1000 units are worth, or the words of the refusal)
BATCH_CASES = [
    (1.5, 0, 0, None, 1500.0),                     # 1000 x the NAV
    (0, 0, 0, lambda c, k, d: 1.5, 1500.0),        # 1000 x the quoted price, as the PV record states
    (0, 1.5, 0, None, 1500.0),                     # 1000 x the trade price, as the PV record states
    (0, 0, 0, None, "nav"),                        # no price at all
    (1e308, 0, 0, None, "finite"),                 # 1000 x 1e308 overflows
]


@pytest.mark.parametrize("nav, trade, market, source, expected", BATCH_CASES,
                         ids=["nav", "quoted price", "trade price", "no price", "nav overflows"])
def test_the_batch_value_is_the_pv_record_or_a_refusal_never_zero(nav, trade, market, source, expected):
    a = adapter(nav, trade, market, source)
    if isinstance(expected, float):
        assert a.computeBatchAlignedSignedPv() == pytest.approx(expected, rel=1e-15)
    else:
        with pytest.raises(RuntimeError, match="510300") as raised:
            a.computeBatchAlignedSignedPv()
        assert expected in str(raised.value).lower()


@pytest.mark.parametrize("nav, trade, source, previous, expected", [
    (1.5, 0, None, 1400.0, 100.0),                 # 1000 x 1.5 - 1400
    (0, 0, lambda c, k, d: 1.5, 1400.0, 100.0),    # the quoted price values the day as the PV does
    (0, 0, None, 1400.0, None),                    # no price: the day's P&L is unknown, not -1400
], ids=["nav", "quoted price", "no price"])
def test_the_daily_attribution_reads_the_pv_price_or_is_missing(nav, trade, source, previous, expected):
    a = adapter(nav, trade, 0, source)
    a.setPreviousState(0.0, 0.0, previous)
    got = {(r.metric_name, r.bucket_spec.bucket_value): r for r in a.calculateAttributionMetrics()}
    daily = [r for (name, _), r in got.items() if name == "DAILY_PNL"]
    assert daily
    for r in daily + [got[("PRICE_CHANGE_PNL", "DAILY")]]:
        if expected is None:
            assert math.isnan(r.value) and r.provenance == kez.MetricProvenance_ERROR_FALLBACK, (r.metric_name, r.value)
            assert "nav" in r.provenance_detail.lower(), r.provenance_detail
        else:
            assert r.value == pytest.approx(expected, rel=1e-12) and r.provenance == 0, (r.metric_name, r.value)
    for r in got.values():
        assert not (math.isnan(r.value) and r.provenance == kez.MetricProvenance_NORMAL), r.metric_name
