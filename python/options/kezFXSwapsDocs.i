// Docstrings of the FX swap, the non-deliverable forward and the forward outright.

%feature("docstring") kez::MFXSwap
"FX swap of a near and a far outright with opposite notionals (a buyer, buySell 1, buys the base currency at the near date and sells it back at the far date; a seller the reverse). Its contract rates are fixed at construction; it is valued only through NPV against curves, and its other figures are constant (0.0) but ScaleFactor, the pair's points factor."
%feature("docstring") kez::MFXSwap::MFXSwap
"MFXSwap(spot, farPoints, unused1, unused2, referenceDate, nearDate, farDate, buySell, faceValue, calendar,
unused3, unused4=0.0, unused5=0.0, currencyPair=\"USDCNY\", nearPoints=0.0, unused6=0.0)
MFXSwap(fxForwardPointsCurve, unused1, unused2, referenceDate, nearDate, farDate, buySell, faceValue, calendar,
unused3, domesticCurve, foreignCurve, currencyPair=\"USDCNY\", unused4=0.0)
MFXSwap(referenceDate, nearDate, farDate, fxForwardPointsCurve2, unused1, unused2, buySell, faceValue, calendar,
unused3, domesticCurve, foreignCurve, currencyPair=\"USDCNY\", unused4=0.0)

Points form: near rate spot + nearPoints / factor, far rate spot + farPoints / factor, where factor is
the pair's points factor from the library's pair table, the one the points curves and EMFXForward read
(e.g. 100 for USD/JPY, USD/KRW, USD/HUF or USD/INR, 1 for USD/IDR, 1000 for USD/CZK, 1000000 for JPY/USD,
10000 for a pair the table lacks): USD/JPY spot 150 with farPoints -500 gives a far rate of 145.
currencyPair: \"USDJPY\" or \"USD/JPY\" (any case); a text that does not name two currencies raises
ValueError naming currencyPair, in every form. faceValue: the amount of the base currency, 0 or more
(the side is buySell); a negative or non-finite face raises ValueError naming faceValue. Curve forms: the mid
outrights of an MFXForwardPointsCurve (or MFXForwardPointsCurve2), the object or its handle, at the two dates; the yield-curve
handles are confirmed and not used. With a points-curve object, calendar and curves may also be given
as MCalendar and MYieldCurve objects (all three objects or None; an empty object raises ValueError
\"MCalendar getHandler() returned null\" or \"MYieldCurve (domestic|foreign) getHandler() returned null\").
buySell above 0 buys, any other value sells. calendar: MCalendar handle or None (spot date two business
days after the reference date). Errors: RuntimeError
\"MFXSwap: <argument> type error! Expected <Type>*\" for a handle of another class."
%feature("docstring") kez::MFXSwap::NPV
"NPV(fxForwardPointsCurve, discountCurve) -> float
Near plus far leg: (curve forward - leg rate) x discount factor x signed notional; 0.0 for a None handle. Both handles must name curves of exactly those classes (a swap curve is refused): RuntimeError \"MFXSwap::NPV failed: ...\"."
%feature("docstring") kez::MFXSwap::PV
"PV(total=True) -> float
The legs' value against the curves they hold (none: 0.0); total False divides by the face value."
%feature("docstring") kez::MFXSwap::GetNearDate
"GetNearDate()
The swap's near date \"YYYY/MM/DD\"."
%feature("docstring") kez::MFXSwap::GetFarDate
"GetFarDate()
The swap's far date \"YYYY/MM/DD\"."
%feature("docstring") kez::MFXSwap::GetReferenceDate
"GetReferenceDate()
The swap's reference date \"YYYY/MM/DD\"."
%feature("docstring") kez::MFXSwap::GetTimeToNear
"GetTimeToNear()
The swap's years to the near date (ActActISDA)."
%feature("docstring") kez::MFXSwap::GetTimeToFar
"GetTimeToFar()
The swap's years to the far date (ActActISDA)."
%feature("docstring") kez::MFXSwap::GetForward
"GetForward()
The swap's far leg's contract rate."
%feature("docstring") kez::MFXSwap::GetFaceValue
"GetFaceValue()
The swap's face value."
%feature("docstring") kez::MFXSwap::GetBuySell
"GetBuySell()
The swap's 1 buyer, -1 seller."
%feature("docstring") kez::MFXSwap::ScaleFactor
"ScaleFactor() -> float:
points per unit of the pair's rate, as EMFXForward.ScaleFactor gives it (forwardPointsFactor: 10000 for
USD/CNY, 100 for USD/JPY, 1 for USD/IDR, 1000000 for JPY/USD); the points form divides its points by it."
%feature("docstring") kez::MFXSwap::GetSpot
"GetSpot
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::GetTradeSpot
"GetTradeSpot
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::GetTradeFwdPoints
"GetTradeFwdPoints
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::GetDomesticRate
"GetDomesticRate
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::GetForeignRate
"GetForeignRate
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::Price
"Price
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::MarketValue
"MarketValue
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::DiscMarketValue
"DiscMarketValue
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::PnL
"PnL
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::DiscPnL
"DiscPnL
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::Delta
"Delta
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::ForwardDelta
"ForwardDelta
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::Gamma
"Gamma
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::Vega
"Vega
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::Theta
"Theta
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::Rho
"Rho
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::Vanna
"Vanna
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::Volga
"Volga
Constant for this swap: 0.0 (value it with NPV)."
%feature("docstring") kez::MFXSwap::GetCalendar
"GetCalendar()
Always None: the swap keeps no calendar."
%feature("docstring") kez::MFXSwap::getHandler
"The swap's handle, recorded as FXSwap while the object holds it."
%feature("docstring") kez::MFXSwap::getInstance
"This object itself (a second reference that keeps the object alive)."
%feature("docstring") kez::MFXSwap::Dispose
"Releases the swap; later getters raise RuntimeError, PV and NPV give 0.0."
%feature("docstring") kez::MFXNDF
"Non-deliverable FX forward: settles (F - strike) x notional in the settlement currency, F the points curve's outright at the settlement date."
%feature("docstring") kez::MFXNDF::MFXNDF
"MFXNDF(referenceDate, secondDate, settlementDate, strike, notional, buy, currencyPair, settlementCurrency=\"\")

currencyPair: \"USDCNY\" or \"USD/CNY\" (ValueError \"FXNDF: invalid currency pair ...\" otherwise); settlementCurrency: upper-cased, the term currency when empty."
%feature("docstring") kez::MFXNDF::Price
"Price(fxForwardPointsCurve) -> float
An MFXForwardPointsCurve or its handle. (F - strike) x (+1 buy, -1 sell) x notional; 0.0 for None."
%feature("docstring") kez::MFXNDF::NPV
"NPV(fxForwardPointsCurve, discountCurve) -> float
Price x the discount factor to the settlement date; 0.0 for a None handle."
%feature("docstring") kez::MFXNDF::Strike
"Strike()
The NDF's strike."
%feature("docstring") kez::MFXNDF::Notional
"Notional()
The NDF's notional."
%feature("docstring") kez::MFXNDF::BaseCurrency
"BaseCurrency()
The NDF's base currency text."
%feature("docstring") kez::MFXNDF::TermCurrency
"TermCurrency()
The NDF's term currency text."
%feature("docstring") kez::MFXNDF::SettlementCurrency
"SettlementCurrency()
The NDF's settlement currency text."
%feature("docstring") kez::MFXNDF::getHandler
"The NDF's handle, recorded as FXNDF."
%feature("docstring") kez::MFXNDF::getInstance
"This object itself (a second reference that keeps the object alive)."
%feature("docstring") kez::MFXForwardOutright
"FX forward outright (calibration instrument): no market data of its own; valued against curves passed to each call."
%feature("docstring") kez::MFXForwardOutright::MFXForwardOutright
"MFXForwardOutright(strike, notional, referenceDate, spotDate, deliveryDate, currencyPair)

A pair text that is no pair gives empty currency texts."
%feature("docstring") kez::MFXForwardOutright::NPV
"NPV(fxForwardPointsCurve, discountCurve) -> float
The curves as objects (None raises ValueError) or handles. (curve forward at delivery - strike) x discount factor x notional; 0.0 for a None handle; RuntimeError \"MFXForwardOutright::NPV failed: ...\"."
%feature("docstring") kez::MFXForwardOutright::PV
"PV(total=True) -> float
The value against the curves it holds (none: 0.0); total False divides by the absolute notional."
%feature("docstring") kez::MFXForwardOutright::Price
"Price(curve1, curve2, curve3, curve4, spot) -> float
MYieldCurve objects or handles (None raises ValueError). The outright's value from copies of four MYieldCurve handles, in the order given."
%feature("docstring") kez::MFXForwardOutright::FrtbFxDelta
"FX delta for a 1% bump, per 0.01:
(1.01 rate - rate) x notional x m / 0.01 when direct, (1/(1.01 rate) - 1/rate) x notional x m / 0.01
otherwise (the inverse rate bumped), with m = rate for the default factor 1.0, else m = factor.
rate: units of term currency per base currency.";

%feature("docstring") kez::MFXForwardOutright::FrtbFxDeltas
"FrtbFxDeltas(a, b, c=1.0) -> JSON array text
The two FRTB FX deltas (1% relative shifts) of the outright."
%feature("docstring") kez::MFXForwardOutright::FrtbGirrDeltas
"FrtbGirrDeltas(curve1, curve2, curve3, curve4, spot, scale) -> JSON matrix text
The FRTB GIRR deltas from copies of four MYieldCurve handles."
%feature("docstring") kez::MFXForwardOutright::getHandler
"The outright's handle, recorded as FXForwardOutright."
%feature("docstring") kez::MFXForwardOutright::getInstance
"This object itself (a second reference that keeps the object alive)."
