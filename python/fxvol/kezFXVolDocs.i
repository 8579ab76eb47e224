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
surface behind an FXVolSurface handle (None: nothing); MFXVolSurface(FXVolSurfaceSharedPtr) shares
the pointer's surface (an empty pointer: nothing).
" KEZ_FXVOL_FORMS

%feature("docstring") kez::MFXVolSurface::GetVolatility
"Volatility (decimal) at a strike or of a quote label (\"25P\", \"ATM\", \"25RR\", \"10BF\") for an expiry
date. volatilityHint: a forward to use instead of the surface's (0: its own). params: JSON object of
quote overrides such as {\"ATM\": 0.11} (text that is no such JSON is ignored). A strike that is not a
positive number, or an expiry before the surface's reference date, raises ValueError naming it. Beyond
the 10-delta strikes the smile is extrapolated and floored at 1e-6: a negative butterfly can give that
floor there without a word. The smile's strikes are set on the forward-points curve's forwards, while
GetForward with calculatedTarget 1 reads the rates: on a market whose points and rates disagree, the
two forwards differ."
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
%feature("docstring") kez::MFXVolSurface::assignFromSharedPtr
"Shares the pointer's surface from now on (an empty pointer: nothing); the previous share is let go."
%feature("docstring") kez::FXVolSurfaceSharedPtr
"A shared pointer to a one-sided FX surface (CreateFXVolSurfaceSharedPtr); it may be empty."
%feature("docstring") kez::FXVolSurfaceSharedPtr::empty "True when the pointer holds no surface."
%feature("docstring") kez::FXVolSurfaceSharedPtr::use_count "The number of holders of the surface (0 when empty)."
%feature("docstring") kez::CreateFXVolSurfaceSharedPtr
"A shared pointer to the surface of an MFXVolSurface (empty for None or a wrapper that holds nothing)."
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

%feature("docstring") kez::MYieldCurve2
"Bid/ask yield curve of one currency: a bid, a mid and an ask curve. Sides are \"BID\", \"ASK\" and
\"MID\" (default). Its handle (getHandler) is recorded as YieldCurve2."
%feature("docstring") kez::MYieldCurve2::MYieldCurve2
"Builds a bid/ask yield curve.
Forms:
  MYieldCurve2(): a default (empty) curve.
  MYieldCurve2(bidCurve, askCurve): two MYieldCurve objects or their handles, same reference date.
  MYieldCurve2(interpolationMethod, referenceDate, dates, bidRates, askRates, compounding,
    interpolatedVariable, spotDate): zero rates (decimals) at dates (JSON arrays); '' spotDate derives it.
  MYieldCurve2(referenceDate, tenors, bidRates, askRates, compounding, interpolatedVariable,
    interpolationMethod, calendar, dayCount, spotDate): rates at tenors; calendar an MCalendar or handle.
  MYieldCurve2(fxForwardPointsCurve2, yieldCurve2, calculatedTarget, calendar): implied by parity;
    calculatedTarget 2 base currency, 3 term currency (1 is refused).
compounding: 0 simple, 366 continuous. interpolatedVariable: " KEZ_CURVEVARIABLE_CODES "
interpolationMethod: " KEZ_INTERPOLATION_CODES "
Errors: ValueError for None arguments, RuntimeError \"MYieldCurve2::MYieldCurve2 failed: <cause>\" for
the tenor and implied forms."
%feature("docstring") kez::MYieldCurve2::DiscountFactor "Discount factor (fraction) at a date text for the side."
%feature("docstring") kez::MYieldCurve2::ZeroRate "Zero rate (decimal) at a date text for the side."
%feature("docstring") kez::MYieldCurve2::GetReferenceDate "Reference date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MYieldCurve2::GetCurve
"Handle (recorded as YieldCurve) of a one-sided copy of the side's curve, kept until the next
GetCurve of that side or the wrapper's end."
%feature("docstring") kez::MYieldCurve2::Dispose "Lets go of the curve; a second call does nothing."
%feature("docstring") kez::MYieldCurve2::getHandler
"Handle of the curve, recorded as YieldCurve2; RuntimeError after Dispose()."

%feature("docstring") kez::MFXForwardPointsCurve2
"Bid/ask FX forward points of a currency pair: quoted, implied from two bid/ask yield curves, or the
cross of two such curves. Sides \"BID\", \"ASK\", \"MID\" (default). Handle recorded as FXForwardPointsCurve2."
%feature("docstring") kez::MFXForwardPointsCurve2::MFXForwardPointsCurve2
"Builds a bid/ask forward-points curve.
Forms:
  MFXForwardPointsCurve2(): a default curve.
  (referenceDate, bidSpot, bidPoints, askSpot, askPoints, tenors, interpolation, calendar,
   scaleFactor=10000.0, digits=1.0): quoted USD/CNY points (pips, JSON arrays) at tenors.
  (..., calendar, pair, scaleFactor=0.0, digits=0.0): quoted points of a pair; 0 takes the pair's.
  (referenceDate, bidSpot, askSpot, baseCurve, termCurve, calendar, scaleFactor=10000.0, digits=1.0):
   implied from two MYieldCurve2 handles.
  (referenceDate, leg1, leg2, leg1Inverted, leg2Inverted, bidSpot, askSpot, impliedSpot, calendar,
   spotDate, scaleFactor=10000.0, digits=1.0, leg1Units=1.0, leg2Units=1.0): cross of two curves.
Handles are confirmed in the type registry; calendar is an MCalendar handle."
%feature("docstring") kez::MFXForwardPointsCurve2::FXForwardOutright "Outright forward (points / scale + spot) at a date for the side."
%feature("docstring") kez::MFXForwardPointsCurve2::FXForwardPoints "Forward points (pips) at a date for the side."
%feature("docstring") kez::MFXForwardPointsCurve2::FXSpotRate "Spot of \"BID\" or \"ASK\"; the mean of both otherwise."
%feature("docstring") kez::MFXForwardPointsCurve2::ScaleFactor "Points scale factor of the side (10000 for 4-decimal pairs)."
%feature("docstring") kez::MFXForwardPointsCurve2::GetReferenceDate "Reference date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MFXForwardPointsCurve2::SpotDate "Spot date as text \"YYYY-MM-DD\"; '' when the curve has none."
%feature("docstring") kez::MFXForwardPointsCurve2::GetCurve
"Handle (recorded as FXForwardPointsCurve) of the side's one-sided curve, kept until the next GetCurve
of that side or the wrapper's end."
%feature("docstring") kez::MFXForwardPointsCurve2::TOForwardOutright
"Outright of a time option over startDate to the day before endDate: lowest (useMax True: highest) for the side."
%feature("docstring") kez::MFXForwardPointsCurve2::TOForwardPoint "Forward points of a time option, as TOForwardOutright."
%feature("docstring") kez::MFXForwardPointsCurve2::TimeOptionDate "Date (\"YYYY-MM-DD\") of the time option's extreme; useMax is required."
%feature("docstring") kez::MFXForwardPointsCurve2::getHandler "Handle of the curve, recorded as FXForwardPointsCurve2."

%feature("docstring") kez::MFXVolSurface2
"Bid/ask FX volatility surface: bid and ask smile surfaces, their mid, bid/ask forward points and two
bid/ask yield curves. Sides \"BID\", \"ASK\", \"MID\" (default). Queries on an empty wrapper raise
\"MFXVolSurface2: null instance\". Its handle is recorded as FXVolSurface2."
%feature("docstring") kez::MFXVolSurface2::MFXVolSurface2
"Builds a bid/ask FX volatility surface (market objects: MFXForwardPointsCurve2, two MYieldCurve2
(foreign first), MCalendar, or their handles; matrices one row per tenor, one value per delta string):
  MFXVolSurface2(): empty.
  MFXVolSurface2(FXVolSurface2SharedPtr): shares that surface (empty pointer: a new empty surface).
  (referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, fxForwardPointCurve2,
   foreignRateCurve2, domesticRateCurve2, calculatedTarget, smileInterpolation, deltaTypes, atmVolTypes,
   putWingRatios, callWingRatios, calendar, dateAdjusterRule, premiumAdjusted, spotDate, pair)
  (... atmVolTypes, calendar, dateAdjusterRule, premiumAdjusted, spotDate, putWingRatio, callWingRatio, pair)
  (... atmVolTypes, calendar, dateAdjusterRule, premiumAdjusted, spotDate, pair, reservedCode)
  (referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, fxForwardPointCurve2,
   foreignRateCurve2, domesticRateCurve2, calculatedTarget, smileInterpolation, calendar,
   dateAdjusterRule, deltaType, premiumAdjusted=True, isATMFwd=False, spotDate='1901-01-01',
   pair='USD/CNY', engineOption=3): market quotes \"ATM\", \"25RR\", \"25BF\", ...
  (referenceDate, mktVolSurface2_1, mktVolSurface2_2, correlation, isCur1Direct, isCur2Direct, calendar,
   dateAdjusterRule, calculatedTarget, smileInterpolation, useExternalForwardPoints,
   externalForwardPointCurve2, deltaType, premiumAdjusted=True, isATMFwd=True, spotDate='1901-01-01',
   crossFXSpot=True, bidFXSpotRate=0.0, askFXSpotRate=0.0, scaleFactor=10000.0, quoteUnit=1.0):
   cross of two bid/ask surfaces (MFXVolSurface2 objects or FXVolSurface2 handles), quote by quote
   sigma^2 = s1^2 + s2^2 - 2 s rho s1 s2 (s = 1 when both or neither leg is inverted, -1 otherwise);
   the points come from the legs unless useExternalForwardPoints (then externalForwardPointCurve2 is
   required, None otherwise allowed); crossFXSpot or a zero spot derives both cross spots from the legs.
