#pragma once

// The Python portfolio classes (MBondPortfolioAdapter ... MRatePortfolioAdapter) and the
// hierarchical portfolio manager over them. Each portfolio class owns one core portfolio and shares
// it with whoever else holds it (the manager, the facades the manager hands out); the portfolios
// share ownership of their members, so neither a member nor a registered portfolio dangles when
// Python drops the object it was given.
//
// Python sees these classes through their declarations in kezPortfolioFacades.i.

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

#include "kez/metrics/portfolio/BondPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/EquityPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/FXPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/FundPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/FuturePortfolioAdapter.hpp"
#include "kez/metrics/portfolio/HierarchicalPortfolioManager.hpp"
#include "kez/metrics/portfolio/OptionPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/RatePortfolioAdapter.hpp"
#include "metrics/framework/MAdapterFacade.hpp"

namespace kez {

namespace metrics {
class CommodityFutureAdapter;
class CommodityOptionAdapter;
class EquityFutureAdapter;
class EquityOptionAdapter;
class FRAAdapter;
class FXForwardSwapAdapter;
class FXNDFAdapter;
class FXOptionsAdapter;
class RepoAdapter;
class TRSAdapter;
class VanillaSwapAdapter;
class BondFutureAdapter;
} // namespace metrics

class MBondAdapter;
class MBondFutureAdapter;
class MCommodityOptionAdapter;
class MEquityOptionAdapter;
class MFXForwardSwapAdapter;
class MFXNDFAdapter;
class MFXOptionsAdapter;
class MCommodityFutureAdapter;
class MEquityFutureAdapter;
class MEquitySpotAdapter;
class MFRAAdapter;
class MFundAdapter;
class MRepoAdapter;
class MTRSAdapter;
class MVanillaSwapAdapter;

// What the seven portfolio classes share: the core portfolio, its name and the returned-text buffer
// (shared by getPortfolioKey and getPortfolioName).
template <class Core>
class PortfolioFacade : public AdapterFacade<Core> {
public:
    const char* getPortfolioName() { return this->returnText(this->m_core->getPortfolioName()); }
    void setPortfolioName(const char* name) { this->m_core->setPortfolioName(facade::textOf(name)); }

protected:
    PortfolioFacade(const char* key, const char* name)
        : AdapterFacade<Core>(boost::shared_ptr<Core>(new Core(facade::textOf(key), facade::textOf(name)))) {}
    explicit PortfolioFacade(boost::shared_ptr<Core> shared) : AdapterFacade<Core>(std::move(shared)) {}
};

class MBondPortfolioAdapter : public PortfolioFacade<metrics::BondPortfolioAdapter> {
public:
    explicit MBondPortfolioAdapter(const char* key, const char* name = nullptr) : PortfolioFacade(key, name) {}
#ifndef SWIG
    // A second face of a portfolio held elsewhere (the manager's child lists).
    explicit MBondPortfolioAdapter(boost::shared_ptr<metrics::BondPortfolioAdapter> shared)
        : PortfolioFacade(std::move(shared)) {}
#endif
    // A member facade gives its core adapter with everything that adapter needs; None is ignored.
    void addAdapter(MBondAdapter* adapter);
    // A null adapter is ignored.
    void addAdapter(const boost::shared_ptr<metrics::BondAdapter>& adapter) { m_core->addBond(adapter); }
    std::vector<metrics::MetricResult> calculateCampisiAttribution(const metrics::CampisiMarketDataSnapshot& start,
                                                                   const metrics::CampisiMarketDataSnapshot& end,
                                                                   const std::vector<std::string>& keyTenors) {
        return m_core->calculateCampisiAttribution(start, end, keyTenors);
    }
    int getBondCount() { return static_cast<int>(m_core->getBondCount()); }
};

class MEquityPortfolioAdapter : public PortfolioFacade<metrics::EquityPortfolioAdapter> {
public:
    explicit MEquityPortfolioAdapter(const char* key, const char* name = nullptr) : PortfolioFacade(key, name) {}
#ifndef SWIG
    explicit MEquityPortfolioAdapter(boost::shared_ptr<metrics::EquityPortfolioAdapter> shared)
        : PortfolioFacade(std::move(shared)) {}
#endif
    // A member facade gives its core adapter with everything that adapter needs; None is ignored.
    void addAdapter(MEquitySpotAdapter* adapter);
    void addAdapter(const boost::shared_ptr<metrics::EquitySpotAdapter>& adapter) { m_core->addStock(adapter); }
    int getStockCount() { return static_cast<int>(m_core->getStockCount()); }
};

class MFXPortfolioAdapter : public PortfolioFacade<metrics::FXPortfolioAdapter> {
public:
    explicit MFXPortfolioAdapter(const char* key, const char* name = nullptr) : PortfolioFacade(key, name) {}
#ifndef SWIG
    explicit MFXPortfolioAdapter(boost::shared_ptr<metrics::FXPortfolioAdapter> shared)
        : PortfolioFacade(std::move(shared)) {}
#endif
    // A member facade gives its core adapter with everything that adapter needs; None is ignored.
    void addAdapter(MFXNDFAdapter* adapter);
    void addAdapter(MFXForwardSwapAdapter* adapter);
    void addAdapter(const boost::shared_ptr<metrics::FXNDFAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<metrics::FXForwardSwapAdapter>& adapter);
};

class MFundPortfolioAdapter : public PortfolioFacade<metrics::FundPortfolioAdapter> {
public:
    explicit MFundPortfolioAdapter(const char* key, const char* name = nullptr) : PortfolioFacade(key, name) {}
#ifndef SWIG
    explicit MFundPortfolioAdapter(boost::shared_ptr<metrics::FundPortfolioAdapter> shared)
        : PortfolioFacade(std::move(shared)) {}
#endif
    // A member facade gives its core adapter with everything that adapter needs; None is ignored.
    void addAdapter(MFundAdapter* adapter);
    void addAdapter(const boost::shared_ptr<metrics::FundAdapter>& adapter) { m_core->addFund(adapter); }
};

class MFuturePortfolioAdapter : public PortfolioFacade<metrics::FuturePortfolioAdapter> {
public:
    explicit MFuturePortfolioAdapter(const char* key, const char* name = nullptr) : PortfolioFacade(key, name) {}
#ifndef SWIG
    explicit MFuturePortfolioAdapter(boost::shared_ptr<metrics::FuturePortfolioAdapter> shared)
        : PortfolioFacade(std::move(shared)) {}
#endif
    // A member facade gives its core adapter with everything that adapter needs; None is ignored.
    void addAdapter(MEquityFutureAdapter* adapter);
    void addAdapter(MCommodityFutureAdapter* adapter);
    void addAdapter(const boost::shared_ptr<metrics::EquityFutureAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<metrics::CommodityFutureAdapter>& adapter);
};

class MOptionPortfolioAdapter : public PortfolioFacade<metrics::OptionPortfolioAdapter> {
public:
    explicit MOptionPortfolioAdapter(const char* key, const char* name = nullptr) : PortfolioFacade(key, name) {}
#ifndef SWIG
    explicit MOptionPortfolioAdapter(boost::shared_ptr<metrics::OptionPortfolioAdapter> shared)
        : PortfolioFacade(std::move(shared)) {}
#endif
    // A member facade gives its core adapter with everything that adapter needs; None is ignored.
    void addAdapter(MFXOptionsAdapter* adapter);
    void addAdapter(MCommodityOptionAdapter* adapter);
    void addAdapter(MEquityOptionAdapter* adapter);
    void addAdapter(const boost::shared_ptr<metrics::FXOptionsAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<metrics::CommodityOptionAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<metrics::EquityOptionAdapter>& adapter);
};

class MRatePortfolioAdapter : public PortfolioFacade<metrics::RatePortfolioAdapter> {
public:
    explicit MRatePortfolioAdapter(const char* key, const char* name = nullptr) : PortfolioFacade(key, name) {}
#ifndef SWIG
    explicit MRatePortfolioAdapter(boost::shared_ptr<metrics::RatePortfolioAdapter> shared)
        : PortfolioFacade(std::move(shared)) {}
#endif
    // A member facade gives its core adapter with everything that adapter needs; None is ignored.
    void addAdapter(MVanillaSwapAdapter* adapter);
    void addAdapter(MRepoAdapter* adapter);
    void addAdapter(MFRAAdapter* adapter);
    void addAdapter(MTRSAdapter* adapter);
    void addAdapter(MBondFutureAdapter* adapter);
    void addAdapter(const boost::shared_ptr<metrics::VanillaSwapAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<metrics::TRSAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<metrics::RepoAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<metrics::FRAAdapter>& adapter);
    void addAdapter(const boost::shared_ptr<metrics::BondFutureAdapter>& adapter);
};

// The hierarchical portfolio manager: a core manager that shares the registered portfolios, a key
// of its own, and the returned-text buffer (shared by getPortfolioKey and getParentKey).
class MHierarchicalPortfolioManager {
public:
    explicit MHierarchicalPortfolioManager(const char* key = nullptr);
    MHierarchicalPortfolioManager(const MHierarchicalPortfolioManager&) = delete;
    MHierarchicalPortfolioManager& operator=(const MHierarchicalPortfolioManager&) = delete;

