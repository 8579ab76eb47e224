#pragma once

#include <map>
#include <mutex>
#include <string>
#include <unordered_set>

#include <boost/shared_ptr.hpp>

namespace kez {
class YieldCurve;
class CreditCurve;
class BondSpreadCurve;
class FXForwardPointsCurve;
class FXVolSurface;
class VolSurface;
class ForwardCurve;
class RawMarketDataManager;
} // namespace kez

namespace kez::valuation {

// Turns the curve entries of a market-data snapshot into curve objects on demand and keeps every
// object it has built, one cache per kind, so that a second request for a key returns the same
// object. A failed build is never cached; its key is remembered so that it is not tried again.
//
// m_mutex guards the caches, the failed-key set and the last error text. It is not recursive: a
// build that needs another object of the same converter releases it while it builds.
class MarketDataConverter {
public:
    MarketDataConverter();
    MarketDataConverter(const MarketDataConverter&) = delete;
    MarketDataConverter& operator=(const MarketDataConverter&) = delete;

    // True while nothing has been built or has failed.
    bool empty() const;
    std::string lastError() const;
    void setLastError(const std::string& text);
    // The raw market-data store consulted besides the snapshot by the FX conversions; not owned.
    RawMarketDataManager* rawMarketDataManager() const { return m_rawMarketDataManager; }
    void setRawMarketDataManager(RawMarketDataManager* manager) { m_rawMarketDataManager = manager; }

private:
    // Key: the conversion's own cache key ("yield_json#" and a hash of the entry's text).
    std::map<std::string, boost::shared_ptr<YieldCurve>> m_yieldCurveCache;
    std::unordered_set<std::string> m_failedYieldKeys;
    // Key: the credit-curve id.
    std::map<std::string, boost::shared_ptr<CreditCurve>> m_creditCurveCache;
    // Key: the spread-curve id, ":" and the key of its yield curve.
    std::map<std::string, boost::shared_ptr<BondSpreadCurve>> m_bondSpreadCurveCache;
    // Key: the valuation-date text, "|fx_fwd:" and the curve id.
    std::map<std::string, boost::shared_ptr<FXForwardPointsCurve>> m_fxForwardPointsCache;
    // Key: the valuation-date text, "|fx_vol_surface:" and the surface id.
    std::map<std::string, boost::shared_ptr<FXVolSurface>> m_fxVolSurfaceCache;
    // Key: "equity_vol_surface:" and the surface id.
    std::map<std::string, boost::shared_ptr<VolSurface>> m_equityVolSurfaceCache;
    // Key: "equity_forward_curve:" and the curve id.
    std::map<std::string, boost::shared_ptr<ForwardCurve>> m_equityForwardCurveCache;
    mutable std::mutex m_mutex;
    std::string m_lastError;
    RawMarketDataManager* m_rawMarketDataManager = nullptr;
};

} // namespace kez::valuation
