#pragma once

// The Python metric-adapter classes of equity spot holdings, funds, wealth-management products and
// equity and commodity futures. Each owns its core adapter (AdapterFacade); the product given is
// copied by the core adapter, and the facade keeps the wrapper's product alive beside it as well.

#include "metrics/framework/MAdapterFacade.hpp"

#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/deltaone/WMProductAdapter.hpp"

#include <map>
#include <string>

namespace kez {

class EquitySpot;
class EquityFuture;
class Fund;
class MCommodityFuture;
class MEquityFuture;
class MEquitySpot;
class MFund;

class MEquitySpotAdapter : public AdapterFacade<metrics::EquitySpotAdapter> {
public:
    // A wrapper without a position, None, or a null handle: std::invalid_argument
    // "EquitySpot pointer is null". A handle of another class raises TypeError.
    MEquitySpotAdapter(MEquitySpot* spot, const char* instrumentId, const char* tradeId,
                       const char* portfolioKey = "");
    MEquitySpotAdapter(void* spot, const char* instrumentId, const char* tradeId, const char* portfolioKey = "");

    KEZ_FACADE_STRICT_CURVE_SETTER(setDiscountCurve, m_core->setDiscountCurve(facade::unowned(curve)))
    KEZ_FACADE_STRICT_CURVE_SETTER(setDividendCurve, m_core->setDividendCurve(facade::unowned(curve)))
    KEZ_FACADE_STRICT_CURVE_SETTER(setFundingCurve, m_core->setFundingCurve(facade::unowned(curve)))

    void setSpotPrice(double price) { m_core->setSpotPrice(price); }
    void setPreviousState(double a, double b = 0.0, double c = 0.0) { m_core->setPreviousState(a, b, c); }
    void setTradeInfo(double price, double second = 0.0) { m_core->setTradeInfo(price, second); }
    const char* getMaturityDate() { return returnText(std::string()); }
    double getSpotPrice() { return m_core->getSpotPrice(); }
    const char* getUnderlying() { return returnText(m_core->getUnderlying()); }

    void setSector(const char* sector) { m_core->setSector(facade::textOf(sector)); }
    void setPortfolioWeight(double weight) { m_core->setPortfolioWeight(weight); }
    void setFactorExposures(const std::map<std::string, double>& exposures) { m_core->setFactorExposures(exposures); }
    void setFactorReturns(const std::map<std::string, double>& returns) { m_core->setFactorReturns(returns); }
    void setBenchmarkData(const std::map<std::string, double>& sectorWeights,
                          const std::map<std::string, double>& sectorReturns) {
        m_core->setBenchmarkData(sectorWeights, sectorReturns);
    }
    bool isIndex() { return m_core->isIndex(); }
    bool isStock() { return m_core->isStock(); }

    // Not offered here: always std::runtime_error pointing to the equity risk calculators.
    double calculateVaR(const char* horizon, double confidence = 0.95);
    double calculateES(const char* horizon, double confidence = 0.95);
    double calculatePFE(const char* horizon, double confidence = 0.95);
};

class MEquityFutureAdapter : public AdapterFacade<metrics::EquityFutureAdapter> {
public:
    // None, or a null handle: std::invalid_argument "EquityFuture pointer is null".
    MEquityFutureAdapter(MEquityFuture* future, const char* instrumentId = "", const char* tradeId = "",
                         const char* portfolioKey = "");
    MEquityFutureAdapter(void* future, const char* instrumentId = "", const char* tradeId = "",
                         const char* portfolioKey = "");

    KEZ_FACADE_STRICT_CURVE_SETTER(setDiscountCurve, m_core->setDiscountCurve(facade::unowned(curve)))
    KEZ_FACADE_STRICT_CURVE_SETTER(setDividendCurve, m_core->setDividendCurve(facade::unowned(curve)))
    KEZ_FACADE_STRICT_CURVE_SETTER(setFundingCurve, m_core->setFundingCurve(facade::unowned(curve)))

    void setSpotPrice(double price) { m_core->setSpotPrice(price); }
    void setMarketPrice(double price) { m_core->setMarketPrice(price); }
    void setPreviousState(double price, double spot = 0.0, double basis = 0.0) {
        m_core->setPreviousState(price, spot, basis);
    }
    const char* getMaturityDate() { return returnText(m_core->getDeliveryDate()); }
    // Kept for callers that pass a forward curve: accepted and not used.
    void setForwardCurve(void*) {}
    // The portfolio key is the one given at construction: accepted and not used.
    void setPortfolioKey(const char*) {}
};

class MFundAdapter : public AdapterFacade<metrics::FundAdapter> {
public:
    // A disposed MFund, None, or a null handle: std::invalid_argument "Fund pointer is null".
    MFundAdapter(MFund* fund, const char* instrumentId = "", const char* tradeId = "", const char* portfolioKey = "");
    MFundAdapter(void* fund, const char* instrumentId = "", const char* tradeId = "", const char* portfolioKey = "");

    KEZ_FACADE_STRICT_CURVE_SETTER(setDiscountCurve, m_core->setDiscountCurve(facade::unowned(curve)))

    void setMarketPrice(double price) { m_core->setMarketPrice(price); }
    void setPreviousState(double a, double b, double c) { m_core->setPreviousState(a, b, c); }
    const char* getMaturityDate() { return returnText(std::string()); }
    void setNAV(double nav) { m_core->setNAV(nav); }
    bool isETF() { return m_core->isETF(); }
    bool isMutualFund() { return m_core->isMutualFund(); }
};

class MCommodityFutureAdapter : public AdapterFacade<metrics::CommodityFutureAdapter> {
public:
    // An MCommodityFuture without a future, or None: std::invalid_argument
    // "CommodityFuture pointer is null".
    MCommodityFutureAdapter(MCommodityFuture* future, const char* instrumentId = "", const char* tradeId = "",
                            const char* portfolioKey = "");

    KEZ_FACADE_STRICT_CURVE_SETTER(setDiscountCurve, m_core->setDiscountCurve(facade::unowned(curve)))
    KEZ_FACADE_STRICT_CURVE_SETTER(setConvenienceYieldCurve, m_core->setConvenienceYieldCurve(facade::unowned(curve)))

    void setSpotPrice(double price) { m_core->setSpotPrice(price); }
    void setMarketPrice(double price) { m_core->setMarketPrice(price); }
    const char* getMaturityDate() { return returnText(m_core->getDeliveryDate()); }
    // Kept for callers that pass a forward curve: accepted and not used.
    void setForwardCurve(void*) {}
    // The portfolio key is the one given at construction: accepted and not used.
    void setPortfolioKey(const char*) {}
};

// A wealth-management product over the fund adapter of an MFundAdapter: it shares that adapter
// (and what the MFundAdapter keeps alive for it), so it stays valid after the MFundAdapter is
// dropped and sees every later change made through it.
class MWMProductAdapter : public AdapterFacade<metrics::WMProductAdapter> {
public:
    // None: std::invalid_argument "MWMProductAdapter: fund_adapter parameter is null"; an
    // MFundAdapter without a core adapter: "MWMProductAdapter: fund_adapter getHandler() returned null".
    explicit MWMProductAdapter(MFundAdapter* fundAdapter);

    const char* getMaturityDate() { return returnText(std::string()); }
    // The fund adapter's notional; 0.0 without one.
    double getNotional() {
        const auto& fund = m_core->getFundAdapter();
        return fund ? fund->getNotional() : 0.0;
    }
};

} // namespace kez
