#pragma once

#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/framework/MetricTypes.hpp"
#include "kez/metrics/portfolio/BondPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/EquityPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/FundPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/OptionPortfolioAdapter.hpp"
#include "kez/metrics/portfolio/PortfolioAdapterBase.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

using MetricsByClassificationMap = std::map<std::string, std::vector<MetricResult>>;
using MetricsByProductTypeMap = std::map<ProductType, std::vector<MetricResult>>;

// Stored by a group for its caller; no group calculation uses it.
class DimensionAggregator {
public:
    virtual ~DimensionAggregator() = default;
};

// A named set of portfolios summed into group-level lists. Records merge by aggregation key under
// the built-in rules, so figures in different currencies, buckets, legs or bumps stay apart. The
// same portfolio added twice counts twice. Nothing is cached; member errors propagate.
class PortfolioGroup {
public:
    PortfolioGroup() = default;
    explicit PortfolioGroup(const std::string& groupKey) : group_key_(groupKey) {}
    virtual ~PortfolioGroup() = default;

    std::string getGroupKey() const { return group_key_; }

    // One list per portfolio kind, every calculation visiting them in this order: bond, equity, option,
    // fund. A null adapter is ignored.
    void addPortfolioAdapter(const boost::shared_ptr<BondPortfolioAdapter>& adapter) {
        if (adapter) membersBond_.push_back(adapter);
    }
    void addPortfolioAdapter(const boost::shared_ptr<EquityPortfolioAdapter>& adapter) {
        if (adapter) membersEquity_.push_back(adapter);
    }
    void addPortfolioAdapter(const boost::shared_ptr<OptionPortfolioAdapter>& adapter) {
        if (adapter) membersOption_.push_back(adapter);
    }
    void addPortfolioAdapter(const boost::shared_ptr<FundPortfolioAdapter>& adapter) {
        if (adapter) membersFund_.push_back(adapter);
    }
    std::vector<boost::shared_ptr<BondPortfolioAdapter>> getBondPortfolios() const { return membersBond_; }
    std::vector<boost::shared_ptr<EquityPortfolioAdapter>> getEquityPortfolios() const { return membersEquity_; }
    std::vector<boost::shared_ptr<OptionPortfolioAdapter>> getOptionPortfolios() const { return membersOption_; }
    std::vector<boost::shared_ptr<FundPortfolioAdapter>> getFundPortfolios() const { return membersFund_; }

    void addClassification(const std::string& dimension, const std::string& text) { classifications_[dimension] = text; }
    std::string getClassification(const std::string& dimension) const;
    std::map<std::string, std::string> getAllClassifications() const { return classifications_; }
    void setDimensionAggregator(std::shared_ptr<DimensionAggregator> aggregator) { aggregator_ = std::move(aggregator); }
    std::shared_ptr<DimensionAggregator> getDimensionAggregator() const { return aggregator_; }

    // The members' lists merged under "GROUP" (every record's bucket schema); valuation records
    // say "Group: <group key>".
    std::vector<MetricResult> calculateValuationMetrics() const;
    std::vector<MetricResult> calculateRiskMetrics() const;
    std::vector<MetricResult> calculateCarryMetrics() const;
    std::vector<MetricResult> calculateAttributionMetrics() const;

    // The classification breakdowns of the members that have a product type, merged per text;
    // records keep their own bucket schema and description.
    MetricsByClassificationMap calculateMetricsByClassification(const std::string& dimension) const;
    // The valuation of the members of each product type merged into one list; a type whose
    // members give no record is absent.
    MetricsByProductTypeMap calculateMetricsByProductType() const;

private:
    template <class Visit>
    void forEachMember(Visit&& visit) const {
        // The product type of a kind's breakdowns; the option and fund portfolios take no part in them.
        for (const auto& member : membersBond_) visit(*member, std::optional<ProductType>(ProductType::CASH_RATES));
        for (const auto& member : membersEquity_) visit(*member, std::optional<ProductType>(ProductType::EQUITY_SPOT));
        for (const auto& member : membersOption_) visit(*member, std::optional<ProductType>());
        for (const auto& member : membersFund_) visit(*member, std::optional<ProductType>());
    }

    std::vector<MetricResult> calculateGroupMetrics(PortfolioOperation operation) const;

    std::string group_key_;
    std::map<std::string, std::string> classifications_;
    std::vector<boost::shared_ptr<BondPortfolioAdapter>> membersBond_;
    std::vector<boost::shared_ptr<EquityPortfolioAdapter>> membersEquity_;
    std::vector<boost::shared_ptr<OptionPortfolioAdapter>> membersOption_;
    std::vector<boost::shared_ptr<FundPortfolioAdapter>> membersFund_;
    std::shared_ptr<DimensionAggregator> aggregator_;
};

} // namespace metrics
} // namespace kez
