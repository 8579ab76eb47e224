// Docstrings of the equity and commodity volatility classes.

// ---------------------------------------------------------------- forward curves

%feature("docstring") kez::ForwardCurveSharedPtr
"Shared pointer of a forward curve (CreateForwardCurveSharedPtr); may be empty."
%feature("docstring") kez::ForwardCurveSharedPtr::empty "True when the pointer holds no curve."
%feature("docstring") kez::ForwardCurveSharedPtr::use_count "Number of holders of the curve (0 when empty)."
%feature("docstring") kez::CreateForwardCurveSharedPtr
"The MForwardCurve's curve as a shared pointer (empty for None or a wrapper without a curve)."

%feature("docstring") kez::MForwardCurve
"Forward (underlying-price) curve of an equity or commodity: forwards at expiry dates, interpolated
in days / 365 from the reference date. Its handle (getHandler) is recorded as ForwardCurve."
%feature("docstring") kez::MForwardCurve::MForwardCurve
"MForwardCurve() an empty curve; MForwardCurve(handle) shares the curve behind a ForwardCurve handle
(None: no curve); MForwardCurve(ForwardCurveSharedPtr) shares the pointer's curve;
MForwardCurve(referenceDate, expiryDates, forwards, interpolation): dates as texts (\"2025-01-06\"),
expiryDates a JSON array of date texts, forwards a JSON number array (price units), interpolation the
curve's interpolation code (2 linear)."
%feature("docstring") kez::MForwardCurve::ForwardRate "Forward at the date text (price units, float)."
%feature("docstring") kez::MForwardCurve::size "Number of expiry points, as a float."
%feature("docstring") kez::MForwardCurve::getHandler "Handle of the curve, recorded as ForwardCurve; None without a curve."
%feature("docstring") kez::MForwardCurve::assignFromSharedPtr
"Shares the pointer's curve from now on (an empty pointer: no curve); returns None."

%feature("docstring") kez::MForwardCurve2
"Bid/ask forward curve: a bid and an ask forward curve on the same expiry dates. Sides \"BID\",
\"ASK\"; any other text gives the mean of the two. Its handle is recorded as ForwardCurve2."
%feature("docstring") kez::MForwardCurve2::MForwardCurve2
"MForwardCurve2() holds nothing; MForwardCurve2(referenceDate, expiryDates, bidForwards, askForwards,
interpolation): texts as MForwardCurve, one bid and one ask forward per expiry date."
%feature("docstring") kez::MForwardCurve2::ForwardRate "Forward at the date text on the side (float)."
%feature("docstring") kez::MForwardCurve2::GetCurve
"Handle of a new one-sided curve of the side (recorded as ForwardCurve; an MForwardCurve takes it)."
%feature("docstring") kez::MForwardCurve2::size "Number of expiry points, as a float."
%feature("docstring") kez::MForwardCurve2::getHandler
"Handle of the curve, recorded as ForwardCurve2; RuntimeError when the wrapper holds nothing."

// ---------------------------------------------------------------- MVolSurface

%define KEZ_VOL_QUOTES
"Quotes: expiryDates a JSON array of date texts, optionTypes a JSON array of 0 (call) and 1 (put),
strikes, premiums (option prices) and impliedVols (decimals, 0.25 for 25%) JSON number arrays, one
entry per quote; \"[]\" when not given. smileInterpolation: 0 linear, 1 SVI, 2 cubic spline, 4 SABR.
calendarConvention (or dateAdjusterRule): the roll rule of value dates. miniStrikeSize: the least
number of strikes an expiry needs to take part in interpolation over time. usingImpVols True uses
the given implied volatilities rather than those implied from the premiums. Rates and dividend
yields are continuous decimals."
%enddef

%feature("docstring") kez::VolSurfaceSharedPtr "Shared pointer of an option-quote surface; may be empty."
%feature("docstring") kez::VolSurfaceSharedPtr::empty "True when the pointer holds no surface."
%feature("docstring") kez::VolSurfaceSharedPtr::use_count "Number of holders of the surface (0 when empty)."
%feature("docstring") kez::CreateVolSurfaceSharedPtr
"The MVolSurface's surface as a shared pointer (empty for None or a wrapper without a surface)."

