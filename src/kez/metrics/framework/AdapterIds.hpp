#pragma once

#include "kez/metrics/framework/MetricResult.hpp"

#include <string>
#include <vector>

namespace kez {
namespace metrics {

// The ids an adapter that is not repriceable carries beside its product: the instrument, trade and
// portfolio ids and their answers. `Interface` is the instrument interface the adapter implements
// (Instrument, RateInstrument, ...). The members are named as in AdapterIdentity (Repriceable.hpp),
// which adds the classifications, and Repriceable the counterparty and netting set: these adapters
// answer neither.
template <class Interface>
class AdapterIds : public Interface {
public:
    std::string getInstrumentId() const override { return instrument_id_; }
    std::string getTradeId() const override { return trade_id_; }
    std::string getPortfolioKey() const override { return portfolio_key_; }
    // Most of these positions earn no carry and bear no credit risk of their own; one that does
    // answers for itself.
    std::vector<MetricResult> calculateCarryMetrics() const override { return {}; }
    std::vector<MetricResult> calculateCreditRiskMetrics() const override { return {}; }

protected:
    AdapterIds(const std::string& instrumentId, const std::string& tradeId, const std::string& portfolioKey)
        : instrument_id_(instrumentId), trade_id_(tradeId), portfolio_key_(portfolioKey) {}
    AdapterIds(const AdapterIds&) = default;
    AdapterIds& operator=(const AdapterIds&) = default;
    ~AdapterIds() override = default;

    std::string instrument_id_;
    std::string trade_id_;
    std::string portfolio_key_;
};

} // namespace metrics
} // namespace kez
