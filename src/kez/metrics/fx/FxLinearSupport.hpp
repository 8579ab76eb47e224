#pragma once

#include "kez/marketdata/UnifiedMarketScenario.hpp"
#include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/framework/Repriceable.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace kez {

class Calendar;
class FXForwardPointsCurve;
class YieldCurve;

namespace metrics {

// Market state of an FX linear position at the start of an attribution horizon.
struct FxLinearHorizonAnchor {
    double spot = 0.0;
    double pv = 0.0;
    double forward_outright = 0.0;
    double base_rate = 0.0;
    double term_rate = 0.0;
    bool initialized = false;
    boost::shared_ptr<const UnifiedMarketScenario> scenario;
};

// The compact market inputs from which scenario repricing rebuilds a points curve and two flat
// zero curves, without touching the adapter's own curves. Forward points are in points (divided by
// the pair's points divisor); a 0 counts as missing.
struct Tier1FxMarketScalars {
    bool valid = false;
    std::string currency_pair;
    Date reference_date;
    boost::shared_ptr<Calendar> calendar;
    std::vector<Date> pillar_dates;
    std::vector<double> forward_points;
    double spot = 0.0;
    double term_rate = 0.0;
    double base_rate = 0.0;
    bool has_term_rate = false;
    bool has_base_rate = false;
};

// A record of the FX adapters: risk class FX, total bucket, value in measure currency = value. The
// currency is the one the figure is in: the pair's term currency for values, P&L and sensitivities
// of the value, a leg's own currency for that leg's amounts.
MetricResult makeFxMetricResult(Metric metric, double value, const std::string& description, const std::string& unit,
                                const std::string& currency);
// A spot record of one currency of the pair (delta, gamma): that currency's exposure, in it; without a
// leg, in the term currency.
MetricResult makeFxSpotMetricResult(Metric metric, double value, const std::string& description,
                                    const std::string& unit, const std::string& leg, const std::string& termCurrency,
                                    const std::string& spotFactorId, const BumpSpec& bump);
// A currency record bucketed by horizon, with the given leg.
MetricResult makeFxHorizonMetricResult(Metric metric, double value, const std::string& description,
                                       const std::string& horizon, const std::string& leg, const std::string& currency);
// The discount-curve DV01 record: per 1bp of the term currency's swap curve, in that currency.
MetricResult makeFxDiscountDv01(double value, const std::string& termCurrency);

// The carry list of an FX linear position: one placeholder record, 0 in the currency given, as the
// carry of these positions is not computed.
std::vector<MetricResult> fxLinearCarryMetrics(const std::string& currency);

std::string currencyOrUsd(const std::string& text);
// Slashes and blanks dropped, upper-cased ("usd/cny" gives "USDCNY").
std::string normalizeCurrencyPairText(const std::string& text);
// The rate an explain window reads: the continuous zero rate of the curve at the date, the par
// rate when that fails, NaN when both fail. Without a curve or date it is 0, as the window's
// anchors record it then, so that no curve reads as no rate move (never as a move from a rate).
double windowZeroRate(const boost::shared_ptr<YieldCurve>& curve, const Date& date);
bool datesDiffer(const Date& a, const Date& b);

// Appends the seven records of one attribution window (window, spot, forward points, rate CCY1,
// rate CCY2, time/carry, residual), all amounts in ccy2, rounded to cents so that the seven add up exactly in cents. A
// component that is not finite is reported as 0 flagged ERROR_FALLBACK (its share then sits in the
// residual, which is flagged DEGRADED); a window PnL that is not finite makes every record
// ERROR_FALLBACK. `failedWhy`, when given, is the failure that made a flagged record's component
// (it heads that record's reason); `fallbackWhy`, when given, says that the split came from a
// fallback route, and every record it leaves unflagged is DEGRADED with it.
void decomposeWindowPnL(std::vector<MetricResult>& records, const std::string& horizon, double windowPnL,
                        double spotPnL, double forwardPointsPnL, double ratePnLCcy1, double ratePnLCcy2,
                        double timeCarryPnL, const std::string& ccy1, const std::string& ccy2,
                        const std::string& spotLabel, const std::string& failedWhy = std::string(),
                        const std::string& fallbackWhy = std::string());

// Writes the spot under the key, its normalised form, the slash form and every existing key of
// the same pair.
void setScenarioFxSpot(UnifiedMarketScenario& scenario, const std::string& key, double spot);

// The base of the FX forward/swap and NDF adapters: the ids, the four curves of setCurves, the points
// curve, the FX rate, the previous day's state and market state, the attribution horizons and
// their anchors, the trade date and the realised P&L. Each adapter hands the discount and points
// curves on to its own product (the hooks) and keeps its own pricing. Metric operations change
// nothing and may run concurrently; setters need exclusive use. Neither adapter keeps
// classifications: both answer an empty map.
class FxLinearAdapter : public Repriceable<Instrument> {
public:
    using CurvePtr = boost::shared_ptr<YieldCurve>;
    using PointsCurvePtr = boost::shared_ptr<FXForwardPointsCurve>;

