#pragma once

#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/metrics/portfolio/PortfolioAdapterBase.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// A portfolio of fund positions. A fund added without a portfolio key takes this portfolio's key
// (on the shared fund itself); weights are the fund's notional and its first PV or MARKET_VALUE.
class FundPortfolioAdapter : public PortfolioAdapterBase<FundPortfolioAdapter, FundAdapter> {
public:
    FundPortfolioAdapter() = default;
    explicit FundPortfolioAdapter(const std::string& portfolioKey) : PortfolioAdapterBase(portfolioKey) {}
    FundPortfolioAdapter(const std::string& portfolioKey, const std::string& portfolioName)
        : PortfolioAdapterBase(portfolioKey, portfolioName) {}

    // A null fund is ignored.
    void addFund(const boost::shared_ptr<FundAdapter>& fund);
    void addFunds(const std::vector<boost::shared_ptr<FundAdapter>>& members) {
        for (const auto& member : members) addFund(member);
    }
    std::vector<boost::shared_ptr<FundAdapter>> getFunds() const { return members(); }
    std::size_t getFundCount() const { return members().size(); }

private:
    friend class PortfolioAdapterBase<FundPortfolioAdapter, FundAdapter>;
    double notionalWeight(const FundAdapter& member, MemberMetricCache& cache) const;
    double marketWeight(const FundAdapter& member, MemberMetricCache& cache) const;
    std::string classificationOf(const FundAdapter& member, const std::string& dimension) const;
};

} // namespace metrics
} // namespace kez
