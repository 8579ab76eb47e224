// Declaration pieces of the Python metric-adapter classes (M<core adapter>): each class is declared
// to SWIG by hand with the pieces its core adapter offers; the C++ side is AdapterFacade
// (MAdapterFacade.hpp). Below them, the docstrings that the facades of several families share.
// Include before the classes (it is read once).

%{
#include "metrics/framework/MAdapterFacade.hpp"
%}

// The four metric lists every facade forwards.
%define KEZ_FACADE_METRICS
    std::vector<kez::metrics::MetricResult> calculateValuationMetrics();
    std::vector<kez::metrics::MetricResult> calculateRiskMetrics();
    std::vector<kez::metrics::MetricResult> calculateAttributionMetrics();
    std::vector<kez::metrics::MetricResult> calculateCarryMetrics();
%enddef
%define KEZ_FACADE_CREDIT
    std::vector<kez::metrics::MetricResult> calculateCreditRiskMetrics();
%enddef
%define KEZ_FACADE_KRD
    std::vector<kez::metrics::MetricResult> calculateKRDMetrics();
%enddef
%define KEZ_FACADE_CASHFLOWS
    std::vector<std::vector<kez::metrics::CashFlow> > calculateCashflows(bool option = false);
%enddef
// getHandler, the product type and the three identifiers.
%define KEZ_FACADE_IDS
    void* getHandler();
    kez::metrics::ProductType getProductType();
    const char* getInstrumentId();
    const char* getTradeId();
    const char* getPortfolioKey();
%enddef
%define KEZ_FACADE_RATE_INFO
    const char* getCurrency();
    const char* getMaturityDate();
    double getNotional();
%enddef
%define KEZ_FACADE_REPRICING
    void* getIUnifiedRepricingHandler();
%enddef
%define KEZ_FACADE_PORTFOLIO_KEY
    void setPortfolioKey(const char* key);
%enddef
// One curve setter's three overloads; MYieldCurve first, so that None picks it.
%define KEZ_FACADE_CURVE_SETTER(method)
    void method(kez::MYieldCurve* curve);
    void method(kez::MSwapCurve* curve);
    void method(kez::MBondCurve* curve);
%enddef

// ---- docstrings that the facades of more than one family share

// The identifier methods and cash flows of the FX forward, FX option and other option facades.
%define KEZ_FXO_FACADE_ID_DOCS(CLS)
%feature("docstring") kez::CLS::getHandler
"getHandler() -> opaque pointer object
The address of the core adapter this object owns (not recorded
in the type registry; two objects over one product give two addresses).";
%feature("docstring") kez::CLS::getProductType
"getProductType() -> int
The ProductType_* code of the position.";
%feature("docstring") kez::CLS::getInstrumentId
"getInstrumentId() -> str
The instrument identifier given to the constructor ('' when left out or None).";
%feature("docstring") kez::CLS::getTradeId
"getTradeId() -> str
The trade identifier given to the constructor ('' when left out or None).";
%feature("docstring") kez::CLS::getPortfolioKey
"getPortfolioKey() -> str
The portfolio key ('' when left out or None).";
%feature("docstring") kez::CLS::calculateCashflows
"calculateCashflows(option=False) -> CashFlowLegVector
The projected cash flows, one sequence of
CashFlow records per leg (amounts in the currency each record names); `option` is handed to the core
adapter.";
%enddef