    ~FxLinearAdapter() override;

    // Curves given by plain pointer are not owned: the caller keeps them alive.
    void setCurves(const CurvePtr& base, const CurvePtr& baseDiscount, const CurvePtr& term,
                   const CurvePtr& termDiscount);
    void setCurves(YieldCurve* base, YieldCurve* baseDiscount, YieldCurve* term, YieldCurve* termDiscount);
    void setDiscountCurve(const CurvePtr& curve);
    void setDiscountCurve(YieldCurve* curve);
    void setForwardPointsCurve(const PointsCurvePtr& curve);
    void setForwardPointsCurve(FXForwardPointsCurve* curve);
    void setPreviousState(double spot, double pv = 0.0);
    void setPreviousMarketState(double forward, double baseRate, double termRate);
    void setAttributionHorizons(const std::vector<std::string>& horizons,
                                const std::map<std::string, std::string>& unused = {});
    std::vector<std::string> getEffectiveHorizons() const;
    // Ignores an empty horizon and "DAILY" (always measured against the previous-day state).
    void setHorizonAnchor(const std::string& horizon, const FxLinearHorizonAnchor& anchor);
    const std::map<std::string, FxLinearHorizonAnchor>& getHorizonAnchors() const { return horizon_anchors_; }
    void setTradeDate(const std::string& date) { trade_date_ = date; }
    const std::string& getTradeDate() const { return trade_date_; }
    void recordRealizedPnL(double amount, double discountedAmount = std::numeric_limits<double>::quiet_NaN());

    std::vector<MetricResult> calculateCreditRiskMetrics() const override { return {}; }

    double reprice(const UnifiedMarketScenario& scenario) const override { return computePvUnderScenario(scenario); }

    virtual double computePvUnderScenario(const UnifiedMarketScenario& scenario) const = 0;

    const PointsCurvePtr& getForwardPointsCurve() const { return forward_points_curve_; }
    double getFxRate() const { return fx_rate_; }

protected:
    FxLinearAdapter(RepricingNetting netting, const std::string& instrumentId, const std::string& tradeId,
                    const std::string& portfolioKey);
    FxLinearAdapter(const FxLinearAdapter&) = default;
    FxLinearAdapter& operator=(const FxLinearAdapter&) = default;

    // Marks the trade state as given and keeps the trade PV when it is a number.
    void recordTradePV(double tradePV);
    // Hand a curve the adapter was given (never null) on to the product it prices.
    virtual void handDiscountCurveToProduct(const CurvePtr& curve) = 0;
    virtual void handPointsCurveToProduct(const PointsCurvePtr& curve) = 0;

    CurvePtr base_curve_;
    CurvePtr base_discount_curve_;
    CurvePtr term_curve_;
    CurvePtr term_discount_curve_;
    PointsCurvePtr forward_points_curve_;
    CurvePtr discount_curve_;
    double fx_rate_ = 0.0;
    double previous_spot_ = 0.0;
    double previous_pv_ = 0.0;
    bool has_previous_state_ = false;
    double previous_forward_ = 0.0;
    double previous_base_rate_ = 0.0;
    double previous_term_rate_ = 0.0;
    bool has_previous_market_state_ = false;
    std::vector<std::string> attribution_horizons_;
    bool attribution_horizons_set_ = false;
    std::string trade_date_;
    std::map<std::string, FxLinearHorizonAnchor> horizon_anchors_;

private:
    using Repriceable::addClassification;
};

} // namespace metrics
} // namespace kez