calculatedTarget: 1 forward points from the curves, 2 foreign curve, 3 domestic curve from the points.
deltaType(s): 0 spot, 1 forward. atmVolTypes: 1 delta-neutral, 2 ATM forward, 3 ATM spot.
spotDate '1901-01-01' (or None in the wing-ratio forms) derives the spot date from the calendar.
In the wing-ratio forms a None market handle stands for an empty object."
%feature("docstring") kez::MFXVolSurface2::GetVolatility
"Volatility (decimal) at a strike or of a quote label at an expiry for a side (\"BID\", \"MID\" or
\"ASK\" in any case; any other side raises \"BidMidAsk error!\"); forward 0 takes the surface's;
bidParams/askParams JSON objects of quote overrides."
%feature("docstring") kez::MFXVolSurface2::GetATMVol "ATM volatility (decimal) at an expiry for a side."
%feature("docstring") kez::MFXVolSurface2::GetStrike "Strike of a delta label at a tenor text (mid surface)."
%feature("docstring") kez::MFXVolSurface2::StrikeFromString
"Strike of a quote text (\"ATM\", \"ATMF\", \"ATMS\", \"105%OTM\", deltas) for a side; optionType 0 call,
other put; spot or forward not above 0 take the surface's."
%feature("docstring") kez::MFXVolSurface2::GetDomesticRate "Domestic zero rate (decimal) at a date for a side; forceQuoted reads the curve as quoted."
%feature("docstring") kez::MFXVolSurface2::GetForeignRate "Foreign zero rate (decimal) at a date for a side; forceQuoted reads the curve as quoted."
%feature("docstring") kez::MFXVolSurface2::GetForward "Outright forward at a date for a side; asValueDate True uses the date unchanged."
%feature("docstring") kez::MFXVolSurface2::GetForwardPoint "Forward points (pips) at a date for a side; asValueDate is required."
%feature("docstring") kez::MFXVolSurface2::GetSpot "Spot of \"BID\" or \"ASK\"; the mean of both otherwise."
%feature("docstring") kez::MFXVolSurface2::DeltaStringFromStrike
"Moneyness text of a strike against level: \"ATMF\" (isForward) or \"ATMS\" within a relative 1e-5, else
the distance in percent with ITMF/OTMF (isForward) or ITM/OTM; optionFlag: 0 call, any other code a put
(in the money below level for a call, above it for a put)."
%feature("docstring") kez::MFXVolSurface2::GetDeltaStrings "The delta strings as a JSON array of texts."
%feature("docstring") kez::MFXVolSurface2::GetTenors "The tenors as a JSON array of period texts."
%feature("docstring") kez::MFXVolSurface2::GetParams "Smile parameters at an expiry (mid surface) as a JSON array of numbers."
%feature("docstring") kez::MFXVolSurface2::GetVolatilities "The side's volatility matrix as a JSON array of rows (prints nothing)."
%feature("docstring") kez::MFXVolSurface2::GetReferenceDate "Reference date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MFXVolSurface2::GetSpotDate "Spot date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MFXVolSurface2::GetDomesticRateCurve2 "Handle (recorded as YieldCurve2) of a copy of the domestic curve, kept until this method's next call."
%feature("docstring") kez::MFXVolSurface2::GetAccRateCurve2 "Same as GetDomesticRateCurve2 (accounting currency)."
%feature("docstring") kez::MFXVolSurface2::GetForeignRateCurve2 "Handle (recorded as YieldCurve2) of a copy of the foreign curve, kept until this method's next call."
%feature("docstring") kez::MFXVolSurface2::GetUndCurve2 "Same as GetForeignRateCurve2 (underlying currency)."
%feature("docstring") kez::MFXVolSurface2::GetFXForwardPointsCurve2 "Handle (recorded as FXForwardPointsCurve2) of a copy of the points, kept until this method's next call."
%feature("docstring") kez::MFXVolSurface2::GetFXVolSurface "Handle (recorded as FXVolSurface) of a copy of the side's one-sided surface, kept until the next call for that side."
%feature("docstring") kez::MFXVolSurface2::ForwardPointsCurve "Handle (recorded as FXForwardPointsCurve) of the side's one-sided points, kept until the next call for that side."
%feature("docstring") kez::MFXVolSurface2::GetCalendar "A new MCalendar holding a copy of the surface's calendar (owned by the caller)."
%feature("docstring") kez::MFXVolSurface2::getHandler "Handle of the surface, recorded as FXVolSurface2; None when empty."
%feature("docstring") kez::MFXVolSurface2::Dispose "Lets go of the surface and the copies handed out; a second call does nothing."

