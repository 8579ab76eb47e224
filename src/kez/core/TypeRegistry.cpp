#include "kez/core/TypeRegistry.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace kez {

namespace {

// Names of the types registered so far. Kept apart from the address map so that a registry
// operation still holds its mutex for one map operation only.
struct TypeNames {
    std::mutex mutex;
    std::unordered_map<std::type_index, const char*> names;
};

TypeNames& typeNames() {
    static TypeNames table;
    return table;
}

std::string demangledName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return "class " + std::string(status == 0 && demangled ? demangled.get() : type.name());
}

std::string expectedOr(const char* expected, const char* fallback) {
    return expected != nullptr ? std::string(expected) : std::string(fallback);
}

} // namespace

std::string readableTypeName(const std::type_info& type) {
    {
        TypeNames& table = typeNames();
        std::lock_guard<std::mutex> lock(table.mutex);
        const auto it = table.names.find(std::type_index(type));
        if (it != table.names.end()) return it->second;
    }
    return demangledName(type);
}

void TypeRegistry::recordTypeName(const std::type_info& type, const char* name) {
    TypeNames& table = typeNames();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.names[std::type_index(type)] = name;
}

TypeRegistry::Registration::Registration(Registration&& other) noexcept
    : m_address(other.m_address), m_active(other.m_active) {
    other.m_address = nullptr;
    other.m_active = false;
}

TypeRegistry::Registration& TypeRegistry::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        reset();
        m_address = other.m_address;
        m_active = other.m_active;
        other.m_address = nullptr;
        other.m_active = false;
    }
    return *this;
}

TypeRegistry::Registration::~Registration() { reset(); }

void TypeRegistry::Registration::reset() noexcept {
    if (m_active) {
        try {
            TypeRegistry::instance().unregisterObject(m_address);
        } catch (...) {
            // Only a failing mutex lock can get here; a destructor must not throw.
        }
    }
    m_address = nullptr;
    m_active = false;
}

TypeRegistry& TypeRegistry::instance() {
    // Never destroyed: wrappers may unregister from destructors that run during process exit.
    static TypeRegistry* const registry = new TypeRegistry();
    return *registry;
}

void TypeRegistry::registerEntry(const void* address, const Entry& entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[address] = entry;
}

const std::type_info* TypeRegistry::lookup(const void* address) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(address);
    return it == m_entries.end() ? nullptr : it->second.type;
}

bool TypeRegistry::find(const void* address, Entry& entry) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(address);
    if (it == m_entries.end()) return false;
    entry = it->second;
    return true;
}

void TypeRegistry::unregisterObject(const void* address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(address);
}

std::size_t TypeRegistry::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

namespace detail {

void rejectNull(const std::string& where, const char* expected) {
    std::string message = "Null pointer passed to " + where;
    if (expected != nullptr) message += " (expected type: " + std::string(expected) + ")";
    throw std::invalid_argument(message);
}

const void* confirmRegistered(const void* handle, const std::type_info& target, const char* targetName,
                              const std::string& where, const char* expected) {
    TypeRegistry::Entry entry;
    if (!TypeRegistry::instance().find(handle, entry)) {
        throw std::runtime_error("Invalid handler in " + where + ": pointer not registered in TypeRegistry (expected " +
                                 expectedOr(expected, targetName) +
                                 "). Use MCalendar.getHandler(); do not pass JSON {\"handler\":{}} or raw addresses.");
    }
    if (*entry.type != target) {
        throw std::runtime_error("Type mismatch in " + where + ": expected " + expectedOr(expected, targetName) +
                                 ", registered as " + entry.name);
    }
    return handle;
}

const void* confirmDynamicType(const void* handle, const std::type_info& target, const char* targetName,
                               const std::string& where, const char* expected) {
    const auto cannotDetermine = [&](const std::string& reason) {
        return std::runtime_error("Type check failed in " + where + ": Cannot determine object type (expected: " +
                                  expectedOr(expected, "unknown type") + "). " + reason);
    };
    TypeRegistry::Entry entry;
    // Reading the type of whatever lies at an unknown address could crash; only recorded addresses,
    // whose objects are alive, are looked at.
    if (!TypeRegistry::instance().find(handle, entry)) throw cannotDetermine("pointer not registered in TypeRegistry");
    try {
        const std::type_info& actual = entry.dynamicType(handle);
        if (actual == target) return entry.completeObject(handle);
        const std::string actualName = actual == *entry.type ? std::string(entry.name) : readableTypeName(actual);
        throw std::runtime_error("Type mismatch in " + where + ": Expected " + expectedOr(expected, targetName) +
                                 ", but got " + actualName);
    } catch (const std::bad_typeid& e) {
        throw cannotDetermine(e.what());
    } catch (const std::runtime_error&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error("Exception in " + where + ": " + e.what());
    } catch (...) {
        throw std::runtime_error("Unknown error in " + where + " during type casting (expected: " +
                                 expectedOr(expected, "unknown type") + ")");
    }
}

} // namespace detail
} // namespace kez
