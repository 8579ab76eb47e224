#pragma once

#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/Repriceable.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kez {

class BondFuture;
class FixedRateBond;
class ObjectInterface;
class YieldCurve;

namespace valuation {
class MarketDataConverter;
class MarketDataSnapshot;
} // namespace valuation

namespace metrics {

class BondPFECalculator;
class BondVaRCalculator;
class Figures;

// The metric adapter of one bond-futures position: its own copy of the contract with the
// deliverable basket, the trade fields kept on the contract's attributes ("fut_contracts",
// "fut_position_sign", "fut_traded_price", "fut_open_price", "fut_market_price", ...), the
// valuation and previous-day curves and the Monte Carlo engines of its VaR, ES and PFE.
//
// Every figure of the position (value, DV01, convexity, scenario values, PFE, repricing) is the
// position sign times the contract count times the tick P&L of the futures price against the
// traded price: one signed scale. The pricing kernel behind calculatePriceWithCurve is built
// whenever the contract or its trade fields change (conversion factors, delivery-settled copies of
// the deliverables, accrued interest, tick value and size, count and sign), so a price on a curve
// only reads: the VaR and PFE workers call it concurrently. Everything else is used by one thread
// at a time.
class BondFutureAdapter : public Repriceable<RateInstrument> {
public:
    struct MonteCarloConfig {
        bool var_enabled = true;
        bool es_enabled = true;
        bool pfe_enabled = true;
        int simulation_count = 5000;
    };
    using SnapshotMap = std::map<std::string, boost::shared_ptr<valuation::MarketDataSnapshot>>;

    // The contract is checked to be a BondFuture before it is read, then copied (the deliverable
    // bonds are shared with it). Null: std::invalid_argument "BondFutureAdapter: bondFuture
    // parameter is null"; a curve or any other class: TypeMismatchException. Without an
    // instrument id the contract code stands in.
    BondFutureAdapter(const boost::shared_ptr<ObjectInterface>& bondFuture, const std::string& instrumentId = "",
                      const std::string& tradeId = "", ProductType productType = ProductType::BOND_FUTURE);
    ~BondFutureAdapter() override;
    // Two adapters never share one contract: the pricing kernel follows the contract's fields.
    BondFutureAdapter(const BondFutureAdapter&) = delete;
    BondFutureAdapter& operator=(const BondFutureAdapter&) = delete;

