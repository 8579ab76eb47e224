#pragma once

// The Python face of the market-data registry and of its records.
//
// Objects go in as the kind's shared-pointer object, as the kind's Python-facing object, or as a
// handle (the FromWrapper forms); in every form the registry shares the caller's object (a handle of
// an object that no Python-facing keeper holds is copied). Lookups hand out shared-pointer objects,
// so that what Python holds keeps its object alive however the registry changes afterwards.

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/marketdata/ScenarioRecords.hpp"

#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "bonds/MBondCurves.hpp"
#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"
#include "fxvol/MFXVolSurface.hpp"
#include "vol/MForwardCurves.hpp"
#include "vol/MLocalVol.hpp"
#include "vol/MVolSurface.hpp"

namespace kez {

namespace scenario {
class MarketDataRegistry;
}

#ifndef SWIG
// A live handle of another class than the method takes; Python sees a TypeError.
class ScenarioHandleKindError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};
#endif

// One object map of a snapshot or result (identifier to shared object), seen from Python. A map
// taken from a record is a view on the record's own map: changes made through it change the record.
// A map made in Python is a free-standing map of its own, to assign to a record's attribute.
template <class T, class W>
class ScenarioObjectMap {
public:
#ifndef SWIG
    using Map = std::map<std::string, boost::shared_ptr<T>>;
    explicit ScenarioObjectMap(Map* map) : m_map(map) {}
    Map& map() const { return *m_map; }
#endif
    ScenarioObjectMap() : m_own(new std::map<std::string, boost::shared_ptr<T>>), m_map(m_own.get()) {}

    std::size_t size() const { return m_map->size(); }
    bool has(const std::string& id) const { return m_map->count(id) != 0; }
    // The shared-pointer object under the id (an empty one when the entry holds nothing);
    // KeyError in Python (as the map's [] gives) for an absent id.
    W* get(const std::string& id) const {
        const auto it = m_map->find(id);
        if (it == m_map->end()) throw bindinghelpers::KeyNotFound(id);
        return new W(it->second);
    }
    // An empty shared-pointer object is refused: a map entry always names an object.
    void set(const std::string& id, const W& object) {
        if (!object.get()) throw std::invalid_argument("cannot store an empty shared pointer under '" + id + "'");
        (*m_map)[id] = object.get();
    }
    bool erase(const std::string& id) { return m_map->erase(id) != 0; }
    void clear() { m_map->clear(); }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        out.reserve(m_map->size());
        for (const auto& entry : *m_map) out.push_back(entry.first);
        return out;
    }

private:
    boost::shared_ptr<std::map<std::string, boost::shared_ptr<T>>> m_own;
    std::map<std::string, boost::shared_ptr<T>>* m_map;
};

// The Python class MarketDataRegistry: the registry held through a shared pointer.
class MMarketDataRegistry {
public:
    MMarketDataRegistry();

