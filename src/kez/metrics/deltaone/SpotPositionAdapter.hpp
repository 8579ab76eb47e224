#pragma once

#include "kez/metrics/deltaone/PositionIdentity.hpp"
#include "kez/metrics/framework/FutureInstrument.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {

class ForwardCurve;

namespace metrics {

// The base of the equity spot and fund adapters: a position held outright, which answers the
// future-like interface without a contract (no contract spec, delivery or settlement date, basis,
// forward curve or cash flows) and is simulated by the Monte Carlo VaR as a price times a quantity.
class SpotPositionAdapter : public PositionRepriceable<FutureInstrument>, public IMonteCarloPosition {
public:
    std::vector<std::vector<CashFlow>> calculateCashflows(bool = false) const override { return {}; }

    std::string getContractSpec() const override { return std::string(); }
    std::string getDeliveryDate() const override { return std::string(); }
    std::string getSettlementDate() const override { return std::string(); }
    double calculateBasis() const override { return 0.0; }
    void setForwardCurve(const boost::shared_ptr<ForwardCurve>&) override {}

    void setPortfolioKey(const std::string& key) { m_portfolioKey = key; }

protected:
    SpotPositionAdapter(RepricingNetting netting, const std::string& instrumentId, const std::string& tradeId,
                        const std::string& portfolioKey)
        : Repriceable(netting, instrumentId, tradeId, portfolioKey) {}
};

} // namespace metrics
} // namespace kez
