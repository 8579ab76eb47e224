#pragma once

#include "kez/metrics/IUnifiedRepricing.hpp"
#include "kez/metrics/OptionInstrument.hpp"
#include "kez/metrics/OptionMaturityBuckets.hpp"
#include "kez/metrics/OptionAdapterSupport.hpp"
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

// The metric adapter of one listed option on an equity or equity index (vanilla, digital, barrier or
// double digital). It keeps its own copy of the option and of every market object it is given.
//
// A vanilla option is priced Black-Scholes on continuously compounded inputs read from the
// volatility surface: spot, the volatility at the strike and expiry, the surface's risk-free zero
// rate to delivery and the dividend yield (the dividend curve's zero rate to expiry when there is
// one). setVolSurface and setDividendCurve re-create the held vanilla from them; `reprice` reads the
// same inputs from the scenario and re-creates the option the same way, so an unchanged market gives
// the base value exactly and any moved input (spot, surface, rate, dividend) moves the value.
// Values are in the option's currency, signed as DiscMarketValue (a bought option is positive).
class EquityOptionAdapter : public OptionInstrument, public IUnifiedRepricing {
public:
    struct MonteCarloConfig {
        bool varEnabled = true;
        bool esEnabled = true;
        bool pfeEnabled = true;
    };

    // std::invalid_argument "EquityOptionAdapter: option parameter is null" for a null option;
    // std::runtime_error for an unsupported kind.
    EquityOptionAdapter(const boost::shared_ptr<FXOptionBase>& option, const std::string& underlyingId,
                        const std::string& instrumentId = "", const std::string& tradeId = "",
                        const std::string& portfolioKey = "");
    EquityOptionAdapter(const boost::shared_ptr<VanillaOption>& option, const std::string& underlyingId,
                        const std::string& instrumentId = "", const std::string& tradeId = "",
                        const std::string& portfolioKey = "");
    ~EquityOptionAdapter() override;

    // ---- Instrument --------------------------------------------------------------------------
    ProductType getProductType() const override { return ProductType::EQUITY_OPTIONS; }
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
    std::string getRiskClass() const override { return "EQUITY"; }

    // ---- IUnifiedRepricing -------------------------------------------------------------------
    // The position value under the scenario. Surface: the scenario's under the surface key, else
    // under "<u>_VOL" (the id getRequiredMarketDataIDs lists), else under "<u>"; a scenario that
    // carries surfaces but none of these raises naming them; one without surfaces takes the
    // adapter's (none anywhere raises naming the key). Spot: the
    // first price found under the forward-curve key (else "FC_<u>"), "<u>" and the index aliases;
    // else the surface's. Dividend: the scenario curve "<u>_DIVIDEND", else as the base. A NaN price
    // raises naming its key.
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
    // Each stores a clone (null empties); the dividend curve and the surface re-create a held vanilla.
    void setDiscountCurve(const YieldCurve* curve);
    void setDividendCurve(const YieldCurve* curve);
    void setFundingCurve(const YieldCurve* curve);
    void setVolSurface(const VolSurface* surface);
    // The underlying price the records report (MARKET_PRICE, the explain's spot) and nothing else:
    // the value follows the volatility surface, so reprice through setVolSurface or reprice. 0 reverts
    // to the option's own spot; NaN or a negative price raises std::invalid_argument naming `price`.
    void setSpotPrice(double price);
    void setReportedContractQuantity(double quantity) { reported_contract_quantity_ = quantity; }
    void setTradePremium(double premium) { trade_premium_ = premium; }
    void setContractMultiplier(double multiplier) { contract_multiplier_ = multiplier; }
    void setVolSurfaceKey(const std::string& key) { vol_surface_key_ = key; }
    void setForwardCurveKey(const std::string& key) { forward_curve_key_ = key; }
    void setMonteCarloMetricsEnabled(bool var = true, bool es = true, bool pfe = true);
    MonteCarloConfig& getMonteCarloConfig() { return monte_carlo_config_; }
    void setVaRCalculator(const boost::shared_ptr<EquityVaRCalculator>& calculator) { var_calculator_ = calculator; }
    void setPFECalculator(const boost::shared_ptr<EquityPFECalculator>& calculator) { pfe_calculator_ = calculator; }
    boost::shared_ptr<EquityVaRCalculator> getVaRCalculator() const { return var_calculator_; }
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }
    void addClassification(const std::string& dimension, const std::string& value) {
        classifications_[dimension] = value;
    }

    // Re-creates a held vanilla option from the adapter's surface (nothing without one, or for
    // another kind). Errors of the inputs propagate and leave the held option as it was.
    void rebuildOption();
    std::vector<MetricResult> calculateBasisSensitivity() const { return {}; }
    std::vector<MetricResult> calculateDividendDV01() const;
    // The PV record's value; the held option's DiscMarketValue(true) when the valuation fails.
    double computeBatchAlignedPv() const;

    // The record builder of the adapter: currency "CNY", risk class "EQUITY", risk factor
    // "EQ:SPOT:<u>" (none for PV, MARKET_VALUE and NPV), bucket "TOTAL" with the label given.
    MetricResult makeOptionMetric(Metric metric, double value, const std::string& description,
                                  const std::string& unit, const std::string& bucketLabel) const;
    // Reported contracts when positive, else the product's notional.
    double positionQuantity() const;
    boost::shared_ptr<FXOptionBase> getOption() const { return option_; }
    const HeldOptionDates& getOptionDates() const { return dates_; }

private:
    double effectiveMultiplier() const { return contract_multiplier_ > 0.0 ? contract_multiplier_ : 1.0; }
    // The yield of the base valuation: the dividend curve's zero rate to expiry, else the surface's.
    double baseDividendYield(const VolSurface& surface) const;
    // Volatility at the strike and expiry, rate to delivery, yield as given, on `surface` with its
    // spot moved to `spot` (a copy only when the surface's smiles move with the spot).
    OptionRepricingPoint pointOnSurface(const VolSurface& surface, double spot, double yield) const;
    void init(const boost::shared_ptr<FXOptionBase>& copy);

    boost::shared_ptr<FXOptionBase> option_;
    std::string underlying_id_;
    std::string instrument_id_;
    std::string trade_id_;
    std::string portfolio_key_;
    boost::shared_ptr<YieldCurve> discount_curve_;
    boost::shared_ptr<YieldCurve> dividend_curve_;
    boost::shared_ptr<YieldCurve> funding_curve_;
    boost::shared_ptr<VolSurface> vol_surface_;
    double spot_price_ = 0.0;
    std::map<std::string, std::string> classifications_;
    std::string vol_surface_key_;
    std::string forward_curve_key_;
    std::string counterparty_id_;
    std::string netting_set_id_;
    bool is_netting_enabled_ = false;
    mutable boost::shared_ptr<EquityVaRCalculator> var_calculator_;
    boost::shared_ptr<EquityPFECalculator> pfe_calculator_;
    MonteCarloConfig monte_carlo_config_;
    double reported_contract_quantity_ = 0.0;
    double trade_premium_ = 0.0;
    double contract_multiplier_ = 1.0;
    HeldOptionDates dates_;
};

} // namespace metrics
} // namespace kez
