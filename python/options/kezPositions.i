// Equity futures, commodity futures, equity holdings and fund holdings, and the total-return-swap
// underlying over them; the thirteen-argument form of MTotalReturnSwap that takes such a position.

%{
#include "options/MPositions.hpp"
%}

// ------------------------------------------------------------------ docstrings

%define KEZ_FUTURE_PRICES
"contractQuantity, contractMultiplier and tradePrice must be finite, spotPrice and marketPrice finite and
not below 0 (ValueError naming the argument). A price of 0 means not known: every figure worked out
from it (FairValue, Price, Basis, Theta, the DV01s) is NaN, and the adapters' records say which price.
A short is a negative contractQuantity or direction -1 (both: a long): every signed figure and adapter
record (Price, Delta, PV, MARKET_VALUE, NPV, DELTA, COST_BASIS, QUANTITY, UNREALIZED_PNL) takes the sign of
contractQuantity x direction. "
%enddef

%define KEZ_POSITION_CALENDAR
"calendar: MCalendar, its handle, or None (a calendar without holidays); another handle raises
RuntimeError \"<class>: calendar type error! Expected Calendar*\". dayCounter: " KEZ_DAYCOUNT_CODES ".
direction: 1 long (buy), any other value short (stored as -1). Dates are texts (\"2025-01-15\",
\"2025/01/15\", \"20250115\"; \"\" is no date); None for a date raises TypeError."
%enddef

%define KEZ_POSITION_CURVE_SETTER(doc)
"Shares the curve from now on (an MYieldCurve or a YieldCurve handle, such as getHandler() of an
MYieldCurve, MSwapCurve or MBondCurve gives): the curve lives while the position holds it. None or an
empty curve changes nothing; another handle raises RuntimeError \"<class>::<method>: curve type error!
Expected YieldCurve*\" and keeps the earlier curve. " doc
%enddef

%define KEZ_POSITION_FORWARD_SETTER
"Sets the forward curve (an MForwardCurve or a ForwardCurve handle; the position keeps its own copy) that pricing source 3
reads at the delivery date. None changes nothing; another handle raises RuntimeError
\"<class>::setForwardCurve: curve type error! Expected ForwardCurve*\"."
%enddef

%define KEZ_FUTURE_DOCS(CLASS, CARRY)
%feature("docstring") kez::CLASS::Price "Value of the position (currency): contracts x multiplier x (FairValue - trade price) x discount factor to settlement x direction sign. No discount curve: factor 1."
%feature("docstring") kez::CLASS::FairValue "Fair futures price per unit: the market price (source 1), the forward curve at delivery (source 3, when set), else the spot carried at " CARRY " for the year fraction to delivery."
%feature("docstring") kez::CLASS::Basis "Market price - FairValue (0.0 for source 1)."
%feature("docstring") kez::CLASS::Delta "Units of the underlying: contracts x multiplier x direction sign."
%feature("docstring") kez::CLASS::Theta "One day's carry (currency): notional x carry rate x FairValue x discount factor x sign / 365."
%feature("docstring") kez::CLASS::DV01_Discounting "Change of Price (currency) for one basis point (0.0001) more of the discount rate: -Price x year fraction to settlement x 0.0001."
%feature("docstring") kez::CLASS::getContractQuantity "Number of contracts."
%feature("docstring") kez::CLASS::getContractMultiplier "Units of the underlying per contract."
%feature("docstring") kez::CLASS::getNotional "Contracts x multiplier."
%feature("docstring") kez::CLASS::getDirection "1 long, -1 short (int)."
%feature("docstring") kez::CLASS::getUnderlying "The underlying code, whole."
%feature("docstring") kez::CLASS::getContractSpec "The contract code, whole."
%feature("docstring") kez::CLASS::getReferenceDate "Valuation date as \"YYYY-MM-DD\" (\"\" for no date)."
%feature("docstring") kez::CLASS::getDeliveryDate "Delivery (expiry) date as \"YYYY-MM-DD\" (\"\" for no date)."
%feature("docstring") kez::CLASS::getSettlementDate "Settlement (payment) date as \"YYYY-MM-DD\" (\"\" for no date)."
%feature("docstring") kez::CLASS::getSpotPrice "Spot price of the underlying."
%feature("docstring") kez::CLASS::getTradePrice "Traded futures price."
%feature("docstring") kez::CLASS::getMarketPrice "Quoted futures price."
%feature("docstring") kez::CLASS::setSpotPrice "Sets the spot price of the underlying: 0 means not known; NaN, an infinity or a negative price raises ValueError naming spotPrice."
%feature("docstring") kez::CLASS::setMarketPrice "Sets the quoted futures price: 0 means not known; NaN, an infinity or a negative price raises ValueError naming marketPrice."
%feature("docstring") kez::CLASS::setDiscountCurve KEZ_POSITION_CURVE_SETTER("It discounts to settlement.")
%feature("docstring") kez::CLASS::setForwardCurve KEZ_POSITION_FORWARD_SETTER
%feature("docstring") kez::CLASS::getHandler "The position's handle (recorded under its class while this object lives), for the risk adapters."
%feature("docstring") kez::CLASS::Dispose "Does nothing: the position goes with this object."
%enddef

