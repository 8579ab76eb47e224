// The parts of the bond adapter that later work fills in: scenario repricing, and the risk,
// attribution and credit metrics. Until then repricing refuses rather than answer a number, and
// those metric lists are empty.
#include "kez/metrics/BondAdapter.hpp"

#include <stdexcept>

namespace kez {
namespace metrics {

double BondAdapter::reprice(const UnifiedMarketScenario&) const {
    throw std::logic_error("BondAdapter::reprice: scenario repricing of bond positions is not available yet");
}

std::vector<std::string> BondAdapter::getRequiredMarketDataIDs() const {
    if (!valuation_curve_key_.empty()) return {valuation_curve_key_};
    const std::string currency = getCurrency().empty() ? std::string("CNY") : getCurrency();
    return {currency + (bond_spread_curve_ ? "_BOND" : "_SWAP")};
}

AssetMultiDimensionalInfo BondAdapter::getMultiDimensionalInfo() const {
    AssetMultiDimensionalInfo info;
    info.portfolio_key = portfolio_key_;
    info.counterparty_id = counterparty_id_;
    info.netting_set_id = netting_set_id_;
    info.is_netting_enabled = is_netting_enabled_;
    info.classifications = classifications_;
    return info;
}

std::string BondAdapter::getAssetID() const { return trade_id_.empty() ? instrument_id_ : trade_id_; }


} // namespace metrics
} // namespace kez
