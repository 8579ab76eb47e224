/*
 * Keeps shared objects in catalogues under counted handles and undoes the changes of loads that
 * fail. Lookups and stores reduce a handle to its bare form, take the store's mutex and then work
 * on two parallel vectors, one of names and one of entry maps. A load registers an object through
 * StoreLoadedObject and passes the resulting LoadChange to the journal of its thread. LoadScope
 * marks a position in that journal, and ending without a commit replays the steps back to the mark
 * in reverse. The store is shared between threads, while the journal and the count of open scopes
 * belong to one thread.
 */
#include "kez/persistence/ObjectStore.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>

#include "kez/core/Error.hpp"
#include "kez/persistence/ClassRegistry.hpp"

namespace kez {

KEZ_REGISTER_PERSISTENT_CLASS("kez::ObjectStore", ObjectStore)

namespace {

bool allDigits(const std::string& text) {
    // all_of is true for an empty range, so the first test is what refuses a handle such as
    // "curve:" with nothing after its colon.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The handle under which StoreObject files an object: a versioned handle "<handle>:<count>" is
// taken back to its handle; any other ":" would make an entry that no lookup can reach.
std::string handleForStoring(const std::string& handle) {
    const auto colon = handle.rfind(':');
    if (colon == std::string::npos) return handle;
    const std::string bare = handle.substr(0, colon);
    // "curve:12" gives "curve". "a:b" is refused because "b" is no count, and "a:b:3" because the
    // remaining "a:b" still holds a colon.
    if (!allDigits(handle.substr(colon + 1)) || bare.find(':') != std::string::npos)
        KEZ_FAIL_IN("kez::ObjectStore::StoreObject", "Handle '", handle,
                    "' can not be stored: ':' is kept for the store count of a versioned handle");
    return bare;
}

} // namespace

const boost::shared_ptr<ObjectStore> GlobalObjectStore = boost::make_shared<ObjectStore>();

// Slot 0 is the unnamed catalogue. It exists from the start and is not removed by a revert, so
// index 0 is valid in both vectors.
ObjectStore::ObjectStore() : m_catalogueNames(1), m_catalogues(1) {}

ObjectStore::~ObjectStore() = default;

const std::type_info& ObjectStore::GetTypeInfo() const { return typeid(ObjectStore); }

// Unlike handleForStoring, this does not check what follows the colon: "curve:x" becomes "curve",
// and "a:b:3" becomes "a:b".
std::string ObjectStore::CutHandle(const std::string& handle) {
    const auto colon = handle.rfind(':');
    return colon == std::string::npos ? handle : handle.substr(0, colon);
}

// The caller must hold m_mutex, and the index is good only while it does, since a revert can
// remove the last catalogue. Both vectors grow together because a name and its entries share one
// index. `created` lets a load remember that the catalogue is new.
std::size_t ObjectStore::catalogueIndexLocked(const std::string& catalogue, bool& created) {
    created = false;
    if (catalogue.empty()) return 0;
    for (std::size_t i = 1; i < m_catalogueNames.size(); ++i)
        if (m_catalogueNames[i] == catalogue) return i;
    m_catalogueNames.push_back(catalogue);
    m_catalogues.emplace_back();
    created = true;
    return m_catalogues.size() - 1;
}

// The caller holds m_mutex and passes an index from catalogueIndexLocked. Storing twice under
// "curve" answers "curve:1" and then "curve:2". The caller must also keep its own reference to a
// replaced object, or that object's destructor could run under the lock.
std::string ObjectStore::storeLocked(const std::string& bareHandle, boost::shared_ptr<ObjectInterface> object,
                                     std::size_t index) {
    auto& entries = m_catalogues[index];
    auto it = entries.find(bareHandle);
    if (it == entries.end()) {
        it = entries.emplace(bareHandle, StoreEntry(1, std::move(object))).first;
    } else {
        ++it->second.first;
        it->second.second = std::move(object);
    }
    return bareHandle + ":" + std::to_string(it->second.first);
}

std::string ObjectStore::StoreObject(std::string handle, boost::shared_ptr<ObjectInterface> object,
                                     std::string catalogue) {
    if (!object) KEZ_FAIL("Cannot store a null object under handle '", handle, "'");
    const std::string bare = handleForStoring(handle);
    // Locals are destroyed in reverse order, so this must stay declared before the lock. A
    // destructor that called back into the store while the mutex was held would deadlock, as
    // std::mutex is not recursive.
    boost::shared_ptr<ObjectInterface> released; // let go of a replaced object outside the lock
    const std::lock_guard<std::mutex> lock(m_mutex);
    bool created = false;
    const std::size_t index = catalogueIndexLocked(catalogue, created);
    const auto existing = m_catalogues[index].find(bare);
    if (existing != m_catalogues[index].end()) released = existing->second.second;
    return storeLocked(bare, std::move(object), index);
}

boost::shared_ptr<ObjectInterface> ObjectStore::Find(std::string handle, const std::string& catalogue,
                                                     std::string* foundIn) const {
    const std::string bare = CutHandle(handle);
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_catalogues.size(); ++i) {
        if (!catalogue.empty() && m_catalogueNames[i] != catalogue) continue;
        const auto it = m_catalogues[i].find(bare);
        if (it != m_catalogues[i].end()) {
            if (foundIn) *foundIn = m_catalogueNames[i];
            // The pointer is copied while the lock is held, so the caller's object stays alive
            // even if another thread replaces the entry right after.
            return it->second.second;
        }
    }
    return {};
}

// An empty name here means the unnamed catalogue alone, whereas Find takes it as a search through
// all of them. Names are unique, so the first match settles the answer.
boost::shared_ptr<ObjectInterface> ObjectStore::FindIn(std::string handle, const std::string& catalogue) const {
    const std::string bare = CutHandle(handle);
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_catalogues.size(); ++i) {
        if (m_catalogueNames[i] != catalogue) continue;
        const auto it = m_catalogues[i].find(bare);
        return it == m_catalogues[i].end() ? boost::shared_ptr<ObjectInterface>() : it->second.second;
    }
    return {};
}

