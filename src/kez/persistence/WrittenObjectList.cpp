#include "kez/persistence/WrittenObjectList.hpp"

#include <algorithm>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

thread_local std::vector<WrittenObjectList*> openLists;
thread_local std::vector<const ObjectInterface*> objectsBeingWritten;
thread_local int memberReadDepth = 0;

} // namespace

PersistenceSession::PersistenceSession(WrittenObjectList& list) : m_list(&list) { openLists.push_back(m_list); }

PersistenceSession::~PersistenceSession() {
    // Sessions end in reverse order of opening; remove the newest entry for this list.
    const auto it = std::find(openLists.rbegin(), openLists.rend(), m_list);
    if (it != openLists.rend()) openLists.erase(std::next(it).base());
}

namespace detail {

WrittenObjectList* writableList(const WrittenObjectList& list) noexcept {
    for (auto it = openLists.rbegin(); it != openLists.rend(); ++it)
        if (*it == &list) return *it;
    return nullptr;
}

bool listContains(const WrittenObjectList& list, const std::string& handle, const std::string& catalogue) {
    return std::any_of(list.begin(), list.end(),
                       [&](const auto& pair) { return pair.first == handle && pair.second == catalogue; });
}

bool listAppend(const WrittenObjectList& list, const std::string& handle, const std::string& catalogue) {
    WrittenObjectList* writable = writableList(list);
    if (!writable) return false;
    writable->emplace_back(handle, catalogue);
    return true;
}

WritingObject::WritingObject(const ObjectInterface* object) { objectsBeingWritten.push_back(object); }

WritingObject::~WritingObject() { objectsBeingWritten.pop_back(); }

bool isBeingWritten(const ObjectInterface* object) noexcept {
    return object &&
           std::find(objectsBeingWritten.begin(), objectsBeingWritten.end(), object) != objectsBeingWritten.end();
}

NestedMemberRead::NestedMemberRead(const std::string& key) {
    if (memberReadDepth >= kMaxMemberNesting)
        KEZ_FAIL_IN("kez::loadMemberObject", "Member '", key.substr(0, 200), "' is nested deeper than ",
                    kMaxMemberNesting, " member objects");
    ++memberReadDepth;
}

NestedMemberRead::~NestedMemberRead() { --memberReadDepth; }

} // namespace detail
} // namespace kez