%feature("docstring") kez::MEquityFuture
"Equity index or stock future held as a position (contracts of a multiplier). Prices per unit of the
underlying, values in currency, rates continuously compounded decimals, DV01 figures per basis point
(0.0001). Without curves the funding rate and dividend yield set here apply (0 at first) and nothing
is discounted."
%feature("docstring") kez::MEquityFuture::MEquityFuture
"MEquityFuture(underlying, contractSpec, contractQuantity, contractMultiplier, direction, referenceDate,
deliveryDate, settlementDate, spotPrice, tradePrice, marketPrice, pricingSource=1, calendar=None,
dayCounter=1)

pricingSource: 1 market price, 3 forward curve (when set, else as 2), any other value the spot carried
at funding rate - dividend rate. " KEZ_FUTURE_PRICES KEZ_POSITION_CALENDAR
KEZ_FUTURE_DOCS(MEquityFuture, "(funding rate - dividend rate)")
%feature("docstring") kez::MEquityFuture::DV01_Dividend "Change of Price (currency) for one basis point more of the dividend rate: -0.0001 x t x carried spot x notional x discount factor x sign; the negative of DV01_Funding."
%feature("docstring") kez::MEquityFuture::DV01_Funding "Change of Price (currency) for one basis point more of the funding rate: 0.0001 x t x carried spot x notional x discount factor x sign."
%feature("docstring") kez::MEquityFuture::setDividendYield "Sets the dividend rate (decimal) used without a dividend curve."
%feature("docstring") kez::MEquityFuture::setFundingRate "Sets the funding rate (decimal) used without a funding curve."
%feature("docstring") kez::MEquityFuture::setDividendCurve KEZ_POSITION_CURVE_SETTER("Its zero rate to delivery is the dividend rate.")
%feature("docstring") kez::MEquityFuture::setFundingCurve KEZ_POSITION_CURVE_SETTER("Its zero rate to delivery is the funding rate.")

%feature("docstring") kez::MCommodityFuture
"Commodity future held as a position (contracts of a multiplier). Prices per unit of the commodity,
values in currency, rates continuously compounded decimals, DV01 figures per basis point (0.0001).
Without curves the rate is 0, the convenience yield set here applies (0 at first) and nothing is
discounted."
%feature("docstring") kez::MCommodityFuture::MCommodityFuture
"MCommodityFuture(underlying, contractSpec, contractQuantity, contractMultiplier, direction,
referenceDate, deliveryDate, settlementDate, spotPrice, tradePrice, marketPrice, pricingSource=1,
calendar=None, dayCounter=1)

pricingSource: 1 market price, 3 forward curve (when set, else as 2), any other value the spot carried
at discount rate - convenience yield. " KEZ_FUTURE_PRICES KEZ_POSITION_CALENDAR
KEZ_FUTURE_DOCS(MCommodityFuture, "(discount rate to delivery - convenience yield)")
%feature("docstring") kez::MCommodityFuture::DV01_ConvenienceYield "Change of Price (currency) for one basis point more of the convenience yield: -0.0001 x t x carried spot x notional x discount factor x sign."
%feature("docstring") kez::MCommodityFuture::setConvenienceYield "Sets the convenience yield (decimal) used without a convenience-yield curve."
%feature("docstring") kez::MCommodityFuture::setConvenienceYieldCurve KEZ_POSITION_CURVE_SETTER("Its zero rate to delivery is the convenience yield.")

%feature("docstring") kez::MEquitySpot
"Holding of a stock or an index, valued at the spot (currency). DV01 figures per basis point (0.0001)."
%feature("docstring") kez::MEquitySpot::MEquitySpot
"MEquitySpot(code, notional, direction, referenceDate, spotPrice, tradePrice=0.0, calendar=None,
dayCounter=1)

