"""The Python faces of the vanilla and cross-currency swap adapters and their exposure calculators:
construction from handles, the key-rate switch, records and the errors of bad input. Figures are
checked in the C++ suite and the cross-checks."""
import json

import pytest

import kez

REF = "2025-01-15"
TENORS = ["3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"]


def _swap(rate=0.025, coupon=0.01):
    calendar = kez.MCalendar("", "SWA", json.dumps([]))
    curve = kez.MYieldCurve(REF, json.dumps(TENORS), json.dumps([rate] * 7), 2, calendar, 0, "")
    c, e = calendar.getHandler(), curve.getHandler()
    swap = kez.MVanillaSwap(REF, REF, "2030-01-15", REF, -1, 1e6, coupon, 0.0, c, e, 1, 0, 2, 1, 0, 2, 2, 0, 0,
                            2, 0, 0, 2, "6M", 0, e, e, c, True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0,
                            "", "", "", "", "", "", False, False, True, True, True, False, False, True, True, True,
                            0, 0, False, 366, False, 366, 0)
    return swap, curve, calendar


def _by(records, metric, label=None):
    return [r for r in records if r.metric_ == metric and (label is None or r.bucket_spec.bucket_value == label)]


def test_vanilla_adapter_records_and_key_rate_switch():
    swap, curve, _ = _swap()
    adapter = kez.VanillaSwapAdapter(swap, "IRS1", "T1", "BOOK")
    del swap  # the adapter keeps its own copy
    values = adapter.calculateValuationMetrics()
    assert values[0].metric_ == kez.Metric_NPV
    assert values[0].value == pytest.approx(66018.29, abs=0.05)
    assert adapter.getProductType() == kez.ProductType_IRS
    assert adapter.getAssetID() == "T1"
    assert adapter.getCurrency() == "CNY"
    assert not _by(adapter.calculateRiskMetrics(), kez.Metric_KRD)
    kez.cvar.VanillaSwapAdapter_krd_calculation_enabled_ = True
    try:
        krd = _by(adapter.calculateRiskMetrics(), kez.Metric_KRD)
        assert [r.bucket_spec.bucket_value for r in krd] == ["1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "15Y", "20Y",
                                                              "30Y"]
        assert all(r.unit_raw == "currency per 1bp" for r in krd)
    finally:
        kez.cvar.VanillaSwapAdapter_krd_calculation_enabled_ = False
    assert adapter.calculatePriceWithCurve(curve) == pytest.approx(values[0].value, rel=1e-12)
    with pytest.raises(ValueError, match="curve"):
        adapter.calculatePriceWithCurve(None)
    grid = list(adapter.getCVATimeGrid(REF))
    assert grid == sorted(set(grid)) and grid[-1] == "2030-01-15"


def test_calculators_from_python():
    swap, curve, _ = _swap()
    adapter = kez.VanillaSwapAdapter(swap)
    calc = kez.SwapPFECalculator(kez.SwapPFECalculator().getConfig())
    assert isinstance(calc.getConfig(), kez.SwapPFEConfig)
    adapter.setPFECalculator(calc)
    del calc
    risk = adapter.calculateRiskMetrics()
    var = _by(risk, kez.Metric_VAR)
    assert [r.bucket_spec.bucket_value for r in var] == ["1M", "3M", "6M", "1Y"]
    assert all(r.value > 0 and r.provenance == kez.MetricProvenance_NORMAL for r in var)
    calc = kez.SwapPFECalculator()
    profile = calc.calculateSwapEECurve(adapter, REF)
    assert set(profile) == {"1M", "3M", "6M", "1Y"}
    assert calc.calculateSwapCVA(adapter, REF, None, 0.4) == 0.0
    assert calc.calculateSwapCVAWithPDLGD(adapter, REF, ["2026-01-15"], [0.01, 0.02], 0.6) == 0.0


def test_exposure_of_a_horizon_from_one_call():
    # The one call's EE, PFE and VaR are those of the three calls on the same scenarios, to the bit.
    adapter = kez.VanillaSwapAdapter(_swap()[0])
    calc = kez.SwapPFECalculator()
    for horizon, confidence in (("3M", float("nan")), ("1Y", 0.99)):
        one = calc.calculateSwapExposure(adapter, REF, horizon, confidence)
        assert set(one) == {"EE", "PFE", "VaR"}
        assert one["EE"] == calc.calculateSwapEE(adapter, REF, horizon)
        assert one["PFE"] == calc.calculateSwapPFE(adapter, REF, horizon, confidence)
        assert one["VaR"] == calc.calculateSwapVaR(adapter, REF, horizon, confidence)
        assert one["PFE"] > one["EE"] > 0 and one["VaR"] > 0


