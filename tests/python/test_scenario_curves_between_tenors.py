"""PCA scenario curves between the key tenors: the unshocked scenario value of a swap that ends
between key tenors is its base value, EE one day out is at least that value (Jensen, zero-mean
shocks on an unaged swap), and a scenario is checked only at the dates the trade reads."""
import json
import re

import pytest

import kez

HOLIDAYS = "data/Holidays.txt"


@pytest.fixture(scope="module")
def eur():
    cal = kez.MCalendar('["EUR"]', HOLIDAYS, True)
    t, s = "2026-03-17", "2026-03-19"
    qs = kez.MCalibrationSet()
    qs.addData(kez.MDiroCurveData(2, 0, t, json.dumps(["1M", "3M", "6M", "12M"]),
                                  json.dumps([0.0205, 0.0210, 0.0214, 0.0220]), "", "", cal.getHandler()))
    qs.addData(kez.MVanillaSwapCurveData(2, t, s, json.dumps(["2Y", "3Y", "5Y", "7Y", "10Y", "12Y", "15Y"]),
                                         json.dumps([1] * 7),
                                         json.dumps([0.0222, 0.0230, 0.0246, 0.0260, 0.0272, 0.0285, 0.0293]),
                                         0, 0, "", "", cal.getHandler(), 2, False, 0))
    qs.addEnd()
    curve = kez.MSwapCurve(t, qs, 1, 2, 1)
    return {"cal": cal, "qs": qs, "curve": curve, "T": t, "S": s}


def _payer(m, tenor):
    c, cal, t, s = m["curve"], m["cal"], m["T"], m["S"]
    par = kez.MVanillaSwap(t, s, tenor, -1, kez.MRateConvention("ESTR"), 0.02, 40e6, c, c, c, cal).MarketParRate()
    sw = kez.MVanillaSwap(t, s, tenor, -1, kez.MRateConvention("ESTR"), par - 0.002, 40e6, c, c, c, cal)
    return sw, kez.CreateVanillaSwapAdapter(sw)


# 5Y ends on a key tenor; 7Y and 12Y between them (the old curve gave 439,398 and 475,843 for
# base values of about 515,800 and 823,150).
@pytest.mark.parametrize("tenor", ["5Y", "7Y", "12Y"])
def test_payer_between_key_tenors_keeps_its_base_value(eur, tenor):
    sw, ad = _payer(eur, tenor)
    flat = kez.PortfolioBondVaRCalculator().unshockedScenarioCurve(eur["curve"].getHandler())
    base = ad.calculatePriceWithCurve(eur["curve"].getHandler())
    assert ad.calculatePriceWithCurve(flat) == pytest.approx(base, rel=1e-10)
    ee = kez.SwapPFECalculator().calculateSwapEE(ad, eur["T"], "1D")
    # E[max(V, 0)] >= max(E[V], 0); one day of zero-mean shocks moves a 40m swap by far less than 1 %.
    assert ee >= 0.999 * base
    assert ee == pytest.approx(base, rel=0.01)


@pytest.fixture(scope="module")
def usd_low():
    usd = kez.MCalendar('["USD"]', HOLIDAYS, True)
    r, s = "2025-06-11", "2025-06-13"
    cs = kez.MCalibrationSet()
    cs.addData(kez.MDiroCurveData(2, 0, r, '["3M","6M"]', json.dumps([0.0040, 0.0042]), "", "", usd.getHandler()))
    cs.addData(kez.MVanillaSwapCurveData(1, r, s, json.dumps(["2027-06-14", "2030-06-13", "2035-06-13", "2045-06-13"]),
                                         "[1,1,1,1]", json.dumps([0.0048, 0.0060, 0.0075, 0.0090]), 1, 0, "", "",
                                         usd.getHandler(), 2, False, 0))
    cs.addEnd()
    c = kez.MSwapCurve(r, cs, 1, 2, 1)
    sw = kez.MVanillaSwap(r, s, "5Y", 1, kez.MRateConvention("SOFR"), 0.0070, 10_000_000, c, c, c, usd)
    return {"usd": usd, "cs": cs, "curve": c, "swap": sw, "adapter": kez.CreateVanillaSwapAdapter(sw), "R": r}


# The 3Y horizon raised on the 30-year key tenor's pillar (2055), which the 5-year swap never reads.
@pytest.mark.parametrize("horizon", ["1Y", "2Y", "3Y", "5Y"])
def test_low_rate_receiver_is_valued_past_two_years(usd_low, horizon):
    ee = kez.SwapPFECalculator().calculateSwapEE(usd_low["adapter"], usd_low["R"], horizon)
    assert ee == ee and 0.0 < ee < 1e6


def _flat_swap_curve(ref, spot, rate, cal):
    qs = kez.MCalibrationSet()
    qs.addData(kez.MDiroCurveData(2, 0, ref, json.dumps(["3M", "6M"]), json.dumps([rate, rate]), "", "",
                                  cal.getHandler()))
    tenors = ["1Y", "2Y", "3Y", "5Y", "10Y", "20Y", "30Y", "40Y"]
    qs.addData(kez.MVanillaSwapCurveData(2, ref, spot, json.dumps(tenors), json.dumps([1] * len(tenors)),
                                         json.dumps([rate] * len(tenors)), 0, 0, "", "", cal.getHandler(), 2, False,
                                         0))
    qs.addEnd()
    return kez.MSwapCurve(ref, qs, 1, 2, 1)


