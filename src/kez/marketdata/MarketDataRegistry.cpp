/*
 * Keeps market objects such as curves and volatility surfaces under string ids in a base snapshot,
 * and beside it one snapshot and one result for each applied scenario. Registration changes the
 * base; a lookup reads the base when its scenario id is empty and that scenario's snapshot
 * otherwise. An application copies what it needs under the shared lock, runs the shocks with no
 * lock held, then stores the outcome under the exclusive lock. One mutex guards the maps, and
 * large replaced states are moved into locals so that their objects are destroyed after it is let
 * go. Stored pointers are wrapped by hold(), which ties an object's type-registry record to its
 * lifetime.
 */
#include "kez/marketdata/MarketDataRegistry.hpp"

#include <boost/make_shared.hpp>

#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/core/TypeRegistry.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"

// marketDataRegistryFromHandle reads TypeName<T>::value for these classes when it reports a handle
// of the wrong class, so a new kind of object needs an entry here as well as the hold() and
// ownerOf() instantiations further down.
KEZ_TYPE_NAME(kez::YieldCurve, "class kez::YieldCurve")
KEZ_TYPE_NAME(kez::FXForwardPointsCurve, "class kez::FXForwardPointsCurve")
KEZ_TYPE_NAME(kez::FXVolSurface, "class kez::FXVolSurface")
KEZ_TYPE_NAME(kez::BondSpreadCurve, "class kez::BondSpreadCurve")
KEZ_TYPE_NAME(kez::CreditCurve, "class kez::CreditCurve")
KEZ_TYPE_NAME(kez::ForwardCurve, "class kez::ForwardCurve")
KEZ_TYPE_NAME(kez::VolSurface, "class kez::VolSurface")
KEZ_TYPE_NAME(kez::LocalVol, "class kez::LocalVol")

