#pragma once

#include "kez/metrics/BondPortfolioAdapter.hpp"
#include "kez/metrics/CampisiAttribution.hpp"
#include "kez/metrics/EquityAttributionCalculator.hpp"
#include "kez/metrics/EquityPortfolioAdapter.hpp"
#include "kez/metrics/FXPortfolioAdapter.hpp"
#include "kez/metrics/FundPortfolioAdapter.hpp"
#include "kez/metrics/FuturePortfolioAdapter.hpp"
#include "kez/metrics/MetricAggregation.hpp"
#include "kez/metrics/OptionPortfolioAdapter.hpp"
#include "kez/metrics/MetricResult.hpp"
#include "kez/metrics/PortfolioAdapterBase.hpp"
#include "kez/metrics/RatePortfolioAdapter.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The portfolio kinds the manager files, in the order every visit over all kinds takes: one line
// per kind, KIND(name in the operation names, adapter class). Each line gives the kind its map,
// its addPortfolioAdapter overload, getAll<Name>Portfolios and getChild<Name>Portfolios.
#define KEZ_HIERARCHY_PORTFOLIO_KINDS(KIND)                                                          \
    KIND(Bond, BondPortfolioAdapter)                                                                 \
    KIND(Equity, EquityPortfolioAdapter)                                                             \
    KIND(Option, OptionPortfolioAdapter)                                                             \
    KIND(Fund, FundPortfolioAdapter)                                                                 \
    KIND(Rate, RatePortfolioAdapter)                                                                 \
    KIND(Future, FuturePortfolioAdapter)                                                             \
    KIND(FX, FXPortfolioAdapter)