%feature("docstring") kez::MVolSurface
"Implied-volatility surface of an equity or commodity from listed option quotes. Its handle
(getHandler) is recorded as VolSurface; option wrappers take it."
%feature("docstring") kez::MVolSurface::MVolSurface
"Builds a surface. MVolSurface() holds nothing; MVolSurface(handle) shares the surface behind a
VolSurface handle (None raises ValueError); MVolSurface(VolSurfaceSharedPtr) shares the pointer's.
Forms (curves and the calendar as MYieldCurve, MForwardCurve, MCalendar objects or their handles; a
None calendar is an empty calendar):
  equity (referenceDate, spot, expiryDates, optionTypes, strikes, premiums, riskFreeRateCurve,
     dividend, smileInterpolation, calendar, calendarConvention, spotDate, impliedVols
     [, miniStrikeSize=3, usingImpVols=True])
  commodity (referenceDate, expiryDates, optionTypes, strikes, premiums, riskFreeRate, forwardCurve,
     smileInterpolation, calendar, calendarConvention, spotDate, impliedVols[, 3, True])
  both curves (referenceDate, expiryDates, optionTypes, strikes, premiums, riskFreeRateCurve,
     forwardCurve, smileInterpolation, calendar, calendarConvention, spotDate, impliedVols[, 3, True])
" KEZ_VOL_QUOTES
%feature("docstring") kez::MVolSurface::GetVolatility
"Volatility (decimal) at a strike and expiry date text; modelSwitch is passed to the surface unchanged."
%feature("docstring") kez::MVolSurface::StrikeFromString
"Strike of a moneyness text (\"ATM\", \"10% OTM\", \"ITM 5\", \"25D\") for optionFlag 0 call, 1 put at the
expiry date; level 0 or less means the surface's spot (its forward for a forward-curve surface);
extra is not used."
%feature("docstring") kez::MVolSurface::DeltaStringFromStrike
"Moneyness text of a strike against level: \"ATM\" within a relative 1e-5, else the distance in percent
with \"OTM\" or \"ITM\" for optionFlag 0 call, 1 put."
%feature("docstring") kez::MVolSurface::GetForward
"Forward at the date text; asValueDate False first moves the date to its value date."
%feature("docstring") kez::MVolSurface::GetRiskFreeRate
"Risk-free continuous zero rate (decimal) to the date text, or the flat rate of the commodity form."
%feature("docstring") kez::MVolSurface::GetDividend "Dividend yield (continuous decimal)."
%feature("docstring") kez::MVolSurface::GetSpot "Spot; -1.0 for a surface built without one."
%feature("docstring") kez::MVolSurface::GetReferenceDate "Reference date as \"YYYY-MM-DD\"."
%feature("docstring") kez::MVolSurface::GetSpotDate "Spot date as \"YYYY-MM-DD\"."
%feature("docstring") kez::MVolSurface::ExpiryDates "Expiry dates: JSON array of \"YYYY/MM/DD\" texts."
%feature("docstring") kez::MVolSurface::ExpiryTimes "Expiry times in years: JSON number array."
%feature("docstring") kez::MVolSurface::Strikes "Strikes of the quotes: JSON number array."
%feature("docstring") kez::MVolSurface::GetForwards "Forwards at the expiries: JSON number array."
%feature("docstring") kez::MVolSurface::Volatilities
"Volatility matrix: one JSON array per date (rows), one value per strike (columns); dates a JSON array
of date texts and strikes a JSON number array, \"[]\" (or no arguments) for the surface's own."
%feature("docstring") kez::MVolSurface::Dispose "Does nothing: the surface stays usable until the object goes."
%feature("docstring") kez::MVolSurface::getHandler "Handle of the surface, recorded as VolSurface; None without one."
%feature("docstring") kez::MVolSurface::assignFromSharedPtr
"Shares the pointer's surface from now on (an empty pointer: none); returns None."

