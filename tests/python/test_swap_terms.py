"""Swap terms read as their names and help say: a convention's margin in basis points, zero-coupon
legs that pay their stated compounding, and the full form's default forward compounding.

References are hand sums on the curve's own discount factors and QuantLib's InterestRate
compounding (no figure here comes from the code under test)."""
import json
import math

import pytest
import QuantLib as ql

import kez

R, S = "2026-03-11", "2026-03-13"
CAL = kez.MCalendar()


def flat(z):
    return kez.MYieldCurve(R, json.dumps(["2026-04-11", "2056-03-11"]), json.dumps([z, z]), 366, 1, 2)


Y = flat(0.04)
H = Y.getHandler()


def DF(d):
    return Y.DiscountFactor(d.replace("/", "-"))


def J(o, f):
    return json.loads(getattr(o, f)())


def swap(conv, end, side, K, N, start=S):
    return kez.MVanillaSwap(R, start, end, side, conv.getHandler(), CAL.getHandler(), K, N, -1, -1, H, H, H)


def floating_annuity(sw):
    """sum of tau DF(pay) over the floating periods, the DFs read off the curve at the payment dates."""
    return sum(t * DF(d) for t, d in zip(J(sw, "FloatingLegAccrYearFrac"), J(sw, "FloatingLegPaymentDates")))


# A margin set in basis points moves every floating rate by bp / 10,000 and the value by that much
# times the floating annuity (the payer receives floating: side -1).
@pytest.mark.parametrize("name", ["SOFR", "ESTR", "SHIBOR3M"])
@pytest.mark.parametrize("bp", [-50.0, 25.0, 250.0])
def test_margin_is_read_in_basis_points(name, bp):
    plain = swap(kez.MRateConvention(name), "2031-03-13", -1, 0.04, 1e8)
    cv = kez.MRateConvention(name)
    cv.setMarginBps(bp)
    moved = swap(cv, "2031-03-13", -1, 0.04, 1e8)
    assert cv.margin() == bp and json.loads(cv.toStruct())["marginBps"] == f"{bp:.6f}"
    for a, b in zip(J(plain, "FloatingLegAccrRates"), J(moved, "FloatingLegAccrRates")):
        assert b - a == pytest.approx(bp / 1e4, abs=1e-12)
    assert moved.NPV() - plain.NPV() == pytest.approx(bp / 1e4 * 1e8 * floating_annuity(plain), abs=1e-4)


# The curve input reads the margin in bp too: a swap on the curve's own convention keeps its par rate
# whatever the margin (the curve takes it in).
def test_margin_on_a_curve_input_and_its_swap_agree():
    par = []
    for bp in (0.0, 10.0):
        cv = kez.MRateConvention("SOFR")
        cv.setMarginBps(bp)
        cs = kez.MCalibrationSet()
        cs.addData(kez.MVanillaSwapCurveData(R, cv, '["2028-03-13","2031-03-13"]', "[0.031,0.033]", "", "", CAL))
        cs.addEnd()
        c = kez.MSwapCurve(R, cs, 1, 2, 1)
        ch = c.getHandler()
        par.append(kez.MVanillaSwap(R, S, "2031-03-13", -1, cv.getHandler(), CAL.getHandler(), 0.03, 1e6, -1, -1,
                                    ch, ch, ch).MarketParRate())
    assert par[1] == pytest.approx(par[0], abs=1e-6)
    assert par[0] == pytest.approx(0.033, abs=1e-4)


ZC_CONTINUOUS = ["SONIA-ZC", "ESTR-ZC", "TONA-ZC", "SARON-ZC", "FDR001"]


def zc_figures(z, N):
    s, e = J(z, "FloatingLegAccrStartDates")[0], J(z, "FloatingLegAccrEndDates")[0]
    return s, e, J(z, "FixedLegAccrYearFrac")[0], J(z, "FloatingLegCFs")[0], J(z, "FixedLegCFs")[0]


# Zero-coupon legs: floating N (DF(s)/DF(e) - 1), fixed N e^(c t) - 1 as the conventions store it
# (continuous), (1 + c)^t - 1 after setFixedCompoundingFrequency(1) (QuantLib's annual compounding),
# c t when fixedCompounding is off.
@pytest.mark.parametrize("name", ZC_CONTINUOUS)
@pytest.mark.parametrize("setting, compounding", [
    (None, (ql.Continuous, ql.Annual)), ("annual", (ql.Compounded, ql.Annual)), ("simple", (ql.Simple, ql.Annual))])
