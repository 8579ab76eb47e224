#pragma once

#include <string>
#include <typeinfo>

#include "kez/core/Error.hpp"
#include "kez/core/TypeRegistry.hpp"

namespace kez {

// Records the object under T and returns its handle, the registration keeping the entry until its
// owner lets it go. Handing the same object out again gives the same handle.
template <class T>
void* handOutTracked(TypeRegistry::Registration& registration, const T* object) {
    if (object == nullptr) return nullptr;
    if (registration.address() != object) registration = TypeRegistry::instance().track<T>(object);
    return reinterpret_cast<void*>(TypeRegistry::instance().registerObject<T>(object));
}

// True when the handle is live and recorded as exactly `type`; false for null, stale and foreign
// handles and for handles recorded as another class.
inline bool recordedAs(void* handle, const std::type_info& type) {
    if (handle == nullptr) return false;
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    return TypeRegistry::instance().resolve(reinterpret_cast<TypeRegistry::Handle>(handle), address, entry) &&
           *entry.type == type;
}

// The object behind a live handle recorded as exactly T; nullptr for null, stale, foreign and
// mistyped handles.
template <class T>
const T* resolveAs(void* handle) {
    if (handle == nullptr) return nullptr;
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    if (!TypeRegistry::instance().resolve(reinterpret_cast<TypeRegistry::Handle>(handle), address, entry) ||
        *entry.type != typeid(T))
        return nullptr;
    return static_cast<const T*>(address);
}

// Raises the located error `message` of `function` unless the handle is recorded as `type`.
inline void requireRecorded(void* handle, const std::type_info& type, const char* function,
                            const std::string& message) {
    if (!recordedAs(handle, type)) KEZ_FAIL_IN(function, message);
}

} // namespace kez
