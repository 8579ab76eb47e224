/*
 * Rolls the metrics of portfolios up along a tree encoded in their keys. A roll-up gathers one
 * list of records from each portfolio at or below the key, merges the lists through the
 * aggregation engine when one is set and through the built-in rules otherwise, and then makes sure
 * a trade count is present. The two attributions take another path: they pool the positions of one
 * portfolio kind and run a single calculation over the pool, so the engine plays no part in them.
 * The key helpers work on text alone and need no portfolio to be filed.
 */
#include "kez/metrics/portfolio/HierarchicalPortfolioManager.hpp"

#include "kez/metrics/framework/MetricBuilders.hpp"

#include <iterator>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace kez {
namespace metrics {

namespace {
namespace HierarchicalPortfolioManagerLocal {

bool holdsTradeCount(const std::vector<MetricResult>& records) {
    for (const MetricResult& r : records)
        if (r.metric_ == Metric::TRADE_COUNT) return true;
    return false;
}

// The children's own counts (the first TRADE_COUNT of each list) as one PARENT record. A count
// that is not a number stays one: the record is NaN and says which.
void appendChildTradeCount(std::vector<MetricResult>& records, const std::vector<std::vector<MetricResult>>& children) {
    // Stopping at the first TRADE_COUNT of a child keeps a list with several such records from
    // counting twice; the break leaves the inner loop only. A child without a count adds nothing.
    double sum = 0.0;
    for (const auto& child : children)
        for (const MetricResult& r : child)
            if (r.metric_ == Metric::TRADE_COUNT) {
                sum += r.value;
                break;
            }
    // One NaN or infinite count makes the whole sum non-finite. The record is appended with 0
    // first and then overwritten through back(), so nothing may be appended in between.
    if (!std::isfinite(sum)) {
        appendTradeCountMetric(records, 0, "PARENT");
        records.back().value = std::numeric_limits<double>::quiet_NaN();
        records.back().value_measure_ccy = records.back().value;
        setProvenance(records.back(), MetricProvenance::ERROR_FALLBACK, "a child trade count is not a number");
        return;
    }
    // The guard keeps a negative sum out of the cast, which is undefined for an unsigned target.
    // Fractions are cut off: 12.7 becomes 12.
    appendTradeCountMetric(records, sum > 0.0 ? static_cast<std::size_t>(sum) : 0u, "PARENT");
}

[[noreturn]] void throwNoPortfolio(const std::string& key, const char* kind) {
    throw std::invalid_argument(std::string("HierarchicalPortfolioManager: no ") + kind +
                                " is filed at or below the key '" + key + "'");
}

} // namespace HierarchicalPortfolioManagerLocal
} // namespace

using namespace HierarchicalPortfolioManagerLocal;

// A new portfolio kind needs its line here as well as in forEachAtOrBelow and forEachChild.
void HierarchicalPortfolioManager::clear() {
    portfoliosBond_.clear();
    portfoliosEquity_.clear();
    portfoliosOption_.clear();
    portfoliosFund_.clear();
    portfoliosRate_.clear();
    portfoliosFuture_.clear();
    portfoliosFX_.clear();
}

bool HierarchicalPortfolioManager::isDescendantKey(const std::string& key, const std::string& parentKey) {
    if (parentKey.empty() || key == parentKey) return false;
    // With parent "a", "a/b" passes (3 characters, more than 2), "a/" fails on length and "ab/c"
    // fails because its second character is not a slash. childrenOf applies the same rule through
    // the map order, so the two must change together.
    return key.size() > parentKey.size() + 1 && key.compare(0, parentKey.size(), parentKey) == 0 &&
           key[parentKey.size()] == '/';
}

std::string HierarchicalPortfolioManager::getParentKey(const std::string& key) {
    std::vector<std::string> segments;
    std::string::size_type start = 0;
    while (start <= key.size()) {
        std::string::size_type end = key.find('/', start);
        if (end == std::string::npos) end = key.size();
        // Empty pieces from leading, doubled or trailing slashes are dropped here. "a//b/" yields
        // the segments "a" and "b", of which the last is left off below; a single segment gives an
        // empty parent.
        if (end > start) segments.push_back(key.substr(start, end - start));
        // After the last piece start becomes size + 1, which ends the loop.
        start = end + 1;
    }
    std::string parent;
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
        if (i > 0) parent += '/';
        parent += segments[i];
    }
    return parent;
}

