"""Curve-input builders, the calibration set and rate conventions: what each builder files into a
calibration set, the queue of the calibration set, and the refusals of the builders."""
import gc
import json

import pytest

import kez
import kez_testhooks as hooks
from conftest import strip_location

REF = "2025/01/15"


def filed(*builders):
    calibration = kez.MCalibrationSet()
    for builder in builders:
        calibration.addData(builder)
    calibration.addEnd()
    return calibration.InstrumentCount()


def diro(form=1, uses="", bumps="", maturities='["2025/04/15","2025/07/15","2025/10/15"]'):
    return kez.MDiroCurveData(form, 0, REF, maturities, "[0.03,0.031,0.032]", bumps, uses)


def test_add_end_files_each_queued_record_once():
    calibration = kez.MCalibrationSet()
    calibration.addEnd()
    assert calibration.InstrumentCount() == 0
    builder = diro()
    calibration.addData(builder)
    assert calibration.PendingCount() == 1
    calibration.addEnd()
    calibration.addEnd()
    assert (calibration.InstrumentCount(), calibration.PendingCount()) == (3, 0)
    calibration.addData(builder.getHandler())
    calibration.addData(None)
    calibration.addEnd()
    assert calibration.InstrumentCount() == 6
    assert calibration.getInstance() is calibration


def test_queued_records_outlive_their_builders():
    calibration = kez.MCalibrationSet()
    builder = diro()
    handle = builder.getHandler()
    calibration.addData(builder)
    del builder
    gc.collect()
    calibration.addEnd()
    assert calibration.InstrumentCount() == 3
    # The builder's handle went with it.
    with pytest.raises(RuntimeError, match="Invalid handler in MCalibrationSet::addData"):
        calibration.addData(handle)


@pytest.mark.parametrize("uses, count", [("", 3), ("[1]", 3), ("[0]", 0), ("[1,0,1]", 2), ("[]", 3)])
def test_use_flags_choose_the_instruments(uses, count):
    assert filed(diro(uses=uses)) == count


def test_diro_tenor_form_rolls_on_the_calendar(usd):
    tenor = kez.MDiroCurveData(2, 0, REF, '["3M","6M"]', "[0.03,0.031]", "", "", usd.getHandler())
    no_calendar = kez.MDiroCurveData(2, 0, REF, '["3M","6M"]', "[0.03,0.031]", "", "", None)
    assert filed(tenor) == 2 and filed(no_calendar) == 2


def test_diro_future_and_fra_builders(usd):
    futures = kez.MDiroFutureCurveData(1, 0, '["2025/03/19","2025/06/18"]', '["2025/06/18","2025/09/17"]',
                                       "[98.5,0.016]", "[0,0]", "", "")
    fras = kez.MFRACurveData(REF, '["1m-4m","3m-6m"]', "[0.03,0.031]", 0, "[]", "[]", usd)
    fras_by_handle = kez.MFRACurveData(REF, '["1m-4m","3m-6m"]', "[0.03,0.031]", 0, "", "", usd.getHandler(), 1,
                                       True, 2, False, True, 5e6)
    assert filed(futures, fras, fras_by_handle) == 6


@pytest.mark.parametrize("label, message", [
    ("3m", "Need a label of the form 1m-4m for FRA instruments"),
    ("1m-1y", "Can only add 2 periods with the same unit"),
])
def test_fra_label_errors(usd, label, message):
    with pytest.raises(RuntimeError) as error:
        kez.MFRACurveData(REF, json.dumps([label]), "[0.03]", 0, "", "", usd)
    assert strip_location(error.value) == message


