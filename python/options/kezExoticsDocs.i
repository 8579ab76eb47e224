// Docstrings of the average-rate option, the autocallables and the target-redemption forwards.

%feature("docstring") kez::MAsianOption
"Average-rate (Asian) option on one underlying, priced in closed form, on a tree or by Monte Carlo. Rates and volatility are decimals, continuously compounded; prices are in the underlying's quote currency, scaled by the face value and signed by buy/sell (-buySell x faceValue x value) when scaled is True. It owns its option; Dispose releases it."
%feature("docstring") kez::MAsianOption::MAsianOption
"MAsianOption(callPutType, referenceDate, spot, aveRate, firstAverageDate, expiryDate, deliveryDate,
strike, number9, accRate, undRate, vol, premiumDate, fixingFrequency, lastAverageDate, setting16, averageType,
strikeType, pricingMethod, buySell, faceValue, numSimulations, numSteps, flag24=True, flag25=False,
flag26=True, calendar=None, dayCount=1, setting29=10)
MAsianOption(callPutType, referenceDate, spot, aveRate, firstAverageDate, expiryDate, deliveryDate,
strike, accRate, undRate, vol, lastAverageDate, numFixings, calendar, dayCount, averageType, strikeType,
pricingMethod, buySell, faceValue, numSteps, numSimulations)

