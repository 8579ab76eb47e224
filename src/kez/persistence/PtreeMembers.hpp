#pragma once

// Member objects in the property tree. The child that stands for a member object holds, in order:
//
//   "catalogue", "handle"  when the object store holds the object (the handle without a count);
//   "class"                always: the class name without "class " ("kez::SwapCurve");
//   "members"              the object's own tree, unless the store holds it and its full node was
//                          already written in this save.
//
// Class writers call addMemberObjectToPtree (or addMemberCollectionToPtree); class readers call
// readMemberObjectFromPtree (or readMemberCollectionFromPtree).
//
// Reading. "catalogue" and "handle" name the catalogue of exactly that name ("" the unnamed
// one), where the writer found the object. A node with "members" is read into a fresh object
// ("read aside"); only when the whole read succeeded does the result reach the member:
//   - the store holds the object: the stored object takes the state read (its class's copy
//     assignment), so that whoever holds it sees the load and the sharing stays as it was; while
//     the members are read the store keeps it, so references back to it resolve to it;
//   - the store does not hold it: the fresh object is registered before its members are read
//     (so references back to it resolve to it) and is the member's object.
// Each member read is a LoadScope: a failure puts back every registration and every stored
// object's state that the read and the reads inside it changed. A node whose stored object this
// load has already read in full, a reference to an object that the store does not hold, a node
// with neither a reference nor "members", and a stored object of another class under the
// referenced handle raise errors naming the member.

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

#include "kez/persistence/FlatMapMembers.hpp"
#include "kez/persistence/PtreeConversions.hpp"