%feature("docstring") kez::MMktVolSurface2
"The bid/ask FX volatility surface for USD/CNY, built from handles only; the queries of MFXVolSurface2.
Its handle is recorded as FXVolSurface2."
%feature("docstring") kez::MMktVolSurface2::MMktVolSurface2
"Builds a USD/CNY bid/ask FX volatility surface from handles (pair fixed to USD/CNY):
  MMktVolSurface2(): empty.
  (referenceDate, tenors, deltaStrings, bidVolatilities, askVolatilities, fxForwardPointCurve2,
   foreignRateCurve2, domesticRateCurve2, calculatedTarget, smileInterpolation, deltaTypes, atmVolTypes,
   putWingRatios, callWingRatios, calendar, dateAdjusterRule, premiumAdjusted, spotDate)
  (... atmVolTypes, putWingRatio, callWingRatio, calendar, dateAdjusterRule, premiumAdjusted, spotDate)
  (... atmVolTypes, calendar, dateAdjusterRule, premiumAdjusted, spotDate, reservedCode)
  (... smileInterpolation, calendar, dateAdjusterRule, deltaType, premiumAdjusted=True, isATMFwd=False,
   spotDate='1901-01-01', engineOption=3): market quotes.
  (referenceDate, mktVolSurface2_1, mktVolSurface2_2, correlation, ...): the cross form of
   MFXVolSurface2, handles only.
