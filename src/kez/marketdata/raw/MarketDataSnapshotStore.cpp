/*
 * Serves market-data objects built on request from one JSON document, which is loaded whole from a
 * file and then altered by patches. Loads and patches build a new index and dependency registry
 * aside, then swap them in under an exclusive lock. The public getters find an entry through the
 * index and hand it to the loader while they hold the same lock shared. An update needs an earlier
 * successful load, since it merges into a copy of the indexed document. FXVolSurface2 objects
 * alone are kept between calls, in a cache with its own lock that is taken inside the state lock
 * and emptied by each swap.
 */
#include "kez/marketdata/raw/MarketDataSnapshotStore.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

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
#include "kez/math/HistVols.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"

namespace kez {

using raw::Json;

namespace {

// Members that a merge replaces whole even when their value is an array, so such an array is never
// joined element by element with the document's.
const char* const kSnapshotStoreReservedKeys[] = {"valuation_date", "asof", "version", "update_mode", "schema",
                                                  "_metadata"};

bool snapshotStoreIsReserved(const std::string& key) {
    for (const char* reserved : kSnapshotStoreReservedKeys)
        if (key == reserved) return true;
    return false;
}

// Null, {} and [] count as empty. A scalar such as 0 or "" does not, so loadFromFile needs its
// separate object test after this one.
bool snapshotStoreIsEmpty(const Json& document) {
    return document.is_null() || ((document.is_object() || document.is_array()) && document.empty());
}

// The directory part of a path: up to its last "/" or "\"; "." without one.
std::string snapshotStoreDirectory(const std::string& path) {
    const std::size_t at = path.find_last_of("/\\");
    if (at == std::string::npos) return ".";
    // Keeps the root itself: "/day.json" gives "/", where the general case below would give an
    // empty text. "data/day.json" gives "data".
    if (at == 0) return path.substr(0, 1);
    return path.substr(0, at);
}

// The entries the patch writes under a kind's section, each (kind, identifier) once, in key order.
std::vector<raw::CurveRef> snapshotStoreUpdatedEntries(const Json& patch) {
    std::vector<raw::CurveRef> updated;
    // Uniqueness covers kind and identifier together: "USD" twice under YieldCurve gives one
    // reference, while "USD" under YieldCurve and under SwapCurve gives two. The order of the
    // result is that of the patch's iteration, not of this set.
    std::set<std::pair<int, std::string>> seen;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        // key() is valid for objects only, so the caller must have refused a patch that is an
        // array or a scalar before it comes here.
        const std::optional<raw::RawCurveKind> kind = raw::kindFromSectionName(it.key());
        if (!kind || !it.value().is_array()) continue;
        for (const Json& element : it.value()) {
            if (!element.is_object()) continue;
            const auto id = element.find("curve_id");
            // Entries without a text identifier are still merged into the document, but they
            // cannot be named here and so add nothing to the impact.
            if (id == element.end() || !id->is_string()) continue;
            const std::string& text = id->get_ref<const std::string&>();
            if (seen.emplace(static_cast<int>(*kind), text).second) updated.push_back({*kind, text});
        }
    }
    return updated;
}

// Every text "curve_id" of the patch's arrays, whatever their names, each once, first seen first.
std::vector<std::string> snapshotStorePatchIds(const Json& patch) {
    std::vector<std::string> ids;
    // Texts are compared without their section: "USD" under both YieldCurve and SwapCurve is
    // listed once, unlike in snapshotStoreUpdatedEntries. Arrays under names that are no kind
    // count too.
    std::set<std::string> seen;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (!it.value().is_array()) continue;
        for (const Json& element : it.value()) {
            if (!element.is_object()) continue;
            const auto id = element.find("curve_id");
            if (id == element.end() || !id->is_string()) continue;
            if (seen.insert(id->get<std::string>()).second) ids.push_back(id->get<std::string>());
        }
    }
    return ids;
}

