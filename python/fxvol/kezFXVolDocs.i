// Docstrings of the FX volatility surfaces and the quoted smile engine.

%define KEZ_FXVOL_FORMS
"Forms (texts: dates \"2025-01-15\"; lists JSON arrays; matrices one row per tenor or expiry, rows
separated by \";\", one value per delta string separated by \",\"; market objects are MYieldCurve,
MYieldCurve, MCalendar, MFXForwardPointsCurve objects or their handles, foreign curve first):
  1 (referenceDate, maturityDates, spot, deltaStrings, strikes, volatilities, foreignRateCurve,
     domesticRateCurve, calendar, dateAdjusterRule, deltaType, smileInterpolation, fxForwardPointsCurve,
     premiumAdjusted, isATMFwd, spotDate, calculatedTarget[, pair]): strike grids by expiry dates.
  2 (referenceDate, spot, tenors, deltaStrings, strikes, volatilities, ...as form 1): strike grids by tenors.
  3 (referenceDate, spot, tenors, deltaStrings, volatilities, foreignRateCurve, domesticRateCurve,
     calendar, dateAdjusterRule, deltaType, smileInterpolation, fxForwardPointsCurve, premiumAdjusted,
     isATMFwd, spotDate, calculatedTarget[, pair], engineOption): market quotes such as
     [\"ATM\",\"25RR\",\"25BF\",\"10RR\",\"10BF\"] (decimals, 0.10 for 10%).
  4 (referenceDate, spot, tenors, deltaStrings, volatilities, deltaTypes, atmVolTypes, putWingRatios,
     callWingRatios, premiumAdjusted, foreignRateCurve, domesticRateCurve, calendar, dateAdjusterRule,
     smileInterpolation, fxForwardPointsCurve, spotDate, calculatedTarget[, pair]): per-tenor conventions.
  5 as 4 with one putWingRatio and one callWingRatio number (0: 3.7 and 2.2).
  6 (referenceDate, spot, tenors, deltaStrings, volatilities, deltaTypes, atmVolTypes, foreignRateCurve,
     domesticRateCurve, calendar, dateAdjusterRule, smileInterpolation, fxForwardPointsCurve,
     premiumAdjusted, spotDate, calculatedTarget[, pair], reservedCode).
Codes: deltaType 0 spot delta, 1 forward delta; atmVolTypes 1 delta-neutral straddle, 2 ATM forward
(isATMFwd True gives 2, False 1); smileInterpolation 0 and up as the core surface (10 and up: the smile
engine, engineOption its time interpolation); calculatedTarget 1 forward, 2 foreign rate, 3 domestic
rate implied from the other two; an empty spotDate is derived from the calendar.
Errors: ValueError for a None text or object, RuntimeError \"... type error! Expected ...*\" for a
handle that is not a live object of the expected class, and the core's own texts."
%enddef

%feature("docstring") kez::MFXVolSurface
"One-sided, delta-quoted FX volatility surface of a currency pair: volatilities by strike or quote
label, strikes of delta labels, ATM volatilities, rates, forwards and fitted smile parameters.
Build it with form 3 (market quotes); its handle (getHandler) is recorded as FXVolSurface.
Queries on a surface after Dispose() raise \"MFXVolSurface: null instance\"."

%feature("docstring") kez::MFXVolSurface::MFXVolSurface
"Builds an FX volatility surface. MFXVolSurface() holds nothing; MFXVolSurface(handle) shares the
surface behind an FXVolSurface handle (None: nothing).
" KEZ_FXVOL_FORMS

%feature("docstring") kez::MFXVolSurface::GetVolatility
"Volatility (decimal) at a strike or of a quote label (\"25P\", \"ATM\", \"25RR\", \"10BF\") for an expiry
date. volatilityHint: a forward to use instead of the surface's (0: its own). params: JSON object of
quote overrides such as {\"ATM\": 0.11} (text that is no such JSON is ignored)."
%feature("docstring") kez::MFXVolSurface::GetStrike
"Strike of a delta label (\"25P\", \"ATM\", \"10C\"). expiry longer than 6 characters is a date, else a
tenor (\"1Y\"); volatilityHint (date form only): a forward to use instead of the surface's (NaN: own)."
%feature("docstring") kez::MFXVolSurface::GetATMVol "ATM volatility (decimal) at an expiry date text."
%feature("docstring") kez::MFXVolSurface::GetATMVolType
"ATM convention code of the pillar nearest the expiry date: 1 delta-neutral straddle, 2 ATM forward."
%feature("docstring") kez::MFXVolSurface::GetDeltaType
"Delta convention code of the pillar nearest the expiry date: 0 spot delta, 1 forward delta."
%feature("docstring") kez::MFXVolSurface::GetCurveDomesticRate
"Domestic zero rate (decimal, continuous) read from the domestic curve at a date; asValueDate True uses
the date unchanged, False moves it to its value date first."
%feature("docstring") kez::MFXVolSurface::GetCurveForeignRate
"Foreign zero rate (decimal, continuous) read from the foreign curve at a date; asValueDate as in GetCurveDomesticRate."
%feature("docstring") kez::MFXVolSurface::GetCurveForward
"Outright forward read from the forward-points curve (MID) at a date; asValueDate as in GetCurveDomesticRate."
%feature("docstring") kez::MFXVolSurface::GetCurveForwardPoint
"Forward points (pips) read from the forward-points curve (MID) at a date; asValueDate as in GetCurveDomesticRate."
%feature("docstring") kez::MFXVolSurface::GetDomesticRate
"Domestic zero rate (decimal) at a date: implied when calculatedTarget is 3 unless forceQuoted is True.
asValueDate True uses the date unchanged, False moves it to its value date first."
%feature("docstring") kez::MFXVolSurface::GetForeignRate
"Foreign zero rate (decimal) at a date: implied when calculatedTarget is 2 unless forceQuoted is True."
%feature("docstring") kez::MFXVolSurface::GetForward
"Outright forward at a date: from spot and both curves when calculatedTarget is 1 unless forceQuoted is
True (then the forward-points curve's)."
%feature("docstring") kez::MFXVolSurface::GetForwardPoint
"Forward points (pips) at a date, implied or quoted as GetForward."
%feature("docstring") kez::MFXVolSurface::GetParams
"Fitted smile parameters of an expiry as a JSON array of numbers (empty array when none are kept)."
%feature("docstring") kez::MFXVolSurface::GetPremiumAdjusted "True when the surface's deltas are premium-adjusted."
%feature("docstring") kez::MFXVolSurface::GetReferenceDate "Reference date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MFXVolSurface::GetSpot "Spot rate (quote currency per base unit)."
%feature("docstring") kez::MFXVolSurface::GetSpotDate "Spot date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MFXVolSurface::SABRFormula
"Hagan's lognormal SABR volatility (decimal) at a strike for a forward, time (years), alpha, rho, nu, beta."
%feature("docstring") kez::MFXVolSurface::SVIFormula
"Raw SVI total variance at log-moneyness ln(strike/forward) with a, b, rho, m, sigma; time is not used."
%feature("docstring") kez::MFXVolSurface::getHandler
"Handle of the surface, recorded as FXVolSurface while the surface lives; None without one."
%feature("docstring") kez::MFXVolSurface::getInstance "This object itself."
%feature("docstring") kez::MFXVolSurface::Dispose
"Lets go of the surface (it goes when no other wrapper shares it); a second call does nothing."

%feature("docstring") kez::MMktVolSurface
"The one-sided FX volatility surface for the pair USD/CNY, built from handles only; a subset of
MFXVolSurface's queries. Its handle is recorded as FXVolSurface."
%feature("docstring") kez::MMktVolSurface::MMktVolSurface
"Builds a USD/CNY FX volatility surface; MMktVolSurface() holds nothing. Forms as MFXVolSurface's,
handles only and without pair.
" KEZ_FXVOL_FORMS
%feature("docstring") kez::MMktVolSurface::GetVolatility
"Volatility (decimal) at a strike or of a quote label for an expiry date; volatilityHint a forward (0:
the surface's), params a JSON object of quote overrides."
%feature("docstring") kez::MMktVolSurface::GetStrike "Strike of a delta label (\"25P\") at a tenor text (\"1Y\")."
%feature("docstring") kez::MMktVolSurface::GetATMVol "ATM volatility (decimal) at an expiry date text."
%feature("docstring") kez::MMktVolSurface::GetDomesticRate
"Domestic zero rate (decimal) at a date; asValueDate True uses the date unchanged; forceQuoted True reads the curve."
%feature("docstring") kez::MMktVolSurface::GetForeignRate
"Foreign zero rate (decimal) at a date; asValueDate and forceQuoted as GetDomesticRate."
%feature("docstring") kez::MMktVolSurface::GetForward
"Outright forward at a date; forceQuoted True reads the forward-points curve."
%feature("docstring") kez::MMktVolSurface::GetForwardPoint "Forward points (pips) at a date, as GetForward."
%feature("docstring") kez::MMktVolSurface::GetParams "Fitted smile parameters of an expiry as a JSON array of numbers."
%feature("docstring") kez::MMktVolSurface::GetReferenceDate "Reference date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MMktVolSurface::GetSpot "Spot rate (quote currency per base unit)."
%feature("docstring") kez::MMktVolSurface::GetSpotDate "Spot date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MMktVolSurface::SABRFormula
"Hagan's lognormal SABR volatility (decimal) at a strike for a forward, time (years), alpha, rho, nu, beta."
%feature("docstring") kez::MMktVolSurface::SVIFormula
"Raw SVI total variance at log-moneyness ln(strike/forward); time is not used."
%feature("docstring") kez::MMktVolSurface::getHandler
"Handle of the surface, recorded as FXVolSurface while the surface lives; None without one."
%feature("docstring") kez::MMktVolSurface::Dispose "Lets go of the surface; a second call does nothing."

%feature("docstring") kez::MVolatilitySurface
"Delta-quoted FX smile engine from per-expiry ATM volatilities, 25- and 10-delta butterflies and risk
reversals (decimals) and domestic and foreign rates."
%feature("docstring") kez::MVolatilitySurface::MVolatilitySurface
"Builds the smile engine (17 arguments):
  (referenceDate, spotDate, spot, riskReversalSign, premiumAdjusted, interestRateType, smileModel,
   timeInterpolation, expiryDates, deliveryDates, atmVols, butterfly25, riskReversal25, butterfly10,
   riskReversal10, domesticRates, foreignRates)
  domesticRates/foreignRates: JSON number arrays, one per expiry, or two yield-curve handles
  (domestic first), copied.
riskReversalSign: non-zero: a risk reversal is call minus put volatility; 0: put minus call.
premiumAdjusted: passed to the engine's unadjusted-delta flag unchanged: True means plain deltas.
interestRateType: 2 zero rates, 3 discount factors. smileModel: the engine's model code (5 smile in
strike). timeInterpolation: 1 linear in volatility, 2 linear in total variance, 4 spline in total
variance, 5 variance per pillar. Dates are texts; lists JSON arrays."
%feature("docstring") kez::MVolatilitySurface::GetATMVol "ATM volatility (decimal) at an expiry date text."
%feature("docstring") kez::MVolatilitySurface::GetVolatility
"Volatility (decimal) at an expiry date: quoteType 2 reads strike as a strike, 1 as a delta."
%feature("docstring") kez::MVolatilitySurface::InterpolateRate
"Rate at a date, time counted from the spot date: the foreign rates when foreign is True, else the
domestic; the discount factor when discountFactor is True, else the zero rate (decimal)."
%feature("docstring") kez::MVolatilitySurface::ViewVolatilities
"The engine's table as a JSON array of rows: per expiry [expiry serial, delivery serial] then its smile volatilities."
%feature("docstring") kez::MVolatilitySurface::getHandler
"Handle of the engine, recorded as VolatilitySurface until Dispose; None after it."
%feature("docstring") kez::MVolatilitySurface::Dispose "Destroys the engine; a second call does nothing."
