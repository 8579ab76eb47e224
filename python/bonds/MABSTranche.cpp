/*
 * Wraps one ABSTranche for callers that pass plain handles, texts and curve wrappers. The
 * constructor builds the tranche from a bond wrapper, and later calls forward to it. Pricing calls
 * first turn their curve argument, either a raw handle or a typed wrapper, into a shared pointer
 * held for the length of the call, then ask the tranche. Without a tranche, numeric getters give
 * 0.0, text getters give null and setters do nothing.
 */
#include "bonds/MABSTranche.hpp"

#include <stdexcept>
#include <typeinfo>

#include "kez/bonds/ABSTranche.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "bonds/BondHandles.hpp"
#include "bonds/MBondCurves.hpp"
#include "bonds/MFixedRateBond.hpp"
#include "curves/MCurves.hpp"

namespace kez {

namespace {

using bindinghelpers::text2k;

// The curve of a handle recorded as YieldCurve; an empty pointer for null.
boost::shared_ptr<YieldCurve> trancheCurve(void* handle, const char* method) {
    // Null is answered before the type check, so a missing curve leads the callers to 0.0 while a
    // handle of another type raises.
    if (handle == nullptr) return boost::shared_ptr<YieldCurve>();
    const std::string function = std::string("MABSTranche::") + method;
    // The recorded type has to be checked before the conversion below, because a void* carries no
    // type of its own.
    if (!recordedAs(handle, typeid(YieldCurve)))
        KEZ_FAIL_IN(function, function, ": curve type error! Expected YieldCurve*");
    return curveFromHandle(handle, function.c_str(), false);
}

// Counterpart of trancheCurve for typed wrappers: the compiler fixes the type, so no recorded type
// is compared. One template serves both MYieldCurve and MBondCurve.
template <class Wrapper>
boost::shared_ptr<YieldCurve> wrapperCurve(Wrapper* wrapper) {
    if (wrapper == nullptr) return boost::shared_ptr<YieldCurve>();
    // The returned handle is dropped; the call is made for its effect on the wrapper, so it stays
    // ahead of keeper().
    wrapper->getHandler();
    return wrapper->keeper();
}

} // namespace

MABSTranche::MABSTranche(MFixedRateBond* underlyingBond, int trancheType, int trancheCode,
                         const std::string& settlementDate, double faceValue, const char* currency) {
    if (underlyingBond == nullptr) throw std::invalid_argument("MABSTranche: underlyingBond cannot be null");
    if (underlyingBond->getHandler() == nullptr)
        throw std::invalid_argument("MABSTranche: underlying bond getHandler() returned null");
    // Converted before the tranche is allocated, so a settlement text that raises leaves nothing
    // built.
    const Date settlement(settlementDate);
    // Only a null currency becomes "CNY"; an empty text is passed on as it is.
    m_tranche.reset(new ABSTranche(trancheType, trancheCode, underlyingBond->shared(), settlement, faceValue,
                                   currency == nullptr ? "CNY" : currency));
}

// The registration goes first, so that the handle is refused before the tranche is freed.
MABSTranche::~MABSTranche() { m_registration.reset(); }

// The pointer handed out is not owned by the receiver: m_tranche keeps ownership, and
// m_registration is what the destructor resets to withdraw the handle.
void* MABSTranche::getHandler() { return handOutTracked<ABSTranche>(m_registration, m_tranche.get()); }

double MABSTranche::AccruedInterest() { return m_tranche ? m_tranche->AccruedInterest() : 0.0; }
double MABSTranche::CleanPrice(double yield) { return m_tranche ? m_tranche->CleanPrice(yield) : 0.0; }
double MABSTranche::DirtyPrice(double yield) { return m_tranche ? m_tranche->DirtyPrice(yield) : 0.0; }

// The curve is resolved before m_tranche is tested, so a handle of the wrong type raises in either
// case. A result of 0.0 can also mean that the curve was null.
double MABSTranche::Duration(void* curve) {
    const boost::shared_ptr<YieldCurve> held = trancheCurve(curve, "Duration");
    return m_tranche && held ? m_tranche->Duration(held) : 0.0;
}
double MABSTranche::Duration(MYieldCurve* curve) {
    const boost::shared_ptr<YieldCurve> held = wrapperCurve(curve);
    return m_tranche && held ? m_tranche->Duration(held) : 0.0;
}
double MABSTranche::Duration(MBondCurve* curve) {
    const boost::shared_ptr<YieldCurve> held = wrapperCurve(curve);
    return m_tranche && held ? m_tranche->Duration(held) : 0.0;
}

// The unnamed flag is ignored in all three Price overloads: true and false give the same result.
double MABSTranche::Price(void* curve, bool) {
    const boost::shared_ptr<YieldCurve> held = trancheCurve(curve, "Price");
    return m_tranche && held ? m_tranche->Price(held) : 0.0;
}
double MABSTranche::Price(MYieldCurve* curve, bool) {
    const boost::shared_ptr<YieldCurve> held = wrapperCurve(curve);
    return m_tranche && held ? m_tranche->Price(held) : 0.0;
}
double MABSTranche::Price(MBondCurve* curve, bool) {
    const boost::shared_ptr<YieldCurve> held = wrapperCurve(curve);
    return m_tranche && held ? m_tranche->Price(held) : 0.0;
}

// Here too 0.0 may stand for a null curve as well as for a computed spread of zero.
double MABSTranche::ZSpread(double yield, void* curve) {
    const boost::shared_ptr<YieldCurve> held = trancheCurve(curve, "ZSpread");
    return m_tranche && held ? m_tranche->ZSpread(yield, held) : 0.0;
}
double MABSTranche::ZSpread(double yield, MYieldCurve* curve) {
    const boost::shared_ptr<YieldCurve> held = wrapperCurve(curve);
    return m_tranche && held ? m_tranche->ZSpread(yield, held) : 0.0;
}
double MABSTranche::ZSpread(double yield, MBondCurve* curve) {
    const boost::shared_ptr<YieldCurve> held = wrapperCurve(curve);
    return m_tranche && held ? m_tranche->ZSpread(yield, held) : 0.0;
}

double MABSTranche::FaceValue() { return m_tranche ? m_tranche->FaceValue() : 0.0; }
// Read straight from the tranche's underlying cashflow, not computed by the tranche.
double MABSTranche::CouponRate() { return m_tranche ? m_tranche->m_underlyingCashflow->m_coupon : 0.0; }
// The same text for every tranche; nothing is looked up.
const char* MABSTranche::CouponType() { return m_tranche ? text2k("INTEREST") : nullptr; }
const char* MABSTranche::Currency() { return m_tranche ? text2k(m_tranche->Currency()) : nullptr; }
// The reference date reported is the settlement date given to the constructor, written year first,
// as in "2024/03/05".
const char* MABSTranche::GetRefDate() {
    return m_tranche ? text2k(m_tranche->SettlementDate().Format("YYYY/MM/DD")) : nullptr;
}
const char* MABSTranche::MaturityDate() {
    return m_tranche ? text2k(m_tranche->MaturityDate().Format("YYYY/MM/DD")) : nullptr;
}

// Both parameters go on unchanged and in the same order; this layer checks no range, as with the
// setters below.
void MABSTranche::setDefaultRateDistribution(double first, double second) {
    if (m_tranche) m_tranche->setDefaultRateDistribution(first, second);
}
void MABSTranche::setRecoveryRateDistribution(double first, double second) {
    if (m_tranche) m_tranche->setRecoveryRateDistribution(first, second);
}
void MABSTranche::setLiquidityDiscount(double discount) {
    if (m_tranche) m_tranche->setLiquidityDiscount(discount);
}
void MABSTranche::setMonteCarloSimulationCount(int count) {
    if (m_tranche) m_tranche->setMonteCarloSimulationCount(count);
}

} // namespace kez
