#pragma once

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

} // namespace kez