    // ---- registration: the shared-pointer object, the Python-facing object, or a handle
    void registerYieldCurve(const std::string& id, const YieldCurveSharedPtr& curve);
    void registerYieldCurve(const std::string& id, MYieldCurve* curve);
    void registerYieldCurveFromWrapper(const std::string& id, void* handle);
    void registerFXForwardCurve(const std::string& id, const FXForwardPointsCurveSharedPtr& curve);
    void registerFXForwardCurve(const std::string& id, MFXForwardPointsCurve* curve);
    void registerFXForwardCurveFromWrapper(const std::string& id, void* handle);
    void registerVolSurface(const std::string& id, const FXVolSurfaceSharedPtr& surface,
                            const std::string& fxForwardCurveId = "", const std::string& domesticCurveId = "",
                            const std::string& foreignCurveId = "");
    void registerVolSurface(const std::string& id, MFXVolSurface* surface, const std::string& fxForwardCurveId = "",
                            const std::string& domesticCurveId = "", const std::string& foreignCurveId = "");
    void registerVolSurfaceFromWrapper(const std::string& id, void* handle, const std::string& fxForwardCurveId = "",
                                       const std::string& domesticCurveId = "",
                                       const std::string& foreignCurveId = "");
    void registerSpreadCurve(const std::string& id, const BondSpreadCurveSharedPtr& curve,
                             const std::string& underlyingCurveId = "");
    void registerSpreadCurve(const std::string& id, MBondSpreadCurve* curve, const std::string& underlyingCurveId = "");
    void registerSpreadCurveFromWrapper(const std::string& id, void* handle, const std::string& underlyingCurveId = "");
    void registerCreditCurve(const std::string& id, const CreditCurveSharedPtr& curve);
    void registerCreditCurve(const std::string& id, MCreditCurve* curve);
    void registerCreditCurveFromWrapper(const std::string& id, void* handle);
    void registerForwardCurve(const std::string& id, const ForwardCurveSharedPtr& curve);
    void registerForwardCurve(const std::string& id, MForwardCurve* curve);
    void registerForwardCurveFromWrapper(const std::string& id, void* handle);
    void registerVolSurfaceGeneric(const std::string& id, const VolSurfaceSharedPtr& surface,
                                   const std::string& yieldCurveId = "", const std::string& forwardCurveId = "");
    void registerVolSurfaceGeneric(const std::string& id, MVolSurface* surface, const std::string& yieldCurveId = "",
                                   const std::string& forwardCurveId = "");
    void registerVolSurfaceGenericFromWrapper(const std::string& id, void* handle,
                                              const std::string& yieldCurveId = "",
                                              const std::string& forwardCurveId = "");
    void registerLocalVol(const std::string& id, const LocalVolSharedPtr& localVol);
    void registerLocalVol(const std::string& id, MLocalVol* localVol);
    void registerLocalVolFromWrapper(const std::string& id, void* handle);

    // ---- lookups: new shared-pointer objects (getVolSurfaceGeneric: None for an absent id)
    YieldCurveSharedPtr* getYieldCurve(const std::string& id, const std::string& scenarioId = "");
    FXForwardPointsCurveSharedPtr* getFXForwardCurve(const std::string& id, const std::string& scenarioId = "");
    FXVolSurfaceSharedPtr* getVolSurface(const std::string& id, const std::string& scenarioId = "");
    BondSpreadCurveSharedPtr* getSpreadCurve(const std::string& id, const std::string& scenarioId = "");
    CreditCurveSharedPtr* getCreditCurve(const std::string& id, const std::string& scenarioId = "");
    ForwardCurveSharedPtr* getForwardCurve(const std::string& id, const std::string& scenarioId = "");
    VolSurfaceSharedPtr* getVolSurfaceGeneric(const std::string& id, const std::string& scenarioId = "");
    LocalVolSharedPtr* getLocalVol(const std::string& id, const std::string& scenarioId = "");

    // ---- snapshots (copies that share the objects) and housekeeping
    scenario::MarketDataSnapshot getSnapshot(const std::string& scenarioId = "");
    scenario::MarketDataSnapshot getBaseSnapshot();
    bool hasScenario(const std::string& scenarioId);
    void removeScenario(const std::string& scenarioId);
    void clearScenarios();
    void clearBaseSnapshot();
    void setSpreadUnderlyingCurve(const std::string& spreadCurveId, const std::string& underlyingCurveId);
    void setVolSurfaceDependencies(const std::string& volSurfaceId, const std::string& fxForwardCurveId,
                                   const std::string& domesticCurveId, const std::string& foreignCurveId);

    // ---- definitions and applications
    void registerScenarioDefinition(const scenario::Scenario& scenario);
    // A copy of the stored definition; None when there is none.
    scenario::Scenario* getScenarioDefinition(const std::string& scenarioId);
    // A copy of the stored result of an application under the key; None when there is none.
    scenario::ScenarioResult* getScenarioResult(const std::string& key);
    scenario::ScenarioResult applyScenario(const scenario::Scenario& scenario);
    scenario::ScenarioResult applyScenario(const std::string& key, const scenario::Scenario& scenario);
    scenario::ScenarioGroupResult applyScenarioGroup(const scenario::ScenarioGroup& group);
    scenario::ScenarioGroupResult applyScenarioGroup(const std::string& groupId,
                                                     const std::vector<std::string>& scenarioIds,
                                                     int applyMode = scenario::SEQUENTIAL);

private:
    boost::shared_ptr<scenario::MarketDataRegistry> m_registry;
};

} // namespace kez
