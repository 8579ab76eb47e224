/*
 * Turns the untyped handles Python passes into a bond future adapter and into plain FixedRateBond
 * pointers for feeding it. Handles are checked before use, and a failed check throws, so no
 * adapter or pointer comes back for a bad handle.
 */
#include "metrics/bonds/BondFutureAdapterAccess.hpp"

#include "BindingHelpers.hpp"
#include "bonds/MBondBase.hpp"

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/TypeRegistry.hpp"
#include "kez/metrics/bonds/BondFutureAdapter.hpp"

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace kez {

// The result is a plain new object, so the caller takes ownership of it.
metrics::BondFutureAdapter* metricsNewBondFutureAdapter(void* bondFuture, const std::string& instrumentId,
                                                        const std::string& tradeId, int productType) {
    const char* const argument = "BondFutureAdapter (bondFuture)";
    if (bondFuture == nullptr) throw std::invalid_argument("BondFutureAdapter: bondFuture parameter is null");
    const BondFuture* contract = bindinghelpers::resolveExactHandle<BondFuture>(
        bondFuture, argument, "BondFuture", "getHandler() of a living MBondFuture");
    // The adapter copies the contract; the non-owning pointer lives only for the constructor.
    const boost::shared_ptr<ObjectInterface> view(const_cast<BondFuture*>(contract), [](ObjectInterface*) {});
    return new metrics::BondFutureAdapter(view, instrumentId, tradeId, static_cast<metrics::ProductType>(productType));
}

// The shared pointer is local, so the returned pointer does not own the bond. Something else, such
// as the wrapper behind the handle, must keep the bond alive while the pointer is used.
const FixedRateBond* metricsFixedRateBondArgument(void* handle, const char* argument) {
    if (handle == nullptr) return nullptr;
    const boost::shared_ptr<FixedRateBond> bond = MBondBase::sharedFromHandle(handle);
    if (!bond)
        throw bindinghelpers::HandleTypeError(__FILE__, __LINE__, argument,
                                              std::string(argument) +
                                                  ": expected a live FixedRateBond handle (getHandler() of a bond)");
    return bond.get();
}

// The result has the same length and order as the handles. One bad handle throws and the whole
// call yields nothing.
std::vector<const FixedRateBond*> metricsFixedRateBondArguments(const std::vector<void*>& handles,
                                                                const char* argument) {
    std::vector<const FixedRateBond*> out;
    for (void* h : handles) out.push_back(metricsFixedRateBondArgument(h, argument));
    return out;
}

} // namespace kez