@pytest.mark.parametrize("end", ["2031-03-13", "2036-03-13"])
def test_zero_coupon_legs_pay_their_compounding(name, setting, compounding, end):
    cv = kez.MRateConvention(name)
    if setting == "annual":
        cv.setFixedCompoundingFrequency(1)
    elif setting == "simple":
        cv.setFixedCompounding(False)
    N, K = 1e6, 0.04
    z = swap(cv, end, 1, K, N)
    s, e, t, flt, fix = zc_figures(z, N)
    assert -flt == pytest.approx(N * (DF(s) / DF(e) - 1.0), abs=1e-6)
    factor = ql.InterestRate(K, ql.Actual365Fixed(), *compounding).compoundFactor(t)
    assert fix == pytest.approx(N * (factor - 1.0), abs=1e-6)
    # The par rate pays the floating leg's growth in the same compounding.
    r = z.MarketParRate()
    par_factor = ql.InterestRate(r, ql.Actual365Fixed(), *compounding).compoundFactor(t)
    assert N * (par_factor - 1.0) * DF(J(z, "FixedLegPaymentDates")[0]) == pytest.approx(
        N * (DF(s) / DF(e) - 1.0) * DF(J(z, "FloatingLegPaymentDates")[0]), abs=1e-4)


def test_sonia_zc_figures_of_the_issue():
    z = swap(kez.MRateConvention("SONIA-ZC"), "2031-03-13", 1, 0.04, 1e6)
    s, e, t, _, _ = zc_figures(z, 1e6)
    assert z.NPV() == pytest.approx(109.56, abs=0.01)
    assert swap(kez.MRateConvention("SONIA-ZC"), "2031-03-13", 1, 0.03, 1e6).NPV() == pytest.approx(-48676.38, abs=0.01)
    assert z.MarketParRate() == pytest.approx(math.log(DF(s) / DF(e)) / t, abs=1e-12)


# Simple fixed legs keep N c t: the stored-simple zero-coupon conventions, and a coupon leg with a
# single period (an OIS of a year) whatever the compounding setting.
@pytest.mark.parametrize("name, end, flags", [
    ("SOFR-ZC", "2031-03-13", None), ("SHIBORON", "2031-03-13", None), ("ESTR", "2027-03-15", None),
    ("ESTR", "2027-03-15", (True, 366)), ("ESTR", "2031-03-13", (False, 1))])
def test_simple_fixed_legs_keep_n_c_tau(name, end, flags):
    cv = kez.MRateConvention(name)
    if flags:
        cv.setFixedCompounding(flags[0])
        cv.setFixedCompoundingFrequency(flags[1])
    z = swap(cv, end, 1, 0.04, 1e6)
    assert J(z, "FixedLegCFs")[0] == pytest.approx(1e6 * 0.04 * J(z, "FixedLegAccrYearFrac")[0], abs=1e-6)


def full_form(**kw):
    return kez.MVanillaSwap(R, S, "2031-03-13", S, 1, 1e8, 0.04, 0.0, CAL.getHandler(), H, 4, 2, 1, 4, 2, 1, 4, 2,
                            0, 4, 2, 0, 4, "3M", 2, H, H, CAL.getHandler(), True, 2, 1)


# The full form's defaults (forward compounding true, 366) pay the plain IBOR coupon: the simple
# forward over the index period, as QuantLib's IborCoupon, and the convention route's value.
def test_full_form_defaults_pay_the_plain_ibor_coupon():
    full = full_form()
    rs, re, tau = (J(full, k) for k in ("FloatingLegResetStartDates", "FloatingLegResetEndDates",
                                        "FloatingLegResetYearFrac"))
    for a, b, t, r in zip(rs, re, tau, J(full, "FloatingLegResetRates")):
        assert r == pytest.approx((DF(a) / DF(b) - 1.0) / t, abs=1e-12)
    assert J(full, "FloatingLegResetRates")[0] == pytest.approx(0.0396560, abs=1e-7)
    assert full.FloatingLegNPV() == pytest.approx(-18122952.10, abs=0.01)
    conv = swap(kez.MRateConvention("SHIBOR3M"), "2031-03-13", 1, 0.04, 1e8)
    assert full.NPV() == pytest.approx(conv.NPV(), abs=0.01)


