/*
 * Supplies what a portfolio needs from each fund: a notional weight read straight from the fund, a
 * market weight derived from the valuation records held in the cache, and a classification looked
 * up by dimension.
 */
#include "kez/metrics/portfolio/FundPortfolioAdapter.hpp"

namespace kez {
namespace metrics {

void FundPortfolioAdapter::addFund(const boost::shared_ptr<FundAdapter>& fund) { adoptMember(fund); }

double FundPortfolioAdapter::notionalWeight(const FundAdapter& fund, MemberMetricCache&) const {
    return fund.getNotional();
}

double FundPortfolioAdapter::marketWeight(const FundAdapter& fund, MemberMetricCache& cache) const {
    return signedValuationWeight(cache.valuation(fund));
}

std::string FundPortfolioAdapter::classificationOf(const FundAdapter& fund, const std::string& dimension) const {
    return fund.getClassification(dimension);
}

} // namespace metrics
} // namespace kez
