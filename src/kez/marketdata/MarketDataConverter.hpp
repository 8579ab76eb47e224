#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <nlohmann/json_fwd.hpp>

namespace kez {
class YieldCurve;
class CreditCurve;
class BondSpreadCurve;
class FXForwardPointsCurve;
class FXVolSurface;
class VolSurface;
class ForwardCurve;
class RawMarketDataManager;
namespace metrics {
struct UnifiedMarketScenario;
} // namespace metrics
} // namespace kez

namespace kez::valuation {

class MarketDataSnapshot;

// Nested yield-curve builds allowed in one thread (implied curves build their anchors); the next
// one fails, so that two entries naming each other end instead of recursing without bound.
constexpr int kMaxCurveBuildDepth = 64;

// Turns the curve entries of a market-data snapshot into curve objects on demand and keeps every
// object it has built, one cache per kind, so that a second request for a key returns the same
// object. A failed build is never cached; its key is remembered so that it is not tried again.
//
// Yield curves are keyed by their entry's content, so the same entry under another identifier
// shares one curve. Every other kind carries the snapshot's valuation date in its key: a
// historical run asks one converter for the objects of many dates, and an entry that reads its
// reference date from the valuation date must be built again for each of them.
//
// m_mutex guards the caches, the failed-key set and the last error text. It is not recursive and
// no build holds it: a build that needs another object of the same converter asks for it freely.
// Loaders report a missing or unbuildable entry by an empty pointer and a text in lastError();
// they do not throw for bad market data.
class MarketDataConverter {
public:
    MarketDataConverter();
    MarketDataConverter(const MarketDataConverter&) = delete;
    MarketDataConverter& operator=(const MarketDataConverter&) = delete;

    // True while nothing has been built or has failed.
    bool empty() const;
    std::string lastError() const;
    std::string getLastError() const { return lastError(); }
    void setLastError(const std::string& text);
    // The raw market-data store consulted besides the snapshot by the FX conversions; not owned.
    RawMarketDataManager* rawMarketDataManager() const { return m_rawMarketDataManager; }
    void setRawMarketDataManager(RawMarketDataManager* manager) { m_rawMarketDataManager = manager; }

    // The identifier of the yield-curve entry that `key` stands for: the entry under the key, else
    // the first entry (in key order) naming it by "curve_id", "aliases", "alias" or "synonyms",
    // else the built-in alias target when the snapshot holds it, else the key unchanged.
    static std::string resolveCurveKey(const MarketDataSnapshot& snapshot, const std::string& key);
    // first + "|" + prefix + key.
    static std::string joinCacheKey(const std::string& first, const std::string& prefix, const std::string& key);

    // The yield curve of the entry the key resolves to, built once per distinct entry content;
    // empty when no entry matches or the entry cannot be built (reason in lastError()).
    boost::shared_ptr<YieldCurve> createYieldCurve(const MarketDataSnapshot& snapshot, const std::string& key);
    // One entry to a curve, without the cache (the build step of createYieldCurve).
    boost::shared_ptr<YieldCurve> createYieldCurveFromJson(const nlohmann::json& entry,
                                                           const std::string& valuationDate,
                                                           const MarketDataSnapshot& snapshot);
    // Cache keys whose build gave no curve, sorted.
    std::vector<std::string> failedYieldKeys() const;
    // The yield-curve builds run so far (cache misses that built).
    std::size_t yieldCurveBuildCount() const;

    boost::shared_ptr<FXForwardPointsCurve> createFXForwardPointsCurve(const MarketDataSnapshot& snapshot,
                                                                       const std::string& key);
    boost::shared_ptr<FXForwardPointsCurve> createFXForwardPointsCurveFromJson(
        const nlohmann::json& entry, const std::string& valuationDate,
        const std::map<std::string, nlohmann::json>& entries);

