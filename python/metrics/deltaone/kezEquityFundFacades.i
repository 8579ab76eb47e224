// Python classes MEquitySpotAdapter, MEquityFutureAdapter, MFundAdapter, MCommodityFutureAdapter and
// MWMProductAdapter: the metric adapters of equity spot holdings, equity futures, funds, commodity
// futures and wealth-management products, each owning its core adapter (MEquityFundFacades.hpp).

%include "metrics/framework/kezFacadeCommon.i"

%{
#include "metrics/deltaone/MEquityFundFacades.hpp"
%}

// ---------------------------------------------------------------- shared method texts

%define KEZ_EQFUND_METRIC_DOCS(Class)
%feature("docstring") kez::Class::calculateValuationMetrics
"calculateValuationMetrics() -> MetricResultVector
the valuation records (PV, MARKET_VALUE, QUANTITY,
prices, P&L, ...), each a MetricResult (metric code Metric_*, value, currency, bucket, provenance). Values
are in the record's currency (CNY unless the position quotes another), prices per unit.";
%feature("docstring") kez::Class::calculateRiskMetrics
"calculateRiskMetrics() -> MetricResultVector
the risk records: DELTA (currency, for a relative 1 % move
of the price), GAMMA, DV01 figures (currency per 1 bp), then the VaR / ES records the core adapter
produces.";
%feature("docstring") kez::Class::calculateAttributionMetrics
"calculateAttributionMetrics() -> MetricResultVector
the P&L explain records (currency amounts; effects
given as decimal returns say so in their unit).";
%feature("docstring") kez::Class::calculateCarryMetrics
"calculateCarryMetrics() -> MetricResultVector
the carry records (currency per day).";
%feature("docstring") kez::Class::calculateCashflows
"calculateCashflows(option=False) -> CashFlowLegVector
the cash flows, a sequence of legs each a sequence
of CashFlow; the flag is passed on to the core adapter.";
%feature("docstring") kez::Class::getHandler
"getHandler() -> the address of the core adapter as an opaque pointer object (not recorded in the type
registry).";
%feature("docstring") kez::Class::getProductType
"getProductType() -> int
the product type code (ProductType_*).";
%feature("docstring") kez::Class::getInstrumentId "getInstrumentId() -> str
the instrument identifier.";
%feature("docstring") kez::Class::getTradeId "getTradeId() -> str
the trade identifier.";
%feature("docstring") kez::Class::getPortfolioKey "getPortfolioKey() -> str
the portfolio key.";
%enddef

%define KEZ_EQFUND_REPRICING_DOC(Class)
%feature("docstring") kez::Class::getIUnifiedRepricingHandler
"getIUnifiedRepricingHandler() -> the address of the core adapter's repricing interface as an opaque
pointer object, for the scenario and portfolio functions that take one.";
%enddef


