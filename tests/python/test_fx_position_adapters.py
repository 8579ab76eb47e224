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
