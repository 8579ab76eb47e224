"""Vanilla swap, swap exposure, CDS and FX adapter rules on the figures a new user meets: the
record currency, a missing scenario curve, the swap's direction, accrued interest on the start
date, key-rate buckets that add up to the parallel DV01, no silent key-rate durations, the
empty tenor, CVA and recovery checks, the confidence rule, the CDS notional and jump-to-default,
the NDF spot and unknown currency pairs.

Reference values are hand sums or the library's own figure of another, already checked route
(the parallel DV01 record, the PV on an explicit notional), never the figure under test.
"""
import json
import math
import os

import pytest

import kez

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
T, S = "2025-02-12", "2025-02-14"
TEN = ["3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"]
NAN = float("nan")


@pytest.fixture(scope="module")
def market():
    usd = kez.MCalendar('["USD"]', os.path.join(ROOT, "data", "Holidays.txt"), True)
    dep = kez.MDiroCurveData(2, 0, T, '["1M","3M","6M"]', "[0.0421,0.0419,0.0415]", "", "", usd.getHandler())
    sw = kez.MVanillaSwapCurveData(1, T, S, json.dumps(["2027-02-16", "2028-02-14", "2030-02-14", "2032-02-17",
                                                        "2035-02-14"]),
                                   json.dumps([1] * 5), "[0.0392,0.0387,0.0384,0.0389,0.0397]", 1, 0, "", "",
                                   usd.getHandler(), 2, False, 0)
    cs = kez.MCalibrationSet()
    cs.addData(dep)
    cs.addData(sw)
    cs.addEnd()
    curve_a = kez.MSwapCurve(T, cs, 1, 2, 1)
    cal = kez.MCalendar("", "SWA", "[]")
    curve_b = kez.MYieldCurve(T, json.dumps(TEN), json.dumps([0.031, 0.032, 0.033, 0.034, 0.036, 0.038, 0.039]), 2,
                              cal, 0, "")
    m = {"usd": usd, "A": curve_a, "cal": cal, "B": curve_b, "keep": [dep, sw, cs]}
    m["swapA"] = lambda d: kez.MVanillaSwap(T, S, "6Y", d, kez.MRateConvention("SOFR"), 0.0386, 8e6, curve_a,
                                            curve_a, curve_a, usd)
    c, e = cal.getHandler(), curve_b.getHandler()
    m["swB"] = kez.MVanillaSwap(T, T, "2032-02-12", T, -1, 4e6, 0.0345, 0.0, c, e, 1, 0, 2, 1, 0, 2, 2, 0, 0, 2, 0,
                                0, 2, "6M", 0, e, e, c, True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0, "",
                                "", "", "", "", "", False, False, True, True, True, False, False, True, True, True,
                                0, 0, False, 366, False, 366, 0)
    m["credit"] = kez.MCreditCurve(T, '{"1Y":70,"2Y":85,"3Y":100,"5Y":120}', curve_a.getHandler(), 0.4, 3, 2,
                                   usd.getHandler(), 1, 1)
    return m


@pytest.fixture
def krd_on():
    kez.VanillaSwapAdapter.setKrdCalculationEnabled(True)
    yield
    kez.VanillaSwapAdapter.setKrdCalculationEnabled(False)


# ---------------------------------------------------------------- vanilla swap adapter

@pytest.mark.parametrize("which,expected", [("A", "USD"), ("B", "CNY")])
def test_record_currency_comes_from_the_swap(market, which, expected):
    # A SOFR swap on the USD calendar reports USD; a swap whose calendar names no currency keeps CNY.
    swap = market["swapA"](1) if which == "A" else market["swB"]
    adapter = kez.CreateVanillaSwapAdapter(swap)
    assert adapter.getCurrency() == expected
    assert {r.currency for r in adapter.calculateValuationMetrics()} == {expected}
    adapter.setTradeCurrency("EUR")
    assert adapter.getCurrency() == "EUR"


