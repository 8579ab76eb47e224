"""The adapters the module factories build, against the same adapters built through the existing
Python adapter classes (which take the wrapper or its handle and construct the core adapter directly).

No peer library has these adapters; the independent path is the adapter class itself. For each
product, both adapters get the same product, identifiers and market, and their metric lists must
agree record by record: metric, value (NaN where the other is NaN), currency, bucket and provenance.
The equity and commodity future adapters have no Python class of their own and are left out here.
"""
import json
import math

import pytest

import kez

REF = "2025-01-15"
CALENDAR = kez.MCalendar()


def flat(rate):
    pillars = json.dumps(["2025-02-14", "2026-01-15", "2027-01-15"])
    return kez.MYieldCurve(REF, pillars, json.dumps([rate] * 3), 366, 1, 2)


def points():
    return kez.MFXForwardPointsCurve(REF, json.dumps(["365D"]), json.dumps([-1800.0]), 7.10, 2,
                                     CALENDAR.getHandler(), "USD/CNY", 10000.0)


def vanilla():
    return kez.MVanillaOption(0, "2025-01-02", 100.0, "2026-01-02", "2026-01-02", 105.0, 0.0, 0.0, 0.2, "2025-01-02",
                              1, 0, 1, 1, 100.0, 10000, 0.0, CALENDAR.getHandler())


def records(adapter):
    rows = []
    for method in ("calculateValuationMetrics", "calculateRiskMetrics"):
        for r in getattr(adapter, method)():
            rows.append((method, r.metric_name, r.value, r.currency, r.bucket_spec.toId(), r.provenance))
    return rows


def same(a, b):
    assert len(a) == len(b)
    for x, y in zip(a, b):
        assert x[:2] == y[:2] and x[3:] == y[3:], (x, y)
        assert (math.isnan(x[2]) and math.isnan(y[2])) or x[2] == y[2], (x, y)


def fx_market(adapter):
    adapter.setForwardPointsCurve(points())
    adapter.setDiscountCurve(flat(0.018))
    adapter.setFxRate(7.10)
    return adapter


CASES = {
    "fund": (lambda: kez.MFund("510300", 1, 1000, 1, REF, 1.25),
             lambda w: kez.CreateFundAdapter(kez.GetUnderlyingFund(w), "F1", "T1", "P1"),
             lambda w: kez.FundAdapter(w, "F1", "T1", "P1"), None),
    "equity spot": (lambda: kez.MEquitySpot("600000", 1000, 1, "2025-03-10", 10.0, 8.0),
                    lambda w: kez.CreateEquitySpotAdapter(w, "I1", "T1", "P1"),
                    lambda w: kez.EquitySpotAdapter(w, "I1", "T1", "P1"), None),
    "fx ndf": (lambda: kez.MFXNDF(REF, "2026-01-13", "2026-01-15", 7.1, 1e6, False, "USD/CNY", "USD"),
               lambda w: kez.CreateFXNDFAdapter(kez.GetUnderlyingFXNDF(w), "USDCNY", "T1"),
               lambda w: kez.FXNDFAdapter(w, "USDCNY", "T1"), fx_market),
    "fx forward": (lambda: kez.MFXForwardOutright(7.1, 1e6, REF, "2025-01-17", "2026-01-15", "USD/CNY"),
                   lambda w: kez.CreateFXForwardSwapAdapter(kez.GetUnderlyingFXForwardOutright(w), "USDCNY"),
                   lambda w: kez.FXForwardSwapAdapter(w, "USDCNY"), fx_market),
    "fx swap": (lambda: kez.MFXSwap(7.00, 350, 0, 0, REF, "2025-01-17", "2025-07-17", 1, 1e6, None, 0),
                lambda w: kez.CreateFXForwardSwapAdapter(kez.GetUnderlyingFXSwap(w), "USDCNY"),
                lambda w: kez.FXForwardSwapAdapter(w, "USDCNY"), fx_market),
    "fx option": (vanilla,
                  lambda w: kez.CreateFXOptionsAdapter(kez.GetUnderlyingVanillaOption(w), "I1", "T1", "P1"),
                  lambda w: kez.FXOptionsAdapter(w.getHandler(), "I1", "T1", "P1"), None),
    "equity option": (vanilla,
                      lambda w: kez.CreateEquityOptionAdapter(kez.GetUnderlyingVanillaOption(w), "000300", "I1"),
                      lambda w: kez.EquityOptionAdapter(w, "000300", "I1"), None),
    "commodity option": (vanilla,
                         lambda w: kez.CreateCommodityOptionAdapter(kez.GetUnderlyingVanillaOption(w), "CU", "I1"),
                         lambda w: kez.CommodityOptionAdapter(w, "CU", "I1"), None),
    "fixed-rate bond": (lambda: kez.MFixedRateBond("2025-01-15", "2030-01-15", 1, 0.03, 3, "2025-01-15", 100.0, 1),
                        lambda w: kez.CreateBondAdapter(kez.GetUnderlyingFixedRateBond(w), "B1", "T1"),
                        lambda w: kez.BondAdapter(w.getHandler(), "B1", "T1"), None),
}


@pytest.mark.parametrize("case", sorted(CASES))
def test_factory_adapter_gives_the_class_adapters_records(case):
    make, by_factory, by_class, market = CASES[case]
    wrapper = make()
    a, b = by_factory(wrapper), by_class(wrapper)
    if market is not None:
        market(a)
        market(b)
    assert (a.getInstrumentId(), a.getTradeId()) == (b.getInstrumentId(), b.getTradeId())
    same(records(a), records(b))
