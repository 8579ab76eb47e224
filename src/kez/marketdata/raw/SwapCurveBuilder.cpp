// The swap-curve builder of the raw loader and its process-wide caches.

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/CurveData.hpp"
#include "kez/marketdata/raw/EntryElementChecks.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"
#include "kez/swaps/VanillaSwapCurveData.hpp"
#include "kez/time/Period.hpp"

namespace kez {

using raw::Json;

namespace {

// Turns one raw JSON entry into a calibrated SwapCurve and keeps the outcome for the whole
// process. A request is first matched by a hash of the raw tree, then by the text of the repaired
// entry, and is calibrated only when both miss. Calibration gathers quote blocks into records,
// picks a solver, probes discount factors and tries the other solver if the first result fails.
// Accepted curves and entries without usable quotes are remembered; other failures are not. One
// mutex covers the caches and is released while the gate and the solvers run.
const char* const kSwapBuilderTag = "RawMarketDataLoader::buildSwapCurve";

// A bounded least-recently-used map from key to value; the content text beside each value guards
// against two entries whose keys collide.
template <class V, class K = std::string>
class SwapBuilderLru {
public:
    // The value under the key, now the most recently used, or null.
    V* findRef(const K& key) {
        // The pointer refers into the map, so it holds only until the entry is evicted, erased or
        // cleared; use it under the lock that guarded the call.
        const auto it = m_map.find(key);
        if (it == m_map.end()) return nullptr;
        // Splicing relinks the list node without copying the key or invalidating iterators, so the
        // iterator stored in the map stays good.
        m_order.splice(m_order.begin(), m_order, it->second.second);
        return &it->second.first;
    }
    // Copies the value out, so the result outlives the lock. A null value pointer asks only
    // whether the key is present, but still counts as a use and moves the key to the front.
    bool find(const K& key, V* value) {
        const auto it = m_map.find(key);
        if (it == m_map.end()) return false;
        m_order.splice(m_order.begin(), m_order, it->second.second);
        if (value != nullptr) *value = it->second.first;
        return true;
    }
    void put(const K& key, const V& value) {
        const auto it = m_map.find(key);
        if (it != m_map.end()) {
            // An existing key is overwritten in place and nothing is evicted. For the entry memos
            // this means that of two entries with the same hash, the later one holds the slot.
            it->second.first = value;
            m_order.splice(m_order.begin(), m_order, it->second.second);
            return;
        }
        // The key goes into the list first because the map entry stores the iterator to that node.
        // List and map must hold the same keys, one node each.
        m_order.push_front(key);
        m_map.emplace(key, std::make_pair(value, m_order.begin()));
        if (m_map.size() > kSwapCurveCacheCapacity) {
            // The map entry goes first, since its key is read from the list node that the next
            // line destroys. Each insertion adds one key, so dropping one is enough to return to
            // the capacity.
            m_map.erase(m_order.back());
            m_order.pop_back();
        }
    }
    void erase(const K& key) {
        const auto it = m_map.find(key);
        if (it == m_map.end()) return;
        // The list node is removed through the iterator held in the map entry, so this must come
        // before the map entry itself is erased.
        m_order.erase(it->second.second);
        m_map.erase(it);
    }
    void clear() {
        m_map.clear();
        m_order.clear();
    }
    std::size_t size() const { return m_map.size(); }

private:
    std::list<K> m_order;
    std::unordered_map<K, std::pair<V, typename std::list<K>::iterator>> m_map;
};

// What a raw entry (as handed in, before the gate) came to under one set of rules: the key of its
// repaired content in the two caches below. A repeated request finds its curve through this
// without running the gate or writing the entry out.
struct SwapBuilderEntryMemo {
    // The hash that files a memo can collide, so raw and rules are kept in full and compared
    // before the memo is believed. The id serves only the log line of a cache hit.
    Json raw;
    std::string rules;
    std::string key;
    std::string id;
};

// The mutex guards all three maps. The curves and empty maps share one kind of key, the id,
// settlement text and repaired content; entries is keyed by the hash of the raw entry and leads to
// such a key. Each map evicts on its own, so a memo may outlive the result it points to.
struct SwapBuilderCaches {
    std::mutex mutex;
    SwapBuilderLru<boost::shared_ptr<SwapCurve>> curves;
    SwapBuilderLru<bool> empty;
    SwapBuilderLru<SwapBuilderEntryMemo, std::uint64_t> entries;
};

// Folds one value into the running hash. The old hash takes part in every step, so the order of
// the values matters: arrays holding 1, 2 and 2, 1 go through different states.
void swapBuilderMix(std::uint64_t& h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 12) + (h >> 4);
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 32;
}

// Copying the bytes is the defined way to read a double's representation; a pointer cast would
// break the aliasing rules.
std::uint64_t swapBuilderBits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// A hash of the JSON tree walked in place (no text is written). Numbers go by kind and bits, so
// 1 and 1.0, or 0.0 and -0.0, which the gate or the writer may treat apart, hash apart.
void swapBuilderHash(const Json& j, std::uint64_t& h) {
    // The kind goes in first, so null, an empty array and an empty object, which add little or
    // nothing else, still feed different values.
    swapBuilderMix(h, static_cast<std::uint64_t>(j.type()));
    switch (j.type()) {
    case Json::value_t::object:
        // The size marks where a container ends; without it, [[1],2] and [[1,2]] would differ only
        // through the order of their kind codes.
        swapBuilderMix(h, j.size());
        for (const auto& [name, value] : j.get_ref<const Json::object_t&>()) {
            swapBuilderMix(h, std::hash<std::string>()(name));
            swapBuilderHash(value, h);
        }
        break;
    case Json::value_t::array:
        swapBuilderMix(h, j.size());
        for (const Json& value : j.get_ref<const Json::array_t&>()) swapBuilderHash(value, h);
        break;
    case Json::value_t::string: swapBuilderMix(h, std::hash<std::string>()(j.get_ref<const std::string&>())); break;
    case Json::value_t::number_float: swapBuilderMix(h, swapBuilderBits(j.get<double>())); break;
    case Json::value_t::number_integer: swapBuilderMix(h, static_cast<std::uint64_t>(j.get<std::int64_t>())); break;
    case Json::value_t::number_unsigned: swapBuilderMix(h, j.get<std::uint64_t>()); break;
    case Json::value_t::boolean: swapBuilderMix(h, j.get<bool>() ? 1u : 2u); break;
    case Json::value_t::binary: swapBuilderMix(h, std::hash<std::string>()(j.dump())); break;
    default: break;
    }
}

// The memo key of an entry under a rules file: the rules' fingerprint and the entry's tree.
std::uint64_t swapBuilderIdentity(const Json& entry, const std::string& rulesFingerprint) {
    // Starting from the rules' fingerprint gives the same entry a separate memo under each set of
    // rules, as the gate may repair it differently.
    std::uint64_t identity = std::hash<std::string>()(rulesFingerprint);
    swapBuilderHash(entry, identity);
    return identity;
}

// Equality as the hash sees it: same kinds, same keys in order, numbers bit for bit (a NaN equals
// itself here, so an entry holding one still finds its memo).
bool swapBuilderSame(const Json& a, const Json& b) {
    // Equal kinds are required before any value is read: the library's own comparison treats 1 and
    // 1.0 as equal, and the typed reads of b below rely on b having a's kind.
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Json::value_t::object: {
        const auto& x = a.get_ref<const Json::object_t&>();
        const auto& y = b.get_ref<const Json::object_t&>();
        if (x.size() != y.size()) return false;
        // Both iterators advance together and only i is tested against its end; the size check
        // above keeps k in range.
        for (auto i = x.begin(), k = y.begin(); i != x.end(); ++i, ++k)
            if (i->first != k->first || !swapBuilderSame(i->second, k->second)) return false;
        return true;
    }
    case Json::value_t::array: {
        const auto& x = a.get_ref<const Json::array_t&>();
        const auto& y = b.get_ref<const Json::array_t&>();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!swapBuilderSame(x[i], y[i])) return false;
        return true;
    }
    case Json::value_t::number_float: return swapBuilderBits(a.get<double>()) == swapBuilderBits(b.get<double>());
    case Json::value_t::number_integer: return a.get<std::int64_t>() == b.get<std::int64_t>();
    case Json::value_t::number_unsigned: return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    case Json::value_t::string: return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    // Null, boolean and binary values have no bit-level subtleties, so the library's comparison
    // serves.
    default: return a == b;
    }
}

