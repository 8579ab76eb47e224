#pragma once

// Market objects registered by identifier under a base snapshot, and the shocked market states that
// applying scenarios and scenario groups produces, one snapshot per scenario key.
//
// The registry co-owns everything it holds: a shared pointer is shared, an object given by
// reference or by handle is copied (the Python layer passes its own shared owners instead). Every
// object a lookup hands out is recorded in the type registry under its kind's class; the registry's
// own holds take that record out again when the object goes, so that a recorded address never
// outlives its object.
//
// Thread safety: one reader/writer lock per registry. Lookups, snapshots and definitions are read
// under the shared lock; registration, the set, remove and clear operations and the storing of an
// application's outcome take it exclusively. Shocked objects are built outside the lock, from a copy
// of the snapshot (a copy of pointer maps) taken under it.

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

#include "kez/marketdata/ScenarioRecords.hpp"

namespace kez {

class Period;
struct VolSurfaceConstructionData;

namespace scenario {

class MarketDataRegistry {
public:
    MarketDataRegistry() = default;
    MarketDataRegistry(const MarketDataRegistry&) = delete;
    MarketDataRegistry& operator=(const MarketDataRegistry&) = delete;

    // ---- registration: shared owner, a copy of an object, or the copy of the object behind a handle
    void registerYieldCurve(const std::string& id, const boost::shared_ptr<YieldCurve>& curve);
    void registerYieldCurve(const std::string& id, const YieldCurve* curve);
    void registerYieldCurveFromWrapper(const std::string& id, const void* handle);
    void registerFXForwardCurve(const std::string& id, const boost::shared_ptr<FXForwardPointsCurve>& curve);
    void registerFXForwardCurve(const std::string& id, const FXForwardPointsCurve* curve);
    void registerFXForwardCurveFromWrapper(const std::string& id, const void* handle);
    void registerVolSurface(const std::string& id, const boost::shared_ptr<FXVolSurface>& surface,
                            const std::string& fxForwardCurveId = "", const std::string& domesticCurveId = "",
                            const std::string& foreignCurveId = "");
    void registerVolSurface(const std::string& id, const FXVolSurface* surface, const std::string& fxForwardCurveId = "",
                            const std::string& domesticCurveId = "", const std::string& foreignCurveId = "");
    void registerVolSurfaceFromWrapper(const std::string& id, const void* handle,
                                       const std::string& fxForwardCurveId = "",
                                       const std::string& domesticCurveId = "",
                                       const std::string& foreignCurveId = "");
    void registerSpreadCurve(const std::string& id, const boost::shared_ptr<BondSpreadCurve>& curve,
                             const std::string& underlyingCurveId = "");
    void registerSpreadCurve(const std::string& id, const BondSpreadCurve* curve,
                             const std::string& underlyingCurveId = "");
    void registerSpreadCurveFromWrapper(const std::string& id, const void* handle,
                                        const std::string& underlyingCurveId = "");
    void registerCreditCurve(const std::string& id, const boost::shared_ptr<CreditCurve>& curve);
    void registerCreditCurve(const std::string& id, const CreditCurve* curve);
    void registerCreditCurveFromWrapper(const std::string& id, const void* handle);
    void registerForwardCurve(const std::string& id, const boost::shared_ptr<ForwardCurve>& curve);
    void registerForwardCurve(const std::string& id, const ForwardCurve* curve);
    void registerForwardCurveFromWrapper(const std::string& id, const void* handle);
    void registerVolSurfaceGeneric(const std::string& id, const boost::shared_ptr<VolSurface>& surface,
                                   const std::string& yieldCurveId = "", const std::string& forwardCurveId = "");
    void registerVolSurfaceGeneric(const std::string& id, const VolSurface* surface,
                                   const std::string& yieldCurveId = "", const std::string& forwardCurveId = "");
    void registerVolSurfaceGenericFromWrapper(const std::string& id, const void* handle,
                                              const std::string& yieldCurveId = "",
                                              const std::string& forwardCurveId = "");
    void registerLocalVol(const std::string& id, const boost::shared_ptr<LocalVol>& localVol);
    void registerLocalVol(const std::string& id, const LocalVol* localVol);
    void registerLocalVolFromWrapper(const std::string& id, const void* handle);

    // ---- lookups (empty scenario id: the base snapshot); each returns an owner
    boost::shared_ptr<YieldCurve> getYieldCurve(const std::string& id, const std::string& scenarioId = "") const;
    boost::shared_ptr<FXForwardPointsCurve> getFXForwardCurve(const std::string& id,
                                                              const std::string& scenarioId = "") const;
    boost::shared_ptr<FXVolSurface> getVolSurface(const std::string& id, const std::string& scenarioId = "") const;
    boost::shared_ptr<BondSpreadCurve> getSpreadCurve(const std::string& id, const std::string& scenarioId = "") const;
    boost::shared_ptr<CreditCurve> getCreditCurve(const std::string& id, const std::string& scenarioId = "") const;
    boost::shared_ptr<ForwardCurve> getForwardCurve(const std::string& id, const std::string& scenarioId = "") const;
    // Null when the id is absent (not an error).
    boost::shared_ptr<VolSurface> getVolSurfaceGeneric(const std::string& id,
                                                       const std::string& scenarioId = "") const;
    boost::shared_ptr<LocalVol> getLocalVol(const std::string& id, const std::string& scenarioId = "") const;

