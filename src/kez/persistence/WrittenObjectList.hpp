#pragma once

// The list that one save or one load threads through every nested toMap/fromMap/toPtree/
// fromPtree call: (handle, catalogue) pairs of the stored objects written (or read) in full so
// far. A save consults it to write a shared object in full once and by reference afterwards.
//
// ObjectInterface hands the list down read-only, so the member-object routines add to it through
// a session opened on the list by whoever starts the save or load:
//
//     kez::WrittenObjectList list;
//     kez::PersistenceSession session(list);
//     kez::FlatMap map = curve.toMap(list, "");
//
// saveToMap/loadFromMap/saveToPtree/loadFromPtree (Persistence.hpp) do exactly this. Without a
// session the list stays as the caller made it: a shared stored object is then written in full
// at each of its places (still a correct document, read back as one object per place), and only
// a reference back to an object that is being written is still written by reference.

#include <string>
#include <vector>

#include "kez/core/ObjectInterface.hpp"

namespace kez {

// (handle, catalogue), handle first.
using WrittenObjectList = ReferenceList;

// Opens the list for additions by the member-object routines on this thread until the session
// ends. Sessions nest; each covers the list it was opened on.
class PersistenceSession {
public:
    explicit PersistenceSession(WrittenObjectList& list);
    ~PersistenceSession();
    PersistenceSession(const PersistenceSession&) = delete;
    PersistenceSession& operator=(const PersistenceSession&) = delete;

private:
    WrittenObjectList* m_list;
};

namespace detail {

// The list, writable, when a session is open on it on this thread; null otherwise.
WrittenObjectList* writableList(const WrittenObjectList& list) noexcept;

bool listContains(const WrittenObjectList& list, const std::string& handle, const std::string& catalogue);

// Appends (handle, catalogue) when a session is open on the list; false when it could not.
bool listAppend(const WrittenObjectList& list, const std::string& handle, const std::string& catalogue);

// Marks an object as being written by a member-object routine on this thread, for as long as
// the guard lives, so that a reference back to it is recognised as a cycle.
class WritingObject {
public:
    explicit WritingObject(const ObjectInterface* object);
    ~WritingObject();
    WritingObject(const WritingObject&) = delete;
    WritingObject& operator=(const WritingObject&) = delete;
};

bool isBeingWritten(const ObjectInterface* object) noexcept;

// How deep member objects may nest in one document. A document can nest them without end (each
// level one more key suffix or one more "members" node), and each level is one more call.
inline constexpr int kMaxMemberNesting = 256;

// Counts the member reads nested on this thread while it lives; Error naming the member key when
// the document nests deeper than kMaxMemberNesting.
class NestedMemberRead {
public:
    explicit NestedMemberRead(const std::string& key);
    ~NestedMemberRead();
    NestedMemberRead(const NestedMemberRead&) = delete;
    NestedMemberRead& operator=(const NestedMemberRead&) = delete;
};

} // namespace detail
} // namespace kez