KEZ_EQFUND_METRIC_DOCS(MEquitySpotAdapter)
KEZ_EQFUND_METRIC_DOCS(MEquityFutureAdapter)
KEZ_EQFUND_METRIC_DOCS(MFundAdapter)
KEZ_EQFUND_METRIC_DOCS(MCommodityFutureAdapter)
KEZ_EQFUND_METRIC_DOCS(MWMProductAdapter)
KEZ_EQFUND_REPRICING_DOC(MEquitySpotAdapter)
KEZ_EQFUND_REPRICING_DOC(MEquityFutureAdapter)
KEZ_EQFUND_REPRICING_DOC(MFundAdapter)
KEZ_EQFUND_REPRICING_DOC(MCommodityFutureAdapter)
%feature("docstring") kez::MEquitySpotAdapter::setDiscountCurve
"setDiscountCurve(curve)
the discount curve of the holding. curve is an MYieldCurve, MSwapCurve or MBondCurve; the adapter works on a copy and the facade keeps the
given curve alive. None raises ValueError 'MYieldCurve pointer is null'; a disposed curve ValueError
'<class>::getHandler() returned null pointer. The curve object may have been disposed or destroyed.';
another class TypeError.";
%feature("docstring") kez::MEquitySpotAdapter::setDividendCurve
"setDividendCurve(curve)
the dividend-yield curve of the holding. curve is an MYieldCurve, MSwapCurve or MBondCurve; the adapter works on a copy and the facade keeps the
given curve alive. None raises ValueError 'MYieldCurve pointer is null'; a disposed curve ValueError
'<class>::getHandler() returned null pointer. The curve object may have been disposed or destroyed.';
another class TypeError.";
%feature("docstring") kez::MEquitySpotAdapter::setFundingCurve
"setFundingCurve(curve)
the funding curve of the holding. curve is an MYieldCurve, MSwapCurve or MBondCurve; the adapter works on a copy and the facade keeps the
given curve alive. None raises ValueError 'MYieldCurve pointer is null'; a disposed curve ValueError
'<class>::getHandler() returned null pointer. The curve object may have been disposed or destroyed.';
another class TypeError.";
%feature("docstring") kez::MEquityFutureAdapter::setDiscountCurve
"setDiscountCurve(curve)
the discount curve of the future. curve is an MYieldCurve, MSwapCurve or MBondCurve; the adapter works on a copy and the facade keeps the
given curve alive. None raises ValueError 'MYieldCurve pointer is null'; a disposed curve ValueError
'<class>::getHandler() returned null pointer. The curve object may have been disposed or destroyed.';
another class TypeError.";
%feature("docstring") kez::MEquityFutureAdapter::setDividendCurve
"setDividendCurve(curve)
the dividend-yield curve (a copy goes to the held future). curve is an MYieldCurve, MSwapCurve or MBondCurve; the adapter works on a copy and the facade keeps the
given curve alive. None raises ValueError 'MYieldCurve pointer is null'; a disposed curve ValueError
'<class>::getHandler() returned null pointer. The curve object may have been disposed or destroyed.';
another class TypeError.";
%feature("docstring") kez::MEquityFutureAdapter::setFundingCurve
"setFundingCurve(curve)
the funding curve of the future. curve is an MYieldCurve, MSwapCurve or MBondCurve; the adapter works on a copy and the facade keeps the
given curve alive. None raises ValueError 'MYieldCurve pointer is null'; a disposed curve ValueError
'<class>::getHandler() returned null pointer. The curve object may have been disposed or destroyed.';
another class TypeError.";
%feature("docstring") kez::MFundAdapter::setDiscountCurve
"setDiscountCurve(curve)
the fund's discount curve (the VaR, ES and PFE figures discount with it). curve is an MYieldCurve, MSwapCurve or MBondCurve; the adapter works on a copy and the facade keeps the
given curve alive. None raises ValueError 'MYieldCurve pointer is null'; a disposed curve ValueError
'<class>::getHandler() returned null pointer. The curve object may have been disposed or destroyed.';
another class TypeError.";
%feature("docstring") kez::MCommodityFutureAdapter::setDiscountCurve
"setDiscountCurve(curve)
the discount curve of the future. curve is an MYieldCurve, MSwapCurve or MBondCurve; the adapter works on a copy and the facade keeps the
given curve alive. None raises ValueError 'MYieldCurve pointer is null'; a disposed curve ValueError
'<class>::getHandler() returned null pointer. The curve object may have been disposed or destroyed.';
another class TypeError.";
%feature("docstring") kez::MCommodityFutureAdapter::setConvenienceYieldCurve
"setConvenienceYieldCurve(curve)
the convenience-yield curve (a copy goes to the held future). curve is an MYieldCurve, MSwapCurve or MBondCurve; the adapter works on a copy and the facade keeps the
given curve alive. None raises ValueError 'MYieldCurve pointer is null'; a disposed curve ValueError
'<class>::getHandler() returned null pointer. The curve object may have been disposed or destroyed.';
another class TypeError.";

// ---------------------------------------------------------------- MEquitySpotAdapter

