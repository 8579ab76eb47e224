"""Position records beside an equity option's price: quantity signed as the position, the premium per
unit whatever the contract multiplier, no 0.0 cost without a trade price; and the help texts that name
what a future's reprice, the FX option's forward deltas and the bond forward's DV01 mean."""

import math

import pytest

import kez


def _black_scholes_call(S, K, vol, T, r, q):
    # Closed form, per unit of the underlying.
    N = lambda x: 0.5 * (1.0 + math.erf(x / math.sqrt(2.0)))  # noqa: E731
    d1 = (math.log(S / K) + (r - q + 0.5 * vol * vol) * T) / (vol * math.sqrt(T))
    d2 = d1 - vol * math.sqrt(T)
    return S * math.exp(-q * T) * N(d1) - K * math.exp(-r * T) * N(d2)


UNIT = _black_scholes_call(100.0, 105.0, 0.25, 1.0, 0.03, 0.01)  # 8.6124 per unit
FACE = 1000.0


def _records(make, buy_sell, multiplier=None, premium=None):
    option = kez.MVanillaOption(0, 105.0, 0.25, 1.0, 1.0, 0.03, 0.01, 100.0, buy_sell, FACE, 0, 0)
    adapter = make(option)
    adapter._kept = option
    if multiplier is not None:
        adapter.setContractMultiplier(multiplier)
    if premium is not None:
        adapter.setTradePremium(premium)
    out = {}
    for r in adapter.calculateValuationMetrics():
        if r.bucket_spec.bucket_value:
            continue
        out.setdefault(r.metric_name, r)
    return out


ADAPTERS = {
    "EquityOptionAdapter": lambda o: kez.CreateEquityOptionAdapter(o, "000300.SH", "id", "t", "p"),
    "MEquityOptionAdapter": lambda o: kez.MEquityOptionAdapter(o, "000300.SH", "id", "t", "p"),
}


# The commodity option adapter holds the same option: its PV and QUANTITY carry the position's sign too.
SIGNED = {**ADAPTERS, "CommodityOptionAdapter": lambda o: kez.CommodityOptionAdapter(o.getHandler(), "AU")}


@pytest.mark.parametrize("route", sorted(SIGNED))
@pytest.mark.parametrize("buy_sell", [1, -1])
def test_quantity_is_signed_as_the_position(route, buy_sell):
    r = _records(SIGNED[route], buy_sell)
    assert r["PV"].value == pytest.approx(buy_sell * UNIT * FACE, rel=1e-6)
    assert r["QUANTITY"].value == pytest.approx(buy_sell * FACE)


@pytest.mark.parametrize("multiplier", [1.0, 10.0, 100.0])
def test_market_price_is_the_premium_per_unit_whatever_the_multiplier(multiplier):
    r = _records(ADAPTERS["EquityOptionAdapter"], 1, multiplier=multiplier)
    assert r["MARKET_PRICE"].value == pytest.approx(UNIT, rel=1e-6)
    assert r["PV"].value == pytest.approx(UNIT * FACE, rel=1e-6)
    assert r["QUANTITY"].value == pytest.approx(FACE)


def test_contract_multiplier_help_says_what_it_scales():
    doc = kez.EquityOptionAdapter.setContractMultiplier.__doc__
    assert "premium per unit of the underlying" in doc and "do not move" in doc


@pytest.mark.parametrize("route", sorted(ADAPTERS))
def test_no_trade_price_gives_no_zero_cost(route):
    r = _records(ADAPTERS[route], 1)
    cost = r["COST_BASIS"]
    assert math.isnan(cost.value)
    assert cost.provenance != kez.MetricProvenance_NORMAL and "no trade premium" in cost.provenance_detail
    for name in ("UNREALIZED_PNL", "MTM_PNL"):
        assert math.isnan(r[name].value) and r[name].provenance != kez.MetricProvenance_NORMAL
    assert "COST_BASIS, MTM_PNL, UNREALIZED_PNL and TOTAL_PNL are NaN" in kez.EquityOptionAdapter.setTradePremium.__doc__