# A compounding frequency that is no listed code is refused naming the argument, not stored.
@pytest.mark.parametrize("setter", ["setFixedCompoundingFrequency", "setFloatCompoundingFrequency",
                                    "setForwardRateCompoundingFrequency"])
@pytest.mark.parametrize("code", [7, -5, 1000])
def test_unlisted_compounding_frequency_is_refused(setter, code):
    cv = kez.MRateConvention("SOFR")
    before = cv.toStruct()
    with pytest.raises(ValueError, match=f"{setter}: frequency {code}"):
        getattr(cv, setter)(code)
    assert cv.toStruct() == before
    getattr(cv, setter)(1)


@pytest.mark.parametrize("args, name", [((7, True, 366), "fixedCompoundingFrequency"),
                                        ((366, True, -5), "forwardRateCompoundingFrequency")])
def test_full_form_refuses_unlisted_compounding_frequency(args, name):
    fixed, forward_compounds, forward = args
    long_args = (R, S, "2031-03-13", S, 1, 1e8, 0.04, 0.0, CAL.getHandler(), H, 4, 2, 1, 4, 2, 1, 4, 2, 0, 4, 2, 0, 4,
                 "3M", 2, H, H, CAL.getHandler(), True, 2, 1, "", "", 3, 0.9, 0, "", 0, 3, 0.0, 0, "", 0, "", "", "",
                 "", "", "", True, False, True, True, True, True, False, True, True, True, 0, 0, True, fixed,
                 forward_compounds, forward, 0)
    with pytest.raises(ValueError, match=name):
        kez.MVanillaSwap(*long_args)


# A futures convexity adjustment comes off the futures rate (QuantLib's FuturesRateHelper): the
# curve's simple Act/360 forward over each contract is 100 - price in percent, less the convexity.
@pytest.mark.parametrize("convexities", [[0.0, 0.0], [0.002, 0.003]])
def test_futures_convexity_comes_off_the_futures_rate(convexities):
    starts, ends = ["2026-03-18", "2026-06-17"], ["2026-06-17", "2026-09-16"]
    cs = kez.MCalibrationSet()
    cs.addData(kez.MDiroFutureCurveData(1, 0, json.dumps([d.replace("-", "/") for d in starts]),
                                        json.dumps([d.replace("-", "/") for d in ends]), "[96.0,96.1]",
                                        json.dumps(convexities), "", ""))
    cs.addData(kez.MVanillaSwapCurveData(2, R, S, '["2Y","5Y"]', json.dumps([1] * 2), "[0.039,0.04]", 0, 0, "", "",
                                         CAL.getHandler(), 2, False, 0))
    cs.addEnd()
    c = kez.MSwapCurve(R, cs, 1, 2, 1)
    dc = ql.Actual360()
    for s, e, rate, cx in zip(starts, ends, (0.04, 0.039), convexities):
        tau = dc.yearFraction(ql.DateParser.parseISO(s), ql.DateParser.parseISO(e))
        forward = (c.DiscountFactor(s) / c.DiscountFactor(e) - 1.0) / tau
        assert forward == pytest.approx(rate - cx, abs=1e-9)


# An FX outright is valued only on its own pair's points curve; another pair's (the inverse too) is
# refused naming both, and the adapter keeps what it had.
@pytest.mark.parametrize("pair, refused", [("USD/JPY", False), ("JPY/USD", True), ("EUR/GBP", True)])
def test_fx_outright_refuses_another_pairs_points_curve(pair, refused):
    F0, SP, D = "2026-03-16", "2026-03-18", "2026-09-18"
    u, j = flat(0.043), flat(0.005)
    pc = kez.MFXForwardPointsCurve(F0, '["1M","3M","6M","9M","1Y"]', "[-0.4742,-1.4183,-2.8231,-4.2147,-5.5931]",
                                   150.0, 2, CAL.getHandler(), "USD/JPY", 1.0)
    a = kez.FXForwardSwapAdapter(kez.MFXForwardOutright(147.0, 1e6, F0, SP, D, pair), "X")
    a.setCurves(u, u, j, j)
    a.setFxRate(150.0)
    a.setDiscountCurve(j)
    if refused:
        with pytest.raises(ValueError, match=f"USD/JPY.*{pair}"):
            a.setForwardPointsCurve(pc)
    else:
        a.setForwardPointsCurve(pc)
        pv = [x for x in a.calculateValuationMetrics() if x.metric_name == "PV"][0]
        assert math.isfinite(pv.value)


