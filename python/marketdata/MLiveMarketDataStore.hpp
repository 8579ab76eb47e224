#pragma once

// The Python entry to one market-data snapshot kept in memory: the live store patches it as quotes
// arrive and keeps the objects it handed out bound to the patched snapshot; the JSON reader loads a
// snapshot once and hands out new objects on every request.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace kez {

class MarketDataSnapshotStore;
class MarketDataJsonReader;
class MYieldCurve;
class MYieldCurve2;
class MSwapCurve;
class MBondCurve;
class MBondSpreadCurve;
class MCreditCurve;
class MFXForwardPointsCurve;
class MFXForwardPointsCurve2;
class MFXVolSurface;
class MFXVolSurface2;
class MForwardCurve;
class MVolSurface;
class MLocalVol;
class MHistVols;

class MLiveMarketDataStore {
public:
    MLiveMarketDataStore();
    ~MLiveMarketDataStore();
    MLiveMarketDataStore(const MLiveMarketDataStore&) = delete;
    MLiveMarketDataStore& operator=(const MLiveMarketDataStore&) = delete;

    bool loadSnapshot(const char* json_file_path);
    bool applyUpdate(const char* patch_json_file_path);
    bool applyUpdateFromString(const char* patch_json_utf8);
    std::string lastError() const;
    bool isLoaded() const;

    // Store-owned objects, one per identifier and kind, rebound on every successful load or patch
    // that can have changed them.
    MYieldCurve* getYieldCurve(const char* id);
    MYieldCurve2* getYieldCurve2(const char* id);
    MSwapCurve* getSwapCurve(const char* id);
    MBondCurve* getBondCurve(const char* id);
    MCreditCurve* getCreditCurve(const char* id);
    MBondSpreadCurve* getBondSpreadCurve(const char* id);
    MFXForwardPointsCurve* getFXForwardPointsCurve(const char* id);
    MFXForwardPointsCurve2* getFXForwardPointsCurve2(const char* id);
    MForwardCurve* getForwardCurve(const char* id);
    MVolSurface* getVolSurface(const char* id);
    MFXVolSurface* getFXVolSurface(const char* id);
    MFXVolSurface2* getFXVolSurface2(const char* id);
    MLocalVol* getLocalVol(const char* id);
    MHistVols* getHistVol(const char* id);

    std::vector<std::string> getLastPatchCurveIds() const;
    std::vector<std::string> getLastUpdateImpactUpdatedSections() const;
    std::vector<std::string> getLastUpdateImpactUpdatedIds() const;
    std::vector<std::string> getLastUpdateImpactAffectedSections() const;
    std::vector<std::string> getLastUpdateImpactAffectedIds() const;

    // A new estimator the caller owns.
    MHistVols* getHistVolFromPriceData(const char* product_type, const char* instrument_code,
                                       const char* valuation_date = "", int sample_num = 252,
                                       const char* model = "EWMA", const char* return_method = "LOG_RETURN",
                                       double annual_factor = 252.0, const char* missing_history_mode = "error");
    void* getHandler();

    // Objects rebound by the last successful load or patch (a load rebinds every object).
    int getLastRefreshCount() const { return m_lastRefreshCount; }

#ifndef SWIG
    struct Caches;
    MarketDataSnapshotStore& store() { return *m_store; }

private:
    template <class Slot, class Make>
    typename Slot::Wrapper* cachedObject(Slot& slot, const char* id, Make&& make);
    void refreshCachedObjects(bool everything);
    void rebuildUpdateImpact();
    bool finish(bool ok, const std::string& error, bool everything);

    std::string m_lastError;
    mutable std::mutex m_errorMutex; // getters of several threads report here
    std::unique_ptr<MarketDataSnapshotStore> m_store;
    std::vector<std::string> m_updatedSections, m_updatedIds, m_affectedSections, m_affectedIds;
    std::unique_ptr<Caches> m_caches;
    mutable std::shared_mutex m_cacheMutex; // the fourteen caches only
    int m_lastRefreshCount = 0;
#endif
};

class MMarketDataJsonReader {
public:
    MMarketDataJsonReader();
    ~MMarketDataJsonReader();
    MMarketDataJsonReader(const MMarketDataJsonReader&) = delete;
    MMarketDataJsonReader& operator=(const MMarketDataJsonReader&) = delete;

    bool loadFromFile(const char* json_file_path);
    std::string lastError() const;
    bool isLoaded() const;

    // New objects the caller owns.
    MYieldCurve* getYieldCurve(const char* id);
    MYieldCurve2* getYieldCurve2(const char* id);
    MSwapCurve* getSwapCurve(const char* id);
    MBondCurve* getBondCurve(const char* id);
    MCreditCurve* getCreditCurve(const char* id);
    MBondSpreadCurve* getBondSpreadCurve(const char* id);
    MFXForwardPointsCurve* getFXForwardPointsCurve(const char* id);
    MFXForwardPointsCurve2* getFXForwardPointsCurve2(const char* id);
    MForwardCurve* getForwardCurve(const char* id);
    MVolSurface* getVolSurface(const char* id);
    MFXVolSurface* getFXVolSurface(const char* id);
    MFXVolSurface2* getFXVolSurface2(const char* id);
    MLocalVol* getLocalVol(const char* id);
    MHistVols* getHistVol(const char* id);

    MHistVols* getHistVolFromPriceData(const char* product_type, const char* instrument_code,
                                       const char* valuation_date = "", int sample_num = 252,
                                       const char* model = "EWMA", const char* return_method = "LOG_RETURN",
                                       double annual_factor = 252.0, const char* missing_history_mode = "error");
    void* getHandler();

#ifndef SWIG
private:
    std::string m_lastError;
    mutable std::mutex m_errorMutex; // getters of several threads report here
    std::unique_ptr<MarketDataJsonReader> m_reader;
#endif
};

} // namespace kez