def test_with_a_trade_price_the_cost_and_pnl_hold():
    # Bought at 9.0 per contract of one unit: cost 9,000, MTM = PV - cost.
    r = _records(ADAPTERS["EquityOptionAdapter"], 1, premium=9.0)
    assert r["COST_BASIS"].value == pytest.approx(9.0 * FACE)
    assert r["MTM_PNL"].value == pytest.approx(UNIT * FACE - 9.0 * FACE, rel=1e-6)


@pytest.mark.parametrize("text, wanted", [
    # A future's reprice is its NPV (value less the trade price), not the PV record.
    (lambda: kez.CommodityFutureAdapter.reprice.__doc__, "NPV"),
    (lambda: kez.EquityFutureAdapter.reprice.__doc__, "NPV"),
    (lambda: kez.CommodityFutureAdapter.__doc__, "the position's NPV (value less the trade price"),
    # The bond future's reprice and price on a curve are its NPV too (the value against the traded price).
    (lambda: kez.BondFutureAdapter.reprice.__doc__, "the NPV record (= MTM_PNL_MODEL) on the base market, not PV"),
    (lambda: kez.BondFutureAdapter.__doc__, "the NPV record (= MTM_PNL_MODEL), not PV"),
    # The FX option's two forward deltas each name their convention.
    (lambda: kez.MFXOptionsAdapter.__doc__, "adjusted N N(d1) - PV / F"),
    (lambda: kez.MFXOptionsAdapter.__doc__, "'Forward Delta CCY2 (plain delta, CCY1 amount)' the plain N N(d1)"),
    # The bond forward's DV01 row states the library's DV01 rule, as its class text.
    (lambda: kez.MBondForwardAdapter.__doc__, "DV01                   | CCY_PER_BP  | + for the buyer | (PV(-1bp) - PV(+1bp)) / 2"),
])
def test_help_names_the_figure(text, wanted):
    assert wanted in " ".join(text().split()) or wanted in text()


def _cds_pv(cds, yield_curve, credit_curve):
    adapter = kez.CdsAdapter(cds.getHandler())
    adapter.setYieldCurve(yield_curve)
    adapter.setCreditCurve(credit_curve)
    return next(r.value for r in adapter.calculateValuationMetrics() if r.metric_name == "PV" and not r.bucket_spec.bucket_value)


@pytest.mark.parametrize("notional", [1e7, -1e7])
def test_cds_unified_attribution_carries_its_pnl(notional):
    import json  # noqa: PLC0415

    ref = "2026-03-10"
    y = kez.MYieldCurve(ref, json.dumps(["2026-06-18", "2055-06-18"]), json.dumps([0.03, 0.03]), 366, 1, 2)
    def credit(bp):  # noqa: E306
        return kez.MCreditCurve(ref, json.dumps(dict(zip(("6M", "1Y", "3Y", "5Y"), bp))), y, 0.4, 3, 2)
    today, before = credit([100, 100, 110, 120]), credit([110, 110, 120, 130])
    cds = kez.MCreditDefaultSwap(notional, "2026-03-02", "2031-06-20", "2026-03-02", 0.01, 0.4, None)
    adapter = kez.CdsAdapter(cds.getHandler())
    adapter.setYieldCurve(y)
    adapter.setCreditCurve(today)
    adapter.setPrevYieldCurve(y)
    adapter.setPrevCreditCurve(before)
    # The P&L is the change of the PV, each PV by an adapter of its own on one market.
    pnl = _cds_pv(cds, y, today) - _cds_pv(cds, y, before)
    assert abs(pnl) > 1e4
    parts = {r.metric_name: r for r in adapter.calculateUnifiedAttributionMetrics()}
    names = ("PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL", "RESIDUAL_PNL")
    assert sum(parts[n].value for n in names) == pytest.approx(pnl, rel=1e-9, abs=1e-6)
