#pragma once
// A rate position whose valuation and risk lists are set by the caller, counting how often its
// risk is asked for: lets the roll-up tests and benchmarks see exactly what a portfolio sums.
#include "kez/metrics/framework/Instrument.hpp"

#include <string>
#include <vector>

namespace kezsupport {

class FixedListRatePosition : public kez::metrics::RateInstrument {
public:
    using Records = std::vector<kez::metrics::MetricResult>;
    Records valuation, risk;
    mutable int riskCalls = 0;

    kez::metrics::ProductType getProductType() const override { return kez::metrics::ProductType::CASH_RATES; }
    Records calculateValuationMetrics() const override { return valuation; }
    Records calculateRiskMetrics() const override {
        ++riskCalls;
        return risk;
    }
    Records calculateAttributionMetrics() const override { return {}; }
    Records calculateCarryMetrics() const override { return {}; }
    Records calculateCreditRiskMetrics() const override { return {}; }
    std::vector<std::vector<kez::metrics::CashFlow>> calculateCashflows(bool) const override { return {}; }
    std::string getInstrumentId() const override { return std::string(); }
    std::string getTradeId() const override { return std::string(); }
    std::string getPortfolioKey() const override { return std::string(); }
    double getNotional() const override { return notional; }
    std::string getCurrency() const override { return "CNY"; }
    std::string getMaturityDate() const override { return std::string(); }

    double notional = 0.0;
};

} // namespace kezsupport