// Members whose JSON kind the store can check before it takes a document or a patch: a kind's
// section holds entry objects (a document may also hold one entry object), the dates are texts and
// the price-data index an object. A member of the wrong kind would otherwise replace a section or
// an index whole and silently take every curve of it out of service.
void snapshotStoreCheckKinds(const Json& document, bool patch) {
    // Throws std::invalid_argument at the first member that does not fit and changes nothing. Both
    // callers run it inside their try block and before any state is replaced, so a refusal leaves
    // the snapshot as it was.
    for (auto it = document.begin(); it != document.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        // Does not return: the code after a call to it may rely on the condition that was tested.
        const auto refuse = [&key, &value](const std::string& what) {
            throw std::invalid_argument("member \"" + key + "\" " + what + ", not a JSON " + value.type_name());
        };
        if (raw::kindFromSectionName(key)) {
            // A patch may not use the single-object form, because the merge matches entries only
            // between arrays and would put a lone object in place of the whole section.
            if (value.is_object() && !patch) continue;
            if (!value.is_array()) refuse("must be an array of entry objects");
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (!value[i].is_object())
                    throw std::invalid_argument("entry " + std::to_string(i) + " of \"" + key +
                                                "\" must be an object, not a JSON " + value[i].type_name());
                const auto id = value[i].find("curve_id");
                // A missing curve_id is accepted, and the merge then appends the entry. One that
                // is present must be a text, so null or 7 is refused.
                if (id != value[i].end() && !id->is_string())
                    throw std::invalid_argument("entry " + std::to_string(i) + " of \"" + key + "\": curve_id " +
                                                id->dump() + " must be a text, not a JSON " + id->type_name());
            }
        } else if ((key == "valuation_date" || key == "asof") && !value.is_string()) {
            refuse("must be a date text");
        } else if ((key == "price_data_index" || key == "_metadata") && !value.is_object()) {
            refuse("must be an object");
        }
    }
}

// Changes target in place and keeps the order of its entries. With a document [A, B] and a patch
// [B2, C], where B2 matches B, the result is [A, B2, C].
void snapshotStoreMergeArray(Json& target, const Json& patchArray) {
    for (const Json& element : patchArray) {
        // The object test comes first because find by key is meant for objects. Other elements get
        // end() and go on to the append below.
        const auto id = element.is_object() ? element.find("curve_id") : element.end();
        if (element.is_object() && id != element.end() && id->is_string()) {
            // The search runs anew for each patch element, so it also sees entries appended a
            // moment ago: of two matching entries in one patch the later one stands. If several
            // document entries match, the first is replaced and the others stay.
            auto match = std::find_if(target.begin(), target.end(), [&element](const Json& existing) {
                return existing.is_object() && raw::sameCurveEntry(existing, element);
            });
            if (match != target.end()) {
                *match = element;
                continue;
            }
        }
        target.push_back(element);
    }
}

// Joins the patch into the document member by member. Arrays under a name that is not reserved are
// merged with an array already there. All else is assigned whole, which also creates members the
// document lacks. An exception midway leaves the document half merged, so the caller passes a
// copy.
void snapshotStoreMerge(Json& document, const Json& patch) {
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const std::string& key = it.key();
        if (!snapshotStoreIsReserved(key) && it.value().is_array()) {
            const auto existing = document.find(key);
            if (existing != document.end() && existing->is_array()) {
                snapshotStoreMergeArray(*existing, it.value());
                continue;
            }
        }
        document[key] = it.value();
    }
}

} // namespace

MarketDataSnapshotStore::MarketDataSnapshotStore() = default;

// Writes m_lastError, so the caller must hold m_stateMutex exclusively. It returns false so that a
// failing path can end in one return statement. The caller's error text is written on failure
// only; after a success it still holds whatever it held before.
bool MarketDataSnapshotStore::fail(const std::string& text, std::string* error) {
    m_lastError = text;
    if (error != nullptr && error != &m_lastError) *error = text;
    return false;
}

