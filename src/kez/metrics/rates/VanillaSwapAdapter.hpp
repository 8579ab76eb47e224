#pragma once

#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricRecordSink.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/Repriceable.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kez {

class CreditCurve;
class VanillaSwap;
class VanillaSwapScenarioValuer;
class YieldCurve;

namespace valuation {
class MarketDataConverter;
class MarketDataSnapshot;
} // namespace valuation

namespace metrics {

class SwapPFECalculator;

// The metric adapter of one fixed-against-floating swap position. It keeps its own deep copy of
// the swap and clones of the curves it is handed; calculators, snapshots and the converter are
// shared. The swap's three curves, in the order its NPV on given curves takes them, are the fixed
// discount, float estimation (also the valuation curve) and float discount curve.
//
// The swap caches values as it prices, so pricing on caller curves (calculatePriceWithCurve(s),
// scenario repricing) works on a private copy of the swap: those operations may run on several
// threads at once. The other metric operations are for one thread at a time.
class VanillaSwapAdapter : public Repriceable<RateInstrument> {
public:
    using SnapshotMap = std::map<std::string, boost::shared_ptr<valuation::MarketDataSnapshot>>;
    using CurvePtr = boost::shared_ptr<YieldCurve>;

    // Throws std::invalid_argument for a null swap, TypeMismatchException for a curve handed as a
    // swap, std::runtime_error when the swap cannot be copied.
    explicit VanillaSwapAdapter(const boost::shared_ptr<VanillaSwap>& swap,
                                const std::string& instrumentId = std::string(),
                                const std::string& tradeId = std::string(),
                                const std::string& portfolioKey = std::string());
    ~VanillaSwapAdapter() override;
    VanillaSwapAdapter(const VanillaSwapAdapter&) = delete;
    VanillaSwapAdapter& operator=(const VanillaSwapAdapter&) = delete;

    // Instrument / RateInstrument
    ProductType getProductType() const override { return ProductType::IRS; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // The same records, each added to the sink.
    void calculateValuationMetricsInto(MetricRecordSink& sink) const;
    void calculateRiskMetricsInto(MetricRecordSink& sink) const;
#ifndef SWIG
    // The weight a book reads from the valuation list (the |value| of its first record, the NPV)
    // without making the list: false, with the weight untouched, when the swap cannot be valued,
    // so that the caller meets the failure the list would raise.
    bool valuationListWeight(double& weight) const;
#endif
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCarryMetrics() const override;
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discounting = false) const override;
    std::vector<CashflowScheduleRow> calculateCashflowSchedule(bool flag = true) const override;
    double getNotional() const override;
    std::string getCurrency() const override;
    std::string getMaturityDate() const override;
    CurvePtr getValuationCurve() const override;
    // NPV on (fixed discount, curve, float discount); std::invalid_argument for a null curve.
    double calculatePriceWithCurve(YieldCurve* curve) const override;
    std::vector<std::string> getDefaultKrdTenors() const override;
    // Key-rate DV01s in currency per 1bp: (V(-1bp) - V(+1bp)) / 2 with one pillar of every curve
    // bumped; only while the class-wide switch is on.
    std::vector<MetricResult> calculateKRDMetrics() const override;

    // IUnifiedRepricing
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;
    std::string getRepricingCurrency() const override { return getCurrency(); }

    // Valuation on given curves: 0 when a curve is missing; pricing failures propagate.
    double calculatePriceWithCurves(const CurvePtr& fixedDiscount, const CurvePtr& floatEstimation,
                                    const CurvePtr& floatDiscount) const;
    // The swap on the snapshot's curve in every role (the previous curve stands in when the snapshot
    // gives none or an unreadable one); a pricing failure propagates.
    double calculatePVWithSnapshot(const valuation::MarketDataSnapshot& snapshot) const;
    // A pricer on a private copy of the swap, pricing with one curve in all three roles; for one
    // thread (each worker of a simulation takes its own).
    std::function<double(const CurvePtr&)> scenarioPricer() const;
    // The swap valued as scenarioPricer values it on the scenario curves ShockedYieldCurve(base,
    // knots, shocks), from each date's base factor found once; null where the valuer does not
    // repeat that valuation. For one thread.
    std::unique_ptr<VanillaSwapScenarioValuer> scenarioValuer(const CurvePtr& base,
                                                              const std::vector<double>& knots) const;

