/*
 * Passes Python's calls on to one scenario::MarketDataRegistry held in m_registry, turning
 * arguments and results between Python-facing objects and shared pointers. An object comes in as a
 * shared-pointer object, a Python-facing object or a handle; the handle forms first confirm the
 * handle, then look for a keeper to share, and fall back on the registry's own FromWrapper call
 * when there is none. Single-object lookups go out as newly allocated shared-pointer objects,
 * while snapshots and application results go out by value. Definitions and stored results are
 * copied to the heap when found, and a group's mode is checked before the group is applied.
 */
#include "marketdata/MMarketDataRegistry.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/core/TypeRegistry.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/marketdata/MarketDataRegistry.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"
#include "fxvol/FXVolHandles.hpp"
#include "vol/VolHandles.hpp"

namespace kez {

namespace {

// The refusal of a null object, in the registry's own words.
[[noreturn]] void mMarketDataRegistryNull(const char* operation, const char* what) {
    // The two arguments complete the text: "registerYieldCurve" and "curve" give
    // "MarketDataRegistry::registerYieldCurve received null curve". Since the function never
    // returns, callers can put it behind a plain if and use the pointer on the next line.
    throw std::invalid_argument(std::string("MarketDataRegistry::") + operation + " received null " + what);
}

// Confirms that a handle is live and names exactly a T: a null handle is a ValueError, a stale or
// foreign one too (it names nothing), one of another class a TypeError naming the method and kind.
template <class T>
void mMarketDataRegistryCheckHandle(void* handle, const std::string& method, const char* kind) {
    // Null is tested before the lookup so that it gets a message of its own, apart from the one
    // for a stale or foreign handle.
    if (handle == nullptr) throw std::invalid_argument("MarketDataRegistry::" + method + " received null handler");
    // resolve needs somewhere to put the address, but the check makes no use of it: only the type
    // and name in the entry decide the outcome.
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    // The handle is cast and looked up, not dereferenced here, so a stale value ends in a refusal
    // by the lookup and not in a read of dead memory.
    if (!TypeRegistry::instance().resolve(reinterpret_cast<TypeRegistry::Handle>(handle), address, entry))
        throw std::invalid_argument("MarketDataRegistry::" + method +
                                    ": the handle names no live object (stale or foreign)");
    // The type test is exact and knows nothing of inheritance: an entry recorded as a class
    // derived from T is refused like any other class. An entry without a type is refused too, and
    // one without a name is described as "object of another class" in the message.
    if (entry.type == nullptr || *entry.type != typeid(T))
        throw ScenarioHandleKindError("MarketDataRegistry::" + method + ": the handle is a " +
                                      (entry.name ? entry.name : std::string("object of another class")) +
                                      ", not a " + kind + " (" + TypeName<T>::value + ")");
}

// The keeper that the Python-facing objects share for the handle's object, or an empty pointer when
// no Python-facing object keeps it (an object recorded by a lookup of the core library): the caller
// then registers a copy. The handle was confirmed just before, so a refusal here can only mean that.
template <class T, class FromKeeper>
boost::shared_ptr<T> mMarketDataRegistryKept(void* handle, const std::string& method, FromKeeper fromKeeper) {
    // Only std::runtime_error is taken to mean "no keeper". std::invalid_argument is a
    // std::logic_error, so it would pass through to the caller, as would std::bad_alloc. This
    // reading of the error holds only after mMarketDataRegistryCheckHandle has passed the same
    // handle; without that check a bad handle would look like one without a keeper.
    try {
        // The method name travels as a C string that lives as long as the caller's std::string,
        // which outlasts this call.
        return fromKeeper(handle, method.c_str());
    } catch (const std::runtime_error&) {
        // The empty pointer tests false in the callers, which is what sends them to the registry's
        // FromWrapper call.
        return {};
    }
}

} // namespace

// The header only forward-declares the registry class, so the object has to be created here, where
// the type is complete; the shared pointer takes its deleter at this point. Copying an
// MMarketDataRegistry copies the pointer, so both copies work on the same registry.
MMarketDataRegistry::MMarketDataRegistry() : m_registry(boost::make_shared<scenario::MarketDataRegistry>()) {}

// ---- registration

void MMarketDataRegistry::registerYieldCurve(const std::string& id, const YieldCurveSharedPtr& curve) {
    // What get() gives is passed on untested, so the registry decides what becomes of an empty
    // one. The overload for Python-facing objects tests before it calls.
    m_registry->registerYieldCurve(id, curve.get());
}
void MMarketDataRegistry::registerYieldCurve(const std::string& id, MYieldCurve* curve) {
    // The pointer is tested before keeper() is called on it. A Python-facing object that exists
    // but holds no keeper is refused with the same message as a null one.
    if (curve == nullptr || !curve->keeper()) mMarketDataRegistryNull("registerYieldCurve", "curve");
    m_registry->registerYieldCurve(id, curve->keeper());
}
// The order matters: confirm the handle, look for its keeper, then register. The other FromWrapper
// methods follow the same three steps with their own class and kind name.
void MMarketDataRegistry::registerYieldCurveFromWrapper(const std::string& id, void* handle) {
    const std::string method = "registerYieldCurveFromWrapper";
    mMarketDataRegistryCheckHandle<YieldCurve>(handle, method, "yield curve");
    // The helper calls its last argument with two values, the handle and the method name; the
    // lambda supplies the third one that curveFromHandle is given. The class is spelled out
    // because it appears in no parameter from which it could be deduced.
    const auto kept = mMarketDataRegistryKept<YieldCurve>(
        handle, method, [](void* h, const char* where) { return curveFromHandle(h, where, false); });
    // With a keeper the registry gets the very object Python uses, so a later change to that
    // object is seen on both sides. The other branch hands over the raw handle, and the copy then
    // registered no longer follows the original.
    if (kept) m_registry->registerYieldCurve(id, kept);
    else m_registry->registerYieldCurveFromWrapper(id, handle);
}

void MMarketDataRegistry::registerFXForwardCurve(const std::string& id, const FXForwardPointsCurveSharedPtr& curve) {
    m_registry->registerFXForwardCurve(id, curve.get());
}
void MMarketDataRegistry::registerFXForwardCurve(const std::string& id, MFXForwardPointsCurve* curve) {
    if (curve == nullptr || !curve->keeper()) mMarketDataRegistryNull("registerFXForwardCurve", "curve");
    m_registry->registerFXForwardCurve(id, curve->keeper());
}
void MMarketDataRegistry::registerFXForwardCurveFromWrapper(const std::string& id, void* handle) {
    const std::string method = "registerFXForwardCurveFromWrapper";
    mMarketDataRegistryCheckHandle<FXForwardPointsCurve>(handle, method, "fx forward curve");
    const auto kept = mMarketDataRegistryKept<FXForwardPointsCurve>(
        handle, method, [](void* h, const char* where) { return pointsFromHandle(h, where, false); });
    if (kept) m_registry->registerFXForwardCurve(id, kept);
    else m_registry->registerFXForwardCurveFromWrapper(id, handle);
}

// The three curve ids are all strings, so swapping two of them would still compile. Their order,
// forward curve, domestic, foreign, must stay the same through all three forms and in
// setVolSurfaceDependencies.
void MMarketDataRegistry::registerVolSurface(const std::string& id, const FXVolSurfaceSharedPtr& surface,
                                             const std::string& fxForwardCurveId, const std::string& domesticCurveId,
                                             const std::string& foreignCurveId) {
    m_registry->registerVolSurface(id, surface.get(), fxForwardCurveId, domesticCurveId, foreignCurveId);
}
void MMarketDataRegistry::registerVolSurface(const std::string& id, MFXVolSurface* surface,
                                             const std::string& fxForwardCurveId, const std::string& domesticCurveId,
                                             const std::string& foreignCurveId) {
    // The text names the argument as "surface", not "curve", because Python callers see it in the
    // error.
    if (surface == nullptr || !surface->keeper()) mMarketDataRegistryNull("registerVolSurface", "surface");
    m_registry->registerVolSurface(id, surface->keeper(), fxForwardCurveId, domesticCurveId, foreignCurveId);
}
void MMarketDataRegistry::registerVolSurfaceFromWrapper(const std::string& id, void* handle,
                                                        const std::string& fxForwardCurveId,
                                                        const std::string& domesticCurveId,
                                                        const std::string& foreignCurveId) {
    const std::string method = "registerVolSurfaceFromWrapper";
    mMarketDataRegistryCheckHandle<FXVolSurface>(handle, method, "vol surface");
    // fxVolSurfaceFromHandle can be called with just the handle and the method name, so it is
    // passed directly, without a lambda around it.
    const auto kept = mMarketDataRegistryKept<FXVolSurface>(handle, method, fxVolSurfaceFromHandle);
    if (kept) m_registry->registerVolSurface(id, kept, fxForwardCurveId, domesticCurveId, foreignCurveId);
    else m_registry->registerVolSurfaceFromWrapper(id, handle, fxForwardCurveId, domesticCurveId, foreignCurveId);
}

void MMarketDataRegistry::registerSpreadCurve(const std::string& id, const BondSpreadCurveSharedPtr& curve,
                                              const std::string& underlyingCurveId) {
    m_registry->registerSpreadCurve(id, curve.get(), underlyingCurveId);
}
void MMarketDataRegistry::registerSpreadCurve(const std::string& id, MBondSpreadCurve* curve,
                                              const std::string& underlyingCurveId) {
    if (curve == nullptr || !curve->keeper()) mMarketDataRegistryNull("registerSpreadCurve", "curve");
    m_registry->registerSpreadCurve(id, curve->keeper(), underlyingCurveId);
}
// The underlying curve's id is not looked at here; both branches forward it unchanged, so the
// choice between sharing and copying the curve does not affect the link.
void MMarketDataRegistry::registerSpreadCurveFromWrapper(const std::string& id, void* handle,
                                                         const std::string& underlyingCurveId) {
    const std::string method = "registerSpreadCurveFromWrapper";
    mMarketDataRegistryCheckHandle<BondSpreadCurve>(handle, method, "spread curve");
    const auto kept = mMarketDataRegistryKept<BondSpreadCurve>(
        handle, method, [](void* h, const char* where) { return spreadCurveFromHandle(h, where, false); });
    if (kept) m_registry->registerSpreadCurve(id, kept, underlyingCurveId);
    else m_registry->registerSpreadCurveFromWrapper(id, handle, underlyingCurveId);
}

void MMarketDataRegistry::registerCreditCurve(const std::string& id, const CreditCurveSharedPtr& curve) {
    m_registry->registerCreditCurve(id, curve.get());
}
// Unlike the spread curve, a credit curve is registered without the id of another curve.
void MMarketDataRegistry::registerCreditCurve(const std::string& id, MCreditCurve* curve) {
    if (curve == nullptr || !curve->keeper()) mMarketDataRegistryNull("registerCreditCurve", "curve");
    m_registry->registerCreditCurve(id, curve->keeper());
}
void MMarketDataRegistry::registerCreditCurveFromWrapper(const std::string& id, void* handle) {
    const std::string method = "registerCreditCurveFromWrapper";
    mMarketDataRegistryCheckHandle<CreditCurve>(handle, method, "credit curve");
    const auto kept = mMarketDataRegistryKept<CreditCurve>(
        handle, method, [](void* h, const char* where) { return creditCurveFromHandle(h, where, false); });
    if (kept) m_registry->registerCreditCurve(id, kept);
    else m_registry->registerCreditCurveFromWrapper(id, handle);
}

void MMarketDataRegistry::registerForwardCurve(const std::string& id, const ForwardCurveSharedPtr& curve) {
    m_registry->registerForwardCurve(id, curve.get());
}
void MMarketDataRegistry::registerForwardCurve(const std::string& id, MForwardCurve* curve) {
    if (curve == nullptr || !curve->keeper()) mMarketDataRegistryNull("registerForwardCurve", "curve");
    m_registry->registerForwardCurve(id, curve->keeper());
}
void MMarketDataRegistry::registerForwardCurveFromWrapper(const std::string& id, void* handle) {
    const std::string method = "registerForwardCurveFromWrapper";
    mMarketDataRegistryCheckHandle<ForwardCurve>(handle, method, "forward curve");
    // The kind text "forward curve" and the class ForwardCurve keep this method apart from
    // registerFXForwardCurveFromWrapper: a handle recorded as an FXForwardPointsCurve fails the
    // check above with a ScenarioHandleKindError.
    const auto kept = mMarketDataRegistryKept<ForwardCurve>(handle, method, forwardCurveFromHandle);
    if (kept) m_registry->registerForwardCurve(id, kept);
    else m_registry->registerForwardCurveFromWrapper(id, handle);
}

void MMarketDataRegistry::registerVolSurfaceGeneric(const std::string& id, const VolSurfaceSharedPtr& surface,
                                                    const std::string& yieldCurveId,
                                                    const std::string& forwardCurveId) {
    m_registry->registerVolSurfaceGeneric(id, surface.get(), yieldCurveId, forwardCurveId);
}
void MMarketDataRegistry::registerVolSurfaceGeneric(const std::string& id, MVolSurface* surface,
                                                    const std::string& yieldCurveId,
                                                    const std::string& forwardCurveId) {
    if (surface == nullptr || !surface->keeper()) mMarketDataRegistryNull("registerVolSurfaceGeneric", "surface");
    m_registry->registerVolSurfaceGeneric(id, surface->keeper(), yieldCurveId, forwardCurveId);
}
// This takes VolSurface handles, not FXVolSurface ones, and two dependency ids, yield curve first
// and forward curve second, where the FX form takes three.
void MMarketDataRegistry::registerVolSurfaceGenericFromWrapper(const std::string& id, void* handle,
                                                               const std::string& yieldCurveId,
                                                               const std::string& forwardCurveId) {
    const std::string method = "registerVolSurfaceGenericFromWrapper";
    mMarketDataRegistryCheckHandle<VolSurface>(handle, method, "generic vol surface");
    const auto kept = mMarketDataRegistryKept<VolSurface>(handle, method, volSurfaceFromHandle);
    if (kept) m_registry->registerVolSurfaceGeneric(id, kept, yieldCurveId, forwardCurveId);
    else m_registry->registerVolSurfaceGenericFromWrapper(id, handle, yieldCurveId, forwardCurveId);
}

void MMarketDataRegistry::registerLocalVol(const std::string& id, const LocalVolSharedPtr& localVol) {
    m_registry->registerLocalVol(id, localVol.get());
}
void MMarketDataRegistry::registerLocalVol(const std::string& id, MLocalVol* localVol) {
    if (localVol == nullptr || !localVol->keeper()) mMarketDataRegistryNull("registerLocalVol", "localvol");
    m_registry->registerLocalVol(id, localVol->keeper());
}
void MMarketDataRegistry::registerLocalVolFromWrapper(const std::string& id, void* handle) {
    const std::string method = "registerLocalVolFromWrapper";
    mMarketDataRegistryCheckHandle<LocalVol>(handle, method, "localvol");
    // By this point the handle is known to name a LocalVol, so an empty result means that no
    // keeper was found and not that the handle was wrong.
    const auto kept = mMarketDataRegistryKept<LocalVol>(handle, method, localVolFromHandle);
    if (kept) m_registry->registerLocalVol(id, kept);
    else m_registry->registerLocalVolFromWrapper(id, handle);
}

// ---- lookups

YieldCurveSharedPtr* MMarketDataRegistry::getYieldCurve(const std::string& id, const std::string& scenarioId) {
    // The result is never a null pointer: either a call throws or a new object comes back. Nothing
    // here remembers that object, so the receiver has to delete it; deleting it gives up only its
    // own share of the curve.
    return new YieldCurveSharedPtr(scenario::MarketDataRegistry::ownerOf(m_registry->getYieldCurve(id, scenarioId)));
}
FXForwardPointsCurveSharedPtr* MMarketDataRegistry::getFXForwardCurve(const std::string& id,
                                                                      const std::string& scenarioId) {
    return new FXForwardPointsCurveSharedPtr(scenario::MarketDataRegistry::ownerOf(m_registry->getFXForwardCurve(id, scenarioId)));
}
FXVolSurfaceSharedPtr* MMarketDataRegistry::getVolSurface(const std::string& id, const std::string& scenarioId) {
    return new FXVolSurfaceSharedPtr(scenario::MarketDataRegistry::ownerOf(m_registry->getVolSurface(id, scenarioId)));
}
BondSpreadCurveSharedPtr* MMarketDataRegistry::getSpreadCurve(const std::string& id, const std::string& scenarioId) {
    return new BondSpreadCurveSharedPtr(scenario::MarketDataRegistry::ownerOf(m_registry->getSpreadCurve(id, scenarioId)));
}
CreditCurveSharedPtr* MMarketDataRegistry::getCreditCurve(const std::string& id, const std::string& scenarioId) {
    return new CreditCurveSharedPtr(scenario::MarketDataRegistry::ownerOf(m_registry->getCreditCurve(id, scenarioId)));
}
ForwardCurveSharedPtr* MMarketDataRegistry::getForwardCurve(const std::string& id, const std::string& scenarioId) {
    return new ForwardCurveSharedPtr(scenario::MarketDataRegistry::ownerOf(m_registry->getForwardCurve(id, scenarioId)));
}
VolSurfaceSharedPtr* MMarketDataRegistry::getVolSurfaceGeneric(const std::string& id, const std::string& scenarioId) {
    // The result is kept in a local so that it can be tested before ownerOf and the allocation. An
    // empty one becomes a null pointer, a case the other lookups do not have.
    const boost::shared_ptr<VolSurface> surface = m_registry->getVolSurfaceGeneric(id, scenarioId);
    return surface ? new VolSurfaceSharedPtr(scenario::MarketDataRegistry::ownerOf(surface)) : nullptr;
}
LocalVolSharedPtr* MMarketDataRegistry::getLocalVol(const std::string& id, const std::string& scenarioId) {
    return new LocalVolSharedPtr(scenario::MarketDataRegistry::ownerOf(m_registry->getLocalVol(id, scenarioId)));
}

// ---- snapshots and housekeeping

scenario::MarketDataSnapshot MMarketDataRegistry::getSnapshot(const std::string& scenarioId) {
    // Adding or removing entries in the returned snapshot leaves the registry's own maps alone,
    // but a change to an object inside it reaches the registry, because the objects are shared.
    return m_registry->getSnapshot(scenarioId);
}
scenario::MarketDataSnapshot MMarketDataRegistry::getBaseSnapshot() { return m_registry->getBaseSnapshot(); }
bool MMarketDataRegistry::hasScenario(const std::string& scenarioId) { return m_registry->hasScenario(scenarioId); }
void MMarketDataRegistry::removeScenario(const std::string& scenarioId) { m_registry->removeScenario(scenarioId); }
void MMarketDataRegistry::clearScenarios() { m_registry->clearScenarios(); }
void MMarketDataRegistry::clearBaseSnapshot() { m_registry->clearBaseSnapshot(); }
// Only ids are passed, so a link can be changed without handing over the spread curve again.
void MMarketDataRegistry::setSpreadUnderlyingCurve(const std::string& spreadCurveId,
                                                   const std::string& underlyingCurveId) {
    m_registry->setSpreadUnderlyingCurve(spreadCurveId, underlyingCurveId);
}
void MMarketDataRegistry::setVolSurfaceDependencies(const std::string& volSurfaceId,
                                                    const std::string& fxForwardCurveId,
                                                    const std::string& domesticCurveId,
                                                    const std::string& foreignCurveId) {
    m_registry->setVolSurfaceDependencies(volSurfaceId, fxForwardCurveId, domesticCurveId, foreignCurveId);
}

// ---- definitions and applications

namespace {

// The records take any integer from Python; only the two modes are applied.
void mMarketDataRegistryCheckMode(int mode) {
    // With mode 2 the call ends here with a message closing in "not 2"; 0 and 1 pass. Both
    // applyScenarioGroup overloads call this first, so a wrong mode throws before the registry is
    // asked to apply anything.
    if (mode != scenario::SEQUENTIAL && mode != scenario::PARALLEL)
        throw std::invalid_argument("MarketDataRegistry::applyScenarioGroup: apply_mode must be "
                                    "ScenarioGroupApplyMode_SEQUENTIAL (0) or ScenarioGroupApplyMode_PARALLEL (1), "
                                    "not " +
                                    std::to_string(mode));
}

} // namespace

void MMarketDataRegistry::registerScenarioDefinition(const scenario::Scenario& scenario) {
    m_registry->registerScenarioDefinition(scenario);
}
scenario::Scenario* MMarketDataRegistry::getScenarioDefinition(const std::string& scenarioId) {
    scenario::Scenario definition;
    // The registry fills the local and reports whether it found the id. The heap copy is made only
    // after a hit, so a miss allocates nothing to return. Editing the copy does not change the
    // stored definition; registerScenarioDefinition is the way to hand an edited one back.
    if (!m_registry->getScenarioDefinition(scenarioId, definition)) return nullptr;
    return new scenario::Scenario(definition);
}
scenario::ScenarioResult* MMarketDataRegistry::getScenarioResult(const std::string& key) {
    scenario::ScenarioResult result;
    // Same pattern as for definitions: a false return means nothing is stored under the key and
    // gives a null pointer, not an error.
    if (!m_registry->getScenarioResult(key, result)) return nullptr;
    return new scenario::ScenarioResult(result);
}
scenario::ScenarioResult MMarketDataRegistry::applyScenario(const scenario::Scenario& scenario) {
    return m_registry->applyScenario(scenario);
}
// The caller picks the key here, which is the one to give getScenarioResult later.
scenario::ScenarioResult MMarketDataRegistry::applyScenario(const std::string& key,
                                                            const scenario::Scenario& scenario) {
    return m_registry->applyScenario(key, scenario);
}
scenario::ScenarioGroupResult MMarketDataRegistry::applyScenarioGroup(const scenario::ScenarioGroup& group) {
    // The record carries its mode as a plain integer that Python can set freely, and the whole
    // record goes on to the registry, so it has to be checked at this point.
    mMarketDataRegistryCheckMode(group.apply_mode);
    return m_registry->applyScenarioGroup(group);
}
scenario::ScenarioGroupResult MMarketDataRegistry::applyScenarioGroup(const std::string& groupId,
                                                                      const std::vector<std::string>& scenarioIds,
                                                                      int applyMode) {
    // The check must come before the cast below: static_cast does not test the value, so an
    // unchecked integer could become an enum value that names neither mode.
    mMarketDataRegistryCheckMode(applyMode);
    return m_registry->applyScenarioGroup(groupId, scenarioIds,
                                          static_cast<scenario::ScenarioGroupApplyMode>(applyMode));
}

} // namespace kez
