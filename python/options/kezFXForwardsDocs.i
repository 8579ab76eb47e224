// Docstrings of the FX forwards and the adjustment table.

%feature("docstring") kez::MFXForward
"Plain FX forward on stored numbers: valued in closed form, -buySell x s x (F - strike) x exp(-accRate x timeToExpiry) with s the face value when scaled, F the market forward for forward type 1, else spot x exp(-undRate T) / exp(-accRate T). Rates are continuous decimals, times years; values are in the quote (accounting) currency."
%feature("docstring") kez::MFXForward::MFXForward
"MFXForward(strike, spot, accRate, undRate, marketForward, timeToExpiry, timeToDelivery, forwardType=1,
buySell=1, faceValue=1.0)
MFXForward(strike, spot, accRate, undRate, marketForward, referenceDate, expiryDate, settlementDate, calendar,
dayCount, forwardType=1, buySell=1, faceValue=1.0)
MFXForward(referenceDate, spotDate, expiryDate, settlementDate, strike, spot, accRate, undRate, marketForward,
dayCount, buySell, faceValue, forwardMode, currencyPair)

forwardType: 1 against marketForward (it must be above 0: RuntimeError \"no market forward price!\"), 2 against
the forward from spot and the two rates (accRate must be above 0: \"no ccy intereest rate!\").
forwardMode (text form): 1 forward type 2; any other mode forward type 1 (2 and 3 imply the payoff base or term
rate from the points). calendar: MCalendar handle (getHandler()); dayCount: " KEZ_DAYCOUNT_CODES ".
currencyPair: \"USDCNY\" or \"USD/CNY\". buySell: 1 buy, -1 sell."
%feature("docstring") kez::MFXForward::Price
"Price(scaled=True) or Price(type, scaled) -> float:
the value for the stored forward type (the integer is not read); scaled: for the face value, else for one unit."
%feature("docstring") kez::MFXForward::PV
"PV(scaled=True) -> float:
-Price(scaled)."
%feature("docstring") kez::MFXForward::MarketValue
"MarketValue(scaled=True) -> float:
-Price carried to the delivery date at accRate."
%feature("docstring") kez::MFXForward::PnL
"PnL(scaled=True, premium=0.0) -> float:
MarketValue + premium."
%feature("docstring") kez::MFXForward::DiscMarketValue
"DiscMarketValue(scaled=True) -> float:
MarketValue discounted at accRate from the settlement date to the reference date (equal to MarketValue for the numeric form)."
%feature("docstring") kez::MFXForward::DiscPnL
"DiscPnL(scaled=True, premium=0.0) -> float:
DiscMarketValue + premium."
%feature("docstring") kez::MFXForward::Delta
"Delta(inSpot=False, scaled=True) -> float:
buySell; scaled: x faceValue, and with inSpot also x spot."
%feature("docstring") kez::MFXForward::ForwardDelta
"ForwardDelta(inSpot=False, scaled=True) -> float:
the same figure as Delta."
%feature("docstring") kez::MFXForward::Phi
"Phi(inSpot=False, scaled=True) -> float:
change of the value per unit of undRate (central bump 0.001); 0.0 for forward type 1; inSpot: x spot."
%feature("docstring") kez::MFXForward::Rho
"Rho(inSpot=False, scaled=True) -> float:
change of the value per unit of accRate (central bump 0.001); 0.0 for forward type 1; inSpot: x spot."
%feature("docstring") kez::MFXForward::Gamma
"Gamma(flag=False, flag2=True) -> 0.0:
a forward has no Gamma."
%feature("docstring") kez::MFXForward::Theta
"Theta(flag=False, flag2=True) -> 0.0:
a forward has no Theta."
%feature("docstring") kez::MFXForward::Vega
"Vega(flag=False, flag2=True) -> 0.0:
a forward has no Vega."
%feature("docstring") kez::MFXForward::Vanna
"Vanna(flag=False, flag2=True) -> 0.0:
a forward has no Vanna."
%feature("docstring") kez::MFXForward::Volga
"Volga(flag=False, flag2=True) -> 0.0:
a forward has no Volga."
%feature("docstring") kez::MFXForward::Payoff
"Payoff(date) or Payoff(date, spots) -> JSON text [[levels...],[values...]]:
the forward's value at each level (JSON number array; none: 100 levels around the strike) on the date, levels ascending."
%feature("docstring") kez::MFXForward::GetAccRate
"GetAccRate()
The forward's accounting (domestic) rate."
%feature("docstring") kez::MFXForward::GetUndRate
"GetUndRate()
The forward's underlying (foreign) rate."
%feature("docstring") kez::MFXForward::GetSpot
"GetSpot()
The forward's spot."
%feature("docstring") kez::MFXForward::GetStrike
"GetStrike()
The forward's strike."
%feature("docstring") kez::MFXForward::GetForward
"GetForward()
The forward's forward used for forward type 2 (the market forward for type 1)."
%feature("docstring") kez::MFXForward::GetFaceValue
"GetFaceValue()
The forward's face value."
%feature("docstring") kez::MFXForward::GetBuySell
"GetBuySell()
The forward's buy/sell sign (int)."
%feature("docstring") kez::MFXForward::GetTimeToExpiry
"GetTimeToExpiry()
The forward's time to expiry, years."
%feature("docstring") kez::MFXForward::GetTimeToDelivery
"GetTimeToDelivery()
The forward's time to delivery, years."
%feature("docstring") kez::MFXForward::GetReferenceDate
"GetReferenceDate()
The forward's reference date \"YYYY-MM-DD\" (empty for the numeric form)."
%feature("docstring") kez::MFXForward::GetExpiryDate
"GetExpiryDate()
The forward's expiry date \"YYYY-MM-DD\" (empty for the numeric form)."
%feature("docstring") kez::MFXForward::GetSettlementDate
"GetSettlementDate()
The forward's settlement date \"YYYY-MM-DD\" (empty for the numeric form)."
%feature("docstring") kez::MFXForward::GetSpotDate
"GetSpotDate() -> the forward's spot date \"YYYY-MM-DD\":
the given one, else the value date of the reference date on the forward's calendar."
%feature("docstring") kez::MFXForward::GetCalendar
"GetCalendar() -> None:
the forward keeps its own calendar copy."
%feature("docstring") kez::MFXForward::getHandler
"The forward's handle, recorded as FXForward while the object holds it."
%feature("docstring") kez::MFXForward::getInstance
"This object itself (a second reference that keeps the object alive)."
%feature("docstring") kez::MFXForward::Dispose
"Releases the forward; later queries raise RuntimeError. A second call does nothing."
%feature("docstring") kez::EMFXForward
"Second-generation FX forward: forward from forward points (points / scale factor of the pair + spot) or from a forward-points curve and two yield curves; value and risk figures of the instrument. Dates come back as \"YYYY/MM/DD\"."
%feature("docstring") kez::EMFXForward::EMFXForward
"EMFXForward(spot, forwardPoints, strike, referenceDate, deliveryDate, buySell, faceValue, calendar, dayCount,
domesticRate, foreignRate, currencyPair=\"USDCNY\")
EMFXForward(fxForwardPointsCurve, strike, referenceDate, deliveryDate, buySell, faceValue, calendar, dayCount,
domesticCurve, foreignCurve=None, currencyPair=\"USDCNY\")
EMFXForward(referenceDate, deliveryDate, fxForwardPointsCurve2, strike, buySell, faceValue, calendar, dayCount,
domesticCurve, foreignCurve=None, currencyPair=\"USDCNY\")

forwardPoints in points of the pair (250 for 0.0250 USD/CNY). Rates are continuous decimals.
fxForwardPointsCurve: an MFXForwardPointsCurve or its handle; fxForwardPointsCurve2: an MFXForwardPointsCurve2 or
its handle (the ask side for buySell 1, the bid side otherwise); domesticCurve, foreignCurve: MYieldCurve handles
(None: an empty curve); calendar: MCalendar handle or None. dayCount: " KEZ_DAYCOUNT_CODES ".
Errors: RuntimeError \"EMFXForward: fxForwardPointsCurve type error! Expected FXForwardPointsCurve*\" (or ...2),
the handle and date errors, and the currency error for an unknown pair."
%feature("docstring") kez::EMFXForward::Price
"Price(scaled=True) -> float:
the instrument's price."
%feature("docstring") kez::EMFXForward::MarketValue
"MarketValue(scaled=True) -> float:
(forward - strike) x buySell x s, s the face value when scaled."
%feature("docstring") kez::EMFXForward::DiscMarketValue
"DiscMarketValue(scaled=True) -> float:
MarketValue x the discount factor to delivery."
%feature("docstring") kez::EMFXForward::PV
"PV(scaled=True) -> float:
DiscMarketValue."
%feature("docstring") kez::EMFXForward::PnL
"PnL(scaled=True, premium=0.0) -> float:
MarketValue + premium."
%feature("docstring") kez::EMFXForward::DiscPnL
"DiscPnL(scaled=True, premium=0.0) -> float:
DiscMarketValue + premium."
%feature("docstring") kez::EMFXForward::Delta
"Delta(flag=False, flag2=True) -> float:
the instrument's Delta (Gamma, Vega, Vanna, Volga are 0.0 for a forward; flag2 scales by the face value)."
%feature("docstring") kez::EMFXForward::ForwardDelta
"ForwardDelta(flag=False, flag2=True) -> float:
the instrument's ForwardDelta (Gamma, Vega, Vanna, Volga are 0.0 for a forward; flag2 scales by the face value)."
%feature("docstring") kez::EMFXForward::Gamma
"Gamma(flag=False, flag2=True) -> float:
the instrument's Gamma (Gamma, Vega, Vanna, Volga are 0.0 for a forward; flag2 scales by the face value)."
%feature("docstring") kez::EMFXForward::Vega
"Vega(flag=False, flag2=True) -> float:
the instrument's Vega (Gamma, Vega, Vanna, Volga are 0.0 for a forward; flag2 scales by the face value)."
%feature("docstring") kez::EMFXForward::Theta
"Theta(flag=False, flag2=True) -> float:
the instrument's Theta (Gamma, Vega, Vanna, Volga are 0.0 for a forward; flag2 scales by the face value)."
%feature("docstring") kez::EMFXForward::Rho
"Rho(flag=False, flag2=True) -> float:
the instrument's Rho (Gamma, Vega, Vanna, Volga are 0.0 for a forward; flag2 scales by the face value)."
%feature("docstring") kez::EMFXForward::Vanna
"Vanna(flag=False, flag2=True) -> float:
the instrument's Vanna (Gamma, Vega, Vanna, Volga are 0.0 for a forward; flag2 scales by the face value)."
%feature("docstring") kez::EMFXForward::Volga
"Volga(flag=False, flag2=True) -> float:
the instrument's Volga (Gamma, Vega, Vanna, Volga are 0.0 for a forward; flag2 scales by the face value)."
%feature("docstring") kez::EMFXForward::GetSpot
"GetSpot()
The forward's spot."
%feature("docstring") kez::EMFXForward::GetStrike
"GetStrike()
The forward's strike."
%feature("docstring") kez::EMFXForward::GetForward
"GetForward()
The forward's forward."
%feature("docstring") kez::EMFXForward::GetDomesticRate
"GetDomesticRate()
The forward's domestic rate."
%feature("docstring") kez::EMFXForward::GetForeignRate
"GetForeignRate()
The forward's foreign rate."
%feature("docstring") kez::EMFXForward::GetFaceValue
"GetFaceValue()
The forward's face value."
%feature("docstring") kez::EMFXForward::GetBuySell
"GetBuySell()
The forward's buy/sell (int)."
%feature("docstring") kez::EMFXForward::GetTimeToDelivery
"GetTimeToDelivery()
The forward's time to delivery, years."
%feature("docstring") kez::EMFXForward::GetReferenceDate
"GetReferenceDate()
The forward's reference date \"YYYY/MM/DD\"."
%feature("docstring") kez::EMFXForward::GetDeliveryDate
"GetDeliveryDate()
The forward's delivery date \"YYYY/MM/DD\"."
%feature("docstring") kez::EMFXForward::GetCalendar
"GetCalendar()
A new MCalendar on a copy of the forward's calendar."
%feature("docstring") kez::EMFXForward::ScaleFactor
"ScaleFactor() -> float:
points per unit of the pair's rate (10000 for USD/CNY)."
%feature("docstring") kez::EMFXForward::Dispose
"Releases the forward; later queries raise RuntimeError. A second call does nothing."
%feature("docstring") kez::MAdjustmentTable
"Holder of an empty adjustment table (two axes and six tables of rows)."
%feature("docstring") kez::MAdjustmentTable::MAdjustmentTable
"MAdjustmentTable(): a table with every member empty."
%feature("docstring") kez::MAdjustmentTable::RowCount
"RowCount(table) -> int:
the rows of table 0 to 5; IndexError outside."
%feature("docstring") kez::MAdjustmentTable::getHandler
"The table's handle, recorded as AdjustmentTable."
%feature("docstring") kez::MAdjustmentTable::getInstance
"This object itself (a second reference that keeps the object alive)."
%feature("docstring") kez::MFXForward2
"FX forward on copies of a bid/ask forward-points curve and a discount curve taken at construction. Quote side 1 with a buyer or -1 with a seller values at the ask outright (the mirror price at the bid); every other pair at the bid (mirror at the ask)."
%feature("docstring") kez::MFXForward2::MFXForward2
"MFXForward2(strike, fxForwardPointsCurve2, discountCurve, deliveryDate, buySell=1, faceValue=1.0, quoteSide=-1)

buySell: 1 buys the base currency forward, -1 sells it. quoteSide: 1 or -1; with side 1 and a buyer, or
side -1 and a seller, MarketValue takes the ask outright (Price, the mirror position, the bid); any other
pair the bid outright (Price the ask). faceValue: amount of the base currency.
fxForwardPointsCurve2: MFXForwardPointsCurve2 handle; discountCurve: MYieldCurve handle (a swap curve passes). Errors: RuntimeError \"MFXForward2: fxForwardPointsCurve2 type error! Expected FXForwardPointsCurve2*\", \"MFXForward2: discountCurve type error! Expected YieldCurve*\"."
%feature("docstring") kez::MFXForward2::MarketValue
"MarketValue(scaled=True) -> float
(F - strike) x buySell x s, s the face value when scaled."
%feature("docstring") kez::MFXForward2::PV
"PV(scaled=True) -> float
MarketValue x the discount factor to delivery (1 for a curve without pillars)."
%feature("docstring") kez::MFXForward2::Price
"Price(scaled=True) -> float
The mirror position's discounted value: (F' - strike) x (-buySell) x s x discount factor."
%feature("docstring") kez::MFXForward2::Delta
"Delta(inSpot=False, scaled=True) -> float
buySell; scaled: x face value, and with inSpot also x the mid spot."
%feature("docstring") kez::MFXForward2::ForwardDelta
"ForwardDelta(flag=False, flag2=True) -> float
Always 0.0 for this forward."
%feature("docstring") kez::MFXForward2::Gamma
"Gamma(flag=False, flag2=True) -> float
Always 0.0 for this forward."
%feature("docstring") kez::MFXForward2::Rho
"Rho(flag=False, flag2=True) -> float
Always 0.0 for this forward."
%feature("docstring") kez::MFXForward2::Theta
"Theta(flag=False, flag2=True) -> float
Always 0.0 for this forward."
%feature("docstring") kez::MFXForward2::Vega
"Vega(flag=False, flag2=True) -> float
Always 0.0 for this forward."
%feature("docstring") kez::MFXForward2::Vanna
"Vanna(flag=False, flag2=True) -> float
Always 0.0 for this forward."
%feature("docstring") kez::MFXForward2::Volga
"Volga(flag=False, flag2=True) -> float
Always 0.0 for this forward."
%feature("docstring") kez::MFXForward2::GetForward
"GetForward(side=\"MID\") -> float
The held curve's outright at delivery for \"BID\", \"ASK\" or any other text the mid."
%feature("docstring") kez::MFXForward2::getHandler
"The forward's handle, recorded as FXForward2 while the object holds it."
%feature("docstring") kez::MFXForward2::getInstance
"This object itself (a second reference that keeps the object alive)."
%feature("docstring") kez::MFXForward2::Dispose
"Releases the forward and its curve copies; later queries raise RuntimeError."