// ---------------------------------------------------------------- MVolSurface2

%feature("docstring") kez::MVolSurface2
"Bid/ask implied-volatility surface of an equity or commodity: a bid and an ask surface from each
side's quotes on shared expiries. Sides \"BID\", \"ASK\", any other text the mid (mean of the two).
Its handle is recorded as VolSurface2."
%feature("docstring") kez::MVolSurface2::MVolSurface2
"Builds a bid/ask surface. MVolSurface2() holds nothing. Forms (market objects as MYieldCurve2,
MForwardCurve2, MCalendar objects or their handles):
  19 (referenceDate, bidSpot, askSpot, expiryDates, bidStrikes, bidOptionTypes, bidPremiums,
     askStrikes, askOptionTypes, askPremiums, riskFreeRateCurve2, dividend, smileInterpolation,
     calendar, dateAdjusterRule, bidImpliedVols, askImpliedVols, spotDate, miniStrikeSize)
  17/18 (referenceDate, expiryDates, bidStrikes, bidOptionTypes, bidPremiums, askStrikes,
     askOptionTypes, askPremiums, riskFreeRateCurve2, forwardCurve2, smileInterpolation, calendar,
     dateAdjusterRule, bidImpliedVols, askImpliedVols, spotDate, miniStrikeSize[, usingImpVols=False])
  17 (as above with riskFreeRate, a flat continuous decimal, in place of riskFreeRateCurve2 and no
     usingImpVols)
" KEZ_VOL_QUOTES
%feature("docstring") kez::MVolSurface2::GetVolatility
"Volatility (decimal) at a strike and expiry date text on the side; interpType 2 (strike
interpolation) is the only method; level is passed on."
%feature("docstring") kez::MVolSurface2::StrikeFromString
"Strike of a moneyness text on the side for optionFlag 0 call, 1 put at the expiry; level 0 or less
means the spot; extra is not used."
%feature("docstring") kez::MVolSurface2::DeltaStringFromStrike
"Moneyness text of a strike against level (\"ATM\" within a relative 1e-5), else the distance in percent
with \"OTM\" or \"ITM\" for optionFlag 0 call, any other code a put."
%feature("docstring") kez::MVolSurface2::GetSpot "Spot of the side (the mean of both for the mid)."
%feature("docstring") kez::MVolSurface2::GetDividend "Dividend yield (continuous decimal)."
%feature("docstring") kez::MVolSurface2::GetRiskFreeRate
"Risk-free zero rate (decimal) to the date text on the side; asValueDate False moves the date to its value date."
%feature("docstring") kez::MVolSurface2::GetForward "Forward to the date text on the side."
%feature("docstring") kez::MVolSurface2::ExpiryDates "Expiry dates of the side: JSON array of \"YYYY/MM/DD\"."
%feature("docstring") kez::MVolSurface2::ExpiryTimes "Expiry times in years of the side: JSON number array."
%feature("docstring") kez::MVolSurface2::GetForwards "Forwards at the side's expiries: JSON number array."
%feature("docstring") kez::MVolSurface2::Strikes "Strikes of the side: JSON number array."
%feature("docstring") kez::MVolSurface2::Volatilities "Volatility matrix of the side: JSON array of rows."
%feature("docstring") kez::MVolSurface2::GetReferenceDate "Reference date as \"YYYY-MM-DD\"."
%feature("docstring") kez::MVolSurface2::GetSpotDate "Spot date as \"YYYY-MM-DD\"."
%feature("docstring") kez::MVolSurface2::getHandler "Handle of the surface, recorded as VolSurface2; None without one."

// ---------------------------------------------------------------- MHestonModel