boost::shared_ptr<ObjectInterface> ObjectStore::lookupOrThrow(const std::string& bareHandle,
                                                              const std::string& catalogue) const {
    // Find has released the mutex by the time it returns, so the error text here and the cast in
    // `get` are done without the lock.
    auto held = Find(bareHandle, catalogue);
    if (!held) KEZ_FAIL_IN("kez::ObjectStore::get", "Handle '", bareHandle, "' not found in object store'");
    return held;
}

void ObjectStore::throwConversionError(const std::string& bareHandle, const std::type_info& type) {
    KEZ_FAIL_IN("kez::ObjectStore::get", "Cannot convert handle '", bareHandle, "' to object '",
                detail::describeClass(type), "'");
}

// FindHandle converts to ObjectInterface before calling, so both sides of the comparison are
// addresses of the same base part. `catalogue` is the filter on entry and the answer on success.
// Entries are keyed by handle, not by object, so this walks every entry of the matching
// catalogues.
bool ObjectStore::findHandleOf(const ObjectInterface* object, std::string& catalogue, std::string& handle) const {
    handle.clear();
    if (!object) return false;
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_catalogues.size(); ++i) {
        if (!catalogue.empty() && m_catalogueNames[i] != catalogue) continue;
        for (const auto& [key, entry] : m_catalogues[i]) {
            if (entry.second.get() == object) {
                catalogue = m_catalogueNames[i];
                handle = key;
                return true;
            }
        }
    }
    return false;
}