def _day_files(root):
    days = ["2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07", "2025-03-10"]
    for i, d in enumerate(days):
        q = {"curve_id": "USD_SWAP", "SettlementDate": d, "DayCounter": "Act365Fixed", "CalibrationSet": {
            "DiroCurveData": {"Tenors": ["1M", "3M", "6M"], "Yields": [4.20 + 0.03 * (i % 2), 4.18, 4.12]},
            "VanillaSwapCurveData": {"Tenors": ["2Y", "5Y", "10Y"],
                                     "Yields": [3.90 + 0.05 * (i % 3), 3.81 - 0.04 * (i % 2), 3.95]}}}
        with open(os.path.join(root, f"KEZ_MARKET_DATA_{d.replace('-', '')}.json"), "w") as f:
            json.dump({"valuation_date": d, "SwapCurve": [q]}, f)
    return days


def test_trade_var_uses_the_swaps_currency_curve_and_names_a_missing_one(market, tmp_path):
    days = _day_files(str(tmp_path))
    mm = kez.MRawMarketManager(str(tmp_path))
    mc = mm.getSwapCurve("USD_SWAP", days[-1])
    s4 = kez.MVanillaSwap(days[-1], days[-1], "4Y", -1, kez.MRateConvention("SOFR"), 0.038, 6e6, mc, mc, mc,
                          market["usd"])
    own = kez.CreateVanillaSwapAdapter(s4)
    v = kez.MTradeHistoricalVaR(mm)
    v.setCalendarCode("USD")
    r = v.calculateWithDate(own, days[-1])
    assert own.getCurrency() == "USD" and r.error == "" and r.var_99_1d > 0.0
    # The same swap told it is CNY finds no CNY_SWAP curve: an error naming it, never a VaR of 0.
    cny = kez.CreateVanillaSwapAdapter(s4)
    cny.setTradeCurrency("CNY")
    try:
        failed = v.calculateWithDate(cny, days[-1])
    except RuntimeError as e:
        assert "CNY_SWAP" in str(e)
    else:
        assert "CNY_SWAP" in failed.error
        assert not (failed.var_99_1d == 0.0 and failed.error == "")


@pytest.mark.parametrize("direction", [0, 7, 2, -2])
def test_direction_other_than_pay_or_receive_raises(market, direction):
    with pytest.raises(ValueError, match="direction"):
        market["swapA"](direction)


def test_pay_and_receive_are_opposite(market):
    assert market["swapA"](1).NPV() == pytest.approx(-market["swapA"](-1).NPV(), rel=1e-12)


def test_accrued_interest_on_the_start_date_is_zero(market):
    a = kez.VanillaSwapAdapter(market["swB"])
    accrued = [r for r in a.calculateValuationMetrics() if r.metric_ == kez.Metric_ACCRUED_INTEREST]
    assert len(accrued) == 1
    assert accrued[0].value == 0.0 and accrued[0].provenance == kez.MetricProvenance_NORMAL


def _parallel_dv01(adapter):
    return next(r.value for r in adapter.calculateRiskMetrics()
                if r.metric_ == kez.Metric_DV01 and r.bucket_spec.bucket_value == "DV01")


@pytest.mark.parametrize("tenors,tol", [
    (None, 1e-6),  # the default list: 3Y, 7Y, 15Y, 20Y are not pillars of curve B
    (TEN, 1e-6),   # the pillars alone
    (["1Y", "4Y", "6Y", "7Y", "12Y"], 1e-6),
    (["1Y", "3Y", "7Y", "40Y", "50Y"], 1e-6),  # keys beyond the last pillar
])
def test_key_rate_dv01s_add_up_to_the_parallel_dv01(market, krd_on, tenors, tol):
    # Before: the default list summed to -5,015.27 against a parallel DV01 of -2,588.71; then, with
    # the keys on one grid, to -2,584.07 (0.18 % short), as a node between pillars moved its
    # continuous rate by 1bp while the record's parallel curve, interpolating simple rates between
    # the shifted pillars, moves it by up to 0.3 % more there. Now the keys share out the record's
    # own parallel move, node by node, so the sum is the record up to the third order in the bump.
    a = kez.VanillaSwapAdapter(market["swB"])
    if tenors:
        a.setKrdTenors(tenors)
    keys = a.calculateKRDMetrics()
    assert keys and all(math.isfinite(r.value) and r.provenance == kez.MetricProvenance_NORMAL for r in keys)
    assert all(r.unit() == "currency per 1bp" for r in keys)
    assert sum(r.value for r in keys) == pytest.approx(_parallel_dv01(a), rel=tol)