%feature("docstring") kez::MHestonModel
"Heston stochastic-volatility model calibrated to option quotes: parameters kappa, theta, sigma, rho
and the square root of the initial variance. Its handle is recorded as HestonModel."
%feature("docstring") kez::MHestonModel::MHestonModel
"Builds a model. Lists: expiryDates (JSON date texts), list1 strikes, callPut 0 call / 1 put, list2
mid, list3 bid, list4 ask premiums (JSON number arrays, one entry per quote); each expiry is measured
in years of 365 days. Forms, each ending in reportMode=6 (0 writes a report), reportName=\"\" and
reportDirectory=\"data/vAdovaz\"; the report goes to a time-stamped file in the folder
reportDirectory/reportName_LocalVol.md/. A reportName with '/', '\\', '..', a control character or a
drive prefix raises ValueError; a link found under that folder's name leaves the model without a
report, and a link under the file's name is replaced, never written through:
  (spot, referenceDate, domesticRate, foreignRate, lists...): flat continuous decimal rates
  (spot, referenceDate, domesticRateCurve, foreignRateCurve, lists...): MYieldCurve2 objects or
     YieldCurve2 handles; MYieldCurve objects become bid/ask curves with that curve on both sides
  (spot, referenceDate, riskFreeRateCurve, rate2, lists...): one curve and a flat dividend yield
  (mktVol2): the pillars of an MFXVolSurface2 or MMktVolSurface2 (or an FXVolSurface2 handle);
     an MMktVolSurface is refused with ValueError."
%feature("docstring") kez::MHestonModel::HestonCalibration
"Calibrates with equal weights from the initial guess text: a JSON array of five numbers (kappa,
theta, sigma, rho, sqrt v0) becomes the model's guess; any other list keeps the guess given before.
Returns a JSON array: the five parameters, the hold-out price error and the hold-out out-of-band error.
Without bounds of its own the fit keeps to the default bounds, kappa [0, 20], theta [0.034, 0.09], vol
of vol [0, 0.1], correlation [-1, 0] and v0 [0.034, 0.09], and to the Feller condition 2 kappa theta >=
vol of vol^2: a market of wider parameters (vol of vol 0.3, say) needs bounds that hold them. A guess
outside the bounds raises ValueError naming the parameter and its bounds; a fit that ends outside them
or breaks the Feller condition raises RuntimeError saying so."
%feature("docstring") kez::MHestonModel::Dispose "Lets go of the model; the wrapper then holds nothing."
%feature("docstring") kez::MHestonModel::getHandler "Handle of the model, recorded as HestonModel; None after Dispose."

// ---------------------------------------------------------------- MLocalVol

%feature("docstring") kez::LocalVolSharedPtr "Shared pointer of a local volatility; may be empty."
%feature("docstring") kez::LocalVolSharedPtr::empty "True when the pointer holds nothing."
%feature("docstring") kez::LocalVolSharedPtr::use_count "Number of holders (0 when empty)."
%feature("docstring") kez::CreateLocalVolSharedPtr
"The MLocalVol's local volatility as a shared pointer (empty for None or a wrapper without one)."

