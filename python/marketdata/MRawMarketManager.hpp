#pragma once

// The Python entry to the daily raw market-data files: curves for an identifier and a valuation
// date, the dates on file, prices. Getters return new wrappers that the caller owns (sharing the
// built curve, or holding a copy of a bid/ask curve), or None when there is nothing to build.

#include <memory>
#include <string>
#include <vector>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class RawMarketDataManager;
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

class MRawMarketManager {
public:
    // Root: the argument, else KEZ_MD_PATH, else RAWMD_MARKET_DATA_ROOT (set and non-empty); a
    // relative root is joined to the module's directory with "/".
    explicit MRawMarketManager(const char* root = "");
    ~MRawMarketManager();
    MRawMarketManager(const MRawMarketManager&) = delete;
    MRawMarketManager& operator=(const MRawMarketManager&) = delete;

    // The text as given (None as empty), resolved by the store against the working directory and
    // the module directory; raises ValueError for a bad rules file there, changing nothing.
    void setRoot(const char* root);
    std::string getRoot() const;
    std::vector<std::string> getAvailableDates() const;
    std::string getLatestAvailableDate() const;

    MYieldCurve* getYieldCurve(const char* curve_id, const char* date);
    MYieldCurve2* getYieldCurve2(const char* curve_id, const char* date);
    MSwapCurve* getSwapCurve(const char* curve_id, const char* date);
    MBondCurve* getBondCurve(const char* curve_id, const char* date);
    MBondSpreadCurve* getBondSpreadCurve(const char* curve_id, const char* date);
    MCreditCurve* getCreditCurve(const char* curve_id, const char* date);
    MFXForwardPointsCurve* getFXForwardPointsCurve(const char* curve_id, const char* date);
    MFXForwardPointsCurve2* getFXForwardPointsCurve2(const char* curve_id, const char* date);
    MFXVolSurface* getFXVolSurface(const char* curve_id, const char* date);
    MFXVolSurface2* getFXVolSurface2(const char* curve_id, const char* date);
    MForwardCurve* getForwardCurve(const char* curve_id, const char* date);
    MVolSurface* getVolSurface(const char* curve_id, const char* date);
    MLocalVol* getLocalVol(const char* curve_id, const char* date);
    double getPrice(const char* instrument_code, const char* product_type, const char* date);
    // The day's "HistVol" entry; None when there is none (the reason is not kept).
    MHistVols* getHistVol(const char* curve_id, const char* date);
    // The instrument's historical volatility from the day's price files; None with the reason in
    // lastError() (also a note when a fallback window was used).
    MHistVols* getHistVolFromPriceData(const char* product_type, const char* instrument_code,
                                       const char* valuation_date = "", int sample_num = 252,
                                       const char* model = "EWMA", const char* return_method = "LOG_RETURN",
                                       double annual_factor = 252.0, const char* missing_history_mode = "error");
    // The manager's handle, recorded as MRawMarketManager for as long as the manager lives.
    void* getHandler();
    MRawMarketManager* getInstance();
    // The reason of the last None or NaN that the store explained (a day file it could not read, a
    // price file outside the root, why an option-quote surface or local volatility was not built);
    // empty otherwise.
    std::string lastError() const;

private:
    std::string m_root;
    std::string m_lastError;
    std::unique_ptr<RawMarketDataManager> m_manager;
    TypeRegistry::Registration m_registration;
};

// The directory of the module's shared library, found once.
class MDllPathHelper {
public:
    static std::string getDLLDirectory();
};

} // namespace kez