notional: units held. " KEZ_POSITION_CALENDAR
%feature("docstring") kez::MEquitySpot::Price "Spot x units x direction sign (currency); the same as FairValue."
%feature("docstring") kez::MEquitySpot::FairValue "Spot x units x direction sign (currency)."
%feature("docstring") kez::MEquitySpot::Delta "Units x direction sign."
%feature("docstring") kez::MEquitySpot::DV01_Dividend "-0.0001 x spot x units x sign (currency per basis point)."
%feature("docstring") kez::MEquitySpot::DV01_Funding "0.0001 x spot x units x sign (currency per basis point)."
%feature("docstring") kez::MEquitySpot::DV01_Discounting "Always 0.0."
%feature("docstring") kez::MEquitySpot::getNotional "Units held."
%feature("docstring") kez::MEquitySpot::getSpotPrice "Spot price."
%feature("docstring") kez::MEquitySpot::getTradePrice "Trade price."
%feature("docstring") kez::MEquitySpot::getDirection "1 long, -1 short (int)."
%feature("docstring") kez::MEquitySpot::getUnderlying "The code, whole."
%feature("docstring") kez::MEquitySpot::getReferenceDate "Valuation date as \"YYYY-MM-DD\" (\"\" for no date)."
%feature("docstring") kez::MEquitySpot::isStock "True when the code is exactly six decimal digits (\"600519\")."
%feature("docstring") kez::MEquitySpot::isIndex "The negation of isStock."
%feature("docstring") kez::MEquitySpot::setSpotPrice "Sets the spot price."
%feature("docstring") kez::MEquitySpot::setDividendYield "Sets the dividend yield (decimal), kept for the risk adapters."
%feature("docstring") kez::MEquitySpot::setDiscountCurve KEZ_POSITION_CURVE_SETTER("Kept for the risk adapters.")
%feature("docstring") kez::MEquitySpot::setDividendCurve KEZ_POSITION_CURVE_SETTER("Kept for the risk adapters.")
%feature("docstring") kez::MEquitySpot::setFundingCurve KEZ_POSITION_CURVE_SETTER("Kept for the risk adapters.")
%feature("docstring") kez::MEquitySpot::getHandler "The position's handle (recorded as EquitySpot while this object lives), for the risk adapters."
%feature("docstring") kez::MEquitySpot::Dispose "Does nothing: the position goes with this object."

%feature("docstring") kez::MFund
"Holding of fund units, priced at the net asset value or the market price (currency)."
%feature("docstring") kez::MFund::MFund
"MFund(fundCode, fundType, notional, direction, referenceDate, nav, tradePrice=0.0, marketPrice=0.0,
pricingMethod=1, calendar=None, dayCounter=1)

fundType: 1 exchange-traded fund, any other value mutual fund (2). pricingMethod: 1 net asset value,
any other value market price (2). notional: units held, a finite number >= 0 (NaN, infinite or negative
raise ValueError naming the quantity). direction: 1 long, -1 short (any other code raises ValueError naming
direction). nav, prices: per unit. A NaN, infinite or negative nav
(here and in setNAV) raises ValueError naming nav; 0 stands for a NAV not known. " KEZ_POSITION_CALENDAR
%feature("docstring") kez::MFund::Price "With a trade price above 0 the profit (FairValue - trade price) x units x sign, else units x FairValue x sign (currency). ValueError after Dispose."
%feature("docstring") kez::MFund::FairValue "Price per unit: the market price under method 2 when above 0, else the net asset value. ValueError after Dispose."
%feature("docstring") kez::MFund::Delta "Units x direction sign. ValueError after Dispose."
%feature("docstring") kez::MFund::DV01_Discounting "Always 0.0."
%feature("docstring") kez::MFund::getNotional "Units held (0.0 after Dispose)."
%feature("docstring") kez::MFund::getNAV "Net asset value per unit (0.0 after Dispose)."
%feature("docstring") kez::MFund::getTradePrice "Trade price per unit (0.0 after Dispose)."
%feature("docstring") kez::MFund::getMarketPrice "Market price per unit (0.0 after Dispose)."
%feature("docstring") kez::MFund::getDirection "1 long, -1 short (0 after Dispose)."
%feature("docstring") kez::MFund::getFundType "1 exchange-traded, 2 mutual fund (0 after Dispose)."
%feature("docstring") kez::MFund::getPricingMethod "1 net asset value, 2 market price (0 after Dispose)."
%feature("docstring") kez::MFund::isETF "True for fund type 1 (False after Dispose)."
%feature("docstring") kez::MFund::isMutualFund "True for fund type 2 (False after Dispose)."
%feature("docstring") kez::MFund::getFundCode "The first 15 characters of the fund code (None after Dispose)."
%feature("docstring") kez::MFund::getReferenceDate "Valuation date as \"YYYY/MM/DD\" (\"\" for no date; None after Dispose)."
%feature("docstring") kez::MFund::setNAV "Sets the net asset value per unit; NaN, an infinity or a negative value raises ValueError naming nav (0: not known). ValueError after Dispose."
%feature("docstring") kez::MFund::setMarketPrice "Sets the market price per unit. ValueError after Dispose."
%feature("docstring") kez::MFund::setDiscountCurve KEZ_POSITION_CURVE_SETTER("Kept for the risk adapters. ValueError after Dispose.")
%feature("docstring") kez::MFund::getHandler "The fund's handle (recorded as Fund while this object holds it); None after Dispose."
%feature("docstring") kez::MFund::Dispose "Lets go of the fund now: the getters then answer 0, 0.0, False or None, and the valuations and setters raise ValueError."

