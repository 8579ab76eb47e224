#pragma once

// The basis swap adapter as Python builds it: from the handle of a basis swap, which the adapter
// copies (the swap's wrapper keeps its own swap alone). A stale or mistyped handle raises naming the
// argument.

#include <string>

namespace kez {

namespace metrics {
class BasisSwapAdapter;
} // namespace metrics

metrics::BasisSwapAdapter* metricsNewBasisSwapAdapter(void* basisSwap, const std::string& instrumentId,
                                                      const std::string& tradeId, const std::string& portfolioKey,
                                                      const std::string& currency);

} // namespace kez