// The static is built on the first call, with thread-safe initialisation, and is shared by every
// loader in the process.
SwapBuilderCaches& swapBuilderCaches() {
    static SwapBuilderCaches caches;
    return caches;
}

// Unset variables and other texts count as off. With wordsToo, "true" and "TRUE" switch on as well
// as "1", but "True" does not.
bool swapBuilderSwitch(const char* name, bool wordsToo) {
    const char* value = std::getenv(name);
    if (value == nullptr) return false;
    const std::string text(value);
    return text == "1" || (wordsToo && (text == "true" || text == "TRUE"));
}

// The variable is read once and the answer kept, so changing it after the first call has no
// effect. The solver switches, by contrast, are read again at each calibration.
bool swapBuilderDebug() {
    static const bool on = swapBuilderSwitch("KEZ_SWAPCURVE_DEBUG", false);
    return on;
}

// Gives six decimals, so 0.00000012 prints as 0.000000. Very large values are cut to the 63
// characters that fit; snprintf does not write past the buffer.
std::string swapBuilderNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// Keeps the order of the texts, so periods line up with the quotes by position. An exception
// raised for one text abandons the whole build through the handlers of buildSwapCurve.
std::vector<Period> swapBuilderPeriods(const std::vector<std::string>& texts) {
    std::vector<Period> periods;
    periods.reserve(texts.size());
    for (const std::string& text : texts) periods.emplace_back(text);
    return periods;
}

