#pragma once

#include <boost/shared_ptr.hpp>

#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kez/marketdata/raw/CurveDependencyRegistry.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"

namespace kez {

// One raw market-data snapshot (the layout of a daily file) kept in memory and patched in place,
// with its index and dependency registry; market objects are built from its entries on request.
//
// A load or patch builds the new document, index, registry and loader state aside and installs them
// together only when every step succeeded: a failed load or patch changes nothing but lastError(),
// so the snapshot that live pricing reads stays served. Loads and patches hold the store's lock
// exclusively; getters hold it shared for the whole build, so they always see one consistent
// snapshot. Any number of threads may call getters while one thread patches.
//
// Patch format: a JSON object. Members named by a kind ("YieldCurve", "SwapCurve", ...) hold
// arrays of entries; an entry whose "curve_id" names an entry of the document (by its "curve_id"
// or one of its "aliases", "alias" or "synonyms"; or the patch entry's aliases name the document
// entry's "curve_id") replaces that entry whole, any other is appended. The reserved keys
// "valuation_date", "asof", "version", "update_mode", "schema" and "_metadata" replace the
// document's members and select nothing; any other member replaces the document's member whole.
// Entries are never removed.
class MarketDataSnapshotStore {
public:
    MarketDataSnapshotStore();
    MarketDataSnapshotStore(const MarketDataSnapshotStore&) = delete;
    MarketDataSnapshotStore& operator=(const MarketDataSnapshotStore&) = delete;

    // True when the file was read (at most 512 MiB, strict JSON, one non-empty object), checked and
    // indexed; the quality rules of its directory apply from then on. False with lastError().
    bool loadFromFile(const std::string& path, std::string* error = nullptr);
    bool applyUpdateFromFile(const std::string& path, std::string* error = nullptr);
    bool applyUpdateFromJsonString(const std::string& text, std::string* error = nullptr);
    bool applyUpdate(const raw::Json& patch, std::string* error = nullptr);

    bool isLoaded() const;
    std::string lastError() const;
    std::vector<std::string> lastPatchCurveIds() const;
    raw::UpdateImpact lastUpdateImpact() const;
    raw::QualityReport loadReport() const;
    std::string dataDirectory() const;
    // A copy of the current merged document (null before the first load).
    raw::Json document() const;
    // The entry a getter of the kind would build for the identifier: its kind and "curve_id" (the
    // identifier when the entry has none); none when there is no such entry.
    std::optional<raw::CurveRef> entryOf(raw::RawCurveKind kind, const std::string& id) const;

    boost::shared_ptr<YieldCurve> getYieldCurve(const std::string& id) const;
    boost::shared_ptr<YieldCurve2> getYieldCurve2(const std::string& id) const;
    boost::shared_ptr<SwapCurve> getSwapCurve(const std::string& id) const;
    boost::shared_ptr<BondCurve> getBondCurve(const std::string& id) const;
    boost::shared_ptr<CreditCurve> getCreditCurve(const std::string& id) const;
    boost::shared_ptr<BondSpreadCurve> getBondSpreadCurve(const std::string& id) const;
    boost::shared_ptr<FXForwardPointsCurve> getFXForwardPointsCurve(const std::string& id) const;
    boost::shared_ptr<FXForwardPointsCurve2> getFXForwardPointsCurve2(const std::string& id) const;
    boost::shared_ptr<ForwardCurve> getForwardCurve(const std::string& id) const;
    boost::shared_ptr<FXVolSurface> getFXVolSurface(const std::string& id) const;
    // Built once per identifier and snapshot: later calls give the same surface until the next
    // successful load or patch.
    boost::shared_ptr<FXVolSurface2> getFXVolSurface2(const std::string& id) const;
    boost::shared_ptr<VolSurface> getVolSurface(const std::string& id, std::string* message = nullptr) const;
    boost::shared_ptr<LocalVol> getLocalVol(const std::string& id, std::string* message = nullptr) const;
    boost::shared_ptr<HistVols> getHistVol(const std::string& id, std::string* message = nullptr) const;
    // The instrument's history from the snapshot's price-data index, as of the date (the null date:
    // the snapshot's "valuation_date"); an empty model means "EWMA".
    boost::shared_ptr<HistVols> getHistVolFromPriceData(const std::string& productType,
                                                        const std::string& instrumentCode, const Date& date,
                                                        int sampleNum, const std::string& model,
                                                        const std::string& returnMethod, double annualFactor,
                                                        std::string* message = nullptr) const;

private:
    template <class T, class Build>
    boost::shared_ptr<T> buildEntry(const std::string& id, raw::RawCurveKind kind, Build&& build) const;
    bool fail(const std::string& text, std::string* error);

    mutable std::shared_mutex m_stateMutex; // document, index, registry, loader, texts and impact
    std::string m_dataDirectory;
    std::string m_lastError;
    raw::Json m_document;
    boost::shared_ptr<const raw::RawMarketDataIndex> m_index;
    RawMarketDataLoader m_loader;
    raw::CurveDependencyRegistry m_registry;
    std::vector<std::string> m_lastPatchCurveIds;
    raw::UpdateImpact m_lastUpdateImpact;
    raw::QualityReport m_loadReport;
    mutable std::shared_mutex m_cacheMutex; // m_fxVolSurface2Cache only; never held while building
    mutable std::unordered_map<std::string, boost::shared_ptr<FXVolSurface2>> m_fxVolSurface2Cache;
};

// Loads one snapshot file and builds objects from it; remembers the path it was given.
class MarketDataJsonReader {
public:
    bool loadFromFile(const std::string& path, std::string* error = nullptr);
    const std::string& path() const { return m_path; }
    MarketDataSnapshotStore& store() { return m_store; }
    const MarketDataSnapshotStore& store() const { return m_store; }

private:
    std::string m_path;
    MarketDataSnapshotStore m_store;
};

} // namespace kez
