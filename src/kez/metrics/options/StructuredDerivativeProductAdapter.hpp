#pragma once

#include "kez/core/Enumerations.hpp"
#include "kez/metrics/framework/OptionInstrument.hpp"
#include "kez/metrics/framework/Repriceable.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace kez {

class StructuredDerivativeProduct;

namespace metrics {

class Figures;

// The metric adapter of one position in a scripted structured product, over its own copy of the
// product. The asset class picks the product type and risk class (1 Forex: FX_STRUCTURED "FX";
// 3 Future: COMMODITY_STRUCTURED "COMMODITY"; anything else EQUITY_STRUCTURED "EQUITY"). The
// creator sets the notional (the position quantity) right after construction; a valuation without
// it reports a QUANTITY of 0 flagged ERROR_FALLBACK and writes one line to standard error. The cost
// basis is bond-style (clean price per 100 plus accrued coupon) when asked and the trade state has a
// price, else zero (a structure costs nothing at inception).
class StructuredDerivativeProductAdapter : public AdapterIdentity<OptionInstrument> {
public:
    // std::invalid_argument "StructuredDerivativeProductAdapter: product parameter is null".
    StructuredDerivativeProductAdapter(const boost::shared_ptr<StructuredDerivativeProduct>& product,
                                       AssetClass assetClass, const std::string& underlyingId,
                                       const std::string& instrumentId = "", const std::string& tradeId = "",
                                       const std::string& portfolioKey = "");

    ProductType getProductType() const override;
    // Empty before the product's structure is built.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // Eleven Greek records, or none before the structure is built; then a VAR and an ES record (in
    // currency, losses positive) per confidence level of the trade VaR configuration and per horizon:
    // the configuration's horizon when it was set, else the product's VaR horizons. A figure the
    // simulation does not give (no var_config, no VAR_VALUE_<horizon> event, a horizon after expiry,
    // a refused level) is NaN with provenance ERROR_FALLBACK and the cause in provenance_detail.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    std::vector<MetricResult> calculateAttributionMetrics() const override {
        return OptionInstrument::calculateAttributionMetrics();
    }
    std::vector<std::vector<CashFlow>> calculateCashflows(bool = false) const override { return {}; }

    double getStrike() const override;
    std::string getExpiryDate() const override;
    double getUnderlyingPrice() const override;
    OptionGreeks getCurrentGreeks() const override;
    std::string getUnderlyingId() const override { return underlying_id_; }
    std::string getRiskClass() const override;

    boost::shared_ptr<StructuredDerivativeProduct> getProduct() const { return product_; }
    void setNotional(double notional) { notional_ = notional; }
    double getNotional() const { return notional_; }
    void setBondStyleCostBasisFromTrade(bool flag) { bond_style_cost_basis_ = flag; }
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }

private:
    bool hasStructure() const;
    // The VaR and ES figures of each confidence level and horizon.
    void appendVaRFigures(Figures& figures) const;
    MetricResult makeRecord(Metric metric, double value, const std::string& unit,
                            const std::string& description) const;
    std::string suffix() const;

    boost::shared_ptr<StructuredDerivativeProduct> product_;
    AssetClass asset_class_;
    std::string underlying_id_;
    double notional_ = 0.0;
    bool bond_style_cost_basis_ = false;
};

} // namespace metrics
} // namespace kez
