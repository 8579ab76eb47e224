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
    using PortfolioAdapterBase::PortfolioAdapterBase;

    // A null fund is ignored.
    void addFund(const boost::shared_ptr<FundAdapter>& fund) { adoptMember(fund); }
    void addFunds(const std::vector<boost::shared_ptr<FundAdapter>>& members) { adoptMembers(members); }
    std::vector<boost::shared_ptr<FundAdapter>> getFunds() const { return members(); }
    std::size_t getFundCount() const { return members().size(); }
};

} // namespace metrics
} // namespace kez
