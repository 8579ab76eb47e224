/*
 * Builds yield curves and FX forward-points curves from the JSON entries of a market snapshot and
 * caches them for all threads. A yield-curve request is resolved to an entry, keyed by a hash of
 * its content and the valuation date, and built by one thread while others wait, apart from nested
 * builds. An implied curve calls back into the converter for its FX and anchor curves, so builds
 * run without the mutex and their depth is limited per thread. Yield-curve failures come back as
 * null curves, with the reason usually left in the last-error text.
 */
#include "kez/marketdata/MarketDataConverter.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>

#include "kez/bonds/BondCurve.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/marketdata/SnapshotFieldReaders.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"
#include "kez/marketdata/raw/RawMarketDataManager.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

namespace kez::valuation {

namespace market_data_converter {

// Counts the createYieldCurve builds open on this thread. It serves both the recursion limit and
// the rule that a thread already building does not wait for another one.
thread_local int curveBuildDepth = 0;

// Raises this thread's build depth for one build and lowers it on every exit, thrown ones included.
class DepthGuard {
public:
    DepthGuard() { ++curveBuildDepth; }
    ~DepthGuard() { --curveBuildDepth; }
    // A copy would lower the count a second time when destroyed.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

// Numbers are hashed as they lie in memory, so the result depends on the machine's byte order; the
// keys serve only in-memory caches.
void fnvBytes(std::uint64_t& hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= kFnvPrime;
    }
}

// FNV-1a over the entry's content, walked in place rather than printed first: equal content gives
// equal hashes (object members in key order, each value tagged with its kind), at a fraction of
// the cost of writing the text, which every request pays before it reaches the cache.
void fnvJson(std::uint64_t& hash, const nlohmann::json& value) {
    // The tag keeps 1, 1.0 and "1" apart. The JSON library compares 1 and 1.0 as equal, but here
    // they get different keys, which costs a second build and never mixes up two entries.
    const auto tag = static_cast<unsigned char>(value.type());
    fnvBytes(hash, &tag, 1);
    switch (value.type()) {
    case nlohmann::json::value_t::object:
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string& key = it.key();
            const std::uint64_t size = key.size();
            // The length goes in before the text to mark where the text ends, so a key cannot run
            // into the value after it.
            fnvBytes(hash, &size, sizeof size);
            fnvBytes(hash, key.data(), key.size());
            fnvJson(hash, it.value());
        }
        break;
    case nlohmann::json::value_t::array: {
        // Without the element count, [[1],2] and [[1,2]] would both feed the hash array, array, 1,
        // 2.
        const std::uint64_t size = value.size();
        fnvBytes(hash, &size, sizeof size);
        for (const auto& element : value) fnvJson(hash, element);
        break;
    }
    case nlohmann::json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        const std::uint64_t size = text.size();
        fnvBytes(hash, &size, sizeof size);
        fnvBytes(hash, text.data(), text.size());
        break;
    }
    case nlohmann::json::value_t::boolean: {
        const unsigned char flag = value.get<bool>() ? 1 : 0;
        fnvBytes(hash, &flag, 1);
        break;
    }
    case nlohmann::json::value_t::number_integer: {
        const std::int64_t number = value.get<std::int64_t>();
        fnvBytes(hash, &number, sizeof number);
        break;
    }
    case nlohmann::json::value_t::number_unsigned: {
        const std::uint64_t number = value.get<std::uint64_t>();
        fnvBytes(hash, &number, sizeof number);
        break;
    }
    case nlohmann::json::value_t::number_float: {
        const double number = value.get<double>();
        fnvBytes(hash, &number, sizeof number);
        break;
    }
    // Null has no content beyond the tag already hashed.
    default:
        break;
    }
}

// The yield-curve cache key of an entry on a valuation date. The date is part of the key because
// an entry without dates of its own takes the valuation date as its reference date: the same
// content on another date is another curve.
std::string yieldCacheKey(const nlohmann::json& entry, const std::string& valuationDate) {
    std::uint64_t hash = kFnvOffset;
    const std::uint64_t size = valuationDate.size();
    fnvBytes(hash, &size, sizeof size);
    fnvBytes(hash, valuationDate.data(), valuationDate.size());
    fnvJson(hash, entry);
    return "yield_json#" + std::to_string(hash);
}

