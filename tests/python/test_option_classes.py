"""The Python vanilla, strategy, barrier, digital and cumulative option classes: reference values,
overload choice, handles, ownership of leg copies, and refusals of bad input.

Reference values are independent: the vanilla call (K 100, sigma 0.2, T = Td = 1, rd 0.05, rf 0.02,
S 100) is Black-Scholes with d1 = 0.25, d2 = 0.05, unit price 9.2275896... = 100 e^-0.02 N(0.25) -
100 e^-0.05 N(0.05); delta e^-0.02 N(0.25) = 0.58685...; forward 100 e^0.03; the cash-or-nothing
call 10 e^-0.05 N(0.05) = 4.9458...; the other figures are the values this library's users rely on.
"""
import json
import math

import pytest

import fx_market as fm
import kez
from conftest import strip_location

NAN = float("nan")
FORM2 = (0, 100, 0.2, 1, 1, 0.05, 0.02, 100, 1, 1e6)
# Kept alive for the module: a calendar's handle goes with its MCalendar.
CALENDAR = kez.MCalendar()


@pytest.fixture(scope="module")
def market():
    return fm.Market()


@pytest.fixture(scope="module")
def flat(market):
    f, d, c, p = market.handles()
    return kez.MFXVolSurface(fm.REF, fm.SPOT, fm.TENORS, fm.LABELS, "0.10,0,0,0,0;0.10,0,0,0,0", f, d, c, 0, 0, 0, p,
                             False, False, "", 1, "USD/CNY", 2)


@pytest.mark.parametrize("call, expected", [
    (lambda o: o.Price(), -9227005.508154),
    (lambda o: o.Price(4, False), 9.2075899685),
    (lambda o: o.Price(1, False), 9.227005508154),
    (lambda o: o.MarketValue(), 9700084.196825),
    (lambda o: o.PV(), 9227005.508154),
    (lambda o: o.DiscMarketValue(False), -9.227005508154),
    (lambda o: o.Delta(), 494581.091053),
    (lambda o: o.Delta(True, False), 0.5868511461),
    (lambda o: o.GetForward(), 103.0454533954),
    (lambda o: o.PnL(True, 5.0) - o.MarketValue(True), 5.0),
    (lambda o: o.DvegaDvol2(), 0.0),
    (lambda o: o.Dd1Dvol(), 0.0),
])
def test_vanilla_on_numbers(call, expected):
    option = kez.MVanillaOption(*FORM2)
    assert call(option) == pytest.approx(expected, rel=1e-10, abs=1e-9)


def test_bool_forms_come_before_int_forms():
    option = kez.MVanillaOption(*FORM2)
    # (bool, int): the core delta by method 2, scaled; (bool, bool): the plain unscaled delta.
    assert option.Delta(True, 2) == option.Delta(True, 2, True)
    assert option.Delta(True, 2) == pytest.approx(0.5868511461 * 1e6, rel=1e-3)
    assert option.Delta(True, False) == pytest.approx(0.5868511461, rel=1e-10)
    # A bool in an int place counts as 1: Price(True, True) is Price(1, True).
    assert option.Price(True, True) == option.Price(1, True)
    assert option.Price(True) == option.Price()
    with pytest.raises(TypeError):
        option.Delta(True, 2 ** 40)
    with pytest.raises(TypeError):
        option.Price("1")
    assert "bool plain, int method" in kez.MVanillaOption.Delta.__doc__
    assert "MVanillaOption(" in kez.MVanillaOption.__init__.__doc__


def test_exercise_boundaries_of_a_european_option_are_its_expiry_and_strike():
    boundaries = json.loads(kez.MVanillaOption(*FORM2).AmericanExerciseBoundaries())
    assert list(boundaries.values()) == [100]
    dated = kez.MVanillaOption(0, "2025-01-15", 100.0, "2026-01-15", "2026-01-15", 100.0, 0.05, 0.02, 0.2,
                               "2025-01-15", 1, 0, 1, 1, 1e6, 10000, 0.0, CALENDAR.getHandler())
    assert json.loads(dated.AmericanExerciseBoundaries()) == {"2026-01-15": 100}
    assert dated.GetExpiryDate() == "2026-01-15" and isinstance(dated.GetReferenceDate(), str)


