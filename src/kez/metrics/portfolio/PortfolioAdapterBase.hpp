#pragma once

#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/portfolio/PortfolioMemberAggregation.hpp"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kez {
namespace metrics {

// The member operation a portfolio calculation runs on every position.
enum class PortfolioOperation { VALUATION = 0, RISK = 1, ATTRIBUTION = 2, CARRY = 3 };

std::vector<MetricResult> runPortfolioOperation(const Instrument& member, PortfolioOperation operation);

#ifndef SWIG
// The same for anything with the four calculate operations, called on its own type (a portfolio's
// risk may add to its members' roll-up).
template <class Calculator>
std::vector<MetricResult> runPortfolioOperationOn(const Calculator& calculator, PortfolioOperation operation) {
    switch (operation) {
    case PortfolioOperation::RISK:
        return calculator.calculateRiskMetrics();
    case PortfolioOperation::ATTRIBUTION:
        return calculator.calculateAttributionMetrics();
    case PortfolioOperation::CARRY:
        return calculator.calculateCarryMetrics();
    case PortfolioOperation::VALUATION:
        break;
    }
    return calculator.calculateValuationMetrics();
}
#endif

#ifndef SWIG
// The lists one portfolio calculation has asked of its members, by (member, operation): a risk
// roll-up never meets a valuation list, and the weight callbacks value each member at most once.
// A failure is kept too, so a failing member is not valued again. Lives for one calculation.
class MemberMetricCache {
public:
    const std::vector<MetricResult>& metrics(const Instrument& member, PortfolioOperation operation);
    const std::vector<MetricResult>& valuation(const Instrument& member) {
        return metrics(member, PortfolioOperation::VALUATION);
    }

private:
    struct Entry {
        std::vector<MetricResult> records;
        std::exception_ptr failure;
    };
    struct KeyHash {
        std::size_t operator()(const std::pair<const Instrument*, int>& key) const noexcept {
            return std::hash<const void*>()(key.first) * 31u + static_cast<std::size_t>(key.second);
        }
    };
    std::unordered_map<std::pair<const Instrument*, int>, Entry, KeyHash> entries_;
};

// The value of the first record of one of the given metrics; false when there is none.
bool firstMetricValue(const std::vector<MetricResult>& records, std::initializer_list<Metric> metrics,
                      double& value);
// The signed value of the first PV or MARKET_VALUE record; 0 when there is none.
double signedValuationWeight(const std::vector<MetricResult>& records);

// The shape every portfolio adapter shares: a key fixed at construction, a settable name, members
// shared (never copied) in insertion order, four calculate operations that roll the members' lists
// up under "PORTFOLIO" and append the trade count, and a split by classification.
//
// A member is weighed by its notional and its signed PV or MARKET_VALUE and split by its own
// classification; Derived declares notionalWeight(member, cache), marketWeight(member, cache) or
// classificationOf(member, dimension) where its members are weighed or split otherwise (and
// kAveragesByMarketValue where its averages weigh by |market value| alone), and takes
// the constructors with `using PortfolioAdapterBase::PortfolioAdapterBase`.
template <class Derived, class Member>
class PortfolioAdapterBase {
public:
    using MemberPtr = boost::shared_ptr<Member>;

    explicit PortfolioAdapterBase(std::string key = std::string(), std::string name = std::string())
        : portfolio_key_(std::move(key)), portfolio_name_(std::move(name)) {}
    virtual ~PortfolioAdapterBase() = default;

    std::string getPortfolioKey() const { return portfolio_key_; }
    std::string getPortfolioName() const { return portfolio_name_; }
    void setPortfolioName(const std::string& name) { portfolio_name_ = name; }

    std::vector<MetricResult> calculateValuationMetrics() const {
        return aggregatePortfolioMetrics(PortfolioOperation::VALUATION);
    }
    std::vector<MetricResult> calculateRiskMetrics() const { return aggregatePortfolioMetrics(PortfolioOperation::RISK); }
    std::vector<MetricResult> calculateAttributionMetrics() const {
        return aggregatePortfolioMetrics(PortfolioOperation::ATTRIBUTION);
    }
    std::vector<MetricResult> calculateCarryMetrics() const {
        return aggregatePortfolioMetrics(PortfolioOperation::CARRY);
    }

