#include "kez/metrics/portfolio/FuturePortfolioAdapter.hpp"

#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"

namespace kez {
namespace metrics {

// A position without a valuation figure is weighted by what it is worth at the market price.
double FuturePortfolioAdapter::marketWeight(const FutureInstrument& member, MemberMetricCache& cache) const {
    double value = 0.0;
    if (firstMetricValue(cache.valuation(member), {Metric::PV, Metric::MARKET_VALUE, Metric::NPV}, value) &&
        value != 0.0)
        return value;
    return member.getNotional() * member.getMarketPrice();
}

std::string FuturePortfolioAdapter::classificationOf(const FutureInstrument& member,
                                                     const std::string& dimension) const {
    if (const auto* commodity = dynamic_cast<const CommodityFutureAdapter*>(&member))
        return commodity->getClassification(dimension);
    if (const auto* equity = dynamic_cast<const EquityFutureAdapter*>(&member))
        return equity->getClassification(dimension);
    return std::string();
}

} // namespace metrics
} // namespace kez
