#pragma once

#include "kez/metrics/framework/AssetMultiDimensionalInfo.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"

#include <map>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// How an adapter answers "is netting enabled" in its multi-dimensional info.
enum class RepricingNetting {
    // A flag of the adapter's own that no operation sets: always off.
    OWN_FLAG,
    // On exactly when a netting set is named.
    WHEN_NETTING_SET_NAMED,
};

// The identity members under the names most adapters use: the ids, the portfolio key and the
// classifications that every adapter keeps, and the counterparty and netting set of a repriceable one.
// An adapter family whose members carry other names gives the bases a fields struct of its own with a
// RepriceableMembers entry beside it.
struct AdapterIdentityFields {
    std::string instrument_id_;
    std::string trade_id_;
    std::string portfolio_key_;
    std::map<std::string, std::string> classifications_;
};

struct RepriceableFields : AdapterIdentityFields {
    std::string counterparty_id_;
    std::string netting_set_id_;
};

// Where AdapterIdentity and Repriceable find each identity member in a fields struct.
template <class Fields>
struct RepriceableMembers;

#ifndef SWIG
// A RepriceableMembers entry from the member pointers of a fields struct: the identity every adapter
// keeps, and the counterparty and netting set of a repriceable one.
template <class F, std::string F::*InstrumentId, std::string F::*TradeId, std::string F::*PortfolioKey,
          std::map<std::string, std::string> F::*Classifications>
struct IdentityMemberMap {
    static constexpr std::string F::*instrumentId = InstrumentId;
    static constexpr std::string F::*tradeId = TradeId;
    static constexpr std::string F::*portfolioKey = PortfolioKey;
    static constexpr std::map<std::string, std::string> F::*classifications = Classifications;
};

template <class F, std::string F::*CounterpartyId, std::string F::*NettingSetId>
struct RepricingMemberMap {
    static constexpr std::string F::*counterpartyId = CounterpartyId;
    static constexpr std::string F::*nettingSetId = NettingSetId;
};

template <>
struct RepriceableMembers<AdapterIdentityFields>
    : IdentityMemberMap<AdapterIdentityFields, &AdapterIdentityFields::instrument_id_,
                        &AdapterIdentityFields::trade_id_, &AdapterIdentityFields::portfolio_key_,
                        &AdapterIdentityFields::classifications_> {};

template <>
struct RepriceableMembers<RepriceableFields>
    : RepriceableMembers<AdapterIdentityFields>,
      RepricingMemberMap<RepriceableFields, &RepriceableFields::counterparty_id_, &RepriceableFields::netting_set_id_> {
};
#endif

// The identity every adapter carries beside its product: the instrument, trade and portfolio ids and
// the classifications. `Interface` is the instrument interface the adapter implements (Instrument,
// OptionInstrument, ...). An adapter without a repricing interface (no counterparty, no netting set)
// stands on this alone; Repriceable builds on it.
template <class Interface, class Fields = AdapterIdentityFields>
#ifndef SWIG
class AdapterIdentity : public Interface, protected Fields {
#else
class AdapterIdentity : public Interface {
#endif
    using Members = RepriceableMembers<Fields>;

public:
    std::string getInstrumentId() const override { return this->*Members::instrumentId; }
    std::string getTradeId() const override { return this->*Members::tradeId; }
    std::string getPortfolioKey() const override { return this->*Members::portfolioKey; }
    void addClassification(const std::string& dimension, const std::string& value) {
        (this->*Members::classifications)[dimension] = value;
    }
    std::string getClassification(const std::string& dimension) const {
        return repricingClassification(this->*Members::classifications, dimension);
    }
    std::map<std::string, std::string> getAllClassifications() const { return this->*Members::classifications; }
    // Most positions earn no carry and bear no credit risk of their own; one that does answers for
    // itself.
    std::vector<MetricResult> calculateCarryMetrics() const override { return {}; }
    std::vector<MetricResult> calculateCreditRiskMetrics() const override { return {}; }

protected:
    AdapterIdentity(const std::string& instrumentId, const std::string& tradeId, const std::string& portfolioKey) {
        this->*Members::instrumentId = instrumentId;
        this->*Members::tradeId = tradeId;
        this->*Members::portfolioKey = portfolioKey;
    }
    AdapterIdentity(const AdapterIdentity&) = default;
    AdapterIdentity& operator=(const AdapterIdentity&) = default;
    ~AdapterIdentity() override = default;
};

// The identity of a repriceable adapter: that of AdapterIdentity, the counterparty and netting set, and
// the repricing answers built from them. The netting rule is the adapter's own and fixed at
// construction.
template <class Interface, class Fields = RepriceableFields>
#ifndef SWIG
class Repriceable : public AdapterIdentity<Interface, Fields>, public IUnifiedRepricing {
#else
class Repriceable : public Interface, public IUnifiedRepricing {
#endif
    using Members = RepriceableMembers<Fields>;
    using Identity = AdapterIdentity<Interface, Fields>;

public:
#ifdef SWIG
    // Python shows every identity answer on each adapter as its own (kezMetrics.i).
    std::string getInstrumentId() const;
    std::string getTradeId() const;
    void addClassification(const std::string& dimension, const std::string& value);
    std::vector<MetricResult> calculateCarryMetrics() const;
    std::vector<MetricResult> calculateCreditRiskMetrics() const;
#endif
    // Answers for both the instrument and the repricing interface.
    std::string getPortfolioKey() const override { return Identity::getPortfolioKey(); }
    std::string getClassification(const std::string& dimension) const override {
        return Identity::getClassification(dimension);
    }
    std::map<std::string, std::string> getAllClassifications() const override {
        return Identity::getAllClassifications();
    }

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
    void setCounterpartyID(const std::string& id) override { this->*Members::counterpartyId = id; }
    std::string getCounterpartyID() const override { return this->*Members::counterpartyId; }
    void setNettingSetID(const std::string& id) override { this->*Members::nettingSetId = id; }
    std::string getNettingSetID() const override { return this->*Members::nettingSetId; }

protected:
    Repriceable(RepricingNetting netting, const std::string& instrumentId, const std::string& tradeId,
                const std::string& portfolioKey)
        : Identity(instrumentId, tradeId, portfolioKey), netting_(netting) {}
    Repriceable(const Repriceable&) = default;
    Repriceable& operator=(const Repriceable&) = default;
    ~Repriceable() override = default;

private:
    RepricingNetting netting_;
};

} // namespace metrics
} // namespace kez
