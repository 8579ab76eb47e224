/*
 * Builds an equity spot adapter from a raw handle: the handle is tested for null, confirmed as an
 * EquitySpot, then lent to the adapter's constructor.
 */
#include "metrics/deltaone/EquitySpotAdapterAccess.hpp"

#include "BindingHelpers.hpp"

#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"
#include "kez/options/EquitySpot.hpp"

#include <boost/shared_ptr.hpp>

#include <stdexcept>

namespace kez {

metrics::EquitySpotAdapter* metricsNewEquitySpotAdapter(void* spot, const std::string& instrumentId,
                                                        const std::string& tradeId, const std::string& portfolioKey) {
    const char* const where = "EquitySpotAdapter::EquitySpotAdapter";
    if (spot == nullptr) throw std::invalid_argument("EquitySpotAdapter: spot parameter is null");
    const EquitySpot* position = bindinghelpers::resolveExactHandleAs<EquitySpot>(
        spot, where,
        "EquitySpotAdapter: spot: not a live handle; expected an EquitySpot handle (MEquitySpot.getHandler())",
        "EquitySpotAdapter: spot: expected an EquitySpot handle, got ");
    // The adapter copies the position at once, so the caller's object is only borrowed here.
    const boost::shared_ptr<EquitySpot> borrowed(const_cast<EquitySpot*>(position), [](EquitySpot*) {});
    // The caller owns the returned adapter and has to delete it, as no share or record is kept
    // here. If the constructor throws, new gives the memory back.
    return new metrics::EquitySpotAdapter(borrowed, instrumentId, tradeId, portfolioKey);
}

} // namespace kez