%feature("docstring") kez::MLocalVol
"Local volatility calibrated at construction to option quotes. Its handle is recorded as LocalVol."
%feature("docstring") kez::MLocalVol::MLocalVol
"Builds and calibrates. Quote forms (curves and the calendar as MYieldCurve, MForwardCurve,
MFXForwardPointsCurve, MCalendar objects or their handles; a None calendar is an empty calendar):
  future (referenceDate, expiryDates, optionTypes, strikes, premiums, riskFreeRateCurve, forwardCurve, ...)
  flat rate (referenceDate, spot, expiryDates, optionTypes, strikes, premiums, riskFreeRate,
     forwardCurve, ...): the spot is not used
  equity (referenceDate, spot, expiryDates, optionTypes, strikes, premiums, riskFreeRateCurve,
     dividend, ...[, impliedDividend=False before the guesses])
  FX (referenceDate, spot, expiryDates, optionTypes, strikes, premiums, premiumAdjusted, domesticCurve,
     foreignCurve, fxForwardPointsCurve, quoteKind, ...): quoteKind 1 points from the curves, 2
     foreign curve implied, 3 domestic curve implied
  where ... is modelType=3 (3 Heston, 4 Dupire, 5 DupireNLSF), traceLevel=6 (0 writes a trace),
  traceFileName=\"\", calendar=None, reserved=0, spotDate=\"\", impliedVols=\"\", miniStrikeSize=3,
  usingImpVols=True, lowerGuess=\"\", upperGuess=\"\" (JSON number arrays of one length).
  FX surface (MFXVolSurface, modelType=4, traceLevel=6, traceFileName=\"\", miniStrikeSize=3,
     optionTypeByStrike=True, deltaStrings=\"\", lowerGuess=\"\", upperGuess=\"\").
MLocalVol(handle) shares the local volatility behind a LocalVol handle (None raises ValueError);
MLocalVol(LocalVolSharedPtr) shares the pointer's.
" KEZ_VOL_QUOTES
%feature("docstring") kez::MLocalVol::GetSpot "Spot of the underlying."
%feature("docstring") kez::MLocalVol::GetDividend "Dividend yield (continuous decimal); equities only."
%feature("docstring") kez::MLocalVol::GetForward "Forward at the date text; asGiven False uses its value date."
%feature("docstring") kez::MLocalVol::GetRiskFreeRate "Risk-free rate (decimal) at the date text; asGiven False uses its value date."
%feature("docstring") kez::MLocalVol::GetUnderlyingRate "Underlying rate (decimal) at the date text; asGiven False uses its value date."
%feature("docstring") kez::MLocalVol::GetVolatility
"Local volatility (decimal) at a strike and date text. A Heston model (model type 3) has no local
volatility function and raises \"this local-volatility model has no volatility function (model type 3)\":
read its five calibrated parameters with Parameters() and take the implied
volatilities of the Heston model they define (MHestonModel) instead."
%feature("docstring") kez::MLocalVol::GetModelType "Model type: 3 Heston, 4 Dupire, 5 DupireNLSF."
%feature("docstring") kez::MLocalVol::UsingSingleRiskFreeRate "True when the risk-free rate is one flat rate."
%feature("docstring") kez::MLocalVol::UsingSingleUnderlyingRate "True when the underlying rate is one flat rate."
%feature("docstring") kez::MLocalVol::ExpiryDates "Expiry dates of the cleaned quotes: JSON array of \"YYYY/MM/DD\"."
%feature("docstring") kez::MLocalVol::Strikes "Distinct strikes, ascending: JSON number array."
%feature("docstring") kez::MLocalVol::Parameters "Calibrated model parameters: JSON number array."
%feature("docstring") kez::MLocalVol::ParamRanges "Lower (True) or upper (False) parameter bounds: JSON number array."
%feature("docstring") kez::MLocalVol::Volatilities
"Local volatility matrix: one JSON array per date, one value per strike; empty texts mean the object's own."
%feature("docstring") kez::MLocalVol::GetTraceFileName "Name of the calibration trace file."
%feature("docstring") kez::MLocalVol::GetCalendar "A new MCalendar with a copy of the calendar; None without an object."
%feature("docstring") kez::MLocalVol::GetRiskFreeRateCurve
"Handle of a copy of the risk-free curve (recorded as YieldCurve, kept by the module); ValueError for a flat rate."
%feature("docstring") kez::MLocalVol::GetUnderlyingCurve
"Handle of a copy of the underlying curve of an FX object (an empty curve otherwise), recorded as YieldCurve."
%feature("docstring") kez::MLocalVol::GetImpliedDividendCurve
"Handle of a copy of the implied dividend curve (recorded as YieldCurve); None when it has no pillar."
%feature("docstring") kez::MLocalVol::GetImpliedForwardCurve
"Handle of a copy of the implied forward curve (recorded as ForwardCurve); None when it has no point."
%feature("docstring") kez::MLocalVol::CreateBumped
"A new MLocalVol, bumped: kind 0 scales the model parameters by 1 + bump, 1 shifts them by bump, 2
rebuilds from the implied volatilities + bump (decimal); any other kind is 0. This object is unchanged."
%feature("docstring") kez::MLocalVol::getHandler "Handle of the local volatility, recorded as LocalVol; None without one."
%feature("docstring") kez::MLocalVol::assignFromSharedPtr
"Shares the pointer's local volatility from now on (an empty pointer changes nothing); returns None."
%feature("docstring") kez::MLocalVol::Dispose "Lets go of a local volatility this wrapper built; a shared one stays."

%feature("docstring") kez::MForwardCurve::toJson
"The object as JSON text (keys in byte order, two blanks per level, member keys such as
\"m_referenceDate\", dates \"YYYY-MM-DD\"). Raises RuntimeError for a number that is not finite,
naming its key."

%feature("docstring") kez::MForwardCurve::fromJson
"A new MForwardCurve read from JSON text (the form toJson writes; absent keys take their defaults). Bad
text, a value of the wrong kind, a bad date or tenor, or a refused setting raises RuntimeError
\"JSON deserialization failed: ...\"."

%feature("docstring") kez::MVolSurface::toJson
"The surface as JSON text: its option quotes (expiry dates, strikes, premiums, implied
volatilities, option types 0 call / 1 put), rates, spot and nested curves."