def test_barrier_digital_and_kernels():
    calendar = CALENDAR.getHandler()
    barrier = kez.MVanillaBarriers(0, 3, "2025-01-02", 100, 1, "2026-01-02", "2026-01-02", 90, 95, 0.05, 0.02, 0.2,
                                   1e6, 0.0, 1, 0, 0.0, 0.0, 0.0, 0.5826, True, calendar, 1, "2025-01-02", 10000)
    assert barrier.Price() == pytest.approx(-14889123.733274, rel=1e-11)
    assert kez.MVanillaBarriers.dDownOutCall(100, 90, 95, 3, 0.08, 0.04, 0.25, 0.5, 0.5, None, False) == \
        pytest.approx(9.0245676950, abs=1e-10)
    assert kez.MDigitals.dCashOrNothingCall(100, 100, 10, 0.05, 0.02, 0.2, 1, 1) == pytest.approx(4.9458109105,
                                                                                                   abs=1e-10)
    digital = kez.MDigitalOption("2025-01-02", 1, 1, 100, 100, 0.2, "2026-01-02", "2026-01-02", 0.05, 0.02,
                                 "2025-01-02", 1e6, calendar, 1, 1, 0, 0, 0)
    assert digital.Price() == pytest.approx(-494581.091053, rel=1e-11)
    # The int 1 reaches the kernel as the call sign 1.0.
    assert kez.MVanillaBarriers.dVanillaOption(100, 100, 0.05, 0.03, 0.2, 1, 1, 1) == pytest.approx(9.227005508154)


def test_single_cumulative():
    calendar = CALENDAR.getHandler()
    args = ["2025-01-02", 102, 1, 100, 0.15, "2025-04-03", "2025-04-03", 0.03, 0.01, "1901-01-01", 1, 1, calendar,
            1, 10, 0, 0]
    accrual = kez.MSingleCumulative(*args)
    assert accrual.Price(10, True) == pytest.approx(-29.726131276836, abs=1e-10)
    # The Greeks always take code 6, whatever the default method.
    args[14] = 2
    assert kez.MSingleCumulative(*args).Delta() == accrual.Delta()
    accrual.Dispose()
    accrual.Dispose()
    assert accrual.Price() == 0.0 and accrual.Delta() == 0.0
    with pytest.raises(RuntimeError, match="MSingleCumulative: no product"):
        accrual.MarketValue()
    assert kez.MSingleCumulative().Price() == 0.0
    assert kez.MDoubleCumulative().Clone("a", "b") is None


@pytest.fixture(scope="module")
def skewed(market):
    f, d, c, p = market.handles()
    return kez.MFXVolSurface(fm.REF, fm.SPOT, fm.TENORS, fm.LABELS,
                             "0.10,0.02,0.005,0.04,0.012;0.11,0.025,0.006,0.05,0.015", f, d, c, 0, 0, 0, p, False,
                             False, "", 1, "USD/CNY", 2)


# The strategy's volatility is the market quote of its legs, as the core strategy states it: the
# risk reversal is the call's volatility less the put's (not half of it), the butterfly the wings'
# mean less the at-the-money mean.
@pytest.mark.parametrize("name, quote", [
    ("25RR", lambda v: v["25D Call"] - v["25D Put"]),
    ("25BF", lambda v: (v["25D Call"] + v["25D Put"]) / 2 - (v["ATM Call"] + v["ATM Put"]) / 2),
    ("ATM", lambda v: (v["ATM Call"] + v["ATM Put"]) / 2),
    ("25STR", lambda v: (v["25D Call"] + v["25D Put"]) / 2),
])
def test_strategy_volatility_is_the_quote_of_its_legs(skewed, name, quote):
    strategy = kez.MVanillaStrategy(name, fm.REF, fm.ONE_YEAR, skewed.getHandler())
    vols = {leg: kez.MVanillaOption(strategy.GetLeg(leg)).GetVol() for leg in json.loads(strategy.GetLegNames())}
    if "25D Call" in vols:
        assert vols["25D Call"] - vols["25D Put"] > 0.01
    assert strategy.Volatility() == pytest.approx(quote(vols), abs=1e-15)