namespace kez {
namespace metrics {

// Files portfolio adapters under their portfolio keys and rolls them up along a tree that exists
// only in the keys: "a/b" lies below "a" (but "a/" and "ab/c" do not). Parents need no portfolio of
// their own. Nothing is cached: every call reads the maps and asks the adapters anew, and each
// registered portfolio is asked at most once per call.
class HierarchicalPortfolioManager {
public:
    HierarchicalPortfolioManager() = default;
    virtual ~HierarchicalPortfolioManager() = default;

#define KEZ_HIERARCHY_DECLARE_KIND(Name, Adapter)                                                     \
    using Name##PortfolioMap = std::map<std::string, boost::shared_ptr<Adapter>>;                     \
    /* A null adapter is ignored; a second adapter under one key replaces the first. */               \
    void addPortfolioAdapter(const boost::shared_ptr<Adapter>& adapter) { file(portfolios##Name##_, adapter); } \
    Name##PortfolioMap getAll##Name##Portfolios() const { return portfolios##Name##_; }               \
    /* Every portfolio of the kind below the key, at any depth, in key order. */                      \
    std::vector<boost::shared_ptr<Adapter>> getChild##Name##Portfolios(const std::string& parentKey) const { \
        return childrenOf(portfolios##Name##_, parentKey);                                           \
    }
    KEZ_HIERARCHY_PORTFOLIO_KINDS(KEZ_HIERARCHY_DECLARE_KIND)
#undef KEZ_HIERARCHY_DECLARE_KIND

    // Empties every map; the aggregation engine stays.
    void clear();
    // An empty pointer restores the built-in parent roll-up.
    void setAggregationEngine(std::shared_ptr<MetricAggregationEngine> engine) { engine_ = std::move(engine); }
    std::shared_ptr<MetricAggregationEngine> getAggregationEngine() const { return engine_; }

    // True when the key is longer than the parent key followed by "/" and begins with it; an empty
    // parent has no descendants and no key is its own descendant.
    static bool isDescendantKey(const std::string& key, const std::string& parentKey);
    // The non-empty segments but the last, joined by "/": "a//b/" gives "a", "/a" the empty text.
    static std::string getParentKey(const std::string& key);
    bool isParentNode(const std::string& key) const;
    bool isLeafNode(const std::string& key) const { return !isParentNode(key); }

    // The roll-up of a key: the lists of the portfolio filed at the key itself (when there is one)
    // and of every portfolio below it, kind by kind (the key's own first, then key order), each
    // portfolio counted once, merged under "PARENT" by the engine when one is set, else by the
    // built-in rules. A book's total thus holds its own trades with its sub-books', and a leaf's is
    // its own figures. When the merge leaves no TRADE_COUNT the portfolios' counts are appended as
    // one. A key with no portfolio at or below it throws std::invalid_argument naming the key.
    // Errors of the adapters and the merge propagate.
    std::vector<MetricResult> calculateParentValuationMetrics(const std::string& parentKey) const;
    std::vector<MetricResult> calculateParentRiskMetrics(const std::string& parentKey) const;
    std::vector<MetricResult> calculateParentCarryMetrics(const std::string& parentKey) const;
    // Brinson over every stock of the equity portfolios at or below the key (weights are shares of
    // their summed market value), and Campisi over every bond of the bond portfolios at or below
    // the key, by the roll-up's rule; a key with no portfolio of the kind at or below it throws
    // std::invalid_argument naming the key.
    std::vector<MetricResult> calculateParentBrinsonAttribution(const std::string& parentKey,
                                                                const std::vector<EquityBenchmarkPosition>& benchmark,
                                                                const EquityMarketSnapshot& start,
                                                                const EquityMarketSnapshot& end) const;
    std::vector<MetricResult> calculateParentCampisiAttribution(const std::string& parentKey,
                                                                const CampisiMarketDataSnapshot& start,
                                                                const CampisiMarketDataSnapshot& end,
                                                                const std::vector<std::string>& keyTenors) const;

    // The market value the parent attributions give a stock or bond: its first PV or MARKET_VALUE
    // figure, 0 when its valuation has none. Errors of the position propagate.
    static double positionMarketValue(const Instrument& position);

private:
    template <class Adapter>
    static void file(std::map<std::string, boost::shared_ptr<Adapter>>& shelf, const boost::shared_ptr<Adapter>& adapter) {
        if (adapter) shelf[adapter->getPortfolioKey()] = adapter;
    }

    // Descendants share the prefix "<parent>/", so they are one run of the ordered map.
    template <class Adapter>
    static std::vector<boost::shared_ptr<Adapter>> childrenOf(const std::map<std::string, boost::shared_ptr<Adapter>>& shelf,
                                                              const std::string& parentKey) {
        std::vector<boost::shared_ptr<Adapter>> children;
        if (parentKey.empty()) return children;
        const std::string prefix = parentKey + "/";
        for (auto it = shelf.lower_bound(prefix); it != shelf.end() && it->first.compare(0, prefix.size(), prefix) == 0;
             ++it)
            if (it->first.size() > prefix.size()) children.push_back(it->second);
        return children;
    }

    // The portfolio filed at the key (first) and those below it: each portfolio of a roll-up once.
    template <class Adapter>
    static std::vector<boost::shared_ptr<Adapter>> atOrBelow(const std::map<std::string, boost::shared_ptr<Adapter>>& shelf,
                                                             const std::string& key) {
        std::vector<boost::shared_ptr<Adapter>> out;
        const auto own = shelf.find(key);
        if (own != shelf.end()) out.push_back(own->second);
        for (auto& child : childrenOf(shelf, key)) out.push_back(std::move(child));
        return out;
    }

    template <class Visit>
    void forEachAtOrBelow(const std::string& key, Visit&& visit) const {
#define KEZ_HIERARCHY_VISIT_OWN_KIND(Name, Adapter)                                                   \
    for (const auto& portfolio : atOrBelow(portfolios##Name##_, key)) visit(*portfolio);
        KEZ_HIERARCHY_PORTFOLIO_KINDS(KEZ_HIERARCHY_VISIT_OWN_KIND)
#undef KEZ_HIERARCHY_VISIT_OWN_KIND
    }

    template <class Visit>
    void forEachChild(const std::string& parentKey, Visit&& visit) const {
#define KEZ_HIERARCHY_VISIT_KIND(Name, Adapter)                                                       \
    for (const auto& child : childrenOf(portfolios##Name##_, parentKey)) visit(*child);
        KEZ_HIERARCHY_PORTFOLIO_KINDS(KEZ_HIERARCHY_VISIT_KIND)
#undef KEZ_HIERARCHY_VISIT_KIND
    }

    std::vector<MetricResult> calculateParentMetrics(const std::string& parentKey, PortfolioOperation operation) const;

#define KEZ_HIERARCHY_MEMBER_KIND(Name, Adapter) std::map<std::string, boost::shared_ptr<Adapter>> portfolios##Name##_;
    KEZ_HIERARCHY_PORTFOLIO_KINDS(KEZ_HIERARCHY_MEMBER_KIND)
#undef KEZ_HIERARCHY_MEMBER_KIND
    std::shared_ptr<MetricAggregationEngine> engine_;
};

} // namespace metrics
} // namespace kez