@pytest.mark.parametrize("call, text", [
    (lambda: kez.VanillaSwapAdapter(None), "swap parameter is null"),
    (lambda: kez.SwapPFECalculator().calculateSwapVaR(kez.VanillaSwapAdapter(_swap()[0]), "bad", "1Y"),
     "valuation_date"),
    (lambda: kez.SwapPFECalculator().calculateSwapVaR(kez.VanillaSwapAdapter(_swap()[0]), REF, "1Q"), "horizon"),
    (lambda: kez.SwapPFECalculator().calculateSwapExposure(kez.VanillaSwapAdapter(_swap()[0]), REF, "1Y", 99.0),
     "confidence"),
    (lambda: kez.SwapPFECalculator().calculateSwapExposure(kez.VanillaSwapAdapter(_swap()[0]), "bad", "1Y"),
     "valuation_date"),
    (lambda: kez.SwapPFECalculator().calculateSwapVaR(kez.VanillaSwapAdapter(_swap()[0]), REF, "0D"),
     "Invalid horizon years"),
])
def test_bad_input_raises_naming_it(call, text):
    with pytest.raises(Exception, match=text):
        call()


def test_curve_handle_is_not_a_swap():
    _, curve, _ = _swap()
    with pytest.raises(Exception):
        kez.VanillaSwapAdapter(curve)


def test_rate_attribution_helpers():
    assert kez.safeDivide(5.0, -0.5) == -10.0
    assert kez.advanceByTenor("2024-08-31", "6M") == "2025-02-28"
    assert kez.advanceByTenor("2024-08-31", "1W") == "2024-09-07"
    with pytest.raises(Exception, match="1y"):
        kez.advanceByTenor("2024-08-31", "1y")


from test_basis_xccy import m, xccy  # noqa: E402,F401  (the cross-currency swap fixtures)


def test_xccy_adapter_shares_the_swap_and_keeps_it(m):
    swap = xccy(m)
    npv = swap.NPV(True)
    adapter = kez.XCurrencySwapAdapter(swap, "X1")
    del swap  # the adapter keeps the swap's wrapper alive
    values = adapter.calculateValuationMetrics()
    assert values[0].value == pytest.approx(npv, rel=1e-12)
    assert adapter.getProductType() == kez.ProductType_XCCY_IRS
    adapter.setProductTypeOverride(kez.ProductType_BASIS_SWAP)
    assert [r.description for r in adapter.calculateRiskMetrics() if r.metric_ == kez.Metric_DV01] == [
        "DV01 (Basis Swap PVBP)"]
    md = [r for r in adapter.calculateRiskMetrics() if r.metric_ == kez.Metric_EFFECTIVE_DURATION][0]
    assert md.provenance == kez.MetricProvenance_PLACEHOLDER
    rows = adapter.calculateCashflowSchedule()
    assert rows[0].leg == "BASE" and rows[len(rows) - 1].leg == "TERM"
    calc = kez.XCCYPFECalculator()
    assert calc.calculateXCCYEE(adapter, "2025-01-02", "3M") >= 0.0
    with pytest.raises(TypeError, match="XCurrencySwap object"):
        kez.XCurrencySwapAdapter(xccy(m).getHandler())


@pytest.mark.parametrize("ref, skipped", [("2025-01-15", None), ("2192-06-15", "10Y")])
def test_rate_level_average_says_which_tenors_it_left_out(ref, skipped):
    # The rate-level split averages the par-rate change at 1Y, 3Y, 5Y and 10Y; from 2192 the 10Y
    # date lies past the last date the library holds, so the average is of the other three.
    calendar = kez.MCalendar("", "SWA", json.dumps([]))
    tenors = ["3M", "6M", "1Y", "2Y", "5Y"]
    today = kez.MYieldCurve(ref, json.dumps(tenors), json.dumps([0.025] * 5), 2, calendar, 0, "")
    before = kez.MYieldCurve(ref, json.dumps(tenors), json.dumps([0.024] * 5), 2, calendar, 0, "")
    c, e = calendar.getHandler(), today.getHandler()
    end = ref.replace(ref[:4], str(int(ref[:4]) + 3), 1)
    swap = kez.MVanillaSwap(ref, ref, end, ref, -1, 1e6, 0.01, 0.0, c, e, 1, 0, 2, 1, 0, 2, 2, 0, 0,
                            2, 0, 0, 2, "6M", 0, e, e, c, True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0,
                            "", "", "", "", "", "", False, False, True, True, True, False, False, True, True, True,
                            0, 0, False, 366, False, 366, 0)
    adapter = kez.VanillaSwapAdapter(swap, "IRS1", "T1", "BOOK")
    adapter.SetPreviousCurve(before)
    level = [r for r in adapter.calculateAttributionMetrics()
             if r.metric_ == kez.Metric_RATE_LEVEL_EFFECT_PORTFOLIO and not r.bucket_spec.bucket_value]
    assert len(level) == 1 and level[0].value == level[0].value  # the figure stays
    if skipped is None:
        assert level[0].provenance == kez.MetricProvenance_NORMAL
    else:
        assert level[0].provenance == kez.MetricProvenance_DEGRADED
        assert skipped in level[0].provenance_detail and "out of bounds" in level[0].provenance_detail