def test_strategy_legs_are_adopted_once(flat):
    strategy = kez.MVanillaStrategy("25RR", fm.REF, fm.ONE_YEAR, flat.getHandler())
    assert json.loads(strategy.GetLegNames()) == ["25D Call", "25D Put"]
    legs = [kez.MVanillaOption(strategy.GetLeg(name)) for name in ("25D Call", "25D Put")]
    assert strategy.Price() == pytest.approx(sum(leg.Price(True) for leg in legs), rel=1e-14)
    assert strategy.Delta() == pytest.approx(sum(leg.Delta(True, True) for leg in legs), rel=1e-14)
    handle = strategy.GetLeg("25D Call")
    adopted = kez.MVanillaOption(handle)
    assert adopted.GetStrike() == legs[0].GetStrike()
    with pytest.raises(ValueError, match="MVanillaOption: not an unowned VanillaOption handle"):
        kez.MVanillaOption(handle)
    with pytest.raises(ValueError, match="MVanillaOption: not an unowned VanillaOption handle"):
        kez.MVanillaOption(adopted.getHandler())
    with pytest.raises(ValueError, match="not an unowned"):
        kez.MVanillaOption(flat.getHandler())
    strategy.GetLeg("25D Put")  # never adopted: released when the module unloads
    with pytest.raises(IndexError, match="no leg named"):
        strategy.GetLeg("10D Call")
    del adopted
    strategy.Dispose()
    strategy.Dispose()
    assert strategy.Price() == 0.0 and strategy.Delta() == 0.0 and strategy.GetStrategyType() == -1
    assert strategy.getHandler() is None
    for method in (strategy.Volatility, strategy.GetSpot, strategy.GetLegNames):
        with pytest.raises(RuntimeError, match="MVanillaStrategy: no product"):
            method()


def test_handles_are_recorded_and_go_with_their_object(flat, market):
    option = kez.MVanillaOption(0, fm.REF, fm.ONE_YEAR, "2026-01-19", 7.0, flat, "", 1, NAN, NAN, NAN, NAN, NAN, 0.0,
                                market.calendar)
    handle = option.getHandler()
    assert handle is not None and option.getHandler() == handle
    assert option.getInstance().getHandler() == handle
    option.Dispose()
    assert option.getHandler() is None
    with pytest.raises(RuntimeError, match="MVanillaOption: no product"):
        option.Price()
    # The same surface through its handle prices the same.
    by_handle = kez.MVanillaOption(0, fm.REF, fm.ONE_YEAR, "2026-01-19", 7.0, flat.getHandler(), "", 1, NAN, NAN, NAN,
                                   NAN, NAN, 0.0, market.calendar.getHandler())
    by_object = kez.MVanillaOption(0, fm.REF, fm.ONE_YEAR, "2026-01-19", 7.0, flat, "", 1, NAN, NAN, NAN, NAN, NAN,
                                   0.0, market.calendar)
    assert by_handle.Price() == by_object.Price()
    mixed = [kez.MVanillaOption(0, fm.REF, fm.ONE_YEAR, "2026-01-19", 7.0, flat, "", 1, NAN, NAN, NAN, NAN, NAN, 0.0,
                                market.calendar.getHandler()),
             kez.MVanillaOption(0, fm.REF, fm.ONE_YEAR, "2026-01-19", 7.0, flat.getHandler(), "", 1, NAN, NAN, NAN,
                                NAN, NAN, 0.0, market.calendar)]
    assert [o.Price() for o in mixed] == [by_object.Price()] * 2


def test_stale_handles_are_refused(market):
    calendar = kez.MCalendar()
    handle = calendar.getHandler()
    del calendar
    with pytest.raises(RuntimeError, match="MVanillaBarriers: calendar type error! Expected Calendar"):
        kez.MVanillaBarriers(0, 3, "2025-01-02", 100, 1, "2026-01-02", "2026-01-02", 90, 95, 0.05, 0.02, 0.2, 1e6,
                             0.0, 1, 0, 0.0, 0.0, 0.0, 0.5826, True, handle, 1, "2025-01-02", 10000)

    f, d, c, p = market.handles()
    surface = kez.MFXVolSurface(fm.REF, fm.SPOT, fm.TENORS, fm.LABELS, fm.QUOTES, f, d, c, 0, 0, 0, p, False, False,
                                "", 1, "USD/CNY", 2)
    handle = surface.getHandler()
    del surface
    with pytest.raises(RuntimeError, match="MDigitalOption: fxVolSurface type error! Expected FXVolSurface"):
        kez.MDigitalOption(fm.REF, fm.REF, fm.ONE_YEAR, fm.ONE_YEAR, 7.0, 1, 1, handle)