Date swapBuilderAdvance(const Date& date, const Period& period) { return date.Advance(period.length(), period.units()); }

// "ON" 1, "TN" 2, "SN" 3, else <digits><D|W|M|Y> in days (30-day months, 365-day years).
std::optional<std::int64_t> swapBuilderTenorDays(const std::string& tenor) {
    // Blanks and case are ignored: " 18m " becomes "18M" and gives 540. The approximation puts
    // "12M" (360) before "1Y" (365).
    std::string text = raw::trimText(tenor);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (text == "ON") return 1;
    if (text == "TN") return 2;
    if (text == "SN") return 3;
    // A lone unit letter such as "Y" has no count and is unreadable.
    if (text.size() < 2) return std::nullopt;
    std::int64_t n = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) return std::nullopt;
        n = n * 10 + (text[i] - '0');
        // Checking after every digit keeps n small enough that neither the next multiplication by
        // ten nor the factor 365 can overflow 64 bits.
        if (n > 2147483647) return std::nullopt;
    }
    switch (text.back()) {
    case 'D': return n;
    case 'W': return 7 * n;
    case 'M': return 30 * n;
    case 'Y': return 365 * n;
    default: return std::nullopt;
    }
}

// Ascending tenor length; unreadable tenors after the others; ties keep their order.
void swapBuilderSortTenors(std::vector<std::string>& tenors, std::vector<double>& quotes) {
    // Lists of different lengths cannot be paired, so they are left untouched, as are lists with
    // fewer than two tenors.
    if (tenors.size() != quotes.size() || tenors.size() < 2) return;
    std::vector<std::optional<std::int64_t>> days;
    for (const std::string& t : tenors) days.push_back(swapBuilderTenorDays(t));
    // Positions are sorted rather than texts, so each quote moves with its tenor: 10Y, 2Y, 5Y
    // gives the order 1, 2, 0, which is then applied to both lists.
    std::vector<std::size_t> order(tenors.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // A readable tenor goes before an unreadable one, and two unreadable ones compare as
        // equal. This keeps the comparison a strict weak ordering, which stable_sort requires.
        if (days[a].has_value() != days[b].has_value()) return days[a].has_value();
        return days[a] && *days[a] < *days[b];
    });
    std::vector<std::string> t;
    std::vector<double> q;
    for (std::size_t p : order) {
        t.push_back(tenors[p]);
        q.push_back(quotes[p]);
    }
    tenors.swap(t);
    quotes.swap(q);
}

