#pragma once

// The list that one save or one load threads through every nested toMap/fromMap/toPtree/fromPtree
// call (WrittenObjectList, declared with ObjectInterface): (handle, catalogue) pairs of the stored
// objects written (or read) in full so far. A save consults it to write a shared object in full
// once and by reference afterwards; a load consults it to refuse a document that holds one stored
// object in full twice; the member-object routines append to it. Calling an object's operation
// directly with a list of one's own (one list per save or load) is a complete save or load:
//
//     kez::WrittenObjectList list;
//     kez::FlatMap map = curve.toMap(list, "");
//
// saveToMap/loadFromMap/saveToPtree/loadFromPtree (Persistence.hpp) do exactly this.

#include <string>

#include "kez/core/ObjectInterface.hpp"

namespace kez {

namespace detail {

bool listContains(const WrittenObjectList& list, const std::string& handle, const std::string& catalogue);

void listAppend(WrittenObjectList& list, const std::string& handle, const std::string& catalogue);

// Whether a load already read the object of (handle, catalogue) in full: the list holds the pair,
// its handle bare (flat key map) or versioned "<handle>:<count>" (property tree).
bool listHoldsLoaded(const WrittenObjectList& list, const std::string& handle, const std::string& catalogue);

// A document holds one stored object in full twice: the second would replace the first in the
// store and split the objects that refer to it. Error naming the member, the handle and the
// catalogue.
[[noreturn]] void failSecondFullRead(const char* function, const std::string& key, const std::string& handle,
                                     const std::string& catalogue);

// Marks an object as being written by a member-object routine on this thread, for as long as
// the guard lives, so that a reference back to an object that the store does not hold (which
// could only be written without end) is recognised.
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