def test_generic_key_rate_durations_of_a_swap_flag_every_tenor(market):
    a = kez.VanillaSwapAdapter(market["swB"])
    out = a.calculateKeyRateDurationMetrics()
    assert [r.bucket_spec.bucket_value for r in out] == list(a.getDefaultKrdTenors())
    for r in out:
        assert math.isnan(r.value)
        assert r.provenance == kez.MetricProvenance_ERROR_FALLBACK
        assert "base value" in r.provenance_detail


@pytest.mark.parametrize("tenor", ["", "2q", "1y"])
def test_unreadable_tenors_raise_naming_them(tenor):
    with pytest.raises(ValueError, match=f"'{tenor}'"):
        kez.advanceByTenor("2025-02-12", tenor)


# ---------------------------------------------------------------- exposure and CVA

def test_cva_without_a_calculator_simulates_with_the_default_one(market):
    m = kez.MVanillaSwapAdapter(market["swapA"](1))
    without = m.calculateCVA(market["credit"], 0.4)
    m.setPFECalculator(kez.SwapPFECalculator())
    assert without > 0.0
    assert without == pytest.approx(m.calculateCVA(market["credit"], 0.4), rel=1e-12)


@pytest.mark.parametrize("recovery", [NAN, 5.0, -0.1, float("inf")])
def test_cva_recovery_outside_the_unit_interval_raises(market, recovery):
    m = kez.MVanillaSwapAdapter(market["swapA"](1))
    with pytest.raises(ValueError, match="recovery"):
        m.calculateCVA(market["credit"], recovery)


@pytest.mark.parametrize("rate", [NAN, float("inf"), -float("inf"), -0.1, 1.5])
@pytest.mark.parametrize("kind", ["core", "facade"])
def test_set_recovery_rate_refuses_what_is_no_recovery(market, rate, kind):
    swap = market["swapA"](1)
    adapter = kez.CreateVanillaSwapAdapter(swap) if kind == "core" else kez.MVanillaSwapAdapter(swap)
    with pytest.raises(ValueError, match="recovery rate"):
        adapter.SetRecoveryRate(rate)
    adapter.SetRecoveryRate(1.0)
    adapter.SetRecoveryRate(0.0)


@pytest.mark.parametrize("confidence", [99.0, 0.0, -1.0, 1.5, float("inf")])
def test_pfe_confidence_outside_the_rule_raises(market, confidence):
    core = kez.CreateVanillaSwapAdapter(market["swapA"](1))
    with pytest.raises(ValueError, match="confidence"):
        kez.SwapPFECalculator().calculateSwapPFE(core, T, "1Y", confidence)


def test_pfe_confidence_levels_order_and_nan_takes_the_configured(market):
    core = kez.CreateVanillaSwapAdapter(market["swapA"](1))
    calc = kez.SwapPFECalculator()
    p95, p99, p100 = (calc.calculateSwapPFE(core, T, "1Y", c) for c in (0.95, 0.99, 1.0))
    assert p95 < p99 < p100
    assert calc.calculateSwapPFE(core, T, "1Y") == p95
    assert calc.calculateSwapPFE(core, T, "1Y", NAN) == p95


# ---------------------------------------------------------------- CDS

@pytest.fixture(scope="module")
def cds_market(market):
    yc = kez.MYieldCurve(T, json.dumps(["%d-02-12" % (2025 + k) for k in range(1, 16)]), json.dumps([0.037] * 15),
                         366, 1, 2)
    cc = kez.MCreditCurve(T, '{"1Y":90,"2Y":105,"3Y":115,"5Y":135}', yc.getHandler(), 0.4, 3, 2,
                          market["usd"].getHandler(), 1, 1)

    def adapter(notional, set_notional=None):
        cds = kez.MCreditDefaultSwap(notional, T, "2030-06-20", T, 0.012, 0.4, market["usd"].getHandler(), 0, 1, "X")
        a = kez.CdsAdapter(cds, "C", "T")
        a.setCreditCurve(cc)
        a.setYieldCurve(yc.getHandler())
        a.setCurrency("USD")
        if set_notional is not None:
            a.setNotional(set_notional)
        a._keep = cds
        return a
    return adapter