bool MarketDataSnapshotStore::loadFromFile(const std::string& path, std::string* error) {
    // Held from before the file is read until the return, so getters wait for the whole load and
    // then see either the old snapshot or the new one.
    std::unique_lock<std::shared_mutex> lock(m_stateMutex);
    clearSwapCurveNegativeCache();
    std::string text;
    try {
        if (!raw::readWholeFile(path, raw::kMaxRawFileBytes, text)) return fail("cannot open file: " + path, error);
    } catch (const std::exception& e) {
        return fail(std::string("MarketDataSnapshotStore::loadFromFile: ") + e.what() + " | file=" + path, error);
    }
    try {
        // Everything is built aside: the snapshot in service is replaced only when all of it holds.
        Json document = raw::parseStrictJson(text);
        // Drops the raw text, which may be very large, before the index and registry are built, so
        // that it does not add to the peak memory.
        text = std::string();
        if (snapshotStoreIsEmpty(document)) return fail("MarketDataSnapshotStore: empty merged JSON", error);
        if (!document.is_object())
            return fail(std::string("MarketDataSnapshotStore::loadFromFile: the snapshot is a JSON ") +
                            document.type_name() + ", not an object | file=" + path,
                        error);
        snapshotStoreCheckKinds(document, false);
        const std::string directory = snapshotStoreDirectory(path);
        // Works on a copy, so that a failure further down leaves the loader in service with its
        // own directory and quality rules.
        RawMarketDataLoader loader = m_loader;
        loader.setDataRoot(directory);
        loader.loadQualityConfig(directory);
        // Runs after the directory's rules are read and before the document is moved away. The
        // report is kept for loadReport(); nothing here tests it, so what it lists does not by
        // itself refuse the file.
        raw::QualityReport report = loader.qualityRules().checkSnapshot(document, path);
        auto index = boost::make_shared<const raw::RawMarketDataIndex>(std::move(document), directory);
        raw::CurveDependencyRegistry registry;
        // Reads the document back from the index, because the local one has been moved from.
        registry.rebuild(index->document(), *index);
        {
            // Lock order is state first, then cache, as in getFXVolSurface2; taking them the other
            // way round could deadlock. Should a later step fail, an empty cache costs no more
            // than building the surfaces again.
            std::unique_lock<std::shared_mutex> cache(m_cacheMutex);
            m_fxVolSurface2Cache.clear();
        }
        // The swap begins here, after the steps that parse, check and index. The exclusive lock
        // hides the moment when some members are new and others old.
        m_dataDirectory = directory;
        m_index = std::move(index);
        m_loader = std::move(loader);
        m_registry = std::move(registry);
        m_loadReport = std::move(report);
        // A load is not a patch, so the results of the last patch are reset and do not seem to
        // describe the new file.
        m_lastPatchCurveIds.clear();
        m_lastUpdateImpact = raw::UpdateImpact();
        m_lastError.clear();
        return true;
    } catch (const std::exception& e) {
        return fail(std::string("MarketDataSnapshotStore::loadFromFile: ") + e.what() + " | file=" + path, error);
    } catch (...) {
        return fail("MarketDataSnapshotStore::loadFromFile: unknown error | file=" + path, error);
    }
}

// Reads and parses before it takes any lock, so getters keep running during the file access. The
// lock is taken here just to record an error; applyUpdate takes its own for the merge.
bool MarketDataSnapshotStore::applyUpdateFromFile(const std::string& path, std::string* error) {
    Json patch;
    try {
        std::string text;
        if (!raw::readWholeFile(path, raw::kMaxRawFileBytes, text)) {
            std::unique_lock<std::shared_mutex> lock(m_stateMutex);
            return fail("cannot open patch file: " + path, error);
        }
        patch = raw::parseStrictJson(text);
    } catch (const std::exception& e) {
        std::unique_lock<std::shared_mutex> lock(m_stateMutex);
        return fail(std::string("MarketDataSnapshotStore::applyUpdateFromFile: ") + e.what() + " | file=" + path, error);
    }
    if (applyUpdate(patch, error)) return true;
    // applyUpdate has released the lock by now. It has to be taken again because fail writes
    // m_lastError, and it could not have been held across that call, as std::shared_mutex is not
    // recursive.
    std::unique_lock<std::shared_mutex> lock(m_stateMutex);
    return fail(m_lastError + " | file=" + path, error);
}

