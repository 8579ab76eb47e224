#include "kez/metrics/portfolio/RatePortfolioAdapter.hpp"

#include "kez/metrics/bonds/BondFutureAdapter.hpp"
#include "kez/metrics/financing/RepoAdapter.hpp"
#include "kez/metrics/portfolio/PortfolioConcentration.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"

#include <cmath>
#include <map>
#include <typeinfo>

namespace kez {
namespace metrics {

double RatePortfolioAdapter::notionalWeight(const RateInstrument& member, MemberMetricCache& cache) const {
    double value = 0.0;
    if (firstMetricValue(cache.valuation(member), {Metric::START_NOMINAL, Metric::END_NOMINAL}, value))
        return std::fabs(value);
    return member.getNotional();
}

double RatePortfolioAdapter::marketWeight(const RateInstrument& member, MemberMetricCache& cache) const {
    // A swap's weight is its NPV, which it gives without the rest of its valuation list; a type
    // derived from the adapter may list otherwise and is asked for its list.
    if (typeid(member) == typeid(VanillaSwapAdapter)) {
        double weight = 0.0;
        if (static_cast<const VanillaSwapAdapter&>(member).valuationListWeight(weight)) return weight;
    }
    return detail::firstValuationWeight(cache.valuation(member));
}

// Only products whose adapters carry a classification table are split; bond futures and repos
// join here once their adapters exist.
std::string RatePortfolioAdapter::classificationOf(const RateInstrument& member, const std::string& dimension) const {
    if (const auto* future = dynamic_cast<const BondFutureAdapter*>(&member))
        return future->getClassification(dimension);
    if (const auto* swap = dynamic_cast<const VanillaSwapAdapter*>(&member)) return swap->getClassification(dimension);
    if (const auto* repo = dynamic_cast<const RepoAdapter*>(&member)) return repo->getClassification(dimension);
    return std::string();
}

std::vector<MetricResult> RatePortfolioAdapter::calculateRiskMetricsByTenorBucket() const {
    std::vector<MetricResult> bucketed;
    for (MetricResult& r : aggregatePortfolioMetrics(PortfolioOperation::RISK))
        if ((r.metric_ == Metric::DV01 || r.metric_ == Metric::KRD) && !r.bucket_spec.bucket_value.empty())
            bucketed.push_back(std::move(r));
    return bucketed;
}

std::vector<MetricResult> RatePortfolioAdapter::calculateConcentrationMetrics(const std::string& dimension,
                                                                              int topN) const {
    std::map<Metric, std::vector<MetricResult>> byMetric;
    for (MetricResult& r : calculateRiskMetricsByTenorBucket()) byMetric[r.metric_].push_back(std::move(r));
    std::vector<MetricResult> result;
    for (const auto& group : byMetric)
        for (MetricResult& r : concentrationMetrics(computeConcentration(group.second, dimension, topN), getPortfolioKey()))
            result.push_back(std::move(r));
    return result;
}

} // namespace metrics
} // namespace kez