%feature("docstring") kez::MEquitySpotAdapter
"MEquitySpotAdapter(spot, instrument_id, trade_id, portfolio_key='')
the metric adapter of one equity
spot holding (ProductType_EQUITY_SPOT), over a copy of the position of spot, an MEquitySpot or its
getHandler() handle. The instrument and trade identifiers are required. None or a null handle raises
ValueError 'EquitySpot pointer is null'; a handle of another class TypeError. Records of a currency unit
are in CNY (risk class EQUITY); prices per share, quantities in shares.";
%feature("docstring") kez::MEquitySpotAdapter::setSpotPrice "setSpotPrice(price)
the price per share (currency).";
%feature("docstring") kez::MEquitySpotAdapter::setPreviousState
"setPreviousState(price, spot=0.0, value=0.0)
the previous close per share, an unused value and the
previous market value of the position (currency).";
%feature("docstring") kez::MEquitySpotAdapter::setTradeInfo
"setTradeInfo(price, pv=0.0)
the trade price per share and the trade PV (currency).";
%feature("docstring") kez::MEquitySpotAdapter::getMaturityDate "getMaturityDate() -> str
always '' (a holding does not mature).";
%feature("docstring") kez::MEquitySpotAdapter::getSpotPrice "getSpotPrice() -> float
the price per share.";
%feature("docstring") kez::MEquitySpotAdapter::getNotional "getNotional() -> float
the quantity held (shares).";
%feature("docstring") kez::MEquitySpotAdapter::getUnderlying "getUnderlying() -> str
the share or index code.";
%feature("docstring") kez::MEquitySpotAdapter::setPortfolioKey "setPortfolioKey(key)
the portfolio key (None reads as '').";
%feature("docstring") kez::MEquitySpotAdapter::calculateCreditRiskMetrics
"calculateCreditRiskMetrics() -> MetricResultVector
the PFE records per horizon (currency).";
%feature("docstring") kez::MEquitySpotAdapter::setSector "setSector(sector)
the holding's sector for the Brinson attribution (None reads as '').";
%feature("docstring") kez::MEquitySpotAdapter::setPortfolioWeight "setPortfolioWeight(weight)
the holding's weight in its portfolio (decimal, 0.05 = 5 %).";
%feature("docstring") kez::MEquitySpotAdapter::setFactorExposures "setFactorExposures(exposures)
dict factor name -> exposure (decimal).";
%feature("docstring") kez::MEquitySpotAdapter::setFactorReturns "setFactorReturns(returns)
dict factor name -> factor return (decimal).";
%feature("docstring") kez::MEquitySpotAdapter::setBenchmarkData
"setBenchmarkData(sector_weights, sector_returns)
two dicts sector -> benchmark weight and sector ->
benchmark return (decimals).";
%feature("docstring") kez::MEquitySpotAdapter::isIndex "isIndex() -> bool
True for an index held as spot.";
%feature("docstring") kez::MEquitySpotAdapter::isStock "isStock() -> bool
True for a share.";
%feature("docstring") kez::MEquitySpotAdapter::addClassification "addClassification(key, value)
records a classification (None reads as '').";
%feature("docstring") kez::MEquitySpotAdapter::getClassification "getClassification(key) -> str
the classification recorded under key ('' when none).";
%feature("docstring") kez::MEquitySpotAdapter::calculateVaR
"calculateVaR(horizon, confidence=0.95) -> float
not offered on this class; always raises RuntimeError (its message names EquityVaRCalculator, which Python does
not have). The arguments are not read. From Python use EquitySpotAdapter, whose calculateRiskMetrics() carries
the Monte Carlo VAR records per horizon, or MTradeHistoricalVaR for a historical VaR.";
%feature("docstring") kez::MEquitySpotAdapter::calculateES
"calculateES(horizon, confidence=0.95) -> float
not offered on this class; always raises RuntimeError (its message names EquityVaRCalculator, which Python does
not have). The arguments are not read. From Python use EquitySpotAdapter, whose calculateRiskMetrics() carries
the Monte Carlo ES records per horizon, or MTradeHistoricalVaR for a historical VaR.";
%feature("docstring") kez::MEquitySpotAdapter::calculatePFE
"calculatePFE(horizon, confidence=0.95) -> float
not offered on this class; always raises RuntimeError (its message names EquityPFECalculator, which Python does
not have). The arguments are not read. From Python use EquitySpotAdapter, whose calculateCreditRiskMetrics() carries
the Monte Carlo PFE records per horizon, or MTradeHistoricalVaR for a historical VaR.";

