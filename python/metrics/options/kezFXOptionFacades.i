// Python classes MFXOptionsAdapter, MEquityOptionAdapter, MCommodityOptionAdapter and
// MStructuredDerivativeProductAdapter: each builds and owns one core metric adapter from a product
// wrapper (or a bare product) and forwards the metric calls to it.

%include "metrics/framework/kezFacadeCommon.i"

%{
#include "metrics/options/MFXOptionFacades.hpp"
#include "options/MBarrierDigitals.hpp"
#include "bonds/MBondCurves.hpp"
#include "curves/MCurves.hpp"
#include "structured/MStructuredDerivativeProduct.hpp"
#include "options/MVanillaOptions.hpp"
%}

// ---- what the forwarders say, class by class ----

// ---- MFXOptionsAdapter ----

%feature("docstring") kez::MFXOptionsAdapter
"MFXOptionsAdapter(option, instrument_id='', trade_id='', portfolio_key='')
The metric adapter of one FX
option position over its own copy of the option (an MVanillaOption, MDigitalOption, MDoubleDigitalOption
or MVanillaBarriers), so the wrapper may be disposed of afterwards. None, or a wrapper that holds no
option, raises ValueError '<VanillaOption|DigitalOption|DoubleDigitalOption|VanillaBarriers> pointer is
null' (None picks the vanilla form); another class raises TypeError; a text given as None is ''.
Values are in the pair's second currency (CCY2); the pair comes from the instrument id ('USDCNY' or
'USD/CNY'). setValuationCurve and setVolatilitySurface accept their argument and change nothing.";
%feature("docstring") kez::MFXOptionsAdapter::MFXOptionsAdapter
"MFXOptionsAdapter(option, instrument_id='', trade_id='', portfolio_key='')
option: an MVanillaOption, MDigitalOption, MDoubleDigitalOption or MVanillaBarriers, or the bare option
object; copied.";
%feature("docstring") kez::MFXOptionsAdapter::calculateValuationMetrics
"calculateValuationMetrics() -> MetricResultVector
PV (discounted market value), market value, notional
and the P&L records, in CCY2.";
%feature("docstring") kez::MFXOptionsAdapter::calculateRiskMetrics
"calculateRiskMetrics() -> MetricResultVector
Sixteen records: DELTA (per unit of spot), GAMMA (per unit
of spot squared), VEGA (per vol point), rho and phi (per 1bp), vanna (delta per 1bp of vol) and volga (vega
per vol point, per 1bp of vol: UnitCode_CCY_PER_PCT_BP), theta (CCY2 per day), forward delta and their cash
forms.";
%feature("docstring") kez::MFXOptionsAdapter::calculateAttributionMetrics
"calculateAttributionMetrics() -> MetricResultVector
The P&L records (CCY2) and the Greeks explain against the previous state, as
FXOptionsAdapter.calculateAttributionMetrics gives them: DELTA_PNL (spot), GAMMA_PNL, VEGA_PNL
(volatility), THETA_PNL (time) and RHO_PNL (the CCY2 rate), the rest in OPTION_RESIDUAL_PNL. No term
covers the CCY1 (foreign) rate: a move of it falls in OPTION_RESIDUAL_PNL.";
%feature("docstring") kez::MFXOptionsAdapter::calculateCarryMetrics
"calculateCarryMetrics() -> MetricResultVector
Empty (an option position has no carry records).";
%feature("docstring") kez::MFXOptionsAdapter::getExpiryDate
"getExpiryDate() -> str
The option's expiry date.";
%feature("docstring") kez::MFXOptionsAdapter::getMaturityDate
"getMaturityDate() -> str
The option's expiry date (as getExpiryDate).";
%feature("docstring") kez::MFXOptionsAdapter::getStrike
"getStrike() -> float
The strike (CCY2 per CCY1).";
%feature("docstring") kez::MFXOptionsAdapter::getUnderlyingPrice
"getUnderlyingPrice() -> float
The option's spot (CCY2 per CCY1).";
%feature("docstring") kez::MFXOptionsAdapter::setPortfolioKey
"setPortfolioKey(key)
Replaces the portfolio key (None gives '').";
%feature("docstring") kez::MFXOptionsAdapter::setValuationCurve
"setValuationCurve(curve)
Accepts an MYieldCurve (or None) and changes nothing; another class raises
TypeError.";
%feature("docstring") kez::MFXOptionsAdapter::setVolatilitySurface
"setVolatilitySurface(surface)
Accepts any pointer object (or None) and changes nothing.";
KEZ_FXO_FACADE_ID_DOCS(MFXOptionsAdapter)

