// Objects the module hands out by handle and keeps alive by shared pointer: the handle is taken
// out of the registry when the last holder goes, and a handle turns back into a holder (never into
// a bare pointer to an object that is gone). One keeper table per class for the whole module.
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "kez/core/TypeRegistry.hpp"

namespace kez {
namespace kept {

// Weak references to the kept objects of one class by address, so that a handle can be turned back
// into a holder.
template <class T>
struct Keepers {
    std::mutex mutex;
    std::unordered_map<const T*, boost::weak_ptr<T>> keepers;

    static Keepers& instance() {
        // Never destroyed: keepers may still go while the process exits.
        static Keepers* const keepers = new Keepers;
        return *keepers;
    }
};

// Takes the handle out of the registry before the object goes.
template <class T>
struct KeptDeleter {
    void operator()(T* object) const {
        if (object == nullptr) return;
        TypeRegistry::instance().unregisterObject(object);
        {
            Keepers<T>& k = Keepers<T>::instance();
            std::lock_guard<std::mutex> lock(k.mutex);
            const auto it = k.keepers.find(object);
            if (it != k.keepers.end() && it->second.expired()) k.keepers.erase(it);
        }
        delete object;
    }
};

template <class T>
boost::shared_ptr<T> keep(T* object) {
    if (object == nullptr) return {};
    return boost::shared_ptr<T>(object, KeptDeleter<T>());
}

template <class T>
void* handOut(const boost::shared_ptr<T>& keeper) {
    if (!keeper) return nullptr;
    {
        Keepers<T>& k = Keepers<T>::instance();
        std::lock_guard<std::mutex> lock(k.mutex);
        k.keepers[keeper.get()] = keeper;
    }
    return reinterpret_cast<void*>(TypeRegistry::instance().registerObject<T>(keeper.get()));
}

template <class T>
boost::shared_ptr<T> fromHandle(void* handle, const char* where, const char* expected) {
    if (handle == nullptr) throw std::invalid_argument(std::string("Null handler passed to ") + where);
    T* object = checkedCast<T>(handle, TypeSource::Registry, NullHandle::Reject, where, expected);
    boost::shared_ptr<T> keeper;
    {
        Keepers<T>& k = Keepers<T>::instance();
        std::lock_guard<std::mutex> lock(k.mutex);
        const auto it = k.keepers.find(object);
        if (it != k.keepers.end()) keeper = it->second.lock();
    }
    // The object may have gone, and another been made at its address, between the two look-ups.
    if (!keeper || TypeRegistry::instance().handleOf(object) != reinterpret_cast<TypeRegistry::Handle>(handle))
        throw std::runtime_error(std::string("Stale handler in ") + where + ": its object is gone");
    return keeper;
}

} // namespace kept
} // namespace kez
