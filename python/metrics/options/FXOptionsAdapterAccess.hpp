#pragma once

// The FX options adapter as Python builds it: from the handle of an option wrapper
// (getHandler()), whose class the type registry confirms before anything is read through it.

#include <string>

namespace kez {
namespace metrics {
class FXOptionsAdapter;
}

// A new adapter over a copy of the option behind the handle. A null handle raises ValueError
// "FXOptionsAdapter: option is null"; a handle of any class other than the four FX option products
// (a curve, say) raises TypeError naming the argument and FXOptionBase.
metrics::FXOptionsAdapter* metricsNewFXOptionsAdapter(void* option, const std::string& instrumentId,
                                                      const std::string& tradeId, const std::string& portfolioKey);

} // namespace kez