// ---- MEquityOptionAdapter and MCommodityOptionAdapter ----

%define KEZ_FXO_FACADE_VANILLA_DOCS(CLS)
%feature("docstring") kez::CLS::getMaturityDate "getMaturityDate() -> str
The option's expiry date.";
%feature("docstring") kez::CLS::setPortfolioKey "setPortfolioKey(key)
Replaces the portfolio key (None gives '').";
%feature("docstring") kez::CLS::calculateAttributionMetrics
"calculateAttributionMetrics() -> MetricResultVector
The Greeks explain against the previous state and the P&L records, in the option's currency (the
adapter's, getCurrency()), as the core adapter's calculateAttributionMetrics gives them: DELTA_PNL,
GAMMA_PNL, VEGA_PNL, THETA_PNL, RHO_PNL, OPTION_RESIDUAL_PNL, the unified records, RPNL and TOTAL_PNL. No
term covers the underlying's yield: a move of the dividend yield (equity) or of the convenience yield
(commodity) falls in OPTION_RESIDUAL_PNL.";
%feature("docstring") kez::CLS::calculateCarryMetrics
"calculateCarryMetrics() -> MetricResultVector
The theoretical carry, in the option's currency.";
KEZ_FXO_FACADE_ID_DOCS(CLS)
%enddef

%feature("docstring") kez::MEquityOptionAdapter
"MEquityOptionAdapter(option, underlying_id, instrument_id='', trade_id='', portfolio_key='')
The metric
adapter of one option on an equity or index, over its own copy of a vanilla option (an MVanillaOption),
so the wrapper may be disposed of afterwards and later changes of it do not reach the adapter. None, or
a wrapper that holds no option, raises ValueError 'VanillaOption pointer is null'; another class raises
TypeError; a text given as None is ''. Values in CNY, signed as the discounted market value (a bought
option is positive). getProductType() is ProductType_EQUITY_OPTIONS (28).";
%feature("docstring") kez::MEquityOptionAdapter::calculateValuationMetrics
"calculateValuationMetrics() -> MetricResultVector
PV (discounted market value), market value, spot,
strike, quantity and the P&L records, in CNY.";
%feature("docstring") kez::MEquityOptionAdapter::calculateRiskMetrics
"calculateRiskMetrics() -> MetricResultVector
DELTA cash (S dV/dS, CNY), GAMMA cash (S d2V/dS2), VEGA per
vol point, THETA per day, VOLGA per vol point of vega and per 1bp of vol (UnitCode_CCY_PER_PCT_BP), DV01
per 1bp, and one VAR and one ES record per horizon that is NaN
with provenance ERROR_FALLBACK (option VaR comes from full repricing).";
%feature("docstring") kez::MEquityOptionAdapter::calculateCreditRiskMetrics
"calculateCreditRiskMetrics() -> MetricResultVector
Empty (no credit records for an equity option).";
%feature("docstring") kez::MEquityOptionAdapter::getIUnifiedRepricingHandler
"getIUnifiedRepricingHandler() -> opaque pointer object
The address of the core adapter's repricing
interface (not recorded in the type registry).";
%feature("docstring") kez::MEquityOptionAdapter::MEquityOptionAdapter
"MEquityOptionAdapter(option, underlying_id, instrument_id='', trade_id='', portfolio_key='')
option: an MVanillaOption or the bare VanillaOption object; copied. underlying_id is required.";
KEZ_FXO_FACADE_VANILLA_DOCS(MEquityOptionAdapter)

