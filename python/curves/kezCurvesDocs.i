// Docstrings of the yield, swap, FX forward-points and parametric curves.

%feature("docstring") kez::MYieldCurve
"Yield curve: discount factors, zero and forward rates from pillar zero rates or discount factors.

Start with MYieldCurve(referenceDate, dates, zeroRates, compounding, interpolatedVariable,
interpolationMethod) or the tenor form. Rates are decimals (0.03 for 3%). Pass the curve to other
classes as the object or as its handle (getHandler())."

%feature("docstring") kez::MYieldCurve::MYieldCurve
"Builds a yield curve.

Forms:
  MYieldCurve(referenceDate, dates, zeroRates, compounding, interpolatedVariable, interpolationMethod)
    dates: JSON array of pillar dates; zeroRates: JSON array of the pillar zero rates (decimals, 0.03
    for 3%) in the given compounding, whatever interpolatedVariable says: values such as 0.9712 are
    read as a 97.12% zero rate, not as discount factors.
    compounding: frequency code of the given rates, only 0 (Once, simple), 366 (Continuous) or -1.
    interpolatedVariable: " KEZ_CURVEVARIABLE_CODES "; it chooses what is interpolated between
    the pillars, not what the values are. Pillar discount factors go through
    MBondCurve(ref, 2, method, calendar, dayCounter, tenors, \"[]\", discountFactors, \"[]\"), which
    gives them back at the pillars.
    interpolationMethod: " KEZ_INTERPOLATION_CODES "
    This form measures time in Actual/Actual (ISDA) years from the reference date: a date's discount
    factor, zero rate and the pillar times all use that year fraction (days in a leap year count
    1/366, in other years 1/365).
  MYieldCurve(referenceDate, tenors, zeroRates, interpolationMethod, calendar, dayCounter, valueDate)
    tenors: JSON array of period texts ('[\"1Y\",\"5Y\"]'); zero rates continuously compounded decimals;
    calendar: MCalendar or its handle; dayCounter: " KEZ_DAYCOUNT_CODES "; valueDate '' derives it.
  MYieldCurve(fxForwardPointsCurve, yieldCurve, isCCY2, calendar): the curve implied by FX forward
    points and the other currency's curve, all three by handle.
  MYieldCurve(handle | MYieldCurve | YieldCurveSharedPtr): shares an existing curve.
Errors: RuntimeError \"Invalid JSON format for parameter ...\" for a malformed list, a date error for a
bad date text, \"'<n>' is an invalid day count convention.\" for an unknown dayCounter."

%feature("docstring") kez::MYieldCurve::BumpCurve
"Handle of a new curve with every pillar's continuous zero rate moved by shift (decimal: 0.0001 is
one basis point). The new curve lives while the handle or a wrapper built on it does."

%feature("docstring") kez::MYieldCurve::CloneCurve
"Handle of a copy whose reference and value dates are the given date (text). The copy lives while the
handle or a wrapper built on it does."

%feature("docstring") kez::MYieldCurve::DiscountFactor
"Discount factor (fraction, 1 at the reference date).

DiscountFactor(time): time in years from the reference date.
DiscountFactor(date, dayCounter=-1): dayCounter -1 is the curve's own; else " KEZ_DAYCOUNT_CODES "."

%feature("docstring") kez::MYieldCurve::ForwardRate
"Forward rate (decimal) between two date texts.

dayCounter (default 1 Act365Fixed): " KEZ_DAYCOUNT_CODES ".
compounded: False gives a simple (money-market) rate; True a rate compounded at frequency.
frequency (default 1, annual): " KEZ_FREQUENCY_CODES "."

%feature("docstring") kez::MYieldCurve::ZeroRate
"Zero rate (decimal) to the date text.

dayCounter: -1 (default) the curve's own; else " KEZ_DAYCOUNT_CODES ".
compounded/frequency: default True and 366 (continuously compounded); False gives a simple rate.
" KEZ_FREQUENCY_CODES "."