bool MarketDataSnapshotStore::applyUpdateFromJsonString(const std::string& text, std::string* error) {
    Json patch;
    try {
        // Same size limit as for files. The throw lands in the catch below, so the message gets
        // the same prefix as a parse error.
        if (text.size() > raw::kMaxRawFileBytes) throw std::runtime_error("patch text too large");
        patch = raw::parseStrictJson(text);
    } catch (const std::exception& e) {
        std::unique_lock<std::shared_mutex> lock(m_stateMutex);
        return fail(std::string("MarketDataSnapshotStore::applyUpdateFromJsonString: ") + e.what(), error);
    }
    return applyUpdate(patch, error);
}

// Merges into a copy, then rebuilds the index and registry from the whole result, so the cost
// follows the size of the document and not of the patch. The data directory, the loader with its
// quality rules and the load report stay those of the last load.
bool MarketDataSnapshotStore::applyUpdate(const Json& patch, std::string* error) {
    std::unique_lock<std::shared_mutex> lock(m_stateMutex);
    // A patch cannot create the first snapshot: without a load there is neither a document to
    // merge into nor a data directory.
    if (!m_index) return fail("MarketDataSnapshotStore::applyUpdate: no snapshot loaded", error);
    try {
        if (!patch.is_object())
            return fail(std::string("MarketDataSnapshotStore::applyUpdate: the patch is a JSON ") + patch.type_name() +
                            ", not an object",
                        error);
        snapshotStoreCheckKinds(patch, true);
        std::vector<raw::CurveRef> updated = snapshotStoreUpdatedEntries(patch);
        std::vector<std::string> ids = snapshotStorePatchIds(patch);
        // A full copy, since the indexed document is const and must stay intact if a later step
        // throws.
        Json document = m_index->document();
        snapshotStoreMerge(document, patch);
        if (snapshotStoreIsEmpty(document)) return fail("MarketDataSnapshotStore: empty merged JSON", error);
        auto index = boost::make_shared<const raw::RawMarketDataIndex>(std::move(document), m_dataDirectory);
        raw::CurveDependencyRegistry registry;
        registry.rebuild(index->document(), *index);
        // Asks the new registry, so dependencies that the patch itself brings in are counted.
        raw::UpdateImpact impact = registry.computeImpact(updated);
        for (auto it = patch.begin(); it != patch.end(); ++it) {
            const std::string& key = it.key();
            // Kind sections are already covered by computeImpact, and the other four keys are not
            // taken as a change to market data. Any other member sets the flag: {"version": 2,
            // "YieldCurve": [...]} does not set it here, but adding "asof" or "price_data_index"
            // does.
            if (raw::kindFromSectionName(key) || key == "_metadata" || key == "version" || key == "update_mode" ||
                key == "schema")
                continue;
            impact.beyondSections = true;
        }
        {
            std::unique_lock<std::shared_mutex> cache(m_cacheMutex);
            // Empties the cache whole, even if the patch touched no FXVolSurface2 entry, so no
            // surface outlives the document it was built from.
            m_fxVolSurface2Cache.clear();
        }
        m_index = std::move(index);
        m_registry = std::move(registry);
        m_lastPatchCurveIds = std::move(ids);
        m_lastUpdateImpact = std::move(impact);
        m_lastError.clear();
        return true;
    } catch (const std::exception& e) {
        return fail(std::string("MarketDataSnapshotStore::applyUpdate: ") + e.what(), error);
    } catch (...) {
        return fail("MarketDataSnapshotStore::applyUpdate: unknown error", error);
    }
}

bool MarketDataSnapshotStore::isLoaded() const {
    std::shared_lock<std::shared_mutex> lock(m_stateMutex);
    return static_cast<bool>(m_index);
}