def test_overnight_builder_shapes(usd):
    by_form = kez.MOvernightRateCurveData(2, 1, REF, '["1D","1W"]', "[0.04,0.041]", "", "")
    by_calendar = kez.MOvernightRateCurveData(1, REF, '["1D","1W"]', "[0.04,0.041]", "", "", usd)
    by_dates = kez.MOvernightRateCurveData(1, REF, '["2025/01/16"]', "[0.04]", "", "", usd.getHandler())
    no_calendar = kez.MOvernightRateCurveData(1, REF, '["1D"]', "[0.04]", "", "", None)
    assert filed(by_form, by_calendar, by_dates, no_calendar) == 6


def test_vanilla_swap_builder_shapes(usd):
    cal = usd.getHandler()
    shape_a_dates = kez.MVanillaSwapCurveData(1, REF, "2025/01/17", '["2027/01/17","2030/01/17"]', "[4,4]",
                                              "[0.03,0.035]", 1, 1, "", "", cal, 2)
    shape_a_tenors = kez.MVanillaSwapCurveData(2, REF, "2025/01/17", '["2Y","5Y"]', "[4,4]", "[0.03,0.035]", 1, 1,
                                               "", "", cal, 2)
    shape_b = kez.MVanillaSwapCurveData(0, REF, 2, '["2Y","5Y"]', cal, 2, 1, "[0.03,0.035]", 4, 4, 1, 1)
    shape_b_empty = kez.MVanillaSwapCurveData(0, REF, 2, "[]", cal, 2, 1, "[]", 4, 4, 1, 1)
    sofr = kez.MRateConvention("SOFR")
    shape_c1 = kez.MVanillaSwapCurveData(REF, "SOFR", '["1Y","2Y"]', "[0.04,0.041]", "", "", usd)
    shape_c2 = kez.MVanillaSwapCurveData(REF, "SOFR", '["2026/01/20"]', "[0.04]", "", "", cal)
    shape_d1 = kez.MVanillaSwapCurveData(REF, sofr, '["2026/01/20"]', "[0.04]", "[0.001]", "[1]", usd)
    shape_d2 = kez.MVanillaSwapCurveData(REF, sofr.getHandler(), '["2026/01/20"]', "[0.04]", "", "", cal)
    assert filed(shape_a_dates, shape_a_tenors, shape_b, shape_b_empty, shape_c1, shape_c2, shape_d1,
                 shape_d2) == 11


def test_bumped_and_spread_swaps_reprice_at_quote_plus_shift(usd):
    quotes = [0.03, 0.035]
    cal = usd.getHandler()
    builder = kez.MVanillaSwapCurveData(1, REF, "2025/01/17", '["2027/01/17","2030/01/17"]', "[4,4]",
                                        json.dumps(quotes), 1, 1, "[0.001,0.002]", "", cal, 2, False, 0)
    calibration = kez.MCalibrationSet()
    calibration.addData(builder)
    calibration.addEnd()
    curve = kez.MSwapCurve(REF, calibration, 0, 2, 1)
    assert list(hooks.calibrationSwapFairRates(curve.getHandler())) == pytest.approx([0.031, 0.037], abs=1e-12)


def test_rate_convention_getters():
    sofr = kez.MRateConvention("SOFR")
    assert sofr.conventionName() == sofr.toString() == "SOFR"
    assert sofr.fixedDayCounter() == "Act360"
    assert sofr.fixingMethod() in ("COMPOUNDING", "CALCULATE_AVERAGE", "RESETRATE_MAX", "RESETRATE_MIN",
                                   "ADV_MIUNS_ARR", "ADV_DIVIDE_ARR", "ARR_DIVIDE_ADV", "SIMPLE_AVERAGE")
    assert sofr.fixedPaymentDateAdjuster() in ("Following", "Preceding", "ModifiedFollowing", "ModifiedPreceding",
                                               "IMM", "Actual")
    assert isinstance(sofr.fixInAdvance(), bool) and isinstance(sofr.fixDaysBackward(), int)
    default = kez.MRateConvention()
    assert default.conventionName() == "FR007"
    assert default.floatTenor() == "7D"
    handle = sofr.getHandler()
    assert hooks.issuedAddress(handle) == hooks.issuedAddress(sofr.getHandler())
    with pytest.raises(ValueError, match="^Unknown RateConvention: NOPE$"):
        kez.MRateConvention("NOPE")


