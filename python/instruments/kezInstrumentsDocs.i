// Docstrings of the curve-input builders and the calibration set.

%feature("docstring") kez::MDiroCurveData
"Deposit (money-market) quotes as swap-curve input; add it to an MCalibrationSet."
%feature("docstring") kez::MDiroCurveData::MDiroCurveData
"MDiroCurveData(form, dayCounter, referenceDate, maturities, quotes, bumps, uses[, calendar])

form: 1 maturities are dates, 2 tenors ('[\"1M\",\"3M\"]', rolled on the calendar handle; None: no
holidays). Another form raises ValueError.
dayCounter: " KEZ_DAYCOUNT_CODES ".
quotes: JSON array of simple deposit rates as decimals (0.043 for 4.3%); bumps: JSON array of bumps
(decimals) or \"\"; uses: JSON array of 1/0 flags or \"\" (all used)."
%feature("docstring") kez::MDiroCurveData::getHandler "The record's handle (recorded as CurveData), which MCalibrationSet.addData accepts."

%feature("docstring") kez::MDiroFutureCurveData
"Short-rate futures quotes as swap-curve input."
%feature("docstring") kez::MDiroFutureCurveData::MDiroFutureCurveData
"MDiroFutureCurveData(form, dayCounter, startDates, maturities, prices, convexities, bumps, uses)

form: 1 maturities are dates, 2 tenors; dayCounter: " KEZ_DAYCOUNT_CODES ".
prices: JSON array; a value below 1 is a rate (decimal), any other a price (rate = (100 - price) / 100).
convexities: JSON array of convexity adjustments (decimals)."
%feature("docstring") kez::MDiroFutureCurveData::getHandler "The record's handle (recorded as CurveData)."

%feature("docstring") kez::MFRACurveData "Forward-rate-agreement quotes as swap-curve input."
%feature("docstring") kez::MFRACurveData::MFRACurveData
"MFRACurveData(referenceDate, labels, quotes, dayCounter, bumps, uses, calendar, dateFlags=1,
endFromReference=False, adjusterRule=2, businessEndOfMonth=False, isUpfrontPayment=False,
notional=1000000.0)

labels: JSON array of \"1m-4m\" labels (start and end month); quotes: JSON array of FRA rates as
decimals; dayCounter: " KEZ_DAYCOUNT_CODES "; calendar: MCalendar or handle;
dateFlags: bit 2 turns the end-of-month rule on; adjusterRule: " KEZ_ROLLRULE_CODES ".
isUpfrontPayment: True pays at the start date; notional in currency units."
%feature("docstring") kez::MFRACurveData::getHandler "The record's handle (recorded as CurveData)."

%feature("docstring") kez::MOvernightRateCurveData "Overnight-rate quotes as curve input."
%feature("docstring") kez::MOvernightRateCurveData::MOvernightRateCurveData
"MOvernightRateCurveData(form, dayCounter, referenceDate, maturities, quotes, bumps, uses): form 1
dates, 2 tenors. MOvernightRateCurveData(dayCounter, referenceDate, maturities, quotes, bumps, uses,
calendar): dates or tenors as they look, tenors rolled on the calendar (object, handle or None).
dayCounter: " KEZ_DAYCOUNT_CODES "; quotes: JSON array of rates as decimals."
%feature("docstring") kez::MOvernightRateCurveData::getHandler "The record's handle (recorded as CurveData)."

%feature("docstring") kez::MCalibrationSet
"The instruments a curve is bootstrapped from. addData() queues curve inputs (deposits, futures,
FRAs, swaps, bonds); addEnd() files them; then pass the set to MSwapCurve, MBondCurve or MCreditCurve."
%feature("docstring") kez::MCalibrationSet::MCalibrationSet "An empty calibration set."
%feature("docstring") kez::MCalibrationSet::addData
"Queues a copy of a curve input: an MDiroCurveData, MDiroFutureCurveData, MFRACurveData,
MOvernightRateCurveData, MVanillaSwapCurveData or MFixedRateBondCurveData object, or the handle of one.
The builder may go at once. Call addEnd() before building a curve."
%feature("docstring") kez::MCalibrationSet::addEnd "Files the instruments of every input queued since the last addEnd()."
%feature("docstring") kez::MCalibrationSet::InstrumentCount "Number of instruments filed so far (int)."
%feature("docstring") kez::MCalibrationSet::PendingCount "Number of inputs queued and not yet filed (int)."
%feature("docstring") kez::MCalibrationSet::getHandler "The set's handle (recorded as CalibrationSet), valid while this object lives."
