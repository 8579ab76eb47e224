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

// What to pass for a handle of the expected class: the Python class of the library that holds one
// ("YieldCurve*" -> MYieldCurve), by its getHandler() or as the object where a form takes it.
std::string handleHint(const std::string& expected) {
    std::string name = expected;
    for (const char* drop : {"const ", "class ", "kez::", "*", "&"}) {
        for (std::size_t at = name.find(drop); at != std::string::npos; at = name.find(drop))
            name.erase(at, std::char_traits<char>::length(drop));
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const std::string tail = "; a handle of another class, a JSON text or a raw address is no ";
    if (name.empty() || name.find_first_of(" :<>") != std::string::npos)
        return ". Pass that class's getHandler() (or its object where the form takes one)" + tail + expected;
    return ". Pass M" + name + ".getHandler() (or the M" + name + " object itself where the form takes one)" + tail +
           name;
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
    : m_address(other.m_address), m_handle(other.m_handle), m_active(other.m_active) {
    other.m_address = nullptr;
    other.m_handle = 0;
    other.m_active = false;
}

TypeRegistry::Registration& TypeRegistry::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        reset();
        m_address = other.m_address;
        m_handle = other.m_handle;
        m_active = other.m_active;
        other.m_address = nullptr;
        other.m_handle = 0;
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
    m_handle = 0;
    m_active = false;
}

TypeRegistry& TypeRegistry::instance() {
    // Never destroyed: wrappers may unregister from destructors that run during process exit.
    static TypeRegistry* const registry = new TypeRegistry();
    return *registry;
}

namespace {

// How many stale handles the registry remembers for the owner registry (issuedAddress). Forgetting
// one only makes it read as unknown, never as another object's.
constexpr std::size_t kRememberedStale = 4096;

} // namespace

TypeRegistry::Handle TypeRegistry::registerEntry(const void* address, const Entry& entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto issued = m_issued.find(address);
    if (issued != m_issued.end() && issued->second.live) {
        m_live.find(issued->second.handle)->second.entry = entry;
        return issued->second.handle;
    }
    // A new registration of the address: whatever object its earlier handle named is gone, and that
    // handle must not lead here again.
    if (issued != m_issued.end()) m_stale.erase(issued->second.handle);
    const Handle handle = kTokenMark | ++m_lastToken;
    m_live.emplace(handle, Live{address, entry});
    if (issued != m_issued.end()) issued->second = Issued{handle, true};
    else m_issued.emplace(address, Issued{handle, true});
    return handle;
}

const std::type_info* TypeRegistry::lookup(const void* address) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto issued = m_issued.find(address);
    if (issued == m_issued.end() || !issued->second.live) return nullptr;
    return m_live.find(issued->second.handle)->second.entry.type;
}

TypeRegistry::Handle TypeRegistry::handleOf(const void* address) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto issued = m_issued.find(address);
    return issued == m_issued.end() || !issued->second.live ? 0 : issued->second.handle;
}

bool TypeRegistry::resolve(Handle handle, const void*& address, Entry& entry) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_live.find(handle);
    // A registered null address leads nowhere: no handle may stand for a null pointer.
    if (it == m_live.end() || it->second.address == nullptr) return false;
    address = it->second.address;
    entry = it->second.entry;
    return true;
}

const void* TypeRegistry::issuedAddress(Handle handle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto live = m_live.find(handle);
    if (live != m_live.end()) return live->second.address;
    const auto stale = m_stale.find(handle);
    return stale == m_stale.end() ? nullptr : stale->second;
}

void TypeRegistry::unregisterObject(const void* address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto issued = m_issued.find(address);
    if (issued == m_issued.end() || !issued->second.live) return;
    const Handle handle = issued->second.handle;
    m_live.erase(handle);
    issued->second.live = false;
    m_stale.emplace(handle, address);
    if (m_stale.size() > kRememberedStale) {
        // The oldest stale handle is forgotten, and with it the record of its address.
        const auto oldest = m_stale.begin();
        const auto record = m_issued.find(oldest->second);
        if (record != m_issued.end() && !record->second.live && record->second.handle == oldest->first)
            m_issued.erase(record);
        m_stale.erase(oldest);
    }
}

std::size_t TypeRegistry::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_live.size();
}

namespace detail {

void rejectNull(const char* where, const char* expected) {
    std::string message = "Null pointer passed to " + std::string(where);
    if (expected != nullptr) message += " (expected type: " + std::string(expected) + ")";
    throw std::invalid_argument(message);
}

const void* confirmRegistered(const void* handle, const std::type_info& target, const char* targetName,
                              const char* where, const char* expected) {
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    if (!TypeRegistry::instance().resolve(reinterpret_cast<TypeRegistry::Handle>(handle), address, entry)) {
        const std::string wanted = expectedOr(expected, targetName);
        throw std::runtime_error("Invalid handler in " + std::string(where) +
                                 ": pointer not registered in TypeRegistry (expected " + wanted + ")" +
                                 handleHint(wanted));
    }
    if (*entry.type != target) {
        throw std::runtime_error("Type mismatch in " + std::string(where) + ": expected " +
                                 expectedOr(expected, targetName) + ", registered as " + entry.name);
    }
    return address;
}

const void* confirmDynamicType(const void* handle, const std::type_info& target, const char* targetName,
                               const char* where, const char* expected) {
    const auto cannotDetermine = [&](const std::string& reason) {
        return std::runtime_error("Type check failed in " + std::string(where) +
                                  ": Cannot determine object type (expected: " + expectedOr(expected, "unknown type") +
                                  "). " + reason);
    };
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    // Reading the type of whatever lies at an unknown address could crash; only objects behind live
    // handles, which are alive, are looked at.
    if (!TypeRegistry::instance().resolve(reinterpret_cast<TypeRegistry::Handle>(handle), address, entry))
        throw cannotDetermine("pointer not registered in TypeRegistry");
    try {
        const std::type_info& actual = entry.dynamicType(address);
        if (actual == target) return entry.completeObject(address);
        const std::string actualName = actual == *entry.type ? std::string(entry.name) : readableTypeName(actual);
        throw std::runtime_error("Type mismatch in " + std::string(where) + ": Expected " +
                                 expectedOr(expected, targetName) + ", but got " + actualName);
    } catch (const std::bad_typeid& e) {
        throw cannotDetermine(e.what());
    } catch (const std::runtime_error&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error("Exception in " + std::string(where) + ": " + e.what());
    } catch (...) {
        throw std::runtime_error("Unknown error in " + std::string(where) + " during type casting (expected: " +
                                 expectedOr(expected, "unknown type") + ")");
    }
}

} // namespace detail
} // namespace kez