    // The spread curve of entry spreadKey over the yield curve underlyingKey.
    boost::shared_ptr<BondSpreadCurve> getBondSpreadCurveCached(const MarketDataSnapshot& snapshot,
                                                                const std::string& spreadKey,
                                                                const std::string& underlyingKey);
    boost::shared_ptr<BondSpreadCurve> createBondSpreadCurve(const MarketDataSnapshot& snapshot,
                                                             const nlohmann::json& entry,
                                                             const std::string& valuationDate,
                                                             const boost::shared_ptr<YieldCurve>& underlying);

    boost::shared_ptr<CreditCurve> createCreditCurve(const MarketDataSnapshot& snapshot, const std::string& key);
    boost::shared_ptr<CreditCurve> createCreditCurveFromJson(const MarketDataSnapshot& snapshot,
                                                             const nlohmann::json& entry,
                                                             const std::string& valuationDate);
    boost::shared_ptr<ForwardCurve> createEquityForwardCurve(const MarketDataSnapshot& snapshot,
                                                             const std::string& key);
    boost::shared_ptr<VolSurface> createEquityVolSurface(const MarketDataSnapshot& snapshot, const std::string& key);
    boost::shared_ptr<FXVolSurface> createFXVolSurface(const MarketDataSnapshot& snapshot, const std::string& key);

    // The whole snapshot as one market state: every buildable object and every usable price
    // (finite and above 0), prices also under the key forms the adapters look up. With a filter,
    // only the FX volatility surfaces it names are built.
    metrics::UnifiedMarketScenario toUnifiedMarketScenario(const MarketDataSnapshot& snapshot);
    metrics::UnifiedMarketScenario toUnifiedMarketScenario(const MarketDataSnapshot& snapshot,
                                                           const std::unordered_set<std::string>* fxVolSurfaceFilter);
    // The snapshot's curve and surface entries as one raw-format day document.
    static nlohmann::json exportSnapshotDocument(const MarketDataSnapshot& snapshot);

private:
    // Key: "yield_json#" and a hash of the entry's text.
    std::map<std::string, boost::shared_ptr<YieldCurve>> m_yieldCurveCache;
    std::unordered_set<std::string> m_failedYieldKeys;
    // Yield-curve keys being built, by the building thread. A caller that is not inside a build
    // of its own waits for the key instead of building it again; a caller inside a build never
    // waits (two threads building each other's anchors would wait for ever), it builds itself.
    std::map<std::string, std::thread::id> m_yieldBuilding;
    std::condition_variable m_yieldBuilt;
    std::size_t m_yieldBuildCount = 0;
    // Key: joinCacheKey(valuation date, "credit:", id).
    std::map<std::string, boost::shared_ptr<CreditCurve>> m_creditCurveCache;
    // Key: joinCacheKey(valuation date, "spread:", spread id + ":" + underlying id).
    std::map<std::string, boost::shared_ptr<BondSpreadCurve>> m_bondSpreadCurveCache;
    // Key: joinCacheKey(valuation date, "fx_fwd:", pair form).
    std::map<std::string, boost::shared_ptr<FXForwardPointsCurve>> m_fxForwardPointsCache;
    // Key: joinCacheKey(valuation date, "fx_vol_surface:", id).
    std::map<std::string, boost::shared_ptr<FXVolSurface>> m_fxVolSurfaceCache;
    // Key: joinCacheKey(valuation date, "equity_vol_surface:", id).
    std::map<std::string, boost::shared_ptr<VolSurface>> m_equityVolSurfaceCache;
    // Key: joinCacheKey(valuation date, "equity_forward_curve:", id).
    std::map<std::string, boost::shared_ptr<ForwardCurve>> m_equityForwardCurveCache;
    mutable std::mutex m_mutex;
    std::string m_lastError;
    RawMarketDataManager* m_rawMarketDataManager = nullptr;
};

// The yield-curve builds in progress in the calling thread (all converters together).
int currentCurveBuildDepth();

// The written forms of an FX pair identifier, in the order they are tried: the identifier, then
// "USDCNY" for "USD/CNY", "USD/CNY" for "USDCNY", and both for "USDCNY_<suffix>".
std::vector<std::string> fxPairKeyCandidates(const std::string& key);

} // namespace kez::valuation