%feature("docstring") kez::MTRSUnderlyingWrapper
"The price and identifier a total-return swap reads of an MEquitySpot, MFund or MCommodityFuture. It
shares the position with that object, so it sees later price changes and never outlives the position."
%feature("docstring") kez::MTRSUnderlyingWrapper::MTRSUnderlyingWrapper
"MTRSUnderlyingWrapper(underlying)

underlying: an MEquitySpot, MFund or MCommodityFuture (None, or a disposed fund, gives an empty
wrapper: identifier \"\", price 0.0)."
%feature("docstring") kez::MTRSUnderlyingWrapper::getCurrentPrice "The price now: the spot of an equity holding, the market price of a fund, the market price of a commodity future when above 0 else its spot; 0.0 when empty."
%feature("docstring") kez::MTRSUnderlyingWrapper::getUnderlyingId "The equity code, the whole fund code, or the future's underlying and contract code joined by \"_\"."
%feature("docstring") kez::MTRSUnderlyingWrapper::getKind "0 equity spot, 1 fund, 2 commodity future (int)."
%feature("docstring") kez::ITRSUnderlying "What a total-return swap reads of its underlying (built as MTRSUnderlyingWrapper)."
%feature("docstring") kez::ITRSUnderlying::getCurrentPrice "The underlying's price now."
%feature("docstring") kez::ITRSUnderlying::getUnderlyingId "The underlying's identifier."

// ------------------------------------------------------------------ declarations

%apply const std::string& KEZ_DATE_TEXT {
    const std::string& referenceDate, const std::string& deliveryDate, const std::string& settlementDate
};

%include "kez/bonds/TRSUnderlying.hpp"
%include "options/MPositions.hpp"

%clear const std::string& referenceDate, const std::string& deliveryDate, const std::string& settlementDate;

// The thirteen-argument MTotalReturnSwap: the eleven-argument swap, whose current price then starts
// at the underlying position's price when its kind is known and that price is above 0.
%pythoncode %{
_kez_trs_init11 = MTotalReturnSwap.__init__
_KEZ_TRS_KINDS = {"EQUITYSPOT": MEquitySpot, "EQUITY": MEquitySpot, "FUND": MFund,
                  "COMMODITYFUTURE": MCommodityFuture, "COMMODITY": MCommodityFuture}


def _kez_trs_init(self, *args):
    if len(args) != 13:
        return _kez_trs_init11(self, *args)
    underlying, kind = args[11], args[12]
    if kind is not None and not isinstance(kind, str):
        raise TypeError("in method 'new_MTotalReturnSwap', argument 13 (underlyingKind) must be a text or None, not "
                        + type(kind).__name__)
    _kez_trs_init11(self, *args[:11])
    price = args[4]
    cls = _KEZ_TRS_KINDS.get(kind.upper()) if underlying is not None and kind else None
    if cls is not None:
        if not isinstance(underlying, cls):
            raise TypeError("underlying is not an " + cls.__name__)
        current = MTRSUnderlyingWrapper(underlying).getCurrentPrice()
        if current > 0.0:
            price = current
    self.setCurrentPrice(price)


_kez_trs_init.__doc__ = _kez_trs_init11.__doc__
MTotalReturnSwap.__init__ = _kez_trs_init
del _kez_trs_init
%}