%feature("docstring") kez::MCommodityOptionAdapter
"MCommodityOptionAdapter(option, underlying_id, instrument_id='', trade_id='', portfolio_key='')
The
metric adapter of one commodity option, over its own copy of a vanilla option (an MVanillaOption), so
the wrapper may be disposed of afterwards. None, or a wrapper that holds no option, raises ValueError
'VanillaOption pointer is null'; another class raises TypeError; a text given as None is ''. Keyed by
the underlying id (else the instrument id); values in CNY. getProductType() is
ProductType_COMMODITY_OPTIONS (25).";
%feature("docstring") kez::MCommodityOptionAdapter::calculateValuationMetrics
"calculateValuationMetrics() -> MetricResultVector
PV (discounted market value), market value, the
underlying price, strike, quantity and the P&L records, in CNY.";
%feature("docstring") kez::MCommodityOptionAdapter::calculateRiskMetrics
"calculateRiskMetrics() -> MetricResultVector
DELTA (dV/dP, CNY per unit of price), GAMMA (d2V/dP2),
VEGA (CNY per 1% of volatility), THETA (CNY per day) and the discounting DV01 (CNY per 1bp).";
%feature("docstring") kez::MCommodityOptionAdapter::addClassification
"addClassification(dimension, value)
Sets the value of a classification dimension, adding the
dimension or replacing its value (None gives '').";
%feature("docstring") kez::MCommodityOptionAdapter::getClassification
"getClassification(dimension) -> str
The value of the dimension, '' for one never set.";
%feature("docstring") kez::MCommodityOptionAdapter::setSpotPrice
"setSpotPrice(spot)
The commodity's current price (CNY per unit).";
%feature("docstring") kez::MCommodityOptionAdapter::setDiscountCurve
"setDiscountCurve(curve)
The discount curve, an MYieldCurve, MSwapCurve or MBondCurve (the adapter keeps
its own copy). None raises ValueError 'MYieldCurve pointer is null' and changes nothing; a wrapper that
holds no curve raises ValueError '<class>::getHandler() returned null pointer. The curve object may have
been disposed or destroyed.'; another class raises TypeError.";
%feature("docstring") kez::MCommodityOptionAdapter::calculateConvenienceYieldDV01
"calculateConvenienceYieldDV01() -> MetricResultVector
One DV01 record (CNY per 1bp of the convenience
yield), or empty without a convenience-yield curve.";
%feature("docstring") kez::MCommodityOptionAdapter::calculateBasisSensitivity
"calculateBasisSensitivity() -> MetricResultVector
Always empty.";
%feature("docstring") kez::MCommodityOptionAdapter::MCommodityOptionAdapter
"MCommodityOptionAdapter(option, underlying_id, instrument_id='', trade_id='', portfolio_key='')
option: an MVanillaOption or the bare VanillaOption object; copied. underlying_id is required.";
KEZ_FXO_FACADE_VANILLA_DOCS(MCommodityOptionAdapter)

// ---- MStructuredDerivativeProductAdapter ----

%feature("docstring") kez::MStructuredDerivativeProductAdapter
"MStructuredDerivativeProductAdapter(product, assetClass, underlying_id, instrument_id='', trade_id='',
portfolio_key='')
The metric adapter of one position in a structured product, over its own copy of the
product of an MStructuredDerivativeProduct (which may be disposed of afterwards). None raises ValueError
'StructuredDerivativeProduct pointer is null'; a wrapper that holds no product (after Dispose) raises
ValueError 'StructuredDerivativeProductAdapter: product parameter is null'; another class raises
TypeError; a text given as None is ''. assetClass: an AssetClass code, 1 Forex (ProductType_FX_STRUCTURED,
34), 3 Future (ProductType_COMMODITY_STRUCTURED, 35), any other value ProductType_EQUITY_STRUCTURED (33).
calculateCarryMetrics() and calculateCashflows() are empty.";
%feature("docstring") kez::MStructuredDerivativeProductAdapter::MStructuredDerivativeProductAdapter
"MStructuredDerivativeProductAdapter(product, assetClass, underlying_id, instrument_id='', trade_id='',
portfolio_key='')
product: an MStructuredDerivativeProduct or the bare product object; copied. assetClass: 1 Forex,
2 Equity, 3 Future, 4 Interest (not checked).";
%feature("docstring") kez::MStructuredDerivativeProductAdapter::calculateValuationMetrics
"calculateValuationMetrics() -> MetricResultVector
PV, market value, quantity, cost basis and P&L records
in the product's currency; empty before the product's structure is built.";
%feature("docstring") kez::MStructuredDerivativeProductAdapter::calculateRiskMetrics
"calculateRiskMetrics() -> MetricResultVector
Eleven Greek records of the structure (delta, gamma, vega
per vol point, theta per day, rho per 1bp, ...), then a VAR and an ES record (currency, losses positive,
bucket '<horizon>:<level %>') per level of the trade VaR configuration (0.99 by default) and per horizon
(the configuration's once set, else the definition's var_config horizons, else 10D); a figure the
simulation does not give (no var_config, no VAR_VALUE_<horizon> event, a horizon after expiry) is NaN with
provenance ERROR_FALLBACK and the cause in provenance_detail. Empty before the structure is built.";
%feature("docstring") kez::MStructuredDerivativeProductAdapter::calculateAttributionMetrics
"calculateAttributionMetrics() -> MetricResultVector
The option P&L explain records.";
%feature("docstring") kez::MStructuredDerivativeProductAdapter::calculateCarryMetrics
"calculateCarryMetrics() -> MetricResultVector
Always empty.";
%feature("docstring") kez::MStructuredDerivativeProductAdapter::getMaturityDate
"getMaturityDate() -> str
The product's expiry date.";
%feature("docstring") kez::MStructuredDerivativeProductAdapter::setPortfolioKey
"setPortfolioKey(key)
Replaces the portfolio key (None gives '').";
KEZ_FXO_FACADE_ID_DOCS(MStructuredDerivativeProductAdapter)

