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
struct RepriceableMembers<PositionIdentityFields> {
    using F = PositionIdentityFields;
    static constexpr std::string F::*instrumentId = &F::m_instrumentId;
    static constexpr std::string F::*tradeId = &F::m_tradeId;
    static constexpr std::string F::*portfolioKey = &F::m_portfolioKey;
    static constexpr std::string F::*counterpartyId = &F::m_counterpartyId;
    static constexpr std::string F::*nettingSetId = &F::m_nettingSetId;
    static constexpr std::map<std::string, std::string> F::*classifications = &F::m_classifications;
};

// The identity base of a position adapter of this folder.
template <class Interface>
using PositionRepriceable = Repriceable<Interface, PositionIdentityFields>;

} // namespace metrics
} // namespace kez
