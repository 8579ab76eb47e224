/*
 * Converts what Python hands a bond adapter into core objects. A bond handle is tried as a fixed
 * rate bond first and then looked up in the type registry as a callable bond; other classes are
 * refused. The curve functions delegate to the common handle helpers, and date texts are parsed
 * one by one.
 */
#include "metrics/bonds/MBondAdapterAccess.hpp"

#include "CurveHandles.hpp"
#include "bonds/BondHandles.hpp"
#include "bonds/MBondBase.hpp"

#include "kez/bonds/CallableBond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/TypeRegistry.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/TypeMismatchException.hpp"

#include <stdexcept>

namespace kez {

metrics::BondAdapter* bondAdapterFromHandle(void* bond, const std::string& instrumentId, const std::string& tradeId,
                                            int productType) {
    if (bond == nullptr) throw std::invalid_argument("BondAdapter: bond parameter is null");
    const auto type = static_cast<metrics::ProductType>(productType);
    // An empty answer is not an error yet: the handle may belong to a callable bond or another
    // class, which the registry lookup below decides.
    if (const boost::shared_ptr<FixedRateBond> fixed = MBondBase::sharedFromHandle(bond))
        return new metrics::BondAdapter(fixed, instrumentId, tradeId, type);
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    if (!TypeRegistry::instance().resolve(reinterpret_cast<TypeRegistry::Handle>(bond), address, entry))
        throw std::invalid_argument("BondAdapter (bond): not the handle of a live object");
    // The comparison is exact, so a class derived from CallableBond would not match. It also
    // justifies the cast from the bare address. Going through CallableBond before Bond matters,
    // because a direct cast from void* to Bond* would skip any base class offset.
    if (*entry.type == typeid(CallableBond)) {
        // The adapter copies the bond it is given; this pointer only lends the wrapper's bond.
        const boost::shared_ptr<Bond> lent(static_cast<Bond*>(const_cast<CallableBond*>(
                                               static_cast<const CallableBond*>(address))),
                                           [](Bond*) {});
        return new metrics::BondAdapter(lent, instrumentId, tradeId, type);
    }
    throw metrics::TypeMismatchException("Bond or derived class", entry.name != nullptr ? entry.name : "unknown",
                                         "BondAdapter constructor");
}

boost::shared_ptr<YieldCurve> bondAdapterCurve(void* handle, const char* where, bool nullAllowed) {
    return curveFromHandle(handle, where, nullAllowed);
}

boost::shared_ptr<BondSpreadCurve> bondAdapterSpreadCurve(void* handle, const char* where) {
    return spreadCurveFromHandle(handle, where, true);
}

boost::shared_ptr<CreditCurve> bondAdapterCreditCurve(void* handle, const char* where) {
    return creditCurveFromHandle(handle, where, true);
}

// Order and duplicates are kept. The first text that fails to parse stops the call, and whatever
// the Date constructor threw is replaced by one message: for "abc" it ends in "not a date: 'abc'".
std::vector<Date> bondAdapterDates(const std::vector<std::string>& texts, const char* where) {
    std::vector<Date> dates;
    for (const std::string& text : texts) {
        try {
            dates.emplace_back(text);
        } catch (...) {
            throw std::invalid_argument(std::string(where) + ": not a date: '" + text + "'");
        }
    }
    return dates;
}

} // namespace kez
