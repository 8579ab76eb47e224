#pragma once
// An option position whose current market and Greeks the test sets by hand, for the Greek explain
// of the option base and the option attribution (and the cross-check hooks that feed it a peer's
// Greeks).
#include "kez/metrics/framework/OptionInstrument.hpp"

#include <string>
#include <vector>

namespace kezsupport {

class StubOptionInstrument : public kez::metrics::OptionInstrument {
public:
    kez::metrics::OptionGreeks current;
    double spot = 0.0, vol = 0.0, rate = 0.0;
    std::string underlying = "USDCNY";
    std::string riskClass = "FX";
    kez::metrics::ProductType productType = kez::metrics::ProductType::FX_OPTIONS;

    kez::metrics::ProductType getProductType() const override { return productType; }
    std::vector<kez::metrics::MetricResult> calculateValuationMetrics() const override { return {}; }
    std::vector<kez::metrics::MetricResult> calculateRiskMetrics() const override { return {}; }
    std::vector<kez::metrics::MetricResult> calculateCarryMetrics() const override { return {}; }
    std::vector<kez::metrics::MetricResult> calculateCreditRiskMetrics() const override { return {}; }
    std::vector<std::vector<kez::metrics::CashFlow>> calculateCashflows(bool) const override { return {}; }
    std::string getInstrumentId() const override { return "OPT"; }
    std::string getTradeId() const override { return "T"; }
    std::string getPortfolioKey() const override { return "P"; }
    double getStrike() const override { return 100.0; }
    std::string getExpiryDate() const override { return "2026-01-01"; }
    double getUnderlyingPrice() const override { return spot; }
    double getCurrentVolatility() const override { return vol; }
    double getCurrentRate() const override { return rate; }
    kez::metrics::OptionGreeks getCurrentGreeks() const override { return current; }
    std::string getUnderlyingId() const override { return underlying; }
    std::string getRiskClass() const override { return riskClass; }
};

} // namespace kezsupport