// The forwarders of the rate and financing facades.
%define KEZ_RATE_FACADE_DOCS(Class)
%feature("docstring") kez::Class::calculateValuationMetrics
"calculateValuationMetrics() -> tuple of MetricResult
the position's value records (PV, MARKET_VALUE,
NPV and the like) in the position's currency (getCurrency()).";
%feature("docstring") kez::Class::calculateRiskMetrics
"calculateRiskMetrics() -> tuple of MetricResult
sensitivities such as DV01 (currency per 1bp parallel
move of the curve) and durations (years).";
%feature("docstring") kez::Class::calculateAttributionMetrics
"calculateAttributionMetrics() -> tuple of MetricResult
P&L records between the previous day's and the
current market (currency); empty where the adapter lacks what it needs.";
%feature("docstring") kez::Class::calculateCarryMetrics
"calculateCarryMetrics() -> tuple of MetricResult
carry and roll-down records (currency); empty for
adapters without carry figures.";
%feature("docstring") kez::Class::calculateCashflows
"calculateCashflows(option=False) -> tuple of legs, each a tuple of CashFlow (payment date, amount in
currency, flow type, discount factor, present value); option=True discounts the flows on the adapter's
curves.";
%feature("docstring") kez::Class::getHandler
"getHandler() -> the core adapter's address as an opaque pointer object (not a registry handle); each
adapter object has its own.";
%feature("docstring") kez::Class::getProductType
"getProductType() -> int
the ProductType_* code of the position.";
%feature("docstring") kez::Class::getInstrumentId "getInstrumentId() -> str
the instrument identifier ('' when none was given).";
%feature("docstring") kez::Class::getTradeId "getTradeId() -> str
the trade identifier ('' when none was given).";
%feature("docstring") kez::Class::getPortfolioKey "getPortfolioKey() -> str
the portfolio key ('' when none was given).";
%feature("docstring") kez::Class::getCurrency "getCurrency() -> str
the currency of the figures (ISO code, 'CNY' by default).";
%feature("docstring") kez::Class::getMaturityDate "getMaturityDate() -> str
the maturity date as 'YYYY-MM-DD' ('' when there is none).";
%feature("docstring") kez::Class::getNotional "getNotional() -> float
the notional in currency units.";
%enddef

%define KEZ_RATE_FACADE_CREDIT_DOCS(Class)
%feature("docstring") kez::Class::calculateCreditRiskMetrics
"calculateCreditRiskMetrics() -> tuple of MetricResult
exposure records (DFE, EE, PFE, CVA and the like,
currency); empty where the adapter has none.";
%enddef

%define KEZ_RATE_FACADE_KRD_DOCS(Class)
%feature("docstring") kez::Class::calculateKRDMetrics
"calculateKRDMetrics() -> tuple of MetricResult
key-rate DV01 records, one per tenor bucket (currency per
1bp move of that tenor).";
%enddef

// Curve setters: every one takes an MYieldCurve, MSwapCurve or MBondCurve; the adapter keeps what it
// needs of the curve, so the curve object may be dropped afterwards.
%define KEZ_RATE_STRICT_CURVE_SETTER_DOC(Class, method)
%feature("docstring") kez::Class::method
"Sets one curve of the adapter (its role is in the class help): curve an MYieldCurve, MSwapCurve or
MBondCurve; the adapter keeps what it needs of it, so the curve object may be dropped afterwards. None raises ValueError 'MYieldCurve
pointer is null'; a disposed curve object raises ValueError '<class>::getHandler() returned null pointer.
The curve object may have been disposed or destroyed.'; another class raises TypeError.";
%enddef

// The forwarders of the bond, credit and total-return-swap facades.
%define KEZ_BOND_CREDIT_FACADE_DOCS(CLASS)
%feature("docstring") kez::CLASS::getHandler
"The core adapter's address as an opaque handle (not recorded in the type registry).";
%feature("docstring") kez::CLASS::getProductType
"The ProductType_* code the core adapter reports.";
%feature("docstring") kez::CLASS::getInstrumentId "The instrument identifier ('' when none).";
%feature("docstring") kez::CLASS::getTradeId "The trade identifier ('' when none).";
%feature("docstring") kez::CLASS::getPortfolioKey "The portfolio key ('' when none).";
%feature("docstring") kez::CLASS::getCurrency "The currency of every amount (ISO code).";
%feature("docstring") kez::CLASS::getMaturityDate "The maturity (or delivery) date 'YYYY-MM-DD' ('' when unknown).";
%feature("docstring") kez::CLASS::getNotional "The position's notional (face amount) in its currency.";
%feature("docstring") kez::CLASS::calculateValuationMetrics
"PV and the other valuation records (Metric_* codes),
amounts in the position's currency.";
%feature("docstring") kez::CLASS::calculateRiskMetrics
"The sensitivities, DV01 and CS01 per 1 bp, in currency.";
%feature("docstring") kez::CLASS::calculateAttributionMetrics
"The daily P&L records, currency.";
%feature("docstring") kez::CLASS::calculateCarryMetrics
"The carry records, currency per day.";
%feature("docstring") kez::CLASS::calculateCashflows
"A tuple of legs, each a tuple of CashFlow (CashFlowLegVector); option (default False) asks
for discounted flows where the position has them.";
%enddef
