// Docstrings of the vanilla, strategy, barrier, digital and cumulative option classes.

%feature("docstring") kez::MVanillaOption
"European or American vanilla option on an FX rate or an equity price, built on an FX surface
(MFXVolSurface, or its handle), a bid/ask FX surface (MFXVolSurface2), an equity surface (MVolSurface,
MVolSurface2) or explicit numbers. Rates are decimals (how they compound: below), times years, dates texts
(\"2025-01-15\"). type: 0 call, 1 put; buySell: 1 buy, -1 sell; exercise: 0 European, 1 American
(2 Bermudan raises \"Not support BERMUDAN!\"); side (bid/ask surfaces): 1 or -1; the bid
quotes are read when side x buySell is 1, the ask quotes when it is -1 (other values raise \"unknow side\").
method, the pricing method (the constructor's is kept; Price(method) and the Greeks' int form take another):
   code  European option                           American option
   0     closed form (Black-Scholes)               raises (no American value)
   1     closed form                               Barone-Adesi-Whaley, never below the European value
   2     raises \"not support Trinominal or BAW!\"   Barone-Adesi-Whaley, as 1
   3     raises (no European value)                quadratic approximation (Ju-Zhong)
   4     binomial tree, 100 steps                  binomial tree, 100 steps
   5     raises \"not support Trinominal or BAW!\"   raises \"not support Trinominal!\" (call), as European (put)
   6     finite differences (PDE)                  PDE with early exercise, as solved
   7     finite differences (PDE)                  as 6, or the European value when the exercise
                                                   boundary is far or expiry is within a day
   10    Monte Carlo over paths                    least-squares Monte Carlo over paths
   12    raises (no European value)                least-squares Monte Carlo over paths
   13    raises (no European value)                least-squares Monte Carlo at constant volatility
   other codes raise \"unsupported pricing method <code>\". An American option's Greeks are its method's own:
   4 from the tree's nodes (delta one step in, gamma two), 6 and 7 (where 7 keeps the grid's value) from the
   solved grid at the spot with vega and rho re-solved on one mesh, 1 to 3 derivatives of the approximation
   (beyond its critical price it exercises at once: delta +-1, gamma, vega and rho 0).
   Monte Carlo takes the GPU when one is present, else CPU threads;
   KEZ_RUNMODE \"CPU\" or \"SINGLETHREAD\" keeps it on the calling thread and KEZ_NUM_THREADS (1 to 64) sets the worker count.
Barone-Adesi-Whaley (American, methods 1 and 2) is an approximation whose error grows with expiry: on an
at-the-money put (S 80, r 4.5 %, q 2 %, volatility 27 %) it is 0.14 % above a fine finite-difference value
at one year and 4.0 % above at twelve years (18.31 against 17.61); prefer method 6 for long-dated
American options. It needs a non-negative rate when early exercise can pay: an American call with r < 0
(and q > 0) raises \"Barone-Adesi-Whaley approximation needs a non-negative rate for early exercise\".
The constructor's method also says how the forms with dates read rd and rf: with method 0 they are
continuously compounded (and Price() then prices with code 0, so an American option built so is
priced with an explicit code, Price(1) for example); with any other method they are
money-market (simple) rates over the n days from the reference date to expiry, converted to continuous
rates: the forms that name a currency pair (pair=\"USD/CNY\") read each rate on its currency's
money-market basis (365 days for AUD, CAD, CNH, CNY, GBP, HKD, INR, KRW, NZD, SGD, ZAR and others, 360
for USD, EUR, JPY, CHF and the rest), and the forms that name no pair read both on Act/360, whatever
the calendar. A continuous rate r gives the simple rate (exp(r n / 365) - 1) x basis / n to pass. The forms on times (T, Td) take continuous rates.
paths: Monte Carlo paths (methods 10, 12, 13). Values are in the quote currency;
scaled values are for the notional with the buy/sell sign (Price of a bought option is negative: what
is paid). Calendars: the fxVolSurface forms take an MCalendar object or its handle; every other form takes
the handle (calendar.getHandler()); dayCount: " KEZ_DAYCOUNT_CODES ".
After Dispose every method raises RuntimeError \"MVanillaOption: no product\"."
%feature("docstring") kez::MVanillaOption::MVanillaOption
"MVanillaOption(type, strike, vol, T, Td, rd, rf, spot, forward, buySell, notional, exercise=0, method=1)
MVanillaOption(type, strike, vol, T, Td, rd, rf, spot, buySell, notional, exercise=0, method=1)
   (these two forms take 500000 Monte Carlo paths for a European option, 10000 for an American one; a NaN
   T, Td, rd or rf raises ValueError naming it. In every form a strike that is NaN, infinite or negative
   raises ValueError; a strike of 0 is a forward)
MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike, fxVolSurface, premiumDate, buySell,
spot, forward, vol, rd, rf, ignored=0.0, calendar, dayCount=1, exercise=0, method=1, notional=1.0,
paths=500000)   (strike may be a notation text: \"ATM\", \"25D\", ...; fxVolSurface and calendar may each be
the object or its handle)
MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike, fxVolSurface2, side=-1, buySell=1,
premiumDate=\"\", sameDayTime=0.0, spot=nan, forward=nan, vol=nan, rd=nan, rf=nan, exercise=0, method=1,
notional=1.0, paths=500000)   (strike may be a notation text)
MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike, volSurface2, premiumDate, exercise=0,
method=1, side=-1, buySell=1, notional=1.0, paths=10000, sameDayTime=0.0)
MVanillaOption(type, referenceDate, expiryDate, deliveryDate, strike, rd, rf, vol, premiumDate,
forwardPrice, calendar, dayCount=1, exercise=0, method=1, buySell=1, notional=1.0, paths=10000,
sameDayTime=0.0)
MVanillaOption(type, referenceDate, spot, expiryDate, deliveryDate, strike, rd, rf, vol, premiumDate,
dayCount=1, exercise=0, method=1, buySell=1, notional=1.0, paths=10000, sameDayTime=0.0, calendar)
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
Every form that names a calendar needs one: the signatures show calendar=None as a default, but None
raises RuntimeError \"MVanillaOption: calendar type error! Expected Calendar*\"; pass an MCalendar or its
handle.
MVanillaOption(handle)   takes over a leg copy from MVanillaStrategy.GetLeg; any other handle raises
ValueError \"MVanillaOption: not an unowned VanillaOption handle\"."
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
%feature("docstring") kez::MVanillaBarriers
"Single or double barrier FX option. type: 0 call, 1 put; buySell: 1 buy, -1 sell. barrierType: 1 no barrier
(vanilla), 2 down-and-in, 3 down-and-out, 4 up-and-in, 5 up-and-out, 6 double knock-in, 7 double knock-out
(lowerBarrier is the lower level of a double barrier, barrier the upper).
pricingMethod at construction: 1 closed form, 9 Vanna-Volga (engine variant 4), 11 Vanna-Volga (variant 5;
both read the 25-delta risk reversal and butterfly); other codes raise \"PricingMethod not supported for
VanillaBarrier!\". Price(method): 6 finite differences, 10 Monte Carlo (10000 paths, daily steps),
8 raises, any other code the engine built at construction. The method decides how the barrier is
monitored, not barrierMode (0 or 1, kept with the product): the closed form (pricingMethod 1, Price(flag))
and the Vanna-Volga engines look at the barrier at expiry only (a European barrier); Price(6) (finite
differences) monitors it continuously; Price(10) (Monte Carlo) checks it at each daily step. With
smileFlag True and pricingMethod 1 the barrier is shifted by exp(+-smileWeight x vol x sqrt(T)). deltaConvention, atmConvention: the smile conventions of the
Vanna-Volga engine (codes of MFXVolSurface); deltaFlag: premium-adjusted deltas. paths: kept only.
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
fxVolSurface: MFXVolSurface.getHandler(); calendar: MCalendar.getHandler(); dayCount: " KEZ_DAYCOUNT_CODES ".
secondAmount: must be 0.0; no rebate is priced, so any other value raises ValueError naming secondAmount."