@pytest.mark.parametrize("roll", [0, 1, 2, 3])
def test_weekend_start_pays_once_per_period_under_every_fixed_pay_roll(roll):
    # Start Sunday 2026-03-15 (accrues from Monday 03-16), end Thursday 2028-03-16 with 2028-03-15 a
    # holiday: rolled back, the start no longer merges with the one-day stub. Two periods, each paid
    # two business days after its end (both ends are business days), at 3.5 % Act/360 against the
    # floating growth N (DF(s) / DF(e) - 1), received fixed.
    hols = kez.MCalendar("", "XCKV", '["2028-03-15"]')
    cv = kez.MRateConvention("SOFR")
    cv.setFixedPaymentDateAdjuster(roll)
    sw = kez.MVanillaSwap(R, "2026-03-15", "2028-03-16", 1, cv.getHandler(), hols.getHandler(), 0.035, 1e6, -1, -1,
                          H, H, H)
    periods = [("2026-03-16", "2027-03-15", "2027-03-17", 364), ("2027-03-15", "2028-03-16", "2028-03-20", 367)]
    fixed = sum(1e6 * 0.035 * n / 360.0 * DF(p) for s, e, p, n in periods)
    floating = sum(1e6 * (DF(s) / DF(e) - 1.0) * DF(p) for s, e, p, n in periods)
    assert fixed - floating == pytest.approx(-10015.89, abs=0.01)
    assert sw.NPV() == pytest.approx(fixed - floating, abs=1e-6)
    assert J(sw, "FixedLegPaymentDates") == ["2027/03/17", "2028/03/20"]


@pytest.mark.parametrize("global_solver", [False, True], ids=["one-by-one", "global"])
@pytest.mark.parametrize("interpolated", [1, 2])
def test_rootless_bootstrap_names_the_swap_quote_and_pillar(interpolated, global_solver):
    # No discount factor reprices the 40Y at 35 %: its fixed leg alone, 0.35 times the 15Y annuity
    # (about 9.13), exceeds the 1 a par swap's floating leg is worth.
    cs = kez.MCalibrationSet()
    cs.addData(kez.MVanillaSwapCurveData(2, "2029-05-08", "2029-05-10", '["1Y","5Y","15Y","40Y"]', "[1,1,1,1]",
                                         "[0.06,0.065,0.07,0.35]", 0, 0, "", "", CAL.getHandler(), 2, False, 0))
    cs.addEnd()
    with pytest.raises(RuntimeError) as raised:
        kez.MSwapCurve("2029-05-08", cs, interpolated, 2, 1, global_solver)
    # The instrument, its quote and pillar lead, then the solver's reason.
    assert str(raised.value).startswith("The bootstrap cannot solve VanillaSwap quoted 0.35 (pillar 2069-05-"), \
        str(raised.value)


@pytest.mark.parametrize("doc", [lambda: kez.MVanillaSwap.__init__.__doc__,
                                 lambda: kez.MRateConvention.setFixedDayCount.__doc__,
                                 lambda: kez.MVanillaSwapCurveData.__init__.__doc__,
                                 lambda: kez.MCurrencySwapLeg.__init__.__doc__],
                         ids=["swap", "convention", "curve-input", "leg"])
def test_help_says_thirty360_is_the_european_rule(doc):
    # European 30/360, 2029-09-28 to 2029-12-31: the 31st counts as the 30th, 3 * 30 + (30 - 28) = 92
    # (QuantLib's European 92; the bond basis 93).
    assert ql.Thirty360(ql.Thirty360.European).dayCount(ql.Date(28, 9, 2029), ql.Date(31, 12, 2029)) == 92
    assert "Thirty360 is the European 30/360 rule" in doc()