// ---------------------------------------------------------------- MEquityFutureAdapter

%feature("docstring") kez::MEquityFutureAdapter
"MEquityFutureAdapter(future, instrument_id='', trade_id='', portfolio_key='')
the metric adapter of an
equity (index) future position (ProductType_EQUITY_FUTURES), over a copy of the future of an
MEquityFuture or its getHandler() handle. None or a null handle raises ValueError 'EquityFuture pointer
is null'; a handle of another class TypeError. Records in CNY, risk class EQUITY.";
%feature("docstring") kez::MEquityFutureAdapter::setSpotPrice "setSpotPrice(price)
the underlying's price (index points or currency per unit); NaN, infinite or negative raises ValueError.";
%feature("docstring") kez::MEquityFutureAdapter::setMarketPrice "setMarketPrice(price)
the future's market price; NaN, infinite or negative raises ValueError.";
%feature("docstring") kez::MEquityFutureAdapter::setPreviousState "setPreviousState(price, spot=0.0, basis=0.0)
price: the future's previous price (per unit; NaN, infinite or negative raises ValueError naming price),
from which DAILY_PNL = lots x multiplier x (market price - price) x direction; spot and basis: the previous
spot and basis, not read by DAILY_PNL. With price 0 the older form is read: the previous price in spot.";
%feature("docstring") kez::MEquityFutureAdapter::getMaturityDate "getMaturityDate() -> str
the delivery date, 'YYYY-MM-DD'.";
%feature("docstring") kez::MEquityFutureAdapter::setForwardCurve "setForwardCurve(curve)
accepted (any pointer object or None) and not used. For forward-curve fair value (fair-value source 3)
use EquityFutureAdapter(future, ...).setForwardCurve(curve).";
%feature("docstring") kez::MEquityFutureAdapter::setPortfolioKey "setPortfolioKey(key)
accepted and not used; the key stays the one given at construction (give it to the constructor, or use
EquityFutureAdapter, whose portfolio_key argument sets it).";

// ---------------------------------------------------------------- MFundAdapter

%feature("docstring") kez::MFundAdapter
"MFundAdapter(fund, instrument_id='', trade_id='', portfolio_key='')
the metric adapter of a fund
position (ProductType_FUND), over a copy of the fund of an MFund or its getHandler() handle. None, a
disposed MFund or a null handle raises ValueError 'Fund pointer is null'; a handle of another class
TypeError. Records in CNY, risk class FUND; prices (NAV) in CNY per unit, quantities in units.";
%feature("docstring") kez::MFundAdapter::setMarketPrice "setMarketPrice(price)
the fund's market price (CNY per unit).";
%feature("docstring") kez::MFundAdapter::setPreviousState "setPreviousState(a, b, c)
the previous day's state; all three values are required.";
%feature("docstring") kez::MFundAdapter::getMaturityDate "getMaturityDate() -> str
always '' (a fund does not mature).";
%feature("docstring") kez::MFundAdapter::setPortfolioKey "setPortfolioKey(key)
the portfolio key (None reads as '').";
%feature("docstring") kez::MFundAdapter::setNAV "setNAV(nav)
the fund's price, its NAV (CNY per unit).";
%feature("docstring") kez::MFundAdapter::isETF "isETF() -> bool
True for an exchange-traded fund.";
%feature("docstring") kez::MFundAdapter::isMutualFund "isMutualFund() -> bool
True for a mutual fund.";
%feature("docstring") kez::MFundAdapter::addClassification "addClassification(key, value)
records a classification (None reads as '').";
%feature("docstring") kez::MFundAdapter::getClassification "getClassification(key) -> str
the classification recorded under key ('' when none).";