Codes as MFXVolSurface2's; handles are confirmed in the type registry (None market handles in the
wing-ratio forms stand for empty objects)."

%feature("docstring") kez::FXVolSurface2SharedPtr
"A shared pointer to a bid/ask FX surface (CreateFXVolSurface2SharedPtr); it may be empty."
%feature("docstring") kez::FXVolSurface2SharedPtr::empty "True when the pointer holds no surface."
%feature("docstring") kez::FXVolSurface2SharedPtr::use_count "The number of holders of the surface (0 when empty)."
%feature("docstring") kez::CreateFXVolSurface2SharedPtr
"A shared pointer to the surface of an MFXVolSurface2 (empty for None or an empty wrapper)."
%feature("docstring") kez::MFXVolSurface2::assignFromSharedPtr
"Rebinds the wrapper to the pointer's surface (an empty pointer: a new empty surface); queries running
meanwhile answer from the surface they started on."

%feature("docstring") kez::MFXVolSurface::toJson
"The surface as JSON text (keys in byte order, two blanks per level, member keys such as
\"m_referenceDate\" and \"volatilities\", dates \"YYYY-MM-DD\"). Raises RuntimeError \"getHandler() returned null pointer\" when
the wrapper holds none, and for a number that is not finite, naming its key."

%feature("docstring") kez::MFXVolSurface::fromJson
"A new MFXVolSurface read from JSON text (the form toJson writes; other absent keys take their
defaults). A document without m_spot, m_referenceDate, volatilities or its expiries (m_expiryDates or
m_tenors) is refused naming what it lacks; so are bad text, a value of the wrong kind, a bad date or
tenor, or a refused setting: RuntimeError \"JSON deserialization failed: ...\"."

%feature("docstring") kez::MFXVolSurface2::toJson
"The surface as JSON text (keys in byte order, two blanks per level, keys such as
\"ReferenceDate\", \"BidVolatilities\" and \"AskVolatilities\", dates \"YYYY-MM-DD\"). Raises RuntimeError \"getHandler() returned null pointer\" when
the wrapper holds none, and for a number that is not finite, naming its key."

%feature("docstring") kez::MFXForwardPointsCurve2::toJson
"The curve as JSON text (keys in byte order, two blanks per level, keys such as
\"ReferenceDate\", \"BidForwardPoints\" and \"AskForwardPoints\", dates \"YYYY-MM-DD\"). Raises RuntimeError \"getHandler() returned null pointer\" when
the wrapper holds none, and for a number that is not finite, naming its key."