const std::map<std::string, std::string>& builtInCurveAliases() {
    static const std::map<std::string, std::string> aliases = {
        {"CNY_BOND", "CNY_BOND_TREASURY"}, {"CNY_ZERO", "CNY_BOND_TREASURY"}, {"CNY_SWAP", "CNY_SWAP_FR007"},
        {"USD_SWAP", "USD_SWAP_FR007"},    {"EUR_SWAP", "EURDEPO"},           {"JPY_SWAP", "JPYDEPO"},
        {"GBP_SWAP", "GBPDEPO"},           {"HKD_SWAP", "HKDDEPO"},           {"THB_SWAP", "THBDEPO_BGN"}};
    return aliases;
}

// Matches exactly and case-sensitively against the id and the three alias members, each of which
// may be one text or an array. Array elements that are not text are skipped.
bool entryNamesKey(const nlohmann::json& entry, const std::string& key) {
    const auto id = entry.find("curve_id");
    if (id != entry.end() && id->is_string() && id->get_ref<const std::string&>() == key) return true;
    for (const char* member : {"aliases", "alias", "synonyms"}) {
        const auto value = entry.find(member);
        if (value == entry.end()) continue;
        if (value->is_string() && value->get_ref<const std::string&>() == key) return true;
        if (value->is_array())
            for (const auto& element : *value)
                if (element.is_string() && element.get_ref<const std::string&>() == key) return true;
    }
    return false;
}

// A curve_id that is not text throws here; createYieldCurveFromJson catches that and returns a
// null curve.
std::string entryCurveId(const nlohmann::json& entry) {
    if (!entry.is_object() || !entry.contains("curve_id")) return std::string();
    return entry["curve_id"].get<std::string>();
}

// Only the length is tested: "20240315" becomes "2024/03/15", while "2024-03-15" has ten
// characters and passes unchanged.
std::string dateWithSlashes(const std::string& text) {
    if (text.size() != 8) return text;
    return text.substr(0, 4) + "/" + text.substr(4, 2) + "/" + text.substr(6, 2);
}

// Zero rates at times under the entry's "type": "swap" pins each time to whole months from the
// reference date; every other type gives a bond curve from the times.
boost::shared_ptr<YieldCurve> buildTimeCurve(const nlohmann::json& entry, const std::string& valuationDate) {
    SnapshotPillars pillars;
    if (!readTimePillars(entry, pillars)) return {};
    const Date reference = readReferenceDate(entry, valuationDate);
    if (reference.IsNull()) return {};
    const int variable = readInterpolatedVariable(entry);
    const int method = readInterpolationMethod(entry);
    const Calendar calendar = readCalendar(entry);
    const DayCounter dayCounter = readDayCounter(entry);
    // A swap entry that has only discount factors or par yields takes the bond-curve path below.
    if (readCurveType(entry) == "swap" && !pillars.zeroRates.empty()) {
        std::vector<Date> dates;
        dates.reserve(pillars.times.size());
        for (const double t : pillars.times) {
            // Rounds to the nearest month with a floor of one: 0.25 gives 3.5, cut to 3 months,
            // and 0.01 gives 0.62, cut to 0 and raised to 1.
            const int months = std::max(1, static_cast<int>(12.0 * t + 0.5));
            dates.push_back(calendar.AddPeriod(reference, Period(months, Months), Actual, false, false));
        }
        YieldCurve curve(reference, dates, pillars.zeroRates, NoFrequency, variable, method);
        curve.m_dayCounter = dayCounter;
        // The curve may hold nodes ahead of the given dates. With 4 dates and 5 nodes the offset
        // is 1, so node 0 keeps its time and the other four get times under the entry's own day
        // counter. The interpolation is refreshed afterwards because it has to follow the changed
        // times.
        const std::size_t offset = curve.m_dates.size() - dates.size();
        for (std::size_t i = 0; i < dates.size(); ++i)
            curve.m_times[offset + i] = dayCounter.YearFraction(reference, dates[i]);
        curve.RefreshInterpolation();
        return boost::shared_ptr<YieldCurve>(new YieldCurve(curve));
    }
    return boost::shared_ptr<YieldCurve>(new BondCurve(reference, pillars.times, variable, method, calendar, dayCounter,
                                                       pillars.zeroRates, pillars.discountFactors, pillars.parYields));
}

