"""The FX forward, swap and NDF position adapters as Python builds and feeds them."""
import json
import math

import pytest

import kez

REF = "2025-01-15"


def points(calendar):
    return kez.MFXForwardPointsCurve(REF, json.dumps(["365D"]), json.dumps([-1800.0]), 7.10, 2,
                                     calendar.getHandler(), "USD/CNY", 10000.0)


def flat(rate):
    pillars = json.dumps(["2025-02-14", "2026-01-15", "2027-01-15"])
    return kez.MYieldCurve(REF, pillars, json.dumps([rate] * 3), 366, 1, 2)


def test_forward_records_and_scenario_repricing():
    fwd = kez.MFXForwardOutright(7.1, 1e6, REF, "2025-01-17", "2026-01-15", "USD/CNY")
    a = kez.FXForwardSwapAdapter(fwd, "USDCNY")
    q = a.calculateValuationMetrics()
    assert [(r.metric_name, r.value, r.leg) for r in q] == [("QUANTITY", 1e6, "USD"), ("QUANTITY", -7.1e6, "CNY")]
    calendar = kez.MCalendar()
    curve = points(calendar)
    a.setForwardPointsCurve(curve)
    a.setDiscountCurve(flat(0.018))
    a.setFxRate(7.10)
    base = a.computePvUnderScenario(a.buildAdapterBaseScenario())
    s = kez.UnifiedMarketScenario()
    s.fx_spots = {"USDCNY": 7.20}
    assert a.reprice(s) - base == pytest.approx(0.1 * 1e6 * math.exp(-0.018), abs=1e-6)
    assert len(a.calculateRiskMetrics()) == 11
    assert a.getProductType() == kez.ProductType_FX_SPOT_FWD_SWAP
    flows = a.calculateCashflows()
    assert [f.amount for f in flows[0]] == [-7.1e6, 1e6]


def test_ndf_and_bad_input():
    ndf = kez.MFXNDF(REF, "2026-01-13", "2026-01-15", 7.1, 1e6, False, "USD/CNY", "USD")
    a = kez.FXNDFAdapter(ndf, "USDCNY")
    assert a.getRepricingCurrency() == "USD"
    with pytest.raises(Exception, match="forward_points_curve_"):
        a.calculateValuationMetrics()
    with pytest.raises(Exception, match="not a number"):
        a.setFxRate(float("nan"))
    with pytest.raises(Exception, match="FXNDFAdapter"):
        kez.FXNDFAdapter(kez.MCalendar())
    with pytest.raises(Exception, match="FXForwardSwapAdapter"):
        kez.FXForwardSwapAdapter(None)
    with pytest.raises(Exception, match="setDiscountCurve"):
        a.setDiscountCurve(kez.MCalendar())


# ---------------------------------------------------------------- record currencies

CAL = kez.MCalendar()


def pair_points(pair, spot, pts, scale):
    return kez.MFXForwardPointsCurve(REF, json.dumps(["3M", "365D"]), json.dumps([pts / 4, pts]), spot, 2,
                                     CAL.getHandler(), pair, scale)


def fed(adapter, product, points, spot):
    # Every market input the adapters read, and a previous day, so that every record kind is emitted.
    discount = flat(0.02)
    foreign = flat(0.03)
    adapter.setCurves(foreign, foreign, discount, discount)
    adapter.setForwardPointsCurve(points)
    adapter.setDiscountCurve(discount)
    adapter.setFxRate(spot)
    adapter.setPreviousState(spot * 0.99, 1000.0)
    adapter._kept = (product, points, discount, foreign)
    return adapter


def usdjpy_forward():
    product = kez.MFXForwardOutright(150.0, 1e6, REF, "2025-01-17", "2026-01-15", "USD/JPY")
    return fed(kez.FXForwardSwapAdapter(product, "USDJPY"), product, pair_points("USD/JPY", 155.0, -700.0, 100.0),
               155.0)


def eurusd_swap():
    product = kez.MFXSwap(1.04, 120.0, 0.0, 0.0, REF, "2025-04-15", "2026-01-15", 1, 1e6, CAL.getHandler(), 0, 0.0,
                          0.0, "EURUSD", 30.0)
    return fed(kez.FXForwardSwapAdapter(product, "EURUSD"), product, pair_points("EUR/USD", 1.04, 120.0, 1e4), 1.04)


def usdcny_ndf_settled_in_usd():
    product = kez.MFXNDF(REF, "2026-01-13", "2026-01-15", 7.0, 1e6, True, "USD/CNY", "USD")
    return fed(kez.FXNDFAdapter(product, "USDCNY"), product, pair_points("USD/CNY", 7.1, -1800.0, 1e4), 7.1)


# adapter -> (builder, currency of its values: the pair's term currency). The NDF's value,
# (forward - strike) x USD notional, is a CNY amount although the difference is settled in USD.
FX_POSITIONS = {"forward": (usdjpy_forward, "JPY"), "swap": (eurusd_swap, "USD"),
                "ndf": (usdcny_ndf_settled_in_usd, "CNY")}
# The amounts of one currency of the pair: its notional and the position's exposure to it.
PER_LEG = {"QUANTITY", "GAMMA"}
# The spot and forward deltas, the CCY2 leg's the plain delta s x N, are amounts of the pair's base
# currency CCY1 whatever leg they name.
DELTAS = {"DELTA", "FORWARD_DELTA"}
BASE = {"forward": "USD", "swap": "EUR", "ndf": "USD"}
METHODS = ["calculateValuationMetrics", "calculateRiskMetrics", "calculateAttributionMetrics",
           "calculateCarryMetrics"]


@pytest.mark.parametrize("method", METHODS)
@pytest.mark.parametrize("position", list(FX_POSITIONS))
def test_every_record_carries_the_currency_of_its_figure(position, method):
    build, term = FX_POSITIONS[position]
    records = getattr(build(), method)()
    assert records
    for r in records:
        # before: '' on every record; then the CCY2 deltas, CCY1 amounts, labelled CCY2
        expected = BASE[position] if r.metric_name in DELTAS else r.leg if r.metric_name in PER_LEG else term
        assert r.currency == expected, (r.metric_name, r.description, r.leg, r.currency)


@pytest.mark.parametrize("method", METHODS)
def test_fx_portfolio_keeps_each_currency_apart(method):
    members = [build() for build, _ in FX_POSITIONS.values()]
    book = kez.FXPortfolioAdapter("FXBOOK")
    for m in members:
        book.addFXInstrument(m)
    records = getattr(book, method)()
    assert all(r.currency for r in records if r.metric_name != "TRADE_COUNT"), \
        [(r.metric_name, r.description) for r in records if not r.currency]
    if method == "calculateValuationMetrics":
        # Before: one PV, the sum of a JPY, a USD and a CNY amount.
        pvs = {r.currency: r.value for r in records if r.metric_name == "PV"}
        own = {term: next(r.value for r in m.calculateValuationMetrics() if r.metric_name == "PV")
               for m, (_, term) in zip(members, FX_POSITIONS.values())}
        assert pvs == pytest.approx(own)
