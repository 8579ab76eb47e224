#pragma once

#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/MetricRecordSink.hpp"
#include "kez/metrics/framework/OptionInstrument.hpp"
#include "kez/metrics/framework/Repriceable.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kez {

class FXOptionBase;
class VanillaOption;
class DigitalOption;
class DoubleDigitalOption;
class VanillaBarriers;

namespace metrics {

// 0 European, 1 American (early exercise) as the products read it.
using OptionExpiryNature = int;

// The metric adapter of one FX option position (vanilla, digital, double digital or barrier). It
// holds its own copy of the product; scenarios rebuild a temporary product from the copy's terms
// (amount, direction, pricing method, monitoring) and the scenario's spot, volatility and rates, so
// a vol-only or rate-only scenario moves the value as a spot shift does.
//
// Values are in the pair's second currency (CCY2) per the product's scaled price; CCY1 and CCY2
// are the base and quote currencies of the instrument id ("USD" and "CNY" when it is no pair).
class FXOptionsAdapter : public Repriceable<OptionInstrument> {
public:
    // The six market inputs of an FX option. Rates are continuously compounded, as the products'
    // kernels take them.
    struct FxOptionMarketInputs {
        double spot = 0.0;
        double volatility = 0.0;
        double domestic_rate = 0.0;
        double foreign_rate = 0.0;
        double risk_reversal_25d = 0.0;
        double butterfly_25d = 0.0;
    };

    FXOptionsAdapter(const boost::shared_ptr<FXOptionBase>& option, const std::string& instrumentId = "",
                     const std::string& tradeId = "", const std::string& portfolioKey = "");
    ~FXOptionsAdapter() override;

    // ---- Instrument --------------------------------------------------------------------------
    ProductType getProductType() const override { return ProductType::FX_OPTIONS; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // Sixteen records. Delta, gamma, vega, rho, phi, vanna and volga are central differences of the
    // rebuilt product (so they agree with `reprice`); theta and forward delta are the product's own.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // The same records, each added to the sink.
    void calculateRiskMetricsInto(MetricRecordSink& sink) const;
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCarryMetrics() const override { return {}; }
    std::vector<MetricResult> calculateCreditRiskMetrics() const override { return {}; }
    std::vector<std::vector<CashFlow>> calculateCashflows(bool option = false) const override;

    // ---- OptionInstrument --------------------------------------------------------------------
    double getStrike() const override;
    std::string getExpiryDate() const override;
    double getTimeToExpiry() const override;
    double getUnderlyingPrice() const override;
    OptionGreeks getCurrentGreeks() const override;
    double getCurrentVolatility() const override;
    double getCurrentRate() const override;
    std::string getUnderlyingId() const override { return normalizedCurrencyPair(); }
    std::string getRiskClass() const override { return "FX"; }

    // ---- IUnifiedRepricing -------------------------------------------------------------------
    // One price of the rebuilt product; a pricing failure raises, it never reads as a value.
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;
    std::string getRepricingCurrency() const override;

    // ---- settings ----------------------------------------------------------------------------
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }
    // NaN or an infinity raises std::invalid_argument naming the premium.
    void setTradePremium(double premium);
    void setCurrencyPair(const std::string& pair) {
        currency_pair_ = pair;
        normalized_pair_ = computeNormalizedCurrencyPair();
    }
    std::string getCurrencyPair() const { return currency_pair_; }
    void setVarReferenceFxSpot(double spot) { var_reference_fx_spot_ = spot; }
    void setUseVannaVolga(bool flag) { use_vanna_volga_ = flag; }
    void setOptionExpiryNature(OptionExpiryNature nature) { option_expiry_nature_ = nature; }
    void setTradeDate(const std::string& date) { trade_date_ = date; }
    void setAttributionHorizons(const std::vector<std::string>& horizons,
                                const std::map<std::string, std::string>& labels = {});
    std::vector<std::string> getEffectiveHorizons() const;
    boost::shared_ptr<FXOptionBase> getOption() const { return option_; }