callPutType: 0 call, 1 put. aveRate: average of the fixings already made (0 before averaging starts).
Short form: numFixings (at least 2) equally spaced from firstAverageDate to expiryDate; lastAverageDate is
the premium date (the later of it and referenceDate starts the time axis). Full form: fixings on the dates
of MAsianSchedule.GetAsianFixingDates(firstAverageDate, lastAverageDate, fixingFrequency, calendar)
(lastAverageDate 1901-01-01: the expiry date); fixings on or before referenceDate are done and need aveRate.
accRate: domestic (discount) rate, undRate: the underlying's yield, vol: volatility (decimals).
averageType: 0 arithmetic, 1 geometric. strikeType: 0 fixed strike, 1 floating (the level at expiry).
The tree (pricingMethod 4) takes equal steps over [0, T] and averages on them: it ignores the fixing
schedule.
pricingMethod: 1 discrete closed forms, 4 binomial tree, 10 Monte Carlo (GPU when present, else CPU
threads, as for MonteCarloPrice(-1)), 11 continuous geometric closed form, 12 Monte Carlo on CPU threads, 13 moment-matched closed form.
buySell: 1 buy, -1 sell. numSteps: tree steps. dayCount: " KEZ_DAYCOUNT_CODES ".
calendar: MCalendar handle (getHandler()); the full form needs one (None raises ValueError) and raises
numSimulations below 2560 to 2560; number9, setting16 and the three flags are kept only; setting29 is numSteps. The short form with calendar None or dayCount 0 builds
nothing (HasOption() False)."
%feature("docstring") kez::MAsianOption::Delta
"Delta(flag=False, flag2=True) -> float:
the option's Delta by bumping its input and repricing with its own method (flag and flag2 as the core option's Greek switches)."
%feature("docstring") kez::MAsianOption::ForwardDelta
"ForwardDelta(flag=False, flag2=True) -> float:
the option's ForwardDelta by bumping its input and repricing with its own method (flag and flag2 as the core option's Greek switches)."
%feature("docstring") kez::MAsianOption::Gamma
"Gamma(flag=False, flag2=True) -> float:
the option's Gamma by bumping its input and repricing with its own method (flag and flag2 as the core option's Greek switches)."
%feature("docstring") kez::MAsianOption::Vega
"Vega(flag=False, flag2=True) -> float:
the option's Vega by bumping its input and repricing with its own method (flag and flag2 as the core option's Greek switches)."
%feature("docstring") kez::MAsianOption::Theta
"Theta(flag=False, flag2=True) -> float:
the option's Theta by bumping its input and repricing with its own method (flag and flag2 as the core option's Greek switches)."
%feature("docstring") kez::MAsianOption::Rho
"Rho(flag=False, flag2=True) -> float:
the option's Rho by bumping its input and repricing with its own method (flag and flag2 as the core option's Greek switches)."
%feature("docstring") kez::MAsianOption::Phi
"Phi(flag=False, flag2=True) -> float:
the option's Phi by bumping its input and repricing with its own method (flag and flag2 as the core option's Greek switches)."
%feature("docstring") kez::MAsianOption::Vanna
"Vanna(flag=False, flag2=True) -> float:
the option's Vanna by bumping its input and repricing with its own method (flag and flag2 as the core option's Greek switches)."
%feature("docstring") kez::MAsianOption::Volga
"Volga(flag=False, flag2=True) -> float:
the option's Volga by bumping its input and repricing with its own method (flag and flag2 as the core option's Greek switches)."
%feature("docstring") kez::MAsianOption::Price
"Price(method, scaled=True) or Price(scaled=True) -> float:
the value by a pricing-method code (the constructor's codes), or by the code given at construction. scaled: -buySell x faceValue x unit value, else the unit value."
%feature("docstring") kez::MAsianOption::MarketValue
"MarketValue(scaled=True) -> float:
-Price(own method, scaled) carried to the delivery date at the accrual rate."
%feature("docstring") kez::MAsianOption::DiscMarketValue
"DiscMarketValue(scaled=True) -> float:
-Price(own method, scaled)."
%feature("docstring") kez::MAsianOption::PnL
"PnL(scaled, premium) -> float:
MarketValue(scaled) + premium."
%feature("docstring") kez::MAsianOption::DiscPnL
"DiscPnL(scaled, premium) -> float:
DiscMarketValue(scaled) + premium."
%feature("docstring") kez::MAsianOption::MonteCarloPrice
"MonteCarloPrice(mode) -> float:
the Monte Carlo value. mode: -1 GPU when present else CPU threads (the calling thread when KEZ_RUNMODE is \"CPU\" or \"SINGLETHREAD\", KEZ_NUM_THREADS workers when it lies in 1 to 64), 0 one thread, 1 CPU threads, 2 GPU (RuntimeError without one), 3 GPU kernel emulated on the CPU."
%feature("docstring") kez::MAsianOption::StrikeImpliedFromPrice
"StrikeImpliedFromPrice(price) -> float:
the strike whose scaled price equals price (tolerance 1e-10); RuntimeError when none is found."
%feature("docstring") kez::MAsianOption::VolImpliedFromPrice
"VolImpliedFromPrice(price) -> float:
the volatility (decimal) whose scaled price equals price (tolerance 1e-10); RuntimeError when none is found."
%feature("docstring") kez::MAsianOption::GetAccRate
"GetAccRate()
The option's accrual (domestic) rate, decimal."
%feature("docstring") kez::MAsianOption::GetUndRate
"GetUndRate()
The option's underlying rate, decimal."
%feature("docstring") kez::MAsianOption::GetAveRate
"GetAveRate()
The option's average of the fixings already made."
%feature("docstring") kez::MAsianOption::GetSpot
"GetSpot()
The option's spot."
%feature("docstring") kez::MAsianOption::GetStrike
"GetStrike()
The option's strike."
%feature("docstring") kez::MAsianOption::GetVol
"GetVol()
The option's volatility, decimal."
%feature("docstring") kez::MAsianOption::GetFaceValue
"GetFaceValue()
The option's face value."
%feature("docstring") kez::MAsianOption::GetBuySell
"GetBuySell()
The option's buy/sell sign (int)."
%feature("docstring") kez::MAsianOption::GetCallPutType
"GetCallPutType()
The option's 0 call, 1 put (int)."
%feature("docstring") kez::MAsianOption::GetNumFixings
"GetNumFixings()
The option's number of fixings (int)."
%feature("docstring") kez::MAsianOption::GetNumFixDone
"GetNumFixDone()
The option's number of fixings already made (int)."
%feature("docstring") kez::MAsianOption::GetTimeToExpiry
"GetTimeToExpiry()
The option's time to expiry, years."
%feature("docstring") kez::MAsianOption::GetTimeToDelivery
"GetTimeToDelivery()
The option's time to delivery, years."
%feature("docstring") kez::MAsianOption::GetTimeToSettlement
"GetTimeToSettlement()
The option's time to delivery, years (as GetTimeToDelivery)."
%feature("docstring") kez::MAsianOption::GetForward
"GetForward() -> the option's forward to expiry:
spot x exp(-undRate T) / exp(-accRate T)."
%feature("docstring") kez::MAsianOption::GetReferenceDate
"GetReferenceDate()
The option's reference date, \"YYYY-MM-DD\"."
%feature("docstring") kez::MAsianOption::GetExpiryDate
"GetExpiryDate()
The option's expiry date, \"YYYY-MM-DD\"."
%feature("docstring") kez::MAsianOption::GetSettlementDate
"GetSettlementDate()
The option's the expiry date, \"YYYY-MM-DD\"."
%feature("docstring") kez::MAsianOption::GetDeliveryDate
"GetDeliveryDate()
The option's delivery date, \"YYYY-MM-DD\"."
%feature("docstring") kez::MAsianOption::HasOption
"True when the object holds an option."
%feature("docstring") kez::MAsianOption::getHandler
"The option's handle, recorded as AsianOption while the object holds it (None when it holds none)."
%feature("docstring") kez::MAsianOption::getInstance
"This object itself (a second reference that keeps the object alive)."
%feature("docstring") kez::MAsianOption::Dispose
"Releases the option; later queries raise RuntimeError."
%feature("docstring") kez::MAutoCall
"Autocallable note on one underlying, priced by Monte Carlo over daily paths: knock-out observations pay the knock-out coupon and end the note, a knock-in below knockInPrice exposes the holder to the fall of the underlying (times knockInLeverage), and a note that neither knocks in nor out pays the no-touch coupon at expiry. Prices are -buySell x the note's present value to the holder's counterparty."
%feature("docstring") kez::MAutoCall::MAutoCall
"MAutoCall(valuationDate, expiryDate, observationPrice, buySell, knockInPrice, knockInObservationFrequency,
firstKnockInObservationDate, knockInLeverage, knockOutPrice, knockOutCoupon, knockOutObservationFrequency,
firstKnockOutObservationDate, noTouchCoupon, vol, accRate, dividend, productCode, faceValue, calendar,
scheduleConvention, scheduleFlag, flag1, flag2, dayCount, numSimulations)

productCode: 1 snowball, 2 phenix, 3 barrier autocall, 4 Tovrel autocall, 5 double ranges, 6 triple ranges.
buySell: 1 buys the note, -1 sells it (prices carry the sign -buySell).
Dates are texts; frequencies are observations a year (1, 2, 3, 4, 6, 12, 13, 26, 52; 365 daily).
scheduleConvention: roll rule of the observation dates (0 Following, 1 Preceding, 2 ModifiedFollowing,
3 ModifiedPreceding, 4 IMM, 5 Actual, 6 LME); scheduleFlag: end of month; flag1, flag2: stored by the product.
vol, accRate, dividend: decimals (drift accRate - dividend); coupons: annual decimals of faceValue.
calendar: MCalendar handle (getHandler()); dayCount: " KEZ_DAYCOUNT_CODES ".
numSimulations: Monte Carlo paths. Errors: the product's own (\"spot, stike, konckin out price and leverage
should greater than zero!\", \"Frequency must be greater than zero.\", \"Has matured. ...\"), ValueError for a
None text, handle or unknown code, RuntimeError \"... type error! Expected Calendar*\" for a foreign handle."
%feature("docstring") kez::MAutoCall::price
"price(mode=-1) -> float:
the Monte Carlo value. mode: -1 GPU when present else CPU threads (the calling thread when KEZ_RUNMODE is \"CPU\" or \"SINGLETHREAD\", KEZ_NUM_THREADS workers when it lies in 1 to 64), 0 one thread, 1 CPU threads, 2 GPU, 3 GPU kernel emulated on the CPU."
%feature("docstring") kez::MAutoCall::Delta
"Delta() -> float:
change of the value per unit of the observation level (bump 0.001)."
%feature("docstring") kez::MAutoCall::Gamma
"Gamma() -> float:
second derivative of the value in the observation level (bump 0.001)."
%feature("docstring") kez::MAutoCall::Rho
"Rho() -> float:
change of the value per unit of accRate (bump 0.001)."
%feature("docstring") kez::MAutoCall::Vega
"Vega() -> float:
change of the value per unit of volatility (bump 0.001)."
%feature("docstring") kez::MAutoCall::Theta
"Theta() -> float:
change of the value over one day."
%feature("docstring") kez::MAutoCall::KnockInObservationSchedule
"KnockInObservationSchedule()
JSON array of \"YYYY/MM/DD\" knock-in observation dates."
%feature("docstring") kez::MAutoCall::KnockOutObservationSchedule
"KnockOutObservationSchedule()
JSON array of \"YYYY/MM/DD\" knock-out observation dates."
%feature("docstring") kez::MAutoCall::getHandler
"The product's handle, recorded as AutoCall while the object holds it."
%feature("docstring") kez::MAutoCall::Dispose
"Releases the product; later queries raise RuntimeError."
%feature("docstring") kez::MSnowBall
"Snowball autocallable (product code 1 of MAutoCall): every method of MAutoCall."
%feature("docstring") kez::MSnowBall::MSnowBall
"MSnowBall(valuationDate, expiryDate, observationPrice, buySell, knockInPrice, knockInObservationFrequency,
firstKnockInObservationDate, knockInLeverage, knockOutPrice, knockOutCoupon, knockOutObservationFrequency,
firstKnockOutObservationDate, noTouchCoupon, vol, accRate, dividend, faceValue, calendar, scheduleConvention,
scheduleFlag, flag1, flag2, dayCount, numSimulations)

buySell: 1 buys the note, -1 sells it (prices carry the sign -buySell, as the class help says).
Dates are texts; frequencies are observations a year (1, 2, 3, 4, 6, 12, 13, 26, 52; 365 daily).
scheduleConvention: roll rule of the observation dates (0 Following, 1 Preceding, 2 ModifiedFollowing,
3 ModifiedPreceding, 4 IMM, 5 Actual, 6 LME); scheduleFlag: end of month; flag1, flag2: stored by the product.
vol, accRate, dividend: decimals (drift accRate - dividend); coupons: annual decimals of faceValue.
calendar: MCalendar handle (getHandler()); dayCount: " KEZ_DAYCOUNT_CODES ".
numSimulations: Monte Carlo paths. Errors: the product's own (\"spot, stike, konckin out price and leverage
should greater than zero!\", \"Frequency must be greater than zero.\", \"Has matured. ...\"), ValueError for a
None text, handle or unknown code, RuntimeError \"... type error! Expected Calendar*\" for a foreign handle."
%feature("docstring") kez::MPhenix
"Phoenix autocallable (product code 2): one observation schedule for knock-in and knock-out, one coupon as knock-out and no-touch coupon."
%feature("docstring") kez::MPhenix::MPhenix
"MPhenix(valuationDate, expiryDate, observationPrice, buySell, knockInPrice, observationFrequency,
firstObservationDate, knockInLeverage, knockOutPrice, coupon, vol, accRate, dividend, faceValue, calendar,
scheduleConvention, scheduleFlag, flag1, flag2, dayCount, numSimulations)

