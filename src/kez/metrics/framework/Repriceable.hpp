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

// The identity members under the names most adapters use. An adapter family whose members carry
// other names gives Repriceable a fields struct of its own with a RepriceableMembers entry beside it.
struct RepriceableFields {
    std::string instrument_id_;
    std::string trade_id_;
    std::string portfolio_key_;
    std::string counterparty_id_;
    std::string netting_set_id_;
    std::map<std::string, std::string> classifications_;
};

// Where Repriceable finds each identity member in a fields struct.
template <class Fields>
struct RepriceableMembers;

#ifndef SWIG
template <>
struct RepriceableMembers<RepriceableFields> {
    static constexpr std::string RepriceableFields::*instrumentId = &RepriceableFields::instrument_id_;
    static constexpr std::string RepriceableFields::*tradeId = &RepriceableFields::trade_id_;
    static constexpr std::string RepriceableFields::*portfolioKey = &RepriceableFields::portfolio_key_;
    static constexpr std::string RepriceableFields::*counterpartyId = &RepriceableFields::counterparty_id_;
    static constexpr std::string RepriceableFields::*nettingSetId = &RepriceableFields::netting_set_id_;
    static constexpr std::map<std::string, std::string> RepriceableFields::*classifications =
        &RepriceableFields::classifications_;
};
#endif

// The identity every repriceable adapter carries beside its product: the instrument, trade and
// portfolio ids, the counterparty and netting set, the classifications, and the answers built from
// them. `Interface` is the instrument interface the adapter implements (RateInstrument,
// OptionInstrument, ...); the netting rule is the adapter's own and fixed at construction. The
// members themselves sit in `Fields`, under the names the adapter's code reads them by.
template <class Interface, class Fields = RepriceableFields>
#ifndef SWIG
class Repriceable : public Interface, public IUnifiedRepricing, protected Fields {
#else
class Repriceable : public Interface, public IUnifiedRepricing {
#endif
    using Members = RepriceableMembers<Fields>;

public:
    std::string getInstrumentId() const override { return this->*Members::instrumentId; }
    std::string getTradeId() const override { return this->*Members::tradeId; }
    std::string getPortfolioKey() const override { return this->*Members::portfolioKey; }

    // Built on getPortfolioKey, which an adapter may answer otherwise than from its stored key.
    AssetMultiDimensionalInfo getMultiDimensionalInfo() const override {
        const std::string& counterparty = this->*Members::counterpartyId;
        const std::string& nettingSet = this->*Members::nettingSetId;
        if (netting_ == RepricingNetting::OWN_FLAG)
            return repricingInfo(getPortfolioKey(), counterparty, nettingSet, this->*Members::classifications, false);
        return repricingInfo(getPortfolioKey(), counterparty, nettingSet, this->*Members::classifications);
    }
    std::string getAssetID() const override {
        return repricingAssetId(this->*Members::tradeId, this->*Members::instrumentId);
    }
    std::string getClassification(const std::string& dimension) const override {
        return repricingClassification(this->*Members::classifications, dimension);
    }
    std::map<std::string, std::string> getAllClassifications() const override {
        return this->*Members::classifications;
    }
    void setCounterpartyID(const std::string& id) override { this->*Members::counterpartyId = id; }
    std::string getCounterpartyID() const override { return this->*Members::counterpartyId; }
    void setNettingSetID(const std::string& id) override { this->*Members::nettingSetId = id; }
    std::string getNettingSetID() const override { return this->*Members::nettingSetId; }
    void addClassification(const std::string& dimension, const std::string& value) {
        (this->*Members::classifications)[dimension] = value;
    }

protected:
    Repriceable(RepricingNetting netting, const std::string& instrumentId, const std::string& tradeId,
                const std::string& portfolioKey)
        : netting_(netting) {
        this->*Members::instrumentId = instrumentId;
        this->*Members::tradeId = tradeId;
        this->*Members::portfolioKey = portfolioKey;
    }
    Repriceable(const Repriceable&) = default;
    Repriceable& operator=(const Repriceable&) = default;
    ~Repriceable() override = default;

private:
    RepricingNetting netting_;
};

} // namespace metrics
} // namespace kez
