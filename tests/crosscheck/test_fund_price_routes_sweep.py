"""Every price route of a fund position through its records, a book of it, its scenario repricing and
its historical VaR, on seeded random trades, each case in a forked child.

No peer values a fund position; the figures are held to hand computations and to the library's rules:

- The price routes: the NAV, the market price (read first under the market-price method, a stand-in
  under the NAV method), a price source's quote and the trade price, or none; the fund an ETF or a
  mutual fund, long or short, any number of units. A source answers a price, None, NaN, +-inf, 0, a
  negative number or a huge one; the NAV may be huge too.
- PV and MARKET_VALUE are direction x units x the price the route gives (DEGRADED at the trade
  price); with no positive finite price, or a value that overflows, both are NaN ERROR_FALLBACK with
  a reason. The simulated figures start from the NAV (the market price under the market-price method):
  DELTA, VaR, ES and PFE take one answer, all finite NORMAL (DELTA = direction x units x that price)
  or all NaN ERROR_FALLBACK with a reason; never 0 or infinity.
- No record of any method holds infinity, and none is NaN marked NORMAL.
- A book of the one position gives its PV, MARKET_VALUE and DELTA, or NaN ERROR_FALLBACK carrying the
  member's reason.
- reprice: direction x units x the scenario's price; without one, x the NAV (market price under the
  market-price method), and a RuntimeError naming the fund when there is none or the value overflows.
- computeBatchAlignedSignedPv is the PV's value, or a RuntimeError naming the fund where PV has none;
  the day's attribution (DAILY_PNL against a previous value of 1) is that value less 1, or NaN
  ERROR_FALLBACK.
- Historical VaR over a store holding the fund's closes: the base is direction x units x the last
  close whatever the route, so VaR(0.99) of the 21 scenarios is the largest of base (1 - p_t / p_t-1);
  over a store without them the base is the repricing without a scenario price: NaN with "Base
  repricing failed" where reprice raises, and NaN with "No history of" the code where it does not
  (no day moves the fund).
"""
import datetime as dt
import json
import math

import pytest

import kez
from conftest import cases
from forked import run_forked

REF = "2026-03-31"
DAYS = [d for d in (dt.date(2026, 3, 2) + dt.timedelta(k) for k in range(30)) if d.weekday() < 5]
SOURCE_ANSWERS = (None, math.nan, math.inf, -math.inf, 0.0, -2.36, 1e308)
VALUE_NAMES = ("PV", "MARKET_VALUE")
RISK_NAMES = ("DELTA", "VAR", "ES", "PFE")


@pytest.fixture(scope="module")
def stores(tmp_path_factory):
    root = tmp_path_factory.mktemp("fund_store")
    closes = [round(1.2 * (1.015 if i % 3 else 0.97) ** (i % 4), 4) for i in range(len(DAYS))]
    for d in DAYS:
        (root / ("KEZ_MARKET_DATA_%s.json" % d.strftime("%Y%m%d"))).write_text('{"YieldCurve": []}')
    (root / "FUND_PRICES_HIST.csv").write_text("date,instrument_code,close\n" + "".join(
        "%s,510300,%r\n" % (d, p) for d, p in zip(DAYS, closes)))
    return str(root), closes


def draw(rng):
    route = rng.choice(["nav", "market", "source", "trade", "none", "nav huge", "source hostile"])
    price = rng.uniform(0.2, 50.0)
    case = dict(route=route, fund_type=rng.choice([1, 2]), method=rng.choice([1, 2]),
                direction=rng.choice([1, -1]), units=float(rng.choice([1, 250, 1000, 123456])),
                nav=0.0, trade=0.0, market=0.0, source=None)
    if route == "nav":
        case["nav"] = price
    elif route == "nav huge":
        case["nav"] = 1e308
        case["units"] = max(case["units"], 250.0)  # so that the value overflows
    elif route == "market":
        case["market"] = price
    elif route == "trade":
        case["trade"] = price
    elif route == "source":
        case["source"] = price
    elif route == "source hostile":
        case["source"] = rng.choice(SOURCE_ANSWERS)
        case["hostile"] = True
    case["price"] = price
    return case


