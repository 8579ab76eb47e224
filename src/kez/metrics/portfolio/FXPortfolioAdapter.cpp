/*
 * Supplies the weights and classifications by which FX positions are rolled up, reading both
 * weights from the cached valuation of each member.
 */
#include "kez/metrics/portfolio/FXPortfolioAdapter.hpp"

#include "kez/metrics/fx/FXForwardSwapAdapter.hpp"

#include <cmath>

namespace kez {
namespace metrics {

// Uses the size of the first PV or MARKET_VALUE found, so a position worth -250,000 weighs
// 250,000; a member with neither weighs 0.
double FXPortfolioAdapter::notionalWeight(const Instrument& member, MemberMetricCache& cache) const {
    double value = 0.0;
    return firstMetricValue(cache.valuation(member), {Metric::PV, Metric::MARKET_VALUE}, value) ? std::fabs(value)
                                                                                                 : 0.0;
}

double FXPortfolioAdapter::marketWeight(const Instrument& member, MemberMetricCache& cache) const {
    return detail::firstValuationWeight(cache.valuation(member));
}

// NDFs carry no classification of their own here: only forwards and swaps are split.
std::string FXPortfolioAdapter::classificationOf(const Instrument& member, const std::string& dimension) const {
    // The pointer form of the cast gives null for other instrument types, which then get an empty
    // classification.
    if (const auto* forward = dynamic_cast<const FXForwardSwapAdapter*>(&member))
        return forward->getClassification(dimension);
    return std::string();
}

} // namespace metrics
} // namespace kez
