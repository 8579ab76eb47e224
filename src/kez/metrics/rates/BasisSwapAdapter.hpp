#pragma once

#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/Repriceable.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kez {

class BasisSwap;
class YieldCurve;

namespace metrics {

// The metric adapter of one floating-against-floating basis swap, valued on four curves chosen by
// the caller: estimation and discount curve of the base leg, then of the term leg. Records and
// flows carry the adapter's currency as a label; nothing is converted.
//
// The curves, the previous day's one included, are the adapter's own copies. The metrics write
// projected rates into the swap's legs, so one swap must not be valued from two threads at once;
// reprice only reads it.
class BasisSwapAdapter : public Repriceable<RateInstrument> {
public:
    // Throws std::invalid_argument "BasisSwapAdapter: basis_swap parameter is null" for a null swap;
    // an empty currency means "CNY".
    explicit BasisSwapAdapter(const boost::shared_ptr<BasisSwap>& basisSwap, const std::string& instrumentId = "",
                              const std::string& tradeId = "", const std::string& portfolioKey = "",
                              const std::string& currency = "CNY");

    ProductType getProductType() const override { return ProductType::BASIS_SWAP; }
    // PV, NPV, the two legs' PVs, AGGREGATION_WEIGHT, QUANTITY, TRADE_PRICE and MARKET_PRICE (the
    // base leg's margin in percent). Empty unless all four curves are set.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // DV01: the sum over the four curve roles of (P(+1bp) - P(-1bp)) / 2, one role shifted at a time.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // DAILY_PNL: today's NPV on the four curves less the NPV on the previous day's four, each role's
    // previous curve its own (setPrevious...Curve) or, for a role without one, SetPreviousCurve's.
    // SetPreviousCurve fills a role only on a swap whose four roles are one curve today; on legs of
    // different curves that is refused (std::invalid_argument naming SetPreviousCurve), as one
    // previous curve cannot be yesterday's market of both legs. A role with no previous curve at all,
    // where another has one, leaves DAILY_PNL NaN PLACEHOLDER naming the missing setters; no previous
    // curve at all gives no record.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    // DFE: the positive part of the NPV.
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;
    // The net ("FLOATING") flows, then the base and the term leg's flows.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const override;
    // The absolute first notional of the base leg; 0 when the leg has none.
    double getNotional() const override;
    std::string getCurrency() const override { return currency_; }
    std::string getMaturityDate() const override;
    // The first set of: term discount, base discount, term estimation, base estimation.
    boost::shared_ptr<YieldCurve> getValuationCurve() const override;
    // The NPV with the given curve in all four roles; 0 without a curve, NaN when pricing fails.
    double calculatePriceWithCurve(YieldCurve* curve) const override;

    // IUnifiedRepricing. Each leg's estimation curve comes from the scenario under the swap's curve
    // key for that leg when it has one, else under the adapter currency's swap curve; a scenario
    // without that curve leaves the leg on its own. Reads the swap as it stands at the call and
    // never writes it, so that several threads may reprice one adapter at once.
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;

    // Copies of the given curves; null clears.
    void setBaseLegEstimationCurve(const YieldCurve* curve);
    void setBaseLegDiscountCurve(const YieldCurve* curve);
    void setTermLegEstimationCurve(const YieldCurve* curve);
    void setTermLegDiscountCurve(const YieldCurve* curve);
    void SetPreviousCurve(const YieldCurve* curve);
    // The previous day's curve of one role (copies; null clears).
    void setPreviousBaseLegEstimationCurve(const YieldCurve* curve);
    void setPreviousBaseLegDiscountCurve(const YieldCurve* curve);
    void setPreviousTermLegEstimationCurve(const YieldCurve* curve);
    void setPreviousTermLegDiscountCurve(const YieldCurve* curve);
    const boost::shared_ptr<BasisSwap>& getBasisSwap() const { return basis_swap_; }

private:
    using CurvePtr = boost::shared_ptr<YieldCurve>;
    // A record of the adapter's lists as declared: the rate builder's record, its value NaN, not
    // known yet.
    MetricResult declared(Metric metric, const char* description, const char* unit) const;
    bool hasCurves() const;
    double npv(const CurvePtr& baseEstimation, const CurvePtr& baseDiscount, const CurvePtr& termEstimation,
               const CurvePtr& termDiscount) const;
    double npv() const;
    // The scenario ids of the base and the term leg's estimation curves (see reprice).
    std::pair<std::string, std::string> legCurveIds() const;

    boost::shared_ptr<BasisSwap> basis_swap_;
    CurvePtr base_leg_estimation_curve_;
    CurvePtr base_leg_discount_curve_;
    CurvePtr term_leg_estimation_curve_;
    CurvePtr term_leg_discount_curve_;
    CurvePtr previous_curve_;
    // Base estimation, base discount, term estimation, term discount.
    CurvePtr previous_role_curves_[4];
    std::string currency_;
};

} // namespace metrics
} // namespace kez