namespace kez {
namespace scenario {

namespace {

// The registry's hold on an object: lets go of the object, and when that was the last owner, takes
// the object's type-registry record out first (a lookup may have recorded it).
template <class T>
struct MarketDataRegistryHold {
    // The original pointer, with its own reference count. The wrapped pointer that carries this
    // deleter counts separately, so the two counts must not be confused.
    boost::shared_ptr<T> held;
    // Runs when the last copy of the wrapped pointer goes, which may be in a snapshot, a result or
    // a caller's hands, not necessarily in the registry.
    void operator()(T* object) {
        // A count of 1 means that held is the sole owner left and the reset below destroys the
        // object. With a count of 2, say because the caller kept the pointer it registered, the
        // object lives on and its record stays valid. The record has to go before the reset:
        // afterwards the address could be reused by another object while the old record still
        // named it.
        if (held.use_count() == 1) TypeRegistry::instance().unregisterObject(object);
        held.reset();
    }
};

using ReadLock = std::shared_lock<std::shared_mutex>;
using WriteLock = std::unique_lock<std::shared_mutex>;

// Copy-constructs a T for the overloads that take a raw pointer. The caller's pointer is neither
// stored nor deleted, so its ownership does not change.
template <class T>
boost::shared_ptr<T> marketDataRegistryCopy(const T* object, const char* operation, const char* what) {
    if (object == nullptr)
        throw std::invalid_argument(std::string("MarketDataRegistry::") + operation + " received null " + what);
    return boost::make_shared<T>(*object);
}

// Turns an opaque handle into a new T in three checks: not null, known to the type registry, and
// of exactly class T. Only then is the address cast and the object copied. A null handle or a
// wrong class gives invalid_argument, an unknown handle gives runtime_error.
template <class T>
boost::shared_ptr<T> marketDataRegistryFromHandle(const void* handle, const char* operation, const char* kind) {
    // Callers pass the name of the plain method, so "registerYieldCurve" is reported as
    // "registerYieldCurveFromWrapper".
    const std::string name = std::string(operation) + "FromWrapper";
    if (handle == nullptr) throw std::invalid_argument("MarketDataRegistry::" + name + " received null handler");
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    // The handle is a token to look up, not an address to read: it is converted to an integer type
    // and never dereferenced.
    const TypeRegistry::Handle token = reinterpret_cast<TypeRegistry::Handle>(handle);
    if (!TypeRegistry::instance().resolve(token, address, entry))
        throw std::runtime_error("MarketDataRegistry::" + name + ": the handle names no live object (stale or foreign)");
    // The comparison is exact, so a handle recorded under a class derived from T is refused too.
    // It must come before the static_cast below, because a void pointer carries no type that the
    // cast could check.
    if (entry.type == nullptr || *entry.type != typeid(T))
        throw std::invalid_argument("MarketDataRegistry::" + name + ": the handle is a " +
                                    (entry.name ? entry.name : "object of another class") + ", not a " + kind + " (" +
                                    TypeName<T>::value + ")");
    return boost::make_shared<T>(*static_cast<const T*>(address));
}

// The registration methods call this first, before wrapping and locking, so a null object throws
// while the registry is still unchanged.
template <class T>
void marketDataRegistryRequire(const boost::shared_ptr<T>& object, const char* operation, const char* what) {
    if (!object) throw std::invalid_argument(std::string("MarketDataRegistry::") + operation + " received null " + what);
}

// Shared by the lookups that throw on a missing id. The caller must hold the lock, since the map
// belongs to a live snapshot, and the message names the scenario only when the lookup was not on
// the base.
template <class T>
boost::shared_ptr<T> marketDataRegistryFind(const std::map<std::string, boost::shared_ptr<T>>& map,
                                            const std::string& id, const std::string& scenarioId, const char* kind) {
    const auto it = map.find(id);
    if (it == map.end()) {
        std::string message = std::string("MarketDataRegistry: missing ") + kind + " with id '" + id + "'";
        if (!scenarioId.empty()) message += " under scenario '" + scenarioId + "'";
        throw std::runtime_error(message);
    }
    // Records the object so that its address can later be resolved as a handle. This happens under
    // the shared lock, so several readers can be here at once. An entry holding a null pointer is
    // returned as null without being recorded.
    if (it->second) TypeRegistry::instance().registerObject<T>(it->second.get());
    return it->second;
}

// An empty value means "not given" and leaves an earlier link in place. Registering a surface
// again without curve ids therefore keeps the links it had.
void marketDataRegistrySetIfGiven(IdentifierMap& map, const std::string& id, const std::string& value) {
    if (!value.empty()) map[id] = value;
}

// What the shocks of one scenario read of a snapshot: the objects it names, the dependencies of the
// surfaces it names and the curves those name. Copying only these keeps an application's work under
// the lock independent of how many objects the registry holds.
template <class Map>
void marketDataRegistryCopyEntry(Map& to, const Map& from, const std::string& id) {
    // An unset id in a scenario or an empty link selects nothing, even if something were stored
    // under the empty id.
    if (id.empty()) return;
    const auto it = from.find(id);
    // insert does not overwrite, so an entry already in the target wins. applyScenarioGroup relies
    // on this when it fills in a local volatility from the base.
    if (it != from.end()) to.insert(*it);
}

// Works in three steps whose order matters: the objects the scenario names, then the links of its
// surfaces, then the curves at the far end of those links. The last step iterates over the links
// copied into w, so it finds nothing if it runs earlier. An id absent from the base is skipped
// silently and is left for the shocks to deal with.
MarketDataSnapshot marketDataRegistryWorkingSet(const Scenario& sc, const MarketDataSnapshot& base) {
    MarketDataSnapshot w;
    marketDataRegistryCopyEntry(w.yield_curves, base.yield_curves, sc.yield_curve_id);
    marketDataRegistryCopyEntry(w.fx_forward_curves, base.fx_forward_curves, sc.fx_forward_curve_id);
    marketDataRegistryCopyEntry(w.vol_surfaces, base.vol_surfaces, sc.vol_surface_id);
    marketDataRegistryCopyEntry(w.spread_curves, base.spread_curves, sc.spread_curve_id);
    marketDataRegistryCopyEntry(w.credit_curves, base.credit_curves, sc.credit_curve_id);
    marketDataRegistryCopyEntry(w.forward_curves, base.forward_curves, sc.forward_curve_id);
    marketDataRegistryCopyEntry(w.vol_surfaces_generic, base.vol_surfaces_generic, sc.vol_surface_generic_id);
    marketDataRegistryCopyEntry(w.localvols, base.localvols, sc.localvol_id);
    // The FX surface's id is also the key of its three link maps; the generic surface's id below
    // plays the same part for its two.
    const std::string& fx = sc.vol_surface_id;
    marketDataRegistryCopyEntry(w.spread_to_underlying_curve, base.spread_to_underlying_curve, sc.spread_curve_id);
    marketDataRegistryCopyEntry(w.vol_surface_to_fx_forward_curve, base.vol_surface_to_fx_forward_curve, fx);
    marketDataRegistryCopyEntry(w.vol_surface_to_domestic_curve, base.vol_surface_to_domestic_curve, fx);
    marketDataRegistryCopyEntry(w.vol_surface_to_foreign_curve, base.vol_surface_to_foreign_curve, fx);
    const std::string& gen = sc.vol_surface_generic_id;
    marketDataRegistryCopyEntry(w.vol_surface_generic_to_yield_curve, base.vol_surface_generic_to_yield_curve, gen);
    marketDataRegistryCopyEntry(w.vol_surface_generic_to_forward_curve, base.vol_surface_generic_to_forward_curve, gen);
    // For a surface S linked to forward curve F, the link S to F is already in w and this adds F
    // itself. If the scenario named F directly, the insert changes nothing.
    for (const auto& e : w.vol_surface_to_fx_forward_curve)
        marketDataRegistryCopyEntry(w.fx_forward_curves, base.fx_forward_curves, e.second);
    for (const auto& e : w.vol_surface_to_domestic_curve)
        marketDataRegistryCopyEntry(w.yield_curves, base.yield_curves, e.second);
    for (const auto& e : w.vol_surface_to_foreign_curve)
        marketDataRegistryCopyEntry(w.yield_curves, base.yield_curves, e.second);
    for (const auto& e : w.vol_surface_generic_to_yield_curve)
        marketDataRegistryCopyEntry(w.yield_curves, base.yield_curves, e.second);
    for (const auto& e : w.vol_surface_generic_to_forward_curve)
        marketDataRegistryCopyEntry(w.forward_curves, base.forward_curves, e.second);
    return w;
}

// Sets the snapshot's entries of the result's ids back to the base's (erasing those the base lacks);
// the objects they held are moved into `released`, to go after the caller's lock.
template <class Map, class ResultMap>
void marketDataRegistryRestoreMap(Map& to, const Map& base, const ResultMap& ids,
                                  std::vector<boost::shared_ptr<void>>& released) {
    for (const auto& entry : ids) {
        const auto it = to.find(entry.first);
        if (it == to.end()) continue;
        // The move leaves an empty pointer in the map for a moment; the lines below either
        // overwrite it or erase the entry, so no null stays behind.
        released.push_back(std::move(it->second));
        const auto b = base.find(entry.first);
        if (b != base.end()) it->second = b->second;
        else to.erase(it);
    }
}

// Undoes what overlay() did with the same result. The two must cover the same maps: a kind of
// object added to overlay() alone would keep its old shocked value when a scenario is applied
// again. Links need no restoring because overlay() does not write them.
void marketDataRegistryRestore(MarketDataSnapshot& s, const MarketDataSnapshot& base, const ScenarioResult& r,
                               std::vector<boost::shared_ptr<void>>& released) {
    marketDataRegistryRestoreMap(s.yield_curves, base.yield_curves, r.yield_curves, released);
    marketDataRegistryRestoreMap(s.fx_forward_curves, base.fx_forward_curves, r.fx_curves, released);
    marketDataRegistryRestoreMap(s.vol_surfaces, base.vol_surfaces, r.vol_surfaces, released);
    marketDataRegistryRestoreMap(s.spread_curves, base.spread_curves, r.spread_curves, released);
    marketDataRegistryRestoreMap(s.credit_curves, base.credit_curves, r.credit_curves, released);
    marketDataRegistryRestoreMap(s.forward_curves, base.forward_curves, r.forward_curves, released);
    marketDataRegistryRestoreMap(s.vol_surfaces_generic, base.vol_surfaces_generic, r.vol_surfaces_generic, released);
    marketDataRegistryRestoreMap(s.localvols, base.localvols, r.localvols, released);
}

} // namespace

// Returns a second shared pointer to the same object, whose deleter keeps the original alive and
// tidies the type registry at the end. The object itself is not copied.
template <class T>
boost::shared_ptr<T> MarketDataRegistry::hold(const boost::shared_ptr<T>& object) {
    // A pointer that already carries the hold comes back as it is. Without this, registering an
    // object obtained from a lookup would add another wrapper around it each time.
    if (!object || boost::get_deleter<MarketDataRegistryHold<T>>(object) != nullptr) return object;
    return boost::shared_ptr<T>(object.get(), MarketDataRegistryHold<T>{object});
}

// The reverse of hold(): gives the original pointer out of the deleter, or the argument itself
// when it was never wrapped, null included.
template <class T>
boost::shared_ptr<T> MarketDataRegistry::ownerOf(const boost::shared_ptr<T>& object) {
    const auto* hold = boost::get_deleter<MarketDataRegistryHold<T>>(object);
    return hold != nullptr && hold->held ? hold->held : object;
}

// The template bodies are in this source file, so other translation units can link only to the
// instantiations made here. The same goes for the hold() lines below.
#define KEZ_MARKET_DATA_REGISTRY_OWNER(T) \
    template boost::shared_ptr<T> MarketDataRegistry::ownerOf(const boost::shared_ptr<T>&);
KEZ_MARKET_DATA_REGISTRY_OWNER(YieldCurve)
KEZ_MARKET_DATA_REGISTRY_OWNER(FXForwardPointsCurve)
KEZ_MARKET_DATA_REGISTRY_OWNER(FXVolSurface)
KEZ_MARKET_DATA_REGISTRY_OWNER(BondSpreadCurve)
KEZ_MARKET_DATA_REGISTRY_OWNER(CreditCurve)
KEZ_MARKET_DATA_REGISTRY_OWNER(ForwardCurve)
KEZ_MARKET_DATA_REGISTRY_OWNER(VolSurface)
KEZ_MARKET_DATA_REGISTRY_OWNER(LocalVol)
#undef KEZ_MARKET_DATA_REGISTRY_OWNER

template boost::shared_ptr<YieldCurve> MarketDataRegistry::hold(const boost::shared_ptr<YieldCurve>&);
template boost::shared_ptr<FXForwardPointsCurve> MarketDataRegistry::hold(
    const boost::shared_ptr<FXForwardPointsCurve>&);
template boost::shared_ptr<FXVolSurface> MarketDataRegistry::hold(const boost::shared_ptr<FXVolSurface>&);
template boost::shared_ptr<BondSpreadCurve> MarketDataRegistry::hold(const boost::shared_ptr<BondSpreadCurve>&);
template boost::shared_ptr<CreditCurve> MarketDataRegistry::hold(const boost::shared_ptr<CreditCurve>&);
template boost::shared_ptr<ForwardCurve> MarketDataRegistry::hold(const boost::shared_ptr<ForwardCurve>&);
template boost::shared_ptr<VolSurface> MarketDataRegistry::hold(const boost::shared_ptr<VolSurface>&);
template boost::shared_ptr<LocalVol> MarketDataRegistry::hold(const boost::shared_ptr<LocalVol>&);

// ---- registration

void MarketDataRegistry::registerYieldCurve(const std::string& id, const boost::shared_ptr<YieldCurve>& curve) {
    marketDataRegistryRequire(curve, "registerYieldCurve", "curve");
    // Wrapping allocates, so it is done before the exclusive lock is taken. The other registration
    // methods keep the same order: check, wrap, lock, store.
    const auto held = hold(curve);
    WriteLock lock(m_mutex);
    // An id already in use is replaced. Only the base changes: snapshots of scenarios applied
    // earlier keep the object they had until those scenarios are applied again.
    m_base.yield_curves[id] = held;
    // Called in the same locked section as the change to m_base. applyUnderKey compares
    // m_baseVersion to decide whether a stored snapshot can be reused, so each new method that
    // writes m_base has to make this call too.
    baseChanged();
}
// The null check happens in the copy helper, before the shared-pointer overload is reached; that
// overload then does the storing. The other raw-pointer overloads work the same way.
void MarketDataRegistry::registerYieldCurve(const std::string& id, const YieldCurve* curve) {
    registerYieldCurve(id, marketDataRegistryCopy(curve, "registerYieldCurve", "curve"));
}
// The handle is resolved and its object copied before any registry lock is taken, so a bad handle
// throws with nothing stored.
void MarketDataRegistry::registerYieldCurveFromWrapper(const std::string& id, const void* handle) {
    registerYieldCurve(id, marketDataRegistryFromHandle<YieldCurve>(handle, "registerYieldCurve", "yield curve"));
}

void MarketDataRegistry::registerFXForwardCurve(const std::string& id,
                                                const boost::shared_ptr<FXForwardPointsCurve>& curve) {
    marketDataRegistryRequire(curve, "registerFXForwardCurve", "curve");
    const auto held = hold(curve);
    WriteLock lock(m_mutex);
    m_base.fx_forward_curves[id] = held;
    baseChanged();
}
void MarketDataRegistry::registerFXForwardCurve(const std::string& id, const FXForwardPointsCurve* curve) {
    registerFXForwardCurve(id, marketDataRegistryCopy(curve, "registerFXForwardCurve", "curve"));
}
void MarketDataRegistry::registerFXForwardCurveFromWrapper(const std::string& id, const void* handle) {
    registerFXForwardCurve(
        id, marketDataRegistryFromHandle<FXForwardPointsCurve>(handle, "registerFXForwardCurve", "fx forward curve"));
}

void MarketDataRegistry::registerVolSurface(const std::string& id, const boost::shared_ptr<FXVolSurface>& surface,
                                            const std::string& fxForwardCurveId, const std::string& domesticCurveId,
                                            const std::string& foreignCurveId) {
    marketDataRegistryRequire(surface, "registerVolSurface", "surface");
    const auto held = hold(surface);
    WriteLock lock(m_mutex);
    m_base.vol_surfaces[id] = held;
    baseChanged();
    // The links are written under the same lock as the surface, so a reader does not see the new
    // surface without the links given with it. The ids are not checked against the curve maps,
    // which lets a surface be registered before its curves.
    marketDataRegistrySetIfGiven(m_base.vol_surface_to_fx_forward_curve, id, fxForwardCurveId);
    marketDataRegistrySetIfGiven(m_base.vol_surface_to_domestic_curve, id, domesticCurveId);
    marketDataRegistrySetIfGiven(m_base.vol_surface_to_foreign_curve, id, foreignCurveId);
}
void MarketDataRegistry::registerVolSurface(const std::string& id, const FXVolSurface* surface,
                                            const std::string& fxForwardCurveId, const std::string& domesticCurveId,
                                            const std::string& foreignCurveId) {
    registerVolSurface(id, marketDataRegistryCopy(surface, "registerVolSurface", "surface"), fxForwardCurveId,
                       domesticCurveId, foreignCurveId);
}
void MarketDataRegistry::registerVolSurfaceFromWrapper(const std::string& id, const void* handle,
                                                       const std::string& fxForwardCurveId,
                                                       const std::string& domesticCurveId,
                                                       const std::string& foreignCurveId) {
    registerVolSurface(id, marketDataRegistryFromHandle<FXVolSurface>(handle, "registerVolSurface", "vol surface"),
                       fxForwardCurveId, domesticCurveId, foreignCurveId);
}

void MarketDataRegistry::registerSpreadCurve(const std::string& id, const boost::shared_ptr<BondSpreadCurve>& curve,
                                             const std::string& underlyingCurveId) {
    marketDataRegistryRequire(curve, "registerSpreadCurve", "curve");
    const auto held = hold(curve);
    WriteLock lock(m_mutex);
    m_base.spread_curves[id] = held;
    baseChanged();
    // The underlying curve is kept as an id, not as a pointer, so registering that curve again
    // needs no change to this link.
    marketDataRegistrySetIfGiven(m_base.spread_to_underlying_curve, id, underlyingCurveId);
}
void MarketDataRegistry::registerSpreadCurve(const std::string& id, const BondSpreadCurve* curve,
                                             const std::string& underlyingCurveId) {
    registerSpreadCurve(id, marketDataRegistryCopy(curve, "registerSpreadCurve", "curve"), underlyingCurveId);
}
void MarketDataRegistry::registerSpreadCurveFromWrapper(const std::string& id, const void* handle,
                                                        const std::string& underlyingCurveId) {
    registerSpreadCurve(id, marketDataRegistryFromHandle<BondSpreadCurve>(handle, "registerSpreadCurve", "spread curve"),
                        underlyingCurveId);
}

void MarketDataRegistry::registerCreditCurve(const std::string& id, const boost::shared_ptr<CreditCurve>& curve) {
    marketDataRegistryRequire(curve, "registerCreditCurve", "curve");
    const auto held = hold(curve);
    WriteLock lock(m_mutex);
    m_base.credit_curves[id] = held;
    baseChanged();
}
void MarketDataRegistry::registerCreditCurve(const std::string& id, const CreditCurve* curve) {
    registerCreditCurve(id, marketDataRegistryCopy(curve, "registerCreditCurve", "curve"));
}
void MarketDataRegistry::registerCreditCurveFromWrapper(const std::string& id, const void* handle) {
    registerCreditCurve(id, marketDataRegistryFromHandle<CreditCurve>(handle, "registerCreditCurve", "credit curve"));
}

void MarketDataRegistry::registerForwardCurve(const std::string& id, const boost::shared_ptr<ForwardCurve>& curve) {
    marketDataRegistryRequire(curve, "registerForwardCurve", "curve");
    const auto held = hold(curve);
    WriteLock lock(m_mutex);
    m_base.forward_curves[id] = held;
    baseChanged();
}
void MarketDataRegistry::registerForwardCurve(const std::string& id, const ForwardCurve* curve) {
    registerForwardCurve(id, marketDataRegistryCopy(curve, "registerForwardCurve", "curve"));
}
void MarketDataRegistry::registerForwardCurveFromWrapper(const std::string& id, const void* handle) {
    registerForwardCurve(id,
                         marketDataRegistryFromHandle<ForwardCurve>(handle, "registerForwardCurve", "forward curve"));
}

void MarketDataRegistry::registerVolSurfaceGeneric(const std::string& id, const boost::shared_ptr<VolSurface>& surface,
                                                   const std::string& yieldCurveId,
                                                   const std::string& forwardCurveId) {
    marketDataRegistryRequire(surface, "registerVolSurfaceGeneric", "surface");
    const auto held = hold(surface);
    WriteLock lock(m_mutex);
    m_base.vol_surfaces_generic[id] = held;
    baseChanged();
    // Links of generic surfaces have maps of their own, so an FX surface and a generic surface may
    // share an id without sharing links.
    marketDataRegistrySetIfGiven(m_base.vol_surface_generic_to_yield_curve, id, yieldCurveId);
    marketDataRegistrySetIfGiven(m_base.vol_surface_generic_to_forward_curve, id, forwardCurveId);
}
void MarketDataRegistry::registerVolSurfaceGeneric(const std::string& id, const VolSurface* surface,
                                                   const std::string& yieldCurveId,
                                                   const std::string& forwardCurveId) {
    registerVolSurfaceGeneric(id, marketDataRegistryCopy(surface, "registerVolSurfaceGeneric", "surface"),
                              yieldCurveId, forwardCurveId);
}
void MarketDataRegistry::registerVolSurfaceGenericFromWrapper(const std::string& id, const void* handle,
                                                              const std::string& yieldCurveId,
                                                              const std::string& forwardCurveId) {
    registerVolSurfaceGeneric(
        id, marketDataRegistryFromHandle<VolSurface>(handle, "registerVolSurfaceGeneric", "generic vol surface"),
        yieldCurveId, forwardCurveId);
}

void MarketDataRegistry::registerLocalVol(const std::string& id, const boost::shared_ptr<LocalVol>& localVol) {
    marketDataRegistryRequire(localVol, "registerLocalVol", "localvol");
    const auto held = hold(localVol);
    WriteLock lock(m_mutex);
    m_base.localvols[id] = held;
    baseChanged();
}
void MarketDataRegistry::registerLocalVol(const std::string& id, const LocalVol* localVol) {
    registerLocalVol(id, marketDataRegistryCopy(localVol, "registerLocalVol", "localvol"));
}
void MarketDataRegistry::registerLocalVolFromWrapper(const std::string& id, const void* handle) {
    registerLocalVol(id, marketDataRegistryFromHandle<LocalVol>(handle, "registerLocalVol", "localvol"));
}

// ---- lookups

const MarketDataSnapshot& MarketDataRegistry::selectSnapshot(const std::string& scenarioId) const {
    // The caller must hold m_mutex for as long as it uses the returned reference, because it
    // points into m_base or m_snapshots and a writer may replace or erase the entry. An unknown
    // scenario id throws and does not fall back to the base.
    if (scenarioId.empty()) return m_base;
    const auto it = m_snapshots.find(scenarioId);
    if (it == m_snapshots.end())
        throw std::runtime_error("MarketDataRegistry: scenario '" + scenarioId + "' not found");
    return it->second;
}

// The pointer is copied while the lock is held, so the caller's object stays alive even if the
// entry is replaced or its scenario removed right afterwards. The lookups below follow the same
// pattern.
boost::shared_ptr<YieldCurve> MarketDataRegistry::getYieldCurve(const std::string& id,
                                                                const std::string& scenarioId) const {
    ReadLock lock(m_mutex);
    return marketDataRegistryFind(selectSnapshot(scenarioId).yield_curves, id, scenarioId, "yield curve");
}
boost::shared_ptr<FXForwardPointsCurve> MarketDataRegistry::getFXForwardCurve(const std::string& id,
                                                                              const std::string& scenarioId) const {
    ReadLock lock(m_mutex);
    return marketDataRegistryFind(selectSnapshot(scenarioId).fx_forward_curves, id, scenarioId, "fx forward curve");
}
boost::shared_ptr<FXVolSurface> MarketDataRegistry::getVolSurface(const std::string& id,
                                                                  const std::string& scenarioId) const {
    ReadLock lock(m_mutex);
    return marketDataRegistryFind(selectSnapshot(scenarioId).vol_surfaces, id, scenarioId, "vol surface");
}
boost::shared_ptr<BondSpreadCurve> MarketDataRegistry::getSpreadCurve(const std::string& id,
                                                                      const std::string& scenarioId) const {
    ReadLock lock(m_mutex);
    return marketDataRegistryFind(selectSnapshot(scenarioId).spread_curves, id, scenarioId, "spread curve");
}
boost::shared_ptr<CreditCurve> MarketDataRegistry::getCreditCurve(const std::string& id,
                                                                  const std::string& scenarioId) const {
    ReadLock lock(m_mutex);
    return marketDataRegistryFind(selectSnapshot(scenarioId).credit_curves, id, scenarioId, "credit curve");
}
boost::shared_ptr<ForwardCurve> MarketDataRegistry::getForwardCurve(const std::string& id,
                                                                    const std::string& scenarioId) const {
    ReadLock lock(m_mutex);
    return marketDataRegistryFind(selectSnapshot(scenarioId).forward_curves, id, scenarioId, "forward curve");
}
// Unlike the other lookups, a missing surface gives an empty pointer instead of an exception, so
// callers must test the result. An unknown scenario id still throws, from selectSnapshot.
boost::shared_ptr<VolSurface> MarketDataRegistry::getVolSurfaceGeneric(const std::string& id,
                                                                       const std::string& scenarioId) const {
    ReadLock lock(m_mutex);
    const VolSurfaceMap& map = selectSnapshot(scenarioId).vol_surfaces_generic;
    const auto it = map.find(id);
    if (it == map.end() || !it->second) return {};
    TypeRegistry::instance().registerObject<VolSurface>(it->second.get());
    return it->second;
}
boost::shared_ptr<LocalVol> MarketDataRegistry::getLocalVol(const std::string& id,
                                                            const std::string& scenarioId) const {
    ReadLock lock(m_mutex);
    return marketDataRegistryFind(selectSnapshot(scenarioId).localvols, id, scenarioId, "localvol");
}

// ---- snapshots and housekeeping

MarketDataSnapshot MarketDataRegistry::getSnapshot(const std::string& scenarioId) const {
    ReadLock lock(m_mutex);
    // The maps are copied under the lock but the objects in them are shared. Later registrations
    // do not change the copy, and its objects are not recorded in the type registry as a single
    // lookup would do.
    return selectSnapshot(scenarioId);
}

MarketDataSnapshot MarketDataRegistry::getBaseSnapshot() const {
    ReadLock lock(m_mutex);
    return m_base;
}

// Tells whether a snapshot is stored, not whether a definition exists. A scenario whose last
// direct application was invalid has a result but no snapshot, so it counts as absent here.
bool MarketDataRegistry::hasScenario(const std::string& scenarioId) const {
    ReadLock lock(m_mutex);
    return m_snapshots.count(scenarioId) != 0;
}

// Drops the snapshot, the result and the version mark together; an unknown id does nothing. The
// definition stays, so the scenario can be applied again.
void MarketDataRegistry::removeScenario(const std::string& scenarioId) {
    MarketDataSnapshot released;
    ScenarioResult releasedResult;
    {
        WriteLock lock(m_mutex);
        const auto s = m_snapshots.find(scenarioId);
        if (s != m_snapshots.end()) {
            // Moving the state out first means that the erase destroys only an emptied shell while
            // the lock is held.
            released = std::move(s->second);
            m_snapshots.erase(s);
        }
        const auto r = m_results.find(scenarioId);
        if (r != m_results.end()) {
            releasedResult = std::move(r->second);
            m_results.erase(r);
        }
        m_snapshotBaseVersion.erase(scenarioId);
    }
    // Objects that only this entry kept go here, outside the lock.
}

// Swaps the stored states into locals, so the time under the lock does not depend on how many
// objects are freed. Scenario definitions are kept.
void MarketDataRegistry::clearScenarios() {
    std::map<std::string, MarketDataSnapshot> snapshots;
    std::map<std::string, ScenarioResult> results;
    WriteLock lock(m_mutex);
    snapshots.swap(m_snapshots);
    results.swap(m_results);
    m_snapshotBaseVersion.clear();
    lock.unlock();
}

// Empties the base with its links as well as its objects. Stored scenario snapshots keep their own
// pointers and remain readable.
void MarketDataRegistry::clearBaseSnapshot() {
    MarketDataSnapshot empty;
    WriteLock lock(m_mutex);
    std::swap(empty, m_base);
    baseChanged();
    lock.unlock();
}

// Writes the link into the base and into each stored snapshot, so existing scenarios follow the
// new link without being applied again. Their curves are not recomputed. An empty id is stored as
// given, unlike in registerSpreadCurve, where it leaves the old link alone.
void MarketDataRegistry::setSpreadUnderlyingCurve(const std::string& spreadCurveId,
                                                  const std::string& underlyingCurveId) {
    WriteLock lock(m_mutex);
    baseChanged();
    m_base.spread_to_underlying_curve[spreadCurveId] = underlyingCurveId;
    for (auto& entry : m_snapshots) entry.second.spread_to_underlying_curve[spreadCurveId] = underlyingCurveId;
}

// Sets all three links at once, so an empty argument replaces a link instead of keeping it. To
// change one link, pass the current values of the other two.
void MarketDataRegistry::setVolSurfaceDependencies(const std::string& volSurfaceId,
                                                   const std::string& fxForwardCurveId,
                                                   const std::string& domesticCurveId,
                                                   const std::string& foreignCurveId) {
    WriteLock lock(m_mutex);
    auto write = [&](MarketDataSnapshot& s) {
        s.vol_surface_to_fx_forward_curve[volSurfaceId] = fxForwardCurveId;
        s.vol_surface_to_domestic_curve[volSurfaceId] = domesticCurveId;
        s.vol_surface_to_foreign_curve[volSurfaceId] = foreignCurveId;
    };
    baseChanged();
    write(m_base);
    // Stored snapshots must get the same links as the base, because applyUnderKey treats a
    // snapshot as the base with only a result's objects laid over it.
    for (auto& entry : m_snapshots) write(entry.second);
}

// ---- definitions and applications

void MarketDataRegistry::registerScenarioDefinition(const Scenario& scenario) {
    if (scenario.scenario_id.empty())
        throw std::invalid_argument(
            "MarketDataRegistry::registerScenarioDefinition requires scenario.scenario_id to be set");
    WriteLock lock(m_mutex);
    // Replaces an earlier definition of the same id but applies nothing: a snapshot or result
    // stored under that id stays as it was until the next application.
    m_definitions[scenario.scenario_id] = scenario;
}

// Returns false and leaves the output argument untouched when the id has no definition.
bool MarketDataRegistry::getScenarioDefinition(const std::string& scenarioId, Scenario& definition) const {
    ReadLock lock(m_mutex);
    const auto it = m_definitions.find(scenarioId);
    if (it == m_definitions.end()) return false;
    definition = it->second;
    return true;
}

bool MarketDataRegistry::hasScenarioDefinition(const std::string& scenarioId) const {
    ReadLock lock(m_mutex);
    return m_definitions.count(scenarioId) != 0;
}

// True means that a result is stored, not that the shocks succeeded: applyUnderKey also stores
// invalid results, so check is_valid.
bool MarketDataRegistry::getScenarioResult(const std::string& key, ScenarioResult& result) const {
    ReadLock lock(m_mutex);
    const auto it = m_results.find(key);
    if (it == m_results.end()) return false;
    result = it->second;
    return true;
}

// Objects in the result replace those of the same id, and other entries and the links stay as they
// are. Laying two results over one snapshot therefore leaves the later one's object where both
// have the same id.
void MarketDataRegistry::overlay(MarketDataSnapshot& s, const ScenarioResult& r) {
    for (const auto& e : r.yield_curves) s.yield_curves[e.first] = e.second;
    for (const auto& e : r.fx_curves) s.fx_forward_curves[e.first] = e.second;
    for (const auto& e : r.vol_surfaces) s.vol_surfaces[e.first] = e.second;
    for (const auto& e : r.spread_curves) s.spread_curves[e.first] = e.second;
    for (const auto& e : r.credit_curves) s.credit_curves[e.first] = e.second;
    for (const auto& e : r.forward_curves) s.forward_curves[e.first] = e.second;
    for (const auto& e : r.vol_surfaces_generic) s.vol_surfaces_generic[e.first] = e.second;
    for (const auto& e : r.localvols) s.localvols[e.first] = e.second;
}

ScenarioResult MarketDataRegistry::applyScenario(const Scenario& scenario) {
    if (scenario.scenario_id.empty())
        throw std::invalid_argument("MarketDataRegistry::applyScenario requires scenario.scenario_id to be set");
    return applyUnderKey(scenario.scenario_id, scenario);
}

// The key names the stored state and need not equal scenario.scenario_id, so one scenario can be
// kept under several keys.
ScenarioResult MarketDataRegistry::applyScenario(const std::string& key, const Scenario& scenario) {
    if (key.empty()) throw std::invalid_argument("MarketDataRegistry::applyScenario received empty scenario_id");
    return applyUnderKey(key, scenario);
}

// Runs in two locked sections with the shocks between them. The base may change in that gap: the
// shocked objects then come from the earlier base, while the rest of the stored snapshot comes
// from the current one.
ScenarioResult MarketDataRegistry::applyUnderKey(const std::string& key, const Scenario& scenario) {
    MarketDataSnapshot working;
    {
        ReadLock lock(m_mutex);
        working = marketDataRegistryWorkingSet(scenario, m_base);
    }
    // Only the local working copy is used here, so readers and writers can go on meanwhile. If
    // this throws, nothing has been stored and the previous state of the key is intact.
    ScenarioResult result = applyScenarioShocks(scenario, working);
    // Declared before the lock, so that what a replaced entry held goes after the lock is let go.
    MarketDataSnapshot released;
    MarketDataSnapshot stored;
    ScenarioResult releasedResult;
    std::vector<boost::shared_ptr<void>> replaced;
    WriteLock lock(m_mutex);
    if (!result.is_valid) {
        // A failed application keeps its result, so the reason can be read later, but the key's
        // snapshot is removed: lookups under it then throw instead of serving objects of an
        // earlier success. The failure is returned, not thrown.
        m_results[key] = result;
        const auto it = m_snapshots.find(key);
        if (it != m_snapshots.end()) {
            released = std::move(it->second);
            m_snapshots.erase(it);
        }
        // Without a version mark the next application of this key takes the full-copy branch
        // below.
        m_snapshotBaseVersion.erase(key);
        return result;
    }
    // The stored state is the base as it is now, so that a registration made while the shocks ran is
    // not lost from the scenario's view of the other objects.
    const auto snapshot = m_snapshots.find(key);
    const auto version = m_snapshotBaseVersion.find(key);
    const auto previous = m_results.find(key);
    // Reuse needs all three: a stored snapshot, a version mark equal to the current base version,
    // and the previous result to undo. With a mark of 7 and a base version of 8 the snapshot was
    // built on an older base, so a full copy is made.
    if (snapshot != m_snapshots.end() && version != m_snapshotBaseVersion.end() && version->second == m_baseVersion &&
        previous != m_results.end()) {
        // The snapshot is the same base overlaid with the previous result: put the base's entries
        // back where that result had its own, keeping what they held until the lock is let go.
        marketDataRegistryRestore(snapshot->second, m_base, previous->second, replaced);
        overlay(snapshot->second, result);
    } else {
        stored = m_base;
        overlay(stored, result);
        // After the swap, stored holds the key's former snapshot, or an empty one for a new key,
        // and releases it after the lock.
        std::swap(m_snapshots[key], stored);
    }
    // Must be set in the same locked section that built the snapshot, so that the mark names the
    // base it really rests on.
    m_snapshotBaseVersion[key] = m_baseVersion;
    if (previous != m_results.end()) {
        // The old result still shares its shocked objects; moving it out keeps their destruction
        // outside the lock as well.
        releasedResult = std::move(previous->second);
        previous->second = result;
    } else {
        m_results[key] = result;
    }
    return result;
}

// Builds a group with no name or description and passes it on; the checks are made in the overload
// below.
ScenarioGroupResult MarketDataRegistry::applyScenarioGroup(const std::string& groupId,
                                                           const std::vector<std::string>& scenarioIds,
                                                           ScenarioGroupApplyMode mode) {
    ScenarioGroup group;
    group.group_id = groupId;
    group.scenario_ids = scenarioIds;
    group.apply_mode = mode;
    return applyScenarioGroup(group);
}

// Applies the listed scenarios either each from the base (PARALLEL) or one after another on a
// running state. An empty group id or an empty list throws, while failures during the application
// are reported through is_valid and error_message. Scenarios finished before a failure are still
// stored.
ScenarioGroupResult MarketDataRegistry::applyScenarioGroup(const ScenarioGroup& group) {
    if (group.group_id.empty())
        throw std::invalid_argument("MarketDataRegistry::applyScenarioGroup requires group.group_id to be set");
    if (group.scenario_ids.empty())
        throw std::invalid_argument("MarketDataRegistry::applyScenarioGroup requires at least one scenario_id");

    ScenarioGroupResult out;
    out.group_id = group.group_id;
    out.group_name = group.group_name;
    out.description = group.description;

    // What the group reads, taken under the shared lock; the shocks then run without it, and what
    // the group stores is written under the exclusive lock at the end, in the order it was made.
    MarketDataSnapshot base;
    std::map<std::string, Scenario> definitions;
    std::map<std::string, MarketDataSnapshot> storedSnapshots;
    std::map<std::string, ScenarioResult> storedResults;
    {
        ReadLock lock(m_mutex);
        // The whole base is copied, not a working set, because each stored snapshot must be
        // complete. The copy shares its objects and stays fixed for the rest of the call.
        base = m_base;
        for (const std::string& id : group.scenario_ids) {
            const auto d = m_definitions.find(id);
            if (d != m_definitions.end()) {
                // A definition takes precedence over a stored state, so a defined scenario is
                // computed afresh even if it was applied before.
                definitions[id] = d->second;
                continue;
            }
            const auto s = m_snapshots.find(id);
            // These are used only in the sequential mode, for ids without a definition, and only
            // when both the snapshot and the result were found.
            if (s != m_snapshots.end()) storedSnapshots[id] = s->second;
            const auto r = m_results.find(id);
            if (r != m_results.end()) storedResults[id] = r->second;
        }
    }

    // One pending store into m_snapshots and m_results. The entry for the group itself has no
    // result, since it combines several.
    struct Write {
        std::string key;
        bool hasSnapshot;
        MarketDataSnapshot snapshot;
        bool hasResult;
        ScenarioResult result;
    };
    std::vector<Write> writes;
    // at() throws for an unknown id, so both callers check definitions first.
    auto definitionOf = [&](const std::string& id) {
        Scenario d = definitions.at(id);
        if (d.scenario_id.empty()) d.scenario_id = id;
        return d;
    };
    // The base plus one result alone, without the other scenarios of the group.
    auto overlaid = [&](const ScenarioResult& r) {
        MarketDataSnapshot s = base;
        overlay(s, r);
        return s;
    };
    bool storeGroupState = true;
    try {
        if (group.apply_mode == PARALLEL) {
            // Starts from the base and collects each result. As each scenario is computed from the
            // base, effects on the same object do not add up: if two scenarios shift one curve by
            // 10 and by 20 basis points, the combined state holds the curve shifted by 20, not 30.
            MarketDataSnapshot combined = base;
            bool stopped = false;
            for (const std::string& id : group.scenario_ids) {
                if (!definitions.count(id)) {
                    stopped = true;
                    storeGroupState = false;
                    // This mode requires a definition for each id; a state stored by an earlier
                    // application is not used in its place.
                    throw std::runtime_error("Scenario definition not found: " + id);
                }
                const Scenario d = definitionOf(id);
                ScenarioResult r = applyScenarioShocks(d, marketDataRegistryWorkingSet(d, base));
                if (!r.is_valid) {
                    out.is_valid = false;
                    out.error_message = "Failed to apply scenario '" + id + "': " + r.error_message;
                    // Leaves the loop without an exception, so the group state is still built and
                    // queued below, from the scenarios before the failed one.
                    break;
                }
                writes.push_back({id, true, overlaid(r), true, r});
                overlay(combined, r);
                out.applied_scenario_ids.push_back(id);
                out.scenario_results[id] = r;
            }
            (void)stopped;
            // Copied for the caller first, because the next line moves the snapshot away.
            out.final_snapshot = combined;
            writes.push_back({group.group_id, true, std::move(combined), false, {}});
        } else {
            // The state that each scenario reads and then adds to, so the order of the ids
            // matters: shifts of 10 and then 20 basis points on one curve are applied one on top
            // of the other, where the parallel mode would keep only the second.
            MarketDataSnapshot running = base;
            for (const std::string& id : group.scenario_ids) {
                if (definitions.count(id)) {
                    const Scenario d = definitionOf(id);
                    // The running state, with the base's local volatility where the state lacks one.
                    MarketDataSnapshot working = marketDataRegistryWorkingSet(d, running);
                    // Does nothing when the running state already supplied this local volatility,
                    // so an earlier shock to it is not lost.
                    marketDataRegistryCopyEntry(working.localvols, base.localvols, d.localvol_id);
                    ScenarioResult r = applyScenarioShocks(d, working);
                    if (!r.is_valid) {
                        out.is_valid = false;
                        out.error_message = "Failed to apply scenario '" + id + "': " + r.error_message;
                        break;
                    }
                    overlay(running, r);
                    // Under the scenario's own id goes the base with this result only. The result
                    // was computed from the running state, though, so an object already shocked by
                    // an earlier scenario enters it in that shocked form.
                    writes.push_back({id, true, overlaid(r), true, r});
                    out.applied_scenario_ids.push_back(id);
                    out.scenario_results[id] = r;
                    // The cumulative state after this step has its own key. For group G with
                    // scenarios A and B, the keys written are A, G_A, B, G_B and at last G; G_B
                    // holds the results of both, B only its own.
                    writes.push_back({group.group_id + "_" + id, true, running, true, r});
                } else {
                    const auto s = storedSnapshots.find(id);
                    const auto r = storedResults.find(id);
                    if (s == storedSnapshots.end() || r == storedResults.end()) {
                        storeGroupState = false;
                        throw std::runtime_error("Scenario definition not found: " + id);
                    }
                    // The stored snapshot replaces the running state and is not merged into it.
                    // With A defined, S only stored and C defined, C starts from S's snapshot, and
                    // what A did is no longer in it. Nothing is queued for S, as it is stored
                    // already.
                    running = s->second;
                    out.applied_scenario_ids.push_back(id);
                    out.scenario_results[id] = r->second;
                }
            }
            out.final_snapshot = running;
            writes.push_back({group.group_id, true, std::move(running), false, {}});
        }
    } catch (const std::exception& e) {
        // After an exception from the loops, final_snapshot has not been filled and no entry for
        // the group id has been queued. The entries queued for earlier scenarios are still written
        // below.
        out.is_valid = false;
        out.error_message = e.what();
        storeGroupState = false;
    } catch (...) {
        out.is_valid = false;
        out.error_message = "MarketDataRegistry::applyScenarioGroup: unknown exception";
        storeGroupState = false;
    }
    (void)storeGroupState;

    // Declared before the lock and filled with the replaced snapshots, so their objects go after
    // unlock().
    std::vector<MarketDataSnapshot> released;
    WriteLock lock(m_mutex);
    // Order matters when a key occurs twice, for instance when an id is listed twice in the group:
    // the later write stays.
    for (Write& w : writes) {
        // The group worked on its own copy of the base, which may be out of date by now. Erasing
        // the mark makes the next applyUnderKey for this key build its snapshot anew instead of
        // restoring into this one.
        m_snapshotBaseVersion.erase(w.key);
        if (w.hasSnapshot) {
            // For a new key, operator[] creates an empty snapshot, which is moved out harmlessly
            // before the real one is put in.
            released.push_back(std::move(m_snapshots[w.key]));
            m_snapshots[w.key] = std::move(w.snapshot);
        }
        // The group's own key has no result to write, so a result already stored under that key is
        // left as it is.
        if (w.hasResult) m_results[w.key] = std::move(w.result);
    }
    lock.unlock();
    return out;
}

} // namespace scenario
} // namespace kez
