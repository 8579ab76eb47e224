/*
 * Supplies a position template that hands back metric lists filled in by a test and counts the
 * requests, so a test can see both the result and the number of evaluations. Base must declare the
 * overridden methods as virtual with these signatures; the other calculations return empty lists.
 */
#pragma once

#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricResult.hpp"

#include <stdexcept>
#include <string>
#include <vector>

namespace kez_portfolio_stubs {

using kez::metrics::CashFlow;
using kez::metrics::MetricResult;
using kez::metrics::ProductType;

// A position whose lists the test sets, counting how often each is asked for.
template <class Base>
class StubPosition : public Base {
public:
    std::vector<MetricResult> valuation, risk;
    std::string id;
    bool failRisk = false;
    // Mutable because the const calculate methods update them.
    mutable int valuationCalls = 0, riskCalls = 0;

    ProductType getProductType() const override { return ProductType::CASH_RATES; }
    std::vector<MetricResult> calculateValuationMetrics() const override {
        ++valuationCalls;
        return valuation;
    }
    std::vector<MetricResult> calculateRiskMetrics() const override {
        // Counted before the throw, so a failed request shows up in riskCalls too.
        ++riskCalls;
        if (failRisk) throw std::runtime_error("risk down");
        return risk;
    }
    std::vector<MetricResult> calculateAttributionMetrics() const override { return {}; }
    std::vector<MetricResult> calculateCarryMetrics() const override { return {}; }
    std::vector<MetricResult> calculateCreditRiskMetrics() const override { return {}; }
    std::vector<std::vector<CashFlow>> calculateCashflows(bool) const override { return {}; }
    std::string getInstrumentId() const override { return id; }
    std::string getTradeId() const override { return id; }
    std::string getPortfolioKey() const override { return std::string(); }
};

} // namespace kez_portfolio_stubs
