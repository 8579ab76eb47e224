#pragma once

#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/MetricTypes.hpp"
#include "kez/metrics/framework/OptionInstrument.hpp"
#include "kez/metrics/framework/Repriceable.hpp"
#include "kez/metrics/options/OptionAdapterSupport.hpp"
#include "kez/metrics/options/OptionMaturityBuckets.hpp"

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

// What tells the equity and the commodity option adapters apart where their code is otherwise one.
struct HeldOptionAssetClass {
    ProductType product_type;
    // The risk class of the records and of getRiskClass ("EQUITY", "COMMODITY").
    const char* asset_class;
    // Prefix of the spot risk factor before the underlying id ("EQ:SPOT:").
    const char* spot_key_prefix;
    // The class name that starts the adapter's error texts.
    const char* class_name;
    RepricingNetting netting;
};

// The base of an adapter that holds its own copy of one listed option (vanilla, digital, barrier or
// double digital) on an underlying priced Black-Scholes: the option and its dates, the ids, the
// discount curve, the curve of the underlying's yield (dividend or convenience yield), the
// volatility surface and the reported spot. Each adapter keeps its own pricing route: how the held
// vanilla is re-created from the surface (rebuildOption), `reprice` and its market-data ids.
class HeldOptionAdapter : public Repriceable<OptionInstrument> {
public:
    ~HeldOptionAdapter() override;

    // ---- Instrument --------------------------------------------------------------------------
    ProductType getProductType() const override { return asset_class_.product_type; }
    // The option explain with RPNL (unless it holds one) and TOTAL_PNL.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCarryMetrics() const override;
    std::vector<MetricResult> calculateCreditRiskMetrics() const override { return {}; }

    // ---- OptionInstrument --------------------------------------------------------------------
    double getStrike() const override;
    std::string getExpiryDate() const override;
    double getTimeToExpiry() const override {
        return option_ ? yearsToExpiry(dates_.reference, dates_.expiry) : std::numeric_limits<double>::quiet_NaN();
    }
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
    std::string getRiskClass() const override { return asset_class_.asset_class; }

    // ---- settings ----------------------------------------------------------------------------
    // Each stores a clone (null empties); the surface re-creates a held vanilla.
    void setDiscountCurve(const YieldCurve* curve);
    void setVolSurface(const VolSurface* surface);
    // The underlying price the records report (MARKET_PRICE, the explain's spot) and nothing else:
    // the value follows the volatility surface, so reprice through setVolSurface or reprice. 0 reverts
    // to the option's own spot; NaN, an infinite or a negative price raises std::invalid_argument
    // naming `price`.
    void setSpotPrice(double price);
    // Not above 0 reverts to the product's notional; NaN or infinite raises std::invalid_argument
    // naming `quantity`.
    void setReportedContractQuantity(double quantity);
    // The currency of every record and cash flow: a three-letter ISO code (any case), else
    // std::invalid_argument naming `currency`. Without one, the currency of the calendar the option
    // was built on when that calendar names exactly one currency, else the library default (CNY).
    void setCurrency(const std::string& currency);
    const std::string& getCurrency() const { return record_spec_.currency(); }
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }

    // Re-creates a held vanilla option from the adapter's surface and curves (nothing without a
    // surface, or for another kind).
    virtual void rebuildOption() = 0;
    std::vector<MetricResult> calculateBasisSensitivity() const { return {}; }

    // The record builder of the adapter: the default currency, the asset class's risk class and spot
    // risk factor "<prefix><u>" (none for PV, MARKET_VALUE and NPV), bucket "TOTAL" with the label given.
    MetricResult makeOptionMetric(Metric metric, double value, const std::string& description, const std::string& unit,
                                  const std::string& bucketLabel) const;
    // Reported contracts when positive, else the product's notional.
    double positionQuantity() const;
    boost::shared_ptr<FXOptionBase> getOption() const { return option_; }

protected:
    // std::invalid_argument "<class>: option parameter is null" for a null option; std::runtime_error
    // for an unsupported kind.
    HeldOptionAdapter(const HeldOptionAssetClass& assetClass, const boost::shared_ptr<FXOptionBase>& option,
                      const std::string& underlyingId, const std::string& instrumentId, const std::string& tradeId,
                      const std::string& portfolioKey);
    HeldOptionAdapter(const HeldOptionAssetClass& assetClass, const boost::shared_ptr<VanillaOption>& option,
                      const std::string& underlyingId, const std::string& instrumentId, const std::string& tradeId,
                      const std::string& portfolioKey);
    HeldOptionAdapter(const HeldOptionAdapter&) = default;
    HeldOptionAdapter& operator=(const HeldOptionAdapter&) = default;

    // Stores a clone of the curve of the underlying's yield and re-creates a held vanilla; null empties.
    void setUnderlyingYieldCurve(const YieldCurve* curve);
    // The explain's records carry the position's currency like every other record.
    std::string greeksPnlCurrency() const override { return record_spec_.currency(); }
    // The previous theta over timeDelta, its theta_delivery part over the years the held option's time
    // to delivery ran since the previous state's snapshot date: a vanilla built on dates runs its
    // forward and discounting from its spot date, which a weekend or a holiday moves by other days
    // than the expiry. Each time moves by its own days, so what is left is of second order.
    double thetaPnl(const OptionPreviousState& previous, double timeDelta) const override;

    HeldOptionAssetClass asset_class_;
    // Currency and risk class of every record.
    MetricRecordSpec record_spec_;
    boost::shared_ptr<FXOptionBase> option_;
    std::string underlying_id_;
    boost::shared_ptr<YieldCurve> discount_curve_;
    // The dividend curve of an equity, the convenience-yield curve of a commodity.
    boost::shared_ptr<YieldCurve> underlying_yield_curve_;
    boost::shared_ptr<VolSurface> vol_surface_;
    double spot_price_ = 0.0;
    double reported_contract_quantity_ = 0.0;
    HeldOptionDates dates_;

private:
    // Years the held option's time to delivery ran since `previous` while its expiry time ran
    // timeDelta: the times of its own rule on both dates for a vanilla built on dates; timeDelta for a
    // vanilla re-created from a surface (both of its times run from the reference date), for the
    // other kinds and for a state without a snapshot date.
    double deliveryTimeDelta(const OptionPreviousState& previous, double timeDelta) const;
    // Keeps the adapter's own copy and the dates it carries.
    HeldOptionAdapter(const HeldOptionAssetClass& assetClass, const std::string& underlyingId,
                      const std::string& instrumentId, const std::string& tradeId, const std::string& portfolioKey,
                      const boost::shared_ptr<FXOptionBase>& copy);
};

} // namespace metrics
} // namespace kez
