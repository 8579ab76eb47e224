/*
 * Groups metric adapters into portfolios and rolls portfolios up under a parent key. An addAdapter
 * overload takes either a core adapter or a facade; the facade route unwraps the shared core and
 * calls the core route, so both end in the same core call. The manager facade does likewise for
 * whole portfolios, and wraps the core portfolios it hands back in new facades. Its
 * calculateValuationMetrics and calculateMetricsByProductType collect the portfolios' valuations
 * here and finish in rollUpPortfolioLists, while the calculateParent methods leave all the work to
 * the core manager.
 */
#include "MPortfolioFacades.hpp"

#include "MBondCreditFacades.hpp"
#include "MEquityFundFacades.hpp"
#include "MFXOptionFacades.hpp"
#include "MRateFacades.hpp"

#include <algorithm>
#include <cmath>

#include "kez/metrics/BondFutureAdapter.hpp"
#include "kez/metrics/CommodityFutureAdapter.hpp"
#include "kez/metrics/CommodityOptionAdapter.hpp"
#include "kez/metrics/EquityFutureAdapter.hpp"
#include "kez/metrics/EquityOptionAdapter.hpp"
#include "kez/metrics/FRAAdapter.hpp"
#include "kez/metrics/FXForwardSwapAdapter.hpp"
#include "kez/metrics/FXNDFAdapter.hpp"
#include "kez/metrics/FXOptionsAdapter.hpp"
#include "kez/metrics/MetricAggregation.hpp"
#include "kez/metrics/MetricBuilders.hpp"
#include "kez/metrics/PortfolioMemberAggregation.hpp"
#include "kez/metrics/RepoAdapter.hpp"
#include "kez/metrics/TRSAdapter.hpp"
#include "kez/metrics/VanillaSwapAdapter.hpp"

