"""The curve classes publish their signatures (argument names and defaults) in help(), and leaving
out defaulted arguments gives what passing the default values gives."""
import json

import pytest

import kez

REF = "2025/01/15"

SIGNATURES = [
    (kez.MYieldCurve.ZeroRate, "ZeroRate(MYieldCurve self, std::string const & date, int dayCounter=-1, "
                               "bool compounded=True, int frequency=366) -> double"),
    (kez.MYieldCurve.ForwardRate, "int dayCounter=1, bool compounded=True, int frequency=1"),
    (kez.MSwapCurve.ForwardRate, "int dayCounter=0, bool compounded=False, int frequency=-1"),
    (kez.MSwapCurve.__init__, "int interpolationMethod, int dayCounter, bool useGlobalSolver=True, "
                              "int pillarEndDate=0"),
    (kez.MSwapCurve.Carry, "Carry(MSwapCurve self, int dayCounter, int frequency, std::string const & start, "
                           "std::string const & maturity) -> double"),
    (kez.MSwapCurve.ParSwapRate, "ParSwapRate(MSwapCurve self, int frequency, std::string const & startDate, "
                                 "std::string const & endDate, int dayCounter) -> double"),
    (kez.MVanillaSwapCurveData.__init__, "bool useIndexEstimation=True, int lagDays=1, "
                                         "unsigned long floatCompoundingFrequency=0, bool fixInAdvance=True, "
                                         "long fixDaysBackward=1, bool generateForward=False"),
    (kez.MVanillaSwapCurveData.__init__, 'std::string const & fixingIndexTenor="3M"'),
    (kez.MFRACurveData.__init__, "unsigned long dateFlags=1, bool endFromReference=False, int adjusterRule=2, "
                                 "bool businessEndOfMonth=False, bool isUpfrontPayment=False, "
                                 "double notional=1000000.0"),
    (kez.MOvernightRateCurveData.__init__, "int form, int dayCounter, std::string const & referenceDate"),
    (kez.MCalibrationSet.addData, "addData(MCalibrationSet self, MVanillaSwapCurveData data)"),
    (kez.MRateConvention.__init__, "std::string const & name"),
    (kez.CreateYieldCurveSharedPtrFromMSwapCurve, "CreateYieldCurveSharedPtrFromMSwapCurve(MSwapCurve curve)"),
]


@pytest.mark.parametrize("method, text", SIGNATURES, ids=[f"{i}" for i in range(len(SIGNATURES))])
def test_help_shows_the_signature(method, text):
    assert text in method.__doc__


def discount_factors(calibration, dates):
    curve = kez.MSwapCurve(REF, calibration, 0, 2, 1)
    return [curve.DiscountFactor(d) for d in dates]


def calibrated(*builders):
    calibration = kez.MCalibrationSet()
    for builder in builders:
        calibration.addData(builder)
    calibration.addEnd()
    return calibration


def test_vanilla_swap_strip_defaults(usd):
    lists = ('["2027/01/17","2030/01/17"]', "[4,4]", "[0.03,0.035]", 1, 1, "", "", usd.getHandler(), 2)
    short = kez.MVanillaSwapCurveData(1, REF, "2025/01/17", *lists)
    full = kez.MVanillaSwapCurveData(1, REF, "2025/01/17", *lists, True, 1, 0, True, 1, False)
    other = kez.MVanillaSwapCurveData(1, REF, "2025/01/17", *lists, False, 0, 0, True, 1, False)
    dates = ["2026/01/17", "2030/01/17"]
    assert discount_factors(calibrated(short), dates) == discount_factors(calibrated(full), dates)
    assert discount_factors(calibrated(other), dates) != discount_factors(calibrated(full), dates)


def test_fra_defaults(usd):
    diro = kez.MDiroCurveData(1, 0, REF, '["2025/02/15"]', "[0.03]", "", "")
    args = (REF, '["1m-4m","3m-6m"]', "[0.031,0.032]", 0, "", "", usd)
    short = kez.MFRACurveData(*args)
    full = kez.MFRACurveData(*args, 1, False, 2, False, False, 1000000.0)
    dates = ["2025/05/15", "2025/07/15"]
    assert discount_factors(calibrated(diro, short), dates) == discount_factors(calibrated(diro, full), dates)
