#pragma once

#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/Repriceable.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace kez {

class CreditCurve;
class XCurrencySwap;
class YieldCurve;

namespace metrics {

class XCCYPFECalculator;

// The metric adapter of one cross-currency swap position. It shares the caller's swap (later
// changes to it show in every metric). Figures are in the term leg's currency while the
// result-in-term-currency flag is set (the default), else in the base leg's.
class XCurrencySwapAdapter : public Repriceable<Instrument> {
public:
    using CurvePtr = boost::shared_ptr<YieldCurve>;

    // Throws std::invalid_argument for a null swap.
    explicit XCurrencySwapAdapter(const boost::shared_ptr<XCurrencySwap>& swap,
                                  const std::string& instrumentId = std::string(),
                                  const std::string& tradeId = std::string(),
                                  const std::string& portfolioKey = std::string());
    ~XCurrencySwapAdapter() override;
    XCurrencySwapAdapter(const XCurrencySwapAdapter&) = delete;
    XCurrencySwapAdapter& operator=(const XCurrencySwapAdapter&) = delete;

    // Instrument
    ProductType getProductType() const override { return product_type_override_; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    std::vector<MetricResult> calculateRiskMetrics() const override;
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCarryMetrics() const override;
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const override;
    std::vector<CashflowScheduleRow> calculateCashflowSchedule(bool flag = true) const override;
    virtual std::string getMaturityDate() const;

    // IUnifiedRepricing
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;
    std::string getRepricingCurrency() const override { return getCurrency(); }

    // The report currency: the hint when set; else the currency of the reported leg's curves
    // (first three letters of their labels), else that leg's hint, else "CNY" (term) or "USD" (base).
    std::string getCurrency() const;
    double getNotional() const;
    double getFxRate() const;
    CurvePtr getBaseLegEstimationCurve() const;
    CurvePtr getBaseLegDiscountCurve() const;
    CurvePtr getTermLegEstimationCurve() const;
    CurvePtr getTermLegDiscountCurve() const;
    CurvePtr getValuationCurve() const { return getTermLegEstimationCurve(); }

    // The swap's value on the four curves at the FX rate, in the term currency when the flag is set;
    // 0 when a curve is missing. Only reads the adapter and the swap: safe from several threads.
    double calculateNPVWithCurves(const CurvePtr& baseEstimation, const CurvePtr& baseDiscount,
                                  const CurvePtr& termEstimation, const CurvePtr& termDiscount, double fxRate,
                                  bool resultInTermCurrency = true) const;

    void SetCreditCurve(CreditCurve* curve);
    void SetRecoveryRate(double rate) { recovery_rate_ = rate; }
    void setPFECalculator(const boost::shared_ptr<XCCYPFECalculator>& calculator) { pfe_calculator_ = calculator; }
    boost::shared_ptr<XCCYPFECalculator> getPFECalculator() const { return pfe_calculator_; }
    void setResultTermCurrency(bool flag) { result_in_term_currency_ = flag; }
    bool isResultTermCurrency() const { return result_in_term_currency_; }
    void setProductTypeOverride(ProductType type) { product_type_override_ = type; }
    void setScheduleCurrencyHints(const std::string& reportCurrency, const std::string& baseCurrency,
                                  const std::string& termCurrency);
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }

    boost::shared_ptr<XCurrencySwap> getSwap() const { return swap_; }

private:
    MetricResult makeXccyMetricResult(Metric metric, double value, const std::string& description,
                                      const std::string& unit) const;
    Date exposureDate() const;
    double npv() const;
    // The currency of one leg: its curves' label, else the caller's hint, else CNY (term) or USD (base).
    std::string legCurrency(bool term) const;

    boost::shared_ptr<XCurrencySwap> swap_;
    bool result_in_term_currency_ = true;
    ProductType product_type_override_ = ProductType::XCCY_IRS;
    std::string report_currency_hint_;
    std::string base_currency_hint_;
    std::string term_currency_hint_;
    boost::shared_ptr<CreditCurve> credit_curve_;
    double recovery_rate_ = 0.4;
    boost::shared_ptr<XCCYPFECalculator> pfe_calculator_;
};

} // namespace metrics
} // namespace kez