std::string ObjectStore::FindClassName(std::string handle, std::string catalogue) const {
    const std::string bare = CutHandle(handle);
    // Declared outside the locked block so that the object stays alive while its class name is
    // worked out after the mutex is released.
    boost::shared_ptr<ObjectInterface> held;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < m_catalogues.size() && !held; ++i) {
            // A name matches when it contains the text: "cur" accepts "curves". A matching
            // catalogue without the handle does not end the search.
            if (!catalogue.empty() && m_catalogueNames[i].find(catalogue) == std::string::npos) continue;
            const auto it = m_catalogues[i].find(bare);
            if (it != m_catalogues[i].end()) held = it->second.second;
        }
    }
    return held ? classNameText(*held) : std::string();
}

std::vector<std::string> ObjectStore::CatalogueNames() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_catalogueNames;
}

std::size_t ObjectStore::EntryCount() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t n = 0;
    for (const auto& entries : m_catalogues) n += entries.size();
    return n;
}

// Zero can only mean absent, because a stored entry starts at 1.
std::int32_t ObjectStore::StoreCount(std::string handle, const std::string& catalogue) const {
    const std::string bare = CutHandle(handle);
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_catalogues.size(); ++i) {
        if (m_catalogueNames[i] != catalogue) continue;
        const auto it = m_catalogues[i].find(bare);
        return it == m_catalogues[i].end() ? 0 : it->second.first;
    }
    return 0;
}

// The class check and the store happen under one lock, so no other thread can change the entry
// between them. `change` describes the store as it was before, which RevertLoadedObject needs.
std::string ObjectStore::StoreLoadedObject(const std::string& handle, boost::shared_ptr<ObjectInterface> object,
                                           const std::string& catalogue, const std::string& context,
                                           LoadChange& change) {
    if (!object) KEZ_FAIL("Cannot store a null object under handle '", handle, "' (member '", context, "')");
    const std::string bare = handleForStoring(handle);
    const std::lock_guard<std::mutex> lock(m_mutex);
    bool created = false;
    const std::size_t index = catalogueIndexLocked(catalogue, created);
    auto& entries = m_catalogues[index];
    const auto existing = entries.find(bare);
    if (existing != entries.end()) {
        const ObjectInterface& held = *existing->second.second;
        // The classes must be identical; a derived class is refused too. A clash needs an existing
        // entry, so this error cannot leave a newly created, empty catalogue behind.
        if (held.GetTypeInfo() != object->GetTypeInfo())
            KEZ_FAIL("Type clash in object store: handle '", bare, "' of catalogue '", catalogue, "' holds an object of ",
                     detail::describeClass(held.GetTypeInfo()), "; the load of member '", context,
                     "' can not replace it by an object of ", detail::describeClass(object->GetTypeInfo()));
        // Keeps the old count along with the old object, and holds that object so that it is not
        // destroyed under the lock.
        change.previous = existing->second;
    }
    change.catalogue = m_catalogueNames[index];
    change.handle = bare;
    change.createdCatalogue = created;
    change.createdEntry = existing == entries.end();
    // Has to be copied before `object` is moved from below; the revert recognises its own entry by
    // this pointer.
    change.stored = object;
    return storeLocked(bare, std::move(object), index);
}

void ObjectStore::RevertLoadedObject(const LoadChange& change) noexcept {
    boost::shared_ptr<ObjectInterface> released;
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t index = 0;
    if (!change.catalogue.empty()) {
        // The catalogue is found again by name, as no index is recorded. The search starts after
        // slot 0, whose empty name was handled above.
        const auto it = std::find(m_catalogueNames.begin() + 1, m_catalogueNames.end(), change.catalogue);
        if (it == m_catalogueNames.end()) return;
        index = static_cast<std::size_t>(it - m_catalogueNames.begin());
    }
    auto& entries = m_catalogues[index];
    const auto entry = entries.find(change.handle);
    // Another store under the handle since then has put a different object there, and that newer
    // entry is left alone.
    if (entry == entries.end() || entry->second.second != change.stored) return;
    // Holds the loaded object until the mutex is released, as in StoreObject.
    released = entry->second.second;
    if (change.createdEntry)
        entries.erase(entry);
    else
        entry->second = change.previous;
    // Only the last catalogue can go, because removing one in the middle would shift the index of
    // those after it. One that has gained entries, or has a later catalogue behind it, stays.
    if (change.createdCatalogue && entries.empty() && index + 1 == m_catalogues.size()) {
        m_catalogues.pop_back();
        m_catalogueNames.pop_back();
    }
}

