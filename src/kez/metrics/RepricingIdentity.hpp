#pragma once

#include "kez/metrics/UnifiedMarketScenario.hpp"

#include <map>
#include <string>

namespace kez {
namespace metrics {

// What a repriceable position reports of its place in a portfolio: netting is on exactly when it
// has a netting set.
inline AssetMultiDimensionalInfo makeMultiDimensionalInfo(const std::string& portfolioKey,
                                                          const std::string& counterpartyId,
                                                          const std::string& nettingSetId,
                                                          const std::map<std::string, std::string>& classifications) {
    AssetMultiDimensionalInfo info;
    info.portfolio_key = portfolioKey;
    info.counterparty_id = counterpartyId;
    info.netting_set_id = nettingSetId;
    info.is_netting_enabled = !nettingSetId.empty();
    info.classifications = classifications;
    return info;
}

// The value of a classification dimension; empty when the position has none.
inline std::string findClassification(const std::map<std::string, std::string>& classifications,
                                      const std::string& dimension) {
    const auto found = classifications.find(dimension);
    return found == classifications.end() ? std::string() : found->second;
}

} // namespace metrics
} // namespace kez
