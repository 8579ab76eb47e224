// Docstrings of the vanilla, strategy, barrier, digital and cumulative option classes.

%feature("docstring") kez::MVanillaOption
"European or American vanilla option on an FX rate or an equity price, built on an FX surface
(MFXVolSurface, or its handle), a bid/ask FX surface (MFXVolSurface2), an equity surface (MVolSurface,
MVolSurface2) or explicit numbers. Rates are continuous decimals, times years, dates texts
(\"2025-01-15\"). type: 0 call, 1 put; buySell: 1 buy, -1 sell; exercise: 0 European, 1 American;
method: 1 closed form, 2 finite differences, 3 Monte Carlo, 4 tree. Values are in the quote currency;
scaled values are for the notional with the buy/sell sign (Price of a bought option is negative: what
is paid). Calendars are MCalendar objects or handles (getHandler()); dayCount: \" KEZ_DAYCOUNT_CODES \".
After Dispose every method raises RuntimeError \"MVanillaOption: no product\"."
%feature("docstring") kez::MVanillaOption::MVanillaOption
"MVanillaOption(type, strike, vol, T, Td, rd, rf, spot, forward, buySell, notional, exercise=0, method=1)
MVanillaOption(type, strike, vol, T, Td, rd, rf, spot, buySell, notional, exercise=0, method=1)
MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike, fxVolSurface, premiumDate, buySell,
spot, forward, vol, rd, rf, ignored=0.0, calendar=None, dayCount=1, exercise=0, method=1, notional=1.0,
paths=500000)   (strike may be a notation text: \"ATM\", \"25D\", ...)
MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike, fxVolSurface2, side=-1, buySell=1,
premiumDate=\"\", sameDayTime=0.0, spot=nan, forward=nan, vol=nan, rd=nan, rf=nan, exercise=0, method=1,
notional=1.0, paths=500000)   (strike may be a notation text)
MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike, volSurface2, premiumDate, exercise=0,
method=1, side=-1, buySell=1, notional=1.0, paths=10000, sameDayTime=0.0)
MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike, rd, rf, vol, premiumDate,
forwardPrice, calendar, dayCount=1, exercise=0, method=1, buySell=1, notional=1.0, paths=10000,
sameDayTime=0.0)
MVanillaOption(type, referenceDate, spot, expiryDate, deliveryDate, strike, rd, rf, vol, premiumDate,
dayCount=1, exercise=0, method=1, buySell=1, notional=1.0, paths=10000, sameDayTime=0.0, calendar=None)
MVanillaOption(type, referenceDate, spot, expiryDate, deliveryDate, strike, rd, rf, forward, vol,
premiumDate, calendar, dayCount, exercise, method, buySell, notional, paths=500000, sameDayTime=0.0,
rateMode=2, pair=\"USD/CNY\")   (strike may be a notation text; without forward: forward derived)
MVanillaOption(type, referenceDate, spot, expiryDate, deliveryDate, strike, rd, rf, forward, vol, calendar,
dayCount, exercise, method, buySell, sameDayTime=0.0)
MVanillaOption(type, referenceDate, spot, expiryDate, deliveryDate, strike, rd, rf, calendar, vol, dayCount,
exercise, method, buySell)
MVanillaOption(type, referenceDate, spot, buySell, expiryDate, deliveryDate, strike, rd, rf, [forward,] vol,
ignored, calendar, exercise=0, method=1, dayCount=1)
MVanillaOption(strike, volSurface, referenceDate, expiryDate, deliveryDate, type, premiumDate, buySell,
notional, dividendRate=nan)
MVanillaOption(volSurface, referenceDate, expiryDate, deliveryDate, strike, type, premiumDate, buySell,
notional)
MVanillaOption(referenceDate, expiryDate, deliveryDate, strike, type, fxVolSurface, premiumDate=\"\",
buySell=-1, spot=1.0)   (spot 1.0 is used as given; 0 or nan reads the surface spot)
MVanillaOption(handle)   takes over a leg copy from MVanillaStrategy.GetLeg; any other handle raises
ValueError \"MVanillaOption: not an unowned VanillaOption handle\"."
%feature("docstring") kez::MVanillaOption::Price
"Price(method, scaled=True) or Price(scaled=True) -> float:
the option value by the pricing method (the constructor's without one); scaled: for the position."
%feature("docstring") kez::MVanillaOption::MarketValue
"MarketValue(scaled=True) -> float: -Price carried to the delivery date at rd."
%feature("docstring") kez::MVanillaOption::DiscMarketValue "DiscMarketValue(scaled=True) -> float: -Price."
%feature("docstring") kez::MVanillaOption::PV "PV(scaled=True) -> float: -Price (DiscMarketValue)."
%feature("docstring") kez::MVanillaOption::PnL "PnL(scaled=True, premium=0.0) -> float: MarketValue + premium."
%feature("docstring") kez::MVanillaOption::DiscPnL
"DiscPnL(scaled=True, premium=0.0) -> float: DiscMarketValue + premium."
%feature("docstring") kez::MVanillaOption::Delta
"Delta(plain, method, scaled=True) or Delta(plain=False, scaled=True) -> float:
spot delta; plain False is premium-adjusted (price / spot subtracted)."
%feature("docstring") kez::MVanillaOption::Gamma
"Gamma(method) or Gamma(timesSpot=False, scaled=True) -> float."
%feature("docstring") kez::MVanillaOption::Vega
"Vega(method) or Vega(timesForward=False, scaled=True) -> float: per unit of volatility."
%feature("docstring") kez::MVanillaOption::Theta
"Theta(method) or Theta(timesSpot=False, scaled=True) -> float."
%feature("docstring") kez::MVanillaOption::Rho
"Rho(timesSpot, method) or Rho(timesSpot=False, scaled=True) -> float: per unit of rd."
%feature("docstring") kez::MVanillaOption::GetForward
"GetForward() -> float: the forward, or spot x exp(-rf T) / exp(-rd T) when the option has none."
%feature("docstring") kez::MVanillaOption::AmericanExerciseBoundaries
"AmericanExerciseBoundaries() -> str: JSON object date -> level of the early-exercise boundary; a European
option gives its expiry date with the strike."
%feature("docstring") kez::MVanillaOption::Payoff
"Payoff(date, spots=\"[]\") -> str: JSON rows [spot levels], [values at the date]."

%feature("docstring") kez::MVanillaStrategy
"FX option strategy of vanilla legs (notional 1 each): an ATM straddle (\"ATM\", \"ATMF\", \"ATMS\",
\"ATMD\") or a delta strategy \"25RR\", \"25BF\", \"25STR\", \"25STD\". FX surfaces are handles
(MFXVolSurface.getHandler(), MFXVolSurface2.getHandler()). Without a strategy (after Dispose) the sums are
0.0 and GetStrategyType -1; other methods raise RuntimeError \"MVanillaStrategy: no product\"."
%feature("docstring") kez::MVanillaStrategy::MVanillaStrategy
"MVanillaStrategy(strategyType, strategy, referenceDate, expiryDate, fxVolSurface, spot=nan, forwardPoints=nan,
vol=nan, wingVol=nan)
MVanillaStrategy(strategy, referenceDate, expiryDate, fxVolSurface, ...)
MVanillaStrategy(strategyType, strategy, referenceDate, fxVolSurface, tenor, ...)
MVanillaStrategy(strategy, referenceDate, fxVolSurface, tenor, ...)
MVanillaStrategy(fxVolSurface2, strategyType, strategy, referenceDate, expiryDate, ...)
MVanillaStrategy(fxVolSurface2, strategy, referenceDate, expiryDate, ...)
MVanillaStrategy(tenor, fxVolSurface2, strategy, referenceDate, ...)
MVanillaStrategy(tenor, fxVolSurface2, strategyType, strategy, referenceDate, ...)
strategyType: 0 straddle, 1 risk reversal, 2 butterfly, 3 strangle."
%feature("docstring") kez::MVanillaStrategy::Volatility
"Volatility() -> float: -(sum of leg sign x leg volatility) / number of legs; ValueError when there are no legs."
%feature("docstring") kez::MVanillaStrategy::GetLeg
"GetLeg(name) -> handle: a copy of the leg's option, owned by nobody until MVanillaOption(handle) takes it over
(released when the module unloads otherwise)."
%feature("docstring") kez::MVanillaStrategy::GetLegNames "GetLegNames() -> str: JSON array of the leg names."

%feature("docstring") kez::MVanillaBarriers
"Single or double barrier FX option. barrierType: the barrier kind code (up/down, in/out, double barriers,
American, plain vanilla); method: 1 closed form, 2 Vanna-Volga, 3 finite differences, 4 Monte Carlo.
The static d... kernels price one unit in closed form (b is the cost of carry r - q).
Without an option (built without arguments, after Dispose) methods raise RuntimeError
\"MVanillaBarriers: no product\"."
%feature("docstring") kez::MVanillaBarriers::MVanillaBarriers
"MVanillaBarriers()
MVanillaBarriers(type, barrierType, buySell, referenceDate, premiumDate, expiryDate, deliveryDate, strike,
barrier, fxVolSurface, notional=1000000.0, secondAmount=0.0)   (Price() then uses method 0)
MVanillaBarriers(..., fxVolSurface, notional, secondAmount, pricingMethod)
MVanillaBarriers(type, barrierType, referenceDate, spot, buySell, expiryDate, deliveryDate, strike, barrier, rd,
rf, vol, notional, secondAmount, pricingMethod, barrierMode, lowerBarrier, riskReversal, butterfly,
smileWeight, smileFlag, calendar, dayCount, premiumDate, paths, deltaConvention=0, deltaFlag=True,
atmConvention=1)
fxVolSurface: MFXVolSurface.getHandler(); calendar: MCalendar.getHandler()."