def expected_price(case):
    """(the PV's price or None, its provenance, the simulations' start price or None)."""
    nav, market, trade, source = case["nav"], case["market"], case["trade"], case["source"]
    quoted = source if isinstance(source, float) and math.isfinite(source) and source > 0 else 0.0
    if case["method"] == 1:
        pv_price = nav or market or quoted or trade
        start = nav
    else:
        pv_price = market or nav or quoted or trade
        start = market or nav
    provenance = 3 if pv_price and pv_price == trade and not (nav or market or quoted) else 0
    return (pv_price or None), provenance, (start or None)


def adapter(case):
    crv = kez.MYieldCurve("2026-03-02", '["2027-03-02", "2031-03-02"]', "[0.02, 0.02]", 366, 1, 2)
    fund = kez.MFund("510300", case["fund_type"], case["units"], case["direction"], "2026-03-02", case["nav"],
                     case["trade"], case["market"], case["method"])
    a = kez.FundAdapter(fund, "510300", "T1")
    a.setTradeDates("", REF)
    a.setVolatility(0.2)
    a.setDiscountCurve(crv)
    a.setMonteCarloMetricsEnabled(True, True, True)
    if case["source"] is not None or case.get("hostile"):
        answer = case["source"]
        a.setPriceDataProvider(lambda c, k, d: answer)
    return a


def check(case, root, closes):
    findings = []
    a = adapter(case)
    s, u = case["direction"], case["units"]
    pv_price, pv_provenance, start = expected_price(case)
    finite = lambda x: x is not None and math.isfinite(x * u)  # noqa: E731
    records = {}
    for method in ("calculateValuationMetrics", "calculateRiskMetrics", "calculateCreditRiskMetrics",
                   "calculateCarryMetrics", "calculateAttributionMetrics"):
        for r in getattr(a, method)():
            if math.isinf(r.value) or (math.isnan(r.value) and r.provenance == 0):
                findings.append((method, r.metric_name, r.value, r.provenance))
            if r.bucket_spec.bucket_value in ("", "1D:95"):
                records.setdefault(r.metric_name, r)
    for name in VALUE_NAMES:
        r = records[name]
        if finite(pv_price):
            if not (r.value == pytest.approx(s * u * pv_price, rel=1e-12) and r.provenance == pv_provenance):
                findings.append((name, r.value, s * u * pv_price, r.provenance, pv_provenance))
        elif not (math.isnan(r.value) and r.provenance == 4 and r.provenance_detail):
            findings.append((name, r.value, "NaN ERROR_FALLBACK", r.provenance))
    risk = [records[n] for n in RISK_NAMES]
    if finite(start):
        if not all(r.provenance == 0 and math.isfinite(r.value) for r in risk):
            findings.append(("risk not all computed", [(r.metric_name, r.value, r.provenance) for r in risk]))
        elif records["DELTA"].value != pytest.approx(s * u * start, rel=1e-12):
            findings.append(("DELTA", records["DELTA"].value, s * u * start))
    elif not all(math.isnan(r.value) and r.provenance == 4 and r.provenance_detail for r in risk):
        findings.append(("risk not all missing", [(r.metric_name, r.value, r.provenance) for r in risk]))

    # The book of the one position.
    p = kez.FundPortfolioAdapter("P")
    p.addFund(adapter(case))
    book = {r.metric_name: r for r in list(p.calculateValuationMetrics()) + list(p.calculateRiskMetrics())}
    for name in ("PV", "MARKET_VALUE", "DELTA"):
        mine, theirs = book[name], records[name]
        if math.isnan(theirs.value):
            if not (math.isnan(mine.value) and mine.provenance == 4 and theirs.provenance_detail in mine.provenance_detail):
                findings.append(("book " + name, mine.value, mine.provenance, mine.provenance_detail))
        elif mine.value != pytest.approx(theirs.value, rel=1e-12):
            findings.append(("book " + name, mine.value, theirs.value))

    # Repricing: with a scenario price, and without one.
    q = 1.37
    scenario = kez.UnifiedMarketScenario()
    scenario.fund_prices = {"510300": q}
    got = a.reprice(scenario)
    if got != pytest.approx(s * u * q, rel=1e-12):
        findings.append(("reprice at a scenario price", got, s * u * q))
    try:
        got = a.reprice(kez.UnifiedMarketScenario())
        if not finite(start) or got != pytest.approx(s * u * start, rel=1e-12):
            findings.append(("reprice without a scenario price", got, start))
    except RuntimeError as error:
        if finite(start) or "510300" not in str(error):
            findings.append(("reprice refused", str(error), start))

    # The batch value and the day's attribution read the PV's price: without one, a refusal naming
    # the fund and a DAILY_PNL NaN ERROR_FALLBACK, never a value of 0 (a day's loss of the whole
    # previous value).
    try:
        got = a.computeBatchAlignedSignedPv()
        if not finite(pv_price) or got != pytest.approx(s * u * pv_price, rel=1e-12):
            findings.append(("batch value", got, pv_price))
    except RuntimeError as error:
        if finite(pv_price) or "510300" not in str(error):
            findings.append(("batch value refused", str(error), pv_price))
    previous = 1.0
    a.setPreviousState(0.0, 0.0, previous)
    daily = [r for r in a.calculateAttributionMetrics() if r.metric_name == "DAILY_PNL"]
    for r in daily or [None]:
        if r is None:
            findings.append(("no DAILY_PNL",))
        elif finite(pv_price):
            if not (r.value == pytest.approx(s * u * pv_price - previous, rel=1e-12) and r.provenance == 0):
                findings.append(("DAILY_PNL", r.value, s * u * pv_price - previous, r.provenance))
        elif not (math.isnan(r.value) and r.provenance == 4 and r.provenance_detail):
            findings.append(("DAILY_PNL", r.value, "NaN ERROR_FALLBACK", r.provenance))

    # Historical VaR: the store's closes price the fund whatever its route.
    var = kez.MTradeHistoricalVaR(kez.MRawMarketManager(root))
    var.setConfidenceLevels("[0.99]")
    r = var.calculateWithDate(adapter(case), REF)
    base = s * u * closes[-1]
    largest = max(base - base * b / a_ for a_, b in zip(closes, closes[1:]))
    if r.error or r.var_map["0.99"]["1D"] != pytest.approx(max(largest, 0.0), rel=1e-9, abs=1e-9):
        findings.append(("historical VaR", r.var_map["0.99"]["1D"], largest, r.error))
    return findings