buySell: 1 buys the note, -1 sells it (prices carry the sign -buySell, as the class help says).
Dates are texts; frequencies are observations a year (1, 2, 3, 4, 6, 12, 13, 26, 52; 365 daily).
scheduleConvention: roll rule of the observation dates (0 Following, 1 Preceding, 2 ModifiedFollowing,
3 ModifiedPreceding, 4 IMM, 5 Actual, 6 LME); scheduleFlag: end of month; flag1, flag2: stored by the product.
vol, accRate, dividend: decimals (drift accRate - dividend); coupons: annual decimals of faceValue.
calendar: MCalendar handle (getHandler()); dayCount: " KEZ_DAYCOUNT_CODES ".
numSimulations: Monte Carlo paths. Errors: the product's own (\"spot, stike, konckin out price and leverage
should greater than zero!\", \"Frequency must be greater than zero.\", \"Has matured. ...\"), ValueError for a
None text, handle or unknown code, RuntimeError \"... type error! Expected Calendar*\" for a foreign handle."
%feature("docstring") kez::MBarrierAutoCall
"Barrier autocallable (product code 3): one observation schedule, knock-in leverage 1, one coupon as knock-out and no-touch coupon."
%feature("docstring") kez::MBarrierAutoCall::MBarrierAutoCall
"MBarrierAutoCall(valuationDate, expiryDate, observationPrice, buySell, knockInPrice, observationFrequency,
firstObservationDate, knockOutPrice, coupon, vol, accRate, dividend, faceValue, calendar, scheduleConvention,
scheduleFlag, flag1, flag2, dayCount, numSimulations)

