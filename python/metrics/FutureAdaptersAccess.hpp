#pragma once

// Python forms of the equity and commodity future adapters' operations whose C++ arguments Python
// cannot hand over directly (curve handles, a market-data snapshot).

#include <map>
#include <string>

namespace kez {

namespace metrics {
class CommodityFutureAdapter;
class EquityFutureAdapter;
}

// Each curve setter takes a YieldCurve handle (getHandler()) or null; `where` names the method in
// the errors of a stale or foreign handle. Null passes a null curve to the adapter.
void metricsSetFutureYieldCurve(metrics::EquityFutureAdapter& adapter, int which, void* handle, const char* where);
void metricsSetFutureYieldCurve(metrics::CommodityFutureAdapter& adapter, int which, void* handle, const char* where);
// A ForwardCurve handle or null.
void metricsSetFutureForwardCurve(metrics::EquityFutureAdapter& adapter, void* handle, const char* where);
void metricsSetFutureForwardCurve(metrics::CommodityFutureAdapter& adapter, void* handle, const char* where);

// calculatePVWithSnapshot on a snapshot holding only the given commodity and spot prices and date.
double metricsCommodityFuturePVWithPrices(const metrics::CommodityFutureAdapter& adapter,
                                          const std::map<std::string, double>& commodityPrices,
                                          const std::map<std::string, double>& spotPrices,
                                          const std::string& valuationDate);

} // namespace kez
