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

// One kind of member a portfolio class takes: the member's facade class and its core adapter.
template <class MemberFacade, class MemberCore>
struct PortfolioMember {
    using Facade = MemberFacade;
    using Core = MemberCore;
};

// addAdapter for one kind of member: a member facade gives its core adapter with everything that
// adapter needs (None is ignored); a core adapter goes to the portfolio's adder as it is (the
// portfolio ignores a null one). Portfolio is the PortfolioFacade that holds the slot.
template <class Portfolio, auto Add, class Member>
class PortfolioMemberSlot {
public:
    void addAdapter(typename Member::Facade* adapter) {
        if (adapter != nullptr) addAdapter(adapter->sharedCore());
    }
    void addAdapter(const boost::shared_ptr<typename Member::Core>& adapter) {
        (static_cast<Portfolio*>(this)->core().get()->*Add)(adapter);
    }
};

// What the seven portfolio classes share: the core portfolio, its name, the returned-text buffer
// (shared by getPortfolioKey and getPortfolioName) and addAdapter for each kind of member (Add the
// core portfolio's adder).
template <class Core, auto Add, class... Members>
class PortfolioFacade : public AdapterFacade<Core>,
                        public PortfolioMemberSlot<PortfolioFacade<Core, Add, Members...>, Add, Members>... {
public:
    explicit PortfolioFacade(const char* key, const char* name = nullptr)
        : AdapterFacade<Core>(boost::shared_ptr<Core>(new Core(facade::textOf(key), facade::textOf(name)))) {}
    // A second face of a portfolio held elsewhere (the manager's child lists).
    explicit PortfolioFacade(boost::shared_ptr<Core> shared) : AdapterFacade<Core>(std::move(shared)) {}

    using CoreType = Core;
    using PortfolioMemberSlot<PortfolioFacade, Add, Members>::addAdapter...;

    const char* getPortfolioName() { return this->returnText(this->m_core->getPortfolioName()); }
    void setPortfolioName(const char* name) { this->m_core->setPortfolioName(facade::textOf(name)); }
};

class MBondPortfolioAdapter
    : public PortfolioFacade<metrics::BondPortfolioAdapter, &metrics::BondPortfolioAdapter::addBond,
                             PortfolioMember<MBondAdapter, metrics::BondAdapter>> {
public:
    using PortfolioFacade::PortfolioFacade;
    std::vector<metrics::MetricResult> calculateCampisiAttribution(const metrics::CampisiMarketDataSnapshot& start,
                                                                   const metrics::CampisiMarketDataSnapshot& end,
                                                                   const std::vector<std::string>& keyTenors) {
        return m_core->calculateCampisiAttribution(start, end, keyTenors);
    }
    int getBondCount() { return static_cast<int>(m_core->getBondCount()); }
};

class MEquityPortfolioAdapter
    : public PortfolioFacade<metrics::EquityPortfolioAdapter, &metrics::EquityPortfolioAdapter::addStock,
                             PortfolioMember<MEquitySpotAdapter, metrics::EquitySpotAdapter>> {
public:
    using PortfolioFacade::PortfolioFacade;
    int getStockCount() { return static_cast<int>(m_core->getStockCount()); }
};

class MFXPortfolioAdapter
    : public PortfolioFacade<metrics::FXPortfolioAdapter, &metrics::FXPortfolioAdapter::addFXInstrument,
                             PortfolioMember<MFXNDFAdapter, metrics::FXNDFAdapter>,
                             PortfolioMember<MFXForwardSwapAdapter, metrics::FXForwardSwapAdapter>> {
public:
    using PortfolioFacade::PortfolioFacade;
};

class MFundPortfolioAdapter
    : public PortfolioFacade<metrics::FundPortfolioAdapter, &metrics::FundPortfolioAdapter::addFund,
                             PortfolioMember<MFundAdapter, metrics::FundAdapter>> {
public:
    using PortfolioFacade::PortfolioFacade;
};

class MFuturePortfolioAdapter
    : public PortfolioFacade<metrics::FuturePortfolioAdapter, &metrics::FuturePortfolioAdapter::addFutureInstrument,
                             PortfolioMember<MEquityFutureAdapter, metrics::EquityFutureAdapter>,
                             PortfolioMember<MCommodityFutureAdapter, metrics::CommodityFutureAdapter>> {
public:
    using PortfolioFacade::PortfolioFacade;
};

class MOptionPortfolioAdapter
    : public PortfolioFacade<metrics::OptionPortfolioAdapter, &metrics::OptionPortfolioAdapter::addOption,
                             PortfolioMember<MFXOptionsAdapter, metrics::FXOptionsAdapter>,
                             PortfolioMember<MCommodityOptionAdapter, metrics::CommodityOptionAdapter>,
                             PortfolioMember<MEquityOptionAdapter, metrics::EquityOptionAdapter>> {
public:
    using PortfolioFacade::PortfolioFacade;
};

class MRatePortfolioAdapter
    : public PortfolioFacade<metrics::RatePortfolioAdapter, &metrics::RatePortfolioAdapter::addRateInstrument,
                             PortfolioMember<MVanillaSwapAdapter, metrics::VanillaSwapAdapter>,
                             PortfolioMember<MRepoAdapter, metrics::RepoAdapter>,
                             PortfolioMember<MFRAAdapter, metrics::FRAAdapter>,
                             PortfolioMember<MTRSAdapter, metrics::TRSAdapter>,
                             PortfolioMember<MBondFutureAdapter, metrics::BondFutureAdapter>> {
public:
    using PortfolioFacade::PortfolioFacade;
};

// addPortfolioAdapter of the manager for one portfolio class: a portfolio facade gives its core
// portfolio (None is ignored); a core portfolio is handed on as it is.
template <class Manager, class Portfolio>
class ManagerPortfolioSlot {
public:
    void addPortfolioAdapter(Portfolio* portfolio) {
        if (portfolio != nullptr) addPortfolioAdapter(portfolio->sharedCore());
    }
    void addPortfolioAdapter(const boost::shared_ptr<typename Portfolio::CoreType>& portfolio) {
        static_cast<Manager*>(this)->core()->addPortfolioAdapter(portfolio);
    }
};

template <class Manager, class... Portfolios>
class ManagerPortfolioSlots : public ManagerPortfolioSlot<Manager, Portfolios>... {
public:
    using ManagerPortfolioSlot<Manager, Portfolios>::addPortfolioAdapter...;
};

// The hierarchical portfolio manager: a core manager that shares the registered portfolios, a key
// of its own, and the returned-text buffer (shared by getPortfolioKey and getParentKey).
class MHierarchicalPortfolioManager
    : public ManagerPortfolioSlots<MHierarchicalPortfolioManager, MBondPortfolioAdapter, MEquityPortfolioAdapter,
                                   MFXPortfolioAdapter, MFundPortfolioAdapter, MFuturePortfolioAdapter,
                                   MOptionPortfolioAdapter, MRatePortfolioAdapter> {
public:
    explicit MHierarchicalPortfolioManager(const char* key = nullptr);
    MHierarchicalPortfolioManager(const MHierarchicalPortfolioManager&) = delete;
    MHierarchicalPortfolioManager& operator=(const MHierarchicalPortfolioManager&) = delete;

    void* getHandler() { return static_cast<void*>(m_core.get()); }

    // A null portfolio is ignored; a second one of a kind under one key replaces the first.
    using ManagerPortfolioSlots::addPortfolioAdapter;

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