boost::shared_ptr<YieldCurve> buildTenorCurve(const nlohmann::json& entry, const std::string& valuationDate) {
    SnapshotPillars pillars;
    if (!readTenorPillars(entry, pillars)) return {};
    const Date reference = readReferenceDate(entry, valuationDate);
    if (reference.IsNull()) return {};
    // A missing or null variable means 0 for tenor entries, and the reader is not asked for its
    // own default as it is in buildTimeCurve.
    const bool hasVariable = entry.contains("InterpolatedVariable") && !entry["InterpolatedVariable"].is_null();
    const int variable = hasVariable ? readInterpolatedVariable(entry) : 0;
    const int method = readInterpolationMethod(entry);
    const Calendar calendar = readCalendar(entry);
    const DayCounter dayCounter = readDayCounter(entry);
    // The value date stays at the reference date when the member is absent or empty.
    Date valueDate = reference;
    if (entry.contains("valueDate")) {
        const std::string text = entry["valueDate"].get<std::string>();
        if (!text.empty()) valueDate = Date(dateWithSlashes(text));
    }
    std::vector<Period> periods;
    periods.reserve(pillars.tenors.size());
    for (const auto& tenor : pillars.tenors) periods.emplace_back(tenor);
    // Tenor curves are built from zero rates alone; an entry with other quantities gives null, and
    // the caller goes on to the next form.
    if (pillars.zeroRates.empty()) return {};
    return boost::shared_ptr<YieldCurve>(new YieldCurve(reference, periods, pillars.zeroRates, NoFrequency, variable,
                                                        method, calendar, dayCounter, valueDate));
}

// The quoted rates of the calibration set taken as zero rates at their tenors, for an entry whose
// bootstrap fails.
boost::shared_ptr<YieldCurve> buildFallbackCurve(const nlohmann::json& entry, const std::string& valuationDate) {
    const auto set = entry.find("CalibrationSet");
    if (set == entry.end() || !set->is_object()) return {};
    // The three sections share one map keyed by tenor text, so a tenor quoted in more than one of
    // them ends up with a single rate.
    std::map<std::string, double> quotes;
    collectQuotePillars(*set, "DiroCurveData", false, quotes);
    collectQuotePillars(*set, "VanillaSwapCurveData", false, quotes);
    collectQuotePillars(*set, "OvernightRateCurveData", true, quotes);
    if (quotes.empty()) return {};
    // The map is in text order, which puts "10Y" before "1M" and "1M" before "2Y". Sorting by
    // period restores maturity order, and the text is kept beside each period to find its quote
    // again.
    std::vector<std::pair<Period, std::string>> ordered;
    for (const auto& quote : quotes) ordered.emplace_back(Period(quote.first), quote.first);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    nlohmann::json pillars = nlohmann::json::object();
    nlohmann::json tenors = nlohmann::json::array();
    nlohmann::json rates = nlohmann::json::array();
    for (const auto& item : ordered) {
        tenors.push_back(item.second);
        rates.push_back(quotes.at(item.second));
    }
    pillars["Tenors"] = std::move(tenors);
    pillars["ZeroRates"] = std::move(rates);
    // Carries over the conventions that buildTenorCurve reads. The entry's valueDate is not among
    // them, so the fallback's value date is its reference date.
    for (const char* member : {"InterpolatedVariable", "InterpolationMethod", "calendar", "DayCounter", "SettlementDate"})
        if (entry.contains(member)) pillars[member] = entry[member];
    return buildTenorCurve(pillars, valuationDate);
}

} // namespace market_data_converter

using namespace market_data_converter;

MarketDataConverter::MarketDataConverter() = default;

// Remembered failures count as content, but builds in flight and the last-error text do not.
bool MarketDataConverter::empty() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_yieldCurveCache.empty() && m_failedYieldKeys.empty() && m_creditCurveCache.empty() &&
           m_bondSpreadCurveCache.empty() && m_fxForwardPointsCache.empty() && m_fxVolSurfaceCache.empty() &&
           m_equityVolSurfaceCache.empty() && m_equityForwardCurveCache.empty();
}

std::string MarketDataConverter::lastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

// Locks the mutex itself, so it must not be called with the mutex held.
void MarketDataConverter::setLastError(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError = text;
}

int currentCurveBuildDepth() { return curveBuildDepth; }