    // ---- market inputs and previous states ---------------------------------------------------
    // False when the scenario holds neither a spot nor a surface for the pair, or no positive spot
    // results. The spot is the product's own moved by the scenario's shift from the VaR reference
    // spot; volatility and rates come from the "<pair>_VOL" surface when there is one, else stay the
    // product's. Raises on a NaN spot, volatility or rate (naming the pair).
    bool resolveMarketInputs(const UnifiedMarketScenario& scenario, FxOptionMarketInputs& inputs) const;
    // Price and Greeks of the rebuilt product as plain derivatives (per unit of spot, volatility,
    // domestic rate and year), the units the Greeks explain multiplies market moves by. Raises when
    // it cannot price.
    // The Greeks at the inputs with `earlier` years added to the option's times (a past day's).
    OptionGreeks computeGreeksAtMarket(const FxOptionMarketInputs& inputs, double earlier = 0.0) const;
    // The previous states are the product a time step ago (the explain's: one day for the daily
    // state, the years since the snapshot date for a horizon) at the scenario's market.
    void setPreviousStateFromScenario(const UnifiedMarketScenario& scenario, const std::string& snapshotDate = "");
    void setHorizonPreviousStateFromScenario(const std::string& horizon, const UnifiedMarketScenario& scenario,
                                             const std::string& snapshotDate = "");

    // The notional the product holds (a digital's in absolute value).
    double positionNotional() const;
    // (base, quote) of a pair code, else two empty texts.
    static std::pair<std::string, std::string> splitCurrencyPair(const std::string& text);

protected:
    // The option's premium currency (CCY2 of the pair).
    std::string greeksPnlCurrency() const override { return currencies().second; }

private:
    // The Greek records of one currency pair with every field but the values filled.
    struct RiskRecordLayout {
        std::string ccy1, ccy2;
        std::vector<MetricResult> records;
        static RiskRecordLayout make(const std::string& ccy1, const std::string& ccy2);
    };

    const std::string& normalizedCurrencyPair() const { return normalized_pair_; }
    std::string computeNormalizedCurrencyPair() const;
    double yearsSinceSnapshot(const std::string& snapshotDate) const;
    // CCY1 and CCY2 of the instrument id, with the "USD"/"CNY" defaults.
    const std::pair<std::string, std::string>& currencies() const { return currencies_; }
    std::pair<std::string, std::string> computeCurrencies() const;
    // A fresh product with the held product's terms at the given inputs, `earlier` years before the
    // product's reference date (its times to expiry and delivery that much longer).
    std::unique_ptr<FXOptionBase> rebuild(const FxOptionMarketInputs& inputs, double earlier = 0.0) const;
    // The held product's own inputs (what an empty scenario resolves to).
    FxOptionMarketInputs ownInputs() const;
    double priceAt(const FxOptionMarketInputs& inputs, double earlier = 0.0) const;
    // The state at the scenario's market, its price that of the product `timeStep` years earlier (the
    // time to expiry it had then), so that the price change includes the decay the explain's theta
    // term charges over the step; the Greeks are those of the held product at that market.
    OptionPreviousState stateFromScenario(const UnifiedMarketScenario& scenario, const std::string& snapshotDate,
                                          double timeStep, bool& resolved) const;
    // The domestic discount factor from today to the product's delivery.
    double domesticDiscountFactor() const;

    boost::shared_ptr<FXOptionBase> option_;
    double trade_premium_ = 0.0;
    std::string currency_pair_;
    double var_reference_fx_spot_ = 0.0;
    bool use_vanna_volga_ = false;
    OptionExpiryNature option_expiry_nature_ = 0;
    std::vector<std::string> attribution_horizons_;
    bool attribution_horizons_set_ = false;
    std::string trade_date_;
    // The pair code of currency_pair_ or of the instrument id, kept as they change: every reprice
    // reads it, and reading it from the texts costs more than the price.
    std::string normalized_pair_;
    // currencies(), found once: the instrument id does not change, and every record names them.
    std::pair<std::string, std::string> currencies_;
};

} // namespace metrics
} // namespace kez
