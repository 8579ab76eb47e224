"""The FX and option metric-adapter classes (MFXForwardSwapAdapter, MFXNDFAdapter, MFXOptionsAdapter,
MEquityOptionAdapter, MCommodityOptionAdapter, MStructuredDerivativeProductAdapter) against the core adapter
classes exposed beside them (FXForwardSwapAdapter, FXNDFAdapter, FXOptionsAdapter, EquityOptionAdapter,
CommodityOptionAdapter, StructuredDerivativeProductAdapter), which build their own copies of the product
through its registered handle.

Where they coincide: the same product terms, the same identifiers and the same market inputs given to
both (a flat continuously compounded discount curve, a forward-points curve of one level at every pillar,
the previous day's spot and present value; for the commodity option a spot price and a discount curve).
The forward and NDF classes share the product with its wrapper while the core classes copy it, so the
product is dropped before the metrics are read. Every metric list (valuation, risk, attribution, carry)
and the cash flows must agree record by record: metric, value, currency, bucket, provenance and leg.
Product terms are drawn at random: pairs, strikes around the spot, notionals of either sign, expiries
and deliveries from a week to five years.
"""
import datetime
import gc
import json
import math
import os

import kez
from conftest import cases
from xcheck import Mismatches

REF = datetime.date(2025, 1, 15)
CAL = kez.MCalendar()
PAIRS = [("USD", "CNY", 7.10, 10000.0), ("EUR", "USD", 1.08, 10000.0), ("USD", "JPY", 150.0, 100.0)]
DEFINITION = os.path.join(os.path.dirname(__file__), "..", "..", "data", "structured_products", "european.yaml")


def iso(days=0):
    return (REF + datetime.timedelta(days=days)).isoformat()


def flat(rate):
    pillars = json.dumps([iso(d) for d in (30, 365, 730, 1825, 3650)])
    return kez.MYieldCurve(iso(), pillars, json.dumps([rate] * 5), 366, 1, 2)


def rows(records):
    def number(x):
        return "nan" if isinstance(x, float) and math.isnan(x) else x
    return [(r.metric_name, number(r.value), r.currency, r.bucket_spec.toId(), r.provenance, r.leg,
             r.risk_factor_id) for r in records]


def lists(adapter):
    return {"valuation": rows(adapter.calculateValuationMetrics()), "risk": rows(adapter.calculateRiskMetrics()),
            "attribution": rows(adapter.calculateAttributionMetrics()), "carry": rows(adapter.calculateCarryMetrics()),
            "cash flows": [[(f.payment_date, f.amount, f.currency, f.flow_type) for f in leg]
                           for leg in adapter.calculateCashflows()]}


def compare(m, case, facade, core):
    got, expected = lists(facade), lists(core)
    for name in expected:
        m.equal(case, name, got[name], expected[name])


def draw_pair(rng):
    base, term, spot, factor = rng.choice(PAIRS)
    return base, term, spot, factor, rng.randrange(7, 1826)


def feed(adapter, points, discount, spot, pv):
    adapter.setDiscountCurve(discount)
    adapter.setForwardPointsCurve(points)
    adapter.setPreviousState(spot, pv)
    return adapter


def test_forward_swap_and_ndf_lists_equal_the_core_classes(rng):
    m = Mismatches("FX forward and NDF classes against the core adapters")
    for _ in range(cases(25)):
        base, term, spot, factor, days = draw_pair(rng)
        level = rng.uniform(-0.05, 0.05) * spot * factor
        points = kez.MFXForwardPointsCurve(iso(), json.dumps(["1M", "6M", "1Y", "2Y", "5Y"]), json.dumps([level] * 5),
                                           spot, 2, CAL.getHandler(), base + "/" + term, factor)
        discount = flat(rng.uniform(-0.01, 0.08))
        strike = spot * math.exp(rng.uniform(-0.05, 0.05))
        notional = rng.choice([1e6, -2.5e6])
        kind = rng.choice(["outright", "swap", "ndf"])
        ids = (base + term, f"T{rng.randrange(1000)}", rng.choice(["", "BOOK"]))
        if kind == "outright":
            def make():
                return kez.MFXForwardOutright(strike, notional, iso(), iso(2), iso(days), base + "/" + term)
            cls, core = kez.MFXForwardSwapAdapter, kez.FXForwardSwapAdapter
        elif kind == "swap":
            near = rng.randrange(3, days)

            def make():
                return kez.MFXSwap(spot, level, 0.0, 0.0, iso(), iso(near), iso(days), rng_sign, abs(notional),
                                   CAL.getHandler(), 0, 0.0, 0.0, base + term, level / 3.0)
            rng_sign = rng.choice([1, -1])
            cls, core = kez.MFXForwardSwapAdapter, kez.FXForwardSwapAdapter
        else:
            def make():
                return kez.MFXNDF(iso(), iso(days - 2), iso(days), strike, abs(notional), notional > 0,
                                  base + "/" + term, rng_settle)
            rng_settle = rng.choice(["USD", ""])
            cls, core = kez.MFXNDFAdapter, kez.FXNDFAdapter
        previous = (spot * math.exp(rng.uniform(-0.02, 0.02)), rng.uniform(-1e4, 1e4))
        facade = feed(cls(make(), *ids), points, discount, *previous)
        gc.collect()
        reference = feed(core(make(), *ids), points, discount, *previous)
        compare(m, dict(kind=kind, pair=base + term, days=days, strike=strike, notional=notional), facade, reference)
    m.check()


