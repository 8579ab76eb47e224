/*
 * Turns untyped handles and plain maps into the curve pointers and the snapshot that the equity
 * and commodity future adapters take. The setters resolve a handle through one of two local
 * helpers and pass the result on, and the pricing function fills a temporary snapshot for a single
 * call.
 */
#include "FutureAdaptersAccess.hpp"

#include "CurveHandles.hpp"
#include "VolHandles.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/CommodityFutureAdapter.hpp"
#include "kez/metrics/EquityFutureAdapter.hpp"
#include "kez/vol/ForwardCurve.hpp"

namespace kez {

namespace {
// Null is answered before the handle lookup, so it reaches the adapter as an empty pointer and not
// as a handle error.
boost::shared_ptr<YieldCurve> curveArg(void* handle, const char* where) {
    if (handle == nullptr) return boost::shared_ptr<YieldCurve>();
    return curveFromHandle(handle, where, false);
}
boost::shared_ptr<ForwardCurve> forwardArg(void* handle, const char* where) {
    if (handle == nullptr) return boost::shared_ptr<ForwardCurve>();
    return forwardCurveFromHandle(handle, where);
}
} // namespace

// which: 0 discount, 1 dividend, 2 funding.
void metricsSetFutureYieldCurve(metrics::EquityFutureAdapter& adapter, int which, void* handle, const char* where) {
    // The handle is resolved before a setter is chosen, so a handle that throws leaves the adapter
    // unchanged. Values of which other than 1 and 2 select the discount curve.
    const boost::shared_ptr<YieldCurve> curve = curveArg(handle, where);
    if (which == 1)
        adapter.setDividendCurve(curve);
    else if (which == 2)
        adapter.setFundingCurve(curve);
    else
        adapter.setDiscountCurve(curve);
}

// which: 0 discount, 1 convenience yield.
void metricsSetFutureYieldCurve(metrics::CommodityFutureAdapter& adapter, int which, void* handle, const char* where) {
    // Here 2 has no meaning of its own and sets the discount curve, unlike in the equity overload.
    const boost::shared_ptr<YieldCurve> curve = curveArg(handle, where);
    if (which == 1)
        adapter.setConvenienceYieldCurve(curve);
    else
        adapter.setDiscountCurve(curve);
}

void metricsSetFutureForwardCurve(metrics::EquityFutureAdapter& adapter, void* handle, const char* where) {
    adapter.setForwardCurve(forwardArg(handle, where));
}

void metricsSetFutureForwardCurve(metrics::CommodityFutureAdapter& adapter, void* handle, const char* where) {
    adapter.setForwardCurve(forwardArg(handle, where));
}

double metricsCommodityFuturePVWithPrices(const metrics::CommodityFutureAdapter& adapter,
                                          const std::map<std::string, double>& commodityPrices,
                                          const std::map<std::string, double>& spotPrices,
                                          const std::string& valuationDate) {
    // Fields not assigned below keep their defaults. The date is passed on as text without being
    // parsed here.
    valuation::MarketDataSnapshot snapshot;
    snapshot.commodity_prices_ = commodityPrices;
    snapshot.commodity_spot_prices_ = spotPrices;
    snapshot.valuation_date_ = valuationDate;
    return adapter.calculatePVWithSnapshot(snapshot);
}

} // namespace kez
