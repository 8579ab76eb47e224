#pragma once

#include <map>
#include <string>

namespace kez {
namespace metrics {

// The classification dimensions of a position, for aggregation and netting.
struct AssetMultiDimensionalInfo {
    std::string portfolio_key;
    std::string counterparty_id;
    std::string netting_set_id;
    bool is_netting_enabled = false;
    std::map<std::string, std::string> classifications;
};

} // namespace metrics
} // namespace kez