def _value(records, metric, bucket=""):
    return next(r for r in records if r.metric_ == metric and r.bucket_spec.bucket_value == bucket)


def test_cds_takes_the_products_notional(cds_market):
    own = _value(cds_market(2.5e7).calculateValuationMetrics(), kez.Metric_PV)
    explicit = _value(cds_market(2.5e7, 2.5e7).calculateValuationMetrics(), kez.Metric_PV)
    assert own.value == explicit.value and abs(own.value) > 1e4  # before: 0.0
    assert _value(cds_market(2.5e7, -1e7).calculateValuationMetrics(), kez.Metric_PV).value == \
        pytest.approx(-explicit.value * 1e7 / 2.5e7, rel=1e-12)


def test_cds_without_any_notional_gives_flagged_nan(cds_market):
    a = cds_market(0.0)
    for r in list(a.calculateValuationMetrics()) + list(a.calculateRiskMetrics()):
        if r.metric_ in (kez.Metric_RPV01, kez.Metric_COST_BASIS, kez.Metric_ACCRUED_INTEREST):
            continue
        assert math.isnan(r.value), r.description
        assert r.provenance == kez.MetricProvenance_ERROR_FALLBACK and "notional" in r.provenance_detail


def test_cds_key_rate_dv01s_add_up_and_carry_the_bp_unit(cds_market):
    risk = cds_market(2.5e7).calculateRiskMetrics()
    dv01s = [r for r in risk if r.metric_ == kez.Metric_DV01]
    parallel = _value(dv01s, kez.Metric_DV01).value
    keys = [r for r in dv01s if r.bucket_spec.bucket_value]
    assert [r.bucket_spec.bucket_value for r in keys] == ["0.5Y", "1Y", "3Y", "5Y", "10Y"]
    # Before: -314.93 against -90.26, the 5Y bucket -29.32 and each other bucket about the parallel.
    assert sum(r.value for r in keys) == pytest.approx(parallel, rel=1e-9)
    assert all(int(r.unit_code) == kez.UnitCode_CCY_PER_BP for r in dv01s)
    # The 5.35-year swap's long flows go to the 5Y and 10Y keys; a rise of rates costs this buyer
    # there (a DV01 is the value lost on a rise).
    assert _value(keys, kez.Metric_DV01, "5Y").value > 0.0 and _value(keys, kez.Metric_DV01, "10Y").value > 0.0


@pytest.mark.parametrize("notional", [2.5e7, -1e7])
def test_cds_jump_to_default_is_an_amount(cds_market, notional):
    a = cds_market(notional)
    pv = _value(a.calculateValuationMetrics(), kez.Metric_PV).value
    credit = a.calculateCreditRiskMetrics()
    jtd = _value(credit, kez.Metric_JUMP_TO_DEFAULT)
    assert jtd.value == pytest.approx((1 - 0.4) * notional - pv, rel=1e-12)  # before: 0.0223, a hazard rate
    assert int(jtd.unit_code) == kez.UnitCode_CCY and jtd.currency == "USD"
    assert int(_value(credit, kez.Metric_DEFAULT_PROBABILITY).unit_code) == kez.UnitCode_PROB


# ---------------------------------------------------------------- FX

@pytest.mark.parametrize("rate", [-1.0, 0.0, float("inf"), NAN])
def test_ndf_spot_must_be_a_positive_number(rate):
    ndf = kez.MFXNDF("2025-04-08", "2026-01-08", "2026-01-12", 7.05, 3e6, True, "USD/CNY", "USD")
    adapter = kez.MFXNDFAdapter(ndf)
    with pytest.raises(ValueError, match="fx rate"):
        adapter.setFxRate(rate)
    adapter.setFxRate(7.2)


@pytest.mark.parametrize("pair", ["ABC/DEF", "USD/DEF", "ABC/CNY"])
def test_unknown_currency_pair_raises(pair):
    fwd = kez.MFXForwardOutright(1.3, 2e6, "2025-04-08", "2025-04-10", "2025-10-10", pair)
    with pytest.raises(ValueError, match="Ccy String does not exist"):
        kez.FXForwardSwapAdapter(fwd, pair.replace("/", "")).calculateRiskMetrics()
