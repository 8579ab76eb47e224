// The credit facades, CDS and credit-linked notes (the bond family is in MBondCreditFacadesBonds.cpp).

#include "metrics/bonds/MBondCreditFacades.hpp"

#include <stdexcept>
#include <string>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/CdsAdapter.hpp"
#include "kez/metrics/bonds/ClnAdapter.hpp"
#include "kez/time/Date.hpp"
#include "BindingHelpers.hpp"
#include "bonds/MBondBase.hpp"
#include "bonds/MBondCurves.hpp"
#include "bonds/MFixedRateBond.hpp"
#include "bonds/MSwapProducts.hpp"
#include "curves/MCurves.hpp"

namespace kez {

namespace {
namespace bondcreditfacades {

// Turns an empty curve into an exception, so the credit curve setters never hand the core a null
// pointer by way of a wrapper that has lost its curve. A null wrapper is a different case, which
// the setters sort out before calling this.
boost::shared_ptr<CreditCurve> bondCreditPresentCreditCurve(MCreditCurve* wrapper) {
    boost::shared_ptr<CreditCurve> curve = facade::creditCurveOf(wrapper);
    if (!curve)
        throw std::invalid_argument(
            "MCreditCurve::getHandler() returned null pointer. The curve object may have been disposed or destroyed.");
    return curve;
}

// The wrapper is dereferenced at once, so callers must test it for null first, as both
// constructors below do. The value taken with get() is itself a shared pointer, so the result
// shares ownership of the swap and does not merely point at it.
boost::shared_ptr<CreditDefaultSwap> bondCreditSharedCds(MCreditDefaultSwap* wrapper) {
    boost::shared_ptr<CreditDefaultSwap> swap = wrapper->getCdsSharedPtr().get();
    if (!swap) throw std::invalid_argument("MCreditDefaultSwap has no valid CreditDefaultSwap");
    return swap;
}

} // namespace bondcreditfacades
} // namespace

using namespace bondcreditfacades;

// ---------------------------------------------------------------- MCdsAdapter

MCdsAdapter::MCdsAdapter(MCreditDefaultSwap* cds, const char* instrumentId, const char* tradeId,
                         const char* portfolioKey)
    : AdapterFacade(nullptr) {
    // The base starts with an empty core so that this test can run before the wrapper is touched.
    // A throw here means that no facade comes into being.
    if (cds == nullptr) throw std::invalid_argument("MCreditDefaultSwap pointer is null");
    m_core.reset(new metrics::CdsAdapter(bondCreditSharedCds(cds), facade::textOf(instrumentId), facade::textOf(tradeId),
                                         facade::textOf(portfolioKey)));
}

// The overload for a bare handle. facade::sharedSwap receives the text for a null handle, the
// argument name and the expected class, so errors name this constructor's argument. From there on
// it builds the core exactly as the wrapper overload does.
MCdsAdapter::MCdsAdapter(void* cds, const char* instrumentId, const char* tradeId, const char* portfolioKey)
    : AdapterFacade(nullptr) {
    boost::shared_ptr<CreditDefaultSwap> swap = facade::sharedSwap<CreditDefaultSwap, MCreditDefaultSwap>(
        cds, "CreditDefaultSwap pointer is null", "MCdsAdapter (cds)", "CreditDefaultSwap");
    m_core.reset(new metrics::CdsAdapter(swap, facade::textOf(instrumentId), facade::textOf(tradeId),
                                         facade::textOf(portfolioKey)));
}

// The core adapter copies the curve.
#define BOND_CREDIT_FACADES_COPIED_SETTER(Class, method, Wrapper)                                                      \
    void Class::method(Wrapper* curve) {                                                                               \
        facade::CurveArgument argument;                                                                                \
        if (!m_core || !facade::presentCurve(curve, argument)) return;                                                 \
        m_core->method(argument.curve);                                                                                \
    }
// Defines the common setters for one facade class. A null credit curve, like a yield curve that
// presentCurve declines, leaves the core untouched, so passing None does not clear a curve set
// earlier; a credit wrapper without a curve throws instead. In the credit setters, the temporary
// shared pointer lives until the end of the full statement, which keeps the raw pointer from get()
// valid throughout the core call.
#define BOND_CREDIT_FACADES_CREDIT_SETTERS(Class)                                                      \
    BOND_CREDIT_FACADES_COPIED_SETTER(Class, setYieldCurve, MYieldCurve)                               \
    BOND_CREDIT_FACADES_COPIED_SETTER(Class, setYieldCurve, MSwapCurve)                                \
    BOND_CREDIT_FACADES_COPIED_SETTER(Class, setYieldCurve, MBondCurve)                                \
    BOND_CREDIT_FACADES_COPIED_SETTER(Class, setPrevYieldCurve, MYieldCurve)                           \
    BOND_CREDIT_FACADES_COPIED_SETTER(Class, setPrevYieldCurve, MSwapCurve)                            \
    BOND_CREDIT_FACADES_COPIED_SETTER(Class, setPrevYieldCurve, MBondCurve)                            \
    void Class::setCreditCurve(MCreditCurve* curve) {                                                  \
        if (curve == nullptr || !m_core) return;                                                       \
        m_core->setCreditCurve(bondCreditPresentCreditCurve(curve).get());                                       \
    }                                                                                                  \
    void Class::setPrevCreditCurve(MCreditCurve* curve) {                                              \
        if (curve == nullptr || !m_core) return;                                                       \
        m_core->setPrevCreditCurve(bondCreditPresentCreditCurve(curve).get());                                   \
    }                                                                                                  \
    void Class::setNotional(double notional) { m_core->setNotional(notional); }                        \
    void Class::setCurrency(const char* currency) { m_core->setCurrency(facade::textOf(currency)); }
// Both macros must still be defined at this point, since the inner one is expanded only when the
// outer one is used. That is why the two #undef lines come after both uses.
BOND_CREDIT_FACADES_CREDIT_SETTERS(MCdsAdapter)
BOND_CREDIT_FACADES_CREDIT_SETTERS(MClnAdapter)
#undef BOND_CREDIT_FACADES_CREDIT_SETTERS
#undef BOND_CREDIT_FACADES_COPIED_SETTER

void MCdsAdapter::setCreditCurveKey(const char* key) { m_core->setCreditCurveKey(facade::textOf(key)); }
// This method and its neighbours belong to the CDS facade alone, hence their place outside the
// shared macro. They rely on the core that the constructors above set before they finish.
void MCdsAdapter::setDiscountCurveKey(const char* key) { m_core->setDiscountCurveKey(facade::textOf(key)); }
std::vector<metrics::CdsScheduleRow> MCdsAdapter::calculateCdsSchedule() { return m_core->calculateCdsSchedule(); }

// ---------------------------------------------------------------- MClnAdapter

MClnAdapter::MClnAdapter(MFixedRateBond* bond, MCreditDefaultSwap* cds, const char* instrumentId,
                         const char* tradeId, const char* portfolioKey)
    : AdapterFacade(nullptr) {
    // Both pointers are tested before either is used, so a null swap is reported before any work
    // is done on the bond.
    if (bond == nullptr) throw std::invalid_argument("MFixedRateBond pointer is null");
    if (cds == nullptr) throw std::invalid_argument("MCreditDefaultSwap pointer is null");
    // The returned handle is not used here; the pointer that is kept comes from shared() on the
    // next statement.
    bond->getHandler();
    // Shared with the wrapper: the note stays valid after the bond object is dropped.
    boost::shared_ptr<FixedRateBond> held = bond->shared();
    if (!held) throw std::invalid_argument("MFixedRateBond::getHandler() returned null");
    // Fetched only once the bond is known to be present, so a bond without content is reported
    // ahead of a swap without content.
    boost::shared_ptr<CreditDefaultSwap> swap = bondCreditSharedCds(cds);
    m_core.reset(new metrics::ClnAdapter(held, swap, facade::textOf(instrumentId), facade::textOf(tradeId),
                                         facade::textOf(portfolioKey)));
}

// The overload for bare handles, with the same order of checks: nulls first, then the bond, then
// the swap.
MClnAdapter::MClnAdapter(void* bond, void* cds, const char* instrumentId, const char* tradeId,
                         const char* portfolioKey)
    : AdapterFacade(nullptr) {
    if (bond == nullptr) throw std::invalid_argument("FixedRateBond pointer is null");
    if (cds == nullptr) throw std::invalid_argument("CreditDefaultSwap pointer is null");
    // Called for its class check alone, which throws when the handle does not fit. It gives no
    // ownership, so the bond is fetched again through sharedFromHandle, and that second look can
    // still come back empty.
    bindinghelpers::resolveExactHandle<FixedRateBond>(bond, "MClnAdapter (bond)", "FixedRateBond");
    boost::shared_ptr<FixedRateBond> held = MBondBase::sharedFromHandle(bond);
    if (!held)
        throw bindinghelpers::HandleTypeError(__FILE__, __LINE__, "MClnAdapter (bond)",
                                              "MClnAdapter (bond): the bond behind the handle is gone");
    // The swap needs no separate class check here, because sharedSwap is given the argument name
    // and expected class along with the handle.
    boost::shared_ptr<CreditDefaultSwap> swap = facade::sharedSwap<CreditDefaultSwap, MCreditDefaultSwap>(
        cds, "CreditDefaultSwap pointer is null", "MClnAdapter (cds)", "CreditDefaultSwap");
    // The core is set last, when both products are held. If an earlier step throws, the local
    // shared pointers give up their share on the way out and no half-built note remains.
    m_core.reset(new metrics::ClnAdapter(held, swap, facade::textOf(instrumentId), facade::textOf(tradeId),
                                         facade::textOf(portfolioKey)));
}

} // namespace kez