%feature("docstring") kez::MDigitalOption
"Digital FX option (cash or asset at expiry, touches). Without an option methods raise RuntimeError
\"MDigitalOption: no product\"."
%feature("docstring") kez::MDigitalOption::MDigitalOption
"MDigitalOption()
MDigitalOption(referenceDate, premiumDate, expiryDate, deliveryDate, strike, digitalType, buySell, fxVolSurface,
notional=1000000.0, exercise=0)
MDigitalOption(referenceDate, digitalType, buySell, spot, strike, vol, expiryDate, deliveryDate, rd, rf,
premiumDate, notional, calendar, dayCount, pricingMethod, secondLevel, further1, further2, exercise=0)"
%feature("docstring") kez::MDoubleDigitalOption
"Range digital between a low and a high barrier; kind 1 pays lowerPayout and upperPayout (0 meaning payout).
MDoubleDigitalOption(referenceDate, premiumDate, expiryDate, deliveryDate, low, high, kind, buySell, spot, vol,
rd, rf, payout=1000000.0, lowerPayout=0.0, upperPayout=0.0, exercise=0)
MDoubleDigitalOption(referenceDate, premiumDate, expiryDate, deliveryDate, low, high, kind, buySell,
MFXVolSurface or MVolSurface, payout=1000000.0, lowerPayout=0.0, upperPayout=0.0, exercise=0)"
%feature("docstring") kez::MDigitals
"Closed-form digitals, one unit: dCashOrNothingCall(S, K, cash, r, q, sigma, Tv, Tr) and the others listed."
%feature("docstring") kez::MBSVanilla
"Black-Scholes implied quantities (type 0 call, 1 put): DeltaImpliedFromStrike, StrikeImpliedFromDelta,
StrikeImpliedFromPrice, VolImpliedFromForwardPrice, VolImpliedFromPrice."
%feature("docstring") kez::MSingleCumulative
"Accrual paying payoutRate x notional for each period the spot stays beyond the level.
MSingleCumulative()
MSingleCumulative(referenceDate, level, buySell, spot, vol, expiryDate, deliveryDate, rd, rf, startDate,
notional, payoutRate, calendar, dayCount, pricingMethod, engineSetting1, engineSetting2)
pricingMethod 10: Monte Carlo, other codes finite differences; the Greeks use code 6.
Without a product Price and the Greeks are 0.0."
%feature("docstring") kez::MDoubleCumulative
"Accrual paying rateBelow under the lower level and rateAbove over the upper level, per period.
MDoubleCumulative()
MDoubleCumulative(lower, upper, T, Td, buySell, spot, vol, rd, rf, notional, rateBelow, rateAbove,
pricingMethod, engineSetting1, engineSetting2)
MDoubleCumulative(referenceDate, lower, upper, buySell, spot, vol, expiryDate, deliveryDate, rd, rf, startDate,
notional, rateBelow, rateAbove, calendar, dayCount, pricingMethod, engineSetting1, engineSetting2)
The Greeks use code 10. Without a product Price and the Greeks are 0.0."