%feature("docstring") kez::MDigitalOption
"Digital FX option (cash or asset at expiry, touches). Without an option methods raise RuntimeError
\"MDigitalOption: no product\"."
%feature("docstring") kez::MDigitalOption::MDigitalOption
"MDigitalOption()
MDigitalOption(referenceDate, premiumDate, expiryDate, deliveryDate, strike, digitalType, buySell, fxVolSurface,
notional=1000000.0, exercise=0)
MDigitalOption(referenceDate, digitalType, buySell, spot, strike, vol, expiryDate, deliveryDate, rd, rf,
premiumDate, notional, calendar, dayCount, pricingMethod, secondLevel, further1, further2, exercise=0)
digitalType: 1 a call (pays the notional when the spot at expiry is above the strike); 2 to 32 are puts
(pay below the strike), by every pricing method; a code outside 1 to 32, 0 included (the vanilla and
barrier classes' call code, which the digital does not share), raises ValueError naming digitalType; 5 to 32 also read secondLevel as a second level (GetTurningPoints). buySell: 1 buy, -1 sell (scaled
values are -buySell x notional x unit value). pricingMethod (the surface form takes 1): 1 closed form,
6 finite differences, 8 call-spread replication (secondLevel the half-width of the spread; 0 gives the
closed form), 9 Vanna-Volga (further1 the 25-delta risk reversal, further2 the butterfly), 10 Monte Carlo
(10000 paths); other codes raise \"unsupported pricing method <code>\". Price(method) takes the same
codes, 1, 8 and 9 all meaning the closed-form engine chosen at construction.
exercise (monitoring): 0 at expiry, 1 early-exercise form on the grid (the larger of it and the closed
form). calendar: MCalendar handle (getHandler()); dayCount: " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MDoubleDigitalOption
"Range digital between a low and a high barrier. kind: 1 double one-touch (pays lowerPayout at the first
touch of low, upperPayout at the first touch of high, 0 meaning payout); any other code the double no-touch
(pays payout at delivery when neither level was touched). buySell: 1 makes the price negative (a bought
option, what is paid), any other code leaves it positive. exercise: 1 also values on a finite-difference
grid and takes the larger value, any other code the closed form alone (read back by GetExerciseStyle).
The levels are watched from referenceDate to expiryDate under the carry rd - rf; a deliveryDate after the
expiry only discounts the amount at rd over the lag (the one-touch's amount too), so a lag never moves the
chance of a touch.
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

%feature("docstring") kez::MVanillaOption::MarketValue
"MarketValue(...):
Minus the price carried to the delivery date at the domestic rate; scaled: for the position."
%feature("docstring") kez::MVanillaOption::DiscMarketValue
"DiscMarketValue(...):
Minus the price (the value today); scaled: for the position."
%feature("docstring") kez::MVanillaOption::PnL
"PnL(...):
MarketValue(scaled) + premium."
%feature("docstring") kez::MVanillaOption::DiscPnL
"DiscPnL(...):
DiscMarketValue(scaled) + premium."
%feature("docstring") kez::MVanillaOption::Delta
"Delta(...):
Spot delta by a method (int form) or the option's own; plain False: premium-adjusted (price / spot subtracted); scaled: for the position.
An American option's Greeks reprice it on the same paths (one fixed seed) with its own method; under methods 10 and
12 the bumps move the paths by 2 % (spot 2 %, rates and volatility as much), and they run at least 5120 paths."
%feature("docstring") kez::MVanillaOption::ForwardDelta
"ForwardDelta(...):
Forward delta; flags as for Delta."
%feature("docstring") kez::MVanillaOption::Gamma
"Gamma(...):
Gamma for a move of 1% of the spot, by a method (int form) or the option's own; flag: times the spot."
%feature("docstring") kez::MVanillaOption::Vega
"Vega(...):
Vega per volatility point divided by the forward, by a method (int form) or the option's own; flag: times the forward."
%feature("docstring") kez::MVanillaOption::Theta
"Theta(...):
Theta by a method (int form) or the option's own; flag: times the spot."
%feature("docstring") kez::MVanillaOption::Rho
"Rho(...):
Change of the price per 1 % (0.01) of the domestic rate, dV/drd x 0.01, by a method (int form) or the
option's own; flag True: that figure, False: it divided by the spot; scaled: for the position
(notional and buy/sell sign)."
%feature("docstring") kez::MVanillaOption::Phi
"Phi(...):
Change of the price per 1 % (0.01) of the foreign rate, dV/drf x 0.01; flag True: that figure, False: it
divided by the spot; scaled: for the position (notional and buy/sell sign)."
%feature("docstring") kez::MVanillaOption::Vanna
"Vanna(...):
Vanna (delta per volatility point); scaled: for the position."
%feature("docstring") kez::MVanillaOption::Volga
"Volga(...):
Volga (vega per volatility point); scaled: for the position."
%feature("docstring") kez::MVanillaOption::getHandler
"getHandler(...):
The option's handle, recorded as its core class while the option lives; None when the object holds none."
%feature("docstring") kez::MVanillaOption::Dispose
"Dispose(...):
Releases the option (its handle goes stale); a second call does nothing."
%feature("docstring") kez::MVanillaOption::Price
"Price(...):
The option value by the pricing method (the constructor's when none is given); scaled: for the position (negative for a bought option).
Least-squares Monte Carlo of an American option: methods 10 and 12 run (max(paths, 5000) // 1000) * 1024
paths of daily steps, at least 5120 (10240 on a GPU); method 13 runs the paths given on 500 steps."
%feature("docstring") kez::MVanillaOption::Payoff
"Payoff(...):
JSON rows: the spot levels (a JSON list; empty: the engine's own) and the values revalued at the date."
%feature("docstring") kez::MVanillaOption::PV
"PV(...):
Minus the price (DiscMarketValue)."
%feature("docstring") kez::MVanillaOption::DvegaDspot
"DvegaDspot(...):
Derivative of vega by the spot, for the position."
%feature("docstring") kez::MVanillaOption::DvegaDvol
"DvegaDvol(...):
Derivative of vega by the volatility, for the position."
%feature("docstring") kez::MVanillaOption::DvegaDvol2
"DvegaDvol2(...):
Always 0.0."
%feature("docstring") kez::MVanillaOption::Dd1Dvol
"Dd1Dvol(...):
Always 0.0."
%feature("docstring") kez::MVanillaOption::VegaDigital
"VegaDigital(...):
Vega of the cash digital at the strike, for the position."
%feature("docstring") kez::MVanillaOption::VegaIDDigital
"VegaIDDigital(...):
Vega of the asset digital at the strike, for the position."
%feature("docstring") kez::MVanillaOption::StrikeImpliedFromPrice
"StrikeImpliedFromPrice(...):
The strike whose price is the given price (tolerance 1e-10). flag True (the default): the price is the
position's, signed as Price() returns it (-buySell x notional x unit price, negative for a bought option);
flag False: the price is a unit price (positive). Only an option on an FX surface has it; others raise
RuntimeError \"Support FXVolSurface only!\"."
%feature("docstring") kez::MVanillaOption::StrikeImpliedFromDelta
"StrikeImpliedFromDelta(...):
The strike whose delta is the given delta (tolerance 1e-10)."
%feature("docstring") kez::MVanillaOption::StrikeImpliedFromForwardDelta
"StrikeImpliedFromForwardDelta(...):
The strike whose forward delta is the given delta (tolerance 1e-10)."
%feature("docstring") kez::MVanillaOption::VolImpliedFromPrice
"VolImpliedFromPrice(...):
The volatility at which the option's position price (as Price() returns it: -buySell x notional x unit
price) is the given price (tolerance 1e-10); a unit price finds no root unless the notional is 1."
%feature("docstring") kez::MVanillaOption::DeltaImpliedFromStrike
"DeltaImpliedFromStrike(...):
The plain position delta of the same option struck at the given strike."
%feature("docstring") kez::MVanillaOption::GetAccRate
"GetAccRate(...):
The domestic (accounting) rate the option prices with."
%feature("docstring") kez::MVanillaOption::GetUndRate
"GetUndRate(...):
The foreign (underlying) rate or dividend yield the option prices with."
%feature("docstring") kez::MVanillaOption::GetBuySell
"GetBuySell(...):
1 bought, -1 sold."
%feature("docstring") kez::MVanillaOption::GetCallPutType
"GetCallPutType(...):
0 call, 1 put."
%feature("docstring") kez::MVanillaOption::GetFaceValue
"GetFaceValue(...):
The notional."
%feature("docstring") kez::MVanillaOption::GetSpot
"GetSpot(...):
The spot."
%feature("docstring") kez::MVanillaOption::GetStrike
"GetStrike(...):
The strike."
%feature("docstring") kez::MVanillaOption::GetVol
"GetVol(...):
The volatility."
%feature("docstring") kez::MVanillaOption::GetForward
"GetForward(...):
The forward, or spot x exp(-rf T) / exp(-rd T) when the option has none."
%feature("docstring") kez::MVanillaOption::GetTimeToExpiry
"GetTimeToExpiry(...):
Years to expiry."
%feature("docstring") kez::MVanillaOption::GetTimeToDelivery
"GetTimeToDelivery(...):
Years to delivery."
%feature("docstring") kez::MVanillaOption::GetTimeToSettlement
"GetTimeToSettlement(...):
Years to delivery (settlement)."
%feature("docstring") kez::MVanillaOption::GetExpiryDate
"GetExpiryDate(...):
The expiry date, \"YYYY-MM-DD\" (empty for an option on times)."
%feature("docstring") kez::MVanillaOption::GetDeliveryDate
"GetDeliveryDate(...):
The delivery date, \"YYYY-MM-DD\"."
%feature("docstring") kez::MVanillaOption::GetSettlementDate
"GetSettlementDate(...):
The delivery date, \"YYYY-MM-DD\"."
%feature("docstring") kez::MVanillaOption::GetReferenceDate
"GetReferenceDate(...):
The reference date, \"YYYY-MM-DD\"."
%feature("docstring") kez::MVanillaOption::GetPremiumDate
"GetPremiumDate(...):
The premium date, \"YYYY-MM-DD\"."
%feature("docstring") kez::MVanillaStrategy::Delta
"Delta(...):
Sum of the legs' deltas (flags as for MVanillaOption.Delta); 0.0 without a strategy."
%feature("docstring") kez::MVanillaStrategy::ForwardDelta
"ForwardDelta(...):
Sum of the legs' forward deltas; 0.0 without a strategy."
%feature("docstring") kez::MVanillaStrategy::Gamma
"Gamma(...):
Sum of the legs' gammas; 0.0 without a strategy."
%feature("docstring") kez::MVanillaStrategy::Vega
"Vega(...):
Sum of the legs' vegas; 0.0 without a strategy."
%feature("docstring") kez::MVanillaStrategy::Theta
"Theta(...):
Sum of the legs' thetas; 0.0 without a strategy."
%feature("docstring") kez::MVanillaStrategy::Rho
"Rho(...):
Sum of the legs' rhos; 0.0 without a strategy."
%feature("docstring") kez::MVanillaStrategy::Phi
"Phi(...):
Sum of the legs' phis; 0.0 without a strategy."
%feature("docstring") kez::MVanillaStrategy::Vanna
"Vanna(...):
Sum of the legs' vannas; 0.0 without a strategy."
%feature("docstring") kez::MVanillaStrategy::Volga
"Volga(...):
Sum of the legs' volgas; 0.0 without a strategy."
%feature("docstring") kez::MVanillaStrategy::Price
"Price(...):
Sum of the legs' scaled prices; 0.0 without a strategy."
%feature("docstring") kez::MVanillaStrategy::Volatility
"Volatility(...):
The strategy's quoted volatility: straddle and strangle (call + put) / 2, risk reversal call - put, butterfly (wing call + wing put) / 2 - (ATM call + ATM put) / 2; ValueError when there are no legs."
%feature("docstring") kez::MVanillaStrategy::GetStrategyType
"GetStrategyType(...):
0 straddle, 1 risk reversal, 2 butterfly, 3 strangle; -1 without a strategy."
%feature("docstring") kez::MVanillaStrategy::GetSpot
"GetSpot(...):
The spot."
%feature("docstring") kez::MVanillaStrategy::GetForward
"GetForward(...):
The forward."
%feature("docstring") kez::MVanillaStrategy::GetFwdPoints
"GetFwdPoints(...):
The forward points."
%feature("docstring") kez::MVanillaStrategy::GetReferenceDate
"GetReferenceDate(...):
The reference date, \"YYYY-MM-DD\"."
%feature("docstring") kez::MVanillaStrategy::GetExpiryDate
"GetExpiryDate(...):
The expiry date, \"YYYY-MM-DD\"."
%feature("docstring") kez::MVanillaStrategy::GetDeliveryDate
"GetDeliveryDate(...):
The delivery date, \"YYYY-MM-DD\"."
%feature("docstring") kez::MVanillaStrategy::GetDeltaString
"GetDeltaString(...):
The delta text, for example \"25\"."
%feature("docstring") kez::MVanillaStrategy::GetLegNames
"GetLegNames(...):
JSON array of the leg names."
%feature("docstring") kez::MVanillaStrategy::getHandler
"getHandler(...):
The strategy's handle, recorded while it lives; None without a strategy."
%feature("docstring") kez::MVanillaStrategy::Dispose
"Dispose(...):
Releases the strategy; a second call does nothing."
%feature("docstring") kez::MVanillaBarriers::MarketValue
"MarketValue(...):
Minus the price carried to the delivery date at the domestic rate; scaled: for the position."
%feature("docstring") kez::MVanillaBarriers::DiscMarketValue
"DiscMarketValue(...):
Minus the price (the value today); scaled: for the position."
%feature("docstring") kez::MVanillaBarriers::PnL
"PnL(...):
MarketValue(scaled) + premium."
%feature("docstring") kez::MVanillaBarriers::DiscPnL
"DiscPnL(...):
DiscMarketValue(scaled) + premium."
%feature("docstring") kez::MVanillaBarriers::Delta
"Delta(...):
Spot delta; the first flag as the option defines it (plain or premium-adjusted, in currency), scaled: for the position."
%feature("docstring") kez::MVanillaBarriers::ForwardDelta
"ForwardDelta(...):
Forward delta; flags as for Delta."
%feature("docstring") kez::MVanillaBarriers::Gamma
"Gamma(...):
Gamma for a move of 1% of the spot; flag: times the spot; scaled: for the position."
%feature("docstring") kez::MVanillaBarriers::Vega
"Vega(...):
Vega per volatility point; flag: times the forward; scaled: for the position."
%feature("docstring") kez::MVanillaBarriers::Theta
"Theta(...):
Theta over one day; flag: times the spot; scaled: for the position."
%feature("docstring") kez::MVanillaBarriers::Rho
"Rho(...):
Change per basis point of the domestic rate; flag: times the spot; scaled: for the position."
%feature("docstring") kez::MVanillaBarriers::Phi
"Phi(...):
Change per basis point of the foreign rate; flag: times the spot; scaled: for the position."
%feature("docstring") kez::MVanillaBarriers::Vanna
"Vanna(...):
Vanna (delta per volatility point); scaled: for the position."
%feature("docstring") kez::MVanillaBarriers::Volga
"Volga(...):
Volga (vega per volatility point); scaled: for the position."
%feature("docstring") kez::MVanillaBarriers::getHandler
"getHandler(...):
The option's handle, recorded as its core class while the option lives; None when the object holds none."
%feature("docstring") kez::MVanillaBarriers::Dispose
"Dispose(...):
Releases the option (its handle goes stale); a second call does nothing."
%feature("docstring") kez::MVanillaBarriers::Price
"Price(...):
The option value by the pricing method (the constructor's when none is given); scaled: for the position (negative for a bought option)."
%feature("docstring") kez::MVanillaBarriers::Payoff
"Payoff(...):
JSON rows: the spot levels and the values at the date (or at the time to expiry given in years)."
%feature("docstring") kez::MVanillaBarriers::dDownInCall
"dDownInCall(...):
One unit of the down-and-in call in closed form, (S, K, H, R, r, b, sigma, Tv, Tr) with b the cost of carry r - q; the rebate R is paid at expiry when H was never touched and is part of the value; once the spot is already beyond H the value is the vanilla's. The handle and flag are not read."
%feature("docstring") kez::MVanillaBarriers::dDownInPut
"dDownInPut(...):
One unit of the down-and-in put in closed form, (S, K, H, R, r, b, sigma, Tv, Tr) with b the cost of carry r - q; the rebate R is paid at expiry when H was never touched and is part of the value; once the spot is already beyond H the value is the vanilla's. The handle and flag are not read."
%feature("docstring") kez::MVanillaBarriers::dDownOutCall
"dDownOutCall(...):
One unit of the down-and-out call in closed form, (S, K, H, R, r, b, sigma, Tv, Tr) with b the cost of carry r - q; the rebate R is paid at the first touch of H and is part of the value; once the spot is already beyond H the value is 0, without the rebate. The handle and flag are not read."
%feature("docstring") kez::MVanillaBarriers::dDownOutPut
"dDownOutPut(...):
One unit of the down-and-out put in closed form, (S, K, H, R, r, b, sigma, Tv, Tr) with b the cost of carry r - q; the rebate R is paid at the first touch of H and is part of the value; once the spot is already beyond H the value is 0, without the rebate. The handle and flag are not read."
%feature("docstring") kez::MVanillaBarriers::dUpInCall
"dUpInCall(...):
One unit of the up-and-in call in closed form, (S, K, H, R, r, b, sigma, Tv, Tr) with b the cost of carry r - q; the rebate R is paid at expiry when H was never touched and is part of the value; once the spot is already beyond H the value is the vanilla's. The handle and flag are not read."
%feature("docstring") kez::MVanillaBarriers::dUpInPut
"dUpInPut(...):
One unit of the up-and-in put in closed form, (S, K, H, R, r, b, sigma, Tv, Tr) with b the cost of carry r - q; the rebate R is paid at expiry when H was never touched and is part of the value; once the spot is already beyond H the value is the vanilla's. The handle and flag are not read."
%feature("docstring") kez::MVanillaBarriers::dUpOutCall
"dUpOutCall(...):
One unit of the up-and-out call in closed form, (S, K, H, R, r, b, sigma, Tv, Tr) with b the cost of carry r - q; the rebate R is paid at the first touch of H and is part of the value; once the spot is already beyond H the value is 0, without the rebate. The handle and flag are not read."
%feature("docstring") kez::MVanillaBarriers::dUpOutPut
"dUpOutPut(...):
One unit of the up-and-out put in closed form, (S, K, H, R, r, b, sigma, Tv, Tr) with b the cost of carry r - q; the rebate R is paid at the first touch of H and is part of the value; once the spot is already beyond H the value is 0, without the rebate. The handle and flag are not read."
%feature("docstring") kez::MVanillaBarriers::dDoubleBarrierInCall
"dDoubleBarrierInCall(...):
One unit of the double knock-in call (Ikeda-Kunitomo series); the handle and flag are not read."
%feature("docstring") kez::MVanillaBarriers::dDoubleBarrierInPut
"dDoubleBarrierInPut(...):
One unit of the double knock-in put (Ikeda-Kunitomo series); the handle and flag are not read."
%feature("docstring") kez::MVanillaBarriers::dDoubleBarrierOutCall
"dDoubleBarrierOutCall(...):
One unit of the double knock-out call (Ikeda-Kunitomo series); the handle and flag are not read."
%feature("docstring") kez::MVanillaBarriers::dDoubleBarrierOutPut
"dDoubleBarrierOutPut(...):
One unit of the double knock-out put (Ikeda-Kunitomo series); the handle and flag are not read."
%feature("docstring") kez::MVanillaBarriers::dAmericanCall
"dAmericanCall(...):
One unit of the American call (Barone-Adesi-Whaley); sigma, S or K at or below 0, Tv or Tr below 0 and an infinite
argument raise ValueError naming it; a NaN argument answers NaN. Below a zero rate r the call is priced where it is
the European one (b >= r and b >= 0); elsewhere r < 0 raises ValueError naming r."
%feature("docstring") kez::MVanillaBarriers::dAmericanPut
"dAmericanPut(...):
One unit of the American put (Barone-Adesi-Whaley); sigma, S or K at or below 0, Tv or Tr below 0 and an infinite
argument raise ValueError naming it; a NaN argument answers NaN. Below a zero rate r the put is priced where it is
the European one (b <= 0); elsewhere r < 0 raises ValueError naming r."
%feature("docstring") kez::MVanillaBarriers::dVanillaOption
"dVanillaOption(...):
One unit of the European option; phi 1 call, -1 put."
%feature("docstring") kez::MDigitalOption::MarketValue
"MarketValue(...):
Minus the price carried to the delivery date at the domestic rate; scaled: for the position."
%feature("docstring") kez::MDigitalOption::DiscMarketValue
"DiscMarketValue(...):
Minus the price (the value today); scaled: for the position."
%feature("docstring") kez::MDigitalOption::PnL
"PnL(...):
MarketValue(scaled) + premium."
%feature("docstring") kez::MDigitalOption::DiscPnL
"DiscPnL(...):
DiscMarketValue(scaled) + premium."
%feature("docstring") kez::MDigitalOption::Delta
"Delta(...):
Spot delta; the first flag as the option defines it (plain or premium-adjusted, in currency), scaled: for the position."
%feature("docstring") kez::MDigitalOption::ForwardDelta
"ForwardDelta(...):
Forward delta; flags as for Delta."
%feature("docstring") kez::MDigitalOption::Gamma
"Gamma(...):
Gamma for a move of 1% of the spot; flag: times the spot; scaled: for the position."
%feature("docstring") kez::MDigitalOption::Vega
"Vega(...):
Vega per volatility point; flag: times the forward; scaled: for the position."
%feature("docstring") kez::MDigitalOption::Theta
"Theta(...):
Theta over one day; flag: times the spot; scaled: for the position."
%feature("docstring") kez::MDigitalOption::Rho
"Rho(...):
Change per basis point of the domestic rate; flag: times the spot; scaled: for the position."
%feature("docstring") kez::MDigitalOption::Phi
"Phi(...):
Change per basis point of the foreign rate; flag: times the spot; scaled: for the position."
%feature("docstring") kez::MDigitalOption::Vanna
"Vanna(...):
Vanna (delta per volatility point); scaled: for the position."
%feature("docstring") kez::MDigitalOption::Volga
"Volga(...):
Volga (vega per volatility point); scaled: for the position."
%feature("docstring") kez::MDigitalOption::getHandler
"getHandler(...):
The option's handle, recorded as its core class while the option lives; None when the object holds none."
%feature("docstring") kez::MDigitalOption::Dispose
"Dispose(...):
Releases the option (its handle goes stale); a second call does nothing."
%feature("docstring") kez::MDigitalOption::Price
"Price(...):
The option value by the pricing method (the constructor's when none is given); scaled: for the position (negative for a bought option)."
%feature("docstring") kez::MDigitalOption::Payoff
"Payoff(...):
JSON rows: the spot levels and the values at the date (or at the time to expiry given in years)."
%feature("docstring") kez::MDigitalOption::GetTurningPoints
"GetTurningPoints(...):
JSON array of the spot levels where the payoff turns."
%feature("docstring") kez::MDoubleDigitalOption::MarketValue
"MarketValue(...):
Minus the price carried to the delivery date at the domestic rate; scaled: for the position."
%feature("docstring") kez::MDoubleDigitalOption::DiscMarketValue
"DiscMarketValue(...):
Minus the price (the value today); scaled: for the position."
%feature("docstring") kez::MDoubleDigitalOption::PnL
"PnL(...):
MarketValue(scaled) + premium."
%feature("docstring") kez::MDoubleDigitalOption::DiscPnL
"DiscPnL(...):
DiscMarketValue(scaled) + premium."
%feature("docstring") kez::MDoubleDigitalOption::Delta
"Delta(...):
Spot delta; the first flag as the option defines it (plain or premium-adjusted, in currency), scaled: for the position."
%feature("docstring") kez::MDoubleDigitalOption::ForwardDelta
"ForwardDelta(...):
Forward delta; flags as for Delta."
%feature("docstring") kez::MDoubleDigitalOption::Gamma
"Gamma(...):
Gamma for a move of 1% of the spot; flag: times the spot; scaled: for the position."
%feature("docstring") kez::MDoubleDigitalOption::Vega
"Vega(...):
Vega per volatility point; flag: times the forward; scaled: for the position."
%feature("docstring") kez::MDoubleDigitalOption::Theta
"Theta(...):
Theta over one day; flag: times the spot; scaled: for the position."
%feature("docstring") kez::MDoubleDigitalOption::Rho
"Rho(...):
Change per basis point of the domestic rate; flag: times the spot; scaled: for the position."
%feature("docstring") kez::MDoubleDigitalOption::Phi
"Phi(...):
Change per basis point of the foreign rate; flag: times the spot; scaled: for the position."
%feature("docstring") kez::MDoubleDigitalOption::Vanna
"Vanna(...):
Vanna (delta per volatility point); scaled: for the position."
%feature("docstring") kez::MDoubleDigitalOption::Volga
"Volga(...):
Volga (vega per volatility point); scaled: for the position."
%feature("docstring") kez::MDoubleDigitalOption::getHandler
"getHandler(...):
The option's handle, recorded as its core class while the option lives; None when the object holds none."
%feature("docstring") kez::MDoubleDigitalOption::Dispose
"Dispose(...):
Releases the option (its handle goes stale); a second call does nothing."
%feature("docstring") kez::MDoubleDigitalOption::Price
"Price(...):
The option value; scaled: for the position."
%feature("docstring") kez::MDoubleDigitalOption::GetExerciseStyle
"GetExerciseStyle(...):
True when the option is American (style 1)."
%feature("docstring") kez::MDoubleDigitalOption::SetExerciseStyle
"SetExerciseStyle(...):
style: 1 makes the option American (grid and closed form, the larger value), any other code European (closed form)."
%feature("docstring") kez::MDigitals::dAssetOrNothingCall
"dAssetOrNothingCall(...):
One unit of the asset-or-nothing call (S, K, r, b, sigma, Tv, Tr)."
%feature("docstring") kez::MDigitals::dAssetOrNothingPut
"dAssetOrNothingPut(...):
One unit of the asset-or-nothing put (S, K, r, b, sigma, Tv, Tr)."
%feature("docstring") kez::MDigitals::dDownAssetAtTouch
"dDownAssetAtTouch(...):
Pays H at the first touch of H from above (S, H, r, b, sigma, Tv, Tr)."
%feature("docstring") kez::MDigitals::dDownInAssetAtExpiry
"dDownInAssetAtExpiry(...):
Pays the asset at expiry when H was touched (S, H, r, b, sigma, Tv, Tr)."
%feature("docstring") kez::MDigitals::dCashOrNothingCall
"dCashOrNothingCall(...):
Pays R above K at expiry (S, K, R, r, q, sigma, Tv, Tr)."
%feature("docstring") kez::MDigitals::dCashOrNothingPut
"dCashOrNothingPut(...):
Pays R below K at expiry (S, K, R, r, q, sigma, Tv, Tr)."
%feature("docstring") kez::MDigitals::dDownCashAtTouch
"dDownCashAtTouch(...):
Pays R at the first touch of H from above (S, H, R, r, b, sigma, Tv, Tr)."
%feature("docstring") kez::MDigitals::dDownInAssetCall
"dDownInAssetCall(...):
Pays the asset above K at expiry when H was touched (S, K, H, r, b, sigma, Tv, Tr)."
%feature("docstring") kez::MDigitals::dDownOutAssetPut
"dDownOutAssetPut(...):
Pays the asset below K at expiry when H was never touched (S, K, H, r, b, sigma, Tv, Tr)."
%feature("docstring") kez::MBSVanilla::DeltaImpliedFromStrike
"DeltaImpliedFromStrike(...):
Delta of a strike (type, K, sigma, T, Td, rf, rd, S, plain)."
%feature("docstring") kez::MBSVanilla::StrikeImpliedFromDelta
"StrikeImpliedFromDelta(...):
Strike of a delta (type, delta, sigma, T, Td, rf, rd, S, F, initialStrike, plain)."
%feature("docstring") kez::MBSVanilla::StrikeImpliedFromPrice
"StrikeImpliedFromPrice(...):
Strike of a unit price (type, price, sigma, T, Td, rd, rf, S), tolerance 1e-10, 100 steps at most."
%feature("docstring") kez::MBSVanilla::VolImpliedFromForwardPrice
"VolImpliedFromForwardPrice(...):
Volatility of an undiscounted price on a forward (type, K, F, T, price, volLimit)."
%feature("docstring") kez::MBSVanilla::VolImpliedFromPrice
"VolImpliedFromPrice(...):
Volatility of a unit price (type, S, T, Td, K, rf, rd, price, upper, tolerance, iterationLimit)."
%feature("docstring") kez::MSingleCumulative::Price
"Price(...):
The accrual value by the pricing method (the constructor's when none is given; 10 Monte Carlo, others finite differences); 0.0 without a product."
%feature("docstring") kez::MSingleCumulative::MarketValue
"MarketValue(...):
Minus the price by the product's own method carried to the payment time at the domestic rate."
%feature("docstring") kez::MSingleCumulative::DiscMarketValue
"DiscMarketValue(...):
Minus the price by the product's own method."
%feature("docstring") kez::MSingleCumulative::PnL
"PnL(...):
MarketValue(scaled) + premium."
%feature("docstring") kez::MSingleCumulative::DiscPnL
"DiscPnL(...):
DiscMarketValue(scaled) + premium."
%feature("docstring") kez::MSingleCumulative::getHandler
"getHandler(...):
The product's handle, recorded while it lives; None without a product."
%feature("docstring") kez::MSingleCumulative::Dispose
"Dispose(...):
Releases the product; a second call does nothing."
%feature("docstring") kez::MSingleCumulative::Delta
"Delta(...):
Delta by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MSingleCumulative::ForwardDelta
"ForwardDelta(...):
ForwardDelta by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MSingleCumulative::Gamma
"Gamma(...):
Gamma by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MSingleCumulative::Vega
"Vega(...):
Vega by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MSingleCumulative::Theta
"Theta(...):
Theta by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MSingleCumulative::Rho
"Rho(...):
Rho by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MSingleCumulative::Vanna
"Vanna(...):
Vanna by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MSingleCumulative::Volga
"Volga(...):
Volga by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MDoubleCumulative::Price
"Price(...):
The accrual value by the pricing method (the constructor's when none is given; 10 Monte Carlo, others finite differences); 0.0 without a product."
%feature("docstring") kez::MDoubleCumulative::MarketValue
"MarketValue(...):
Minus the price by the product's own method carried to the payment time at the domestic rate."
%feature("docstring") kez::MDoubleCumulative::DiscMarketValue
"DiscMarketValue(...):
Minus the price by the product's own method."
%feature("docstring") kez::MDoubleCumulative::PnL
"PnL(...):
MarketValue(scaled) + premium."
%feature("docstring") kez::MDoubleCumulative::DiscPnL
"DiscPnL(...):
DiscMarketValue(scaled) + premium."
%feature("docstring") kez::MDoubleCumulative::getHandler
"getHandler(...):
The product's handle, recorded while it lives; None without a product."
%feature("docstring") kez::MDoubleCumulative::Dispose
"Dispose(...):
Releases the product; a second call does nothing."
%feature("docstring") kez::MDoubleCumulative::Clone
"Clone(...):
Always None."
%feature("docstring") kez::MDoubleCumulative::Delta
"Delta(...):
Delta by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MDoubleCumulative::ForwardDelta
"ForwardDelta(...):
ForwardDelta by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MDoubleCumulative::Gamma
"Gamma(...):
Gamma by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MDoubleCumulative::Vega
"Vega(...):
Vega by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MDoubleCumulative::Theta
"Theta(...):
Theta by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MDoubleCumulative::Rho
"Rho(...):
Rho by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MDoubleCumulative::Vanna
"Vanna(...):
Vanna by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MDoubleCumulative::Volga
"Volga(...):
Volga by the fixed Greek code (6 single, 10 double); 0.0 without a product."
%feature("docstring") kez::MDoubleDigitalOption::MDoubleDigitalOption
"MDoubleDigitalOption(...):
Range digital on explicit numbers, an MFXVolSurface or an MVolSurface (see the class help)."
%feature("docstring") kez::MDigitals::MDigitals
"MDigitals():
An object of no state; the kernels are static."
%feature("docstring") kez::MBSVanilla::MBSVanilla
"MBSVanilla():
An object of no state; the calculations are static."
%feature("docstring") kez::MSingleCumulative::MSingleCumulative
"MSingleCumulative(...):
Empty, or the accrual on dates and a calendar handle (see the class help)."
%feature("docstring") kez::MDoubleCumulative::MDoubleCumulative
"MDoubleCumulative(...):
Empty, on numbers, or on dates and a calendar handle (see the class help)."
%feature("docstring") kez::MVanillaOption::AmericanExerciseBoundaries
"AmericanExerciseBoundaries():
JSON object date -> level of the early-exercise boundary of an American option, the expiry date mapped
to the strike; a European option gives its expiry date with the strike alone."
%feature("docstring") kez::MVanillaStrategy::GetLeg
"GetLeg(name):
A handle of a copy of the named leg's option, owned by nobody until MVanillaOption(handle) takes it
over (released when the module unloads otherwise); IndexError for a name the strategy has not."
