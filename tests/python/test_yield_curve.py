"""The Python yield curve: pillar and tenor curves against closed forms, bumped and cloned curves,
ownership (Dispose, wrappers sharing a curve, the curve shared-pointer functions) and handles."""
import gc
import math

import pytest

import kez
import kez_testhooks as hooks
from conftest import US_2025, strip_location

REF = "2025/01/02"
# Continuously compounded zero rates, kept as continuous zero rates (variable 1) and interpolated
# linearly (method 2). Pillar times run under the curve's own day counter, ActActISDA.
PILLARS = '["2026/01/02","2030/01/02"]'
ZEROS = "[0.03,0.04]"


def act365(start, end):
    return kez.MDayCounter(1).YearFraction(start, end)


def own(start, end):
    return kez.MDayCounter(6).YearFraction(start, end)


@pytest.fixture
def curve():
    return kez.MYieldCurve(REF, PILLARS, ZEROS, 366, 1, 2)


def test_pillar_discount_factors_are_exp_minus_rt(curve):
    for date, rate in (("2026/01/02", 0.03), ("2030/01/02", 0.04)):
        t = own(REF, date)
        assert curve.DiscountFactor(date) == pytest.approx(math.exp(-rate * t), rel=1e-12)
        assert curve.ZeroRate(date) == pytest.approx(rate, rel=1e-12)
    assert curve.DiscountFactor(0.0) == 1.0
    assert curve.DiscountFactor(-1.0) == 1.0


def test_forward_rate_defaults_are_act365_annual(curve):
    start, end = "2026/01/02", "2030/01/02"
    t = act365(start, end)
    growth = curve.DiscountFactor(start) / curve.DiscountFactor(end)
    assert curve.ForwardRate(start, end) == pytest.approx(growth ** (1 / t) - 1, rel=1e-12)
    assert curve.ForwardRate(start, end, 1, False) == pytest.approx((growth - 1) / t, rel=1e-12)
    assert curve.ForwardRate(start, end, 1, True, 366) == pytest.approx(math.log(growth) / t, rel=1e-12)


def test_simple_and_compounded_zero_rates(curve):
    date = "2030/01/02"
    t = own(REF, date)
    df = math.exp(-0.04 * t)
    assert curve.ZeroRate(date, -1, False) == pytest.approx((1 / df - 1) / t, rel=1e-12)
    assert curve.ZeroRate(date, -1, True, 2) == pytest.approx(2 * (df ** (-1 / (2 * t)) - 1), rel=1e-12)
    with pytest.raises(RuntimeError, match="Cannot compound zero rate with no frequency"):
        curve.ZeroRate(date, -1, True, 0)


def test_tenor_curve_from_calendar_object_and_handle(usd):
    by_object = kez.MYieldCurve(REF, '["1Y","5Y"]', "[0.02,0.025]", 2, usd, 1, "")
    by_handle = kez.MYieldCurve(REF, '["1Y","5Y"]', "[0.02,0.025]", 2, usd.getHandler(), 1, "")
    # Compounding "none": the rates are simple, DF = 1 / (1 + r t).
    t = act365(REF, "2026/01/02")
    for built in (by_object, by_handle):
        assert built.DiscountFactor("2026/01/02") == pytest.approx(1 / (1 + 0.02 * t), rel=1e-12)
    with pytest.raises(ValueError, match="MCalendar pointer is null"):
        kez.MYieldCurve(REF, '["1Y"]', "[0.02]", 2, None, 1, "")


def test_bump_and_clone_give_new_curves_owned_by_nobody(curve):
    bumped = kez.MYieldCurve(curve.BumpCurve(0.01))
    assert bumped.ZeroRate("2030/01/02") == pytest.approx(0.05, rel=1e-12)
    assert curve.ZeroRate("2030/01/02") == pytest.approx(0.04, rel=1e-12)
    clone_handle = curve.CloneCurve("2025/06/30")
    del curve
    gc.collect()
    clone = kez.MYieldCurve(clone_handle)
    assert clone.GetRefDate() == "2025/06/30"
    # Pillar times stay those of the source curve.
    assert clone.DiscountFactor(own(REF, "2030/01/02")) == pytest.approx(math.exp(-0.04 * own(REF, "2030/01/02")),
                                                                         rel=1e-12)


@pytest.mark.parametrize("variable,method", [(-1, 2), (0, 2), (1, 2), (2, 2), (2, 4)])
def test_bump_moves_every_pillar_zero_rate_whatever_the_variable(variable, method):
    base = kez.MYieldCurve(REF, PILLARS, ZEROS, 366, variable, method)
    for shift in (1e-4, -1e-4):
        bumped = kez.MYieldCurve(base.BumpCurve(shift))
        for date in ("2026/01/02", "2030/01/02"):
            t = own(REF, date)
            assert bumped.DiscountFactor(date) == pytest.approx(base.DiscountFactor(date) * math.exp(-shift * t),
                                                                rel=1e-13)