// ---- the classes as Python sees them ----

namespace kez {

class VanillaOption;
class DigitalOption;
class DoubleDigitalOption;
class VanillaBarriers;
class StructuredDerivativeProduct;

class MFXOptionsAdapter {
public:
    MFXOptionsAdapter(kez::MVanillaOption* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(kez::VanillaOption* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(kez::MDigitalOption* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(kez::DigitalOption* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(kez::MDoubleDigitalOption* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(kez::DoubleDigitalOption* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(kez::MVanillaBarriers* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(kez::VanillaBarriers* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_PORTFOLIO_KEY
    const char* getExpiryDate();
    const char* getMaturityDate();
    double getStrike();
    double getUnderlyingPrice();
    void setValuationCurve(kez::MYieldCurve* curve);
    void setVolatilitySurface(void* surface);
};

class MEquityOptionAdapter {
public:
    MEquityOptionAdapter(kez::MVanillaOption* option, const char* underlyingId, const char* instrumentId = "",
                         const char* tradeId = "", const char* portfolioKey = "");
    MEquityOptionAdapter(kez::VanillaOption* option, const char* underlyingId, const char* instrumentId = "",
                         const char* tradeId = "", const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CREDIT
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_REPRICING
    KEZ_FACADE_PORTFOLIO_KEY
    const char* getMaturityDate();
};

class MCommodityOptionAdapter {
public:
    MCommodityOptionAdapter(kez::MVanillaOption* option, const char* underlyingId, const char* instrumentId = "",
                            const char* tradeId = "", const char* portfolioKey = "");
    MCommodityOptionAdapter(kez::VanillaOption* option, const char* underlyingId, const char* instrumentId = "",
                            const char* tradeId = "", const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_PORTFOLIO_KEY
    const char* getMaturityDate();
    void addClassification(const char* dimension, const char* value);
    const char* getClassification(const char* dimension);
    void setSpotPrice(double spot);
    KEZ_FACADE_CURVE_SETTER(setDiscountCurve)
    std::vector<kez::metrics::MetricResult> calculateConvenienceYieldDV01();
    std::vector<kez::metrics::MetricResult> calculateBasisSensitivity();
};

class MStructuredDerivativeProductAdapter {
public:
    MStructuredDerivativeProductAdapter(kez::MStructuredDerivativeProduct* product, int assetClass,
                                        const char* underlyingId, const char* instrumentId = "",
                                        const char* tradeId = "", const char* portfolioKey = "");
    MStructuredDerivativeProductAdapter(kez::StructuredDerivativeProduct* product, int assetClass,
                                        const char* underlyingId, const char* instrumentId = "",
                                        const char* tradeId = "", const char* portfolioKey = "");
    KEZ_FACADE_IDS
    KEZ_FACADE_METRICS
    KEZ_FACADE_CASHFLOWS
    KEZ_FACADE_PORTFOLIO_KEY
    const char* getMaturityDate();
};

} // namespace kez