%feature("docstring") kez::MYieldCurve::GetRefDate "The reference date as text \"YYYY/MM/DD\"."
%feature("docstring") kez::MYieldCurve::getHandler
"The curve's handle (recorded as YieldCurve), which other classes take in place of the object; None
when the wrapper holds no curve. Valid while any holder keeps the curve."
%feature("docstring") kez::MYieldCurve::getInstance "This object itself."
%feature("docstring") kez::MYieldCurve::assignFromSharedPtr
"Shares the curve of a YieldCurveSharedPtr from now on, letting go of the one held before."
%feature("docstring") kez::MYieldCurve::Dispose
"Lets go of the curve now; other holders keep it. Later queries raise RuntimeError."

%feature("docstring") kez::MSwapCurve
"Swap curve bootstrapped from deposits, futures, FRAs and par swaps.

Usual start: collect curve inputs (MDiroCurveData for deposits, MVanillaSwapCurveData for swaps) in an
MCalibrationSet, call addEnd(), then MSwapCurve(referenceDate, calibrationSet, 1, 2, 1): linear
continuous zero rates on Act365Fixed. Rates in and out are decimals (0.04 for 4%). The handle
(getHandler()) is recorded as YieldCurve, so every class that takes a yield curve takes it."

%feature("docstring") kez::MSwapCurve::MSwapCurve
"Bootstraps a swap curve.