buySell: 1 buys the note, -1 sells it (prices carry the sign -buySell, as the class help says).
Dates are texts; frequencies are observations a year (1, 2, 3, 4, 6, 12, 13, 26, 52; 365 daily).
scheduleConvention: roll rule of the observation dates (0 Following, 1 Preceding, 2 ModifiedFollowing,
3 ModifiedPreceding, 4 IMM, 5 Actual, 6 LME); scheduleFlag: end of month; flag1, flag2: stored by the product.
vol, accRate, dividend: decimals (drift accRate - dividend); coupons: annual decimals of faceValue.
calendar: MCalendar handle (getHandler()); dayCount: " KEZ_DAYCOUNT_CODES ".
numSimulations: Monte Carlo paths. Errors: the product's own (\"spot, stike, konckin out price and leverage
should greater than zero!\", \"Frequency must be greater than zero.\", \"Has matured. ...\"), ValueError for a
None text, handle or unknown code, RuntimeError \"... type error! Expected Calendar*\" for a foreign handle."
%feature("docstring") kez::MTovrelAutoCall
"Tovrel autocallable (product code 4): knock-out level 9999999 (never reached), knock-out coupon the coupon, no-touch coupon 0."
%feature("docstring") kez::MTovrelAutoCall::MTovrelAutoCall
"MTovrelAutoCall(valuationDate, expiryDate, observationPrice, buySell, knockInPrice, observationFrequency,
firstObservationDate, coupon, vol, accRate, dividend, faceValue, calendar, scheduleConvention, scheduleFlag,
flag1, flag2, dayCount, numSimulations)

