"""Equity and commodity futures over every price and size a caller can hand in, through the
constructors, the product setters and the adapter setters.

No peer is needed: the rule is the library's own. NaN and +-inf for contractQuantity,
contractMultiplier, spotPrice, tradePrice and marketPrice, and a negative spotPrice or marketPrice,
raise ValueError naming the argument; a price of 0 is one not known, so no record of any adapter
method is a NaN marked NORMAL, and with both prices known the records are the cost-of-carry closed
form NPV = N (S exp((r - q) T) - K) s (no curves: r = q = 0 gives N (S - K) s for the equity future on
source 2, N (M - K) s for the commodity future on source 1).
"""
import math

import pytest

import kez
from conftest import cases

ARGS = ("contractQuantity", "contractMultiplier", "spotPrice", "tradePrice", "marketPrice")
METHODS = ("calculateValuationMetrics", "calculateRiskMetrics", "calculateAttributionMetrics",
           "calculateCarryMetrics")


def draw(rng):
    spot = math.exp(rng.uniform(math.log(0.5), math.log(2e4)))
    return dict(contractQuantity=float(rng.randrange(1, 300)), contractMultiplier=rng.choice([1.0, 10.0, 200.0, 1000.0]),
                spotPrice=spot, tradePrice=spot * rng.uniform(0.8, 1.2), marketPrice=spot * rng.uniform(0.9, 1.1),
                direction=rng.choice([1, -1]))


def build(kind, a):
    cls, source = (kez.MEquityFuture, 2) if kind == "equity" else (kez.MCommodityFuture, 1)
    return cls("X", "X1", a["contractQuantity"], a["contractMultiplier"], a["direction"], "2025-10-08", "2026-01-16",
               "2026-01-16", a["spotPrice"], a["tradePrice"], a["marketPrice"], source)


def adapter(kind, product):
    return (kez.EquityFutureAdapter if kind == "equity" else kez.CommodityFutureAdapter)(product, "X", "T")


def no_silent_nan(a):
    for method in METHODS:
        bad = [r.metric_name for r in getattr(a, method)() if math.isnan(r.value) and r.provenance == 0]
        assert not bad, (method, bad)


@pytest.mark.parametrize("kind", ["equity", "commodity"])
def test_every_argument_over_bad_values(rng, kind):
    for _ in range(cases(10)):
        a = draw(rng)
        for arg in ARGS:
            for bad in (float("nan"), float("inf"), -float("inf")) + ((-a["spotPrice"],) if "Price" in arg and
                                                                         arg != "tradePrice" else ()):
                with pytest.raises(ValueError, match=arg):
                    build(kind, {**a, arg: bad})
        f = build(kind, a)
        for setter, arg in (("setSpotPrice", "spotPrice"), ("setMarketPrice", "marketPrice")):
            for bad in (float("nan"), float("inf"), -float("inf"), -a[arg]):
                with pytest.raises(ValueError, match=arg):
                    getattr(f, setter)(bad)
                with pytest.raises(ValueError):
                    getattr(adapter(kind, f), setter)(bad)


@pytest.mark.parametrize("kind", ["equity", "commodity"])
def test_zero_prices_never_pass_for_computed_figures(rng, kind):
    for _ in range(cases(8)):
        a = draw(rng)
        N, s = a["contractQuantity"] * a["contractMultiplier"], a["direction"]
        f = build(kind, a)
        quote = a["spotPrice"] if kind == "equity" else a["marketPrice"]
        npv = {r.metric_name: r for r in adapter(kind, f).calculateValuationMetrics()}["NPV"]
        assert npv.value == pytest.approx(N * (quote - a["tradePrice"]) * s, rel=1e-12)
        no_silent_nan(adapter(kind, f))
        for zero in ("spotPrice", "marketPrice"):
            built = adapter(kind, build(kind, {**a, zero: 0.0}))
            no_silent_nan(built)
            later = adapter(kind, build(kind, a))
            getattr(later, "set" + zero[0].upper() + zero[1:])(0.0)
            no_silent_nan(later)
            fed = (zero == "spotPrice") == (kind == "equity")
            if fed:
                rec = {r.metric_name: r for r in later.calculateValuationMetrics()}["NPV"]
                assert math.isnan(rec.value) and zero in rec.provenance_detail
