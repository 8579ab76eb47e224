"""The Python swap curve: built from par swap quotes or from a calibration set, it reprices its
swaps, agrees with the same curve built in C++, and answers par-rate, carry and roll questions."""
import gc
import json
import math

import pytest

import kez
import kez_testhooks as hooks
from conftest import US_2025, strip_location

REF = "2025/01/15"
SPOT = "2025/01/17"
ENDS = ["2026/01/17", "2027/01/17", "2030/01/17", "2035/01/17"]
QUOTES = [0.03, 0.032, 0.035, 0.037]


def quote_curve(calendar, method=2, ends=ENDS, quotes=QUOTES, freq=4):
    n = len(ends)
    return kez.MSwapCurve(REF, 0, method, 1, 1, 1, calendar, 0, json.dumps([SPOT] * n), json.dumps(ends),
                          json.dumps(quotes), json.dumps([freq] * n), json.dumps([freq] * n), "[]", "[]")


@pytest.fixture
def curve(usd):
    return quote_curve(usd)


def fixed_leg_dates(calendar, start, end, freq=4):
    schedule = kez.MSchedule(start, end, freq, calendar, 2, False, False, False, False, True, True, "", False)
    return json.loads(schedule.dates())


def test_every_swap_reprices_to_its_quote(curve):
    assert list(hooks.calibrationSwapFairRates(curve.getHandler())) == pytest.approx(QUOTES, abs=1e-12)


@pytest.mark.parametrize("variable", [0, 1, 2])
def test_negative_quotes_build_a_curve_that_reprices_them(usd, variable):
    # Swaps quoted below zero were refused ("Coupon must not be negative!").
    quotes = [-0.0045, -0.0031, -0.0012, 0.0004]
    n = len(ENDS)
    curve = kez.MSwapCurve(REF, variable, 2, 1, 1, 1, usd, 0, json.dumps([SPOT] * n), json.dumps(ENDS),
                           json.dumps(quotes), json.dumps([4] * n), json.dumps([4] * n), "[]", "[]")
    assert list(hooks.calibrationSwapFairRates(curve.getHandler())) == pytest.approx(quotes, abs=1e-12)
    assert curve.DiscountFactor("2027/01/17") > 1.0


def test_matches_the_curve_built_in_cpp(curve, usd):
    dates = ["2025/06/30", "2026/01/17", "2028/03/15", "2030/01/17", "2035/01/17", "2040/01/17"]
    cpp = hooks.cppSwapCurveDiscountFactors(REF, [SPOT] * 4, ENDS, QUOTES, 4, 1, 1, 1, 0, 2, usd.getHandler(), dates)
    assert [curve.DiscountFactor(d) for d in dates] == pytest.approx(list(cpp), rel=1e-14)


def test_par_rates_recomputed_from_discount_factors(curve, usd):
    # The fixed coupons of these swaps are simple, q t, and the floating leg, whose periods pay the
    # curve's growth whatever its index's compounding, telescopes to DF(start) - DF(end); the q that
    # balances them is the quote.
    act365 = kez.MDayCounter(1)
    for end, quote in zip(ENDS, QUOTES):
        d = fixed_leg_dates(usd, SPOT, end)
        df = [curve.DiscountFactor(x) for x in d]
        taus = [act365.YearFraction(a, b) for a, b in zip(d, d[1:])]
        floating = df[0] - df[-1]
        annuity = sum(t * f for t, f in zip(taus, df[1:]))
        assert floating / annuity == pytest.approx(quote, abs=2e-6), end


def test_par_swap_rate_forms(curve, usd):
    act365 = kez.MDayCounter(1)
    d = fixed_leg_dates(usd, SPOT, "2030/01/17")
    annuity = sum(act365.YearFraction(a, b) * curve.DiscountFactor(b) for a, b in zip(d, d[1:]))
    # The curve's own par rate: an unadjusted schedule; on these dates only the first and last differ.
    expected = (curve.DiscountFactor(SPOT) - curve.DiscountFactor("2030/01/17")) / annuity
    assert curve.ParSwapRate(4, SPOT, "2030/01/17", 1) == pytest.approx(expected, rel=1e-3)
    assert curve.ParSwapRate(SPOT, "2030/01/17") == pytest.approx(curve.ParSwapRate(4, SPOT, "2030/01/17", 1),
                                                                  rel=1e-14)
    assert curve.ParSwapRate(SPOT, "5Y") == pytest.approx(curve.ParSwapRate(SPOT, "2030/01/17"), rel=1e-14)
    assert curve.ParSwapRate("1Y", "5Y") == pytest.approx(curve.ParSwapRate(4, "2026/01/15", "2030/01/15", 1),
                                                          rel=1e-14)
    with pytest.raises(RuntimeError) as error:
        curve.ParSwapRate("1Y", "2030/03/20")
    assert strip_location(error.value) == "not support start tenor/end date!"


def test_carry_and_roll_follow_their_definitions(curve):
    psr = curve.ParSwapRate
    # Carry from a date: PSR(d, M) - PSR(ref, M), M the reference date plus the tenor.
    assert curve.Carry("2026/01/15", "5Y") == pytest.approx(psr("2026/01/15", "2030/01/15") -
                                                           psr(REF, "2030/01/15"), abs=1e-14)
    # Roll to a date: PSR(ref, M) - PSR(ref, M less the days to the date).
    assert curve.Roll("2026/01/15", "5Y") == pytest.approx(psr(REF, "2030/01/15") - psr(REF, "2029/01/15"),
                                                          abs=1e-14)
    assert curve.Carry(1, 4, "1Y", "5Y") == pytest.approx(curve.Carry("1Y", "5Y"), abs=1e-14)
    assert curve.Roll(1, 4, "1Y", "5Y") == pytest.approx(curve.Roll("1Y", "5Y"), abs=1e-14)
    for call, name in ((curve.Carry, "Carry"), (curve.Roll, "Roll")):
        with pytest.raises(RuntimeError) as error:
            call("1Y", "10YR")
        assert strip_location(error.value) == "Error maturity Period"
        assert f"MSwapCurve::{name}" in str(error.value)