// Bills and swaps are quoted in percent or as decimals: one decision for the whole block (percent
// when any quote exceeds 1), so a block mixing small and large percent figures is not read half
// one way and half the other.
std::vector<double> swapBuilderBlockQuotes(const std::vector<double>& yields, const std::string& block,
                                           const std::string& id) {
    // For 0.8 and 2.5 the second quote decides, giving 0.008 and 0.025. A quote of exactly 1.0
    // does not make the block percent.
    bool percent = false;
    for (double y : yields) percent = percent || y > 1.0;
    std::vector<double> quotes(yields);
    if (percent) {
        for (double& q : quotes) q /= 100.0;
        return quotes;
    }
    // With no quote above 1 the figures stay as they are, so 0.9 means 90 percent. The first quote
    // above 0.25 is logged as doubtful and the loop stops, giving one warning per block; the
    // values are not changed.
    for (double q : quotes) {
        if (q > 0.25) {
            raw::logMessage(raw::kRawLogWarn, kSwapBuilderTag,
                            id + ": " + block + " quotes read as decimals, but one of them is " + swapBuilderNumber(q));
            break;
        }
    }
    return quotes;
}

// The two lists run in parallel: yields[i] belongs to tenors[i], and any reordering must move
// both.
struct SwapBuilderBlock {
    std::vector<std::string> tenors;
    std::vector<double> yields;
};

// The block's tenors and yields when it is an object with as many yields as (non-zero) tenors.
std::optional<SwapBuilderBlock> swapBuilderBlock(const Json& set, const char* name) {
    const auto it = set.find(name);
    if (it == set.end() || !it->is_object()) return std::nullopt;
    // A missing list reads as empty and drops the block below. A list of the wrong JSON type makes
    // value() throw, which ends the whole build rather than just this block.
    SwapBuilderBlock block{it->value("Tenors", std::vector<std::string>()), it->value("Yields", std::vector<double>())};
    if (block.tenors.empty() || block.yields.size() != block.tenors.size()) return std::nullopt;
    return block;
}

