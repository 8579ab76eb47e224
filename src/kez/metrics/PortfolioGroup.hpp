#pragma once

#include "kez/metrics/BondPortfolioAdapter.hpp"
#include "kez/metrics/EquityPortfolioAdapter.hpp"
#include "kez/metrics/FundPortfolioAdapter.hpp"
#include "kez/metrics/MetricResult.hpp"
#include "kez/metrics/MetricTypes.hpp"
#include "kez/metrics/OptionPortfolioAdapter.hpp"
#include "kez/metrics/PortfolioAdapterBase.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The portfolio kinds a group holds, in the order every calculation visits them: one line per
// kind, KIND(name in the operation names, adapter class, product type of its breakdowns or
// std::nullopt when the kind takes no part in the breakdowns).
#define KEZ_GROUP_PORTFOLIO_KINDS(KIND)                                                              \
    KIND(Bond, BondPortfolioAdapter, ProductType::CASH_RATES)                                        \
    KIND(Equity, EquityPortfolioAdapter, ProductType::EQUITY_SPOT)                                   \
    KIND(Option, OptionPortfolioAdapter, std::nullopt)                                               \
    KIND(Fund, FundPortfolioAdapter, std::nullopt)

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

#define KEZ_GROUP_DECLARE_KIND(Name, Adapter, Breakdown)                                              \
    /* A null adapter is ignored. */                                                                   \
    void addPortfolioAdapter(const boost::shared_ptr<Adapter>& adapter) {                              \
        if (adapter) members##Name##_.push_back(adapter);                                             \
    }                                                                                                  \
    std::vector<boost::shared_ptr<Adapter>> get##Name##Portfolios() const { return members##Name##_; }
    KEZ_GROUP_PORTFOLIO_KINDS(KEZ_GROUP_DECLARE_KIND)
#undef KEZ_GROUP_DECLARE_KIND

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
#define KEZ_GROUP_VISIT_KIND(Name, Adapter, Breakdown)                                                \
    for (const auto& member : members##Name##_) visit(*member, std::optional<ProductType>(Breakdown));
        KEZ_GROUP_PORTFOLIO_KINDS(KEZ_GROUP_VISIT_KIND)
#undef KEZ_GROUP_VISIT_KIND
    }

    std::vector<MetricResult> calculateGroupMetrics(PortfolioOperation operation) const;

    std::string group_key_;
    std::map<std::string, std::string> classifications_;
#define KEZ_GROUP_MEMBER_KIND(Name, Adapter, Breakdown) std::vector<boost::shared_ptr<Adapter>> members##Name##_;
    KEZ_GROUP_PORTFOLIO_KINDS(KEZ_GROUP_MEMBER_KIND)
#undef KEZ_GROUP_MEMBER_KIND
    std::shared_ptr<DimensionAggregator> aggregator_;
};

} // namespace metrics
} // namespace kez
