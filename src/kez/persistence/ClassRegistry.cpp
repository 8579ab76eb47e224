/*
 * Ties C++ types to stable class name texts and to function pointers that make a default object or
 * copy state between two objects. Registration fills two maps that mirror each other; a lookup by
 * name goes through the name map to the type and then to its entry, while a lookup by type goes
 * straight to the entry. Lookups copy what they need under one lock and call the function pointers
 * only after releasing it. A class has to be registered before its objects can be named, created
 * or assigned here.
 */
#include "kez/persistence/ClassRegistry.hpp"

#include <boost/core/demangle.hpp>

#include <map>
#include <mutex>
#include <typeindex>
#include <utility>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

// Six characters long; withPrefix and the substr(6) in createPersistentObject rely on that length.
constexpr const char* kClassPrefix = "class ";

struct ClassEntry {
    std::string text; // "class kez::X"
    PersistentObjectCreator creator = nullptr;
    PersistentObjectAssigner assigner = nullptr;
};

struct Registry {
    // Guards both maps. It is not recursive, so code holding it must not call entryOf,
    // describeClass or another function that locks it.
    std::mutex mutex;
    std::map<std::type_index, ClassEntry> byType;
    std::map<std::string, std::type_index> byName; // key: "class kez::X"
};

// Built on first use, so that registrations from the static initialisers of any source file
// find it ready whatever the order in which those initialisers run.
Registry& registry() {
    static Registry* instance = new Registry(); // never destroyed: lookups may come from other exit-time destructors
    return *instance;
}

std::string withPrefix(const std::string& className) {
    // Accepts both spellings: "kez::X" becomes "class kez::X", and "class kez::X" stays as it is.
    if (className.compare(0, 6, kClassPrefix) == 0) return className;
    return kClassPrefix + className;
}

// A copy of the entry registered for `type`, taken under the lock; an empty text when there is
// none (a registered text always holds the prefix).
ClassEntry entryOf(const std::type_info& type) {
    // Returned by value because a repeated registration may still fill in a null creator or
    // assigner once the lock is released.
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.byType.find(type);
    return it == r.byType.end() ? ClassEntry{} : it->second;
}

[[noreturn]] void failUnregistered(const std::type_info& type, const char* function) {
    KEZ_FAIL_IN(function, "The class ", boost::core::demangle(type.name()),
                " has no registered class name; register it with KEZ_REGISTER_PERSISTENT_CLASS");
}

} // namespace

bool registerPersistentClass(const std::type_info& type, const std::string& qualifiedName,
                             PersistentObjectCreator creator, PersistentObjectAssigner assigner) noexcept {
    try {
        if (qualifiedName.empty()) return false;
        // The prefix is added unconditionally, so qualifiedName comes without it.
        const std::string text = kClassPrefix + qualifiedName;
        Registry& r = registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        const auto byType = r.byType.find(type);
        const auto byName = r.byName.find(text);
        if (byType != r.byType.end() || byName != r.byName.end()) {
            const bool samePair = byType != r.byType.end() && byType->second.text == text;
            // A repeat of the same pair only fills gaps: if the first call gave a null creator and
            // the second gives one, the second is kept, but a pointer already set is never
            // replaced.
            if (samePair && !byType->second.creator) byType->second.creator = creator;
            if (samePair && !byType->second.assigner) byType->second.assigner = assigner;
            return samePair;
        }
        r.byType.emplace(type, ClassEntry{text, creator, assigner});
        r.byName.emplace(text, std::type_index(type));
        return true;
    } catch (...) {
        return false;
    }
}

bool isPersistentClassRegistered(const std::type_info& type) noexcept {
    Registry& r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    return r.byType.count(type) != 0;
}

std::string classNameText(const std::type_info& type) {
    ClassEntry entry = entryOf(type);
    if (entry.text.empty()) failUnregistered(type, "kez::classNameText");
    return std::move(entry.text);
}

std::string classNameText(const ObjectInterface& object) { return classNameText(object.GetTypeInfo()); }

boost::shared_ptr<ObjectInterface> createPersistentObject(const std::string& className) {
    const std::string text = withPrefix(className);
    PersistentObjectCreator creator = nullptr;
    {
        Registry& r = registry();
        const std::lock_guard<std::mutex> lock(r.mutex);
        const auto name = r.byName.find(text);
        if (name == r.byName.end()) KEZ_FAIL("Unknown class '", className, "': no persistent class of that name");
        creator = r.byType.at(name->second).creator;
    }
    // Checked and called outside the lock, so a constructor that itself uses the registry does not
    // block on the mutex.
    if (!creator) KEZ_FAIL("The class '", className, "' can not be created from a document: it has no default object");
    return creator();
}

boost::shared_ptr<ObjectInterface> createPersistentObject(const std::type_info& type) {
    const ClassEntry entry = entryOf(type);
    if (entry.text.empty()) failUnregistered(type, "kez::createPersistentObject");
    if (!entry.creator)
        KEZ_FAIL("The class '", entry.text.substr(6), "' can not be created from a document: it has no default object");
    return entry.creator();
}

bool isPersistentClassAssignable(const std::type_info& type) noexcept {
    try {
        // An unregistered type yields an empty entry and so false. Copying the entry's text can
        // throw, which would end the program if it left this noexcept function.
        return entryOf(type).assigner != nullptr;
    } catch (...) {
        return false;
    }
}

void assignPersistentObject(ObjectInterface& target, const ObjectInterface& source) {
    const std::type_info& type = target.GetTypeInfo();
    // The classes must match exactly: a source of a derived class would pass the assigner's cast,
    // but only its base part would be copied.
    if (source.GetTypeInfo() != type)
        KEZ_FAIL("An object of ", detail::describeClass(type), " can not take the state of an object of ",
                 detail::describeClass(source.GetTypeInfo()));
    const ClassEntry entry = entryOf(type);
    if (!entry.assigner) KEZ_FAIL("Objects of ", detail::describeClass(type), " can not take another's state");
    entry.assigner(target, source);
}

namespace detail {

std::string describeClass(const std::type_info& type) {
    ClassEntry entry = entryOf(type);
    if (!entry.text.empty()) return std::move(entry.text);
    // Falls back to the demangled type name instead of failing, so error messages can describe
    // unregistered classes too.
    return kClassPrefix + boost::core::demangle(type.name());
}

} // namespace detail
} // namespace kez
