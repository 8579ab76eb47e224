#pragma once

#include "kez/metrics/IUnifiedRepricing.hpp"
#include "kez/metrics/OptionAdapterSupport.hpp"
#include "kez/metrics/OptionInstrument.hpp"
#include "kez/metrics/OptionMaturityBuckets.hpp"
#include "kez/metrics/PositionVaRCalculators.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace kez {

class FXOptionBase;
class VanillaOption;
class VolSurface;
class YieldCurve;

namespace metrics {

// The metric adapter of one option on a commodity (vanilla, digital, barrier or double digital),
// keyed by its underlying id, or by its instrument id when that is empty.
//
// Base and scenario values come from one route: the held option re-created at (price, volatility,
// rate, convenience yield), Black-Scholes on the price with the convenience yield as the
// underlying's yield (Black-76 when the yield equals the rate). Volatility: the surface at the
// strike and expiry, the scenario's "<key>_VOL" (else "<key>") before the adapter's. Rate: the
// scenario's curve of the option currency ("CNY_..." with SWAP or BOND in its key, the first in key
// order), else the adapter's discount curve, else the held option's own rate (the surface's after
// setVolSurface). Values in "CNY",
// signed as DiscMarketValue.
class CommodityOptionAdapter : public OptionInstrument, public IUnifiedRepricing {
public:
    CommodityOptionAdapter(const boost::shared_ptr<FXOptionBase>& option, const std::string& underlyingId,
                           const std::string& instrumentId = "", const std::string& tradeId = "",
                           const std::string& portfolioKey = "");
    CommodityOptionAdapter(const boost::shared_ptr<VanillaOption>& option, const std::string& underlyingId,
                           const std::string& instrumentId = "", const std::string& tradeId = "",
                           const std::string& portfolioKey = "");
    ~CommodityOptionAdapter() override;

    // ---- Instrument --------------------------------------------------------------------------
    ProductType getProductType() const override { return ProductType::COMMODITY_OPTIONS; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    std::vector<MetricResult> calculateRiskMetrics() const override;
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCarryMetrics() const override;
    std::vector<MetricResult> calculateCreditRiskMetrics() const override { return {}; }
    std::vector<std::vector<CashFlow>> calculateCashflows(bool option = false) const override;
    std::string getInstrumentId() const override { return instrument_id_; }
    std::string getTradeId() const override { return trade_id_; }
    std::string getPortfolioKey() const override { return portfolio_key_; }

    // ---- OptionInstrument --------------------------------------------------------------------
    double getStrike() const override;
    std::string getExpiryDate() const override;
    double getTimeToExpiry() const override { return option_ ? yearsToExpiry(dates_.reference, dates_.expiry) : std::numeric_limits<double>::quiet_NaN(); }
    double getUnderlyingPrice() const override;
    // Per unit of each input, as the Greeks explain multiplies them: delta dV/dS, gamma d2V/dS2, vega
    // dV/dsigma, theta dV/dt per year, rho dV/dr, and price = PV (DiscMarketValue); the risk records
    // keep their own units (cash delta and gamma, vega per vol point, theta per day).
    OptionGreeks getCurrentGreeks() const override;
    // Years since the previous state's snapshot date (0 on the same day; one day when it names none).
    double getTimeDelta() const override;
    double getCurrentVolatility() const override;
    double getCurrentRate() const override;
    std::string getUnderlyingId() const override { return underlying_id_; }
    std::string getRiskClass() const override { return "COMMODITY"; }

    // ---- IUnifiedRepricing -------------------------------------------------------------------
    // The position value under the scenario: price "<key>" else "FC_<key>" (else the current
    // price); a NaN or non-positive price raises naming its key, no volatility anywhere raises
    // naming "<key>_VOL".
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;
    AssetMultiDimensionalInfo getMultiDimensionalInfo() const override;
    std::string getAssetID() const override { return repricingAssetId(trade_id_, instrument_id_); }
    std::string getClassification(const std::string& dimension) const override;
    std::map<std::string, std::string> getAllClassifications() const override { return classifications_; }
    void setCounterpartyID(const std::string& id) override { counterparty_id_ = id; }
    std::string getCounterpartyID() const override { return counterparty_id_; }
    void setNettingSetID(const std::string& id) override { netting_set_id_ = id; }
    std::string getNettingSetID() const override { return netting_set_id_; }

    // ---- settings ----------------------------------------------------------------------------
    void setDiscountCurve(const YieldCurve* curve);
    void setConvenienceYieldCurve(const YieldCurve* curve);
    void setVolSurface(const VolSurface* surface);
    // The underlying price the records report (MARKET_PRICE, the explain's spot) and nothing else:
    // the value follows the volatility surface, so reprice through setVolSurface or reprice. 0 reverts
    // to the option's own spot; NaN or a negative price raises std::invalid_argument naming `price`.
    void setSpotPrice(double price);
    void setReportedContractQuantity(double quantity) { reported_contract_quantity_ = quantity; }
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }
    void addClassification(const std::string& dimension, const std::string& value) {
        classifications_[dimension] = value;
    }

    // Re-creates a held vanilla option from the adapter's surface and curves, keeping its exercise
    // style, pricing method and path count (nothing without a surface, or for another kind).
    void rebuildOption();
    std::vector<MetricResult> calculateBasisSensitivity() const { return {}; }
    std::vector<MetricResult> calculateConvenienceYieldDV01() const;

    MetricResult makeOptionMetric(Metric metric, double value, const std::string& description,
                                  const std::string& unit, const std::string& bucketLabel) const;
    double positionQuantity() const;
    boost::shared_ptr<FXOptionBase> getOption() const { return option_; }
    // The market-data key: the underlying id, else the instrument id.
    std::string marketKey() const { return underlying_id_.empty() ? instrument_id_ : underlying_id_; }

private:
    void init(const boost::shared_ptr<FXOptionBase>& copy);
    // The rate and yield of the base valuation: the curves' zero rates to expiry, else the held
    // option's own.
    double baseRate() const;
    double baseYield() const;
    double valueAt(const OptionRepricingPoint& point) const;

    boost::shared_ptr<FXOptionBase> option_;
    std::string underlying_id_;
    std::string instrument_id_;
    std::string trade_id_;
    std::string portfolio_key_;
    boost::shared_ptr<YieldCurve> discount_curve_;
    boost::shared_ptr<YieldCurve> convenience_yield_curve_;
    boost::shared_ptr<VolSurface> vol_surface_;
    double spot_price_ = 0.0;
    std::map<std::string, std::string> classifications_;
    double reported_contract_quantity_ = 0.0;
    std::string counterparty_id_;
    std::string netting_set_id_;
    HeldOptionDates dates_;
};

} // namespace metrics
} // namespace kez