buySell: 1 buys the note, -1 sells it (prices carry the sign -buySell, as the class help says).
Dates are texts; frequencies are observations a year (1, 2, 3, 4, 6, 12, 13, 26, 52; 365 daily).
scheduleConvention: roll rule of the observation dates (0 Following, 1 Preceding, 2 ModifiedFollowing,
3 ModifiedPreceding, 4 IMM, 5 Actual, 6 LME); scheduleFlag: end of month; flag1, flag2: stored by the product.
vol, accRate, dividend: decimals (drift accRate - dividend); coupons: annual decimals of faceValue.
calendar: MCalendar handle (getHandler()); dayCount: " KEZ_DAYCOUNT_CODES ".
numSimulations: Monte Carlo paths. Errors: the product's own (\"spot, stike, konckin out price and leverage
should greater than zero!\", \"Frequency must be greater than zero.\", \"Has matured. ...\"), ValueError for a
None text, handle or unknown code, RuntimeError \"... type error! Expected Calendar*\" for a foreign handle."
%feature("docstring") kez::MPhenix::ObservationSchedule
"ObservationSchedule()
JSON array of \"YYYY/MM/DD\" observation dates (the knock-out schedule)."
%feature("docstring") kez::MBarrierAutoCall::ObservationSchedule
"ObservationSchedule()
JSON array of \"YYYY/MM/DD\" observation dates (the knock-out schedule)."
%feature("docstring") kez::MTovrelAutoCall::ObservationSchedule
"ObservationSchedule()
JSON array of \"YYYY/MM/DD\" observation dates (the knock-out schedule)."
%feature("docstring") kez::MDoubleRanges
"Double-range accrual note (product code 5): daily observations from the valuation date."
%feature("docstring") kez::MDoubleRanges::MDoubleRanges
"MDoubleRanges(valuationDate, expiryDate, observationPrice, buySell, upperLevel, lowerLevel, noTouchCoupon,
rangeCoupon, vol, accRate, dividend, faceValue, calendar, scheduleConvention, scheduleFlag, flag1, flag2,
dayCount, numSimulations)

upperLevel is the knock-out level, lowerLevel the knock-in level; rangeCoupon is both the knock-out
coupon and the extra level of the range payoff.
buySell: 1 buys the note, -1 sells it (prices carry the sign -buySell).
Dates are texts; frequencies are observations a year (1, 2, 3, 4, 6, 12, 13, 26, 52; 365 daily).
scheduleConvention: roll rule of the observation dates (0 Following, 1 Preceding, 2 ModifiedFollowing,
3 ModifiedPreceding, 4 IMM, 5 Actual, 6 LME); scheduleFlag: end of month; flag1, flag2: stored by the product.
vol, accRate, dividend: decimals (drift accRate - dividend); coupons: annual decimals of faceValue.
calendar: MCalendar handle (getHandler()); dayCount: " KEZ_DAYCOUNT_CODES ".
numSimulations: Monte Carlo paths. Errors: the product's own (\"spot, stike, konckin out price and leverage
should greater than zero!\", \"Frequency must be greater than zero.\", \"Has matured. ...\"), ValueError for a
None text, handle or unknown code, RuntimeError \"... type error! Expected Calendar*\" for a foreign handle."
%feature("docstring") kez::MTrippleRanges
"Triple-range accrual note (product code 6): daily observations from the valuation date."
%feature("docstring") kez::MTrippleRanges::MTrippleRanges
"MTrippleRanges(valuationDate, expiryDate, observationPrice, buySell, upperLevel, lowerLevel, noTouchCoupon,
rangeCoupon, extraLevel, vol, accRate, dividend, faceValue, calendar, scheduleConvention, scheduleFlag,
flag1, flag2, dayCount, numSimulations)