    // Credit
    double calculateCVA(CreditCurve* creditCurve, double recoveryRate) const;
    double calculateCVAWithPDLGD(double defaultProbability, double lossGivenDefault) const;
    // The payment dates of both legs from the date to maturity, sorted, once each.
    std::vector<Date> getCVATimeGrid(const Date& date) const;

    // Setters: curves are cloned; calculators, snapshots and the converter shared. The previous
    // curve is the previous day's market in all three roles of the swap's curves.
    void SetPreviousCurve(YieldCurve* curve);
    void SetPreviousResetRates(const std::vector<double>& rates) { previous_reset_rates_ = rates; }
    void SetCreditCurve(CreditCurve* curve);
    // Throws std::invalid_argument naming the recovery rate for NaN, infinities and values outside
    // [0, 1].
    void SetRecoveryRate(double rate);
    void setPFECalculator(const boost::shared_ptr<SwapPFECalculator>& calculator) { pfe_calculator_ = calculator; }
    boost::shared_ptr<SwapPFECalculator> getPFECalculator() const { return pfe_calculator_; }
    void setBucketSnapshots(const boost::shared_ptr<SnapshotMap>& snapshots) { bucket_snapshots_ = snapshots; }
    void setMarketDataConverter(const boost::shared_ptr<valuation::MarketDataConverter>& converter,
                                const std::string& valuationCurveKey = std::string());
    void setTradeCurrency(const std::string& currency) { trade_currency_ = currency; }
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }
    void setAttributionHorizons(const std::vector<std::string>& labels,
                                const std::map<std::string, std::string>& anchors = std::map<std::string, std::string>());
    // The valuation curve is always the swap's float estimation curve: accepted and ignored.
    void setValuationCurve(YieldCurve*) {}

    boost::shared_ptr<const VanillaSwap> getSwap() const { return swap_; }
    CurvePtr getPreviousCurve() const { return previous_curve_; }
    double getRecoveryRate() const { return recovery_rate_; }

    static void setKrdCalculationEnabled(bool enabled) { krd_calculation_enabled_ = enabled; }
    static bool isKrdCalculationEnabled() { return krd_calculation_enabled_; }
    // Class-wide: key-rate records cost two revaluations per tenor, so they are off by default.
    static bool krd_calculation_enabled_;

private:
    // The copy of the swap that repricing on the swap's own discount curves reads (see the source).
    struct RepricingCopy;
    // The attribution's inputs and its figures (see the source).
    struct AttributionFigures;
    double priceOnOwnDiscountCurves(const CurvePtr& estimation) const;
    double ownNpvOnCopy() const;

    // The label/key pairs of the horizon P&L.
    std::vector<std::pair<std::string, std::string>> attributionHorizonList() const;
    // No curve when the snapshot has none under the key or cannot be read; in the latter case the
    // reason goes to `unreadable` when given.
    CurvePtr snapshotCurve(const valuation::MarketDataSnapshot& snapshot, std::string* unreadable = nullptr) const;
    double pvWithSnapshot(const valuation::MarketDataSnapshot& snapshot, std::string* unreadable) const;
    Date exposureDate() const;
    // The key-rate tenors the swap resolves, with their records as declared.
    struct KeyRates {
        std::vector<std::string> tenors;
        std::vector<MetricResult> records;
    };
    KeyRates keyRates() const;
    std::vector<double> keyRateValues(const std::vector<std::string>& tenors) const;
    MetricResult record(Metric metric, double value, const std::string& description, const std::string& unit,
                        const std::string& bucketSchema = "TOTAL", const std::string& bucketLabel = "",
                        const std::string& riskFactor = "", const std::string& leg = "") const;

    boost::shared_ptr<VanillaSwap> swap_;
    CurvePtr previous_curve_;
    std::vector<double> previous_reset_rates_;
    boost::shared_ptr<CreditCurve> credit_curve_;
    double recovery_rate_ = 0.4;
    boost::shared_ptr<SwapPFECalculator> pfe_calculator_;
    boost::shared_ptr<SnapshotMap> bucket_snapshots_;
    boost::shared_ptr<valuation::MarketDataConverter> market_data_converter_;
    std::string valuation_curve_key_;
    std::string trade_currency_;
    std::string product_currency_ = kDefaultCurrency;
    std::vector<std::string> attribution_horizons_;
    bool attribution_horizons_set_ = false;
    std::unique_ptr<RepricingCopy> repricing_copy_;
};

} // namespace metrics
} // namespace kez
