#pragma once

#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/portfolio/MetricAggregation.hpp"

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <cstddef>
#include <exception>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace kez {
namespace metrics {

// Appends the TRADE_COUNT record (unit "count", description "Trade Count") with the label as its
// bucket schema.
void appendTradeCountMetric(std::vector<MetricResult>& records, std::size_t count, const std::string& label);

// What a member roll-up left out: one text per member whose metrics could not be computed.
struct MemberAggregationReport {
    std::vector<std::string> failures;
};

#ifndef SWIG
namespace detail {

// The absolute first PV, MARKET_VALUE or NPV figure of a list; 0 when there is none.
double firstValuationWeight(const std::vector<MetricResult>& records);
// The average weight a member's own list gives (AGGREGATION_WEIGHT, else positive nominals,
// else the market weight when positive); 0 when the list does not settle it.
double listAverageWeight(const std::vector<MetricResult>& records, double marketWeight);
// The AGGREGATION_WEIGHT record (|market value|, currency) of a member in the currency and bucket
// of one of its records.
MetricResult marketWeightRecord(const MetricResult& like, double weight);
// "member <position>" with the instrument id when the member has one.
std::string describeFailedMember(std::size_t position, const std::string& instrumentId, const std::string& error);
// "left out after failing: " and the failures.
std::string describeMembersLeftOut(const std::vector<std::string>& failures);
// Marks every record of an incomplete roll-up DEGRADED, naming the members left out.
void markMembersLeftOut(std::vector<MetricResult>& records, const std::vector<std::string>& failures);

template <class Member>
std::string memberInstrumentId(const Member& member) {
    if constexpr (std::is_base_of<Instrument, Member>::value) {
        return member.getInstrumentId();
    } else {
        (void)member;
        return std::string();
    }
}

} // namespace detail

// Rolls the members' records up into one portfolio list under the label: records merge by
// aggregation key and rule, weighted averages weight a member by its AGGREGATION_WEIGHT, nominals
// or market weight, falling back on weightOf and marketValueOf. A member whose metricsOf throws is
// left out and named in a DEGRADED detail of every record (and in the report when one is given).
// A weight callback that throws falls back (weightOf to the market weight, marketValueOf to 0), and
// the averages that member is then left out of are DEGRADED, naming it. Null members are skipped.
// With averagesByMarketValue every average weighs a member by its |market weight| alone, and the
// members' AGGREGATION_WEIGHT records are replaced by those weights, so that a parent averaging
// this list weighs it by the same figures.
template <class Member, class MetricsOf, class WeightOf, class MarketValueOf>
std::vector<MetricResult> aggregateMemberMetrics(const std::vector<boost::shared_ptr<Member>>& members,
                                                 MetricsOf&& metricsOf, WeightOf&& weightOf,
                                                 MarketValueOf&& marketValueOf, const std::string& portfolioKey,
                                                 const std::string& label, MemberAggregationReport* report = nullptr,
                                                 bool averagesByMarketValue = false) {
    // A member listed twice is the same position: the list of its last occurrence serves both.
    std::unordered_map<const Member*, std::size_t> slotOf;
    std::vector<std::vector<MetricResult>> lists;
    std::vector<double> marketWeights;
    std::vector<std::string> marketFailures; // per slot: why its market weight is 0, empty when it is not
    std::vector<std::string> failures;
    slotOf.reserve(members.size());
    lists.reserve(members.size());
    marketWeights.reserve(members.size());
    marketFailures.reserve(members.size());

    // A member's list and market weight (and why that weight is 0 when it failed).
    const auto measure = [&](std::size_t i, const boost::shared_ptr<Member>& member, std::vector<MetricResult>& list,
                             double& market, std::string& marketFailure) {
        try {
            list = metricsOf(member);
        } catch (...) {
            failures.push_back(
                detail::describeFailedMember(i, detail::memberInstrumentId(*member), currentExceptionText()));
        }
        market = detail::firstValuationWeight(list);
        if (market == 0.0) {
            try {
                market = marketValueOf(member);
            } catch (...) {
                market = 0.0; // no market value: the notional weight below stands in, as for a member without one
                marketFailure =
                    "left out of the average after its market weight failed: " +
                    detail::describeFailedMember(i, detail::memberInstrumentId(*member), currentExceptionText());
            }
        }
    };
    detail::MetricMerger merger(detail::MergeStyle::MEMBER, portfolioKey, label);
    // Adds one member's records under its weights.
    const auto mergeMember = [&](std::size_t i, const boost::shared_ptr<Member>& member,
                                 const std::vector<MetricResult>& list, double market,
                                 const std::string& marketFailure) {
        std::string averageFailure; // why the average weight is a stand-in, empty when it is not
        double average = averagesByMarketValue ? std::fabs(market) : detail::listAverageWeight(list, market);
        if (averagesByMarketValue) {
            if (!marketFailure.empty()) averageFailure = marketFailure;
        } else if (average == 0.0) {
            try {
                average = weightOf(member);
            } catch (...) {
                average = 0.0; // no weight of its own: the market weight stands in, as for a member without one
                averageFailure =
                    "left out of the average after its weight failed: " +
                    detail::describeFailedMember(i, detail::memberInstrumentId(*member), currentExceptionText());
            }
            if (average == 0.0) {
                average = market;
                if (!marketFailure.empty()) averageFailure += (averageFailure.empty() ? "" : "; ") + marketFailure;
            }
        }
        const std::string id = detail::memberInstrumentId(*member);
        const std::string source = "member " + std::to_string(i) + (id.empty() ? std::string() : " (" + id + ")");
        if (averagesByMarketValue) {
            const MetricResult* weighted = nullptr;
            for (const MetricResult& record : list)
                if (record.metric_ == Metric::AGGREGATION_WEIGHT ||
                    getRecordAggregationType(record) == MetricAggregationType::WEIGHTED_AVERAGE) {
                    weighted = &record;
                    break;
                }
            if (weighted)
                merger.add(detail::marketWeightRecord(*weighted, average), MetricAggregationType::SUM, average, market,
                           source);
        }
        for (const MetricResult& record : list) {
            if (averagesByMarketValue && record.metric_ == Metric::AGGREGATION_WEIGHT) continue;
            const MetricAggregationType rule = getRecordAggregationType(record);
            const std::string* standIn = nullptr;
            if (rule == MetricAggregationType::WEIGHTED_AVERAGE) standIn = &averageFailure;
            if (rule == MetricAggregationType::MARKET_VALUE_WEIGHTED) standIn = &marketFailure;
            if (!standIn || standIn->empty()) {
                merger.add(record, rule, average, market, source);
            } else {
                // The member's flag travels into the merged average it is left out of.
                MetricResult flagged = record;
                detail::raiseProvenance(flagged, MetricProvenance::DEGRADED, *standIn);
                merger.add(flagged, rule, average, market, source);
            }
        }
    };
    // Members each listed once are merged as their lists are made, so that no list outlives its
    // member's turn; a member listed twice needs every list first.
    bool repeated = false;
    {
        std::unordered_map<const Member*, int> seen;
        seen.reserve(members.size());
        for (const boost::shared_ptr<Member>& member : members)
            if (member && !seen.emplace(member.get(), 0).second) repeated = true;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        const boost::shared_ptr<Member>& member = members[i];
        if (!member) continue;
        std::vector<MetricResult> list;
        double market = 0.0;
        std::string marketFailure;
        measure(i, member, list, market, marketFailure);
        if (!repeated) {
            mergeMember(i, member, list, market, marketFailure);
            continue;
        }
        const auto inserted = slotOf.emplace(member.get(), lists.size());
        if (inserted.second) {
            lists.push_back(std::move(list));
            marketWeights.push_back(market);
            marketFailures.push_back(std::move(marketFailure));
        } else {
            lists[inserted.first->second] = std::move(list);
            marketWeights[inserted.first->second] = market;
            marketFailures[inserted.first->second] = std::move(marketFailure);
        }
    }
    if (repeated) {
        for (std::size_t i = 0; i < members.size(); ++i) {
            const boost::shared_ptr<Member>& member = members[i];
            if (!member) continue;
            const std::size_t slot = slotOf.find(member.get())->second;
            mergeMember(i, member, lists[slot], marketWeights[slot], marketFailures[slot]);
        }
    }
    std::vector<MetricResult> result = merger.finish();
    if (!failures.empty()) detail::markMembersLeftOut(result, failures);
    if (report) report->failures = std::move(failures);
    return result;
}
#endif

} // namespace metrics
} // namespace kez