def empty_wrappers():
    return [(kez.MVanillaBarriers(), "MVanillaBarriers"), (kez.MDigitalOption(), "MDigitalOption")]


@pytest.mark.parametrize("index", [0, 1])
def test_empty_wrappers_raise(index):
    wrapper, name = empty_wrappers()[index]
    assert wrapper.getHandler() is None
    for method in (wrapper.Price, wrapper.Delta, wrapper.MarketValue, wrapper.Vega):
        with pytest.raises(RuntimeError, match=f"{name}: no product"):
            method()
    wrapper.Dispose()


def test_bad_input_raises_the_documented_errors(flat, market):
    calendar = market.calendar.getHandler()
    surface = flat.getHandler()
    cases = [
        (lambda: kez.MVanillaOption(0, fm.REF, fm.ONE_YEAR, fm.ONE_YEAR, 7.0, calendar, "", 1, NAN, NAN, NAN, NAN, NAN,
                                    0.0, calendar),
         RuntimeError, "MVanillaOption: fxVolSurface type error! Expected FXVolSurface*"),
        (lambda: kez.MVanillaOption(0, fm.REF, fm.ONE_YEAR, fm.ONE_YEAR, 7.0, surface, "", 1, NAN, NAN, NAN, NAN, NAN),
         RuntimeError, "MVanillaOption: calendar type error! Expected Calendar*"),
        (lambda: kez.MVanillaOption(0, fm.REF, fm.ONE_YEAR, fm.ONE_YEAR, "25D", surface, "", 1, NAN, NAN, NAN, NAN,
                                    NAN, 0.0, surface),
         RuntimeError, "MVanillaOption: calendar type error! Expected Calendar*"),
        (lambda: kez.MVanillaOption(0, fm.REF, fm.ONE_YEAR, fm.ONE_YEAR, "25D", calendar, "", 1, NAN, NAN, NAN, NAN,
                                    NAN, 0.0, calendar),
         RuntimeError, "FXVolSurface2 type error!"),
        (lambda: kez.MVanillaOption(0, fm.REF, fm.ONE_YEAR, fm.ONE_YEAR, 7.0, None, "", 1, NAN, NAN, NAN, NAN, NAN),
         ValueError, "MFXVolSurface pointer is null"),
        (lambda: kez.MVanillaOption(fm.REF, fm.ONE_YEAR, fm.ONE_YEAR, 7.0, 0, calendar),
         RuntimeError, "FXVolSurface type error!"),
        (lambda: kez.MVanillaOption(0, fm.REF, fm.ONE_YEAR, fm.ONE_YEAR, 7.0, surface, 1),
         RuntimeError, "FXVolSurface2 type error!"),
        (lambda: kez.MVanillaStrategy("25RR", fm.REF, fm.ONE_YEAR, calendar),
         RuntimeError, "FXVolSurface2 type error!"),
        (lambda: kez.MVanillaStrategy(surface, "25RR", fm.REF, fm.ONE_YEAR),
         RuntimeError, "FXVolSurface2 type error!"),
        (lambda: kez.MVanillaStrategy("25XX", fm.REF, fm.ONE_YEAR, surface), RuntimeError, None),
        (lambda: kez.MVanillaStrategy("25RR", "not a date", fm.ONE_YEAR, calendar), RuntimeError, None),
        (lambda: kez.MVanillaBarriers(0, 3, 1, fm.REF, fm.REF, fm.ONE_YEAR, fm.ONE_YEAR, 7.0, 6.9, calendar),
         RuntimeError, "MVanillaBarriers: fxVolSurface type error! Expected FXVolSurface*"),
        (lambda: kez.MVanillaBarriers(0, 3, fm.REF, 100, 1, fm.ONE_YEAR, fm.ONE_YEAR, 90, 95, 0.05, 0.02, 0.2, 1e6,
                                      0.0, 1, 0, 0.0, 0.0, 0.0, 0.5826, True, surface, 1, fm.REF, 10000),
         RuntimeError, "MVanillaBarriers: calendar type error! Expected Calendar*"),
        (lambda: kez.MDigitalOption(fm.REF, 1, 1, 100, 100, 0.2, fm.ONE_YEAR, fm.ONE_YEAR, 0.05, 0.02, fm.REF, 1e6,
                                    surface, 1, 1, 0, 0, 0),
         RuntimeError, "MDigitalOption: calendar type error! Expected Calendar*"),
        (lambda: kez.MDoubleDigitalOption(fm.REF, fm.REF, fm.ONE_YEAR, fm.ONE_YEAR, 6.9, 7.3, 0, 1, None),
         ValueError, "MDoubleDigitalOption: MFXVolSurface or getHandler() is null"),
        (lambda: kez.MDoubleDigitalOption(fm.REF, fm.REF, fm.ONE_YEAR, fm.ONE_YEAR, 7.3, 6.9, 0, 1, 7.1, 0.1, 0.02,
                                          0.04),
         RuntimeError, "Low barrier must be less than high barrier"),
        (lambda: kez.MSingleCumulative(fm.REF, 102, 1, 100, 0.15, fm.ONE_YEAR, fm.ONE_YEAR, 0.03, 0.01, "", 1, 1,
                                       None, 1, 10, 0, 0),
         RuntimeError, "MSingleCumulative: calendar type error! Expected Calendar*"),
        (lambda: kez.MDoubleCumulative(fm.REF, 6.9, 7.3, 1, 7.1, 0.1, fm.ONE_YEAR, fm.ONE_YEAR, 0.02, 0.04, "", 1,
                                       1, 1, surface, 1, 2, 0, 0),
         RuntimeError, "MDoubleCumulative: calendar type error! Expected Calendar*"),
        (lambda: kez.MVanillaOption(0, None, 100.0, fm.ONE_YEAR, fm.ONE_YEAR, 100.0, 0.05, 0.02, 0.2, "", 1, 0, 1, 1,
                                    1.0, 10000, 0.0, calendar),
         ValueError, "MVanillaOption: referenceDate is None"),
    ]
    for build, error, text in cases:
        with pytest.raises(error) as raised:
            build()
        if text is not None:
            assert strip_location(raised.value) == text


