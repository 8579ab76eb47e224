/*
 * Builds CDS and credit-linked note adapters from untyped handles, and resolves the curves and
 * calendars passed to them. Each non-null handle goes through resolvedAs, which names the argument
 * and the expected class for the error. Null is an error for a product but a valid answer for a
 * curve or calendar, so the null tests stand in the callers and not in resolvedAs.
 */
#include "metrics/bonds/CreditAdaptersAccess.hpp"

#include "BindingHelpers.hpp"
#include "bonds/MBondBase.hpp"
#include "time/CalendarOwners.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/TypeRegistry.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/CdsAdapter.hpp"
#include "kez/metrics/bonds/ClnAdapter.hpp"
#include "kez/time/Calendar.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace kez {

namespace {
namespace CreditAdaptersAccess {

template <class T>
const T* resolvedAs(void* handle, const char* argument, const char* expected) {
    return bindinghelpers::resolveExactHandle<T>(handle, argument, expected);
}

// Null is tested first so that it raises the caller's own text and not a handle type error. The
// copy is complete before the adapter is constructed.
boost::shared_ptr<CreditDefaultSwap> copiedSwap(void* handle, const char* argument, const char* nullText) {
    if (handle == nullptr) throw std::invalid_argument(nullText);
    return boost::make_shared<CreditDefaultSwap>(*resolvedAs<CreditDefaultSwap>(handle, argument, "CreditDefaultSwap"));
}

} // namespace CreditAdaptersAccess
} // namespace

metrics::CdsAdapter* metricsNewCdsAdapter(void* cds, const std::string& instrumentId, const std::string& tradeId,
                                          const std::string& portfolioKey) {
    using namespace CreditAdaptersAccess;
    return new metrics::CdsAdapter(copiedSwap(cds, "CdsAdapter (cds)", "CdsAdapter: cds parameter is null"),
                                   instrumentId, tradeId, portfolioKey);
}

metrics::ClnAdapter* metricsNewClnAdapter(void* bond, void* cds, const std::string& instrumentId,
                                          const std::string& tradeId, const std::string& portfolioKey) {
    using namespace CreditAdaptersAccess;
    if (bond == nullptr) throw std::invalid_argument("ClnAdapter: bond parameter is null");
    // Called only for its check; the pointer is dropped because it carries no ownership. The
    // shared pointer the note needs comes from sharedFromHandle below.
    resolvedAs<FixedRateBond>(bond, "ClnAdapter (bond)", "FixedRateBond");
    // The wrapper records its bond as shared while its handle is out; an empty answer means the
    // wrapper let go between the two looks.
    const boost::shared_ptr<FixedRateBond> shared = MBondBase::sharedFromHandle(bond);
    if (!shared)
        throw bindinghelpers::HandleTypeError(__FILE__, __LINE__, "ClnAdapter (bond)",
                                              "ClnAdapter (bond): the bond behind the handle is gone");
    // The swap is resolved after the bond, so when both handles are bad the error names the bond.
    return new metrics::ClnAdapter(shared, copiedSwap(cds, "ClnAdapter (cds)", "ClnAdapter: cds parameter is null"),
                                   instrumentId, tradeId, portfolioKey);
}

// The returned curve is borrowed, not copied, so its owner must outlive the use of the pointer.
const CreditCurve* metricsCreditCurveArgument(void* handle, const char* argument) {
    if (handle == nullptr) return nullptr;
    return CreditAdaptersAccess::resolvedAs<CreditCurve>(handle, argument, "CreditCurve");
}

const YieldCurve* metricsYieldCurveArgument(void* handle, const char* argument) {
    if (handle == nullptr) return nullptr;
    return CreditAdaptersAccess::resolvedAs<YieldCurve>(handle, argument, "YieldCurve");
}

boost::shared_ptr<Calendar> metricsCalendarArgument(void* handle, const char* argument) {
    if (handle == nullptr) return boost::shared_ptr<Calendar>();
    // Confirms the class before the clone is made; the result is not needed, since
    // cloneCalendarFromHandle starts from the handle again.
    CreditAdaptersAccess::resolvedAs<Calendar>(handle, argument, "Calendar");
    return cloneCalendarFromHandle(handle, argument);
}

} // namespace kez
