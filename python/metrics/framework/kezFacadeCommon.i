// Declaration pieces of the Python metric-adapter classes (M<core adapter>): each class is declared
// to SWIG by hand with the pieces its core adapter offers; the C++ side is AdapterFacade
// (MAdapterFacade.hpp). Include once, before the classes.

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