def test_forward_rate_defaults_are_simple_act360(curve):
    start, end = "2026/01/15", "2026/07/15"
    t = (kez.MDateFuntion().Date2Long(end) - kez.MDateFuntion().Date2Long(start)) / 360.0
    simple = (curve.DiscountFactor(start) / curve.DiscountFactor(end) - 1) / t
    assert curve.ForwardRate(start, end) == pytest.approx(simple, rel=1e-12)
    assert curve.ForwardRate(start, end) == curve.ForwardRate(start, end, 0, False, -1)


def test_zero_rate_is_continuous(curve):
    t = kez.MDayCounter(1).YearFraction(REF, "2030/01/17")
    assert curve.ZeroRate("2030/01/17", 1) == pytest.approx(-math.log(curve.DiscountFactor("2030/01/17")) / t,
                                                            rel=1e-12)


def test_clone_and_reference_date(curve):
    assert curve.GetRefDate() == "2025/01/15"
    clone = kez.MSwapCurve(curve.CloneCurve("2025/06/30"))
    assert clone.GetRefDate() == "2025/06/30"


def test_parametric_curve_above_method_ten(usd):
    ends = ["2026/01/17", "2027/01/17", "2028/01/17", "2030/01/17", "2032/01/17", "2035/01/17"]
    quotes = [0.03, 0.031, 0.032, 0.034, 0.035, 0.036]
    fitted = quote_curve(usd, method=12, ends=ends, quotes=quotes)
    plain = quote_curve(usd, method=2, ends=ends, quotes=quotes)
    # A smooth fit passes near, not through, the bootstrapped discount factors.
    gaps = [abs(fitted.DiscountFactor(end) - plain.DiscountFactor(end)) for end in ends]
    assert max(gaps) < 5e-3
    assert max(gaps) > 1e-6



def test_calibration_set_forms_agree(usd):
    builder = kez.MVanillaSwapCurveData(1, REF, SPOT, json.dumps(ENDS), "[4,4,4,4]", json.dumps(QUOTES), 1, 1, "",
                                        "", usd.getHandler(), 2, False, 0)
    calibration = kez.MCalibrationSet()
    calibration.addData(builder)
    calibration.addEnd()
    by_object = kez.MSwapCurve(REF, calibration, 0, 2, 1)
    by_handle = kez.MSwapCurve(REF, calibration.getHandler(), 0, 2, 1)
    for built in (by_object, by_handle):
        assert list(hooks.calibrationSwapFairRates(built.getHandler())) == pytest.approx(QUOTES, abs=1e-12)
    assert by_object.DiscountFactor("2030/01/17") == by_handle.DiscountFactor("2030/01/17")


def test_empty_and_shared_wrappers(curve):
    with pytest.raises(ValueError, match="MSwapCurve pointer is null"):
        kez.MSwapCurve(None)
    empty = kez.MSwapCurve(curve)
    empty.assignFromSharedPtr(kez.CreateYieldCurveSharedPtr(None))
    assert empty.getHandler() is None
    for call in (lambda: empty.DiscountFactor(REF), lambda: empty.ZeroRate(REF), lambda: empty.Carry("1Y", "5Y")):
        with pytest.raises(RuntimeError, match="MSwapCurve::.*: m_instance is null"):
            call()
    shared = kez.CreateYieldCurveSharedPtrFromMSwapCurve(curve)
    again = kez.CreateMSwapCurveFromYieldCurveSharedPtr(shared)
    from_wrapper = kez.MSwapCurve(curve)
    expected = curve.DiscountFactor("2030/01/17")
    assert kez.CreateMYieldCurveFromYieldCurveSharedPtr(shared).DiscountFactor("2030/01/17", -1) == expected
    assert hooks.issuedAddress(again.getHandler()) == hooks.issuedAddress(curve.getHandler())
    # The swap curve's handle is a yield-curve handle.
    assert kez.MYieldCurve(curve.getHandler()).DiscountFactor("2030/01/17", -1) == expected
    del curve, shared
    gc.collect()
    assert again.DiscountFactor("2030/01/17") == expected
    assert from_wrapper.DiscountFactor("2030/01/17") == expected


def test_swap_wrapper_refuses_a_plain_yield_curve():
    plain = kez.MYieldCurve(REF, '["2026/01/15"]', "[0.03]", 366, 1, 2)
    with pytest.raises(ValueError, match="not a swap curve"):
        kez.MSwapCurve(plain.getHandler())
    assert kez.CreateMSwapCurveFromYieldCurveSharedPtr(kez.CreateYieldCurveSharedPtr(plain)) is None


def test_short_quote_lists_are_refused(usd):
    with pytest.raises(ValueError, match="rates holds 1 entries for 2 start dates"):
        kez.MSwapCurve(REF, 0, 2, 1, 1, 1, usd, 0, json.dumps([SPOT] * 2), json.dumps(ENDS[:2]), "[0.03]", "[4,4]",
                       "[4,4]", "[]", "[]")
    with pytest.raises(ValueError, match="floatFrequencies holds 0 entries"):
        kez.MSwapCurve(REF, 0, 2, 1, 1, 1, usd, 0, json.dumps([SPOT]), json.dumps(ENDS[:1]), "[0.03]", "[4]", "",
                       "[]", "[]")
