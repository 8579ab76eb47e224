#pragma once

#include "kez/metrics/framework/Repriceable.hpp"

#include <map>
#include <string>

namespace kez {
namespace metrics {

// The identity members of the fund, equity spot and future adapters, under the m_camelCase names
// their sources read them by.
struct PositionIdentityFields {
    std::string m_instrumentId;
    std::string m_tradeId;
    std::string m_portfolioKey;
    std::string m_counterpartyId;
    std::string m_nettingSetId;
    std::map<std::string, std::string> m_classifications;
};

template <>
struct RepriceableMembers<PositionIdentityFields>
    : IdentityMemberMap<PositionIdentityFields, &PositionIdentityFields::m_instrumentId,
                        &PositionIdentityFields::m_tradeId, &PositionIdentityFields::m_portfolioKey,
                        &PositionIdentityFields::m_classifications>,
      RepricingMemberMap<PositionIdentityFields, &PositionIdentityFields::m_counterpartyId,
                         &PositionIdentityFields::m_nettingSetId> {};

// The identity base of a position adapter of this folder.
template <class Interface>
using PositionRepriceable = Repriceable<Interface, PositionIdentityFields>;

} // namespace metrics
} // namespace kez