// ---------------------------------------------------------------- MCommodityFutureAdapter

%feature("docstring") kez::MCommodityFutureAdapter
"MCommodityFutureAdapter(future, instrument_id='', trade_id='', portfolio_key='')
the metric adapter of
a commodity-future position (ProductType_COMMODITY_FUTURES), over a copy of the future of an
MCommodityFuture. None raises ValueError 'CommodityFuture pointer is null'. Records in CNY, risk class
COMMODITY.";
%feature("docstring") kez::MCommodityFutureAdapter::setSpotPrice "setSpotPrice(price)
the commodity's spot price (currency per unit); NaN, infinite or negative raises ValueError.";
%feature("docstring") kez::MCommodityFutureAdapter::setMarketPrice "setMarketPrice(price)
the future's market price (currency per unit); NaN, infinite or negative raises ValueError.";
%feature("docstring") kez::MCommodityFutureAdapter::getMaturityDate "getMaturityDate() -> str
the delivery date, 'YYYY-MM-DD'.";
%feature("docstring") kez::MCommodityFutureAdapter::setForwardCurve "setForwardCurve(curve)
accepted (any pointer object or None) and not used. For forward-curve fair value (fair-value source 3)
use CommodityFutureAdapter(future, ...).setForwardCurve(curve).";
%feature("docstring") kez::MCommodityFutureAdapter::setPortfolioKey "setPortfolioKey(key)
accepted and not used; the key stays the one given at construction (give it to the constructor, or use
CommodityFutureAdapter, whose portfolio_key argument sets it).";

// ---------------------------------------------------------------- MWMProductAdapter

%feature("docstring") kez::MWMProductAdapter
"MWMProductAdapter(fund_adapter)
a wealth-management product (ProductType_WM_PRODUCT) whose figures are
those of the fund adapter of an MFundAdapter, shared: later setters on the MFundAdapter (setNAV,
setMarketPrice, curves) change what this object computes, and the fund adapter stays alive while this
object lives. None raises ValueError 'MWMProductAdapter: fund_adapter parameter is null'.";
%feature("docstring") kez::MWMProductAdapter::calculateCreditRiskMetrics
"calculateCreditRiskMetrics() -> MetricResultVector
the fund adapter's PFE records (CNY).";
%feature("docstring") kez::MWMProductAdapter::getMaturityDate "getMaturityDate() -> str
always ''.";
%feature("docstring") kez::MWMProductAdapter::getNotional "getNotional() -> float
the fund adapter's quantity (units); 0.0 without one.";

// The constructors.
%feature("docstring") kez::MEquitySpotAdapter::MEquitySpotAdapter "MEquitySpotAdapter(spot, instrument_id, trade_id, portfolio_key='')
Builds the adapter over a copy of the position of spot (an MEquitySpot or its getHandler() handle);
the identifiers become getInstrumentId, getTradeId and getPortfolioKey. None raises ValueError
'EquitySpot pointer is null', a handle of another class TypeError.";
%feature("docstring") kez::MEquityFutureAdapter::MEquityFutureAdapter "MEquityFutureAdapter(future, instrument_id='', trade_id='', portfolio_key='')
Builds the adapter over a copy of the future of an MEquityFuture or its getHandler() handle. None
raises ValueError 'EquityFuture pointer is null', a handle of another class TypeError.";
%feature("docstring") kez::MFundAdapter::MFundAdapter "MFundAdapter(fund, instrument_id='', trade_id='', portfolio_key='')
Builds the adapter over a copy of the fund of an MFund or its getHandler() handle. None or a disposed
MFund raises ValueError 'Fund pointer is null', a handle of another class TypeError.";
%feature("docstring") kez::MCommodityFutureAdapter::MCommodityFutureAdapter "MCommodityFutureAdapter(future, instrument_id='', trade_id='', portfolio_key='')
Builds the adapter over a copy of the future of an MCommodityFuture. None raises ValueError
'CommodityFuture pointer is null'.";
%feature("docstring") kez::MWMProductAdapter::MWMProductAdapter "MWMProductAdapter(fund_adapter)
Builds the product over the fund adapter of an MFundAdapter, shared with it. None raises ValueError
'MWMProductAdapter: fund_adapter parameter is null'.";

