#pragma once

// The Python entry to the daily raw market-data files: curves for an identifier and a valuation
// date, the dates on file, prices. Getters return new wrappers that the caller owns (sharing the
// built curve, or holding a copy of a bid/ask curve), or None when there is nothing to build.

#include <memory>
#include <string>
#include <vector>

namespace kez {

class RawMarketDataManager;
class MYieldCurve;
class MYieldCurve2;
class MSwapCurve;
class MBondCurve;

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
    double getPrice(const char* instrument_code, const char* product_type, const char* date);
    // The reason of the last None or NaN that the store explained (a day file it could not read, a
    // price file outside the root); empty otherwise.
    std::string lastError() const;

private:
    std::string m_root;
    std::string m_lastError;
    std::unique_ptr<RawMarketDataManager> m_manager;
};

// The directory of the module's shared library, found once.
class MDllPathHelper {
public:
    static std::string getDLLDirectory();
};

} // namespace kez
