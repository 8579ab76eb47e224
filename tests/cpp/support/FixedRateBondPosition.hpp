#pragma once
// A small bond position for the risk-calculator tests, probes and benchmarks: an annual
// fixed-coupon bond of 100 whose cash flows fall on the valuation date plus whole years, valued by
// the discount factors of the curve it is given.
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

#include <boost/make_shared.hpp>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kezsupport {

// A flat curve with the rate scenarios' conventions (simple zero rates, linear, Act360, no
// holidays), so that the unshocked scenario curve reproduces it.
inline boost::shared_ptr<kez::YieldCurve> flatScenarioCurve(const kez::Date& reference, double rate) {
    std::vector<kez::Period> pillars;
    for (const char* t : {"3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"}) pillars.emplace_back(t);
    return boost::make_shared<kez::YieldCurve>(reference, pillars, std::vector<double>(pillars.size(), rate),
                                               kez::NoFrequency, 0, 2, kez::Calendar(),
                                               kez::DayCounter(kez::DayCounter::Act360), kez::Date());
}

class FixedRateBondPosition : public kez::metrics::RateInstrument {
public:
    FixedRateBondPosition(const kez::Date& valuation, double coupon, int years,
                          boost::shared_ptr<kez::YieldCurve> curve, double sign = 1.0)
        : curve_(std::move(curve)), sign_(sign) {
        for (int k = 1; k <= years; ++k) {
            dates_.push_back(valuation.Advance(k, kez::Years));
            flows_.push_back(coupon * 100.0 + (k == years ? 100.0 : 0.0));
        }
    }
    kez::metrics::ProductType getProductType() const override { return kez::metrics::ProductType::CASH_RATES; }
    std::vector<kez::metrics::MetricResult> calculateValuationMetrics() const override {
        kez::metrics::MetricResult r;
        r.setMetric(kez::metrics::Metric::PV);
        r.value = pv0Override ? *pv0Override : (curve_ ? calculatePriceWithCurve(curve_.get()) : 0.0);
        return {r};
    }
    std::vector<kez::metrics::MetricResult> calculateRiskMetrics() const override { return {}; }
    std::vector<kez::metrics::MetricResult> calculateAttributionMetrics() const override { return {}; }
    std::vector<kez::metrics::MetricResult> calculateCarryMetrics() const override { return {}; }
    std::vector<kez::metrics::MetricResult> calculateCreditRiskMetrics() const override { return {}; }
    std::vector<std::vector<kez::metrics::CashFlow>> calculateCashflows(bool) const override { return {}; }
    std::string getInstrumentId() const override { return "BOND"; }
    std::string getTradeId() const override { return "T"; }
    std::string getPortfolioKey() const override { return "P"; }
    double getNotional() const override { return 100.0; }
    std::string getCurrency() const override { return "CNY"; }
    std::string getMaturityDate() const override { return dates_.empty() ? "" : dates_.back().ToISOString(); }
    boost::shared_ptr<kez::YieldCurve> getValuationCurve() const override { return curve_; }
    double calculatePriceWithCurve(kez::YieldCurve* c) const override {
        if (nanValues) return std::numeric_limits<double>::quiet_NaN();
        double v = 0.0;
        for (std::size_t k = 0; k < dates_.size(); ++k) v += flows_[k] * c->DiscountFactor(dates_[k]);
        return sign_ * v;
    }

    const double* pv0Override = nullptr; // a PV record of this value instead of the curve's
    bool nanValues = false;              // every price NaN

private:
    boost::shared_ptr<kez::YieldCurve> curve_;
    double sign_;
    std::vector<kez::Date> dates_;
    std::vector<double> flows_;
};

} // namespace kezsupport
