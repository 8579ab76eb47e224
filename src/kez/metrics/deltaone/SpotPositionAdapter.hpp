#pragma once

#include "kez/metrics/deltaone/PositionIdentity.hpp"
#include "kez/metrics/framework/FutureInstrument.hpp"
#include "kez/metrics/risk/PositionVaRCalculators.hpp"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kez {

class ForwardCurve;

namespace valuation {
class MarketDataSnapshot;
}

namespace metrics {

class IPriceDataProvider;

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

    void setTradeDates(const std::string& tradeDate, const std::string& valuationDate) {
        m_tradeDate = tradeDate;
        m_valuationDate = valuationDate;
    }
    void setBuyDate(const std::string& date) { m_buyDate = date; }
    // Shared: the adapter keeps the snapshot and the provider alive as long as it holds them.
    void setMarketDataSnapshot(const boost::shared_ptr<const valuation::MarketDataSnapshot>& snapshot) {
        m_marketDataSnapshot = snapshot;
    }
    void setPriceDataProvider(const boost::shared_ptr<const IPriceDataProvider>& provider) {
        m_priceDataProvider = provider;
    }
    // Each cost is kept when positive, else 0 (NaN included).
    void setCsvTransactionCosts(double buyCost, double sellCost) {
        const auto costs = makeTransactionCostPair(buyCost, sellCost);
        m_csvTransactionCost1 = costs.first;
        m_csvTransactionCost2 = costs.second;
    }
    // The labels replace the default horizons; an empty list brings the defaults back. The map is
    // accepted for the callers' symmetry and not read: every snapshot key is its label.
    void setAttributionHorizons(const std::vector<std::string>& horizons,
                                const std::map<std::string, std::string>& unused = {}) {
        static_cast<void>(unused);
        m_attributionHorizons = horizons;
        m_hasAttributionHorizons = true;
    }

protected:
    SpotPositionAdapter(RepricingNetting netting, const std::string& instrumentId, const std::string& tradeId,
                        const std::string& portfolioKey)
        : Repriceable(netting, instrumentId, tradeId, portfolioKey) {}

    // The adapter's own copy of the position it is given (curves shared with it); a null position
    // throws std::invalid_argument with the message.
    template <class Product>
    static boost::shared_ptr<Product> ownCopy(const boost::shared_ptr<Product>& position, const char* message) {
        if (!position) throw std::invalid_argument(message);
        return boost::make_shared<Product>(*position);
    }

    std::string m_tradeDate;
    std::string m_valuationDate;
    std::string m_buyDate;
    boost::shared_ptr<const valuation::MarketDataSnapshot> m_marketDataSnapshot;
    boost::shared_ptr<const IPriceDataProvider> m_priceDataProvider;
    double m_csvTransactionCost1 = 0.0;
    double m_csvTransactionCost2 = 0.0;
    std::vector<std::string> m_attributionHorizons;
    bool m_hasAttributionHorizons = false;
};

} // namespace metrics
} // namespace kez
