#pragma once

#include <string>

namespace kez {
namespace metrics {

// The ids an adapter that is not repriceable carries beside its product: the instrument, trade and
// portfolio ids and their answers. `Interface` is the instrument interface the adapter implements
// (Instrument, RateInstrument, ...). The members are named as Repriceable's, whose identity adds the
// counterparty, netting set and classifications to these three.
template <class Interface>
class AdapterIdentity : public Interface {
public:
    std::string getInstrumentId() const override { return instrument_id_; }
    std::string getTradeId() const override { return trade_id_; }
    std::string getPortfolioKey() const override { return portfolio_key_; }

protected:
    AdapterIdentity(const std::string& instrumentId, const std::string& tradeId, const std::string& portfolioKey)
        : instrument_id_(instrumentId), trade_id_(tradeId), portfolio_key_(portfolioKey) {}
    AdapterIdentity(const AdapterIdentity&) = default;
    AdapterIdentity& operator=(const AdapterIdentity&) = default;
    ~AdapterIdentity() override = default;

    std::string instrument_id_;
    std::string trade_id_;
    std::string portfolio_key_;
};

} // namespace metrics
} // namespace kez