def test_range_digital_exercise_style(flat):
    digital = kez.MDoubleDigitalOption(fm.REF, fm.REF, fm.ONE_YEAR, fm.ONE_YEAR, 6.9, 7.3, 0, 1, flat)
    assert not digital.GetExerciseStyle()
    digital.SetExerciseStyle(1)
    assert digital.GetExerciseStyle()
    digital.SetExerciseStyle(2)
    assert not digital.GetExerciseStyle()
    assert math.isfinite(digital.Price())
    digital.Dispose()
    assert not digital.GetExerciseStyle()
    with pytest.raises(RuntimeError, match="MDoubleDigitalOption: no product"):
        digital.Price()


def test_a_nan_notional_is_refused_not_read_as_a_unit_position():
    with pytest.raises(ValueError, match="MVanillaOption: notional is NaN"):
        kez.MVanillaOption(0, 100, 0.2, 1, 1, 0.05, 0.02, 100, 1, NAN)
    with pytest.raises(ValueError, match="MVanillaBarriers: notional is NaN"):
        kez.MVanillaBarriers(0, 3, "2025-01-02", 100, 1, "2026-01-02", "2026-01-02", 90, 95, 0.05, 0.02, 0.2, NAN,
                             0.0, 1, 0, 0.0, 0.0, 0.0, 0.5826, True, CALENDAR.getHandler(), 1, "2025-01-02", 10000)


# No barrier method prices a rebate: a second amount entered was lost (0, 0.02 and 1.0 gave one
# price), so anything but 0 is refused by name.
@pytest.mark.parametrize("second_amount", [0.02, 1.0, -0.5, float("nan")])
def test_barrier_second_amount_is_refused(second_amount):
    with pytest.raises(ValueError, match="secondAmount"):
        kez.MVanillaBarriers(0, 3, "2025-01-02", 100, 1, "2026-01-02", "2026-01-02", 90, 95, 0.05, 0.02, 0.2, 1e6,
                             second_amount, 1, 0, 0.0, 0.0, 0.0, 0.5826, True, CALENDAR.getHandler(), 1,
                             "2025-01-02", 10000)