upperLevel is the knock-out level, lowerLevel the knock-in level, extraLevel the third level.
buySell: 1 buys the note, -1 sells it (prices carry the sign -buySell).
Dates are texts; frequencies are observations a year (1, 2, 3, 4, 6, 12, 13, 26, 52; 365 daily).
scheduleConvention: roll rule of the observation dates (0 Following, 1 Preceding, 2 ModifiedFollowing,
3 ModifiedPreceding, 4 IMM, 5 Actual, 6 LME); scheduleFlag: end of month; flag1, flag2: stored by the product.
vol, accRate, dividend: decimals (drift accRate - dividend); coupons: annual decimals of faceValue.
calendar: MCalendar handle (getHandler()); dayCount: " KEZ_DAYCOUNT_CODES ".
numSimulations: Monte Carlo paths. Errors: the product's own (\"spot, stike, konckin out price and leverage
should greater than zero!\", \"Frequency must be greater than zero.\", \"Has matured. ...\"), ValueError for a
None text, handle or unknown code, RuntimeError \"... type error! Expected Calendar*\" for a foreign handle."
%feature("docstring") kez::TarfArgs
"The terms of a dated target-redemption forward, set field by field: referenceDate, expiryDate (texts), frequency (settlements a year), spot, strike, target, leverage, buySell, payoffStyle, faceValue, bonusAmount, calendar (MCalendar handle), volSurface (MVolatilitySurface handle), prevSettlementDate, firstSettlementDate (texts), dateAdjuster, endToEnd, longStub, endStub, dayCounter (day-count code), applyDayCount, numSimulation. A new record has every number 0, every flag False, every text empty and every handle None."
%feature("docstring") kez::PivotTarfArgs
"TarfArgs with the zone of the pivot forward: highStrike, lowStrike, pivot (highStrike > pivot > lowStrike)."
%feature("docstring") kez::MTargetRedemptionForward
"Target-redemption forward on an FX rate, priced by Monte Carlo: at each fixing the holder gains faceValue x the favourable difference to the strike and pays leverage x the unfavourable one; the deal ends when the gains reach the target. payoffStyle: 0 the knock-out fixing pays in full, 1 it pays nothing, 2 it pays up to the target. Prices are -buySell x the mean path value."
%feature("docstring") kez::MTargetRedemptionForward::MTargetRedemptionForward
"MTargetRedemptionForward()
MTargetRedemptionForward(spot, strike, target, leverage, buySell, expirys, settlements, accRates, undRates,
vols, payoffStyle, faceValue, bonusAmount)
MTargetRedemptionForward(referenceDate, expiryDate, frequency, spot, strike, target, leverage, buySell,
payoffStyle, faceValue, calendar, volSurface, prevSettlementDate, firstSettlementDate, dateAdjuster,
endToEnd, longStub, endStub, dayCounter, applyDayCount, numSimulation)
MTargetRedemptionForward(TarfArgs)

