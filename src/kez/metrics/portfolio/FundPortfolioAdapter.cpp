#include "kez/metrics/portfolio/FundPortfolioAdapter.hpp"

namespace kez {
namespace metrics {

void FundPortfolioAdapter::addFund(const boost::shared_ptr<FundAdapter>& fund) {
    if (!fund) return;
    if (fund->getPortfolioKey().empty() && !getPortfolioKey().empty()) fund->setPortfolioKey(getPortfolioKey());
    appendMember(fund);
}

double FundPortfolioAdapter::notionalWeight(const FundAdapter& fund, MemberMetricCache&) const {
    return fund.getNotional();
}

double FundPortfolioAdapter::marketWeight(const FundAdapter& fund, MemberMetricCache& cache) const {
    double value = 0.0;
    return firstMetricValue(cache.valuation(fund), {Metric::PV, Metric::MARKET_VALUE}, value) ? value : 0.0;
}

std::string FundPortfolioAdapter::classificationOf(const FundAdapter& fund, const std::string& dimension) const {
    return fund.getClassification(dimension);
}

} // namespace metrics
} // namespace kez
