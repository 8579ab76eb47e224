#pragma once

#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/Repriceable.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kez {

class RepurchaseProduct;
class YieldCurve;

namespace valuation {
class MarketDataConverter;
class MarketDataSnapshot;
} // namespace valuation

namespace metrics {

#ifndef SWIG
class Figures;
#endif

// The metric adapter of one repurchase agreement over its own copy of the repo (the collateral
// bond is shared). Every value route (PV, P&L, DV01, scenario repricing) is the product's price on
// a curve: its end cash (and, before the start date, its start cash) discounted on it; DELTA is the
// repo-rate sensitivity of a loan of the start nominal over the term. The direction sign s is -1
// for repo types 1, 2 and 5 and +1 otherwise. Every
// record is in the adapter's currency ("CNY"); a figure that could not be computed is NaN with
// provenance ERROR_FALLBACK, in its record's place, and the other figures are still given; a
// stand-in figure is DEGRADED.
class RepoAdapter : public Repriceable<RateInstrument> {
public:
    using SnapshotMap = std::map<std::string, boost::shared_ptr<valuation::MarketDataSnapshot>>;
    using CurvePtr = boost::shared_ptr<YieldCurve>;

    // Throws std::invalid_argument "RepoAdapter: repo parameter is null"; TypeMismatchException for
    // an object of a class derived from RepurchaseProduct (its copy would lose its own part).
    explicit RepoAdapter(const boost::shared_ptr<RepurchaseProduct>& repo, const std::string& instrumentId = "",
                         const std::string& tradeId = "", const std::string& portfolioKey = "");
    ~RepoAdapter() override;
    RepoAdapter(const RepoAdapter&) = delete;
    RepoAdapter& operator=(const RepoAdapter&) = delete;

    // Instrument / RateInstrument
    ProductType getProductType() const override { return ProductType::REPO; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // DELTA (currency per 1bp of repo rate), DV01 ((PV(-1bp) - PV(+1bp)) / 2 on the valuation
    // curve's zero rates, currency per 1bp) and DURATION (years).
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // Repo-rate, daily, mark-to-market and horizon P&L, rate attribution, then the unified records.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    // THEORETICAL_CARRY (repo income less funding at the curve's overnight rate) and FUNDING_COST.
    std::vector<MetricResult> calculateCarryMetrics() const override;
    // REPO_START and REPO_MATURITY flows.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const override;
    double getNotional() const override;
    std::string getCurrency() const override { return kDefaultCurrency; }
    std::string getMaturityDate() const override;
    CurvePtr getValuationCurve() const override { return valuation_curve_; }
    // The repo's price on the curve; 0 for a null curve, NaN when pricing fails.
    double calculatePriceWithCurve(YieldCurve* curve) const override;
    // The price on the snapshot's curve, else on the valuation curve, else NPV; NaN when that fails.
    double calculatePVWithSnapshot(const valuation::MarketDataSnapshot& snapshot) const;

    // IUnifiedRepricing
    // The repo's price on the scenario's swap curve of its currency, else on its valuation curve;
    // the valuation-base flag is not consulted. A failure of the pricing is raised, never a number.
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;

    // Curves are cloned (null clears); snapshots and the converter are shared.
    void setValuationCurve(const YieldCurve* curve);
    void SetRepoCurve(const YieldCurve* curve);
    void SetCollateralCurve(const YieldCurve* curve);
    void SetPreviousCurve(const YieldCurve* curve);
    void SetPreviousRepoRate(double rate) { previous_repo_rate_ = rate; }
    void setBucketSnapshots(const boost::shared_ptr<SnapshotMap>& snapshots) { bucket_snapshots_ = snapshots; }
    void setMarketDataConverter(const boost::shared_ptr<valuation::MarketDataConverter>& converter,
                                const std::string& valuationCurveKey = std::string());
    void setAttributionHorizons(const std::vector<std::string>& labels,
                                const std::map<std::string, std::string>& anchors = std::map<std::string, std::string>());
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }

    boost::shared_ptr<const RepurchaseProduct> getRepo() const { return repo_; }
    CurvePtr getPreviousCurve() const { return previous_curve_; }

private:
    // The record of a figure of the adapter's lists (the adapter's currency, risk class RATES, the
    // unit's code and text), its value not known yet.
    MetricResult declaredRecord(Metric metric, const std::string& description, const std::string& unit) const;
    // A figure of the adapter's lists: its record declared from the metric, description and unit,
    // then given what `dress` sets on it (a bucket, a risk factor, a bump); its value from value(),
    // a number or a FigureValue. A value that is not finite is flagged ERROR_FALLBACK
    // ("<description>: the computation gave no finite number"); a failure flags the record with
    // `context` and the failure's text (the text alone for a null context).
    template <class Dress, class Value>
    void figure(Figures& figures, Metric metric, const std::string& description, const char* unit, const char* context,
                Dress&& dress, Value&& value) const;
    CurvePtr curveFromSnapshot(const valuation::MarketDataSnapshot& snapshot) const;
    std::vector<std::pair<std::string, std::string>> attributionHorizonList() const;
    // The rate attribution records (rate level, credit spread, curve shape and carry effects),
    // computed together: a failure flags them all.
    void rateAttributionMetrics(Figures& figures) const;
    // The price on the valuation curve when set, else NPV.
    double currentValue() const;
    double sign() const;
    // The holder's cash exchanged in (after, upTo]: the start cash paid, the end cash received, by
    // the sign.
    double paidInWindow(const Date& after, const Date& upTo) const;
    double yearFraction(const Date& a, const Date& b) const;

    boost::shared_ptr<RepurchaseProduct> repo_;
    CurvePtr valuation_curve_;
    CurvePtr repo_curve_;
    CurvePtr collateral_curve_;
    double previous_repo_rate_ = 0.0;
    CurvePtr previous_curve_;
    boost::shared_ptr<SnapshotMap> bucket_snapshots_;
    boost::shared_ptr<valuation::MarketDataConverter> market_data_converter_;
    std::string valuation_curve_key_;
    std::vector<std::string> attribution_horizons_;
    bool attribution_horizons_set_ = false;
};

} // namespace metrics
} // namespace kez
