// Docstrings of the structured-product classes.

%feature("docstring") kez::findProductConfigFile
"findProductConfigFile(productName) -> path of the product's definition file: \"<name with A-Z
lowered>.yaml\" in <KEZ_PATH>/config/structured_products/ (the KEZ_PATH environment variable set
and not empty), else in config/structured_products/ of the module's directory or of one of its four
nearest ancestors, nearest first; only regular files count. An empty name or one holding a slash or a backslash raises
ValueError \"Invalid product name: <name>\"; nothing found raises RuntimeError \"Cannot find product
config file: ...\"."

// ---------------------------------------------------------------- definition

%feature("docstring") kez::MStructuredDerivativeProductDef
"Definition of a structured product: its trade field names by kind (dates, strikes, barriers,
yields, amounts, percentages, arguments, calendars). Field lists come back as JSON-array texts.
Its handle (getHandler) is recorded as StructuredDerivativeProductDef; the handle form of
MStructuredDerivativeProduct takes it."
%feature("docstring") kez::MStructuredDerivativeProductDef::MStructuredDerivativeProductDef
"MStructuredDerivativeProductDef(productName, configPath) loads the package productName of the
definition file at configPath (YAML or JSON, used as given);
MStructuredDerivativeProductDef(productName, unused=-1, dateFields, strikeFields, barrierFields,
yieldFields, amountFields, percentageFields, argumentFields, calendarFields, dayCounter=0, unused1,
unused2) builds it from JSON-array texts of field names (an empty calendar list is [\"Calendar\"];
dayCounter is the day-count code, 0 Act360). Failures raise RuntimeError \"Failed to create
MStructuredDerivativeProductDef: ...\"."
%feature("docstring") kez::MStructuredDerivativeProductDef::getStringFields "The argument field names (as getArgumentFields). A numeric argument (RiskFreeRate, CallPut) is in getFloatFields as well."
%feature("docstring") kez::MStructuredDerivativeProductDef::getFloatFields
"Every field a trade gives as a number, as one JSON array, so that a trade built from this list is
complete: strikes, barriers, knock-out barriers (ko_barriers), yields, amounts, percentages and the
argument fields (the numbers the scripts compute with, such as the snowball's RiskFreeRate), in that
order, each once. An argument field is in getStringFields too; one that a trade means as a text goes in
textVariables instead."
%feature("docstring") kez::MStructuredDerivativeProductDef::getConfigPath
"The definition file's path (at most 2047 characters); \"\" for the list form and after Dispose."
%feature("docstring") kez::MStructuredDerivativeProductDef::getHandler
"Handle of the definition, recorded as StructuredDerivativeProductDef; None after Dispose."
%feature("docstring") kez::MStructuredDerivativeProductDef::Dispose
"Lets go of the definition (products built from it keep their copies); repeatable."

// ---------------------------------------------------------------- product

%feature("docstring") kez::MStructuredDerivativeProduct
"A configuration-driven structured product, priced by Monte Carlo on its payoff scripts. Dates are
texts (\"2025-01-15\"); variables, dateVariables and textVariables are JSON objects of numbers, date
texts and texts (the trade's fields); a text that is not JSON, not an object, or a member of the wrong
kind raises ValueError naming the argument and the field (variables: not JSON at offset 14 ...;
variables: field \"Strike\" is a JSON string, not a number); empty or None is no fields.
A script's payments (OPT PAYS) are what the holder of a bought position receives, and the trade's
direction (buySell) enters once, in the engine: a script never reads BuySell to sign its payments.
PV(True) is the position's value, buySell x the discounted expected payoff (positive for a bought
call), and Price(True) keeps its meaning, -PV(True) (a bought call prices negative, a cost). The
amounts do not scale with notional (scripts that want a notional multiply by it themselves); the
False forms divide by the notional. Every Greek (the single methods and the maps alike) is the change
of PV(positionScaled), the holder's value, for the move it names, with the sign of that change: a
bought call has a positive Delta, a note whose value rises with the spot too. (Before, the Greeks
followed Price, of the other sign; definitions written from the counterparty's side, with OPT PAYS
and VAR_VALUE negated, now value and lose with the opposite sign: negate their OPT PAYS and VAR_VALUE
expressions to convert them.) A field that the definition declares
(strikes, barriers, ko_barriers, yields, amounts, percentages, arguments) and that neither variables nor
the product's own inputs (notional, initialPrice, textVariables) give, or a trade date that a schedule
starts or ends at and that dateVariables do not give, raises ValueError naming each; so does a
schedule that starts at a date the trade declares (the snowball's LockEndDate) on or before the trade
date (startDate), naming that date and both dates. The local volatility and the calendar are
copied; the discount curve is shared, so disposing of or deleting its MYieldCurve changes nothing.
After Dispose every method raises \"MStructuredDerivativeProduct not initialized!\" (AllGreeks and
BasicGreeks \"not initialized!\")."
%feature("docstring") kez::MStructuredDerivativeProduct::MStructuredDerivativeProduct
"Local volatility: (productName or definition, referenceDate, startDate, expiryDate, endDate, notional,
localVol, initialPrice=NaN, calendar=None, discountCurve=None, buySell=-1, numSimulations=10000,
variables, dateVariables, textVariables, logLevel=4, dayCounter=1, assetType=2); localVol an
MLocalVol or its handle, calendar an MCalendar or handle, discountCurve an MYieldCurve or handle, the
definition an MStructuredDerivativeProductDef or its handle; initialPrice NaN or 0 takes the local
volatility's spot. Flat volatility (initialPrice not above 0, NaN or infinite raises ValueError naming
initialPrice): (productName or definition, referenceDate, startDate, expiryDate,
endDate, initialPrice, notional, volatility, modelType, underlyingRate=0.0, calendar=None,
discountCurve=None, riskFreeRate=NaN, dayCounter=1, assetType=2, buySell=-1, numSimulations=10000,
variables, dateVariables, textVariables, logLevel=4): modelType 1 Black-Scholes, 2 Bachelier; rates
and volatility decimals (0.05 for 5%); riskFreeRate (continuous) discounts when no curve is given;
dayCounter the day-count code (1 Act365Fixed). A product name is found with findProductConfigFile
(a name holding a path separator raises ValueError \"Invalid product name: <name>\"). Failures raise
RuntimeError \"Failed to create MStructuredDerivativeProduct from product name: ...\" or \"Failed to
create MStructuredDerivativeProduct: ...\"."
%feature("docstring") kez::MStructuredDerivativeProduct::VaR
"VaR at the horizon (a period text, \"10D\") and confidence level, from the simulated horizon values
(currency units); NaN for an empty or malformed horizon, one not simulated, or any failure, and NaN,
bought or sold, when VAR_VALUE_<horizon> does not revalue the product: on the simulation that
priced it, each path's horizon value discounted to today at the model's rate, less that path's
discounted payments, must average 0 within three standard errors of those differences (which carry
the price's own Monte Carlo error, at any size of the price), and a horizon value that is the same on
every path while the payments vary is none (RiskUnavailableReason says which). The SnowballNote's
horizon value is a proxy (the coupon or the locked-in loss paid at expiry) that fails this, so its
VaR and ES are NaN. confidenceLevel: NaN takes
the configured 0.95; a level in (0, 1] is used as given (1 the largest loss); anything else (99 meant
as 99 %, 1.5, 0, negatives) raises ValueError naming confidenceLevel, as do CVaR, ES, PFE and the
curves.
Each path's loss is the holder's, buySell x (V0 - v): V0 the script's value today (PV(True) =
buySell x V0) and v the path's VAR_VALUE_<horizon>, what the definition's \"VarObservationDate\"
script writes as VAR_VALUE, the bought holder's value at the horizon; VaR is the confidence quantile of
these losses, floored at 0. A bought call (OPT PAYS MAX(SPOT() - Strike, 0), VAR_VALUE the call's value
at the horizon) takes its VaR from the low spots and a sold one from the high spots (package
EuropeanCallVaR of data/structured_products/european.yaml). A definition written for the older loss
Price(True) + buySell x VAR_VALUE, with its payments and VAR_VALUE negated, gives the opposite figure:
negate its OPT PAYS and VAR_VALUE expressions to convert it."
%feature("docstring") kez::MStructuredDerivativeProduct::ES "The same number as CVaR: the mean of the losses beyond the VaR, each loss buySell x (V0 - VAR_VALUE_<horizon>) as VaR states it."
%feature("docstring") kez::MStructuredDerivativeProduct::VaRCurve
"{\"10D\":value,...} over the definition's horizons, each value the shortest text that reads back to
VaR's double (null for a horizon not computed); \"{}\" when there is none or on any failure. Each
value is VaR's loss, buySell x (V0 - VAR_VALUE_<horizon>), payments and VAR_VALUE written as the bought
holder's amounts."
%feature("docstring") kez::MStructuredDerivativeProduct::ESCurve "The same text as CVaRCurve."
%feature("docstring") kez::MStructuredDerivativeProduct::RiskUnavailableReason
"RiskUnavailableReason(horizon, pfe=False) -> str: why VaR and ES (PFE with pfe=True) at the horizon ('10D'),
or at every horizon of the curve forms for '', cannot be read: the pricing failure, a definition without
var_config (pfe_config), no VAR_VALUE_<horizon> (PFE_VALUE_<horizon>) event, a horizon value that does not revalue the
product (its discounted values less each path's discounted payments do not average 0 within three standard
errors, or it is one value on every path while the payments vary), and a horizon date
after the expiry; '' when they can.";
%feature("docstring") kez::MStructuredDerivativeProduct::EquityGammaCash "EquityGamma(True) x spot: d2V/dS2 x S, the change of Delta per unit relative move of the spot; the flag is accepted and not used."
%feature("docstring") kez::MStructuredDerivativeProduct::GammaDiff1PctCash "The same as EquityGammaCash: GammaDiff1Pct(True) x spot, in currency units; the flag is accepted and not used."
%feature("docstring") kez::MStructuredDerivativeProduct::DistanceToBarrierSigma
"Distances to the barriers in volatility units, two decimals, joined by \"|\"; \"\" without barriers."
%feature("docstring") kez::MStructuredDerivativeProduct::getExpiryDate "Expiry date as \"YYYY-MM-DD\"."
%feature("docstring") kez::MStructuredDerivativeProduct::getStrike "The strike (price units); NaN when the product has none."
%feature("docstring") kez::MStructuredDerivativeProduct::getConfigFilePath
"The definition file of a name-built product (at most 2047 characters); \"\" otherwise and after Dispose."
%feature("docstring") kez::MStructuredDerivativeProduct::getHandler
"Handle of the product, recorded as StructuredDerivativeProduct; None after Dispose."
%feature("docstring") kez::MStructuredDerivativeProduct::Dispose "Lets go of the product; repeatable."

// ---------------------------------------------------------------- scripted structure

%feature("docstring") kez::MVAdovazStructure
"A scripted structure: payoff statements in one JSON object keyed by date texts or \"schedule1\" to
\"schedule3\" (each schedule key applies on every date of that MSchedule, with \" t()\" and \"*t()\"
replaced by the date's time in years from the start date, three decimals), priced by Monte Carlo.
Prices are amounts at the notional (flag True) or per unit of notional (flag False); Greeks are
multiplied by the direction (buySell) when the flag is True. An empty structure (no arguments) raises
\"not initialized!\" naming the method."
%feature("docstring") kez::MVAdovazStructure::MVAdovazStructure
"MVAdovazStructure() is empty. Flat model: (referenceDate, spot, startDate, expiryDate, modelType,
riskFreeRate, underlyingRate, notional, events, numSimulations, volatility, modelParams, logLevel,
premiumDate=\"\", buySell=-1, discountRate=0.0, schedule1=None, schedule2=None, schedule3=None,
dayCounter=\"Act365Fixed\", assetType=0, fixingDates=\"\", fixingRates=\"\"): modelType 1
Black-Scholes, 2 Bachelier, 3 Heston, 4 Dupire; rates, volatility and discountRate decimals
(riskFreeRate 999: none); modelParams a JSON number array (5 for Heston, 6 for Dupire); fixings JSON
arrays of dates and rates of one length. Local volatility: (referenceDate, spot, startDate,
expiryDate, localVol, logLevel, notional, events, premiumDate=\"\", numSimulations=10000, buySell=-1,
schedule1=None, schedule2=None, schedule3=None, discountRate=0.0, dayCounter=\"Act365Fixed\",
fixingDates=\"\", fixingRates=\"\"): localVol an MLocalVol or its handle (copied)."
%feature("docstring") kez::MVAdovazStructure::PV "Minus Price(flag)."
%feature("docstring") kez::MVAdovazStructure::MarketValue "-Price(flag) x exp(discountRate x time to expiry)."
%feature("docstring") kez::MVAdovazStructure::EventDates "Every event date, [\"YYYY/MM/DD\",...]."
%feature("docstring") kez::MVAdovazStructure::Events
"{\"YYYY-MM-DD\":\"statements\",...}; beyond 20 events the first nine, \".....\" and the last ten."
%feature("docstring") kez::MVAdovazStructure::buildEvents
"buildEvents(startDate, events, schedule1=None, schedule2=None, schedule3=None,
dayCounter=\"Act365Fixed\" or an MDayCounter) -> {\"YYYY-MM-DD\":\"statements\",...}: the event text
expanded over the schedules; it also becomes this object's EventDates and Events. A text that is not
JSON gives {}; a key that is neither a schedule key nor a date raises the date error."
%feature("docstring") kez::MVAdovazStructure::scheduleTimes
"scheduleTimes(schedule, startDate, dayCounter=\"Act365Fixed\") -> JSON array of the schedule dates'
times in years from startDate, accumulated period by period."
%feature("docstring") kez::MVAdovazStructure::makeEventMap
"makeEventMap(dates, texts) -> {\"YYYY-MM-DD\":\"text\",...}: JSON arrays of date texts and statements
of one length (else RuntimeError \"Sizes of dates and str_events vectors must be equal.\"); texts on
one date joined by a blank."

// ---------------------------------------------------------------- option data

%feature("docstring") kez::MOptionData
"An option quote set calibrated on construction. Its handle is recorded as OptionData."
%feature("docstring") kez::MOptionData::MOptionData
"MOptionData(referenceDate, setting, spot, expiryDates, strikes, optionTypes, midPremiums, bidPremiums,
askPremiums, riskFreeCurve, underlyingCurve, riskFreeCurve2, underlyingCurve2, riskFreeRate,
underlyingRate, calibrationSetting): lists as JSON arrays (types 0 call, 1 put; premiums in price
units; empty bid/ask lists are the mids / 1.02 and x 1.02); curves MYieldCurve, bid/ask pairs
MYieldCurve2, or their handles (copied); flat rates decimals, NaN meaning the curve is used. A NaN
spot raises \"OptionData.spot not valid!\"."
%feature("docstring") kez::MOptionData::Dispose "Lets go of the quote set; repeatable."

// ---------------------------------------------------------------- methods

%feature("docstring") kez::MStructuredDerivativeProductDef::getDateFields "The date field names as a JSON array of texts; RuntimeError after Dispose."
%feature("docstring") kez::MStructuredDerivativeProductDef::getStrikeFields "The strike field names as a JSON array of texts; RuntimeError after Dispose."
%feature("docstring") kez::MStructuredDerivativeProductDef::getBarrierFields "The barrier field names as a JSON array of texts; RuntimeError after Dispose."
%feature("docstring") kez::MStructuredDerivativeProductDef::getYieldFields "The yield field names as a JSON array of texts; RuntimeError after Dispose."
%feature("docstring") kez::MStructuredDerivativeProductDef::getAmountFields "The amount field names as a JSON array of texts; RuntimeError after Dispose."
%feature("docstring") kez::MStructuredDerivativeProductDef::getPercentageFields "The percentage field names as a JSON array of texts; RuntimeError after Dispose."
%feature("docstring") kez::MStructuredDerivativeProductDef::getArgumentFields "The argument field names as a JSON array of texts; RuntimeError after Dispose."
%feature("docstring") kez::MStructuredDerivativeProductDef::getCalendarFields "The calendar field names as a JSON array of texts; RuntimeError after Dispose."
%feature("docstring") kez::MStructuredDerivativeProduct::Price "The price by Monte Carlo: amount in currency units with positionScaled True, per unit of notional with False."
%feature("docstring") kez::MStructuredDerivativeProduct::Premium "The premium (the price): amount in currency units with positionScaled True, per unit of notional with False."
%feature("docstring") kez::MStructuredDerivativeProduct::PV "The present value: amount in currency units with positionScaled True, per unit of notional with False."
%feature("docstring") kez::MStructuredDerivativeProduct::NPV "The net present value: amount in currency units with positionScaled True, per unit of notional with False."
%feature("docstring") kez::MStructuredDerivativeProduct::MarketValue "The market value: amount in currency units with positionScaled True, per unit of notional with False."
%feature("docstring") kez::MStructuredDerivativeProduct::AnnualizedPrice "|price| / year fraction (start to expiry) / notional: a yearly rate per unit of notional."
%feature("docstring") kez::MStructuredDerivativeProduct::PnL "Market value less cost (cost in the result's units): amount in currency units with positionScaled True, per unit of notional with False."
%feature("docstring") kez::MStructuredDerivativeProduct::PriceAtBumpedSpot "The price with the spot moved by shift (a fraction of the spot): amount in currency units with positionScaled True, per unit of notional with False."
%feature("docstring") kez::MStructuredDerivativeProduct::PriceAtBumpedRate "The price with the rate input moved by shift (decimal): amount in currency units with positionScaled True, per unit of notional with False."
%feature("docstring") kez::MStructuredDerivativeProduct::PriceAtParallelDiscountCurve "The price with the discount curve (or the rates without one) moved one basis point in the direction of shift: amount in currency units with positionScaled True, per unit of notional with False."
%feature("docstring") kez::MStructuredDerivativeProduct::Delta "dV/dS: value change per unit of spot, a central difference of repricings at spot +/- the spot bump (the figure the Greek maps give as 'delta'); amount in currency units with positionScaled True, per unit of notional with False, with the sign of the change of PV(positionScaled), the holder's value."
%feature("docstring") kez::MStructuredDerivativeProduct::Gamma "d2V/dS2: per unit of spot squared, from repricings at spot +/- the spot bump; amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::Vega "dV/dsigma: per unit of volatility (1.00 = 100 %), from repricings at volatility +/- the volatility bump (EquityVega is the same per vol point); amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::Theta "value change over one calendar day (the valuation date moved one day, both valuations on the same random numbers path by path, as the spot and volatility bumps are); amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::Rho "dV/dr of the discount rate alone (the product's discountRate input; curve and model rates unmoved), per unit of rate (EquityRho bumps the curve per basis point); amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::Vanna "d2V/dS dsigma: per unit of spot and unit of volatility; amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::Volga "d2V/dsigma2: per unit of volatility squared; amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::ForwardDelta "Delta x exp(-discount rate x T): per unit of spot; amount in currency units with positionScaled True, per unit of notional with False, with the sign of the change of PV(positionScaled), the holder's value."
%feature("docstring") kez::MStructuredDerivativeProduct::Charm "change of Delta over one calendar day, per unit of spot; amount in currency units with positionScaled True, per unit of notional with False, with the sign of the change of PV(positionScaled), the holder's value."
%feature("docstring") kez::MStructuredDerivativeProduct::Speed "d3V/dS3: per unit of spot cubed; amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::Color "change of Gamma over one calendar day, per unit of spot squared; amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::Ultima "d3V/dsigma3: per unit of volatility cubed; amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::EquityDelta "EquityDeltaCash / spot: per unit of spot, from repricings at spot +/- 1 %; amount in currency units with positionScaled True, per unit of notional with False, with the sign of the change of PV(positionScaled), the holder's value."
%feature("docstring") kez::MStructuredDerivativeProduct::EquityDeltaCash "S dV/dS: value change per unit relative move of the spot (per 100 %), from repricings at spot +/- 1 %; amount in currency units with positionScaled True, per unit of notional with False, with the sign of the change of PV(positionScaled), the holder's value."
%feature("docstring") kez::MStructuredDerivativeProduct::EquityGamma "d2V/dS2 per unit of spot squared, from repricings at spot +/- 1 %; amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::EquityVega "value change for one vol point (+0.01 of volatility); amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::EquityTheta "value change over one calendar day; amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::EquityRho "half the difference of repricings on the discount curve moved +/- 1 basis point: per basis point of the curve (the Greek maps' 'rho'); amount in currency units with positionScaled True, per unit of notional with False, with the sign of the change of PV(positionScaled), the holder's value."
%feature("docstring") kez::MStructuredDerivativeProduct::EquityRhoCurve "the same as EquityRho: per basis point of the discount curve; amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::EquityRhoQ "half the difference of repricings at the underlying's yield (rate2) +/- 1 %: per 1 % of the yield; amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::DeltaDiff1Pct "DeltaDiff1PctCash / spot: per unit of spot, from a forward difference over +1 % of spot; amount in currency units with positionScaled True, per unit of notional with False, with the sign of the change of PV(positionScaled), the holder's value."
%feature("docstring") kez::MStructuredDerivativeProduct::DeltaDiff1PctCash "value change per unit relative move of the spot, from a forward difference over +1 % of spot; amount in currency units with positionScaled True, per unit of notional with False, with the sign of the change of PV(positionScaled), the holder's value."
%feature("docstring") kez::MStructuredDerivativeProduct::GammaDiff1Pct "the same as EquityGamma: per unit of spot squared; amount in currency units with positionScaled True, per unit of notional with False, a change of PV(positionScaled), the holder's value (signed by the direction, buySell)."
%feature("docstring") kez::MStructuredDerivativeProduct::ResultByVariable "The value of the named script variable after pricing (float; NaN for an unknown name)."
%feature("docstring") kez::MStructuredDerivativeProduct::getUnderlyingPrice "The initial price of the underlying (price units)."
%feature("docstring") kez::MStructuredDerivativeProduct::GetTraceFileName "The trace file name of the product's scripted structure."
%feature("docstring") kez::MStructuredDerivativeProduct::EventDates "The product's event dates as a JSON array of date texts."
%feature("docstring") kez::MStructuredDerivativeProduct::Events "The product's dated payoff scripts as a JSON object {date: script}."
%feature("docstring") kez::MStructuredDerivativeProduct::AllGreeks "Every Greek as a JSON object {name: value}, each in the unit of the method of its name: delta as Delta() (per unit of spot), gamma, vega (per unit of volatility), theta (per day), vanna, volga, forwardDelta, charm, speed, color, ultima; rho as EquityRho() (per basis point of the curve); each the change of PV(positionScaled), the holder's value, signed as that change."
%feature("docstring") kez::MStructuredDerivativeProduct::BasicGreeks "The basic Greeks as a JSON object {name: value}: delta as Delta() (per unit of spot), gamma (per unit of spot squared), vega (per unit of volatility), theta (per day), rho as EquityRho() (per basis point of the curve); each the change of PV(positionScaled), the holder's value, signed as that change. MVAdovazStructure.BasicGreeks differs in rho alone: there it is Rho(), per unit of the discount rate (Rho() here too)."
%feature("docstring") kez::MStructuredDerivativeProduct::AllMetrics "Prices and risk figures as a JSON object {name: value}."
%feature("docstring") kez::MStructuredDerivativeProduct::CVaR "CVaR at the horizon (a period text) and confidence level (currency units), over the losses of VaR and with its sign convention; NaN on any failure."
%feature("docstring") kez::MStructuredDerivativeProduct::PFE "PFE at the horizon (a period text) and confidence level (currency units); NaN on any failure."
%feature("docstring") kez::MStructuredDerivativeProduct::CVaRCurve "{\"10D\":value,...} of CVaR over the definition's horizons (round-trip numbers, null when not
computed); \"{}\" on any failure."
%feature("docstring") kez::MStructuredDerivativeProduct::PFECurve "{\"10D\":value,...} of PFE over the definition's horizons (round-trip numbers, null when not
computed); \"{}\" on any failure."
%feature("docstring") kez::MVAdovazStructure::Price "The price by Monte Carlo under the structure's model: the amount at the notional with flag True, per unit of notional with False."
%feature("docstring") kez::MVAdovazStructure::AnnualizedPrice "|price| / year fraction (start to expiry) / notional: a yearly rate per unit of notional."
%feature("docstring") kez::MVAdovazStructure::Delta "Delta by bumped repricing, in price units (per unit of notional with flag False); multiplied by the direction when the flag is True; 0 at expiry."
%feature("docstring") kez::MVAdovazStructure::Gamma "Gamma by bumped repricing, in price units (per unit of notional with flag False); multiplied by the direction when the flag is True; 0 at expiry."
%feature("docstring") kez::MVAdovazStructure::Vega "Vega by bumped repricing, in price units (per unit of notional with flag False); multiplied by the direction when the flag is True; 0 at expiry."
%feature("docstring") kez::MVAdovazStructure::Theta "Theta by bumped repricing, in price units (per unit of notional with flag False); multiplied by the direction when the flag is True; 0 at expiry."
%feature("docstring") kez::MVAdovazStructure::Rho "Rho by bumped repricing, in price units (per unit of notional with flag False); multiplied by the direction when the flag is True; 0 at expiry."
%feature("docstring") kez::MVAdovazStructure::Vanna "Vanna by bumped repricing, in price units (per unit of notional with flag False); multiplied by the direction when the flag is True; 0 at expiry."
%feature("docstring") kez::MVAdovazStructure::Volga "Volga by bumped repricing, in price units (per unit of notional with flag False); multiplied by the direction when the flag is True; 0 at expiry."
%feature("docstring") kez::MVAdovazStructure::ForwardDelta "ForwardDelta by bumped repricing, in price units (per unit of notional with flag False); multiplied by the direction when the flag is True; 0 at expiry."
%feature("docstring") kez::MVAdovazStructure::Charm "Charm by bumped repricing, in price units (per unit of notional with flag False); multiplied by the direction when the flag is True; 0 at expiry."
%feature("docstring") kez::MVAdovazStructure::Color "Color by bumped repricing, in price units (per unit of notional with flag False); multiplied by the direction when the flag is True; 0 at expiry."
%feature("docstring") kez::MVAdovazStructure::Speed "Speed by bumped repricing, in price units (per unit of notional with flag False); multiplied by the direction when the flag is True; 0 at expiry."
%feature("docstring") kez::MVAdovazStructure::Ultima "Ultima by bumped repricing, in price units (per unit of notional with flag False); multiplied by the direction when the flag is True; 0 at expiry."
%feature("docstring") kez::MVAdovazStructure::AllGreeks "Every Greek as a JSON object {name: value}."
%feature("docstring") kez::MVAdovazStructure::BasicGreeks "The basic Greeks as a JSON object {name: value}, each by bumped repricing and in the unit of the method of its name: delta as Delta() (per unit of spot), gamma as Gamma() (per unit of spot squared), vega as Vega() (per unit of volatility), theta as Theta() (per day), rho as Rho() (per unit of the discount rate); amounts at the notional with flag True, per unit of notional with False. MStructuredDerivativeProduct.BasicGreeks differs in rho alone: there it is EquityRho(), per basis point of the discount curve."
%feature("docstring") kez::MVAdovazStructure::DistanceToBarrierSigma "Distance from the spot to the level (price units; 0 means the spot) in standard deviations of the simulated log returns."
%feature("docstring") kez::MVAdovazStructure::ResultByVariable "The value of the named script variable (upper-cased) after pricing; NaN for an unknown name."
%feature("docstring") kez::MVAdovazStructure::GetForward "The spot level given (price units)."
%feature("docstring") kez::MVAdovazStructure::GetRate1 "The risk-free rate (decimal)."
%feature("docstring") kez::MVAdovazStructure::GetRate2 "The underlying rate (decimal)."
%feature("docstring") kez::MVAdovazStructure::GetVolatility "The flat volatility (decimal; 1 with a local volatility)."
%feature("docstring") kez::MVAdovazStructure::SetTraceDirectory "Takes the directory for trace files when it is an absolute path whose names hold only ASCII letters, digits, '_' and '-' (or a drive path); a folder it will not take raises ValueError naming it, and the directory held before stays."
%feature("docstring") kez::MVAdovazStructure::GetTraceDirectory "The directory of the trace files."
%feature("docstring") kez::MVAdovazStructure::GetTraceFileName "The trace file name: directory, \"/\", identifier and \"_vadovaz.md\"."
%feature("docstring") kez::MVAdovazStructure::GetUniqueID "The structure's identifier, its construction time as YYYYMMDDhhmmss."
%feature("docstring") kez::MOptionData::GetTraceFileName "The calibration report's file name; RuntimeError after Dispose."
%feature("docstring") kez::MOptionData::getHandler "Handle of the quote set, recorded as OptionData; None after Dispose."