Forms:
  MSwapCurve(referenceDate, calibrationSet, interpolatedVariable, interpolationMethod, dayCounter,
             useGlobalSolver=True, pillarEndDate=0)
    calibrationSet: MCalibrationSet (after addEnd()) or its handle; the curve works on a copy.
    interpolatedVariable: " KEZ_CURVEVARIABLE_CODES "; the swap curve
      interpolates 1 (continuous zero rates) or 2 (discount factors).
    interpolationMethod: " KEZ_INTERPOLATION_CODES "; above 10 fits
      the parametric form (method - 10): 11 Nelson-Siegel, 12 Nelson-Siegel-Svensson,
      13 Cox-Ingersoll-Ross, 14 Vasicek. Usual: 1 with 2 (linear zero rates) or 2 with 4.
    dayCounter: the curve's time basis; " KEZ_DAYCOUNT_CODES ".
    useGlobalSolver: True solves all pillars at once (Newton), False one after another.
    pillarEndDate: 2 puts each pillar at its instrument's end date; any other value (0, 1) at its last
      relevant date (the last date its value depends on).
  MSwapCurve(referenceDate, interpolatedVariable, interpolationMethod, fixedDayCounter, floatDayCounter,
             dayCounter, calendar, unused, startDates, endDates, rates, fixedFrequencies,
             floatFrequencies, numbers, integers)
    One par swap per start date (notional 1,000,000, ModifiedFollowing): startDates, endDates JSON
    arrays of dates; rates JSON array of par fixed rates as decimals; fixedFrequencies and
    floatFrequencies JSON arrays of frequency codes (" KEZ_FREQUENCY_CODES ");
    day counters as above; unused, numbers and integers take no part (pass 0, \"\", \"\").
  MSwapCurve(handle | MSwapCurve | YieldCurveSharedPtr): shares an existing swap curve.
Errors met first: RuntimeError \"NewtonGlobal solver failed ... Singular matrix in LUdcmp ...\" or a
bootstrap error naming the instrument when the codes do not fit the quotes (for example
interpolatedVariable 0 with interpolationMethod 0: use 1 and 2); RuntimeError \"'<n>' is an invalid day
count convention.\" for an unknown day-count code, \"Invalid JSON format for parameter ...\" for a
malformed list, a date error (\"Month out of bound ...\") for a bad date text."

%feature("docstring") kez::MSwapCurve::DiscountFactor
"Discount factor (fraction) to the date text, on the curve's own day counter."

%feature("docstring") kez::MSwapCurve::ZeroRate
"Continuously compounded zero rate (decimal) to the date text.

dayCounter: -1 (default) the curve's own; else " KEZ_DAYCOUNT_CODES "."

%feature("docstring") kez::MSwapCurve::ForwardRate
"Forward rate (decimal) between two date texts.

Defaults give a simple Act360 rate. dayCounter (0): " KEZ_DAYCOUNT_CODES ".
compounded (False): True compounds at frequency. frequency (-1): " KEZ_FREQUENCY_CODES "."

%feature("docstring") kez::MSwapCurve::ParSwapRate
"Par swap rate (decimal, simple rate of the fixed leg) between two points.

ParSwapRate(start, end): each a date text or a tenor (\"5Y\"); tenors count from the reference date,
  a date start with a tenor end counts the end from the start; the curve's own day counter and
  swap frequency. A tenor start with a date end raises \"not support start tenor/end date!\".
ParSwapRate(frequency, startDate, endDate, dayCounter): fixed-leg frequency (" KEZ_FREQUENCY_CODES ")
  and accrual day counter (" KEZ_DAYCOUNT_CODES ")."

%feature("docstring") kez::MSwapCurve::Carry
"Carry of a par swap: par rate of the forward-starting swap less the spot par rate (decimal;
multiply by 10000 for basis points).

Carry(start, maturity): start a date or tenor, maturity a tenor of at most 3 characters (\"10Y\");
  the curve's own day counter and frequency.
Carry(dayCounter, frequency, start, maturity): tenors; dayCounter: " KEZ_DAYCOUNT_CODES ";
  frequency: " KEZ_FREQUENCY_CODES ".
A maturity text of 4 or more characters raises \"Error maturity Period\"."

%feature("docstring") kez::MSwapCurve::Roll
"Roll-down of a par swap over a horizon: par rate at the maturity less the par rate at the maturity
shortened by the horizon (decimal; multiply by 10000 for basis points).

Roll(horizon, maturity): horizon a date or tenor, maturity a tenor of at most 3 characters.
Roll(dayCounter, frequency, horizon, maturity): dayCounter: " KEZ_DAYCOUNT_CODES ";
  frequency: " KEZ_FREQUENCY_CODES "."

%feature("docstring") kez::MSwapCurve::CloneCurve
"Handle of a copy whose reference and value dates are the given date (text); the copy lives while the
handle or a wrapper built on it does."
%feature("docstring") kez::MSwapCurve::GetRefDate "The reference date as text \"YYYY/MM/DD\"."
%feature("docstring") kez::MSwapCurve::getHandler
"The curve's handle (recorded as YieldCurve); None when the wrapper holds no curve."
%feature("docstring") kez::MSwapCurve::assignFromSharedPtr
"Shares the curve of a YieldCurveSharedPtr from now on, letting go of the one held before."

%feature("docstring") kez::YieldCurveSharedPtr
"Shared pointer to a yield curve, as the curve shared-pointer functions hand it out; may be empty."
%feature("docstring") kez::YieldCurveSharedPtr::YieldCurveSharedPtr "An empty shared pointer."
%feature("docstring") kez::YieldCurveSharedPtr::empty "True when the pointer holds no curve."
%feature("docstring") kez::YieldCurveSharedPtr::use_count "Number of holders of the curve (int; 0 when empty)."
%feature("docstring") kez::FXForwardPointsCurveSharedPtr
"Shared pointer to an FX forward-points curve; may be empty."
%feature("docstring") kez::FXForwardPointsCurveSharedPtr::FXForwardPointsCurveSharedPtr "An empty shared pointer."
%feature("docstring") kez::FXForwardPointsCurveSharedPtr::empty "True when the pointer holds no curve."
%feature("docstring") kez::FXForwardPointsCurveSharedPtr::use_count "Number of holders of the curve (int; 0 when empty)."

%feature("docstring") kez::CreateYieldCurveSharedPtr "YieldCurveSharedPtr sharing an MYieldCurve's curve (empty for None)."
%feature("docstring") kez::CreateYieldCurveSharedPtrFromMSwapCurve "YieldCurveSharedPtr sharing an MSwapCurve's curve (empty for None)."
%feature("docstring") kez::EnsureYieldCurveSharedPtrType "The same curve as a YieldCurveSharedPtr (empty for None)."
%feature("docstring") kez::GetRawPointerFromYieldCurveSharedPtr "The curve's handle (recorded as YieldCurve); None when empty."
%feature("docstring") kez::CreateMSwapCurveFromYieldCurveSharedPtr "A new MSwapCurve sharing the pointer's curve; None when empty or not a swap curve."
%feature("docstring") kez::CreateMYieldCurveFromYieldCurveSharedPtr "A new MYieldCurve sharing the pointer's curve; None when empty."

%feature("docstring") kez::MFXForwardPointsCurve
"FX forward-points curve of a currency pair: points, outrights and implied rates.

Points are in pips of the pair (scaled by the pair's scale factor, 10000 for USD/CNY: -90 points is
-0.0090); outrights = spot + points / scale. Dates come out as \"YYYY-MM-DD\"."

%feature("docstring") kez::MFXForwardPointsCurve::MFXForwardPointsCurve
"Builds an FX forward-points curve.

Forms:
  (referenceDate, tenors, points, spot, interpolation, calendar, pair, scaleFactor=0.0)
  (referenceDate, tenors, points, spot, interpolation, calendar, scaleFactor)
    tenors: JSON array of period texts; points: JSON array of forward points (pips);
    interpolation: " KEZ_INTERPOLATION_CODES "; calendar: MCalendar handle;
    pair: \"USD/CNY\"; scaleFactor 0 takes the pair's (points per unit of the rate).
  (referenceDate, outrights, tenors, interpolation, calendar, spot, scaleFactor): outright forwards.
  (leg1, leg2, calendar=None, referenceDate=None, crossPair=None, scaleFactor=0.0, spot=0.0): the cross
    of two pair curves (handles) sharing a currency; a spot not above 0 is implied.
  (handle | FXForwardPointsCurveSharedPtr): shares an existing curve; () holds none."

%feature("docstring") kez::MFXForwardPointsCurve::FXForwardOutright "Outright forward rate (units of the quote currency per base unit) for the date text."
%feature("docstring") kez::MFXForwardPointsCurve::FXForwardPoints "Forward points (pips, before the scale factor) for the date text."
%feature("docstring") kez::MFXForwardPointsCurve::GetSpot "Spot rate of the side \"BID\", \"MID\" (default) or \"ASK\"; 0 for a side without spot."
%feature("docstring") kez::MFXForwardPointsCurve::GetSpotDate "Spot date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MFXForwardPointsCurve::GetReferenceDate "Reference date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MFXForwardPointsCurve::GetPair "The currency pair text, such as \"USD/CNY\"."
%feature("docstring") kez::MFXForwardPointsCurve::GetCalendar "Handle of the curve's calendar (usable as an MCalendar handle while the curve lives); None without one."
%feature("docstring") kez::MFXForwardPointsCurve::TOForwardOutright "Outright of a time option over the days from startDate to the day before endDate: taken where the MID points are lowest (useMax True: highest)."
%feature("docstring") kez::MFXForwardPointsCurve::TOForwardPoint "Extreme MID forward points (pips) over the days from startDate to the day before endDate: the minimum, or the maximum when useMax."
%feature("docstring") kez::MFXForwardPointsCurve::TimeOptionDate "The first date (\"YYYY-MM-DD\") of the window at which the extreme points are reached."
%feature("docstring") kez::MFXForwardPointsCurve::Forward2ImpliedBaseRate "Base-currency rate (decimal, simple, on its own day basis) implied by forward, spot and the quote-currency rate between two dates."
%feature("docstring") kez::MFXForwardPointsCurve::Forward2ImpliedTermRate "Quote-currency rate (decimal, simple) implied by forward, spot and the base-currency rate between two dates."
%feature("docstring") kez::MFXForwardPointsCurve::ImpliedForward "Outright forward implied by the two simple rates (decimals) and spot between two dates; pair as \"USD/CNY\" or \"USDCNY\"."
%feature("docstring") kez::MFXForwardPointsCurve::ImpliedFwdPoints "Forward points (pips) implied by the two simple rates (decimals) and spot between two dates."
%feature("docstring") kez::MFXForwardPointsCurve::getHandler "The curve's handle (recorded as FXForwardPointsCurve); None without a curve."
%feature("docstring") kez::MFXForwardPointsCurve::getInstance "This object itself."
%feature("docstring") kez::MFXForwardPointsCurve::assignFromSharedPtr "Shares the curve of an FXForwardPointsCurveSharedPtr from now on."

%feature("docstring") kez::MParametricCurve
"Zero-rate curve of a parametric model fitted to zero rates: 1 Nelson-Siegel, 2 Nelson-Siegel-Svensson,
3 Cox-Ingersoll-Ross, 4 Vasicek."
%feature("docstring") kez::MParametricCurve::MParametricCurve
"Fits the model to zero rates.

dates: JSON array of dates; zeroRates: JSON array of continuously compounded decimals;
modelType: 1 Nelson-Siegel, 2 Nelson-Siegel-Svensson, 3 Cox-Ingersoll-Ross, 4 Vasicek;
dayCounter: " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MParametricCurve::DiscountFactor "Discount factor (fraction) to the date; dayCounter -1 the curve's own, else " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MParametricCurve::ZeroRate "Zero rate (decimal) to the date; defaults continuous (366) on the curve's day counter (-1). frequency (compounding of the rate): " KEZ_FREQUENCY_CODES "."
%feature("docstring") kez::MParametricCurve::ForwardRate "Forward rate (decimal) between two dates; compounded False gives a simple rate. dayCounter: " KEZ_DAYCOUNT_CODES "; frequency (compounding of the rate): " KEZ_FREQUENCY_CODES "."
%feature("docstring") kez::MParametricCurve::Parameters "The fitted parameters as a JSON array text, in the model's own order."
%feature("docstring") kez::MParametricCurve::getHandler "The curve's handle (recorded as ParametricCurve)."
%feature("docstring") kez::MParametricCurve::getInstance "This object itself."

%feature("docstring") kez::CreateFXForwardPointsCurveSharedPtr "FXForwardPointsCurveSharedPtr sharing an MFXForwardPointsCurve's curve (empty for None)."
%feature("docstring") kez::GetRawPointerFromFXForwardPointsCurveSharedPtr "The curve's handle (recorded as FXForwardPointsCurve); None when empty."

%feature("docstring") kez::MYieldCurve::toJson
"The object as JSON text (keys in byte order, two blanks per level, member keys such as
\"m_referenceDate\", dates \"YYYY-MM-DD\"). Raises RuntimeError for a number that is not finite,
naming its key."

%feature("docstring") kez::MYieldCurve::fromJson
"A new MYieldCurve read from JSON text (the form toJson writes; absent keys take their defaults). Bad
text, a value of the wrong kind, a bad date or tenor, or a refused setting raises RuntimeError
\"JSON deserialization failed: ...\"."

%feature("docstring") kez::MSwapCurve::toJson
"The object as JSON text (keys in byte order, two blanks per level, member keys such as
\"m_referenceDate\", dates \"YYYY-MM-DD\"). Raises RuntimeError for a number that is not finite,
naming its key."

%feature("docstring") kez::MSwapCurve::fromJson
"A new MSwapCurve read from JSON text (the form toJson writes; absent keys take their defaults). Bad
text, a value of the wrong kind, a bad date or tenor, or a refused setting raises RuntimeError
\"JSON deserialization failed: ...\"."

%feature("docstring") kez::MFXForwardPointsCurve::toJson
"The object as JSON text (keys in byte order, two blanks per level, member keys such as
\"m_referenceDate\", dates \"YYYY-MM-DD\"). Raises RuntimeError for a number that is not finite,
naming its key."

%feature("docstring") kez::MFXForwardPointsCurve::fromJson
"A new MFXForwardPointsCurve read from JSON text (the form toJson writes; absent keys take their defaults). Bad
text, a value of the wrong kind, a bad date or tenor, or a refused setting raises RuntimeError
\"JSON deserialization failed: ...\"."

%feature("docstring") kez::MXccyBasisCurve
"A cross-currency basis curve (CrossCurrencySpreadCurve) built and bootstrapped in one call.

Forms (curves as handles from getHandler(), or as MYieldCurve / MFXForwardPointsCurve objects):
- basis swaps: MXccyBasisCurve(referenceDate, spotDate, endDates, basisSpreads, baseEstCurve,
  termEstCurve, termDiscountCurve, underlyingCurve, fxSpot, interpolatedVariable,
  interpolationMethod, useGlobalSolver=False). One swap per end date, quarterly Act/365F legs on
  1,000,000 base notional; basisSpreads are decimals on the base leg (0.001 = 10 bp). fxSpot is
  units of term currency per base currency; the FX value inside the curve is 1/fxSpot.
- forward points: MXccyBasisCurve(referenceDate, spotDate, endDates, forwardPoints,
  baseDiscountCurve, underlyingCurve, fxSpot, scaleFactor, interpolatedVariable,
  interpolationMethod, useGlobalSolver=False). Points are outright minus spot times scaleFactor
  (10000: -200 is -0.02); the FX value is fxSpot itself.
- forward-points curve: MXccyBasisCurve(fxForwardPointsCurve, baseDiscountCurve, underlyingCurve,
  interpolatedVariable, interpolationMethod, useGlobalSolver=False): the curve's tenors after its
  spot date at its MID points, scale and MID spot; the curve needs a calendar.
- MXccyBasisCurve(handle) or MXccyBasisCurve(YieldCurveSharedPtr): an existing basis curve, shared.

Dates are texts, endDates a JSON array of date texts, basisSpreads / forwardPoints JSON arrays of
numbers of the same length.
interpolatedVariable: " KEZ_CURVEVARIABLE_CODES "
interpolationMethod: " KEZ_INTERPOLATION_CODES "
fxSpot must be positive
(ValueError). A curve handle that is not recorded as YieldCurve raises TypeError; the curves given
are shared, so the basis curve stays valid after they are dropped.";

%feature("docstring") kez::MXccyBasisCurve::MXccyBasisCurve
"Builds and bootstraps the basis curve: the basis-swap, forward-points and points-curve forms, or an
existing basis curve by handle; see the class help for the arguments. interpolatedVariable:
" KEZ_CURVEVARIABLE_CODES "; interpolationMethod: " KEZ_INTERPOLATION_CODES "; useGlobalSolver solves
all pillars at once instead of one after another.";

%feature("docstring") kez::MXccyBasisCurve::DiscountFactor
"The discount factor from the reference date to the date.";
%feature("docstring") kez::MXccyBasisCurve::DiscountFactor2
"The discount factor between the two dates.";
%feature("docstring") kez::MXccyBasisCurve::ZeroRate
"Continuously compounded zero rate (decimal). dayCounter:
" KEZ_DAYCOUNT_CODES "; -1 uses Act/Act ISDA from the reference date (at the reference date itself, the
curve's short-end rate).";
%feature("docstring") kez::MXccyBasisCurve::Spread
"ZeroRate of the basis curve minus the same rate of the underlying curve (decimal), per dayCounter
as in ZeroRate: " KEZ_DAYCOUNT_CODES "; -1 Act/Act ISDA. Raises RuntimeError for a curve made from a handle (no underlying).";
%feature("docstring") kez::MXccyBasisCurve::GetFXSpot
"The FX spot as given (term per base currency; for the basis-swap form not its reciprocal), the
points curve's MID spot, or 0 for a curve made from a handle.";
%feature("docstring") kez::MXccyBasisCurve::GetRefDate
"The reference date text as given (\"YYYY/MM/DD\" for the forward-points-curve form; empty for a curve
made from a handle).";
%feature("docstring") kez::MXccyBasisCurve::GetSpotDate
"The spot date text, as GetRefDate.";
%feature("docstring") kez::MXccyBasisCurve::getHandler
"The curve's handle, recorded as YieldCurve: accepted wherever a yield-curve handle is.";