// Decides whether a curve is usable by sampling its discount factors, each of which must be
// finite, above 0 and at most 1. A factor above 1, as a negative rate would give, therefore fails.
// An exception while probing also counts as a failure. The rejecting flag changes only the wording
// of the log line, not the answer.
bool swapBuilderAccept(const SwapCurve& curve, const Date& settlement, const Date& lastPillar, const std::string& id,
                       bool rejecting) {
    try {
        for (const char* probe : {"1W", "1M", "3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"}) {
            const Date d = swapBuilderAdvance(settlement, Period(probe));
            // The probes must stay in ascending order, because the first one more than seven days
            // past the last pillar ends the check with success. With a last pillar at 5Y, the
            // probes up to 5Y are tested and 10Y stops the loop.
            if (d.SerialNumber() > lastPillar.SerialNumber() + 7) return true;
            const double x = curve.DiscountFactor(d);
            if (std::isfinite(x) && x > 0.0 && x <= 1.0) continue;
            if (swapBuilderDebug())
                raw::logMessage(raw::kRawLogWarn, kSwapBuilderTag,
                                "REJECT " + id + " DF(" + d.ToString("-") + ")=" + swapBuilderNumber(x) +
                                    (rejecting ? " \xE2\x80\x94 rebuilding" : " \xE2\x80\x94 NO_REJECT (keep bad)"));
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// Entries once found to have no quotes are examined again afterwards. Their memos remain, but a
// memo whose key is in neither result cache answers nothing, so the request goes on to the gate.
void clearSwapCurveNegativeCache() {
    SwapBuilderCaches& caches = swapBuilderCaches();
    std::lock_guard<std::mutex> lock(caches.mutex);
    caches.empty.clear();
    if (swapBuilderDebug()) raw::logMessage(raw::kRawLogDebug, kSwapBuilderTag, "negative cache CLEARED (positive cache kept)");
}

// Drops curves, empty marks and memos under one lock, so no other thread sees them half cleared.
// Curves already handed out live on through their shared pointers.
void clearSwapCurveCaches() {
    SwapBuilderCaches& caches = swapBuilderCaches();
    std::lock_guard<std::mutex> lock(caches.mutex);
    caches.empty.clear();
    caches.curves.clear();
    caches.entries.clear();
}

// Counts the curves only, not the empty marks or the memos.
std::size_t swapCurveCacheSize() {
    SwapBuilderCaches& caches = swapBuilderCaches();
    std::lock_guard<std::mutex> lock(caches.mutex);
    return caches.curves.size();
}

// Returns a curve that passed the discount factor check, or null. Null covers a refused entry,
// missing data, a failed calibration and any exception caught here, so callers must test the
// pointer; the reason, where one is reported, is in the log.
boost::shared_ptr<SwapCurve> RawMarketDataLoader::buildSwapCurve(const Json& entry) const {
    try {
        // Runs ahead of the memo lookup, so even an entry whose curve is cached goes through this
        // check.
        raw::refuseBadEntryElements(raw::RawCurveKind::SwapCurve, entry);
        SwapBuilderCaches& caches = swapBuilderCaches();
        const std::uint64_t identity = swapBuilderIdentity(entry, m_rulesFingerprint);
        {
            // The lock ends with this block. The mutex is not recursive, so holding it until the
            // later lookups of the same call would deadlock.
            std::lock_guard<std::mutex> lock(caches.mutex);
            const SwapBuilderEntryMemo* memo = caches.entries.findRef(identity);
            // The hash only finds a candidate; the full comparison decides. On a collision, or
            // when the key has been evicted from both result caches, control falls through to the
            // gate.
            if (memo != nullptr && memo->rules == m_rulesFingerprint && swapBuilderSame(memo->raw, entry)) {
                if (caches.empty.find(memo->key, nullptr)) return {};
                boost::shared_ptr<SwapCurve> cached;
                if (caches.curves.find(memo->key, &cached)) {
                    if (swapBuilderDebug()) raw::logMessage(raw::kRawLogDebug, kSwapBuilderTag, "CACHED " + memo->id);
                    return cached;
                }
            }
        }
        // Called under the caches' lock once the repaired content's key is known.
        const auto remember = [&](const std::string& key, const std::string& id) {
            // Files the raw entry, not the repaired one, because the raw form is what the next
            // request brings. The memo holds its own copies and does not depend on the caller's
            // objects.
            caches.entries.put(identity, SwapBuilderEntryMemo{entry, m_rulesFingerprint, key, id});
        };
        const std::optional<Json> checked = applyQualityCheck(entry, raw::RawCurveKind::SwapCurve);
        // A refused entry leaves no trace in the caches, so the gate judges it again on each
        // request.
        if (!checked) return {};
        // From here on the repaired entry is read; the raw one serves only the memo.
        const Json& e = *checked;
        const std::string settlementText =
            e.value("SettlementDate", e.value("settlementDate", e.value("referenceDate", std::string())));
        if (settlementText.empty()) return {};
        const std::string id = e.value("curve_id", std::string());
        // The content of the repaired entry belongs to the key: a patched entry, or the entry of
        // another root or day with the same identifier and date, is another curve.
        const std::string content = e.dump();
        const std::string key = id + "|" + settlementText + "|" + content;
        {
            // A second lookup, now by repaired content: raw entries that differ but are repaired
            // to the same text share one curve. Recording the memo on a hit lets the next
            // identical request skip the gate.
            std::lock_guard<std::mutex> lock(caches.mutex);
            if (caches.empty.find(key, nullptr)) {
                remember(key, id);
                return {};
            }
            boost::shared_ptr<SwapCurve> cached;
            if (caches.curves.find(key, &cached)) {
                remember(key, id);
                if (swapBuilderDebug()) raw::logMessage(raw::kRawLogDebug, kSwapBuilderTag, "CACHED " + id);
                return cached;
            }
        }
        const Date settlement = *raw::readEntryDate(settlementText);
        const auto setIt = e.find("CalibrationSet");
        if (setIt == e.end() || !setIt->is_object()) return {};
        const Json& set = *setIt;
        const Calendar calendar = raw::calendarFromKey(e.value("calendar", std::string("China.IB")));
        const DayCounter curveDayCounter = raw::readDayCounter(e, "DayCounter", "ActActISDA");
        const int variable = raw::parseInterpolatedVariable(e.value("InterpolatedVariable", std::string("SIMPLERATES")));
        const int method = raw::parseInterpolationMethod(e.value("InterpolationMethod", std::string("LINEARINTERPOLATION")));
        const bool useGlobalSolver = e.value("useGlobalSolver", true);

        // Blocks are gathered in a fixed order: overnight, futures, deposits, swaps. A block that
        // is absent, or whose counts do not match, adds no record and does not stop the others.
        std::vector<CurveData> records;
        const auto flags = [](std::size_t n) { return std::vector<bool>(n, true); };
        const auto zeros = [](std::size_t n) { return std::vector<double>(n, 0.0); };
        const DateAdjusterRule roll = static_cast<DateAdjusterRule>(2);
        if (auto b = swapBuilderBlock(set, "OvernightRateCurveData")) {
            const DayCounter dc = raw::readDayCounter(set["OvernightRateCurveData"], "DayCounter", "Act360");
            std::vector<double> quotes(b->yields);
            // Overnight quotes are read as percent whatever their size: 0.5 becomes 0.005. The
            // block-wide decision used for DiroCurveData and the swaps does not apply here.
            for (double& q : quotes) q /= 100.0;
            records.push_back(OvernightRateCurveData(dc, settlement, swapBuilderPeriods(b->tenors), quotes,
                                                     zeros(quotes.size()), flags(quotes.size()), calendar));
        }
        if (auto b = swapBuilderBlock(set, "DiroFutureCurveData")) {
            const Json& block = set["DiroFutureCurveData"];
            const DayCounter dc = raw::readDayCounter(block, "DayCounter", "Act360");
            std::vector<double> convexities = block.value("convexities", std::vector<double>());
            // Convexities are used only when there is one per tenor; a missing or mismatched list
            // becomes all zeros.
            if (convexities.size() != b->tenors.size()) convexities.assign(b->tenors.size(), 0.0);
            // The quotes are passed as they stand, without percent scaling, and the settlement
            // date is repeated once per tenor.
            records.push_back(DiroFutureCurveData(dc, std::vector<Date>(b->tenors.size(), settlement),
                                                  swapBuilderPeriods(b->tenors), b->yields, convexities,
                                                  zeros(b->yields.size()), flags(b->yields.size()), calendar, roll,
                                                  true, false));
        }
        if (auto b = swapBuilderBlock(set, "DiroCurveData")) {
            const DayCounter dc = raw::readDayCounter(set["DiroCurveData"], "DayCounter", "Act360");
            const std::vector<double> quotes = swapBuilderBlockQuotes(b->yields, "DiroCurveData", id);
            records.push_back(DiroCurveData(dc, settlement, swapBuilderPeriods(b->tenors), quotes, zeros(quotes.size()),
                                            flags(quotes.size()), calendar, roll, true, false));
        }
        if (auto b = swapBuilderBlock(set, "VanillaSwapCurveData")) {
            const Json& block = set["VanillaSwapCurveData"];
            // Sorting comes before the quotes and periods are derived, so that both follow the
            // sorted order and still match by position.
            swapBuilderSortTenors(b->tenors, b->yields);
            const std::vector<double> quotes = swapBuilderBlockQuotes(b->yields, "VanillaSwapCurveData", id);
            const DayCounter dc = raw::readDayCounter(block, "DayCounter", "Act360");
            // The RateConvention spelling is preferred; rate_convention is read only when the
            // first is missing or empty.
            std::string convention = block.value("RateConvention", std::string());
            if (convention.empty()) convention = block.value("rate_convention", std::string());
            const std::vector<Period> periods = swapBuilderPeriods(b->tenors);
            // Without a named convention the swap terms are spelled out here: maturities become
            // dates through the calendar and roll rule, and the block's DayCounter is passed. With
            // a name, the convention object and the periods are passed instead.
            if (convention.empty()) {
                Calendar held(calendar);
                const std::vector<Date> maturities = CurveData::DatesFromTenors(held, settlement, periods, roll);
                records.push_back(VanillaSwapCurveData(
                    settlement, 0, maturities, calendar, roll, roll, quotes, Quarterly, Quarterly, dc, dc, Period("3M"),
                    1, true, 1, 0.0, zeros(quotes.size()), flags(quotes.size()),
                    DayCounter(static_cast<std::int32_t>(DayCounter::Act365Fixed)), true, Quarterly, 1000000.0, true,
                    Continuous));
            } else {
                // An unknown name does not stop the build: the curve is made with the SOFR
                // convention and cached like any other, and the error log is what tells the two
                // apart.
                bool fellBack = false;
                const RateConvention rc = RateConvention::FindByNameOrFallback(convention, "SOFR", &fellBack);
                if (fellBack)
                    raw::logMessage(raw::kRawLogError, kSwapBuilderTag,
                                    "Unknown RateConvention '" + convention + "', fallback to SOFR; curve_id=" + id);
                records.push_back(VanillaSwapCurveData(settlement, periods, quotes, rc, zeros(quotes.size()),
                                                       flags(quotes.size()), calendar));
            }
        }
        // The lack of usable blocks follows from the content alone, so it can be remembered under
        // the content key, and a repeat returns null without parsing the blocks.
        if (records.empty()) {
            std::lock_guard<std::mutex> lock(caches.mutex);
            caches.empty.put(key, true);
            remember(key, id);
            return {};
        }
        // The records are moved, so the vector must not be used after this. Every solver attempt
        // below shares this one calibration set.
        const CalibrationSetPtr instruments = boost::make_shared<CalibrationSet>(std::move(records));

        // Solver choice: the global bootstrap for curves reaching beyond two years with fewer than
        // 20 quotes (unless forced), the sequential one otherwise.
        Date lastPillar = settlement;
        std::size_t tenorCount = 0;
        // Only swap and DiroCurveData tenors move the last pillar; overnight and futures tenors
        // are counted further down but do not extend it.
        for (const char* name : {"VanillaSwapCurveData", "DiroCurveData"}) {
            const auto it = set.find(name);
            if (it == set.end() || !it->is_object()) continue;
            const auto tenors = it->find("Tenors");
            if (tenors == it->end() || !tenors->is_array()) continue;
            for (const Json& t : *tenors) {
                if (!t.is_string()) continue;
                try {
                    const Date d = swapBuilderAdvance(settlement, Period(t.get<std::string>()));
                    if (d.SerialNumber() > lastPillar.SerialNumber()) lastPillar = d;
                } catch (...) {
                    // An unreadable tenor has already failed its block or is not one.
                }
            }
        }
        const Date twoYears = swapBuilderAdvance(settlement, Period("2Y"));
        // With no such tenor beyond settlement, the pillar is set to two years. The strict
        // comparison on the next line then selects the sequential solver, and the probes run to
        // about 2Y.
        if (lastPillar.SerialNumber() <= settlement.SerialNumber()) lastPillar = twoYears;
        // A longest tenor of exactly 2Y stays sequential. With 3Y, a curve of 12 tenors stays
        // global, while one of 20 is switched back by the count below.
        bool global = useGlobalSolver && lastPillar.SerialNumber() > twoYears.SerialNumber();
        for (const char* name : {"OvernightRateCurveData", "VanillaSwapCurveData", "DiroCurveData", "DiroFutureCurveData"}) {
            const auto it = set.find(name);
            if (it == set.end() || !it->is_object()) continue;
            const auto tenors = it->find("Tenors");
            if (tenors != it->end() && tenors->is_array()) tenorCount += tenors->size();
        }
        // The sequential switch wins when both are set. The global switch only lifts the limit of
        // 20 tenors; it does not turn the global solver on for a short curve or against
        // useGlobalSolver.
        if (swapBuilderSwitch("KEZ_SWAPCURVE_FORCE_SEQUENTIAL", true)) global = false;
        else if (!swapBuilderSwitch("KEZ_SWAPCURVE_FORCE_GLOBAL", true) && tenorCount >= 20) global = false;
        const bool rejecting = !swapBuilderSwitch("KEZ_SWAPCURVE_NO_REJECT", false);

        const auto make = [&](bool g) {
            return boost::make_shared<SwapCurve>(settlement, instruments, variable, method, curveDayCounter, g);
        };
        // Builds with one solver and, when rejecting, builds a fresh curve once more if the first
        // fails the check. If neither passes, the first is still returned, and an exception gives
        // null. A non-null result is therefore not yet an accepted one.
        const auto attempt = [&](bool g) -> boost::shared_ptr<SwapCurve> {
            try {
                boost::shared_ptr<SwapCurve> c = make(g);
                if (swapBuilderAccept(*c, settlement, lastPillar, id, rejecting)) return c;
                if (rejecting) {
                    boost::shared_ptr<SwapCurve> again = make(g);
                    if (swapBuilderAccept(*again, settlement, lastPillar, id, rejecting)) return again;
                }
                return c;
            } catch (...) {
                return {};
            }
        };
        boost::shared_ptr<SwapCurve> curve = attempt(global);
        // The check is repeated because attempt may hand back a curve that failed it.
        bool good = curve && swapBuilderAccept(*curve, settlement, lastPillar, id, rejecting);
        if (!good) {
            if (global && swapBuilderDebug())
                raw::logMessage(raw::kRawLogWarn, kSwapBuilderTag,
                                id + " global solver failed DF check/exception \xE2\x80\x94 retry sequential");
            // The fallback works in both directions: a failed sequential build is retried with the
            // global solver, even for a short curve.
            boost::shared_ptr<SwapCurve> second = attempt(!global);
            if (second) {
                if (swapBuilderAccept(*second, settlement, lastPillar, id, rejecting)) {
                    curve = second;
                    good = true;
                } else if (!curve) {
                    curve = second;
                }
            }
        }
        if (!curve) return {};
        // A curve that failed with both solvers is neither returned nor cached, so the next
        // request calibrates again.
        if (!good) {
            if (swapBuilderDebug())
                raw::logMessage(raw::kRawLogWarn, kSwapBuilderTag, "STILL_BAD " + id + " \xE2\x80\x94 not caching");
            return {};
        }
        if (swapBuilderDebug() && (id == "USD_EFFR" || id == "USD_SOFR")) {
            try {
                const Date d1(10, 7, 2026), d2(13, 10, 2026);
                raw::logMessage(raw::kRawLogDebug, kSwapBuilderTag,
                                id + " useGlobalSolver=" + (global ? "1" : "0") +
                                    " calibSize=" + std::to_string(instruments->InstrumentCount()) +
                                    " DF(0710)=" + swapBuilderNumber(curve->DiscountFactor(d1)) +
                                    " DF(1013)=" + swapBuilderNumber(curve->DiscountFactor(d2)) + " ZR(1013)=" +
                                    swapBuilderNumber(curve->ZeroRate(d2, DayCounter(-1), true, Continuous)));
            } catch (...) {
                // The probe only reports; the curve stands.
            }
        }
        // The lock was not held during calibration, so two threads may have built the same curve;
        // the later put replaces the earlier one, and both callers keep a working pointer.
        std::lock_guard<std::mutex> lock(caches.mutex);
        // The cache stores the pointer, so later callers receive this same SwapCurve object, not a
        // copy.
        caches.curves.put(key, curve);
        // The empty map is consulted before the curves, so a key left in both would answer null.
        caches.empty.erase(key);
        remember(key, id);
        return curve;
    } catch (const std::exception& e) {
        raw::logBuildFailure("buildSwapCurve", &e);
    } catch (...) {
        raw::logBuildFailure("buildSwapCurve", nullptr);
    }
    // Both handlers arrive here, so a logged exception looks to the caller just like an entry
    // without a curve.
    return {};
}

} // namespace kez
