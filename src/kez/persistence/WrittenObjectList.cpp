/*
 * Lookups scan the caller's list of pairs from the front, while two guard classes change
 * per-thread state on construction and undo it on destruction. The list therefore belongs to one
 * save or load, but the write stack and read depth are shared by everything running on the thread.
 */
#include "kez/persistence/WrittenObjectList.hpp"

#include <algorithm>
#include <vector>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

thread_local std::vector<const ObjectInterface*> objectsBeingWritten;
thread_local int memberReadDepth = 0;

} // namespace

namespace detail {

bool listContains(const WrittenObjectList& list, const std::string& handle, const std::string& catalogue) {
    return std::any_of(list.begin(), list.end(),
                       [&](const auto& pair) { return pair.first == handle && pair.second == catalogue; });
}

void listAppend(WrittenObjectList& list, const std::string& handle, const std::string& catalogue) {
    list.emplace_back(handle, catalogue);
}

bool listHoldsLoaded(const WrittenObjectList& list, const std::string& handle, const std::string& catalogue) {
    return std::any_of(list.begin(), list.end(), [&](const auto& pair) {
        // The last colon must directly follow the handle: "crv" matches "crv" and "crv:3", but
        // neither "crv2" nor "crv:a:3".
        if (pair.second != catalogue || pair.first.compare(0, handle.size(), handle) != 0) return false;
        return pair.first.size() == handle.size() || pair.first.rfind(':') == handle.size();
    });
}

void failSecondFullRead(const char* function, const std::string& key, const std::string& handle,
                        const std::string& catalogue) {
    KEZ_FAIL_IN(function, "Member '", key, "' holds the object of handle '", handle, "' of catalogue '", catalogue,
                "' in full, which this load has already read in full; a document holds each stored object in "
                "full once");
}

WritingObject::WritingObject(const ObjectInterface* object) { objectsBeingWritten.push_back(object); }

// Pops the newest entry without checking which object it is, so guards must end in reverse order
// of construction, on the thread that made them.
WritingObject::~WritingObject() { objectsBeingWritten.pop_back(); }

bool isBeingWritten(const ObjectInterface* object) noexcept {
    return object &&
           std::find(objectsBeingWritten.begin(), objectsBeingWritten.end(), object) != objectsBeingWritten.end();
}

NestedMemberRead::NestedMemberRead(const std::string& key) {
    // Tested before counting, because a constructor that throws gets no destructor call to undo
    // the increment; 256 guards may live at once.
    if (memberReadDepth >= kMaxMemberNesting)
        KEZ_FAIL_IN("kez::loadMemberObject", "Member '", key.substr(0, 200), "' is nested deeper than ",
                    kMaxMemberNesting, " member objects");
    ++memberReadDepth;
}

NestedMemberRead::~NestedMemberRead() { --memberReadDepth; }

} // namespace detail
} // namespace kez
