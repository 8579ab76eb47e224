#include "rateoptions/RateOptionHandles.hpp"

#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "kez/core/Error.hpp"
#include "kez/rateoptions/Caps.hpp"

namespace kez {

namespace {

// One object waiting for an owner, with the registration of its handle.
struct RateOptionWaiting {
    std::unique_ptr<CapletFloorlet> caplet;
    std::unique_ptr<CapFloor> cap;
    TypeRegistry::Registration registration;
};

struct UnownedStore {
    std::mutex mutex;
    std::unordered_map<TypeRegistry::Handle, RateOptionWaiting> waiting;

    static UnownedStore& instance() {
        // Never destroyed: the releaser below empties it when the module unloads, and wrappers may
        // still ask it for adoptions from destructors that run during process exit.
        static UnownedStore* const store = new UnownedStore;
        return *store;
    }
};

// Releases what is still waiting when the library is unloaded (or the process ends).
struct RateOptionReleaseAtUnload {
    ~RateOptionReleaseAtUnload() {
        try {
            releaseUnowned();
        } catch (...) {
            // Only a failing mutex lock can get here; nothing may escape a static destructor.
        }
    }
} rateOptionReleaseAtUnload;

template <class T>
void* storeWaiting(std::unique_ptr<T> object, std::unique_ptr<T> RateOptionWaiting::*slot) {
    if (!object) return nullptr;
    TypeRegistry::Registration registration = TypeRegistry::instance().track<T>(object.get());
    const TypeRegistry::Handle handle = registration.handle();
    UnownedStore& store = UnownedStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    RateOptionWaiting& entry = store.waiting[handle];
    entry.*slot = std::move(object);
    entry.registration = std::move(registration);
    return reinterpret_cast<void*>(handle);
}

template <class T>
std::unique_ptr<T> takeWaiting(void* handle, std::unique_ptr<T> RateOptionWaiting::*slot, const char* where,
                               const char* what) {
    std::unique_ptr<T> object;
    TypeRegistry::Registration registration;
    if (handle != nullptr) {
        UnownedStore& store = UnownedStore::instance();
        std::lock_guard<std::mutex> lock(store.mutex);
        const auto it = store.waiting.find(reinterpret_cast<TypeRegistry::Handle>(handle));
        if (it != store.waiting.end() && it->second.*slot) {
            object = std::move(it->second.*slot);
            registration = std::move(it->second.registration);
            store.waiting.erase(it);
        }
    }
    if (!object)
        throw std::invalid_argument(std::string(where) + ": the handle names no unowned " + what +
                                    "; only an object that no other owner holds (a copy from GetCaplet) can be "
                                    "taken over, and only once");
    // The handle goes stale here; the new owner hands out a handle of its own.
    registration.reset();
    return object;
}

} // namespace

void requireHandle(void* handle, const std::type_info& type, const char* owner, const char* argument,
                   const char* expected) {
    if (handle == nullptr) throw std::invalid_argument(std::string(owner) + ": " + argument + " is null");
    if (!recordedAs(handle, type))
        throw std::invalid_argument(std::string(owner) + ": " + argument + " type error! Expected " + expected);
}

void* handOutUnowned(std::unique_ptr<CapletFloorlet> caplet) {
    return storeWaiting(std::move(caplet), &RateOptionWaiting::caplet);
}

void* handOutUnowned(std::unique_ptr<CapFloor> cap) { return storeWaiting(std::move(cap), &RateOptionWaiting::cap); }

std::unique_ptr<CapletFloorlet> adoptUnownedCaplet(void* handle, const char* where) {
    return takeWaiting(handle, &RateOptionWaiting::caplet, where, "CapletFloorlet");
}

std::unique_ptr<CapFloor> adoptUnownedCap(void* handle, const char* where) {
    return takeWaiting(handle, &RateOptionWaiting::cap, where, "CapFloor");
}

std::size_t unownedCount() {
    UnownedStore& store = UnownedStore::instance();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.waiting.size();
}

void releaseUnowned() {
    std::unordered_map<TypeRegistry::Handle, RateOptionWaiting> released;
    {
        UnownedStore& store = UnownedStore::instance();
        std::lock_guard<std::mutex> lock(store.mutex);
        released.swap(store.waiting);
    }
    // Destroyed outside the lock: each registration unregisters, then its object goes.
}

} // namespace kez