def test_a_read_date_without_a_positive_factor_names_scenario_and_date():
    # A flat -3 % curve and a 10-year swap starting 29 years out: the simple rate at its late dates is
    # near -1.8 % a year over 39 years, so a long-end shock of a few percent leaves no positive factor
    # (1 / DF + s * d / 360 <= 0) in some scenarios; the error names the scenario and the date.
    cal = kez.MCalendar('["EUR"]', HOLIDAYS, True)
    ref, spot = "2025-01-15", "2025-01-17"
    c = _flat_swap_curve(ref, spot, -0.03, cal)
    sw = kez.MVanillaSwap(ref, "2054-01-19", "2064-01-19", -1, kez.MRateConvention("ESTR"), cal, -0.03, 1e6, c, c, c)
    ad = kez.CreateVanillaSwapAdapter(sw)
    with pytest.raises(Exception) as err:
        kez.SwapPFECalculator().calculateSwapEE(ad, ref, "10Y")
    text = str(err.value)
    assert re.search(r"Swap scenario \d+: .*\d{4}-\d{2}-\d{2}", text), text


def test_credit_records_keep_every_configured_horizon():
    # A flat -2 % curve and a 5-year payer: the horizons past 1M used to drop out of the list.
    cal = kez.MCalendar('["EUR"]', HOLIDAYS, True)
    ref, spot = "2025-08-13", "2025-08-15"
    c = _flat_swap_curve(ref, spot, -0.02, cal)
    sw = kez.MVanillaSwap(ref, spot, "5Y", -1, kez.MRateConvention("ESTR"), -0.021, 1e7, c, c, c, cal)
    cc = kez.MCreditCurve(ref, json.dumps({"1Y": 0.01, "3Y": 0.012, "5Y": 0.014}), c.getHandler(), 0.4, 3, 2,
                          cal.getHandler(), 1, 1)
    a = kez.VanillaSwapAdapter(sw)
    a._keep = (c, cc, sw)
    a.setPFECalculator(kez.SwapPFECalculator())
    a.SetCreditCurve(cc)
    recs = a.calculateCreditRiskMetrics()
    names = [r.metric_name for r in recs]
    for name in ("EE", "PFE"):
        got = [r for r in recs if r.metric_name == name]
        assert [r.bucket_spec.bucket_value for r in got] == ["1M", "3M", "6M", "1Y"], names
        for r in got:
            ok = r.value == r.value and r.provenance == kez.MetricProvenance_NORMAL
            flagged = r.value != r.value and r.provenance == kez.MetricProvenance_ERROR_FALLBACK and r.provenance_detail
            assert ok or flagged, (r.bucket_spec.bucket_value, r.value, r.provenance)


@pytest.mark.parametrize("tenors", [[1.0, 1.0, 5.0], [5.0, 1.0], [1.0, float("nan")], [1.0, float("inf")]])
def test_key_tenors_that_do_not_increase_are_refused(eur, tenors):
    config = kez.PortfolioVaRConfig()
    config.num_components = 1
    config.key_tenors = tenors
    config.pc_vectors = [[0.4] * len(tenors)]
    config.pc_volatilities = [0.01]
    config.num_simulations = 50
    bond = kez.BondAdapter(kez.MFixedRateBond(kez.MCalendar(), eur["T"], "2031-06-15", 1, 0.04, 1), "B")
    bond.setValuationCurve(eur["curve"])
    with pytest.raises(ValueError, match="key_tenors"):
        kez.PortfolioBondVaRCalculator(config).calculatePortfolioVaR([bond], eur["T"], "1D")


def test_a_scenario_curve_is_not_stored_as_a_curve_it_is_not(eur):
    # Written out, its pillar members would hold none of the move and read back as another curve.
    flat = kez.MYieldCurve(kez.PortfolioBondVaRCalculator().unshockedScenarioCurve(eur["curve"].getHandler()))
    with pytest.raises(Exception, match="scenario curve"):
        flat.toJson()


@pytest.mark.parametrize("route", ["swap EE", "bond VaR", "bond PFE", "book VaR", "scenario curve"])
def test_a_horizon_before_the_valuation_date_is_bad_input(eur, route):
    t = eur["T"]
    _, swap = _payer(eur, "5Y")
    bond = kez.BondAdapter(kez.MFixedRateBond(kez.MCalendar(), t, "2031-06-15", 1, 0.04, 1), "B")
    bond.setValuationCurve(eur["curve"])
    run = {"swap EE": lambda: kez.SwapPFECalculator().calculateSwapEE(swap, t, "-1M"),
           "bond VaR": lambda: kez.BondVaRCalculator().calculateBondVaR(bond, t, "-10D"),
           "bond PFE": lambda: kez.BondPFECalculator().calculateBondPFE(bond, t, "-1M"),
           "book VaR": lambda: kez.PortfolioBondVaRCalculator().calculatePortfolioVaR([bond], t, "-1D"),
           "scenario curve": lambda: kez.BondVaRCalculator().generateYieldCurveScenarioPublic(
               eur["curve"].getHandler(), t, "2026-03-01", 1)}[route]
    with pytest.raises(ValueError, match="before valuation date"):
        run()