namespace kez {

class MEquitySpotAdapter {
public:
    MEquitySpotAdapter(MEquitySpot* spot, const char* instrumentId, const char* tradeId,
                       const char* portfolioKey = "");
    MEquitySpotAdapter(void* spot, const char* instrumentId, const char* tradeId, const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_REPRICING
    KEZ_FACADE_PORTFOLIO_KEY
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    KEZ_FACADE_CURVE_SETTER(setDividendCurve)
    KEZ_FACADE_CURVE_SETTER(setFundingCurve)
    void setSpotPrice(double price);
    void setPreviousState(double price, double spot = 0.0, double value = 0.0);
    void setTradeInfo(double price, double pv = 0.0);
    const char* getMaturityDate();
    double getSpotPrice();
    double getNotional();
    const char* getUnderlying();
    void setSector(const char* sector);
    void setPortfolioWeight(double weight);
    void setFactorExposures(const std::map<std::string, double>& exposures);
    void setFactorReturns(const std::map<std::string, double>& returns);
    void setBenchmarkData(const std::map<std::string, double>& sectorWeights,
                          const std::map<std::string, double>& sectorReturns);
    bool isIndex();
    bool isStock();
    void addClassification(const char* key, const char* value);
    const char* getClassification(const char* key);
    double calculateVaR(const char* horizon, double confidence = 0.95);
    double calculateES(const char* horizon, double confidence = 0.95);
    double calculatePFE(const char* horizon, double confidence = 0.95);
};

class MEquityFutureAdapter {
public:
    MEquityFutureAdapter(MEquityFuture* future, const char* instrumentId = "", const char* tradeId = "",
                         const char* portfolioKey = "");
    MEquityFutureAdapter(void* future, const char* instrumentId = "", const char* tradeId = "",
                         const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_REPRICING
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    KEZ_FACADE_CURVE_SETTER(setDividendCurve)
    KEZ_FACADE_CURVE_SETTER(setFundingCurve)
    void setSpotPrice(double price);
    void setMarketPrice(double price);
    void setPreviousState(double price, double spot = 0.0, double basis = 0.0);
    const char* getMaturityDate();
    void setForwardCurve(void* curve);
    void setPortfolioKey(const char* key);
};

class MFundAdapter {
public:
    MFundAdapter(MFund* fund, const char* instrumentId = "", const char* tradeId = "", const char* portfolioKey = "");
    MFundAdapter(void* fund, const char* instrumentId = "", const char* tradeId = "", const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_REPRICING
    KEZ_FACADE_PORTFOLIO_KEY
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    void setMarketPrice(double price);
    void setPreviousState(double a, double b, double c);
    const char* getMaturityDate();
    void setNAV(double nav);
    bool isETF();
    bool isMutualFund();
    void addClassification(const char* key, const char* value);
    const char* getClassification(const char* key);
};

class MCommodityFutureAdapter {
public:
    MCommodityFutureAdapter(MCommodityFuture* future, const char* instrumentId = "", const char* tradeId = "",
                            const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_REPRICING
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    KEZ_FACADE_CURVE_SETTER(setConvenienceYieldCurve)
    void setSpotPrice(double price);
    void setMarketPrice(double price);
    const char* getMaturityDate();
    void setForwardCurve(void* curve);
    void setPortfolioKey(const char* key);
};

class MWMProductAdapter {
public:
    MWMProductAdapter(MFundAdapter* fundAdapter);
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    const char* getMaturityDate();
    double getNotional();
};

} // namespace kez