def without_history(case, root):
    # The same position over a store that does not hold its code: the base is the repricing
    # without a scenario price, and where that is refused so is the VaR. Where it is not, no day
    # moves the fund, and its VaR is unknown (never a loss of 0), naming the code.
    a = kez.FundAdapter(kez.MFund("159919", case["fund_type"], case["units"], case["direction"], "2026-03-02",
                                  case["nav"], case["trade"], case["market"], case["method"]), "159919", "T1")
    var = kez.MTradeHistoricalVaR(kez.MRawMarketManager(root))
    var.setConfidenceLevels("[0.99]")
    r = var.calculateWithDate(a, REF)
    _, _, start = expected_price(case)
    if start is not None and math.isfinite(start * case["units"]):
        ok = (math.isnan(r.var_map["0.99"]["1D"]) and math.isnan(r.es_map["0.99"]["1D"])
              and "No history of '159919'" in r.error)
        return [] if ok else [("no history", r.var_map["0.99"]["1D"], r.error)]
    ok = math.isnan(r.var_map["0.99"]["1D"]) and "Base repricing failed" in r.error
    return [] if ok else [("no history, no base", r.var_map["0.99"]["1D"], r.error)]


def test_every_fund_price_route_through_every_record_book_and_repricing(rng, stores):
    root, closes = stores
    findings = []
    for _ in range(cases(16)):
        case = draw(rng)
        status, value = run_forked(lambda: check(case, root, closes) + without_history(case, root), limit=120)
        if status != "ok":
            findings.append((case, status, value))
        elif value:
            findings.append((case, value))
    assert not findings, "\n".join(json.dumps(f, default=str)[:600] for f in findings[:6])
