#pragma once

// How the Python-facing product and estimator classes of this folder hand their core objects out.
//
// An object that reaches Python is held through a keeper: a boost::shared_ptr whose deleter takes
// the object's handle out of the type registry before the object goes. A wrapper built from a handle
// shares the keeper, so a handle never outlives its object, never names a later object at the same
// address, and a wrapper on a handle keeps the object alive after its first owner is gone.

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "kez/core/Error.hpp"
#include "kez/core/TypeRegistry.hpp"

namespace kez {
namespace keepers {

template <class T>
struct Book {
    std::mutex mutex;
    std::unordered_map<const T*, boost::weak_ptr<T>> kept;

    static Book& instance() {
        // Never destroyed: keepers may still go while the process exits.
        static Book* const book = new Book;
        return *book;
    }
};

template <class T>
struct Deleter {
    void operator()(T* object) const {
        if (object == nullptr) return;
        TypeRegistry::instance().unregisterObject(object);
        {
            Book<T>& b = Book<T>::instance();
            std::lock_guard<std::mutex> lock(b.mutex);
            const auto it = b.kept.find(object);
            if (it != b.kept.end() && it->second.expired()) b.kept.erase(it);
        }
        delete object;
    }
};

// A keeper that owns a newly built object.
template <class T>
boost::shared_ptr<T> keep(T* object) {
    if (object == nullptr) return {};
    return boost::shared_ptr<T>(object, Deleter<T>());
}

// Records the keeper's object under T and returns its handle (null for an empty keeper).
template <class T>
void* handOut(const boost::shared_ptr<T>& keeper) {
    if (!keeper) return nullptr;
    {
        Book<T>& b = Book<T>::instance();
        std::lock_guard<std::mutex> lock(b.mutex);
        b.kept[keeper.get()] = keeper;
    }
    return reinterpret_cast<void*>(TypeRegistry::instance().registerObject<T>(keeper.get()));
}

// The keeper of the object behind a live handle recorded as exactly T. A null handle raises
// std::invalid_argument "<where>: <argument> is None"; a stale, foreign or mistyped one the located
// error "<where>: <argument> type error! Expected <expected>".
template <class T>
boost::shared_ptr<T> fromHandle(void* handle, const char* where, const char* argument, const char* expected) {
    const std::string message = std::string(where) + ": " + argument;
    if (handle == nullptr) throw std::invalid_argument(message + " is None");
    const void* address = nullptr;
    TypeRegistry::Entry entry;
    if (!TypeRegistry::instance().resolve(reinterpret_cast<TypeRegistry::Handle>(handle), address, entry) ||
        *entry.type != typeid(T))
        KEZ_FAIL_IN(where, message + " type error! Expected " + expected);
    boost::shared_ptr<T> keeper;
    {
        Book<T>& b = Book<T>::instance();
        std::lock_guard<std::mutex> lock(b.mutex);
        const auto it = b.kept.find(static_cast<const T*>(address));
        if (it != b.kept.end()) keeper = it->second.lock();
    }
    // The object may have gone, and another been made at its address, between the two look-ups.
    if (!keeper ||
        TypeRegistry::instance().handleOf(keeper.get()) != reinterpret_cast<TypeRegistry::Handle>(handle))
        KEZ_FAIL_IN(where, message + " type error! Expected " + expected + " (its object is gone)");
    return keeper;
}

} // namespace keepers
} // namespace kez