std::string MarketDataConverter::joinCacheKey(const std::string& first, const std::string& prefix,
                                              const std::string& key) {
    return first + "|" + prefix + key;
}

// Tries the exact id first, then the names the entries give themselves, then the built-in aliases.
// An alias counts only if its target is in the snapshot: "CNY_ZERO" becomes "CNY_BOND_TREASURY"
// when that curve is there, and otherwise comes back unchanged for the caller to find missing.
std::string MarketDataConverter::resolveCurveKey(const MarketDataSnapshot& snapshot, const std::string& key) {
    if (key.empty()) return key;
    const auto& curves = snapshot.yield_curves_;
    if (curves.count(key) != 0) return key;
    for (const auto& [id, entry] : curves)
        if (entry.is_object() && entryNamesKey(entry, key)) return id;
    const auto& aliases = builtInCurveAliases();
    const auto alias = aliases.find(key);
    if (alias != aliases.end() && curves.count(alias->second) != 0) return alias->second;
    return key;
}

// These are cache keys of the form "yield_json#" and a hash, not curve ids. They are sorted so
// that the order is the same from call to call.
std::vector<std::string> MarketDataConverter::failedYieldKeys() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> keys(m_failedYieldKeys.begin(), m_failedYieldKeys.end());
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Looks in the cache, then either claims the key, waits for the thread that holds it, or builds
// alongside that thread. The mutex is held for the lookup and the store but not for the build. A
// null result means an unknown id, a remembered failure, a build that failed now or too deep a
// recursion.
boost::shared_ptr<YieldCurve> MarketDataConverter::createYieldCurve(const MarketDataSnapshot& snapshot,
                                                                    const std::string& key) {
    const std::string id = resolveCurveKey(snapshot, key);
    const auto entry = snapshot.yield_curves_.find(id);
    const std::string cacheKey =
        entry == snapshot.yield_curves_.end() ? id : yieldCacheKey(entry->second, snapshot.valuation_date_);
    const bool known = entry != snapshot.yield_curves_.end();
    bool registered = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            const auto cached = m_yieldCurveCache.find(cacheKey);
            if (cached != m_yieldCurveCache.end()) return cached->second;
            // A failed entry is not tried again under the same content and date. Unknown ids also
            // leave here, which is why entry can be dereferenced further down.
            if (m_failedYieldKeys.count(cacheKey) != 0 || !known) return {};
            const auto building = m_yieldBuilding.find(cacheKey);
            if (building == m_yieldBuilding.end()) {
                m_yieldBuilding.emplace(cacheKey, std::this_thread::get_id());
                registered = true;
                break;
            }
            // A thread inside a build must not wait: two threads building curves that refer to
            // each other would each wait for the other for ever. It builds its own copy instead,
            // and a curve that refers to itself runs on to the depth limit.
            if (curveBuildDepth > 0 || building->second == std::this_thread::get_id()) break;
            // Waiting releases the mutex. After waking, everything is looked up again, because the
            // key may now be cached, marked failed, or released with neither.
            m_yieldBuilt.wait(lock);
        }
        // Counts every attempt that gets past the cache, including duplicate builds and those the
        // depth check turns away.
        ++m_yieldBuildCount;
    }
    // Whatever leaves below, the key stops being in flight and the waiters look again.
    struct Release {
        MarketDataConverter& self;
        const std::string& key;
        bool registered;
        // Declared before the later lock, so it is destroyed after that lock has let go of the
        // mutex; in the other order this destructor would block on a mutex its own thread holds. A
        // nested build that did not register the key leaves the registration to its owner.
        ~Release() {
            if (!registered) return;
            {
                std::lock_guard<std::mutex> lock(self.m_mutex);
                self.m_yieldBuilding.erase(key);
            }
            self.m_yieldBuilt.notify_all();
        }
    } release{*this, cacheKey, registered};

    DepthGuard depth;
    // The key is not marked failed at this level. The null goes up to the enclosing build, which
    // records its own key if it fails because of it.
    if (curveBuildDepth > kMaxCurveBuildDepth) {
        setLastError("createYieldCurve: recursion depth exceeded (possible circular curve reference); key=" + id);
        return {};
    }
    // Runs unlocked because an implied curve re-enters createYieldCurve, and setLastError takes
    // the mutex as well.
    boost::shared_ptr<YieldCurve> curve = createYieldCurveFromJson(entry->second, snapshot.valuation_date_, snapshot);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!curve) {
        m_failedYieldKeys.insert(cacheKey);
        return {};
    }
    // If another thread stored the curve first, emplace keeps that one and this build is dropped,
    // so callers share one object per key. The erase then clears a failure that a parallel build
    // may have recorded.
    const auto stored = m_yieldCurveCache.emplace(cacheKey, curve).first;
    m_failedYieldKeys.erase(cacheKey);
    return stored->second;
}