std::string MarketDataSnapshotStore::lastError() const {
    std::shared_lock<std::shared_mutex> lock(m_stateMutex);
    // Returned by value, as in the getters below: a reference would be read after the lock is
    // released, while a patch may be writing the member.
    return m_lastError;
}

std::vector<std::string> MarketDataSnapshotStore::lastPatchCurveIds() const {
    std::shared_lock<std::shared_mutex> lock(m_stateMutex);
    return m_lastPatchCurveIds;
}

raw::UpdateImpact MarketDataSnapshotStore::lastUpdateImpact() const {
    std::shared_lock<std::shared_mutex> lock(m_stateMutex);
    return m_lastUpdateImpact;
}

raw::QualityReport MarketDataSnapshotStore::loadReport() const {
    std::shared_lock<std::shared_mutex> lock(m_stateMutex);
    return m_loadReport;
}

std::string MarketDataSnapshotStore::dataDirectory() const {
    std::shared_lock<std::shared_mutex> lock(m_stateMutex);
    return m_dataDirectory;
}

Json MarketDataSnapshotStore::document() const {
    std::shared_lock<std::shared_mutex> lock(m_stateMutex);
    // Copies the whole document under the shared lock, so a patch has to wait for the copy to
    // finish.
    return m_index ? m_index->document() : Json();
}

std::optional<raw::CurveRef> MarketDataSnapshotStore::entryOf(raw::RawCurveKind kind, const std::string& id) const {
    std::shared_lock<std::shared_mutex> lock(m_stateMutex);
    if (!m_index) return std::nullopt;
    // The pointer leads into the indexed document and is valid only while the lock is held, hence
    // the copy of the identifier below.
    const Json* entry = m_index->findCurve(id, kind);
    if (entry == nullptr) return std::nullopt;
    const auto curveId = entry->find("curve_id");
    if (curveId != entry->end() && curveId->is_string()) return raw::CurveRef{kind, curveId->get<std::string>()};
    return raw::CurveRef{kind, id};
}

// Shared path of the getters that find one entry and build from it. The result is empty when no
// snapshot is loaded, when no entry is found or when build gives nothing; an exception from build
// passes through to the caller. The lock is held while build runs, so the entry, the index and
// m_loader stay put. For that reason build must not call the store's public methods, which would
// lock m_stateMutex a second time on the same thread.
template <class T, class Build>
boost::shared_ptr<T> MarketDataSnapshotStore::buildEntry(const std::string& id, raw::RawCurveKind kind,
                                                         Build&& build) const {
    std::shared_lock<std::shared_mutex> lock(m_stateMutex);
    if (!m_index) return {};
    const Json* entry = m_index->findCurve(id, kind);
    if (entry == nullptr) return {};
    return build(*entry, *m_index);
}

boost::shared_ptr<YieldCurve> MarketDataSnapshotStore::getYieldCurve(const std::string& id) const {
    return buildEntry<YieldCurve>(id, raw::RawCurveKind::YieldCurve, [this](const Json& entry, const raw::RawMarketDataIndex& index) {
        // The implied build goes first; the ordinary one runs only when it gives no curve.
        boost::shared_ptr<YieldCurve> curve = m_loader.buildImpliedYieldCurve(entry, &index);
        if (!curve) curve = m_loader.buildYieldCurve(entry, &index);
        return curve;
    });
}

boost::shared_ptr<YieldCurve2> MarketDataSnapshotStore::getYieldCurve2(const std::string& id) const {
    return buildEntry<YieldCurve2>(id, raw::RawCurveKind::YieldCurve2,
                                   [this](const Json& entry, const raw::RawMarketDataIndex&) { return m_loader.buildYieldCurve2(entry); });
}