namespace kez {

namespace detail {

// The class text of a tree node: the class name text without its first six characters
// ("class "). Shorter texts: std::out_of_range "invalid string position".
std::string treeClassText(const std::string& classNameText);

// Whether the node names a stored object, i.e. holds both "catalogue" and "handle"; reads them.
// A handle with ":" (which no stored handle has): Error naming the member key.
bool treeReference(const boost::property_tree::ptree& node, std::string& catalogue, std::string& handle,
                   const std::string& key);

[[noreturn]] void failTreeTypeClash(const std::string& key, const std::string& handle, const std::string& catalogue,
                                    const std::type_info& held, const std::type_info& expected);
[[noreturn]] void failMissingStoredObject(const std::string& key, const std::string& handle,
                                          const std::string& catalogue);
[[noreturn]] void failEmptyMemberNode(const std::string& key);
[[noreturn]] void failEmptyCollectionElement(const std::string& field, std::size_t index);
[[noreturn]] void failEmptyTreeMember(const std::string& key);
[[noreturn]] void failEmptyTreeSlot(const std::string& handle);

// A fresh object of the class of `like` (a stored object), as a T.
template <typename T>
boost::shared_ptr<T> freshLike(const boost::shared_ptr<ObjectInterface>& like, const std::string& key) {
    const std::type_info& type = like->GetTypeInfo();
    boost::shared_ptr<T> typed = boost::dynamic_pointer_cast<T>(createPersistentObject(type));
    if (!typed) failMemberClass(key, classNameText(type), typeid(T));
    return typed;
}

// Reads one member node into `slot`; `makeFresh(stored)` makes the object to read into, where
// `stored` is the object that the store holds under the node's reference (may be null).
template <typename T, typename MakeFresh>
void readMemberNode(boost::shared_ptr<T>& slot, const boost::property_tree::ptree& node, WrittenObjectList& list,
                    const std::string& key, MakeFresh makeFresh) {
    const NestedMemberRead depth(key);
    const boost::shared_ptr<ObjectStore> store = GlobalObjectStore;
    const auto members = node.get_child_optional("members");
    std::string catalogue, handle;
    if (!treeReference(node, catalogue, handle, key)) {
        if (!members) failEmptyMemberNode(key);
        LoadScope scope(&list);
        boost::shared_ptr<T> fresh = makeFresh(boost::shared_ptr<ObjectInterface>());
        HalfReadObject halfRead(fresh);
        static_cast<ObjectInterface&>(*fresh).fromPtree(*members, list);
        halfRead.release();
        scope.commit();
        slot = std::move(fresh);
        return;
    }
    const boost::shared_ptr<ObjectInterface> held = store->FindIn(handle, catalogue);
    boost::shared_ptr<T> typed;
    if (held) {
        typed = boost::dynamic_pointer_cast<T>(held);
        if (!typed) failTreeTypeClash(key, handle, catalogue, held->GetTypeInfo(), typeid(T));
        if (!members) {
            slot = std::move(typed);
            return;
        }
    } else if (!members) {
        failMissingStoredObject(key, handle, catalogue);
    }
    if (listHoldsLoaded(list, handle, catalogue)) failSecondFullRead("kez::loadObjectFromPtree", key, handle, catalogue);
    LoadScope scope(&list);
    boost::shared_ptr<T> fresh = makeFresh(held);
    ObjectInterface& aside = *fresh;
    HalfReadObject halfRead(fresh);
    if (held && aside.GetTypeInfo() == held->GetTypeInfo() && isPersistentClassAssignable(held->GetTypeInfo())) {
        listAppend(list, handle + ":" + std::to_string(store->StoreCount(handle, catalogue)), catalogue);
        aside.fromPtree(*members, list);
        assignLoadedState(held, aside);
        halfRead.release();
        scope.commit();
        slot = std::move(typed);
        return;
    }
    // A class that can not take another's state: the object read replaces the stored one.
    ObjectStore::LoadChange change;
    const std::string versioned = store->StoreLoadedObject(handle, fresh, catalogue, key, change);
    journalRegistration(*store, std::move(change));
    listAppend(list, versioned, catalogue);
    aside.fromPtree(*members, list);
    halfRead.release();
    scope.commit();
    slot = std::move(fresh);
}

} // namespace detail

// The reference part of a member node: "catalogue" and "handle" when the store holds the object,
// and "class" (the declared type's class for a null pointer). `written` is true exactly when the
// store holds the object and its full node was already written in this save (the caller must not
// add "members"); otherwise the pair is added to the list.
template <typename T>
boost::property_tree::ptree saveObjectToPtree(const boost::shared_ptr<T>& object, WrittenObjectList& list,
                                              bool& written) {
    written = false;
    boost::property_tree::ptree node;
    const ObjectInterface* base = object.get();
    // The class of the object itself: the store holds this very object, so its class is the one
    // the store would report, without searching catalogues by a part of their name.
    const std::string classText = base ? classNameText(*base) : classNameText(typeid(T));
    std::string catalogue, handle;
    const boost::shared_ptr<ObjectStore> store = GlobalObjectStore;
    if (store->FindHandle(object, catalogue, handle)) {
        node.put("catalogue", catalogue);
        node.put("handle", handle);
        if (detail::listContains(list, handle, catalogue))
            written = true;
        else
            detail::listAppend(list, handle, catalogue);
    }
    node.put("class", detail::treeClassText(classText));
    return node;
}

// The complete node of a non-null member: the reference part and, unless already written in this
// save, "members". A reference back to an object being written that the store does not hold can
// not be written (it would repeat without end): Error naming the key.
template <typename T>
boost::property_tree::ptree saveMemberObjectToPtree(const boost::shared_ptr<T>& object, WrittenObjectList& list,
                                                    const std::string& key) {
    if (!object) detail::failEmptyTreeMember(key);
    bool written = false;
    boost::property_tree::ptree node = saveObjectToPtree(object, list, written);
    if (!written) {
        const ObjectInterface& base = *object;
        if (node.find("handle") == node.not_found() && detail::isBeingWritten(&base)) detail::failUnstoredCycle(key);
        const detail::WritingObject guard(&base);
        AppendTree(node, "members", base.toPtree(list));
    }
    return node;
}

// Appends the member's node under `path` ("m_calendar"); a null member writes nothing.
template <typename T>
void addMemberObjectToPtree(boost::property_tree::ptree& tree, const std::string& path,
                            const boost::shared_ptr<T>& object, WrittenObjectList& list) {
    if (!object) return;
    // As add_child: the last name is appended under the first node of the path before it.
    const std::string::size_type dot = path.rfind('.');
    if (dot == std::string::npos) {
        AppendTree(tree, path, saveMemberObjectToPtree(object, list, path));
        return;
    }
    const std::string parentPath = path.substr(0, dot);
    auto parent = tree.get_child_optional(parentPath);
    boost::property_tree::ptree& node = parent ? *parent : tree.put_child(parentPath, boost::property_tree::ptree());
    AppendTree(node, path.substr(dot + 1), saveMemberObjectToPtree(object, list, path));
}

// Appends element i under "<field>.<i>"; an empty collection writes nothing. A null element can
// not be written without shifting the others: Error naming the field and the position.
template <typename T>
void addMemberCollectionToPtree(boost::property_tree::ptree& tree, const std::string& field,
                                const std::vector<boost::shared_ptr<T>>& items, WrittenObjectList& list) {
    if (items.empty()) return;
    auto existing = tree.get_child_optional(field);
    boost::property_tree::ptree& collection =
        existing ? *existing : tree.put_child(field, boost::property_tree::ptree());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) detail::failEmptyCollectionElement(field, i);
        const std::string position = std::to_string(i);
        AppendTree(collection, position, saveMemberObjectToPtree(items[i], list, field + "." + position));
    }
}

