#include "metrics/deltaone/EquitySpotAdapterAccess.hpp"

#include "BindingHelpers.hpp"

#include "kez/core/TypeRegistry.hpp"
#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"
#include "kez/options/EquitySpot.hpp"

#include <boost/shared_ptr.hpp>

#include <stdexcept>
#include <typeinfo>

namespace kez {

metrics::EquitySpotAdapter* metricsNewEquitySpotAdapter(void* spot, const std::string& instrumentId,
                                                        const std::string& tradeId, const std::string& portfolioKey) {
    using bindinghelpers::HandleTypeError;
    const char* const where = "EquitySpotAdapter::EquitySpotAdapter";
    if (spot == nullptr) throw std::invalid_argument("EquitySpotAdapter: spot parameter is null");
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    if (!TypeRegistry::instance().resolve(reinterpret_cast<TypeRegistry::Handle>(spot), address, entry))
        throw HandleTypeError(__FILE__, __LINE__, where,
                              "EquitySpotAdapter: spot: not a live handle; expected an EquitySpot handle "
                              "(MEquitySpot.getHandler())");
    if (*entry.type != typeid(EquitySpot))
        throw HandleTypeError(__FILE__, __LINE__, where,
                              std::string("EquitySpotAdapter: spot: expected an EquitySpot handle, got ") +
                                  (entry.name ? entry.name : entry.type->name()));
    // The adapter copies the position at once, so the caller's object is only borrowed here.
    const boost::shared_ptr<EquitySpot> borrowed(static_cast<EquitySpot*>(const_cast<void*>(address)),
                                                 [](EquitySpot*) {});
    return new metrics::EquitySpotAdapter(borrowed, instrumentId, tradeId, portfolioKey);
}

} // namespace kez
