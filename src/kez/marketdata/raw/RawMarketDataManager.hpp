#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kez/marketdata/raw/RawMarketDataLoader.hpp"

namespace kez {

// Market objects built from daily raw files under one root directory, one file per business day
// named "KEZ_MARKET_DATA_<yyyymmdd>.json". A day's file is read, checked and indexed once and kept
// (the 64 most recently used days); getters find the entry of the requested kind by identifier in
// the day's index and hand it to the loader's builder, returning null when there is none. One
// caller at a time uses a manager.
class RawMarketDataManager {
public:
    static constexpr std::size_t kIndexCacheDays = 64;

    // The root is resolved as resolveRoot says; the rules file of the root, when there is one, is
    // read (a bad one raises std::invalid_argument).
    explicit RawMarketDataManager(const std::string& root = std::string());

    // A new root and its rules together: the rules file is read first, and when it raises nothing
    // changes; otherwise the root, the rules (kept when the new root has no file) and the emptied
    // caches all take effect.
    void setRoot(const std::string& root);
    const std::string& root() const { return m_root; }
    const RawMarketDataLoader& loader() const { return m_loader; }

    // The dates for which a daily file lies directly under the root (the prefix exact, the
    // extension ".json" in any case, text allowed between the date and the extension), each once,
    // ascending.
    std::vector<Date> getAvailableDates() const;
    // The day's index: the file of the canonical name, else the one that listed the date. Null,
    // with the reason in the error text, when the date is null, no file exists, or it cannot be
    // read ("file too large", bad JSON, duplicate keys, nesting too deep).
    boost::shared_ptr<const raw::RawMarketDataIndex> loadDailyIndex(const Date& date, std::string* error = nullptr);

    boost::shared_ptr<YieldCurve> getYieldCurve(const std::string& id, const Date& date);
    boost::shared_ptr<YieldCurve2> getYieldCurve2(const std::string& id, const Date& date);
    boost::shared_ptr<SwapCurve> getSwapCurve(const std::string& id, const Date& date);
    boost::shared_ptr<BondCurve> getBondCurve(const std::string& id, const Date& date);
    boost::shared_ptr<BondSpreadCurve> getBondSpreadCurve(const std::string& id, const Date& date);
    boost::shared_ptr<CreditCurve> getCreditCurve(const std::string& id, const Date& date);
    boost::shared_ptr<FXForwardPointsCurve> getFXForwardPointsCurve(const std::string& id, const Date& date);
    boost::shared_ptr<FXForwardPointsCurve2> getFXForwardPointsCurve2(const std::string& id, const Date& date);
    boost::shared_ptr<FXVolSurface> getFXVolSurface(const std::string& id, const Date& date);
    // Built once per identifier and date and kept until the root changes: later calls give the same
    // surface. The cache alone of the manager's state may be read from several threads.
    boost::shared_ptr<FXVolSurface2> getFXVolSurface2(const std::string& id, const Date& date);
    boost::shared_ptr<ForwardCurve> getForwardCurve(const std::string& id, const Date& date);
    // The error text, when given, receives the builder's reason for a null result.
    boost::shared_ptr<VolSurface> getVolSurface(const std::string& id, const Date& date, std::string* error = nullptr);
    boost::shared_ptr<LocalVol> getLocalVol(const std::string& id, const Date& date, std::string* error = nullptr);

    // The day's "HistVol" entry built (RawMarketDataLoader::buildHistVol); the message receives
    // the reason of a null result.
    boost::shared_ptr<HistVols> getHistVol(const std::string& id, const Date& date, std::string* message = nullptr);
    // The instrument's price history as of the date (an empty model means "CLOSE_TO_CLOSE"). With
    // the fallback mode "use_first_available_window", a date before all of the instrument's
    // history takes the first window of sampleNum dates instead; its end date goes to
    // effectiveReference and a note to the message.
    boost::shared_ptr<HistVols> getHistVolFromPriceData(const std::string& productType,
                                                        const std::string& instrumentCode, const Date& date,
                                                        int sampleNum, const std::string& model,
                                                        const std::string& returnMethod, double annualFactor,
                                                        std::string* message = nullptr,
                                                        const std::string& fallbackMode = std::string(),
                                                        std::string* effectiveReference = nullptr);

    // The price of an instrument on the date from the day's price-data files (the product type's
    // entry, or every entry in name order for an empty type). None when there is none; a file name
    // that resolves outside the root is refused ("price file outside the market-data root: <path>"
    // in the error text and on standard error).
    std::optional<double> getPrice(const std::string& code, const std::string& productType, const Date& date,
                                   std::string* error = nullptr);
    std::optional<double> priceFromDataFile(const raw::Json& entry, const std::string& code, const Date& date,
                                            std::string* error = nullptr) const;

    // Absolute roots in their lexically normal form; a relative root under the working directory
    // when it is a directory there, else under the module's directory when that is known, else
    // under the working directory.
    static std::string resolveRoot(const std::string& root);

private:
    template <class T, class Build>
    boost::shared_ptr<T> buildFromDay(const std::string& id, const Date& date, raw::RawCurveKind kind, Build&& build);
    // Listed daily files by date serial: the canonical name when present, else the first in name order.
    std::map<std::int32_t, std::string> listDailyFiles() const;

    std::string m_root;
    RawMarketDataLoader m_loader;
    std::list<std::string> m_indexOrder; // most recently used first
    std::unordered_map<std::string,
                       std::pair<boost::shared_ptr<const raw::RawMarketDataIndex>, std::list<std::string>::iterator>>
        m_indexCache;
    mutable std::shared_mutex m_fxVolSurface2Mutex;
    std::unordered_map<std::string, boost::shared_ptr<FXVolSurface2>> m_fxVolSurface2Cache;
};

} // namespace kez