// True when a portfolio of some kind lies below the key at any depth; one filed at the key itself
// does not count, and an empty key gives false.
bool HierarchicalPortfolioManager::isParentNode(const std::string& key) const {
    bool found = false;
    forEachChild(key, [&found](const auto&) { found = true; });
    return found;
}

double HierarchicalPortfolioManager::positionMarketValue(const Instrument& position) {
    double value = 0.0;
    return firstMetricValue(position.calculateValuationMetrics(), {Metric::PV, Metric::MARKET_VALUE}, value) ? value
                                                                                                           : 0.0;
}

// The order of the gathered lists matters: rules that keep the first or last figure depend on it,
// and the merge names a source as "child 0", "child 1" and so on by position.
std::vector<MetricResult> HierarchicalPortfolioManager::calculateParentMetrics(const std::string& parentKey,
                                                                               PortfolioOperation operation) const {
    std::vector<std::vector<MetricResult>> children;
    forEachAtOrBelow(parentKey,
                     [&](const auto& portfolio) { children.push_back(runPortfolioOperationOn(portfolio, operation)); });
    // A portfolio that returns no records still adds an empty list, so this fires only when no
    // portfolio was visited.
    if (children.empty()) throwNoPortfolio(parentKey, "portfolio");

    std::vector<MetricResult> result = engine_ ? engine_->aggregate(children, parentKey, "PARENT")
                                               : aggregateParentMetrics(children, parentKey, "PARENT");
    if (!holdsTradeCount(result)) appendChildTradeCount(result, children);
    return result;
}

std::vector<MetricResult> HierarchicalPortfolioManager::calculateParentValuationMetrics(const std::string& parentKey) const {
    return calculateParentMetrics(parentKey, PortfolioOperation::VALUATION);
}

std::vector<MetricResult> HierarchicalPortfolioManager::calculateParentRiskMetrics(const std::string& parentKey) const {
    return calculateParentMetrics(parentKey, PortfolioOperation::RISK);
}

std::vector<MetricResult> HierarchicalPortfolioManager::calculateParentCarryMetrics(const std::string& parentKey) const {
    return calculateParentMetrics(parentKey, PortfolioOperation::CARRY);
}

std::vector<MetricResult> HierarchicalPortfolioManager::calculateParentBrinsonAttribution(
    const std::string& parentKey, const std::vector<EquityBenchmarkPosition>& benchmark,
    const EquityMarketSnapshot& start, const EquityMarketSnapshot& end) const {
    const auto portfolios = atOrBelow(portfoliosEquity_, parentKey);
    if (portfolios.empty()) throwNoPortfolio(parentKey, "equity portfolio");
    std::vector<EquityPosition> positions;
    for (const auto& portfolio : portfolios) {
        std::vector<EquityPosition> own = portfolio->buildEquityPositions();
        positions.insert(positions.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    // The children's weights are shares of their own books: the parent's are shares of the whole.
    double total = 0.0;
    for (const EquityPosition& p : positions) total += p.market_value;
    // A position worth 50 in a book of 100 weighs 0.5 there, but beside a second book of 300 it
    // weighs 50 / 400 = 0.125. A total of zero or less gives zero weights instead of a division.
    for (EquityPosition& p : positions) p.weight = total > 0.0 ? p.market_value / total : 0.0;
    return calculateBrinsonPortfolioAttribution(positions, benchmark, start, end);
}

std::vector<MetricResult> HierarchicalPortfolioManager::calculateParentCampisiAttribution(
    const std::string& parentKey, const CampisiMarketDataSnapshot& start, const CampisiMarketDataSnapshot& end,
    const std::vector<std::string>& keyTenors) const {
    const auto portfolios = atOrBelow(portfoliosBond_, parentKey);
    if (portfolios.empty()) throwNoPortfolio(parentKey, "bond portfolio");
    std::vector<BondPosition> positions;
    std::vector<double> dirtyPrices;
    for (const auto& portfolio : portfolios) {
        // The same dirtyPrices vector is handed to each portfolio in the order in which the
        // positions are joined, and both go to the calculation together; reordering one means
        // reordering the other.
        std::vector<BondPosition> own = portfolio->buildCampisiPositions(dirtyPrices);
        positions.insert(positions.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    return calculateCampisiPortfolioAttribution(positions, {}, start, end, keyTenors, dirtyPrices);
}

} // namespace metrics
} // namespace kez
