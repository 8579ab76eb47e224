#pragma once

#include "kez/metrics/bonds/CampisiAttribution.hpp"
#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/portfolio/BondPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/EquityAttributionCalculator.hpp"
#include "kez/metrics/portfolio/EquityPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/FXPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/FundPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/FuturePortfolioAdapter.hpp"
#include "kez/metrics/portfolio/MetricAggregation.hpp"
#include "kez/metrics/portfolio/OptionPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/PortfolioAdapterBase.hpp"
#include "kez/metrics/portfolio/RatePortfolioAdapter.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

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

    // One map per portfolio kind, every visit over all kinds in this order: bond, equity, option, fund,
    // rate, future, FX. A null adapter is ignored; a second adapter of a kind under one key replaces the
    // first. getChild<Kind>Portfolios gives every portfolio of the kind below the key, at any depth, in
    // key order.
    using BondPortfolioMap = std::map<std::string, boost::shared_ptr<BondPortfolioAdapter>>;
    using EquityPortfolioMap = std::map<std::string, boost::shared_ptr<EquityPortfolioAdapter>>;
    using OptionPortfolioMap = std::map<std::string, boost::shared_ptr<OptionPortfolioAdapter>>;
    using FundPortfolioMap = std::map<std::string, boost::shared_ptr<FundPortfolioAdapter>>;
    using RatePortfolioMap = std::map<std::string, boost::shared_ptr<RatePortfolioAdapter>>;
    using FuturePortfolioMap = std::map<std::string, boost::shared_ptr<FuturePortfolioAdapter>>;
    using FXPortfolioMap = std::map<std::string, boost::shared_ptr<FXPortfolioAdapter>>;
    void addPortfolioAdapter(const boost::shared_ptr<BondPortfolioAdapter>& adapter) { file(portfoliosBond_, adapter); }
    void addPortfolioAdapter(const boost::shared_ptr<EquityPortfolioAdapter>& adapter) {
        file(portfoliosEquity_, adapter);
    }
    void addPortfolioAdapter(const boost::shared_ptr<OptionPortfolioAdapter>& adapter) {
        file(portfoliosOption_, adapter);
    }
    void addPortfolioAdapter(const boost::shared_ptr<FundPortfolioAdapter>& adapter) { file(portfoliosFund_, adapter); }
    void addPortfolioAdapter(const boost::shared_ptr<RatePortfolioAdapter>& adapter) { file(portfoliosRate_, adapter); }
    void addPortfolioAdapter(const boost::shared_ptr<FuturePortfolioAdapter>& adapter) {
        file(portfoliosFuture_, adapter);
    }
    void addPortfolioAdapter(const boost::shared_ptr<FXPortfolioAdapter>& adapter) { file(portfoliosFX_, adapter); }
    BondPortfolioMap getAllBondPortfolios() const { return portfoliosBond_; }
    EquityPortfolioMap getAllEquityPortfolios() const { return portfoliosEquity_; }
    OptionPortfolioMap getAllOptionPortfolios() const { return portfoliosOption_; }
    FundPortfolioMap getAllFundPortfolios() const { return portfoliosFund_; }
    RatePortfolioMap getAllRatePortfolios() const { return portfoliosRate_; }
    FuturePortfolioMap getAllFuturePortfolios() const { return portfoliosFuture_; }
    FXPortfolioMap getAllFXPortfolios() const { return portfoliosFX_; }
    std::vector<boost::shared_ptr<BondPortfolioAdapter>> getChildBondPortfolios(const std::string& parentKey) const {
        return childrenOf(portfoliosBond_, parentKey);
    }
    std::vector<boost::shared_ptr<EquityPortfolioAdapter>>
    getChildEquityPortfolios(const std::string& parentKey) const {
        return childrenOf(portfoliosEquity_, parentKey);
    }
    std::vector<boost::shared_ptr<OptionPortfolioAdapter>>
    getChildOptionPortfolios(const std::string& parentKey) const {
        return childrenOf(portfoliosOption_, parentKey);
    }
    std::vector<boost::shared_ptr<FundPortfolioAdapter>> getChildFundPortfolios(const std::string& parentKey) const {
        return childrenOf(portfoliosFund_, parentKey);
    }
    std::vector<boost::shared_ptr<RatePortfolioAdapter>> getChildRatePortfolios(const std::string& parentKey) const {
        return childrenOf(portfoliosRate_, parentKey);
    }
    std::vector<boost::shared_ptr<FuturePortfolioAdapter>>
    getChildFuturePortfolios(const std::string& parentKey) const {
        return childrenOf(portfoliosFuture_, parentKey);
    }
    std::vector<boost::shared_ptr<FXPortfolioAdapter>> getChildFXPortfolios(const std::string& parentKey) const {
        return childrenOf(portfoliosFX_, parentKey);
    }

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
        for (const auto& portfolio : atOrBelow(portfoliosBond_, key)) visit(*portfolio);
        for (const auto& portfolio : atOrBelow(portfoliosEquity_, key)) visit(*portfolio);
        for (const auto& portfolio : atOrBelow(portfoliosOption_, key)) visit(*portfolio);
        for (const auto& portfolio : atOrBelow(portfoliosFund_, key)) visit(*portfolio);
        for (const auto& portfolio : atOrBelow(portfoliosRate_, key)) visit(*portfolio);
        for (const auto& portfolio : atOrBelow(portfoliosFuture_, key)) visit(*portfolio);
        for (const auto& portfolio : atOrBelow(portfoliosFX_, key)) visit(*portfolio);
    }

    template <class Visit>
    void forEachChild(const std::string& parentKey, Visit&& visit) const {
        for (const auto& child : childrenOf(portfoliosBond_, parentKey)) visit(*child);
        for (const auto& child : childrenOf(portfoliosEquity_, parentKey)) visit(*child);
        for (const auto& child : childrenOf(portfoliosOption_, parentKey)) visit(*child);
        for (const auto& child : childrenOf(portfoliosFund_, parentKey)) visit(*child);
        for (const auto& child : childrenOf(portfoliosRate_, parentKey)) visit(*child);
        for (const auto& child : childrenOf(portfoliosFuture_, parentKey)) visit(*child);
        for (const auto& child : childrenOf(portfoliosFX_, parentKey)) visit(*child);
    }

    std::vector<MetricResult> calculateParentMetrics(const std::string& parentKey, PortfolioOperation operation) const;

    BondPortfolioMap portfoliosBond_;
    EquityPortfolioMap portfoliosEquity_;
    OptionPortfolioMap portfoliosOption_;
    FundPortfolioMap portfoliosFund_;
    RatePortfolioMap portfoliosRate_;
    FuturePortfolioMap portfoliosFuture_;
    FXPortfolioMap portfoliosFX_;
    std::shared_ptr<MetricAggregationEngine> engine_;
};

} // namespace metrics
} // namespace kez
