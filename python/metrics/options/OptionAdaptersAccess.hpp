#pragma once

// The equity, commodity, Asian and structured-product option adapters as Python builds and feeds
// them: products, curves and surfaces come as handles (getHandler()) that the type registry
// confirms before anything is read through them.

#include <string>

namespace kez {

class VolSurface;
class YieldCurve;

namespace metrics {
class AsianOptionAdapter;
class CommodityOptionAdapter;
class EquityOptionAdapter;
class StructuredDerivativeProductAdapter;
} // namespace metrics

// A null option raises ValueError "<adapter>: option parameter is null"; a handle of another class
// raises TypeError naming the argument. vanillaOnly: the module factories take a VanillaOption only.
metrics::EquityOptionAdapter* metricsNewEquityOptionAdapter(void* option, const std::string& underlyingId,
                                                            const std::string& instrumentId,
                                                            const std::string& tradeId,
                                                            const std::string& portfolioKey, bool vanillaOnly);
metrics::CommodityOptionAdapter* metricsNewCommodityOptionAdapter(void* option, const std::string& underlyingId,
                                                                  const std::string& instrumentId,
                                                                  const std::string& tradeId,
                                                                  const std::string& portfolioKey, bool vanillaOnly);
// The adapter shares the option with its wrapper (the Python proxy keeps the wrapper alive).
metrics::AsianOptionAdapter* metricsNewAsianOptionAdapter(void* option, const std::string& instrumentId,
                                                          const std::string& tradeId,
                                                          const std::string& portfolioKey,
                                                          const std::string& currencyPair);
metrics::StructuredDerivativeProductAdapter* metricsNewStructuredDerivativeProductAdapter(
    void* product, int assetClass, const std::string& underlyingId, const std::string& instrumentId,
    const std::string& tradeId, const std::string& portfolioKey);

// The curve or surface behind a handle, or nullptr for None; a handle of another class raises
// naming `where`.
const YieldCurve* metricsOptionCurveArg(void* handle, const char* where);
const VolSurface* metricsOptionSurfaceArg(void* handle, const char* where);

} // namespace kez
