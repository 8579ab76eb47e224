// Docstrings of the FX forward strips.

%define KEZ_STRIP_HANDLES
"volSurface: an MVolatilitySurface handle (getHandler()), or the handle of an MFXVolSurface built with a
smile engine (smile code 10 and above; another FX surface raises ValueError \"<class>: the FX surface has no
smile engine\"); calendar: MCalendar handle; dayCounter: MDayCounter handle. The product keeps its own
copies. A None surface, calendar or day counter builds nothing (HasProduct() is False); another handle
raises RuntimeError \"<class>: volSurface type error! Expected VolatilitySurface*\" (calendar: \"Expected
Calendar*\", day counter: \"Expected DayCounter*\"). Dates are texts (\"2025-01-15\"); premiumDate may be
\"\". buySell: 1 buy, -1 sell. Times are years; rates and volatilities decimals."
%enddef

%feature("docstring") kez::MParForward
"FX par forward: a European call on one unit on the buySell side and a put on one unit on the other side,
both at the strike. Price() is -buySell x (C - P), the value of delivering the forward, in quote currency
per unit; the rates and volatility come from the smile engine at the expiry. Getters without a product give
\"null\" (dates, legs) or 0.0 (Price); other methods raise RuntimeError \"MParForward::<method>: the
object holds no product\"."
%feature("docstring") kez::MParForward::MParForward
"MParForward()
MParForward(spot, buySell, timeToExpiry, timeToSettlement, strike, volSurface)
MParForward(spot, buySell, timeToExpiry, timeToSettlement, strike, MFXVolSurface volSurface)
MParForward(referenceDate, spot, buySell, expiryDate, strike, volSurface, deliveryDate, premiumDate,
calendar, dayCounter)
MParForward(referenceDate, spot, buySell, expiryDate, strike, MFXVolSurface volSurface, deliveryDate,
premiumDate, MCalendar calendar, MDayCounter dayCounter)

Short forms: day count Act365Fixed. Dated forms: the reference date must be the surface's (RuntimeError
\"referenceDate and Surface.referenceDate() should be same!\"). Object forms: None raises ValueError
(\"MFXVolSurface pointer is null\", dated: \"M type pointer is null\"). " KEZ_STRIP_HANDLES
%feature("docstring") kez::MParForward::Price
"Price() -> float:
-buySell x (call - put), per unit in quote currency; 0.0 without a product."
%feature("docstring") kez::MParForward::GetForward
"GetForward() -> float:
spot x exp((accRate - undRate) x timeToExpiry)."
%feature("docstring") kez::MParForward::GetLegs
"GetLegs() -> str:
JSON array of the two legs (call first), each {AccRate, BuySell, ExpiryDate, Forward, ReferenceDate,
SettlementDate, Spot, Strike, TimeToExpiry, TimeToSettlement, UndRate, Vol}; \"null\" without a product."
%feature("docstring") kez::MParForward::Payoff
"Payoff(date) -> str:
JSON matrix: the spot levels (30 around the strike, and the strike), one row per leg with its signed payoff
at expiry, and their total; \"null\" without a product."
%feature("docstring") kez::MParForward::StrikeImpliedFromPrice
"StrikeImpliedFromPrice(spot, price, timeToExpiry, timeToSettlement, MFXVolSurface volSurface, buySell,
MDayCounter dayCounter, flag, tolerance, maxIterations) -> float
StrikeImpliedFromPrice(spot, price, timeToExpiry, timeToSettlement, volSurface, buySell, dayCounter, flag,
tolerance, maxIterations) -> float
StrikeImpliedFromPrice(referenceDate, spot, buySell, price, expiryDate, settlementDate, ignoredDate,
MFXVolSurface volSurface, MCalendar calendar, MDayCounter dayCounter) -> float
StrikeImpliedFromPrice(referenceDate, spot, buySell, price, expiryDate, settlementDate, ignoredDate,
volSurface, calendar, dayCounter) -> float

The strike at which Price() of such a forward equals price, by bisection over [0.5, 1.5] x spot (dated
forms: tolerance 1e-10, 100 iterations). 0.0 when the surface, calendar or day counter is None. A price
outside the values at the ends raises RuntimeError \"Function has same signs at ends of interval\"; no
convergence within maxIterations raises RuntimeError \"... can't find implied strike.\"."

%feature("docstring") kez::MRatioForward
"FX ratio forward: a European call on one unit on the buySell side and a put on `leverage` units on the
other side, both at the strike. Price() is -buySell x (C - leverage x P) per unit in quote currency.
Getters without a product give \"null\" (dates, legs, Payoff); other methods raise RuntimeError
\"MRatioForward::<method>: the object holds no product\"."
%feature("docstring") kez::MRatioForward::MRatioForward
"MRatioForward()
MRatioForward(spot, buySell, timeToExpiry, timeToSettlement, strike, leverage, volSurface)
MRatioForward(referenceDate, spot, buySell, expiryDate, strike, leverage, volSurface, deliveryDate,
premiumDate, calendar, dayCounter)

Short form: day count Act365Fixed. Dated form: the reference date must be the surface's. " KEZ_STRIP_HANDLES
%feature("docstring") kez::MRatioForward::Payoff
"Payoff(date, spots) -> str:
JSON matrix: the levels (the spots given as a JSON array, with the strike; \"[]\" gives 30 levels around
the strike), one row per leg with its signed payoff at expiry, and their total."
%feature("docstring") kez::MRatioForward::StrikeImpliedFromPrice
"StrikeImpliedFromPrice(spot, price, timeToExpiry, timeToSettlement, ratio, volSurface, buySell, dayCounter,
flag, tolerance, maxIterations) -> float
StrikeImpliedFromPrice(referenceDate, spot, buySell, price, expiryDate, settlementDate, ignoredDate, ratio,
volSurface, calendar, dayCounter) -> float