    // The valuation roll-up of each group of members that share a non-empty classification text,
    // keyed by the text (ascending), each under "<portfolio key>/<text>". The members are only
    // read: a classification query never writes a key into a member others share.
    std::map<std::string, std::vector<MetricResult>> calculateMetricsByClassification(const std::string& dimension) const {
        std::map<std::string, std::vector<MemberPtr>> groups;
        for (const MemberPtr& member : members_) {
            const std::string text = derived().classificationOf(*member, dimension);
            if (!text.empty()) groups[text].push_back(member);
        }
        std::map<std::string, std::vector<MetricResult>> result;
        for (const auto& group : groups) {
            Derived part(portfolio_key_ + "/" + group.first, std::string());
            PortfolioAdapterBase& base = part;
            base.members_ = group.second;
            result.emplace(group.first, part.calculateValuationMetrics());
        }
        return result;
    }

protected:
    void appendMember(const MemberPtr& member) {
        if (member) members_.push_back(member);
    }
    // A member without a portfolio key of its own takes this portfolio's; a null one is ignored.
    void adoptMember(const MemberPtr& member) {
        if (!member) return;
        if (member->getPortfolioKey().empty() && !portfolio_key_.empty()) member->setPortfolioKey(portfolio_key_);
        appendMember(member);
    }
    // Each of a list in order.
    void appendMembers(const std::vector<MemberPtr>& list) {
        for (const MemberPtr& member : list) appendMember(member);
    }
    void adoptMembers(const std::vector<MemberPtr>& list) {
        for (const MemberPtr& member : list) adoptMember(member);
    }
    const std::vector<MemberPtr>& members() const { return members_; }

    // Derived sets this where every average of its roll-ups weighs a member by |market value|.
    static constexpr bool kAveragesByMarketValue = false;

    double notionalWeight(const Member& member, MemberMetricCache&) const { return member.getNotional(); }
    double marketWeight(const Member& member, MemberMetricCache& cache) const {
        return signedValuationWeight(cache.valuation(member));
    }
    std::string classificationOf(const Member& member, const std::string& dimension) const {
        return member.getClassification(dimension);
    }
    // Whether a member whose valuation fails is left out of the risk roll-up too.
    bool riskNeedsValuation() const { return false; }
    // What Derived's roll-up says beyond the merged figures (a figure that some members do not give).
    void completeRollUp(PortfolioOperation, std::vector<MetricResult>&, MemberMetricCache&) const {}

    // One roll-up with a cache of its own. When members failed, the trade count (the one record
    // an all-failing portfolio still reports) carries the same DEGRADED detail as the rest.
    std::vector<MetricResult> aggregatePortfolioMetrics(PortfolioOperation operation) const {
        MemberMetricCache cache;
        const Derived& self = derived();
        MemberAggregationReport report;
        // A list no other ask reads again (a member listed once, in any roll-up but the valuation,
        // whose lists the weights read) goes to the roll-up as made rather than as a copy of the
        // cache's.
        std::unordered_map<const Member*, int> occurrences;
        if (operation != PortfolioOperation::VALUATION) {
            occurrences.reserve(members_.size());
            for (const MemberPtr& m : members_) ++occurrences[m.get()];
        }
        std::vector<MetricResult> records = aggregateMemberMetrics(
            members_,
            [&](const MemberPtr& m) {
                if (operation == PortfolioOperation::RISK && self.riskNeedsValuation()) cache.valuation(*m);
                if (operation != PortfolioOperation::VALUATION && occurrences[m.get()] == 1)
                    return runPortfolioOperation(*m, operation);
                return cache.metrics(*m, operation);
            },
            [&](const MemberPtr& m) { return m ? self.notionalWeight(*m, cache) : 0.0; },
            [&](const MemberPtr& m) { return m ? self.marketWeight(*m, cache) : 0.0; }, portfolio_key_, "PORTFOLIO",
            &report, Derived::kAveragesByMarketValue);
        self.completeRollUp(operation, records, cache);
        appendTradeCountMetric(records, members_.size(), "PORTFOLIO");
        if (!report.failures.empty())
            detail::raiseProvenance(records.back(), MetricProvenance::DEGRADED,
                                    detail::describeMembersLeftOut(report.failures));
        return records;
    }

private:
    const Derived& derived() const { return static_cast<const Derived&>(*this); }

    std::string portfolio_key_;
    std::string portfolio_name_;
    std::vector<MemberPtr> members_;
};
#endif

} // namespace metrics
} // namespace kez