def test_a_convention_handle_goes_with_its_wrapper(usd):
    convention = kez.MRateConvention("SOFR")
    handle = convention.getHandler()
    del convention
    gc.collect()
    with pytest.raises(RuntimeError, match="Invalid handler"):
        kez.MVanillaSwapCurveData(REF, handle, '["2026/01/20"]', "[0.04]", "", "", usd.getHandler())


@pytest.mark.parametrize("make", [
    lambda cal: kez.MDiroCurveData(3, 0, REF, "[]", "[]", "", ""),
    lambda cal: kez.MDiroCurveData(0, 0, REF, "[]", "[]", "", "", None),
    lambda cal: kez.MDiroFutureCurveData(0, 0, "[]", "[]", "[]", "[]", "", ""),
    lambda cal: kez.MOvernightRateCurveData(3, 0, REF, "[]", "[]", "", ""),
    lambda cal: kez.MVanillaSwapCurveData(3, REF, REF, "[]", "[]", "[]", 1, 1, "", "", cal.getHandler(), 2),
], ids=["diro", "diro-calendar", "diro-future", "overnight", "vanilla-swap"])
def test_unknown_form_codes_raise(usd, make):
    with pytest.raises(ValueError, match="form must be 1 \\(dates\\) or 2 \\(tenors\\)"):
        make(usd)


SOFR = kez.MRateConvention("SOFR")


@pytest.mark.parametrize("make, message", [
    (lambda: kez.MFRACurveData(REF, '["1m-4m"]', "[0.03]", 0, "", "", None), "MCalendar pointer is null"),
    (lambda: kez.MVanillaSwapCurveData(REF, "SOFR", '["1Y"]', "[0.04]", "", "", None), "MCalendar pointer is null"),
    (lambda: kez.MVanillaSwapCurveData(1, REF, REF, '["2027/01/17"]', "[4]", "[0.03]", 1, 1, "", "", None, 2),
     "MCalendar pointer is null"),
    (lambda: kez.MVanillaSwapCurveData(REF, SOFR.getHandler(), '["2026/01/20"]', "[0.04]", "", "", None), "MCalendar pointer is null"),
], ids=["fra", "convention-name", "shape-a", "convention-handle"])
def test_null_calendars_raise(make, message):
    with pytest.raises(ValueError, match=message):
        make()


def test_record_errors_pass_through(usd):
    with pytest.raises(RuntimeError, match="Data size must be equal!"):
        kez.MDiroCurveData(1, 0, REF, '["2025/04/15"]', "[0.03,0.031]", "", "")
    with pytest.raises(RuntimeError, match="coupons and maturityDates not same size!"):
        kez.MVanillaSwapCurveData(REF, "SOFR", '["2026/01/20"]', "[0.04,0.05]", "", "", usd)
    with pytest.raises(RuntimeError, match="Data size must be equal!"):
        kez.MVanillaSwapCurveData(1, REF, "2025/01/17", '["2027/01/17"]', "[4,4]", "[0.03]", 1, 1, "", "",
                                  usd.getHandler(), 2)


def test_a_calibration_set_handle_goes_with_its_object():
    calibration = kez.MCalibrationSet()
    calibration.addData(diro())
    calibration.addEnd()
    handle = calibration.getHandler()
    assert hooks.issuedAddress(handle) == hooks.issuedAddress(calibration.getHandler())
    assert kez.MSwapCurve(REF, handle, 0, 2, 0).DiscountFactor("2025/04/15") > 0.99
    del calibration
    gc.collect()
    with pytest.raises(RuntimeError, match="Invalid handler in MSwapCurve::MSwapCurve \\(calibrationSet\\)"):
        kez.MSwapCurve(REF, handle, 0, 2, 0)
