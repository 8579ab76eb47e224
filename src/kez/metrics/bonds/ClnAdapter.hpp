#pragma once

#include "kez/metrics/framework/AdapterIds.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace kez {

class CreditCurve;
class CreditDefaultSwap;
class FixedRateBond;
class YieldCurve;

namespace metrics {

// The metric adapter of a credit-linked note held as a fixed-rate bond plus a credit default swap:
// every figure is the bond position's value plus the swap's price, the bond discounted on the
// issuer curve and the swap on the swap curve when those are set, both otherwise on the general
// yield curve. The bond value is scaled to the position notional (the bond's face value when the
// notional is 0; a negative notional is a short position).
class ClnAdapter : public AdapterIds<RateInstrument> {
public:
    // Throws std::invalid_argument "ClnAdapter: bond parameter is null" or "ClnAdapter: cds
    // parameter is null".
    ClnAdapter(const boost::shared_ptr<FixedRateBond>& bond, const boost::shared_ptr<CreditDefaultSwap>& cds,
               const std::string& instrumentId = "", const std::string& tradeId = "",
               const std::string& portfolioKey = "");

    ProductType getProductType() const override { return ProductType::CLN; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // CS01 (the swap's spread up 1bp and back) and DV01 (rebuilt curves, else shifted copies).
    std::vector<MetricResult> calculateRiskMetrics() const override;
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;
    // The bond's value (discounted on the general curve when the flag is set), the swap's accrued
    // premium and, with a credit curve, the expected default settlement.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const override;
    double getNotional() const override { return notional_; }
    std::string getCurrency() const override { return currency_.empty() ? std::string(kDefaultCurrency) : currency_; }
    std::string getMaturityDate() const override;
    boost::shared_ptr<YieldCurve> getValuationCurve() const override { return yield_curve_; }
    // Both components on the given curve; NaN without a credit curve or curve, or on failure.
    double calculatePriceWithCurve(YieldCurve* curve) const override;

    void setCreditCurve(const CreditCurve* curve);
    void setPrevCreditCurve(const CreditCurve* curve);
    void setYieldCurve(const YieldCurve* curve);
    void setSwapCurve(const YieldCurve* curve);
    void setIssuerCurve(const YieldCurve* curve);
    void setPrevYieldCurve(const YieldCurve* curve);
    void setCurrency(const std::string& currency) { currency_ = currency; }
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }
    void setNotional(double notional) { notional_ = notional; }

private:
    MetricResult makeMetric(Metric metric, double value, const std::string& description,
                            const std::string& unit) const;
    double effectiveNotional() const;
    // The bond position's value on a curve.
    double bondValue(const boost::shared_ptr<YieldCurve>& curve) const;
    // The DV01 of the note on its bond and swap curves, in currency per 1bp.
    double dv01(const boost::shared_ptr<YieldCurve>& bond, const boost::shared_ptr<YieldCurve>& cds) const;
    double cdsPrice(const boost::shared_ptr<CreditCurve>& credit, const boost::shared_ptr<YieldCurve>& curve) const;
    boost::shared_ptr<YieldCurve> bondCurve() const { return issuer_curve_ ? issuer_curve_ : yield_curve_; }
    boost::shared_ptr<YieldCurve> cdsCurve() const { return swap_curve_ ? swap_curve_ : yield_curve_; }

    boost::shared_ptr<FixedRateBond> bond_;
    boost::shared_ptr<CreditDefaultSwap> cds_;
    boost::shared_ptr<CreditCurve> credit_curve_;
    boost::shared_ptr<YieldCurve> yield_curve_;
    boost::shared_ptr<YieldCurve> swap_curve_;
    boost::shared_ptr<YieldCurve> issuer_curve_;
    boost::shared_ptr<YieldCurve> prev_yield_curve_;
    boost::shared_ptr<CreditCurve> prev_credit_curve_;
    std::string currency_ = kDefaultCurrency;
    double notional_ = 0.0;
};

} // namespace metrics
} // namespace kez
