#pragma once

// The process-wide store of shared objects in named catalogues under text handles. The two
// persistence forms use it as their identity map (an object held here is written in full once
// per document and referred to by catalogue and handle afterwards); other code uses it as a cache
// looked up by handle.
//
// Handles. StoreObject answers a versioned handle, "<handle>:<store count>". Every operation that
// looks a handle up first drops its last ":" and what follows, so a versioned handle reaches the
// same entry as its bare handle. A handle may therefore not contain ":" of its own: StoreObject
// refuses one (a stored "a:b" could never be looked up again, and a load would put it over "a").
//
// The store is guarded by one mutex per store: each operation is atomic, so code on several
// threads may look objects up while others add them. Catalogues and entries are never removed;
// an entry's object changes only when another object is stored under the same handle.

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/ObjectInterface.hpp"

namespace kez {

class ObjectStore : public ObjectInterface {
public:
    // (store count, object): the count is 1 at the first store under a handle and grows by one at
    // every later store under it.
    using StoreEntry = std::pair<std::int32_t, boost::shared_ptr<ObjectInterface>>;

    ObjectStore();
    ~ObjectStore() override;
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    const std::type_info& GetTypeInfo() const override;

    // Stores a non-null object under the handle in the catalogue ("" is the unnamed catalogue;
    // a new name creates a catalogue) and returns the versioned handle. An object already held
    // under the handle is let go of (its other holders keep it). Error for a null object or a
    // handle with a ":" of its own.
    std::string StoreObject(std::string handle, boost::shared_ptr<ObjectInterface> object, std::string catalogue);

    // The object held under the handle, as a T sharing ownership with the store. An empty
    // catalogue searches every catalogue in creation order and stops at the first that holds the
    // handle. Error "Handle '<handle>' not found in object store'" or "Cannot convert handle
    // '<handle>' to object '<class name text of T>'".
    template <typename T>
    boost::shared_ptr<T> get(std::string handle, std::string catalogue) const;

    // Where the store holds this very object (identity, not value): the first matching catalogue
    // in creation order ("" in `catalogue` matches all), and within it the smallest handle.
    // On success sets `catalogue` and the bare `handle` and returns true; otherwise leaves
    // `catalogue`, sets `handle` to "" and returns false.
    template <typename T>
    bool FindHandle(const boost::shared_ptr<T>& object, std::string& catalogue, std::string& handle) const;

    // The class name text ("class kez::X") of the object held under the handle in the first
    // catalogue whose name contains `catalogue` ("" matches all), or "" when none holds it.
    std::string FindClassName(std::string handle, std::string catalogue) const;

    // --- Inspection ---
    std::vector<std::string> CatalogueNames() const;
    std::size_t EntryCount() const;
    // The store count of the entry (0 when absent) in the catalogue of exactly that name.
    std::int32_t StoreCount(std::string handle, const std::string& catalogue) const;

    // --- Loads ---
    // The object held under the handle as `get` finds it, or null when no catalogue holds it;
    // `foundIn`, when given, receives the name of the catalogue that holds it.
    boost::shared_ptr<ObjectInterface> Find(std::string handle, const std::string& catalogue,
                                            std::string* foundIn = nullptr) const;

    // The object held under the handle in the catalogue of exactly that name ("" is the unnamed
    // catalogue, as in StoreObject), or null.
    boost::shared_ptr<ObjectInterface> FindIn(std::string handle, const std::string& catalogue) const;

    // What StoreLoadedObject changed, so that a failed read can put the store back.
    struct LoadChange {
        std::string catalogue;
        std::string handle;
        bool createdCatalogue = false;
        bool createdEntry = false;
        StoreEntry previous;
        boost::shared_ptr<ObjectInterface> stored;
    };

    // StoreObject for an object read by a load, refusing to replace an object of another class:
    // Error naming the handle, the catalogue, both classes and `context` (the member key).
    std::string StoreLoadedObject(const std::string& handle, boost::shared_ptr<ObjectInterface> object,
                                  const std::string& catalogue, const std::string& context, LoadChange& change);

