"""Equity and commodity futures: prices and sizes that cannot be valued are refused where they come
in (constructors and setters alike), and a price of 0 reads as not known, so every record it feeds is
NaN and says which price."""
import math

import pytest

import kez

NAN, INF = float("nan"), float("inf")
ARGS = ("contractQuantity", "contractMultiplier", "spotPrice", "tradePrice", "marketPrice")
EQUITY = dict(contractQuantity=3.0, contractMultiplier=200.0, spotPrice=6800.0, tradePrice=6750.0, marketPrice=6790.0)
COMMODITY = dict(contractQuantity=4.0, contractMultiplier=1000.0, spotPrice=905.0, tradePrice=900.0,
                 marketPrice=906.5)


def equity(source=2, **kw):
    a = {**EQUITY, **kw}
    return kez.MEquityFuture("000905.SH", "IC2512", a["contractQuantity"], a["contractMultiplier"], 1, "2025-10-08",
                             "2025-12-19", "2025-12-22", a["spotPrice"], a["tradePrice"], a["marketPrice"], source)


def commodity(source=1, **kw):
    a = {**COMMODITY, **kw}
    return kez.MCommodityFuture("AU", "AU2602", a["contractQuantity"], a["contractMultiplier"], 1, "2025-10-08",
                                "2026-02-16", "2026-02-16", a["spotPrice"], a["tradePrice"], a["marketPrice"], source)


def first(records):
    out = {}
    for r in records:
        out.setdefault(r.metric_name, r)
    return out


REFUSED = [(make, arg, bad) for make in (equity, commodity) for arg in ARGS for bad in (NAN, INF, -INF)] + \
          [(make, arg, -1.0) for make in (equity, commodity) for arg in ("spotPrice", "marketPrice")]


@pytest.mark.parametrize("make,arg,bad", REFUSED, ids=lambda x: getattr(x, "__name__", str(x)))
def test_constructors_refuse_what_cannot_be_valued(make, arg, bad):
    with pytest.raises(ValueError, match=arg):
        make(**{arg: bad})


@pytest.mark.parametrize("make,setter,arg", [(m, s, a) for m in (equity, commodity)
                                            for s, a in (("setSpotPrice", "spotPrice"),
                                                         ("setMarketPrice", "marketPrice"))])
@pytest.mark.parametrize("bad", [NAN, INF, -INF, -0.5])
def test_product_setters_refuse_what_cannot_be_valued(make, setter, arg, bad):
    f = make()
    with pytest.raises(ValueError, match=arg):
        getattr(f, setter)(bad)


# Hand figures, rates 0 and no curves: equity PV = 3 x 200 x 6790 = 4,074,000 and NPV = 3 x 200 x
# (6800 - 6750) = 30,000; at the spot 3 x 200 x 6800 = 4,080,000.
def test_known_prices_keep_their_figures():
    rec = first(kez.EquityFutureAdapter(equity(), "IC", "T").calculateValuationMetrics())
    assert (rec["PV"].value, rec["NPV"].value, rec["PV"].provenance) == (4_074_000.0, 30_000.0, 0)


def _flagged(r, name):
    return math.isnan(r.value) and r.provenance == kez.MetricProvenance_ERROR_FALLBACK and name in r.provenance_detail


# (product, how the 0 comes in, method, records that read the price and must be NaN naming it)
ZERO = [
    ("equity market 0 built", lambda: kez.EquityFutureAdapter(equity(marketPrice=0.0), "IC", "T"),
     "calculateValuationMetrics", "marketPrice", ["BASIS_LEVEL"]),
    ("equity spot 0 set", lambda: _set(kez.EquityFutureAdapter(equity(), "IC", "T"), "setSpotPrice"),
     "calculateValuationMetrics", "spotPrice", ["FAIR_VALUE", "NPV", "BASIS_LEVEL"]),
    ("equity spot 0 risk", lambda: kez.EquityFutureAdapter(equity(spotPrice=0.0), "IC", "T"),
     "calculateRiskMetrics", "spotPrice", ["DELTA", "THETA"]),
    ("commodity market 0 set", lambda: _set(kez.CommodityFutureAdapter(commodity(), "AU", "T"), "setMarketPrice"),
     "calculateValuationMetrics", "marketPrice", ["PV", "NPV", "FAIR_VALUE", "MARKET_VALUE"]),
    ("commodity market 0 built", lambda: kez.CommodityFutureAdapter(commodity(marketPrice=0.0), "AU", "T"),
     "calculateAttributionMetrics", "marketPrice", ["MTM_PNL"]),
    ("commodity spot 0 set", lambda: _set(kez.CommodityFutureAdapter(commodity(), "AU", "T"), "setSpotPrice"),
     "calculateCarryMetrics", "spotPrice", ["THEORETICAL_CARRY"]),
]


def _set(adapter, setter):
    getattr(adapter, setter)(0.0)
    return adapter


@pytest.mark.parametrize("label,make,method,name,fed", ZERO, ids=[z[0] for z in ZERO])
def test_a_zero_price_is_not_known_and_its_records_say_so(label, make, method, name, fed):
    records = getattr(make(), method)()
    rec = first(records)
    for metric in fed:
        assert _flagged(rec[metric], name), (metric, rec[metric].value, rec[metric].provenance)
    # No record is a NaN passed off as computed.
    assert not [r.metric_name for r in records if math.isnan(r.value) and r.provenance == 0]


def test_equity_valued_at_the_spot_without_a_quote_says_so():
    rec = first(kez.EquityFutureAdapter(equity(marketPrice=0.0), "IC", "T").calculateValuationMetrics())
    assert rec["PV"].value == 4_080_000.0
    assert rec["PV"].provenance == kez.MetricProvenance_DEGRADED and "marketPrice" in rec["PV"].provenance_detail
