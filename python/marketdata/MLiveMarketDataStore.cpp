/*
 * Serves curve, volatility and estimator wrappers to Python from a market-data snapshot, each one
 * built on request by the snapshot store. A traits table ties each wrapper type to its store
 * getter, and shared templates do the building, caching and rebinding. The live store keeps one
 * wrapper per identifier and kind, and after a successful load or patch it rebinds them in place,
 * so pointers Python already holds show the new data. The JSON reader uses the same build step but
 * keeps nothing. A getter that fails returns null and leaves its reason for lastError, so a
 * snapshot must be loaded first.
 */
#include "marketdata/MLiveMarketDataStore.hpp"

#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/marketdata/raw/MarketDataSnapshotStore.hpp"
#include "kez/marketdata/raw/RawLoaderSupport.hpp"
#include "kez/math/HistVols.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"
#include "CurveHandles.hpp"
#include "bonds/MBondCurves.hpp"
#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"
#include "fxvol/MFXCurves2.hpp"
#include "fxvol/MFXVolSurface.hpp"
#include "fxvol/MFXVolSurface2.hpp"
#include "options/MHistVols.hpp"
#include "vol/MForwardCurves.hpp"
#include "vol/MLocalVol.hpp"
#include "vol/MVolSurface.hpp"

namespace kez {

// Named (not anonymous) because the store's cache record holds these types.
namespace live_store_detail {

using raw::RawCurveKind;

// Per kind: the store's getter, how a wrapper is made from the built object and how it is rebound.
template <class W>
struct LiveStoreKind;

// Writes one row of the traits table. makeExpr and rebindExpr are pasted into the bodies of make
// and rebind, so they must use the parameter names found there: `object` for the built core object
// and `wrapper` for the wrapper to rebind. A comma inside either expression has to stand within
// parentheses, or the preprocessor takes it for the next argument. make returns a raw new object,
// which the calling code has to own.
#define KEZ_LIVE_STORE_KIND(Wrapper, CoreType, Kind, getter, makeExpr, rebindExpr)                               \
    template <>                                                                                                   \
    struct LiveStoreKind<Wrapper> {                                                                               \
        using Core = CoreType;                                                                                    \
        static constexpr RawCurveKind kind = RawCurveKind::Kind;                                                  \
        static boost::shared_ptr<Core> build(const MarketDataSnapshotStore& store, const std::string& id) {       \
            return store.getter(id);                                                                              \
        }                                                                                                         \
        static Wrapper* make(const boost::shared_ptr<Core>& object) { return makeExpr; }                          \
        static void rebind(Wrapper& wrapper, const boost::shared_ptr<Core>& object) { rebindExpr; }               \
    };

// The rows differ in how the wrapper takes the core object. Swap and bond curves go in through
// YieldCurveSharedPtr, and MYieldCurve2 and MFXForwardPointsCurve2 are constructed from the
// dereferenced object but rebound from the pointer. For MHistVols the core type is HistVols while
// the kind is spelt HistVol.
KEZ_LIVE_STORE_KIND(MYieldCurve, YieldCurve, YieldCurve, getYieldCurve, new MYieldCurve(YieldCurveSharedPtr(object)),
                    wrapper.assignFromSharedPtr(YieldCurveSharedPtr(object)))
KEZ_LIVE_STORE_KIND(MYieldCurve2, YieldCurve2, YieldCurve2, getYieldCurve2, new MYieldCurve2(*object),
                    wrapper.assignFromSharedPtr(object))
KEZ_LIVE_STORE_KIND(MSwapCurve, SwapCurve, SwapCurve, getSwapCurve, new MSwapCurve(YieldCurveSharedPtr(object)),
                    wrapper.assignFromSharedPtr(YieldCurveSharedPtr(object)))
KEZ_LIVE_STORE_KIND(MBondCurve, BondCurve, BondCurve, getBondCurve, new MBondCurve(YieldCurveSharedPtr(object)),
                    wrapper.assignFromSharedPtr(YieldCurveSharedPtr(object)))
KEZ_LIVE_STORE_KIND(MCreditCurve, CreditCurve, CreditCurve, getCreditCurve,
                    new MCreditCurve(CreditCurveSharedPtr(object)), wrapper.assignFromSharedPtr(CreditCurveSharedPtr(object)))
KEZ_LIVE_STORE_KIND(MBondSpreadCurve, BondSpreadCurve, BondSpreadCurve, getBondSpreadCurve,
                    new MBondSpreadCurve(BondSpreadCurveSharedPtr(object)),
                    wrapper.assignFromSharedPtr(BondSpreadCurveSharedPtr(object)))
KEZ_LIVE_STORE_KIND(MFXForwardPointsCurve, FXForwardPointsCurve, FXForwardPointsCurve, getFXForwardPointsCurve,
                    new MFXForwardPointsCurve(FXForwardPointsCurveSharedPtr(object)),
                    wrapper.assignFromSharedPtr(FXForwardPointsCurveSharedPtr(object)))
KEZ_LIVE_STORE_KIND(MFXForwardPointsCurve2, FXForwardPointsCurve2, FXForwardPointsCurve2, getFXForwardPointsCurve2,
                    new MFXForwardPointsCurve2(*object), wrapper.assignFromSharedPtr(object))
KEZ_LIVE_STORE_KIND(MForwardCurve, ForwardCurve, ForwardCurve, getForwardCurve,
                    new MForwardCurve(ForwardCurveSharedPtr(object)), wrapper.assignFromSharedPtr(ForwardCurveSharedPtr(object)))
KEZ_LIVE_STORE_KIND(MVolSurface, VolSurface, VolSurface, getVolSurface, new MVolSurface(VolSurfaceSharedPtr(object)),
                    wrapper.assignFromSharedPtr(VolSurfaceSharedPtr(object)))
KEZ_LIVE_STORE_KIND(MFXVolSurface, FXVolSurface, FXVolSurface, getFXVolSurface,
                    new MFXVolSurface(FXVolSurfaceSharedPtr(object)), wrapper.assignFromSharedPtr(FXVolSurfaceSharedPtr(object)))
KEZ_LIVE_STORE_KIND(MFXVolSurface2, FXVolSurface2, FXVolSurface2, getFXVolSurface2,
                    new MFXVolSurface2(FXVolSurface2SharedPtr(object)),
                    wrapper.assignFromSharedPtr(FXVolSurface2SharedPtr(object)))
KEZ_LIVE_STORE_KIND(MLocalVol, LocalVol, LocalVol, getLocalVol, new MLocalVol(LocalVolSharedPtr(object)),
                    wrapper.assignFromSharedPtr(LocalVolSharedPtr(object)))
KEZ_LIVE_STORE_KIND(MHistVols, HistVols, HistVol, getHistVol, new MHistVols(object), wrapper.assignFromSharedPtr(object))

#undef KEZ_LIVE_STORE_KIND

template <class W>
struct LiveStoreItem {
    // The slot owns the wrapper and Python gets the bare pointer. A refresh must therefore assign
    // into this object and not replace it, or pointers handed out earlier would dangle.
    std::unique_ptr<W> object;
    std::string entryKey; // "<kind>:<curve_id>" of the entry the object was last built from
};

// Keyed by the identifier the caller asked for, not by entryKey, so two identifiers that name the
// same entry get separate wrappers.
template <class W>
using LiveStoreSlot = std::map<std::string, LiveStoreItem<W>>;

} // namespace live_store_detail

namespace {

using namespace live_store_detail;

// Gives the node key of the entry that an identifier names in the current snapshot. An empty
// string means there is no such entry, which liveStoreRefresh takes as a sign to leave the object
// alone.
std::string liveStoreEntryKey(const MarketDataSnapshotStore& store, RawCurveKind kind, const std::string& id) {
    const std::optional<raw::CurveRef> entry = store.entryOf(kind, id);
    return entry ? raw::curveNodeKey(*entry) : std::string();
}

// Builds the entry; a null result leaves the reason in `reason`: the builder's own words (they
// lead, as the raw store gives them) and the entry they concern, or that there is no such entry.
template <class W>
boost::shared_ptr<typename LiveStoreKind<W>::Core>
liveStoreBuild(const MarketDataSnapshotStore& store, const char* method, const char* id, std::string& reason) {
    using Kind = LiveStoreKind<W>;
    // An empty reason goes with a successful build. The callers copy it into lastError as it is,
    // so a good request also clears the text of an earlier failure.
    reason.clear();
    const std::string where = std::string(method) + ": ";
    // Tested before anything else uses id, because building a std::string from a null pointer is
    // undefined.
    if (id == nullptr) {
        reason = where + "id is None";
        return {};
    }
    if (!store.isLoaded()) {
        reason = where + "no snapshot loaded";
        return {};
    }
    // Drops any failure text left by an earlier build, so that what is taken after this build can
    // only concern this entry.
    raw::takeLastBuildFailure();
    const std::string key(id);
    const boost::shared_ptr<typename Kind::Core> object = Kind::build(store, key);
    if (object) return object;
    const std::string entry = raw::curveKindName(Kind::kind) + " entry '" + key + "'";
    const std::string failure = raw::takeLastBuildFailure();
    // A missing entry is reported ahead of any failure text. With id "USD" and no such entry, the
    // reason reads "<method>: no <kind> entry 'USD' in the snapshot". If the entry exists, the
    // builder's words come first and the entry follows in parentheses, and the last branch covers
    // a build that failed without saying why.
    if (!store.entryOf(Kind::kind, key))
        reason = where + "no " + entry + " in the snapshot";
    else if (!failure.empty())
        reason = failure + " (the " + entry + " of the snapshot)";
    else
        reason = where + "the " + entry + " of the snapshot did not build";
    // The pointer is null here, as a successful build returned earlier.
    return object;
}

// Returns the one wrapper the slot holds for this identifier, bound to what the store gives now.
// The store is asked on every call, also when a wrapper is cached, so the cache preserves the
// wrapper's identity and does not spare the call to the store. When the build fails the result is
// null, though a wrapper cached earlier stays in the slot with its old binding.
template <class W>
W* liveStoreGet(MarketDataSnapshotStore& store, LiveStoreSlot<W>& slot, std::shared_mutex& mutex, const char* id,
                const char* method, std::string& lastError, std::mutex& errorMutex) {
    using Kind = LiveStoreKind<W>;
    std::string reason;
    const boost::shared_ptr<typename Kind::Core> object = liveStoreBuild<W>(store, method, id, reason);
    {
        // The error text has its own mutex, held just for the assignment, so reporting does not
        // wait for the cache lock.
        std::lock_guard<std::mutex> lock(errorMutex);
        lastError = reason;
    }
    if (!object) return nullptr;
    const std::string key(id);
    // Looked up with no cache lock held, and remembered beside the wrapper so that a later refresh
    // can tell whether the identifier has come to name another entry.
    const std::string entryKey = liveStoreEntryKey(store, Kind::kind, key);
    W* found = nullptr;
    {
        // The common case, a wrapper that exists already, needs just a shared lock, so several
        // threads can look up at once.
        std::shared_lock<std::shared_mutex> lock(mutex);
        const auto it = slot.find(key);
        if (it != slot.end()) found = it->second.object.get();
    }
    if (found == nullptr) {
        std::unique_lock<std::shared_mutex> lock(mutex);
        // The search is repeated under the exclusive lock because another thread may have added
        // the same identifier after the shared lock was released. Without it this thread would
        // return a wrapper the slot does not hold.
        const auto it = slot.find(key);
        if (it == slot.end()) {
            // Held by a unique_ptr so that the wrapper is freed if the insertion throws. The bare
            // pointer is read before the move, which leaves `made` empty. A new wrapper is already
            // bound to the object, so this path returns without a rebind.
            std::unique_ptr<W> made(Kind::make(object));
            W* result = made.get();
            slot.emplace(key, LiveStoreItem<W>{std::move(made), entryKey});
            return result;
        }
        found = it->second.object.get();
    }
    // An existing wrapper is assigned the fresh object in place, which every holder of the pointer
    // sees. The cache lock is not held during the assignment, because it covers the maps and not
    // the contents of the wrappers.
    Kind::rebind(*found, object);
    std::unique_lock<std::shared_mutex> lock(mutex);
    slot[key].entryKey = entryKey;
    return found;
}

// Rebinds the slot's objects to the current snapshot: all of them after a load, else those whose
// entry the patch wrote or reached through its inputs, or whose identifier now names another entry.
template <class W>
int liveStoreRefresh(MarketDataSnapshotStore& store, LiveStoreSlot<W>& slot, std::shared_mutex& mutex,
                     const std::set<std::string>& impacted, bool everything) {
    using Kind = LiveStoreKind<W>;
    // A copy of the slot's contents, taken so that the builds below run without the cache lock and
    // getters are not held up by them. The wrapper pointers stay valid because entries are not
    // removed from a slot before the store is destroyed. A wrapper added after the copy is not
    // visited in this pass.
    std::vector<std::tuple<std::string, W*, std::string>> items;
    {
        std::shared_lock<std::shared_mutex> lock(mutex);
        items.reserve(slot.size());
        for (const auto& item : slot) items.emplace_back(item.first, item.second.object.get(), item.second.entryKey);
    }
    int rebound = 0;
    for (const auto& [id, object, previousKey] : items) {
        if (object == nullptr) continue;
        const std::string entryKey = liveStoreEntryKey(store, Kind::kind, id);
        // An identifier that left the snapshot keeps its object bound to what it had.
        if (entryKey.empty()) continue;
        // A patch skips an object only if its identifier still names the same entry and that entry
        // was not impacted. Suppose three objects are bound to entries A, B and C, and the patch
        // writes A and reaches B through its inputs: A and B are rebound, C is skipped, and the
        // count is 2. If the identifier of the third now names D, the differing key gets it
        // rebound even when D is not in the impacted set.
        if (!everything && entryKey == previousKey && impacted.count(entryKey) == 0) continue;
        const boost::shared_ptr<typename Kind::Core> built = Kind::build(store, id);
        // An entry that does not build leaves the wrapper on its former data and is not counted.
        // The stored key stays as it was too, so an identifier that moved to another entry still
        // shows a difference at the next refresh and is tried again.
        if (!built) continue;
        Kind::rebind(*object, built);
        ++rebound;
        std::unique_lock<std::shared_mutex> lock(mutex);
        // Found again by identifier, since the lock was released after the copy was made. The new
        // key is written after the rebind, so the slot does not claim an entry the wrapper has not
        // yet received.
        const auto it = slot.find(id);
        if (it != slot.end()) it->second.entryKey = entryKey;
    }
    return rebound;
}

// YYYYMMDD and YYYY-MM-DD become YYYY/MM/DD; empty or unreadable texts give the null date.
Date liveStoreDate(const char* text) {
    // The length decides the reading: "20240315" has 8 characters and is cut at 4 and 6, while
    // "2024-03-15" has 10 with a dash at index 4 and is cut around the dashes. Both become
    // "2024/03/15". Other texts, such as one already written with slashes in that form, go to Date
    // unchanged.
    std::string given = text != nullptr ? text : "";
    if (given.size() == 8) given = given.substr(0, 4) + "/" + given.substr(4, 2) + "/" + given.substr(6, 2);
    else if (given.size() == 10 && given[4] == '-')
        given = given.substr(0, 4) + "/" + given.substr(5, 2) + "/" + given.substr(8, 2);
    if (given.empty()) return Date();
    try {
        return Date(given);
    } catch (...) {
        return Date();
    }
}

// Computes a new estimator from price history and gives it to the caller. It does not enter the
// cache, so later patches do not rebind it. The callers clear lastError first, and the fallback
// text below depends on that.
MHistVols* liveStoreHistVolFromPriceData(const MarketDataSnapshotStore& store, std::string& lastError,
                                         const char* product_type, const char* instrument_code,
                                         const char* valuation_date, int sample_num, const char* model,
                                         const char* return_method, double annual_factor) {
    std::string message;
    const boost::shared_ptr<HistVols> vols = store.getHistVolFromPriceData(
        product_type, instrument_code, liveStoreDate(valuation_date), sample_num, model != nullptr ? model : "EWMA",
        return_method != nullptr ? return_method : "LOG_RETURN", annual_factor, &message);
    // The message is kept even when an estimator comes back, so a non-empty lastError after this
    // call does not by itself mean failure; the null result does.
    if (!message.empty()) lastError = message;
    if (vols) return new MHistVols(vols);
    // Reached when there is no estimator and the store passed no message. The store's own last
    // error comes next, and a fixed text last, so a null result does not go without a reason.
    if (lastError.empty()) {
        const std::string storeError = store.lastError();
        lastError = storeError.empty() ? std::string("getHistVolFromPriceData failed") : storeError;
    }
    return nullptr;
}

} // namespace

// One slot per wrapper type. The struct is only declared in the header, which keeps the wrapper
// headers out of it, and is completed here, where the constructor and destructor need the full
// type. A new kind needs a traits row, a slot here, a line in refreshCachedObjects and a getter.
struct MLiveMarketDataStore::Caches {
    live_store_detail::LiveStoreSlot<MYieldCurve> yieldCurve;
    live_store_detail::LiveStoreSlot<MYieldCurve2> yieldCurve2;
    live_store_detail::LiveStoreSlot<MSwapCurve> swapCurve;
    live_store_detail::LiveStoreSlot<MBondCurve> bondCurve;
    live_store_detail::LiveStoreSlot<MCreditCurve> creditCurve;
    live_store_detail::LiveStoreSlot<MBondSpreadCurve> bondSpreadCurve;
    live_store_detail::LiveStoreSlot<MFXForwardPointsCurve> fxForwardPointsCurve;
    live_store_detail::LiveStoreSlot<MFXForwardPointsCurve2> fxForwardPointsCurve2;
    live_store_detail::LiveStoreSlot<MForwardCurve> forwardCurve;
    live_store_detail::LiveStoreSlot<MVolSurface> volSurface;
    live_store_detail::LiveStoreSlot<MFXVolSurface> fxVolSurface;
    live_store_detail::LiveStoreSlot<MFXVolSurface2> fxVolSurface2;
    live_store_detail::LiveStoreSlot<MLocalVol> localVol;
    live_store_detail::LiveStoreSlot<MHistVols> histVol;
};

MLiveMarketDataStore::MLiveMarketDataStore() : m_store(new MarketDataSnapshotStore()), m_caches(new Caches()) {}

// Deletes the wrappers under the exclusive lock. Every pointer the cached getters handed out ends
// with the store, so Python must not use one after that. The lock is released at the end of this
// body, before the mutex itself is destroyed.
MLiveMarketDataStore::~MLiveMarketDataStore() {
    std::unique_lock<std::shared_mutex> lock(m_cacheMutex);
    m_caches.reset();
}

// The common end of a load and of both patch calls. On failure it records a reason, with the
// store's own text preferred to the one passed in, and leaves the wrappers, the impact lists and
// the refresh count as the last success left them.
bool MLiveMarketDataStore::finish(bool ok, const std::string& error, bool everything) {
    if (!ok) {
        const std::string storeError = m_store->lastError();
        m_lastError = storeError.empty() ? error : storeError;
        return false;
    }
    refreshCachedObjects(everything);
    rebuildUpdateImpact();
    return true;
}

bool MLiveMarketDataStore::loadSnapshot(const char* json_file_path) {
    m_lastError.clear();
    if (json_file_path == nullptr) {
        m_lastError = "json_file_path is null";
        return false;
    }
    std::string error;
    // A load replaces the whole snapshot, so every cached object is due for a rebind whatever the
    // impact lists say.
    return finish(m_store->loadFromFile(json_file_path, &error), error, true);
}

bool MLiveMarketDataStore::applyUpdate(const char* patch_json_file_path) {
    m_lastError.clear();
    if (patch_json_file_path == nullptr) {
        m_lastError = "patch_json_file_path is null";
        return false;
    }
    std::string error;
    const bool ok = m_store->applyUpdateFromFile(patch_json_file_path, &error);
    // The impact is read only after a patch that succeeded, since a failed one has none of its own
    // to report. When beyondSections is set, the listed entries do not cover all that changed, and
    // the refresh treats the patch like a load.
    return finish(ok, error, ok && m_store->lastUpdateImpact().beyondSections);
}

bool MLiveMarketDataStore::applyUpdateFromString(const char* patch_json_utf8) {
    m_lastError.clear();
    if (patch_json_utf8 == nullptr) {
        m_lastError = "patch_json_utf8 is null";
        return false;
    }
    std::string error;
    const bool ok = m_store->applyUpdateFromJsonString(patch_json_utf8, &error);
    return finish(ok, error, ok && m_store->lastUpdateImpact().beyondSections);
}

void MLiveMarketDataStore::refreshCachedObjects(bool everything) {
    std::set<std::string> impacted;
    // Updated entries and those affected through their inputs are merged into one set, as either
    // is reason enough to rebind. For a full refresh the set stays empty, because liveStoreRefresh
    // does not consult it then.
    if (!everything) {
        const raw::UpdateImpact impact = m_store->lastUpdateImpact();
        for (const raw::CurveRef& ref : impact.updated) impacted.insert(raw::curveNodeKey(ref));
        for (const raw::CurveRef& ref : impact.affected) impacted.insert(raw::curveNodeKey(ref));
    }
    Caches& c = *m_caches;
    MarketDataSnapshotStore& s = *m_store;
    int count = 0;
    count += liveStoreRefresh(s, c.yieldCurve, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.yieldCurve2, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.swapCurve, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.bondCurve, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.creditCurve, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.bondSpreadCurve, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.fxForwardPointsCurve, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.fxForwardPointsCurve2, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.forwardCurve, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.volSurface, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.fxVolSurface, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.fxVolSurface2, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.histVol, m_cacheMutex, impacted, everything);
    count += liveStoreRefresh(s, c.localVol, m_cacheMutex, impacted, everything);
    // The sum over all slots, counting objects actually rebound. Objects whose identifier left the
    // snapshot or whose build failed are not in it, so after a load it can be lower than the
    // number of cached objects.
    m_lastRefreshCount = count;
}

// Copies the store's last impact into two pairs of parallel lists. Position i of a section list
// and position i of its id list describe the same entry, so both must be filled in the same loop
// and cleared together.
void MLiveMarketDataStore::rebuildUpdateImpact() {
    m_updatedSections.clear();
    m_updatedIds.clear();
    m_affectedSections.clear();
    m_affectedIds.clear();
    const raw::UpdateImpact impact = m_store->lastUpdateImpact();
    for (const raw::CurveRef& ref : impact.updated) {
        m_updatedSections.push_back(raw::curveKindName(ref.kind));
        m_updatedIds.push_back(ref.curveId);
    }
    for (const raw::CurveRef& ref : impact.affected) {
        m_affectedSections.push_back(raw::curveKindName(ref.kind));
        m_affectedIds.push_back(ref.curveId);
    }
}

std::string MLiveMarketDataStore::lastError() const {
    // The text is copied while the lock is held and returned by value, because a getter on another
    // thread may be assigning it.
    std::lock_guard<std::mutex> lock(m_errorMutex);
    return m_lastError;
}
bool MLiveMarketDataStore::isLoaded() const { return m_store->isLoaded(); }
std::vector<std::string> MLiveMarketDataStore::getLastPatchCurveIds() const { return m_store->lastPatchCurveIds(); }
std::vector<std::string> MLiveMarketDataStore::getLastUpdateImpactUpdatedSections() const { return m_updatedSections; }
std::vector<std::string> MLiveMarketDataStore::getLastUpdateImpactUpdatedIds() const { return m_updatedIds; }
std::vector<std::string> MLiveMarketDataStore::getLastUpdateImpactAffectedSections() const { return m_affectedSections; }
std::vector<std::string> MLiveMarketDataStore::getLastUpdateImpactAffectedIds() const { return m_affectedIds; }
void* MLiveMarketDataStore::getHandler() { return this; }

// Defines a cached getter. The wrapper type is deduced from the slot passed in, and #name puts the
// method's own name into the error text: getYieldCurve with a null id leaves
// "MLiveMarketDataStore::getYieldCurve: id is None".
#define KEZ_LIVE_STORE_GETTER(Wrapper, name, member)                                                                   \
    Wrapper* MLiveMarketDataStore::name(const char* id) {                                                              \
        return liveStoreGet(*m_store, m_caches->member, m_cacheMutex, id, "MLiveMarketDataStore::" #name, m_lastError, \
                            m_errorMutex);                                                                             \
    }
KEZ_LIVE_STORE_GETTER(MYieldCurve, getYieldCurve, yieldCurve)
KEZ_LIVE_STORE_GETTER(MYieldCurve2, getYieldCurve2, yieldCurve2)
KEZ_LIVE_STORE_GETTER(MSwapCurve, getSwapCurve, swapCurve)
KEZ_LIVE_STORE_GETTER(MBondCurve, getBondCurve, bondCurve)
KEZ_LIVE_STORE_GETTER(MCreditCurve, getCreditCurve, creditCurve)
KEZ_LIVE_STORE_GETTER(MBondSpreadCurve, getBondSpreadCurve, bondSpreadCurve)
KEZ_LIVE_STORE_GETTER(MFXForwardPointsCurve, getFXForwardPointsCurve, fxForwardPointsCurve)
KEZ_LIVE_STORE_GETTER(MFXForwardPointsCurve2, getFXForwardPointsCurve2, fxForwardPointsCurve2)
KEZ_LIVE_STORE_GETTER(MForwardCurve, getForwardCurve, forwardCurve)
KEZ_LIVE_STORE_GETTER(MVolSurface, getVolSurface, volSurface)
KEZ_LIVE_STORE_GETTER(MFXVolSurface, getFXVolSurface, fxVolSurface)
KEZ_LIVE_STORE_GETTER(MFXVolSurface2, getFXVolSurface2, fxVolSurface2)
KEZ_LIVE_STORE_GETTER(MLocalVol, getLocalVol, localVol)
KEZ_LIVE_STORE_GETTER(MHistVols, getHistVol, histVol)
#undef KEZ_LIVE_STORE_GETTER

MHistVols* MLiveMarketDataStore::getHistVolFromPriceData(const char* product_type, const char* instrument_code,
                                                         const char* valuation_date, int sample_num,
                                                         const char* model, const char* return_method,
                                                         double annual_factor, const char* /*missing_history_mode*/) {
    m_lastError.clear();
    // Null pointers are stopped here, while an empty string passes on to the store. A null
    // valuation_date is allowed and becomes the null date.
    if (!m_store->isLoaded() || product_type == nullptr || instrument_code == nullptr) {
        m_lastError = "store not loaded, or product_type/instrument_code is empty";
        return nullptr;
    }
    return liveStoreHistVolFromPriceData(*m_store, m_lastError, product_type, instrument_code, valuation_date,
                                         sample_num, model, return_method, annual_factor);
}

MMarketDataJsonReader::MMarketDataJsonReader() : m_reader(new MarketDataJsonReader()) {}
// Defaulted here and not in the header, because the unique_ptr member needs the complete
// MarketDataJsonReader type to delete it.
MMarketDataJsonReader::~MMarketDataJsonReader() = default;

bool MMarketDataJsonReader::loadFromFile(const char* json_file_path) {
    m_lastError.clear();
    if (json_file_path == nullptr) {
        m_lastError = "json_file_path is null";
        return false;
    }
    std::string error;
    // Nothing is refreshed after a load: the reader keeps no record of the wrappers it handed out,
    // so they are not rebound and new data needs a new request.
    if (m_reader->loadFromFile(json_file_path, &error)) return true;
    const std::string storeError = m_reader->store().lastError();
    m_lastError = storeError.empty() ? error : storeError;
    return false;
}

std::string MMarketDataJsonReader::lastError() const {
    std::lock_guard<std::mutex> lock(m_errorMutex);
    return m_lastError;
}
bool MMarketDataJsonReader::isLoaded() const { return m_reader->store().isLoaded(); }
void* MMarketDataJsonReader::getHandler() { return this; }

// Defines an uncached getter. It shares the live store's build step and error texts, but every
// successful call makes another wrapper, so two calls with the same id give two objects and the
// caller must free both. The reason is stored on success as well, which empties lastError.
#define KEZ_JSON_READER_GETTER(Wrapper, name)                                                                          \
    Wrapper* MMarketDataJsonReader::name(const char* id) {                                                             \
        std::string reason;                                                                                            \
        const auto object = liveStoreBuild<Wrapper>(m_reader->store(), "MMarketDataJsonReader::" #name, id, reason);   \
        {                                                                                                              \
            std::lock_guard<std::mutex> lock(m_errorMutex);                                                            \
            m_lastError = reason;                                                                                      \
        }                                                                                                              \
        return object ? LiveStoreKind<Wrapper>::make(object) : nullptr;                                                \
    }
KEZ_JSON_READER_GETTER(MYieldCurve, getYieldCurve)
KEZ_JSON_READER_GETTER(MYieldCurve2, getYieldCurve2)
KEZ_JSON_READER_GETTER(MSwapCurve, getSwapCurve)
KEZ_JSON_READER_GETTER(MBondCurve, getBondCurve)
KEZ_JSON_READER_GETTER(MCreditCurve, getCreditCurve)
KEZ_JSON_READER_GETTER(MBondSpreadCurve, getBondSpreadCurve)
KEZ_JSON_READER_GETTER(MFXForwardPointsCurve, getFXForwardPointsCurve)
KEZ_JSON_READER_GETTER(MFXForwardPointsCurve2, getFXForwardPointsCurve2)
KEZ_JSON_READER_GETTER(MForwardCurve, getForwardCurve)
KEZ_JSON_READER_GETTER(MVolSurface, getVolSurface)
KEZ_JSON_READER_GETTER(MFXVolSurface, getFXVolSurface)
KEZ_JSON_READER_GETTER(MFXVolSurface2, getFXVolSurface2)
KEZ_JSON_READER_GETTER(MLocalVol, getLocalVol)
KEZ_JSON_READER_GETTER(MHistVols, getHistVol)
#undef KEZ_JSON_READER_GETTER

MHistVols* MMarketDataJsonReader::getHistVolFromPriceData(const char* product_type, const char* instrument_code,
                                                          const char* valuation_date, int sample_num,
                                                          const char* model, const char* return_method,
                                                          double annual_factor, const char* /*missing_history_mode*/) {
    m_lastError.clear();
    if (product_type == nullptr || instrument_code == nullptr) {
        m_lastError = "product_type or instrument_code is empty";
        return nullptr;
    }
    return liveStoreHistVolFromPriceData(m_reader->store(), m_lastError, product_type, instrument_code, valuation_date,
                                         sample_num, model, return_method, annual_factor);
}

} // namespace kez