std::size_t MarketDataConverter::yieldCurveBuildCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_yieldBuildCount;
}

// Tries the forms in a fixed order: implied, calibration set, time pillars, tenor pillars, then
// the curve's own JSON form. The first two are final once recognised, while a pillar form that
// yields null lets the next one try.
boost::shared_ptr<YieldCurve> MarketDataConverter::createYieldCurveFromJson(const nlohmann::json& entry,
                                                                            const std::string& valuationDate,
                                                                            const MarketDataSnapshot& snapshot) {
    try {
        // Implied from FX forward points and an anchor curve: once recognised, never falls through.
        const std::string fxKey = firstStringField(entry, {"FXForwardPointsCurve", "fx_forward_points_curve"});
        const std::string anchorKey = firstStringField(entry, {"YieldCurve", "yield_curve"});
        if (!fxKey.empty() && !anchorKey.empty() && (entry.contains("IsCCY2") || entry.contains("isCCY2"))) {
            const std::string curveId =
                entry.contains("curve_id") && entry["curve_id"].is_string() ? entry["curve_id"].get<std::string>()
                                                                              : std::string("UNKNOWN");
            const nlohmann::json& flag = entry.contains("IsCCY2") ? entry["IsCCY2"] : entry["isCCY2"];
            // A flag of 1 or "true" is refused rather than converted, since it decides which side
            // of the pair the curve is implied for.
            if (!flag.is_boolean()) {
                setLastError("Implied YieldCurve: IsCCY2 must be boolean, curve_id=" + curveId);
                return {};
            }
            const auto fx = createFXForwardPointsCurve(snapshot, fxKey);
            if (!fx) {
                setLastError("Implied YieldCurve: FXForwardPointsCurve not resolved: " + fxKey + ", curve_id=" + curveId);
                return {};
            }
            const auto anchor = createYieldCurve(snapshot, anchorKey);
            if (!anchor) {
                // Read before the new message replaces it, so that the reason the anchor failed
                // stays in the text.
                const std::string earlier = lastError();
                setLastError("Implied YieldCurve: anchor YieldCurve not resolved: " + anchorKey + ", curve_id=" +
                             curveId + (earlier.empty() ? std::string() : "; " + earlier));
                return {};
            }
            return boost::shared_ptr<YieldCurve>(new YieldCurve(fx, anchor, flag.get<bool>(), readCalendar(entry)));
        }

        if (hasCalibrationSet(entry)) {
            nlohmann::json copy = entry;
            // The stamped copy feeds both the bootstrap and the fallback, so both see the same
            // settlement date.
            stampSettlementDate(copy, valuationDate);
            const RawMarketDataLoader loader{std::string()};
            // The loader keeps process-wide caches that a later attempt may find filled.
            for (int attempt = 0; attempt < 3; ++attempt)
                if (auto curve = loader.buildSwapCurve(copy)) return curve;
            const std::string curveId = entryCurveId(copy);
            if (auto fallback = buildFallbackCurve(copy, valuationDate)) {
                // A curve is returned although an error text is set, so callers must judge success
                // by the pointer and not by lastError. createYieldCurve caches this fallback like
                // any other curve.
                setLastError("buildSwapCurve failed after retries; using fallback YieldCurve from CalibrationSet "
                             "pillars, curve_id=" +
                             curveId + ", valuation_date=" + valuationDate);
                return fallback;
            }
            setLastError("RawMarketDataLoader::buildSwapCurve returned nullptr and fallback failed, curve_id=" +
                         curveId + ", valuation_date=" + valuationDate);
            return {};
        }
        if (hasTimePillars(entry))
            if (auto curve = buildTimeCurve(entry, valuationDate)) return curve;
        if (hasTenorPillars(entry))
            if (auto curve = buildTenorCurve(entry, valuationDate)) return curve;

        if (readCurveType(entry) == "bond") {
            nlohmann::json copy = entry;
            // Gives from_json one fixed spelling, whatever the entry's own type text was.
            copy["type"] = "BOND";
            BondCurve curve;
            from_json(copy, curve);
            fillReferenceDate(curve, valuationDate);
            return boost::shared_ptr<YieldCurve>(new BondCurve(curve));
        }
        YieldCurve curve;
        from_json(entry, curve);
        fillReferenceDate(curve, valuationDate);
        return curve.Clone();
    } catch (const std::exception& e) {
        setLastError(std::string("createYieldCurveFromJson: ") + e.what());
        return {};
    }
}