namespace kez {

// The core overloads pass the pointer on as received. The test for null in the facade overloads
// further down covers the facade pointer, not the core adapter behind it.
void MFXPortfolioAdapter::addAdapter(const boost::shared_ptr<metrics::FXNDFAdapter>& adapter) {
    m_core->addFXInstrument(adapter);
}
void MFXPortfolioAdapter::addAdapter(const boost::shared_ptr<metrics::FXForwardSwapAdapter>& adapter) {
    m_core->addFXInstrument(adapter);
}

void MFuturePortfolioAdapter::addAdapter(const boost::shared_ptr<metrics::EquityFutureAdapter>& adapter) {
    m_core->addFutureInstrument(adapter);
}
void MFuturePortfolioAdapter::addAdapter(const boost::shared_ptr<metrics::CommodityFutureAdapter>& adapter) {
    m_core->addFutureInstrument(adapter);
}

// The option overloads differ only in the product class they accept; FX, commodity and equity
// options all enter the core through the same addOption.
void MOptionPortfolioAdapter::addAdapter(const boost::shared_ptr<metrics::FXOptionsAdapter>& adapter) {
    m_core->addOption(adapter);
}
void MOptionPortfolioAdapter::addAdapter(const boost::shared_ptr<metrics::CommodityOptionAdapter>& adapter) {
    m_core->addOption(adapter);
}
void MOptionPortfolioAdapter::addAdapter(const boost::shared_ptr<metrics::EquityOptionAdapter>& adapter) {
    m_core->addOption(adapter);
}

// Swaps, total return swaps, repos, FRAs and bond futures share one core entry point, so a bond
// future is added to the rate portfolio here and not to the futures portfolio.
void MRatePortfolioAdapter::addAdapter(const boost::shared_ptr<metrics::VanillaSwapAdapter>& adapter) {
    m_core->addRateInstrument(adapter);
}
void MRatePortfolioAdapter::addAdapter(const boost::shared_ptr<metrics::TRSAdapter>& adapter) {
    m_core->addRateInstrument(adapter);
}
void MRatePortfolioAdapter::addAdapter(const boost::shared_ptr<metrics::RepoAdapter>& adapter) {
    m_core->addRateInstrument(adapter);
}
void MRatePortfolioAdapter::addAdapter(const boost::shared_ptr<metrics::FRAAdapter>& adapter) {
    m_core->addRateInstrument(adapter);
}
void MRatePortfolioAdapter::addAdapter(const boost::shared_ptr<metrics::BondFutureAdapter>& adapter) {
    m_core->addRateInstrument(adapter);
}

// Member facades: the portfolio shares the facade's core adapter and what the facade keeps for it.
void MBondPortfolioAdapter::addAdapter(MBondAdapter* adapter) {
    // A null facade is ignored without an error, and the portfolio stays as it was. The inner call
    // goes to the overload that takes a core adapter, so it does not recurse; the facade overloads
    // below follow the same pattern.
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MEquityPortfolioAdapter::addAdapter(MEquitySpotAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MFXPortfolioAdapter::addAdapter(MFXNDFAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MFXPortfolioAdapter::addAdapter(MFXForwardSwapAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MOptionPortfolioAdapter::addAdapter(MFXOptionsAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MOptionPortfolioAdapter::addAdapter(MCommodityOptionAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MOptionPortfolioAdapter::addAdapter(MEquityOptionAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MFundPortfolioAdapter::addAdapter(MFundAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MFuturePortfolioAdapter::addAdapter(MEquityFutureAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MFuturePortfolioAdapter::addAdapter(MCommodityFutureAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MRatePortfolioAdapter::addAdapter(MVanillaSwapAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MRatePortfolioAdapter::addAdapter(MRepoAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MRatePortfolioAdapter::addAdapter(MFRAAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MRatePortfolioAdapter::addAdapter(MTRSAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}
void MRatePortfolioAdapter::addAdapter(MBondFutureAdapter* adapter) {
    if (adapter != nullptr) addAdapter(adapter->sharedCore());
}

namespace {
namespace MPortfolioFacadesLocal {

// The valuation lists of one kind's portfolios, in key order.
template <class Adapter>
void collectPortfolioValuations(const std::map<std::string, boost::shared_ptr<Adapter>>& shelf,
                                std::vector<std::vector<metrics::MetricResult>>& lists) {
    // Null entries are skipped, but a portfolio whose valuation is empty still adds an empty list,
    // so a non-empty `lists` means that at least one portfolio exists. The function appends and
    // does not clear, which lets calculateValuationMetrics call it once per kind on the same
    // vector.
    for (const auto& entry : shelf)
        if (entry.second) lists.push_back(entry.second->calculateValuationMetrics());
}

// The parent roll-up the core manager gives a key, over the given lists: the manager's engine
// when it has one, else the built-in rules; the portfolios' trade counts when the roll-up has no
// count of its own. Ascending metric order (records of one metric keep the roll-up's order).
std::vector<metrics::MetricResult> rollUpPortfolioLists(const metrics::HierarchicalPortfolioManager& manager,
                                                        const std::vector<std::vector<metrics::MetricResult>>& lists,
                                                        const std::string& key) {
    using metrics::Metric;
    using metrics::MetricResult;
    // The engine is optional. Either route receives the same lists, key and "PARENT" level, so the
    // steps below need not know which one produced the records.
    const auto engine = manager.getAggregationEngine();
    std::vector<MetricResult> records =
        engine ? engine->aggregate(lists, key, "PARENT") : metrics::aggregateParentMetrics(lists, key, "PARENT");
    // A count already in the roll-up wins; adding the portfolios' counts as well would give the
    // metric two records.
    const bool counted = std::any_of(records.begin(), records.end(),
                                     [](const MetricResult& r) { return r.metric_ == Metric::TRADE_COUNT; });
    // Without portfolios nothing is appended. With portfolios that carry counts 3 and 2 and a
    // third that has no count record, the appended count is 5; if none has a count record, it is
    // 0.
    if (!lists.empty() && !counted) {
        double sum = 0.0;
        for (const auto& list : lists) {
            // Only the first TRADE_COUNT record of a list is added, so a portfolio contributes at
            // most one count.
            const auto found = std::find_if(list.begin(), list.end(),
                                            [](const MetricResult& r) { return r.metric_ == Metric::TRADE_COUNT; });
            if (found != list.end()) sum += found->value;
        }
        // The test before the cast matters: converting a negative or NaN double to std::size_t is
        // undefined behaviour. NaN > 0.0 is false, so both cases give 0 here, and a fractional sum
        // is cut towards zero (4.7 gives 4).
        metrics::appendTradeCountMetric(records, sum > 0.0 ? static_cast<std::size_t>(sum) : 0u, "PARENT");
        // One NaN count makes the whole sum NaN, and the record just appended then holds 0. Both
        // values are overwritten with NaN and the record is marked ERROR_FALLBACK, so an unknown
        // count does not read as no trades. This has to run before the sort, while the count is
        // still the last record.
        if (std::isnan(sum)) {
            records.back().value = sum;
            records.back().value_measure_ccy = sum;
            metrics::setProvenance(records.back(), metrics::MetricProvenance::ERROR_FALLBACK,
                                   "a portfolio trade count is not a number");
        }
    }
    // The order follows the numeric values of the Metric enum, so renumbering the enum reorders
    // the output. Sorting comes last so that an appended trade count also lands in its place.
    std::stable_sort(records.begin(), records.end(), [](const MetricResult& a, const MetricResult& b) {
        return static_cast<int>(a.metric_) < static_cast<int>(b.metric_);
    });
    return records;
}

// Builds a new facade around each non-null core portfolio. Repeated calls give different facade
// objects over the same cores, and the result is shorter than the input when there are nulls.
// Callers name Facade; Adapter is deduced.
template <class Facade, class Adapter>
std::vector<boost::shared_ptr<Facade>> facadesOver(const std::vector<boost::shared_ptr<Adapter>>& portfolios) {
    std::vector<boost::shared_ptr<Facade>> out;
    out.reserve(portfolios.size());
    for (const auto& portfolio : portfolios)
        if (portfolio) out.push_back(boost::shared_ptr<Facade>(new Facade(portfolio)));
    return out;
}

// The same for a keyed shelf: the values are taken in key order and the keys are dropped. Null
// values are copied too and fall out in the vector overload.
template <class Facade, class Adapter>
std::vector<boost::shared_ptr<Facade>> facadesOver(const std::map<std::string, boost::shared_ptr<Adapter>>& shelf) {
    std::vector<boost::shared_ptr<Adapter>> portfolios;
    portfolios.reserve(shelf.size());
    for (const auto& entry : shelf) portfolios.push_back(entry.second);
    // This resolves to the vector overload, because a vector cannot match the map parameter.
    return facadesOver<Facade>(portfolios);
}

} // namespace MPortfolioFacadesLocal
} // namespace

using namespace MPortfolioFacadesLocal;

// The facade starts with a core manager of its own. The key given here labels the roll-ups of
// calculateValuationMetrics and calculateMetricsByProductType; the calculateParent methods take
// their key from the caller instead.
MHierarchicalPortfolioManager::MHierarchicalPortfolioManager(const char* key)
    : m_core(new metrics::HierarchicalPortfolioManager()), m_key(facade::textOf(key)) {}

// Defines the four manager methods of one portfolio kind: two ways to add, the children of a
// parent key, and the full listing. Name goes into the method names, Adapter is the core class,
// and M plus Adapter is the facade class. An entry (Bond, BondPortfolioAdapter), for example,
// would give getChildBondPortfolios returning MBondPortfolioAdapter facades. A null facade is
// ignored; a core pointer is passed on as it is.
#define KEZ_MANAGER_FACADE_KIND(Name, Adapter)                                                          \
    void MHierarchicalPortfolioManager::addPortfolioAdapter(M##Adapter* portfolio) {                   \
        if (portfolio != nullptr) m_core->addPortfolioAdapter(portfolio->sharedCore());                \
    }                                                                                                  \
    void MHierarchicalPortfolioManager::addPortfolioAdapter(const boost::shared_ptr<metrics::Adapter>& portfolio) { \
        m_core->addPortfolioAdapter(portfolio);                                                        \
    }                                                                                                  \
    std::vector<boost::shared_ptr<M##Adapter>> MHierarchicalPortfolioManager::getChild##Name##Portfolios( \
        const char* parentKey) {                                                                       \
        return facadesOver<M##Adapter>(m_core->getChild##Name##Portfolios(facade::textOf(parentKey))); \
    }                                                                                                  \
    std::vector<boost::shared_ptr<M##Adapter>> MHierarchicalPortfolioManager::all##Name##Portfolios() { \
        return facadesOver<M##Adapter>(m_core->getAll##Name##Portfolios());                            \
    }
// The same kind list drives these definitions and both calculations below, so a kind added to it
// reaches all three and needs a matching facade class.
KEZ_HIERARCHY_PORTFOLIO_KINDS(KEZ_MANAGER_FACADE_KIND)
#undef KEZ_MANAGER_FACADE_KIND

std::vector<metrics::MetricResult> MHierarchicalPortfolioManager::calculateValuationMetrics() {
    // Collects the portfolios of each listed kind into one vector, by kind and then by key.
    // Nothing is filtered by m_key: it is only the key handed to the roll-up, which covers the
    // manager's whole shelves.
    std::vector<std::vector<metrics::MetricResult>> lists;
#define KEZ_MANAGER_COLLECT_KIND(Name, Adapter) collectPortfolioValuations(m_core->getAll##Name##Portfolios(), lists);
    KEZ_HIERARCHY_PORTFOLIO_KINDS(KEZ_MANAGER_COLLECT_KIND)
#undef KEZ_MANAGER_COLLECT_KIND
    return rollUpPortfolioLists(*m_core, lists, m_key);
}

// The int in each pair is the kind's place in the kind list, counted from 1, so reordering that
// list changes the codes callers receive.
std::vector<std::pair<int, std::vector<metrics::MetricResult>>>
MHierarchicalPortfolioManager::calculateMetricsByProductType() {
    std::vector<std::pair<int, std::vector<metrics::MetricResult>>> out;
    int code = 0;
// The code advances before the test for empty records, so a kind with no records leaves a gap: if
// only the first and third kinds have records, the codes are 1 and 3. The braces give each kind
// fresh lists, so no valuations carry over from one kind to the next.
#define KEZ_MANAGER_KIND_ROLL_UP(Name, Adapter)                                                         \
    {                                                                                                  \
        ++code;                                                                                        \
        std::vector<std::vector<metrics::MetricResult>> lists;                                         \
        collectPortfolioValuations(m_core->getAll##Name##Portfolios(), lists);                         \
        std::vector<metrics::MetricResult> records = rollUpPortfolioLists(*m_core, lists, m_key);      \
        if (!records.empty()) out.emplace_back(code, std::move(records));                              \
    }
    KEZ_HIERARCHY_PORTFOLIO_KINDS(KEZ_MANAGER_KIND_ROLL_UP)
#undef KEZ_MANAGER_KIND_ROLL_UP
    return out;
}

// This and the four methods below work on the key passed in, not on m_key, and return the core
// manager's result as it comes, without the trade count and sorting steps of rollUpPortfolioLists.
std::vector<metrics::MetricResult> MHierarchicalPortfolioManager::calculateParentValuationMetrics(const char* parentKey) {
    return m_core->calculateParentValuationMetrics(facade::textOf(parentKey));
}
std::vector<metrics::MetricResult> MHierarchicalPortfolioManager::calculateParentRiskMetrics(const char* parentKey) {
    return m_core->calculateParentRiskMetrics(facade::textOf(parentKey));
}
std::vector<metrics::MetricResult> MHierarchicalPortfolioManager::calculateParentCarryMetrics(const char* parentKey) {
    return m_core->calculateParentCarryMetrics(facade::textOf(parentKey));
}
std::vector<metrics::MetricResult> MHierarchicalPortfolioManager::calculateParentBrinsonAttribution(
    const char* parentKey, const std::vector<metrics::EquityBenchmarkPosition>& benchmark,
    const metrics::EquityMarketSnapshot& start, const metrics::EquityMarketSnapshot& end) {
    return m_core->calculateParentBrinsonAttribution(facade::textOf(parentKey), benchmark, start, end);
}
std::vector<metrics::MetricResult> MHierarchicalPortfolioManager::calculateParentCampisiAttribution(
    const char* parentKey, const metrics::CampisiMarketDataSnapshot& start, const metrics::CampisiMarketDataSnapshot& end,
    const std::vector<std::string>& keyTenors) {
    return m_core->calculateParentCampisiAttribution(facade::textOf(parentKey), start, end, keyTenors);
}

} // namespace kez