boost::shared_ptr<SwapCurve> MarketDataSnapshotStore::getSwapCurve(const std::string& id) const {
    return buildEntry<SwapCurve>(id, raw::RawCurveKind::SwapCurve, [this](const Json& entry, const raw::RawMarketDataIndex&) {
        boost::shared_ptr<SwapCurve> curve;
        // Stops at the first curve. A build that gives nothing is tried up to three times, after
        // which the empty pointer is returned; an exception ends the attempts at once.
        for (int attempt = 0; attempt < 3 && !curve; ++attempt) curve = m_loader.buildSwapCurve(entry);
        return curve;
    });
}

boost::shared_ptr<BondCurve> MarketDataSnapshotStore::getBondCurve(const std::string& id) const {
    return buildEntry<BondCurve>(id, raw::RawCurveKind::BondCurve,
                                 [this](const Json& entry, const raw::RawMarketDataIndex&) { return m_loader.buildBondCurve(entry); });
}

boost::shared_ptr<CreditCurve> MarketDataSnapshotStore::getCreditCurve(const std::string& id) const {
    return buildEntry<CreditCurve>(id, raw::RawCurveKind::CreditCurve, [this](const Json& entry, const raw::RawMarketDataIndex& index) {
        return m_loader.buildCreditCurve(entry, &index);
    });
}

boost::shared_ptr<BondSpreadCurve> MarketDataSnapshotStore::getBondSpreadCurve(const std::string& id) const {
    return buildEntry<BondSpreadCurve>(id, raw::RawCurveKind::BondSpreadCurve,
                                       [this](const Json& entry, const raw::RawMarketDataIndex& index) {
                                           return m_loader.buildBondSpreadCurve(entry, &index);
                                       });
}

boost::shared_ptr<FXForwardPointsCurve> MarketDataSnapshotStore::getFXForwardPointsCurve(const std::string& id) const {
    return buildEntry<FXForwardPointsCurve>(id, raw::RawCurveKind::FXForwardPointsCurve,
                                            [this](const Json& entry, const raw::RawMarketDataIndex& index) {
                                                return m_loader.buildFXForwardPointsCurve(entry, &index);
                                            });
}

boost::shared_ptr<FXForwardPointsCurve2> MarketDataSnapshotStore::getFXForwardPointsCurve2(const std::string& id) const {
    return buildEntry<FXForwardPointsCurve2>(id, raw::RawCurveKind::FXForwardPointsCurve2,
                                             [this](const Json& entry, const raw::RawMarketDataIndex& index) {
                                                 return m_loader.buildFXForwardPointsCurve2(entry, &index);
                                             });
}

boost::shared_ptr<ForwardCurve> MarketDataSnapshotStore::getForwardCurve(const std::string& id) const {
    return buildEntry<ForwardCurve>(id, raw::RawCurveKind::ForwardCurve,
                                    [this](const Json& entry, const raw::RawMarketDataIndex&) { return m_loader.buildForwardCurve(entry); });
}

boost::shared_ptr<FXVolSurface> MarketDataSnapshotStore::getFXVolSurface(const std::string& id) const {
    return buildEntry<FXVolSurface>(id, raw::RawCurveKind::FXVolSurface, [this](const Json& entry, const raw::RawMarketDataIndex& index) {
        return m_loader.buildFXVolSurface(entry, &index);
    });
}

// Does not use buildEntry, because the state lock must also cover the cache lookup and the
// insertion. The cache key is the identifier as asked for, so two identifiers that lead to one
// entry get a surface each.
boost::shared_ptr<FXVolSurface2> MarketDataSnapshotStore::getFXVolSurface2(const std::string& id) const {
    // The state lock is held shared throughout, so the cache cannot be emptied by a patch between
    // the build and the insertion: a surface cached here always belongs to the current snapshot.
    std::shared_lock<std::shared_mutex> lock(m_stateMutex);
    if (!m_index) return {};
    {
        // This lock ends with the block, so a slow build does not keep other threads from reading
        // cached surfaces.
        std::shared_lock<std::shared_mutex> cache(m_cacheMutex);
        const auto found = m_fxVolSurface2Cache.find(id);
        if (found != m_fxVolSurface2Cache.end()) return found->second;
    }
    const Json* entry = m_index->findCurve(id, raw::RawCurveKind::FXVolSurface2);
    if (entry == nullptr) return {};
    const boost::shared_ptr<FXVolSurface2> surface = m_loader.buildFXVolSurface2(*entry, m_index.get());
    // A failed build is not cached, so the next call tries again.
    if (!surface) return surface;
    std::unique_lock<std::shared_mutex> cache(m_cacheMutex);
    // Two threads that both miss may both build. emplace keeps the surface inserted first and both
    // callers receive that one, while the second build is dropped.
    return m_fxVolSurface2Cache.emplace(id, surface).first->second;
}