def test_bump_of_discount_factors_is_not_a_shift_of_the_factors():
    # Factors e^-0.03 at one year and e^-0.3 at ten, log-linear: a basis point on the factors gave
    # 0.860808887 at five years, the zero-rate shift gives e^-0.1505 = 0.860277730.
    ref = "2025/03/12"
    curve = kez.MYieldCurve(ref, '["2026/03/12","2035/03/12"]', "[0.03,0.03]", 366, 2, 4)
    bumped = kez.MYieldCurve(curve.BumpCurve(1e-4))
    assert bumped.DiscountFactor("2030/03/12") == pytest.approx(math.exp(-0.1505), rel=1e-13)


def test_getHandler_is_one_handle_of_type_yield_curve(curve):
    handle = curve.getHandler()
    assert hooks.issuedAddress(handle) == hooks.issuedAddress(curve.getHandler())
    assert hooks.issuedAddress(handle) != 0
    other = kez.MYieldCurve(curve)
    assert hooks.issuedAddress(other.getHandler()) == hooks.issuedAddress(handle)
    assert other.getInstance() is other


def test_dispose_lets_go_and_the_handle_goes_stale(curve):
    handle = curve.getHandler()
    curve.Dispose()
    curve.Dispose()
    assert curve.getHandler() is None
    with pytest.raises(RuntimeError, match="MYieldCurve::DiscountFactor: m_instance is null"):
        curve.DiscountFactor("2026/01/02")
    with pytest.raises(RuntimeError, match="Invalid handler|Stale"):
        kez.MYieldCurve(handle)


def test_wrappers_built_from_a_curve_keep_it_alive(curve):
    expected = curve.DiscountFactor("2030/01/02")
    from_wrapper = kez.MYieldCurve(curve)
    from_handle = kez.MYieldCurve(curve.getHandler())
    shared = kez.CreateYieldCurveSharedPtr(curve)
    curve.Dispose()
    del curve
    gc.collect()
    for holder in (from_wrapper, from_handle, kez.CreateMYieldCurveFromYieldCurveSharedPtr(shared)):
        assert holder.DiscountFactor("2030/01/02") == expected


def test_shared_pointer_functions_round_trip(curve):
    empty = kez.CreateYieldCurveSharedPtr(None)
    assert empty.empty()
    assert kez.GetRawPointerFromYieldCurveSharedPtr(empty) is None
    assert kez.CreateMYieldCurveFromYieldCurveSharedPtr(empty) is None
    assert kez.EnsureYieldCurveSharedPtrType(None).empty()

    shared = kez.CreateYieldCurveSharedPtr(curve)
    copy = kez.EnsureYieldCurveSharedPtrType(shared)
    assert not copy.empty()
    assert hooks.issuedAddress(kez.GetRawPointerFromYieldCurveSharedPtr(copy)) == hooks.issuedAddress(
        curve.getHandler())
    # A plain yield curve is no swap curve.
    assert kez.CreateMSwapCurveFromYieldCurveSharedPtr(shared) is None
    del shared, copy
    gc.collect()
    assert curve.DiscountFactor("2026/01/02") == pytest.approx(math.exp(-0.03 * own(REF, "2026/01/02")))


def test_assign_from_shared_pointer_takes_the_new_curve(curve):
    other = kez.MYieldCurve(REF, PILLARS, "[0.01,0.01]", 366, 1, 2)
    curve.assignFromSharedPtr(kez.CreateYieldCurveSharedPtr(other))
    assert curve.ZeroRate("2030/01/02") == pytest.approx(0.01, rel=1e-12)
    curve.assignFromSharedPtr(kez.CreateYieldCurveSharedPtr(None))
    assert curve.getHandler() is None


def implied_with(fx, yc, cal):
    return lambda: kez.MYieldCurve(fx, yc, False, cal)


def test_implied_curve_refusals(curve, usd):
    yc, cal = curve.getHandler(), usd.getHandler()
    with pytest.raises(ValueError, match="must be non-null"):
        kez.MYieldCurve(yc, yc, False, None)
    # No forward-points curve is recorded anywhere yet: every handle fails its type check in turn.
    with pytest.raises(RuntimeError) as error:
        kez.MYieldCurve(yc, yc, False, cal)
    assert strip_location(error.value) == "MYieldCurve implied: fxForwardPointsCurve type error"
    with pytest.raises(RuntimeError) as error:
        kez.MYieldCurve(cal, yc, False, cal)
    assert strip_location(error.value) == "MYieldCurve implied: fxForwardPointsCurve type error"


def test_pillar_curve_errors():
    with pytest.raises(RuntimeError, match="Compounding frequency can only be one of"):
        kez.MYieldCurve(REF, PILLARS, ZEROS, 4, 1, 2)
    with pytest.raises(RuntimeError, match="must not be empty"):
        kez.MYieldCurve(REF, "[]", "[]", 366, 1, 2)