%feature("docstring") kez::MVolSurface::fromJsonTemplate
"A new MVolSurface: a copy of this surface whose quote members are read from the JSON text (user
keys such as \"Strikes\" accepted). Bad text raises RuntimeError \"JSON deserialization failed: ...\"."

%feature("docstring") kez::MVolSurface::fromJsonWithTemplate
"fromJsonWithTemplate(text, templateSurface): as fromJsonTemplate on templateSurface. A None template
raises RuntimeError \"Template object is required for deserialization\"."

%feature("docstring") kez::MLocalVol::toJson
"The local volatility as JSON text (keys in byte order, two blanks per level, member keys such as
\"m_parameters\" and \"forward_curve\", dates \"YYYY-MM-DD\"). Raises RuntimeError \"getHandler() returned null pointer\" when
the wrapper holds none, and for a number that is not finite, naming its key."

%feature("docstring") kez::MLocalVol::fromJsonTemplate
"A new MLocalVol: a copy of this local volatility whose option quotes, model parameters, rates and nested curves (keys such as
\"m_expiryDates\", \"m_strikes\", \"m_parameters\", \"forward_curve\") are read from the JSON text (the form
toJson writes); everything the text does not carry stays as in this one (calendar, date rule, forward
target of an FX object, calibration guesses, trace name), which is left unchanged. The model answers
from the text alone: it is rebuilt, not calibrated, on the text's quotes, rates, curves and
\"m_parameters\" (no implied dividend is carried over). Bad text, a value of the wrong kind, a bad date,
a \"model_type\" other than 3, 4 or 5, too few \"m_parameters\" for it (5 Heston, 6 Dupire) or
per-quote lists of another length than \"m_expiryDates\" raise RuntimeError \"JSON deserialization failed: ...\";
a wrapper that holds none raises \"JSON deserialization failed: Template object getHandler() returned
null pointer\"."

%feature("docstring") kez::MLocalVol::fromJsonWithTemplate
"fromJsonWithTemplate(text, templateLocalVol): as fromJsonTemplate called on templateLocalVol, returning a new MLocalVol. A
None template raises RuntimeError \"Template object is required for deserialization\" before the
text is read."

%feature("docstring") kez::MForwardCurve2::toJson
"The curve as JSON text (keys in byte order, two blanks per level, member keys such as
\"m_bidUnderlyingRates\" and \"bid_curve\", dates \"YYYY-MM-DD\"). Raises RuntimeError when the wrapper
holds none (the error of getHandler: \"MForwardCurve2::getHandler: m_instance is null\"), and for a number that is not finite, naming its key."

%feature("docstring") kez::MVolSurface2::toJson
"The surface as JSON text (keys in byte order, two blanks per level, member keys such as
\"m_referenceDate\" and \"bid_vol_surface\", dates \"YYYY-MM-DD\"). Raises RuntimeError \"getHandler() returned null pointer\" when
the wrapper holds none, and for a number that is not finite, naming its key."
