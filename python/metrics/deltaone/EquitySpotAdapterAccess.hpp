#pragma once

// The equity spot adapter as Python builds it: from the handle of an MEquitySpot (getHandler()),
// whose class the type registry confirms before anything is read through it.

#include <string>

namespace kez {
namespace metrics {
class EquitySpotAdapter;
}

// A new adapter over a copy of the position behind the handle. A null handle raises ValueError
// "EquitySpotAdapter: spot parameter is null"; a handle of another class raises TypeError naming
// the argument and EquitySpot.
metrics::EquitySpotAdapter* metricsNewEquitySpotAdapter(void* spot, const std::string& instrumentId,
                                                        const std::string& tradeId, const std::string& portfolioKey);

} // namespace kez
