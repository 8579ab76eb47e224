#pragma once

#include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"

#include <map>
#include <string>

namespace kez {
namespace metrics {

// How an adapter answers "is netting enabled" in its multi-dimensional info.
enum class RepricingNetting {
    // A flag of the adapter's own that no operation sets: always off.
    OWN_FLAG,
    // On exactly when a netting set is named.
    WHEN_NETTING_SET_NAMED,
};

// The identity every repriceable adapter carries beside its product: the instrument, trade and
// portfolio ids, the counterparty and netting set, the classifications, and the answers built from
// them. `Interface` is the instrument interface the adapter implements (RateInstrument,
// OptionInstrument, ...); the netting rule is the adapter's own and fixed at construction.
template <class Interface>
class Repriceable : public Interface, public IUnifiedRepricing {
public:
    std::string getInstrumentId() const override { return instrument_id_; }
    std::string getTradeId() const override { return trade_id_; }
    std::string getPortfolioKey() const override { return portfolio_key_; }

    // Built on getPortfolioKey, which an adapter may answer otherwise than from its stored key.
    AssetMultiDimensionalInfo getMultiDimensionalInfo() const override {
        if (netting_ == RepricingNetting::OWN_FLAG)
            return repricingInfo(getPortfolioKey(), counterparty_id_, netting_set_id_, classifications_, false);
        return repricingInfo(getPortfolioKey(), counterparty_id_, netting_set_id_, classifications_);
    }
    std::string getAssetID() const override { return repricingAssetId(trade_id_, instrument_id_); }
    std::string getClassification(const std::string& dimension) const override {
        return repricingClassification(classifications_, dimension);
    }
    std::map<std::string, std::string> getAllClassifications() const override { return classifications_; }
    void setCounterpartyID(const std::string& id) override { counterparty_id_ = id; }
    std::string getCounterpartyID() const override { return counterparty_id_; }
    void setNettingSetID(const std::string& id) override { netting_set_id_ = id; }
    std::string getNettingSetID() const override { return netting_set_id_; }
    void addClassification(const std::string& dimension, const std::string& value) {
        classifications_[dimension] = value;
    }

protected:
    Repriceable(RepricingNetting netting, const std::string& instrumentId, const std::string& tradeId,
                const std::string& portfolioKey)
        : instrument_id_(instrumentId), trade_id_(tradeId), portfolio_key_(portfolioKey), netting_(netting) {}
    Repriceable(const Repriceable&) = default;
    Repriceable& operator=(const Repriceable&) = default;
    ~Repriceable() override = default;

    std::string instrument_id_;
    std::string trade_id_;
    std::string portfolio_key_;
    std::string counterparty_id_;
    std::string netting_set_id_;
    std::map<std::string, std::string> classifications_;

private:
    RepricingNetting netting_;
};

} // namespace metrics
} // namespace kez