    void* getHandler() { return static_cast<void*>(m_core.get()); }

    // A null portfolio is ignored; a second one of a kind under one key replaces the first.
    void addPortfolioAdapter(MBondPortfolioAdapter* portfolio);
    void addPortfolioAdapter(MEquityPortfolioAdapter* portfolio);
    void addPortfolioAdapter(MFXPortfolioAdapter* portfolio);
    void addPortfolioAdapter(MFundPortfolioAdapter* portfolio);
    void addPortfolioAdapter(MFuturePortfolioAdapter* portfolio);
    void addPortfolioAdapter(MOptionPortfolioAdapter* portfolio);
    void addPortfolioAdapter(MRatePortfolioAdapter* portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<metrics::BondPortfolioAdapter>& portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<metrics::EquityPortfolioAdapter>& portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<metrics::FXPortfolioAdapter>& portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<metrics::FundPortfolioAdapter>& portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<metrics::FuturePortfolioAdapter>& portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<metrics::OptionPortfolioAdapter>& portfolio);
    void addPortfolioAdapter(const boost::shared_ptr<metrics::RatePortfolioAdapter>& portfolio);

    // The valuation records of every registered portfolio (kinds in code order, keys in order),
    // rolled up by the built-in parent aggregation under the manager's key: records merge only
    // when their aggregation keys agree (metric, bucket, currency, unit, ...), so figures in two
    // currencies stay two records. Ascending metric order.
    std::vector<metrics::MetricResult> calculateValuationMetrics();
    // The same roll-up per kind, for the kinds that give records, by ascending kind code.
    std::vector<std::pair<int, std::vector<metrics::MetricResult>>> calculateMetricsByProductType();