boost::shared_ptr<VolSurface> MarketDataSnapshotStore::getVolSurface(const std::string& id, std::string* message) const {
    // Cleared first because buildEntry writes no text: without a snapshot or an entry the caller
    // gets an empty pointer and an empty message, not the text of an earlier call.
    if (message != nullptr) message->clear();
    return buildEntry<VolSurface>(id, raw::RawCurveKind::VolSurface,
                                  [this, message](const Json& entry, const raw::RawMarketDataIndex& index) {
                                      return m_loader.buildVolSurface(entry, &index, message);
                                  });
}

boost::shared_ptr<LocalVol> MarketDataSnapshotStore::getLocalVol(const std::string& id, std::string* message) const {
    // As in getVolSurface, a missing snapshot or entry leaves the message empty.
    if (message != nullptr) message->clear();
    return buildEntry<LocalVol>(id, raw::RawCurveKind::LocalVol,
                                [this, message](const Json& entry, const raw::RawMarketDataIndex& index) {
                                    return m_loader.buildLocalVol(entry, &index, message);
                                });
}

boost::shared_ptr<HistVols> MarketDataSnapshotStore::getHistVol(const std::string& id, std::string* message) const {
    if (message != nullptr) message->clear();
    return buildEntry<HistVols>(id, raw::RawCurveKind::HistVol,
                                [this, message](const Json& entry, const raw::RawMarketDataIndex& index) {
                                    return m_loader.buildHistVol(entry, &index, message);
                                });
}

// Works from the index as a whole and not from one entry, so it takes the state lock itself
// instead of going through buildEntry. Unlike the getters above, it reports a missing snapshot in
// the message.
boost::shared_ptr<HistVols> MarketDataSnapshotStore::getHistVolFromPriceData(
    const std::string& productType, const std::string& instrumentCode, const Date& date, int sampleNum,
    const std::string& model, const std::string& returnMethod, double annualFactor, std::string* message) const {
    if (message != nullptr) message->clear();
    const auto failWith = [message](const std::string& text) {
        if (message != nullptr) *message = text;
        return boost::shared_ptr<HistVols>();
    };
    std::shared_lock<std::shared_mutex> lock(m_stateMutex);
    if (!m_index) return failWith("MarketDataSnapshotStore: no snapshot loaded");
    // Serial number 0 marks the null date. The test is repeated on the result, because the
    // snapshot may have no valuation date either.
    const Date reference = date.SerialNumber() != 0 ? date : m_index->valuationDate();
    if (reference.SerialNumber() == 0) return failWith("MarketDataSnapshotStore: valuation_date is empty");
    char buffer[16];
    // Fixed width with leading zeros: year 2024, month 3 and day 5 give "20240305". These eight
    // characters and the terminator fit the buffer, and snprintf would cut off a longer text
    // rather than overrun it.
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", static_cast<int>(reference.Year()),
                  static_cast<int>(reference.Month()), static_cast<int>(reference.DayOfMonth()));
    return m_loader.buildHistVolFromPriceData(m_index.get(), productType, instrumentCode, buffer, sampleNum, model,
                                              returnMethod, annualFactor, message);
}

bool MarketDataJsonReader::loadFromFile(const std::string& path, std::string* error) {
    // Set before the outcome is known, so after a failed load path() names the file that failed
    // while the store still serves the snapshot it had before.
    m_path = path;
    return m_store.loadFromFile(path, error);
}

} // namespace kez