    // ---- snapshots and housekeeping. Snapshots are handed out as copies (the objects shared), so
    // that a caller's copy stays whole while the registry changes.
    MarketDataSnapshot getSnapshot(const std::string& scenarioId = "") const;
    MarketDataSnapshot getBaseSnapshot() const;
    bool hasScenario(const std::string& scenarioId) const;
    void removeScenario(const std::string& scenarioId);
    void clearScenarios();
    void clearBaseSnapshot();
    void setSpreadUnderlyingCurve(const std::string& spreadCurveId, const std::string& underlyingCurveId);
    void setVolSurfaceDependencies(const std::string& volSurfaceId, const std::string& fxForwardCurveId,
                                   const std::string& domesticCurveId, const std::string& foreignCurveId);

    // ---- scenario definitions and applications
    void registerScenarioDefinition(const Scenario& scenario);
    // A copy of the definition; false when there is none.
    bool getScenarioDefinition(const std::string& scenarioId, Scenario& definition) const;
    bool hasScenarioDefinition(const std::string& scenarioId) const;
    // The stored result of an application (false when none).
    bool getScenarioResult(const std::string& key, ScenarioResult& result) const;
    ScenarioResult applyScenario(const Scenario& scenario);
    ScenarioResult applyScenario(const std::string& key, const Scenario& scenario);
    ScenarioGroupResult applyScenarioGroup(const ScenarioGroup& group);
    ScenarioGroupResult applyScenarioGroup(const std::string& groupId, const std::vector<std::string>& scenarioIds,
                                           ScenarioGroupApplyMode mode = SEQUENTIAL);

    // ---- the shock engine (reads its arguments only; no registry state)
    // Every exception of a shock or constructor becomes is_valid false with its text.
    static ScenarioResult applyScenarioShocks(const Scenario& scenario, const MarketDataSnapshot& snapshot);
    static double convertShockValue(const FactorShock& shock);
    static int findTenorIndex(const std::vector<Period>& tenors, const std::string& text);
    static void applySlopeShock(const std::vector<Period>& tenors, std::vector<double>& values,
                                const FactorShock& shock, const std::string& defaultPivot);
    static void applyCurvatureShock(const std::vector<Period>& tenors, std::vector<double>& values,
                                    const FactorShock& shock);
    static void applyKeyTenorShock(std::vector<double>& values, const std::vector<Period>& tenors,
                                   const FactorShock& shock);
    static boost::shared_ptr<YieldCurve> shockYieldCurve(const YieldCurve& curve,
                                                         const std::vector<FactorShock>& shocks);
    static boost::shared_ptr<CreditCurve> shockCreditCurve(const CreditCurve& curve,
                                                           const std::vector<FactorShock>& shocks);
    static boost::shared_ptr<FXForwardPointsCurve> shockFXForwardCurve(const FXForwardPointsCurve& curve,
                                                                       const std::vector<FactorShock>& shocks);
    static boost::shared_ptr<ForwardCurve> shockForwardCurve(const ForwardCurve& curve,
                                                             const std::vector<FactorShock>& shocks);
    static boost::shared_ptr<FXVolSurface> shockFXVolSurface(const FXVolSurface& surface,
                                                             const std::vector<FactorShock>& shocks,
                                                             const MarketDataSnapshot& snapshot,
                                                             const ScenarioResult& result, const std::string& id);
    static boost::shared_ptr<LocalVol> shockLocalVol(const LocalVol& localVol, const std::vector<FactorShock>& shocks,
                                                     const boost::shared_ptr<ForwardCurve>& forwardCurve,
                                                     const boost::shared_ptr<YieldCurve>& yieldCurve);
    static boost::shared_ptr<VolSurface> shockVolSurfaceGeneric(const VolSurface& surface,
                                                                const std::vector<FactorShock>& shocks,
                                                                const MarketDataSnapshot& snapshot,
                                                                const ScenarioResult& result, const std::string& id);
    static boost::shared_ptr<VolSurface> rebuildVolSurface(const VolSurfaceConstructionData& record);

    // Holds an object so that its type-registry record goes with it (see the class comment); an
    // object already so held is returned as it is.
    template <class T>
    static boost::shared_ptr<T> hold(const boost::shared_ptr<T>& object);
    // The owner that hold() was given (the object itself when it is not so held): what a caller's
    // own holders of the object share, so that handing it on does not start a second family of owners.
    template <class T>
    static boost::shared_ptr<T> ownerOf(const boost::shared_ptr<T>& object);

private:
    const MarketDataSnapshot& selectSnapshot(const std::string& scenarioId) const;
    // Copies the result's objects over the snapshot's entries of the same ids.
    static void overlay(MarketDataSnapshot& snapshot, const ScenarioResult& result);
    ScenarioResult applyUnderKey(const std::string& key, const Scenario& scenario);
    // Called under the exclusive lock by every change of the base snapshot.
    void baseChanged() { ++m_baseVersion; }

    mutable std::shared_mutex m_mutex;
    MarketDataSnapshot m_base;
    std::map<std::string, MarketDataSnapshot> m_snapshots;
    std::map<std::string, ScenarioResult> m_results;
    std::map<std::string, Scenario> m_definitions;
    // The base version that the snapshot of a single application was copied from. Applying again
    // under the same key on an unchanged base restores the previous result's entries from the base
    // and overlays the new one, instead of copying the whole base again (a cost that grows with the
    // registry). Keys written any other way have no entry.
    std::uint64_t m_baseVersion = 0;
    std::map<std::string, std::uint64_t> m_snapshotBaseVersion;
};

} // namespace scenario
} // namespace kez
