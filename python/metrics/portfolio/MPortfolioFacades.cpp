/*
 * Puts Python facades over the core manager's portfolios and rolls their valuation records up
 * under the manager's own key. The valuation path gathers one record list per portfolio from the
 * seven shelves, merges the lists in a single helper and sorts the outcome by metric; the per-kind
 * variant runs the same steps once for each shelf. The getters wrap the core portfolios
 * themselves, not copies, so a change made through a returned facade reaches the portfolio the
 * manager holds. The calculateParent methods skip the local helper and go straight to the core
 * manager with the caller's key.
 */
#include "metrics/portfolio/MPortfolioFacades.hpp"

#include "metrics/bonds/MBondCreditFacades.hpp"
#include "metrics/deltaone/MEquityFundFacades.hpp"
#include "metrics/financing/MFinancingFacades.hpp"
#include "metrics/fx/MFXLinearFacades.hpp"
#include "metrics/options/MFXOptionFacades.hpp"
#include "metrics/rates/MRateFacades.hpp"

#include <algorithm>
#include <cmath>

#include "kez/metrics/bonds/BondFutureAdapter.hpp"
#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"
#include "kez/metrics/financing/FRAAdapter.hpp"
#include "kez/metrics/financing/RepoAdapter.hpp"
#include "kez/metrics/financing/TRSAdapter.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/fx/FXForwardSwapAdapter.hpp"
#include "kez/metrics/fx/FXNDFAdapter.hpp"
#include "kez/metrics/options/CommodityOptionAdapter.hpp"
#include "kez/metrics/options/EquityOptionAdapter.hpp"
#include "kez/metrics/options/FXOptionsAdapter.hpp"
#include "kez/metrics/portfolio/MetricAggregation.hpp"
#include "kez/metrics/portfolio/PortfolioMemberAggregation.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"

