#pragma once

#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricRecordSink.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/Repriceable.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace kez {

class Calendar;
class CreditCurve;
class CreditDefaultSwap;
class Date;
class YieldCurve;

namespace metrics {

struct FigureValue;

// The metric adapter of one credit default swap position, seen from the protection buyer. Every
// figure (valuation, risk, P&L, repricing) comes from one premium/protection schedule on the IMM
// quarter dates that the adapter builds from the swap's dates: one row per accrual period still to
// be paid, with its discount factor and survival probabilities. Amounts are the position notional
// times the per-unit legs, so a short position (negative notional) has the opposite value.
class CdsAdapter : public Repriceable<RateInstrument> {
public:
    // Throws std::invalid_argument "CdsAdapter: cds parameter is null" for a null swap.
    explicit CdsAdapter(const boost::shared_ptr<CreditDefaultSwap>& cds, const std::string& instrumentId = "",
                        const std::string& tradeId = "", const std::string& portfolioKey = "");
    ~CdsAdapter() override;

    // Instrument / RateInstrument
    ProductType getProductType() const override { return ProductType::CDS; }
    // PV, MTMs, accrued premium, risky PV01, leg values, quantity, cost basis and P&L.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // The same records, each added to the sink.
    void calculateValuationMetricsInto(MetricRecordSink& sink) const;
    // CS01, parallel DV01 and the key-rate DV01s at 0.5, 1, 3, 5 and 10 years, all in currency per
    // 1bp. A row's rate shift goes to the key tenors around its time with linear weights (all of it
    // to the first key before 0.5 years and to the last beyond 10), so the key-rate DV01s add up to
    // the parallel DV01.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // Carry, rates, credit, total and residual P&L between the previous and the current curves.
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    // Default probability to maturity, JUMP_TO_DEFAULT and expected loss. JUMP_TO_DEFAULT is the
    // change in the position's value on an immediate default: (1 - R) N - PV with the signed
    // notional N (a protection seller's is negative), accrued premium not counted. It is not the
    // bond adapter's one-day form.
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;
    // The accrued premium (confirmed) and the expected default settlement (probabilistic).
    std::vector<std::vector<CashFlow>> calculateCashflows(bool flag = false) const override;
    std::vector<CdsScheduleRow> calculateCdsSchedule() const override;
    // The position notional: setNotional's, else the swap's own; NaN with neither.
    double getNotional() const override { return notional_; }
    std::string getCurrency() const override;
    std::string getMaturityDate() const override;
    boost::shared_ptr<YieldCurve> getValuationCurve() const override { return yield_curve_; }
    // The position's PV on the current credit curve and the given discount curve (the same
    // schedule as the PV record); NaN without a credit curve or curve, or when it cannot be valued.
    double calculatePriceWithCurve(YieldCurve* curve) const override;

    // IUnifiedRepricing: the PV on the scenario's credit and discount curves under the position's
    // market-data ids, else on the adapter's own curves. Throws when neither pair exists or the
    // schedule cannot be valued.
    double reprice(const UnifiedMarketScenario& scenario) const override;
    // The credit curve's id, then the discount curve's.
    std::vector<std::string> getRequiredMarketDataIDs() const override;
    std::string getAssetID() const override { return repricingAssetId(trade_id_, instrument_id_); }

    // Curves are cloned; null clears.
    void setCreditCurve(const CreditCurve* curve);
    void setYieldCurve(const YieldCurve* curve);
    void setPrevCreditCurve(const CreditCurve* curve);
    void setPrevYieldCurve(const YieldCurve* curve);
    // Shared with the caller; null rolls on the default calendar and starts the first period at
    // the step-in date.
    void setCalendar(const boost::shared_ptr<Calendar>& calendar) { calendar_ = calendar; }
    void setCreditCurveKey(const std::string& key) { credit_curve_key_ = key; }
    void setDiscountCurveKey(const std::string& key) { discount_curve_key_ = key; }
    void setCurrency(const std::string& currency) { currency_ = currency; }
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }
    // Signed: a negative notional sells protection. Overrides the swap's own notional, which the
    // adapter takes until then; with neither (a swap of notional 0) the amounts are NaN,
    // ERROR_FALLBACK, naming the notional.
    // NaN or an infinite notional is refused: it would price every figure to NaN marked NORMAL.
    void setNotional(double notional);

    const boost::shared_ptr<CreditDefaultSwap>& getCds() const { return cds_; }

    // The rows on the given curves: periods quarterly on the 20th of March, June, September and
    // December from the first such date after the step-in date (trade + 1 day), rolled Following,
    // those still to be paid on the swap's valuation date. No rows without both curves.
    std::vector<CdsScheduleRow> buildScheduleRows(const CreditCurve* credit, const YieldCurve* discount) const;

private:
    MetricResult makeMetric(Metric metric, double value, const std::string& description,
                            const std::string& unit) const;
    // The value of a figure that scales with the notional: failed, with the reason, without one.
    FigureValue notionalAmount(double value) const;
    bool hasNotional() const;
    // The position's share of the premium accrued in its first schedule row up to the step-in day:
    // positive for the protection seller (negative notional), negative for the buyer. On a pay date
    // it is the coupon paid today, which the premium leg still holds, so the clean value keeps only
    // the coupons still to come.
    double accruedPremium() const;
    // The chance of a default the swap protects: from the valuation, or a forward trade's step-in day.
    double protectedDefaultProbability() const;
    // Protection leg, premium leg and PV of the rows, the premium leg per unit of notional and
    // spread (the risky PV01), and how many rows there were.
    struct LegValues {
        double protection = 0.0;
        double premium = 0.0;
        double pv = 0.0;
        double premiumFactor = 0.0;
        std::size_t rows = 0;
    };
    // From the sums of the rows' protection and premium factors.
    LegValues legValues(double protectionFactor, double premiumFactor, std::size_t rows) const;
    // The legs on the given curves, on the schedule of buildScheduleRows.
    LegValues legValues(const CreditCurve& credit, const YieldCurve& discount) const;
    std::string creditId() const;
    std::string discountId() const;

    boost::shared_ptr<CreditDefaultSwap> cds_;
    boost::shared_ptr<CreditCurve> credit_curve_;
    boost::shared_ptr<YieldCurve> yield_curve_;
    boost::shared_ptr<CreditCurve> prev_credit_curve_;
    boost::shared_ptr<YieldCurve> prev_yield_curve_;
    boost::shared_ptr<Calendar> calendar_;
    std::string credit_curve_key_;
    std::string discount_curve_key_;
    std::string currency_ = kDefaultCurrency;
    double notional_ = 0.0;
};

} // namespace metrics
} // namespace kez