// Lists the spellings to try, the caller's own first. "USD/CNY" adds "USDCNY", "USDCNY" adds
// "USD/CNY", and "USDCNY_X" adds both. The size tests come before letters(6), which reads the
// first six characters unchecked.
std::vector<std::string> fxPairKeyCandidates(const std::string& key) {
    std::vector<std::string> out;
    appendUnique(out, key);
    const auto letters = [&key](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (!std::isalpha(static_cast<unsigned char>(key[i]))) return false;
        return true;
    };
    if (key.size() == 7 && key[3] == '/') appendUnique(out, key.substr(0, 3) + key.substr(4, 3));
    if (key.size() == 6 && letters(6)) appendUnique(out, key.substr(0, 3) + "/" + key.substr(3, 3));
    if (key.size() >= 8 && key.find('_') == 6 && letters(6)) {
        appendUnique(out, key.substr(0, 6));
        appendUnique(out, key.substr(0, 3) + "/" + key.substr(3, 3));
    }
    return out;
}

boost::shared_ptr<FXForwardPointsCurve> MarketDataConverter::createFXForwardPointsCurve(
    const MarketDataSnapshot& snapshot, const std::string& key) {
    const auto candidates = fxPairKeyCandidates(key);
    if (candidates.empty()) return {};
    const std::string& date = snapshot.valuation_date_;
    {
        // All spellings are checked in the cache before anything is built. The lock is dropped for
        // the build, so two threads may build the same curve, and the later store replaces the
        // earlier.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& candidate : candidates) {
            const auto cached = m_fxForwardPointsCache.find(joinCacheKey(date, "fx_fwd:", candidate));
            if (cached != m_fxForwardPointsCache.end()) return cached->second;
        }
    }
    for (const auto& candidate : candidates) {
        const auto entry = snapshot.fx_forward_points_curves_.find(candidate);
        if (entry == snapshot.fx_forward_points_curves_.end()) continue;
        auto curve = createFXForwardPointsCurveFromJson(entry->second, date, snapshot.fx_forward_points_curves_);
        // A spelling whose entry cannot be built does not end the search. Failures are not
        // remembered here, unlike those of yield curves, so the next request tries again.
        if (!curve) continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fxForwardPointsCache[joinCacheKey(date, "fx_fwd:", candidate)] = curve;
        // Also stored under the requested spelling, so a repeat request hits on its first
        // candidate.
        if (candidate != key) m_fxForwardPointsCache[joinCacheKey(date, "fx_fwd:", key)] = curve;
        return curve;
    }
    return {};
}

// Asks the loader first, then the raw-data manager if one is set and the entry has an id, and last
// reads the entry as a stored curve.
boost::shared_ptr<FXForwardPointsCurve> MarketDataConverter::createFXForwardPointsCurveFromJson(
    const nlohmann::json& entry, const std::string& valuationDate, const std::map<std::string, nlohmann::json>& entries) {
    try {
        const RawMarketDataLoader loader{std::string()};
        if (auto curve = loader.buildFXForwardPointsCurve(entry, nullptr, &entries)) return curve;
        if (m_rawMarketDataManager != nullptr && !valuationDate.empty()) {
            const std::string id =
                entry.contains("curve_id") && entry["curve_id"].is_string() ? entry["curve_id"].get<std::string>()
                                                                              : std::string();
            if (!id.empty()) {
                const Date date(isoDateFromDigits(valuationDate));
                if (!date.IsNull())
                    if (auto curve = m_rawMarketDataManager->getFXForwardPointsCurve(id, date)) return curve;
            }
        }
        FXForwardPointsCurve curve;
        from_json(entry, curve);
        return boost::shared_ptr<FXForwardPointsCurve>(new FXForwardPointsCurve(curve));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace kez::valuation