Vector form: expirys and settlements in years, accRates (domestic), undRates (foreign) and vols (decimals),
JSON arrays with one entry per fixing; 3200 paths. Dated and record forms: settlements every 1/frequency
year from firstSettlementDate to expiryDate, fixings two business days before; rates and volatilities from
the smile engine (volSurface: MVolatilitySurface handle, copied); calendar: MCalendar handle (copied);
dayCounter: day-count code; numSimulation paths. Errors: RuntimeError \"spot, stike, target and leverage
should greater than zero!\", \"Expirys should be same size with ...!\", \"referenceDate must greater than
expiryDate!\"; ValueError for None texts or handles; RuntimeError \"... type error! Expected ...*\"."
%feature("docstring") kez::MTargetRedemptionForward::Price
"Price(mode=-1) -> float:
the Monte Carlo value. mode: -1 GPU when present else CPU threads (the calling thread when KEZ_RUNMODE is \"CPU\" or \"SINGLETHREAD\", KEZ_NUM_THREADS workers when it lies in 1 to 64), 1 CPU threads, 2 GPU, 3 GPU kernel emulated on the CPU, other values one thread."
%feature("docstring") kez::MTargetRedemptionForward::Delta
"Delta(flag=True, flag2=True, mode=0) -> float:
the finite-difference Delta of the value (flag: the product's scaling switch; for Rho True the domestic, False the foreign rate; flag2 is not read); mode: the run mode of every repricing, as Price's (0 one thread, -1 GPU when present else CPU threads, 1 CPU threads, 2 GPU, 3 GPU kernel emulated on the CPU); 0.0 when the object holds no product."
%feature("docstring") kez::MTargetRedemptionForward::ForwardDelta
"ForwardDelta(flag=True, flag2=True, mode=0) -> float:
the finite-difference ForwardDelta of the value (flag: the product's scaling switch; for Rho True the domestic, False the foreign rate; flag2 is not read); mode: the run mode of every repricing, as Price's (0 one thread, -1 GPU when present else CPU threads, 1 CPU threads, 2 GPU, 3 GPU kernel emulated on the CPU); 0.0 when the object holds no product."
%feature("docstring") kez::MTargetRedemptionForward::Gamma
"Gamma(flag=True, flag2=True, mode=0) -> float:
the finite-difference Gamma of the value (flag: the product's scaling switch; for Rho True the domestic, False the foreign rate; flag2 is not read); mode: the run mode of every repricing, as Price's (0 one thread, -1 GPU when present else CPU threads, 1 CPU threads, 2 GPU, 3 GPU kernel emulated on the CPU); 0.0 when the object holds no product."
%feature("docstring") kez::MTargetRedemptionForward::Vega
"Vega(flag=True, flag2=True, mode=0) -> float:
the finite-difference Vega of the value (flag: the product's scaling switch; for Rho True the domestic, False the foreign rate; flag2 is not read); mode: the run mode of every repricing, as Price's (0 one thread, -1 GPU when present else CPU threads, 1 CPU threads, 2 GPU, 3 GPU kernel emulated on the CPU); 0.0 when the object holds no product."
%feature("docstring") kez::MTargetRedemptionForward::Theta
"Theta(flag=True, flag2=True, mode=0) -> float:
the finite-difference Theta of the value (flag: the product's scaling switch; for Rho True the domestic, False the foreign rate; flag2 is not read); mode: the run mode of every repricing, as Price's (0 one thread, -1 GPU when present else CPU threads, 1 CPU threads, 2 GPU, 3 GPU kernel emulated on the CPU); 0.0 when the object holds no product."
%feature("docstring") kez::MTargetRedemptionForward::Rho
"Rho(flag=True, flag2=True, mode=0) -> float:
the finite-difference Rho of the value (flag: the product's scaling switch; for Rho True the domestic, False the foreign rate; flag2 is not read); mode: the run mode of every repricing, as Price's (0 one thread, -1 GPU when present else CPU threads, 1 CPU threads, 2 GPU, 3 GPU kernel emulated on the CPU); 0.0 when the object holds no product."
%feature("docstring") kez::MTargetRedemptionForward::GetMcSeed
"GetMcSeed() -> int:
the Monte Carlo seed (0 without a product)."
%feature("docstring") kez::MTargetRedemptionForward::SetMcSeed
"SetMcSeed(seed): sets the Monte Carlo seed of later prices and Greeks."
%feature("docstring") kez::MTargetRedemptionForward::FixingSchedule
"FixingSchedule()
JSON array of \"YYYY/MM/DD\" fixing dates; RuntimeError \"Schedule not generated!\" for the vector form."
%feature("docstring") kez::MTargetRedemptionForward::SettlementSchedule
"SettlementSchedule()
JSON array of \"YYYY/MM/DD\" settlement dates; RuntimeError \"Schedule not generated!\" for the vector form."
%feature("docstring") kez::MTargetRedemptionForward::StrikeImpliedFromPrice
"StrikeImpliedFromPrice(price, tol, maxIter) -> float:
the strike that reprices the product to price within tol, in at most maxIter solver steps; RuntimeError when none is found. Writes its iteration trace to standard output: a header, one line per bisection step (step, lower and upper strike, residual) and the root, its residual and the time taken."
%feature("docstring") kez::MTargetRedemptionForward::TargetImpliedFromPrice
"TargetImpliedFromPrice(price, tol, maxIter) -> float:
the target that reprices the product to price within tol, in at most maxIter solver steps; RuntimeError when none is found."
%feature("docstring") kez::MTargetRedemptionForward::getHandler
"The product's handle, recorded as TargetRedemptionForward while the object holds it."
%feature("docstring") kez::MTargetRedemptionForward::Dispose
"Releases the product; later prices raise RuntimeError and Greeks give 0.0."
%feature("docstring") kez::MPivotTargetRedemptionForward
"Pivot target-redemption forward: gains inside the zone between lowStrike and highStrike around the pivot; every method of MTargetRedemptionForward."
%feature("docstring") kez::MPivotTargetRedemptionForward::MPivotTargetRedemptionForward
"MPivotTargetRedemptionForward()
MPivotTargetRedemptionForward(PivotTarfArgs)

Built from the record as MTargetRedemptionForward's record form with highStrike, pivot and lowStrike in place of strike (no bonus). RuntimeError \"highStrike must greater than pivot, and pivot greater than lowStrike!\"."
%feature("docstring") kez::MPivotTargetRedemptionForward::StrikeImpliedFromPrice
"StrikeImpliedFromPrice(price, tol, maxIter) -> float:
the half-width w of the zone pivot +- w that reprices the product to price within tol, in at most maxIter solver steps. Writes its iteration trace to standard output: a header and one line per bisection step."
%feature("docstring") kez::MPivotTargetRedemptionForward::getHandler
"The product's handle, recorded as PivotTargetRedemptionForward."
%feature("docstring") kez::MAsianOption::GetFixingSchedule
"GetFixingSchedule() -> JSON array text
The option's fixing dates as \"YYYY/MM/DD\" texts."
%feature("docstring") kez::MAsianOption::Payoff
"Payoff(date) or Payoff(date, spots) -> JSON matrix text
Rows: the levels (ascending; none given: 31 levels around the strike) and the position's value change at each level on the date."
%feature("docstring") kez::MAsianSchedule
"The fixing dates of an averaging schedule."
%feature("docstring") kez::MAsianSchedule::GetAsianFixingDates
"GetAsianFixingDates(first, second, frequency, calendar) -> JSON array text
Fixing dates \"YYYY/MM/DD\" from first to second: frequency 52 weekly on Fridays, 12 monthly at month ends, others rolled from the first date; Following on the calendar (MCalendar handle; None raises ValueError)."
%feature("docstring") kez::MAutoCall::ImpliedKnockInPriceFromPrice
"ImpliedKnockInPriceFromPrice(price) -> float
The knock-in level that prices the note at price (bisection over [S0/3, 2 S0], tolerance 5e-6); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MSnowBall::ImpliedKnockInPriceFromPrice
"ImpliedKnockInPriceFromPrice(price) -> float
The knock-in level that prices the note at price (bisection over [S0/3, 2 S0], tolerance 5e-6); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MSnowBall::ImpliedKnockOutPriceFromPrice
"ImpliedKnockOutPriceFromPrice(price) -> float
The knock-out level that prices the note at price (modified secant from S0, bisection fallback, tolerance 5e-5); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MSnowBall::ImpliedNoTouchCouponFromPrice
"ImpliedNoTouchCouponFromPrice(price) -> float
The no-touch coupon (decimal) that prices the note at price (tolerance 5e-9); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MSnowBall::ImpliedKnockOutCouponFromPrice
"ImpliedKnockOutCouponFromPrice(price) -> float
The knock-out coupon (decimal) that prices the note at price (tolerance 5e-9); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MPhenix::ImpliedKnockInPriceFromPrice
"ImpliedKnockInPriceFromPrice(price) -> float
The knock-in level that prices the note at price (bisection over [S0/3, 2 S0], tolerance 5e-6); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MPhenix::ImpliedKnockOutPriceFromPrice
"ImpliedKnockOutPriceFromPrice(price) -> float
The knock-out level that prices the note at price (modified secant from S0, bisection fallback, tolerance 5e-5); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MPhenix::ImpliedContingentCouponFromPrice
"ImpliedContingentCouponFromPrice(price) -> float
The contingent coupon (decimal) that prices the note at price (tolerance 5e-9); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MBarrierAutoCall::ImpliedKnockInPriceFromPrice
"ImpliedKnockInPriceFromPrice(price) -> float
The knock-in level that prices the note at price (bisection over [S0/3, 2 S0], tolerance 5e-6); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MBarrierAutoCall::ImpliedKnockOutPriceFromPrice
"ImpliedKnockOutPriceFromPrice(price) -> float
The knock-out level that prices the note at price (modified secant from S0, bisection fallback, tolerance 5e-5); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MBarrierAutoCall::ImpliedFixedCouponFromPrice
"ImpliedFixedCouponFromPrice(price) -> float
The fixed coupon (decimal) that prices the note at price (tolerance 5e-9); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MTovrelAutoCall::ImpliedKnockInPriceFromPrice
"ImpliedKnockInPriceFromPrice(price) -> float
The knock-in level that prices the note at price (bisection over [S0/3, 2 S0], tolerance 5e-6); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MTovrelAutoCall::ImpliedContingentCouponFromPrice
"ImpliedContingentCouponFromPrice(price) -> float
The contingent coupon (decimal) that prices the note at price (tolerance 5e-9); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MDoubleRanges::ImpliedKnockInPriceFromPrice
"ImpliedKnockInPriceFromPrice(price) -> float
The knock-in level that prices the note at price (bisection over [S0/3, 2 S0], tolerance 5e-6); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MDoubleRanges::ImpliedLowerKnockInPriceFromPrice
"ImpliedLowerKnockInPriceFromPrice(price) -> float
The lower (knock-in) level that prices the note at price (tolerance 5e-9); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MDoubleRanges::ImpliedNoTouchCouponFromPrice
"ImpliedNoTouchCouponFromPrice(price) -> float
The no-touch coupon (decimal) that prices the note at price (tolerance 5e-9); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MTrippleRanges::ImpliedLowerKnockInPriceFromPrice
"ImpliedLowerKnockInPriceFromPrice(price) -> float
The lower (knock-in) level that prices the note at price (tolerance 5e-9); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MTrippleRanges::ImpliedUpperKnockInPriceFromPrice
"ImpliedUpperKnockInPriceFromPrice(price) -> float
The upper level that prices the note at price (the base search for the knock-out level, tolerance 5e-5); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MTrippleRanges::ImpliedNoTouchCouponFromPrice
"ImpliedNoTouchCouponFromPrice(price) -> float
The no-touch coupon (decimal) that prices the note at price (tolerance 5e-9); RuntimeError when no term does (its residual is checked)."
%feature("docstring") kez::MAsianSchedule::MAsianSchedule
"MAsianSchedule()

Holds nothing; its one method lists fixing dates."