    // Puts back what StoreLoadedObject changed, unless the entry has been changed again since.
    // A failed load does this through LoadScope.
    void RevertLoadedObject(const LoadChange& change) noexcept;

    // The handle with its last ":" and what follows dropped.
    static std::string CutHandle(const std::string& handle);

private:
    boost::shared_ptr<ObjectInterface> lookupOrThrow(const std::string& bareHandle, const std::string& catalogue) const;
    bool findHandleOf(const ObjectInterface* object, std::string& catalogue, std::string& handle) const;
    [[noreturn]] static void throwConversionError(const std::string& bareHandle, const std::type_info& type);
    std::size_t catalogueIndexLocked(const std::string& catalogue, bool& created);
    std::string storeLocked(const std::string& bareHandle, boost::shared_ptr<ObjectInterface> object,
                            std::size_t index);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_catalogueNames;
    std::vector<std::map<std::string, StoreEntry>> m_catalogues;
};

template <typename T>
boost::shared_ptr<T> ObjectStore::get(std::string handle, std::string catalogue) const {
    const std::string bare = CutHandle(handle);
    boost::shared_ptr<T> typed = boost::dynamic_pointer_cast<T>(lookupOrThrow(bare, catalogue));
    if (!typed) throwConversionError(bare, typeid(T));
    return typed;
}

template <typename T>
bool ObjectStore::FindHandle(const boost::shared_ptr<T>& object, std::string& catalogue, std::string& handle) const {
    const ObjectInterface* base = object.get();
    return findHandleOf(base, catalogue, handle);
}

// One load as a unit. A load changes the store (objects it read in full are registered under
// their catalogue and handle) and, in the property tree, the state of stored objects; when it
// fails, all of it is put back, so that no object it had half read stays reachable, neither
// from the store nor from other objects it read.
//
// Scopes nest on one thread: each member read opens one, and so do loadFromMap/loadFromPtree
// around a whole load. A scope that ends without commit() undoes every change recorded since it
// opened, those of the nested scopes that had succeeded included, and takes the entries that it
// added out of the load's list again; a committed scope hands its changes to the enclosing scope,
// and the outermost one makes them final. Changes made while no scope is open are final at once.
class LoadScope {
public:
    explicit LoadScope(WrittenObjectList* list = nullptr);
    ~LoadScope();
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;
    void commit() noexcept { m_committed = true; }

private:
    std::size_t m_journalMark;
    WrittenObjectList* m_list;
    std::size_t m_listMark;
    bool m_committed = false;
};

namespace detail {

// Records a registration made by StoreLoadedObject, to be reverted when an open scope fails.
void journalRegistration(ObjectStore& store, ObjectStore::LoadChange change);

// Gives the stored object `target` the state of `source` (same class), recording its previous
// state to be put back when an open scope fails.
void assignLoadedState(const boost::shared_ptr<ObjectInterface>& target, const ObjectInterface& source);

// The object a member read fills: unless released, it is emptied (given a default object's
// state) when the read fails, so that the objects it had read, which may point back to it, are
// let go of instead of keeping one another alive.
class HalfReadObject {
public:
    explicit HalfReadObject(boost::shared_ptr<ObjectInterface> object) : m_object(std::move(object)) {}
    ~HalfReadObject();
    HalfReadObject(const HalfReadObject&) = delete;
    HalfReadObject& operator=(const HalfReadObject&) = delete;
    void release() noexcept { m_object.reset(); }

private:
    boost::shared_ptr<ObjectInterface> m_object;
};

} // namespace detail

// The one store of the process, made while the library loads, before any call can reach it.
// Never reassigned: users copy the pointer for the length of their work.
extern const boost::shared_ptr<ObjectStore> GlobalObjectStore;

} // namespace kez
