#pragma once

// Member objects in the flat key map. An object held by another (a curve's calendar, a
// calibration set's instruments) is written under a member key chosen by the owner:
//
//   - the object store holds it, first time in this save: "<key>:objinterface" = [catalogue,
//     handle], then its own entries "<key>:m_<field>" (written by its own toMap with the member
//     key as prefix);
//   - the store holds it and it was already written in this save: "<key>:byreference" =
//     [catalogue, handle] alone;
//   - the store does not hold it: its own entries alone, no marker;
//   - a null member: nothing.
//
// Class writers call saveMemberObjectToMap and merge its result; class readers call
// loadMemberObjectFromMap (or loadNewObjectFromMap for a member made from the map). Readers make
// a fresh object, read it, and hand it to the member only when the whole read succeeded. Each
// member read is a LoadScope: when it fails, every object registered in the store while it ran
// (its own and those of the members read inside it) is taken out again. A document that holds
// one stored object inline twice is refused.

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kez/core/ObjectInterface.hpp"
#include "kez/persistence/ClassRegistry.hpp"
#include "kez/persistence/ObjectStore.hpp"
#include "kez/persistence/WrittenObjectList.hpp"

namespace kez {

inline constexpr const char* kByReferenceMarker = ":byreference";
inline constexpr const char* kObjInterfaceMarker = ":objinterface";

// The prefix a class writes under: the caller's, or the class's own default for an empty one.
inline std::string effectivePrefix(const std::string& prefix, const char* defaultPrefix) {
    return prefix.empty() ? std::string(defaultPrefix) : prefix;
}

// Inserts the entries of `from` whose keys `into` does not hold yet (the first writer wins).
void mergeFlatMap(FlatMap& into, const FlatMap& from);
// The same for a map that is not needed afterwards: its entries are moved, not copied (the entries
// whose keys `into` holds stay behind in `from`).
void mergeFlatMap(FlatMap& into, FlatMap&& from);

// Whether the map holds entries of the object written under `key`: keys "<key>:..." or
// "<key>_..." (the entries of its base parts and members).
bool hasMemberEntries(const FlatMap& map, const std::string& key);

namespace detail {

// (catalogue, handle) of a marker. Fewer than two texts: std::out_of_range "invalid vector
// subscript"; a handle with ":" (which no stored handle has): Error naming the member key.
std::pair<std::string, std::string> markerValue(const std::vector<std::string>& value, const std::string& key);

[[noreturn]] void failUnstoredCycle(const std::string& key);
[[noreturn]] void failEmptyInlineMember(const std::string& key);
[[noreturn]] void failNoMemberEntries(const std::string& key);
[[noreturn]] void failCannotCreateMember(const std::string& key);
[[noreturn]] void failMemberClass(const std::string& key, const std::string& className, const std::type_info& expected);

inline const ObjectInterface& asInterface(const ObjectInterface& object) { return object; }
inline ObjectInterface& asInterface(ObjectInterface& object) { return object; }

// A fresh object for reading member `key` into: of the current member's class when there is
// one, else of the declared type.
template <typename T>
boost::shared_ptr<T> freshMember(const boost::shared_ptr<T>& current, const std::string& key) {
    constexpr bool constructible = std::is_default_constructible_v<T> && !std::is_abstract_v<T>;
    if (current) {
        const std::type_info& type = asInterface(*current).GetTypeInfo();
        if constexpr (constructible) {
            if (type == typeid(T)) return boost::make_shared<T>();
        }
        boost::shared_ptr<T> typed = boost::dynamic_pointer_cast<T>(createPersistentObject(type));
        if (!typed) failMemberClass(key, classNameText(type), typeid(T));
        return typed;
    }
    if constexpr (constructible)
        return boost::make_shared<T>();
    else
        failCannotCreateMember(key);
}

// The store's object named by the member's by-reference marker, into `member`; false, the member
// untouched, when the map holds no such marker.
template <typename T>
bool readByReference(boost::shared_ptr<T>& member, const FlatMap& map, const std::string& key) {
    const auto byReference = map.find(key + kByReferenceMarker);
    if (byReference == map.end()) return false;
    const boost::shared_ptr<ObjectStore> store = GlobalObjectStore;
    const auto [catalogue, handle] = markerValue(byReference->second, key);
    member = store->get<T>(handle, catalogue);
    return true;
}

} // namespace detail

// The marker part of a member write. Returns no entry when the store does not hold the object
// (or it is null), else exactly one marker; `alreadyWritten` is true exactly when the marker is
// the by-reference one. Adds (handle, catalogue) to the list at the inline marker.
template <typename T>
FlatMap saveObjectToMap(const boost::shared_ptr<T>& object, WrittenObjectList& list, bool& alreadyWritten,
                        const std::string& key) {
    alreadyWritten = false;
    FlatMap result;
    std::string catalogue, handle;
    const boost::shared_ptr<ObjectStore> store = GlobalObjectStore;
    if (!store->FindHandle(object, catalogue, handle)) return result;
    // The pair is appended before the member's own entries are written, so a reference back to it
    // from inside them (a cycle through stored objects) is written by reference.
    if (detail::listContains(list, handle, catalogue)) {
        result[key + kByReferenceMarker] = {catalogue, handle};
        alreadyWritten = true;
        return result;
    }
    result[key + kObjInterfaceMarker] = {catalogue, handle};
    detail::listAppend(list, handle, catalogue);
    return result;
}

// The complete write of a member: its marker, if any, and its own entries unless it was already
// written in this save. A reference back to an object being written that the store does not hold
// can not be written (it would repeat without end): Error naming the key.
template <typename T>
FlatMap saveMemberObjectToMap(const boost::shared_ptr<T>& object, WrittenObjectList& list,
                              const std::string& key) {
    if (!object) return FlatMap();
    bool alreadyWritten = false;
    FlatMap result = saveObjectToMap(object, list, alreadyWritten, key);
    if (alreadyWritten) return result;
    const ObjectInterface& base = *object;
    if (result.empty() && detail::isBeingWritten(&base)) detail::failUnstoredCycle(key);
    const detail::WritingObject guard(&base);
    mergeFlatMap(result, base.toMap(list, key));
    return result;
}

// The marker part of a member read, as the two markers decide: by reference, the member becomes
// the store's object (false); inline, the member's own object is put into the store under the
// marker's catalogue and handle and the caller must then read its entries into it (true);
// neither marker: false, the member untouched. Error for an inline marker on a null member, for
// a second inline marker of one object in one load, or when the store holds an object of another
// class under that handle.
// Readers of whole members use loadMemberObjectFromMap, which also reads unmarked members and
// leaves nothing half-read behind.
template <typename T>
bool loadObjectFromMap(boost::shared_ptr<T>& member, const FlatMap& map, WrittenObjectList& list,
                       const std::string& key) {
    if (detail::readByReference(member, map, key)) return false;
    const boost::shared_ptr<ObjectStore> store = GlobalObjectStore;
    const auto inlined = map.find(key + kObjInterfaceMarker);
    if (inlined == map.end()) return false;
    const auto [catalogue, handle] = detail::markerValue(inlined->second, key);
    if (!member) detail::failEmptyInlineMember(key);
    if (detail::listHoldsLoaded(list, handle, catalogue))
        detail::failSecondFullRead("kez::loadObjectFromMap", key, handle, catalogue);
    ObjectStore::LoadChange change;
    store->StoreLoadedObject(handle, member, catalogue, key, change);
    detail::journalRegistration(*store, std::move(change));
    detail::listAppend(list, handle, catalogue);
    return true;
}

// The complete read of a member. By reference: the store's object. Inline marker: a fresh object
// registered under the marker's catalogue and handle (so references met while reading it resolve
// to it) and read from the entries under `key`. No marker but entries under `key`: a fresh
// object read from them. The member changes only when the read succeeds, and a failed read leaves
// nothing it registered in the store; returns false and leaves the member as it was when the map
// holds nothing for it. Error for a second inline marker of one object in one load.
template <typename T>
bool loadMemberObjectFromMap(boost::shared_ptr<T>& member, const FlatMap& map, WrittenObjectList& list,
                             const std::string& key) {
    if (detail::readByReference(member, map, key)) return true;
    const boost::shared_ptr<ObjectStore> store = GlobalObjectStore;
    const auto inlined = map.find(key + kObjInterfaceMarker);
    if (inlined == map.end() && !hasMemberEntries(map, key)) return false;
    const detail::NestedMemberRead depth(key);
    LoadScope scope(&list);
    boost::shared_ptr<T> fresh = detail::freshMember(member, key);
    ObjectInterface& target = *fresh;
    detail::HalfReadObject halfRead(fresh);
    if (inlined != map.end()) {
        const auto [catalogue, handle] = detail::markerValue(inlined->second, key);
        if (detail::listHoldsLoaded(list, handle, catalogue))
            detail::failSecondFullRead("kez::loadObjectFromMap", key, handle, catalogue);
        ObjectStore::LoadChange change;
        store->StoreLoadedObject(handle, fresh, catalogue, key, change);
        detail::journalRegistration(*store, std::move(change));
        detail::listAppend(list, handle, catalogue);
    }
    target.fromMap(map, list, key);
    halfRead.release();
    scope.commit();
    member = std::move(fresh);
    return true;
}

// A member made from the map: the store's object, or a new object of type T read from the map.
// Error naming the key when the map holds nothing for it.
template <typename T>
boost::shared_ptr<T> loadNewObjectFromMap(const FlatMap& map, WrittenObjectList& list, const std::string& key) {
    boost::shared_ptr<T> object;
    if (!loadMemberObjectFromMap(object, map, list, key)) detail::failNoMemberEntries(key);
    return object;
}

} // namespace kez
