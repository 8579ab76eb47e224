#pragma once

// The swaps that the curve bootstraps of this folder calibrate to (MSwapCurve from quotes,
// MXccyBasisCurve). The swap classes sit in a later area than the curves, so the swaps bindings make
// them (python/swaps/CurveCalibrationSwaps.cpp); the curves see only the calibration instruments.

#include "kez/instruments/CalibrationSet.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

// A par vanilla swap from start to end paying fixedRate (decimal) on a notional of 1,000,000, floating
// leg without curves (the bootstrap sets them), on the calendar and legs given.
CalibrationInstrumentPtr makeSwapCurveCalibrationSwap(const Date& reference, const Date& start, const Date& end,
                                                      double fixedRate, const Calendar& calendar,
                                                      Frequency fixedFrequency, const DayCounter& fixedCounter,
                                                      Frequency floatFrequency, const DayCounter& floatCounter);

// One cross-currency calibration swap per end date: base leg with the spread, term leg on
// fxRate x 1,000,000.
CalibrationInstrumentPtr makeXccyCalibrationSwap(const Date& spotDate, const Date& endDate, double spread,
                                                 double fxRate);

} // namespace kez