def fx_option(rng, kind, spot, days):
    expiry = iso(days)
    strike = spot * math.exp(rng.uniform(-0.2, 0.2))
    vol, rd, rf = rng.uniform(0.03, 0.4), rng.uniform(-0.01, 0.06), rng.uniform(-0.01, 0.06)
    buy = rng.choice([1, -1])
    if kind == "vanilla":
        return kez.MVanillaOption(rng.choice([0, 1]), iso(), spot, expiry, expiry, strike, rd, rf, vol, iso(), 1, 0,
                                  1, buy, 1e6, 10000, 0.0, CAL.getHandler())
    if kind == "digital":
        return kez.MDigitalOption(iso(), rng.choice([1, 3]), buy, spot, strike, vol, expiry, expiry, rd, rf, iso(),
                                  2.5e5, CAL.getHandler(), 1, 1, 0, 0, 0)
    if kind == "double digital":
        return kez.MDoubleDigitalOption(iso(), iso(), expiry, expiry, spot * 0.9, spot * 1.1, 0, buy, spot, vol, rd,
                                        rf)
    return kez.MVanillaBarriers(0, 3, iso(), spot, 1, expiry, expiry, spot * 0.98, spot * 0.95, rd, rf, vol, 1e6, 0.0,
                                1, 0, 0.0, 0.0, 0.0, 0.5826, True, CAL.getHandler(), 1, iso(), 1000)


def test_option_lists_equal_the_core_classes(rng):
    m = Mismatches("FX, equity and commodity option classes against the core adapters")
    for _ in range(cases(25)):
        base, term, spot, _, days = draw_pair(rng)
        kind = rng.choice(["vanilla", "digital", "double digital", "barriers"])
        product = fx_option(rng, kind, spot, days)
        ids = (base + term, f"T{rng.randrange(1000)}", rng.choice(["", "BOOK"]))
        case = dict(kind=kind, pair=base + term, days=days)
        compare(m, case, kez.MFXOptionsAdapter(product, *ids), kez.FXOptionsAdapter(product.getHandler(), *ids))

        vanilla = fx_option(rng, "vanilla", 100.0 * math.exp(rng.uniform(-1, 1)), days)
        compare(m, dict(case, kind="equity"), kez.MEquityOptionAdapter(vanilla, "000300.SH", *ids),
                kez.EquityOptionAdapter(vanilla.getHandler(), "000300.SH", *ids))
        commodity = kez.MCommodityOptionAdapter(vanilla, "CU", *ids)
        reference = kez.CommodityOptionAdapter(vanilla.getHandler(), "CU", *ids)
        price = vanilla.GetSpot() * math.exp(rng.uniform(-0.1, 0.1))
        curve = flat(rng.uniform(-0.01, 0.06))
        for adapter in (commodity, reference):
            adapter.setSpotPrice(price)
            adapter.setDiscountCurve(curve)
        compare(m, dict(case, kind="commodity", price=price), commodity, reference)
    m.check()


def test_structured_lists_equal_the_core_class(rng):
    m = Mismatches("structured-product class against the core adapter")
    definition = kez.MStructuredDerivativeProductDef("EuropeanCall", DEFINITION)
    for _ in range(cases(6)):
        spot = 100.0 * math.exp(rng.uniform(-0.5, 0.5))
        days = rng.randrange(30, 1500)
        strike = spot * math.exp(rng.uniform(-0.3, 0.3))
        product = kez.MStructuredDerivativeProduct(definition, iso(), iso(), iso(days), iso(days), spot, 1.0,
                                                   rng.uniform(0.1, 0.4), 1, rng.uniform(0.0, 0.05), None, None,
                                                   rng.uniform(0.0, 0.03), 1, 2, -1, 1000,
                                                   json.dumps({"Strike": strike}))
        asset_class = rng.choice([1, 2, 3, 4])
        ids = ("SDP", f"T{rng.randrange(1000)}", rng.choice(["", "BOOK"]))
        compare(m, dict(spot=spot, strike=strike, days=days, asset_class=asset_class),
                kez.MStructuredDerivativeProductAdapter(product, asset_class, "U", *ids),
                kez.StructuredDerivativeProductAdapter(product, asset_class, "U", *ids))
    m.check()