    // ---- Instrument / RateInstrument
    ProductType getProductType() const override { return product_type_; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // DV01 (P(-1bp) - P(+1bp)) / 2, convexity, CTD-switch jump, theta, VaR and ES by level and horizon.
    // DV01 and convexity are left out when the bumped curves cannot price the position; the other
    // figures that fail keep their records, NaN and flagged ERROR_FALLBACK with the reason (a VaR
    // or ES engine that fails as a whole flags each horizon of its level).
    std::vector<MetricResult> calculateRiskMetrics() const override;
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateHoldingPeriodAttribution(const std::string& startDate,
                                                                const std::string& endDate) const override;
    // Theoretical carry and coupon income of one day on the CTD, convergence to the contract price,
    // time decay. Carry and coupon income that cannot be computed keep their records, NaN and
    // flagged ERROR_FALLBACK with the reason.
    std::vector<MetricResult> calculateCarryMetrics() const override;
    // PFE by horizon and confidence level.
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;
    // One delivery flow: contracts x contract size x sign; discounted on the valuation curve when
    // `discount` is true.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const override;
    std::string getPortfolioKey() const override;
    // Contracts x contract size x sign.
    double getNotional() const override;
    std::string getCurrency() const override { return kDefaultCurrency; }
    // The delivery date "YYYY-MM-DD".
    std::string getMaturityDate() const override;
    boost::shared_ptr<YieldCurve> getValuationCurve() const override { return valuation_curve_; }
    // The signed position value on the curve; 0 for a null curve. Safe on concurrent threads.
    // Throws when the contract cannot be valued on the curve (no deliverable priced, a tick size
    // below 1e-8, a trade field that is not a number).
    double calculatePriceWithCurve(YieldCurve* curve) const override;
    std::vector<std::string> getDefaultKrdTenors() const override;
    // The signed position value on the curve built from the snapshot, else on the previous or the
    // valuation curve; NaN when none exists or the value fails (never a zero that reads as flat).
    double calculatePVWithSnapshot(const valuation::MarketDataSnapshot& snapshot) const;

    // ---- IUnifiedRepricing
    // A scenario futures price under the contract's codes (plain, then "FC_"), as the position's
    // tick P&L against its traded price; else the position value on the scenario swap curve
    // ("CNY_SWAP", "CNY_SWAP_FR007", the first curve), else on the valuation curve. The
    // valuation-base scenario returns the base value. Throws naming the contract when the traded
    // price or the contract count is missing, or when no curve exists.
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;

    // ---- setters (none calculates)
    // Clones; null clears.
    void setValuationCurve(const YieldCurve* curve);
    void SetPreviousCurve(const YieldCurve* curve);
    // 0 or less: no previous close. Throws std::invalid_argument for NaN or an infinite price.
    void SetPreviousFuturesPrice(double price);
    // A clone of the bond; null clears.
    void SetPreviousCTD(const FixedRateBond* bond);
    // Clones of the bonds (nulls skipped) replace the basket; a failed clone leaves it unchanged.
    void SetDeliverableBonds(const std::vector<const FixedRateBond*>& bonds);
    // The contract count; 0 is a flat position. Throws std::invalid_argument for a negative or
    // non-finite count (the direction is applyPositionSign's).
    void applyFutureContractsQuantity(double quantity);
    // Negative: short; anything else long.
    void applyPositionSign(double sign);
    void setOpeningTransactionCost(double cost);
    // A trade field of the contract ("fut_traded_price", "fut_open_price", "fut_market_price",
    // "fut_tick_value", "fut_fee_lookup_code", "fut_underlying_code", "portfolio", ...); the
    // pricing kernel follows it.
    void setTradeAttribute(const std::string& key, const std::string& value);
    std::string getTradeAttribute(const std::string& key) const;
    void setTradeDates(const std::string& buyDate, const std::string& reportDate);
    void setAttributionHorizons(const std::vector<std::string>& horizons,
                                const std::map<std::string, std::string>& labels = {});
    void setBucketSnapshots(const boost::shared_ptr<SnapshotMap>& snapshots) { bucket_snapshots_ = snapshots; }
    void setMarketDataConverter(const boost::shared_ptr<valuation::MarketDataConverter>& converter,
                                const std::string& curveId);
    void setVaRCalculator(const boost::shared_ptr<BondVaRCalculator>& calculator) { var_calculator_ = calculator; }
    void setPFECalculator(const boost::shared_ptr<BondPFECalculator>& calculator) { pfe_calculator_ = calculator; }
    // Each level by the confidence rule (checkedConfidence): NaN takes the installed calculator's
    // level (0.95 without one), (0, 1] is kept, anything else throws std::invalid_argument naming
    // `confidence` and leaves all three lists as they were.
    void setConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                             const std::vector<double>& pfe);
    void setMonteCarloMetricsEnabled(bool var = true, bool es = true, bool pfe = true);
    void setMonteCarloSimulationCount(int count);
    const MonteCarloConfig& getMonteCarloConfig() const { return monte_carlo_config_; }

    // ---- the position as the metric Parts read it
    // The cheapest deliverable on the valuation curve (the very object of the basket); null
    // without a curve or deliverables, or when none can be priced.
    boost::shared_ptr<FixedRateBond> getCTD() const;
    const BondFuture& contract() const { return *bondFuture_; }
    // |fut_contracts|; 1 when absent.
    double getContractCount() const;
    // -1 short, +1 long.
    double getPositionSign() const;
    // fut_traded_price when > 0, else fut_open_price when > 0, else 0.
    double getTradePrice() const;
    // sign x (price - reference) / 0.005 x tick value x contracts; 0 unless both prices are > 0,
    // NaN for a NaN price.
    double tickPnL(double price, double reference) const;
    // Clean price of the delivery-settled CTD at the valuation curve's par yield minus CF x the
    // futures price (the market quote when positive, else the fair value); 0 without a CTD.
    double grossBasis() const;
    // The key-rate durations of the position from the cache file (see readBondFutureKrdFile).
    std::map<std::string, double> readKrdFile() const;
    // The (key, label) pairs of the attribution horizons.
    std::vector<std::pair<std::string, std::string>> getAttributionHorizons() const;
    // The eight digits YYYYMMDD of a date text, when they read as a date between 1900 and 2100.
    static bool parseCompactDate(const std::string& text, std::int64_t& out);