namespace kez {

namespace {
namespace MPortfolioFacadesLocal {

// The valuation lists of one kind's portfolios, in key order.
template <class Adapter>
void collectPortfolioValuations(const std::map<std::string, boost::shared_ptr<Adapter>>& shelf,
                                std::vector<std::vector<metrics::MetricResult>>& lists) {
    // Appends without clearing, so successive calls build up one collection across kinds. A
    // portfolio with no records still adds an empty list, which matters because the roll-up takes
    // a non-empty collection to mean that portfolios exist.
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
    const auto engine = manager.getAggregationEngine();
    std::vector<MetricResult> records =
        engine ? engine->aggregate(lists, key, "PARENT") : metrics::aggregateParentMetrics(lists, key, "PARENT");
    // One trade count record of any value is enough to keep the fallback below from adding
    // another.
    const bool counted = std::any_of(records.begin(), records.end(),
                                     [](const MetricResult& r) { return r.metric_ == Metric::TRADE_COUNT; });
    // Without portfolios no zero count is made up, so an empty shelf gets no record from this
    // step.
    if (!lists.empty() && !counted) {
        double sum = 0.0;
        for (const auto& list : lists) {
            // Takes the first trade count of each list, and a list without one adds nothing:
            // counts of 3, none and 2 give 5.
            const auto found = std::find_if(list.begin(), list.end(),
                                            [](const MetricResult& r) { return r.metric_ == Metric::TRADE_COUNT; });
            if (found != list.end()) sum += found->value;
        }
        // NaN fails the comparison and becomes 0 here, as does a negative sum, because converting
        // either to an unsigned integer is undefined or wraps around in C++. A fractional sum is
        // cut, so 2.7 becomes 2.
        metrics::appendTradeCountMetric(records, sum > 0.0 ? static_cast<std::size_t>(sum) : 0u, "PARENT");
        // Puts the NaN back over the placeholder 0, so that a broken count shows as an error and
        // not as an empty book. It relies on the count just appended being the last record, so it
        // has to run before the sort.
        if (std::isnan(sum)) {
            records.back().value = sum;
            records.back().value_measure_ccy = sum;
            metrics::setProvenance(records.back(), metrics::MetricProvenance::ERROR_FALLBACK,
                                   "a portfolio trade count is not a number");
        }
    }
    // Stability matters because one metric can have several records, for example one per currency,
    // and these must keep their relative order.
    std::stable_sort(records.begin(), records.end(), [](const MetricResult& a, const MetricResult& b) {
        return static_cast<int>(a.metric_) < static_cast<int>(b.metric_);
    });
    return records;
}

// Null portfolios are dropped, so the result can be shorter than the input and positions need not
// line up.
template <class Facade, class Adapter>
std::vector<boost::shared_ptr<Facade>> facadesOver(const std::vector<boost::shared_ptr<Adapter>>& portfolios) {
    std::vector<boost::shared_ptr<Facade>> out;
    out.reserve(portfolios.size());
    for (const auto& portfolio : portfolios)
        if (portfolio) out.push_back(boost::shared_ptr<Facade>(new Facade(portfolio)));
    return out;
}

// Flattens the map in key order and leaves the null check to the vector overload. Callers name
// only the facade type; the container they pass picks the overload.
template <class Facade, class Adapter>
std::vector<boost::shared_ptr<Facade>> facadesOver(const std::map<std::string, boost::shared_ptr<Adapter>>& shelf) {
    std::vector<boost::shared_ptr<Adapter>> portfolios;
    portfolios.reserve(shelf.size());
    for (const auto& entry : shelf) portfolios.push_back(entry.second);
    return facadesOver<Facade>(portfolios);
}

} // namespace MPortfolioFacadesLocal
} // namespace

using namespace MPortfolioFacadesLocal;

// The key stays in this object and is not given to the core manager; it labels the roll-ups made
// here. The core manager starts out new, sharing nothing with other managers.
MHierarchicalPortfolioManager::MHierarchicalPortfolioManager(const char* key)
    : m_core(new metrics::HierarchicalPortfolioManager()), m_key(facade::textOf(key)) {}

// The facades are built anew on each call, as in the other getters below, so two calls return
// different objects over the same portfolio. Compare the cores, not the facades, to see whether
// two results are one portfolio.
std::vector<boost::shared_ptr<MBondPortfolioAdapter>>
MHierarchicalPortfolioManager::getChildBondPortfolios(const char* parentKey) {
    return facadesOver<MBondPortfolioAdapter>(m_core->getChildBondPortfolios(facade::textOf(parentKey)));
}
std::vector<boost::shared_ptr<MEquityPortfolioAdapter>>
MHierarchicalPortfolioManager::getChildEquityPortfolios(const char* parentKey) {
    return facadesOver<MEquityPortfolioAdapter>(m_core->getChildEquityPortfolios(facade::textOf(parentKey)));
}
std::vector<boost::shared_ptr<MOptionPortfolioAdapter>>
MHierarchicalPortfolioManager::getChildOptionPortfolios(const char* parentKey) {
    return facadesOver<MOptionPortfolioAdapter>(m_core->getChildOptionPortfolios(facade::textOf(parentKey)));
}
std::vector<boost::shared_ptr<MFundPortfolioAdapter>>
MHierarchicalPortfolioManager::getChildFundPortfolios(const char* parentKey) {
    return facadesOver<MFundPortfolioAdapter>(m_core->getChildFundPortfolios(facade::textOf(parentKey)));
}
std::vector<boost::shared_ptr<MRatePortfolioAdapter>>
MHierarchicalPortfolioManager::getChildRatePortfolios(const char* parentKey) {
    return facadesOver<MRatePortfolioAdapter>(m_core->getChildRatePortfolios(facade::textOf(parentKey)));
}
std::vector<boost::shared_ptr<MFuturePortfolioAdapter>>
MHierarchicalPortfolioManager::getChildFuturePortfolios(const char* parentKey) {
    return facadesOver<MFuturePortfolioAdapter>(m_core->getChildFuturePortfolios(facade::textOf(parentKey)));
}
std::vector<boost::shared_ptr<MFXPortfolioAdapter>>
MHierarchicalPortfolioManager::getChildFXPortfolios(const char* parentKey) {
    return facadesOver<MFXPortfolioAdapter>(m_core->getChildFXPortfolios(facade::textOf(parentKey)));
}
// The getters for all portfolios read the shelves, which are maps, and so go through the map
// overload of facadesOver.
std::vector<boost::shared_ptr<MBondPortfolioAdapter>> MHierarchicalPortfolioManager::allBondPortfolios() {
    return facadesOver<MBondPortfolioAdapter>(m_core->getAllBondPortfolios());
}
std::vector<boost::shared_ptr<MEquityPortfolioAdapter>> MHierarchicalPortfolioManager::allEquityPortfolios() {
    return facadesOver<MEquityPortfolioAdapter>(m_core->getAllEquityPortfolios());
}
std::vector<boost::shared_ptr<MOptionPortfolioAdapter>> MHierarchicalPortfolioManager::allOptionPortfolios() {
    return facadesOver<MOptionPortfolioAdapter>(m_core->getAllOptionPortfolios());
}
std::vector<boost::shared_ptr<MFundPortfolioAdapter>> MHierarchicalPortfolioManager::allFundPortfolios() {
    return facadesOver<MFundPortfolioAdapter>(m_core->getAllFundPortfolios());
}
std::vector<boost::shared_ptr<MRatePortfolioAdapter>> MHierarchicalPortfolioManager::allRatePortfolios() {
    return facadesOver<MRatePortfolioAdapter>(m_core->getAllRatePortfolios());
}
std::vector<boost::shared_ptr<MFuturePortfolioAdapter>> MHierarchicalPortfolioManager::allFuturePortfolios() {
    return facadesOver<MFuturePortfolioAdapter>(m_core->getAllFuturePortfolios());
}
std::vector<boost::shared_ptr<MFXPortfolioAdapter>> MHierarchicalPortfolioManager::allFXPortfolios() {
    return facadesOver<MFXPortfolioAdapter>(m_core->getAllFXPortfolios());
}

std::vector<metrics::MetricResult> MHierarchicalPortfolioManager::calculateValuationMetrics() {
    // One collection for all kinds means a single roll-up across them: a bond portfolio with 4
    // trades and an FX portfolio with 1 can end in one count of 5. A new kind needs a line here
    // and in calculateMetricsByProductType.
    std::vector<std::vector<metrics::MetricResult>> lists;
    collectPortfolioValuations(m_core->getAllBondPortfolios(), lists);
    collectPortfolioValuations(m_core->getAllEquityPortfolios(), lists);
    collectPortfolioValuations(m_core->getAllOptionPortfolios(), lists);
    collectPortfolioValuations(m_core->getAllFundPortfolios(), lists);
    collectPortfolioValuations(m_core->getAllRatePortfolios(), lists);
    collectPortfolioValuations(m_core->getAllFuturePortfolios(), lists);
    collectPortfolioValuations(m_core->getAllFXPortfolios(), lists);
    return rollUpPortfolioLists(*m_core, lists, m_key);
}

std::vector<std::pair<int, std::vector<metrics::MetricResult>>>
MHierarchicalPortfolioManager::calculateMetricsByProductType() {
    std::vector<std::pair<int, std::vector<metrics::MetricResult>>> out;
    // The shelf parameter is generic because each kind's map has its own adapter type. Each call
    // starts with fresh lists, so no kind's records leak into the next.
    const auto rollUpKind = [&](int code, const auto& shelf) {
        std::vector<std::vector<metrics::MetricResult>> lists;
        collectPortfolioValuations(shelf, lists);
        std::vector<metrics::MetricResult> records = rollUpPortfolioLists(*m_core, lists, m_key);
        // A kind whose roll-up is empty is left out altogether, so callers must look for the code
        // and not index by position.
        if (!records.empty()) out.emplace_back(code, std::move(records));
    };
    // The codes are what the caller receives to tell kinds apart, so renumbering changes results
    // for Python. The output is not sorted afterwards; its ascending order comes from the order of
    // these calls.
    rollUpKind(1, m_core->getAllBondPortfolios());
    rollUpKind(2, m_core->getAllEquityPortfolios());
    rollUpKind(3, m_core->getAllOptionPortfolios());
    rollUpKind(4, m_core->getAllFundPortfolios());
    rollUpKind(5, m_core->getAllRatePortfolios());
    rollUpKind(6, m_core->getAllFuturePortfolios());
    rollUpKind(7, m_core->getAllFXPortfolios());
    return out;
}

// The parent key given here decides the node; the manager's own key plays no part in this or the
// other calculateParent methods.
std::vector<metrics::MetricResult> MHierarchicalPortfolioManager::calculateParentValuationMetrics(const char* parentKey) {
    return m_core->calculateParentValuationMetrics(facade::textOf(parentKey));
}
std::vector<metrics::MetricResult> MHierarchicalPortfolioManager::calculateParentRiskMetrics(const char* parentKey) {
    return m_core->calculateParentRiskMetrics(facade::textOf(parentKey));
}
std::vector<metrics::MetricResult> MHierarchicalPortfolioManager::calculateParentCarryMetrics(const char* parentKey) {
    return m_core->calculateParentCarryMetrics(facade::textOf(parentKey));
}
// The two snapshots have the same type, so swapping start and end would compile without complaint;
// the same holds for the Campisi method below.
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