    std::vector<metrics::MetricResult> calculateParentValuationMetrics(const char* parentKey);
    std::vector<metrics::MetricResult> calculateParentRiskMetrics(const char* parentKey);
    std::vector<metrics::MetricResult> calculateParentCarryMetrics(const char* parentKey);
    std::vector<metrics::MetricResult> calculateParentBrinsonAttribution(
        const char* parentKey, const std::vector<metrics::EquityBenchmarkPosition>& benchmark,
        const metrics::EquityMarketSnapshot& start, const metrics::EquityMarketSnapshot& end);
    std::vector<metrics::MetricResult> calculateParentCampisiAttribution(const char* parentKey,
                                                                         const metrics::CampisiMarketDataSnapshot& start,
                                                                         const metrics::CampisiMarketDataSnapshot& end,
                                                                         const std::vector<std::string>& keyTenors);

    // New facades over the portfolios of a kind below the key (any depth, key order), each sharing
    // its portfolio with the manager.
    std::vector<boost::shared_ptr<MBondPortfolioAdapter>> getChildBondPortfolios(const char* parentKey);
    std::vector<boost::shared_ptr<MEquityPortfolioAdapter>> getChildEquityPortfolios(const char* parentKey);
    std::vector<boost::shared_ptr<MFXPortfolioAdapter>> getChildFXPortfolios(const char* parentKey);
    std::vector<boost::shared_ptr<MFundPortfolioAdapter>> getChildFundPortfolios(const char* parentKey);
    std::vector<boost::shared_ptr<MFuturePortfolioAdapter>> getChildFuturePortfolios(const char* parentKey);
    std::vector<boost::shared_ptr<MOptionPortfolioAdapter>> getChildOptionPortfolios(const char* parentKey);
    std::vector<boost::shared_ptr<MRatePortfolioAdapter>> getChildRatePortfolios(const char* parentKey);
    // New facades over every registered portfolio of a kind, in key order.
    std::vector<boost::shared_ptr<MBondPortfolioAdapter>> allBondPortfolios();
    std::vector<boost::shared_ptr<MEquityPortfolioAdapter>> allEquityPortfolios();
    std::vector<boost::shared_ptr<MFXPortfolioAdapter>> allFXPortfolios();
    std::vector<boost::shared_ptr<MFundPortfolioAdapter>> allFundPortfolios();
    std::vector<boost::shared_ptr<MFuturePortfolioAdapter>> allFuturePortfolios();
    std::vector<boost::shared_ptr<MOptionPortfolioAdapter>> allOptionPortfolios();
    std::vector<boost::shared_ptr<MRatePortfolioAdapter>> allRatePortfolios();

    const char* getParentKey(const char* key) {
        return m_text.hold(metrics::HierarchicalPortfolioManager::getParentKey(facade::textOf(key)));
    }
    bool isParentNode(const char* key) { return m_core->isParentNode(facade::textOf(key)); }
    bool isLeafNode(const char* key) { return m_core->isLeafNode(facade::textOf(key)); }
    void clear() { m_core->clear(); }
    const char* getPortfolioKey() { return m_text.hold(m_key); }

#ifndef SWIG
    const boost::shared_ptr<metrics::HierarchicalPortfolioManager>& core() const { return m_core; }
#endif

private:
    boost::shared_ptr<metrics::HierarchicalPortfolioManager> m_core;
    std::string m_key;
    facade::ReturnedText m_text;
};

} // namespace kez