    // The futures fair value on a curve through the precomputed kernel (the price per 100 of face
    // that BondFuture::FairValue gives). Safe on concurrent threads.
    double fairValueWithCurve(const YieldCurve& curve) const;

private:
    struct PricingKernel;
    // The figures of the valuation and attribution lists, over the position's own state.
    friend class BondFutureValuationFigures;
    friend class BondFutureAttributionFigures;

    void rebuildKernel();
    // The position value against the traded price at a futures price (the signed scale).
    double positionValueAt(double futuresPrice) const;
    // The position's money per price point of the futures price.
    double pointValue() const;
    boost::shared_ptr<YieldCurve> curveFromSnapshot(const valuation::MarketDataSnapshot& snapshot) const;
    boost::shared_ptr<YieldCurve> cachedCurveFromSnapshot(const valuation::MarketDataSnapshot& snapshot) const;
    boost::shared_ptr<valuation::MarketDataSnapshot> resolveBuyDateSnapshot() const;
    void resetSnapshotCaches();
    std::vector<MetricResult> attributeHorizon(const std::string& horizon, const boost::shared_ptr<YieldCurve>& start,
                                               const boost::shared_ptr<YieldCurve>& end) const;
    // (P(c - 1bp) - P(c + 1bp)) / 2.
    double dv01On(const YieldCurve& curve) const;
    // The signed value of the whole position at its fair value on the curve (not against the
    // traded price): the base of relative sensitivities, which a P&L near 0 cannot be.
    double fullPositionValue(const YieldCurve& curve) const;
    double marketQuote() const;
    // "[<level>][BondFutureAdapter] <text>" on the standard error stream; the line is returned.
    std::string logLine(const char* level, const std::string& text) const;
    // The VaR and ES figures by level and horizon, after the risk list's own.
    void tailRiskFigures(Figures& figures, const YieldCurve& curve, const std::string& ccy) const;
    MetricResult rateRecord(Metric metric, double value, const std::string& description,
                            const std::string& unit = "currency") const;
    MetricResult horizonRecord(Metric metric, double value, const std::string& description,
                               const std::string& horizon) const;

    boost::shared_ptr<BondFuture> bondFuture_;
    boost::shared_ptr<YieldCurve> valuation_curve_;
    boost::shared_ptr<YieldCurve> previous_curve_;
    double previous_futures_price_ = 0.0;
    boost::shared_ptr<FixedRateBond> previous_ctd_;
    boost::shared_ptr<SnapshotMap> bucket_snapshots_;
    boost::shared_ptr<valuation::MarketDataConverter> market_data_converter_;
    std::string converter_curve_id_;
    std::string buy_date_;
    std::string report_date_;
    ProductType product_type_;
    mutable boost::shared_ptr<valuation::MarketDataSnapshot> buy_date_snapshot_;
    mutable std::map<std::string, boost::shared_ptr<YieldCurve>> snapshot_curve_cache_;
    mutable bool buy_date_snapshot_resolved_ = false;
    std::vector<std::string> attribution_horizons_;
    bool attribution_horizons_set_ = false;
    mutable boost::shared_ptr<BondVaRCalculator> var_calculator_;
    mutable boost::shared_ptr<BondPFECalculator> pfe_calculator_;
    MonteCarloConfig monte_carlo_config_;
    std::vector<double> var_confidence_levels_{0.9, 0.95, 0.99};
    std::vector<double> es_confidence_levels_{0.9, 0.95, 0.99};
    std::vector<double> pfe_confidence_levels_{0.9, 0.95, 0.99};
    boost::shared_ptr<const PricingKernel> kernel_;
    // The key-rate file as read once by the outermost attribution call, for every horizon it
    // explains (and the nested unified run); empty outside such a call.
    mutable boost::shared_ptr<const std::map<std::string, double>> call_krd_;
};

} // namespace metrics
} // namespace kez