As MParForward.StrikeImpliedFromPrice with leverage ratio; 0.0 when a handle is None."
%feature("docstring") kez::MRatioForward::GetLegs
"GetLegs() -> str:
JSON array of the two legs (call first: BuySell the product's; put: the other side)."

%feature("docstring") kez::MSchedRatioForward
"A strip of ratio forwards on one schedule, one per remaining fixing date, all at one strike and leverage.
Price() is the sum of the forwards' prices. Without a product: GetSpot, GetStrike, Price 0.0;
GetBuySell, GetFrequency, GetRatioForwardsSize 0; dates and lists \"null\"."
%feature("docstring") kez::MSchedRatioForward::MSchedRatioForward
"MSchedRatioForward()
MSchedRatioForward(spot, buySell, expiryTimes, settlementTimes, extraValue, strike, leverage, accRates,
undRates, vols)
MSchedRatioForward(referenceDate, maturityDate, frequency, spot, buySell, leverage, unused, strike, calendar,
volSurface, prevSettlementDate, firstSettlementDate, premiumDate)

Vector form: JSON arrays of one length (else RuntimeError), read in the order vols, expiryTimes,
settlementTimes, accRates, undRates; extraValue is kept and not read. Dated form: the schedule from
firstSettlementDate to maturityDate (frequency: " KEZ_FREQUENCY_CODES "), each fixing settling two business
days later; rates and volatilities per fixing from the smile engine (zeros when the strike is 0, which
then means the spot); day count Act365Fixed; prevSettlementDate may be \"\". A None calendar or surface
builds nothing. " KEZ_STRIP_HANDLES
%feature("docstring") kez::MSchedRatioForward::GetRatioForward
"GetRatioForward(index) -> str:
period index as {\"Base\": {...}, \"Legs\": [call, put]}; IndexError outside 0 to GetRatioForwardsSize() - 1;
\"null\" without a product."
%feature("docstring") kez::MSchedRatioForward::GetPriceSettlementDate
"GetPriceSettlementDate() -> str:
the previous settlement date of the dated form (\"\" when none)."
%feature("docstring") kez::MSchedRatioForward::StrikeFromPrice
"StrikeFromPrice(price) -> float:
the common strike at which the strip's price equals price (bisection over [0.5, 1.5] x spot, tolerance
1e-6, 100 iterations), kept as the strike. RuntimeError when the ends do not bracket the price or the
search does not converge."
%feature("docstring") kez::MSchedRatioForward::StrikeImpliedFromPrice
"StrikeImpliedFromPrice(spot, buySell, expiryTimes, settlementTimes, extraValue, price, leverage, accRates,
undRates, vols) -> float:
StrikeFromPrice on a strip built from the vector form's arguments (price in place of the strike); the
object's own product is not used."

%feature("docstring") kez::MParForward::GetAccRate
"GetAccRate() -> float
The accrual (domestic) rate of the legs, a continuous decimal."
%feature("docstring") kez::MParForward::GetUndRate
"GetUndRate() -> float
The underlying (foreign) rate of the legs, a continuous decimal."
%feature("docstring") kez::MParForward::GetVol
"GetVol() -> float
The volatility of the legs (from the smile engine at the strike)."
%feature("docstring") kez::MParForward::GetSpot
"GetSpot() -> float
The spot."
%feature("docstring") kez::MParForward::GetStrike
"GetStrike() -> float
The strike."
%feature("docstring") kez::MParForward::GetBuySell
"GetBuySell() -> int
The buy/sell sign of the call leg (1 buy, -1 sell)."
%feature("docstring") kez::MParForward::GetTimeToExpiry
"GetTimeToExpiry() -> float
The time to expiry in years."
%feature("docstring") kez::MParForward::GetTimeToSettlement
"GetTimeToSettlement() -> float
The time to settlement in years."
%feature("docstring") kez::MParForward::GetReferenceDate
"GetReferenceDate() -> str
The reference date \"YYYY-MM-DD\" (\"\" for the year-fraction forms; \"null\" without a product)."
%feature("docstring") kez::MParForward::GetExpiryDate
"GetExpiryDate() -> str
The expiry date \"YYYY-MM-DD\" (\"\" for the year-fraction forms; \"null\" without a product)."
%feature("docstring") kez::MParForward::GetSettlementDate
"GetSettlementDate() -> str
The settlement date \"YYYY-MM-DD\" (\"\" for the year-fraction forms; \"null\" without a product)."
%feature("docstring") kez::MParForward::HasProduct
"HasProduct() -> bool
True when the object holds a product (a None handle builds none)."
%feature("docstring") kez::MParForward::GetTimeToDelivery
"GetTimeToDelivery() -> float
The time to settlement in years (as GetTimeToSettlement)."
%feature("docstring") kez::MParForward::GetDeliveryDate
"GetDeliveryDate() -> str
The settlement date, as GetSettlementDate."
%feature("docstring") kez::MParForward::getHandler
"getHandler() -> handle
Handle of the core ParForward, recorded while the object lives; None without a product."
%feature("docstring") kez::MRatioForward::GetAccRate
"GetAccRate() -> float
The accrual (domestic) rate of the legs, a continuous decimal."
%feature("docstring") kez::MRatioForward::GetUndRate
"GetUndRate() -> float
The underlying (foreign) rate of the legs, a continuous decimal."
%feature("docstring") kez::MRatioForward::GetVol
"GetVol() -> float
The volatility of the legs (from the smile engine at the strike)."
%feature("docstring") kez::MRatioForward::GetSpot
"GetSpot() -> float
The spot."
%feature("docstring") kez::MRatioForward::GetStrike
"GetStrike() -> float
The strike."
%feature("docstring") kez::MRatioForward::GetBuySell
"GetBuySell() -> int
The buy/sell sign of the call leg (1 buy, -1 sell)."
%feature("docstring") kez::MRatioForward::GetTimeToExpiry
"GetTimeToExpiry() -> float
The time to expiry in years."
%feature("docstring") kez::MRatioForward::GetTimeToSettlement
"GetTimeToSettlement() -> float
The time to settlement in years."
%feature("docstring") kez::MRatioForward::GetReferenceDate
"GetReferenceDate() -> str
The reference date \"YYYY-MM-DD\" (\"\" for the year-fraction forms; \"null\" without a product)."
%feature("docstring") kez::MRatioForward::GetExpiryDate
"GetExpiryDate() -> str
The expiry date \"YYYY-MM-DD\" (\"\" for the year-fraction forms; \"null\" without a product)."
%feature("docstring") kez::MRatioForward::GetSettlementDate
"GetSettlementDate() -> str
The settlement date \"YYYY-MM-DD\" (\"\" for the year-fraction forms; \"null\" without a product)."
%feature("docstring") kez::MRatioForward::HasProduct
"HasProduct() -> bool
True when the object holds a product (a None handle builds none)."
%feature("docstring") kez::MRatioForward::GetLever
"GetLever() -> float
The leverage: notional of the put leg."
%feature("docstring") kez::MRatioForward::GetForward
"GetForward() -> float
Spot x exp((accRate - undRate) x timeToExpiry)."
%feature("docstring") kez::MRatioForward::Price
"Price() -> float
-buySell x (call - leverage x put), per unit in quote currency."
%feature("docstring") kez::MRatioForward::getHandler
"getHandler() -> handle
Handle of the core RatioForward, recorded while the object lives; None without a product."
%feature("docstring") kez::MSchedRatioForward::GetSpot
"GetSpot() -> float
The spot (0.0 without a product)."
%feature("docstring") kez::MSchedRatioForward::GetStrike
"GetStrike() -> float
The common strike (0.0 without a product); StrikeFromPrice replaces it."
%feature("docstring") kez::MSchedRatioForward::GetLeverage
"GetLeverage() -> float
The leverage of every forward."
%feature("docstring") kez::MSchedRatioForward::GetBuySell
"GetBuySell() -> int
The buy/sell sign (0 without a product)."
%feature("docstring") kez::MSchedRatioForward::GetFrequency
"GetFrequency() -> int
The frequency code of the dated form's schedule (0 for the vector form and without a product)."
%feature("docstring") kez::MSchedRatioForward::GetReferenceDate
"GetReferenceDate() -> str
The reference date \"YYYY-MM-DD\" (dated form; \"null\" without a product)."
%feature("docstring") kez::MSchedRatioForward::GetMaturityDate
"GetMaturityDate() -> str
The maturity date rolled Modified Following (dated form; \"null\" without a product)."
%feature("docstring") kez::MSchedRatioForward::GetFirstSettlementDate
"GetFirstSettlementDate() -> str
The first settlement date (dated form; \"null\" without a product)."
%feature("docstring") kez::MSchedRatioForward::GetAccRates
"GetAccRates() -> str
JSON array of the accrual rates, one per forward (\"null\" without a product)."
%feature("docstring") kez::MSchedRatioForward::GetUndRates
"GetUndRates() -> str
JSON array of the underlying rates, one per forward (\"null\" without a product)."
%feature("docstring") kez::MSchedRatioForward::GetVols
"GetVols() -> str
JSON array of the volatilities, one per forward (\"null\" without a product)."
%feature("docstring") kez::MSchedRatioForward::GetRatioForwardsSize
"GetRatioForwardsSize() -> int
The number of forwards (0 without a product)."
%feature("docstring") kez::MSchedRatioForward::Price
"Price() -> float
The sum of the forwards' prices (0.0 without a product)."
%feature("docstring") kez::MSchedRatioForward::HasProduct
"HasProduct() -> bool
True when the object holds a product (a None handle builds none)."
%feature("docstring") kez::MSchedRatioForward::getHandler
"getHandler() -> handle
Handle of the core SchedVanillaCompound, recorded while the object lives; None without a product."