// --- Load scopes ---

namespace {

// What a failed load puts back: a registration in a store, or the state of a stored object.
struct UndoStep {
    // Not owned, so the store must outlive the scopes that may still undo the step. It is used
    // only when `target` is null; a set `target` marks a step that restores an object's state.
    ObjectStore* store = nullptr;
    ObjectStore::LoadChange change;
    boost::shared_ptr<ObjectInterface> target;
    boost::shared_ptr<ObjectInterface> previousState;
};

// Nested scopes share this one journal, each answering for the steps from its own mark onwards.
thread_local std::vector<UndoStep> loadJournal;
thread_local int openLoadScopes = 0;

} // namespace

// If an inner scope records two steps and commits, they stay in the journal above the outer mark,
// so a failure of the outer scope still undoes them.
LoadScope::LoadScope(WrittenObjectList* list)
    : m_journalMark(loadJournal.size()), m_list(list), m_listMark(list ? list->size() : 0) {
    ++openLoadScopes;
}

LoadScope::~LoadScope() {
    --openLoadScopes;
    if (m_committed) {
        // Only the outermost commit may drop the steps, since an enclosing scope could still fail.
        // Clearing also lets go of the replaced objects they kept alive.
        if (openLoadScopes == 0) loadJournal.clear();
        return;
    }
    // Latest first, so that an entry replaced twice ends as it was before the first change.
    while (loadJournal.size() > m_journalMark) {
        // The step leaves the journal before it is undone, so one that throws is not tried again
        // and the loop goes on to the earlier ones.
        UndoStep step = std::move(loadJournal.back());
        loadJournal.pop_back();
        try {
            if (step.target)
                assignPersistentObject(*step.target, *step.previousState);
            else
                step.store->RevertLoadedObject(step.change);
        } catch (...) {
            // Nothing more can be put back here; the failure that ends the load propagates.
        }
    }
    // The size test makes sure resize only shortens the list and never pads it with new entries.
    if (m_list && m_list->size() > m_listMark) m_list->resize(m_listMark);
}

namespace detail {

void journalRegistration(ObjectStore& store, ObjectStore::LoadChange change) {
    if (openLoadScopes == 0) return;
    UndoStep step;
    step.store = &store;
    step.change = std::move(change);
    loadJournal.push_back(std::move(step));
}

// `target` must not be null. The old state is copied into a new object and journalled before
// anything is overwritten, so an assignment that throws halfway can still be undone.
void assignLoadedState(const boost::shared_ptr<ObjectInterface>& target, const ObjectInterface& source) {
    if (openLoadScopes > 0) {
        UndoStep step;
        step.target = target;
        step.previousState = createPersistentObject(target->GetTypeInfo());
        assignPersistentObject(*step.previousState, *target);
        loadJournal.push_back(std::move(step));
    }
    assignPersistentObject(*target, source);
}

// In loadMemberObjectFromMap this is declared after the LoadScope, so the object is emptied before
// its registration is reverted. Exceptions are held back here because one leaving a destructor
// would end the process.
HalfReadObject::~HalfReadObject() {
    if (!m_object) return;
    try {
        const std::type_info& type = m_object->GetTypeInfo();
        if (isPersistentClassAssignable(type)) assignPersistentObject(*m_object, *createPersistentObject(type));
    } catch (...) {
        // A class without a default object keeps what it had read; it is only let go of.
    }
}

} // namespace detail
} // namespace kez
