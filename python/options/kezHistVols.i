// Historical volatilities of price histories and of rates read off yield-curve histories.

%{
#include "options/MHistVols.hpp"
%}

%feature("docstring") kez::MHistVols
"Historical volatility of a dated price history: annualised standard deviations of returns over
rolling windows of sampleNum returns, each window stamped with its last date and interpolated by date.
Volatilities are decimals (0.20 for 20%). Its handle (getHandler) is recorded as HistVols while any
MHistVols holds the estimator; MHistVols(handle) shares that estimator."
%feature("docstring") kez::MHistVols::MHistVols
"MHistVols(name, referenceDate, dates, prices, sampleNum, model, returnType, annualFactor, lambda,
interpolation, dayCount)
MHistVols(handle)

dates: JSON array of date texts, prices: JSON array of numbers of the same length (at least 3).
sampleNum: returns per window (below 1 or above the number of returns: all returns; at least 2).
model: 0 rolling sample deviation, 1 carried exponential recursion, 2 weighted window,
3 normalised exponential weights (1 to 3 use lambda, in [0, 1)).
returnType: 1 log returns, any other value simple returns. annualFactor: observations a year (252),
scales the variance. interpolation: interpolation code of the volatility-by-date curve (0 linear).
dayCount: day-count code of the time axis (" KEZ_DAYCOUNT_CODES ").
Errors: RuntimeError \"dates and quotes not same size!\", \"HistVols: need at least 3 price
observations for historical volatility\", \"lambda must be in [0,1)\", \"unknown HistVols model\";
ValueError for a None text or a handle None; RuntimeError \"... type error! Expected HistVols*\" for
a handle that names no live estimator."
%feature("docstring") kez::MHistVols::GetVol
"GetVol(date, window=0) -> float:
the volatility (decimal) at a date text, floored at 1e-5;
window > 0: the volatility over that many most recent returns up to the date instead."
%feature("docstring") kez::MHistVols::GetVols "GetVols(dates) -> JSON number array text
The volatility at each date of a JSON array of date texts."
%feature("docstring") kez::MHistVols::GetVolMap
"GetVolMap() -> JSON object text
The map {\"YYYY-MM-DD\": vol, ...} in date order: every observation date when
there are at most 20, else 20 dates spread evenly from the first to the last."
%feature("docstring") kez::MHistVols::GetName "The name given at construction (text)."
%feature("docstring") kez::MHistVols::toString "The name given at construction (text), as GetName."
%feature("docstring") kez::MHistVols::getHandler "The estimator's handle, recorded as HistVols (None when the object holds nothing)."
%feature("docstring") kez::MHistVols::Dispose "Lets go of the estimator; later queries raise RuntimeError."

%feature("docstring") kez::MIROHistVols
"Historical volatility of a forward swap rate read off a history of yield curves (one curve per date).
Volatilities are decimals."
%feature("docstring") kez::MIROHistVols::MIROHistVols
"MIROHistVols(name, referenceDate, startTenor, swapTenor, curves, frequency, sampleDays, model,
returnType, annualFactor, lambda, setting, dayCount, calendar)
MIROHistVols(name, referenceDate, startTenor, swapTenor, frequency, sampleDays, model, returnType,
annualFactor, lambda, setting, dayCount, calendar, historyDates, compounding, interpolatedVariable,
interpolationMethod, pillarDates, rateMatrix)

startTenor, swapTenor: period texts (\"1Y\", \"5Y\"): the rate runs from curve date + startTenor over
swapTenor. curves: JSON array of yield-curve handles as integers ([int(MYieldCurve.getHandler()), ...]),
each copied. frequency: fixed payments a year of the swap rate. sampleDays: returns per window (above 3,
fewer than the curves). model, returnType, lambda as MHistVols; annualFactor 252 or 250.
dayCount: " KEZ_DAYCOUNT_CODES ". calendar: MCalendar handle (getHandler()).
Second form: one curve per date of historyDates (JSON dates) from pillarDates (JSON dates) and the
matching row of rateMatrix (JSON array of zero-rate arrays, decimals), with the curve codes of MYieldCurve."
%feature("docstring") kez::MIROHistVols::GetVol "GetVol(date) -> float
The volatility (decimal) at a date text."
%feature("docstring") kez::MIROHistVols::GetVols "GetVols(dates) -> JSON number array text
The volatility at each date of a JSON array of date texts."
%feature("docstring") kez::MIROHistVols::getHandler "The estimator's handle, recorded as IROHistVols."
%feature("docstring") kez::MIROHistVols::Dispose "Lets go of the estimator; later queries raise RuntimeError."

%include "options/MHistVols.hpp"
