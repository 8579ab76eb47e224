#pragma once

#include "kez/metrics/framework/OptionInstrument.hpp"
#include "kez/metrics/framework/Repriceable.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kez {

class AsianOption;

namespace metrics {

// The metric adapter of one Asian (average-rate) option on an FX pair, shared with its creator.
// The option carries no pair of its own: the adapter is told it ("USD/CNH", "USDCNH") and reports
// its risk on "FX:SPOT:<pair>" with currency 1 and 2 as legs; without one, the pair is empty and so
// are the legs. Values are the position's (notional and direction applied), in currency 2.
class AsianOptionAdapter : public AdapterIdentity<OptionInstrument> {
public:
    // A null option is accepted: every metric list is then empty and every query 0 or "".
    AsianOptionAdapter(const boost::shared_ptr<AsianOption>& option, const std::string& instrumentId,
                       const std::string& tradeId, const std::string& portfolioKey,
                       const std::string& currencyPair = "");

    ProductType getProductType() const override { return ProductType::FX_OPTIONS; }
    // PV (the position's DiscMarketValue), MARKET_VALUE, and, when positive, the spot, the strike
    // and the face value.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // Sixteen records: delta, gamma, forward delta, rho, phi, vanna and volga per currency (currency
    // 1: per unit of spot, net of the premium for delta; currency 2: in currency), vega and theta.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // DAILY_PNL (MarketValue) and DISCOUNTED_PNL (DiscMarketValue) of the position.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<std::vector<CashFlow>> calculateCashflows(bool = false) const override { return {}; }

    double getStrike() const override;
    std::string getExpiryDate() const override;
    double getTimeToExpiry() const override;
    double getUnderlyingPrice() const override;
    OptionGreeks getCurrentGreeks() const override;
    // The pair, six letters without separators ("" when none was given).
    std::string getUnderlyingId() const override;
    std::string getRiskClass() const override { return "FX"; }

    void setCurrencyPair(const std::string& pair) { currency_pair_ = pair; }
    std::string getCurrencyPair() const { return currency_pair_; }
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }

private:
    std::pair<std::string, std::string> currencies() const;

    boost::shared_ptr<AsianOption> option_;
    std::string currency_pair_;
};

} // namespace metrics
} // namespace kez