// The reference part of a member read: when the node holds "catalogue" and "handle", the slot
// becomes the store's object under them, or, when the store does not hold one, the slot's object
// is put into the store there. Returns whether the node holds "members", which the caller then
// reads into the slot. Error for a stored object of another class, a null slot to store, or a
// node with "members" whose object this load has already read in full.
// Readers of whole members use readMemberObjectFromPtree.
template <typename T>
bool loadObjectFromPtree(boost::shared_ptr<T>& slot, const boost::property_tree::ptree& node,
                         WrittenObjectList& list) {
    const bool members = node.find("members") != node.not_found();
    std::string catalogue, handle;
    if (detail::treeReference(node, catalogue, handle, "")) {
        const boost::shared_ptr<ObjectStore> store = GlobalObjectStore;
        if (members && detail::listHoldsLoaded(list, handle, catalogue))
            detail::failSecondFullRead("kez::loadObjectFromPtree", "", handle, catalogue);
        const boost::shared_ptr<ObjectInterface> held = store->FindIn(handle, catalogue);
        if (held) {
            boost::shared_ptr<T> typed = boost::dynamic_pointer_cast<T>(held);
            if (!typed) detail::failTreeTypeClash("", handle, catalogue, held->GetTypeInfo(), typeid(T));
            slot = std::move(typed);
            if (members)
                detail::listAppend(list, handle + ":" + std::to_string(store->StoreCount(handle, catalogue)),
                                   catalogue);
        } else {
            if (!slot) detail::failEmptyTreeSlot(handle);
            ObjectStore::LoadChange change;
            const std::string versioned = store->StoreLoadedObject(handle, slot, catalogue, handle, change);
            detail::journalRegistration(*store, std::move(change));
            detail::listAppend(list, versioned, catalogue);
        }
    }
    return members;
}

// Reads a member node into `slot` (the slot's current object, if any, only chooses the class of
// the fresh object when the store does not decide it).
template <typename T>
void loadMemberObjectFromPtree(boost::shared_ptr<T>& slot, const boost::property_tree::ptree& node,
                               WrittenObjectList& list, const std::string& key) {
    const boost::shared_ptr<T> current = slot;
    detail::readMemberNode(slot, node, list, key, [&](const boost::shared_ptr<ObjectInterface>& held) {
        return held ? detail::freshLike<T>(held, key) : detail::freshMember(current, key);
    });
}

// Reads a member node whose object may be of several classes: the fresh object is of the class
// that the node's "class" names (which must be registered and a T), or, when the store holds the
// object, of the stored object's class.
template <typename T>
void loadPolymorphicMemberFromPtree(boost::shared_ptr<T>& slot, const boost::property_tree::ptree& node,
                                    WrittenObjectList& list, const std::string& key) {
    const std::string className = node.get_child("class").data();
    detail::readMemberNode(slot, node, list, key, [&](const boost::shared_ptr<ObjectInterface>& held) {
        // A stored object is read as what it is.
        if (held) return detail::freshLike<T>(held, key);
        boost::shared_ptr<T> typed = boost::dynamic_pointer_cast<T>(createPersistentObject(className));
        if (!typed) detail::failMemberClass(key, className, typeid(T));
        return typed;
    });
}

// Reads the member node at `path` of `tree`. An absent node raises ptree_bad_path "No such node
// (<path>)" when `required`, else leaves the slot as it is and returns false.
template <typename T>
bool readMemberObjectFromPtree(boost::shared_ptr<T>& slot, const boost::property_tree::ptree& tree,
                               const std::string& path, WrittenObjectList& list, bool required = true) {
    const auto node = required ? boost::optional<const boost::property_tree::ptree&>(tree.get_child(path))
                               : tree.get_child_optional(path);
    if (!node) return false;
    loadMemberObjectFromPtree(slot, *node, list, path);
    return true;
}

// The elements under `field`, in stored order; no node means an empty collection.
template <typename T>
std::vector<boost::shared_ptr<T>> readMemberCollectionFromPtree(const boost::property_tree::ptree& tree,
                                                                 const std::string& field,
                                                                 WrittenObjectList& list,
                                                                 bool polymorphic = false) {
    std::vector<boost::shared_ptr<T>> items;
    const auto node = tree.get_child_optional(field);
    if (!node) return items;
    items.reserve(node->size());
    for (const auto& child : *node) {
        boost::shared_ptr<T> item;
        const std::string key = field + "." + child.first;
        if (polymorphic)
            loadPolymorphicMemberFromPtree(item, child.second, list, key);
        else
            loadMemberObjectFromPtree(item, child.second, list, key);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace kez
