#include "CurveHandles.hpp"

#include <boost/weak_ptr.hpp>

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/swaps/VanillaSwap.hpp"

namespace kez {

namespace {

// Weak references to the kept objects of one class by address, so that a handle can be turned back
// into a holder, and the objects that belong to nobody.
template <class T>
struct KeeperRegistry {
    std::mutex mutex;
    std::unordered_map<const T*, boost::weak_ptr<T>> keepers;
    // By handle: the holds that releaseOrphan lets go of.
    std::unordered_map<const void*, boost::shared_ptr<T>> orphans;

    static KeeperRegistry& instance() {
        // Never destroyed: keepers may still go while the process exits.
        static KeeperRegistry* const registry = new KeeperRegistry;
        return *registry;
    }
};

// Deletes (or lets go of) the object after its handle and its weak reference are gone. `held` is
// the library's own shared pointer when the keeper wraps one; the object is then released, not
// deleted.
template <class T>
struct KeeperDeleter {
    boost::shared_ptr<T> held;

    void operator()(T* object) {
        if (object != nullptr) {
            TypeRegistry::instance().unregisterObject(object);
            KeeperRegistry<T>& r = KeeperRegistry<T>::instance();
            std::lock_guard<std::mutex> lock(r.mutex);
            const auto it = r.keepers.find(object);
            // Another keeper of the same object may have recorded itself since; only an expired entry is ours.
            if (it != r.keepers.end() && it->second.expired()) r.keepers.erase(it);
        }
        if (held) held.reset();
        else delete object;
    }
};

template <class T>
boost::shared_ptr<T> keepOwned(T* object) {
    if (object == nullptr) return {};
    return boost::shared_ptr<T>(object, KeeperDeleter<T>());
}

template <class T>
boost::shared_ptr<T> keepShared(const boost::shared_ptr<T>& object) {
    if (!object) return {};
    if (boost::get_deleter<KeeperDeleter<T>>(object) != nullptr) return object;
    return boost::shared_ptr<T>(object.get(), KeeperDeleter<T>{object});
}

template <class T>
void* handOutKept(const boost::shared_ptr<T>& keeper) {
    if (!keeper) return nullptr;
    {
        KeeperRegistry<T>& r = KeeperRegistry<T>::instance();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.keepers[keeper.get()] = keeper;
    }
    return reinterpret_cast<void*>(TypeRegistry::instance().registerObject<T>(keeper.get()));
}

template <class T>
boost::shared_ptr<T> keptFromHandle(void* handle, const char* where, bool nullAllowed, const char* expected) {
    if (handle == nullptr) {
        if (nullAllowed) return {};
        throw std::invalid_argument(std::string("Null handler passed to ") + where);
    }
    T* object = checkedCast<T>(handle, TypeSource::Registry, NullHandle::Reject, where, expected);
    boost::shared_ptr<T> keeper;
    {
        KeeperRegistry<T>& r = KeeperRegistry<T>::instance();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.keepers.find(object);
        if (it != r.keepers.end()) keeper = it->second.lock();
    }
    // The object may have gone, and another been made at its address, between the two look-ups.
    if (!keeper || TypeRegistry::instance().handleOf(object) != reinterpret_cast<TypeRegistry::Handle>(handle))
        throw std::runtime_error(std::string("Stale handler in ") + where + ": its object is gone");
    return keeper;
}

template <class T>
void* handOutOrphanKept(const boost::shared_ptr<T>& keeper) {
    void* handle = handOutKept(keeper);
    if (handle != nullptr) {
        KeeperRegistry<T>& r = KeeperRegistry<T>::instance();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.orphans[handle] = keeper;
    }
    return handle;
}

template <class T>
void* handOutOrphanOf(T* object) {
    return handOutOrphanKept(keepOwned(object));
}

template <class T>
void releaseOrphanOf(void* handle) noexcept {
    boost::shared_ptr<T> released;
    {
        KeeperRegistry<T>& r = KeeperRegistry<T>::instance();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.orphans.find(handle);
        if (it == r.orphans.end()) return;
        released = std::move(it->second);
        r.orphans.erase(it);
    }
    // Let go of outside the lock: the keeper's deleter takes it.
    released.reset();
}

} // namespace

boost::shared_ptr<YieldCurve> keepCurve(YieldCurve* curve) { return keepOwned(curve); }

boost::shared_ptr<YieldCurve> keepCurve(const boost::shared_ptr<YieldCurve>& curve) { return keepShared(curve); }

void* handOutCurve(const boost::shared_ptr<YieldCurve>& keeper) { return handOutKept(keeper); }

boost::shared_ptr<YieldCurve> curveFromHandle(void* handle, const char* where, bool nullAllowed) {
    return keptFromHandle<YieldCurve>(handle, where, nullAllowed, "YieldCurve*");
}

void* handOutOrphan(YieldCurve* curve) { return handOutOrphanOf(curve); }

void* handOutOrphan(const boost::shared_ptr<YieldCurve>& curve) { return handOutOrphanKept(keepShared(curve)); }

void releaseOrphan(void* handle) noexcept { releaseOrphanOf<YieldCurve>(handle); }

boost::shared_ptr<FXForwardPointsCurve> keepPoints(FXForwardPointsCurve* curve) { return keepOwned(curve); }

boost::shared_ptr<FXForwardPointsCurve> keepPoints(const boost::shared_ptr<FXForwardPointsCurve>& curve) {
    return keepShared(curve);
}

void* handOutPoints(const boost::shared_ptr<FXForwardPointsCurve>& keeper) { return handOutKept(keeper); }

boost::shared_ptr<FXForwardPointsCurve> pointsFromHandle(void* handle, const char* where, bool nullAllowed) {
    return keptFromHandle<FXForwardPointsCurve>(handle, where, nullAllowed, "FXForwardPointsCurve*");
}

boost::shared_ptr<VanillaSwap> keepSwap(VanillaSwap* swap) { return keepOwned(swap); }

void* handOutSwap(const boost::shared_ptr<VanillaSwap>& keeper) { return handOutKept(keeper); }

boost::shared_ptr<VanillaSwap> swapFromHandle(void* handle, const char* where) {
    return keptFromHandle<VanillaSwap>(handle, where, false, "VanillaSwap*");
}

boost::shared_ptr<BondSpreadCurve> keepSpreadCurve(BondSpreadCurve* curve) { return keepOwned(curve); }

boost::shared_ptr<BondSpreadCurve> keepSpreadCurve(const boost::shared_ptr<BondSpreadCurve>& curve) {
    return keepShared(curve);
}

void* handOutSpreadCurve(const boost::shared_ptr<BondSpreadCurve>& keeper) { return handOutKept(keeper); }

boost::shared_ptr<BondSpreadCurve> spreadCurveFromHandle(void* handle, const char* where, bool nullAllowed) {
    return keptFromHandle<BondSpreadCurve>(handle, where, nullAllowed, "BondSpreadCurve*");
}

boost::shared_ptr<CreditCurve> keepCreditCurve(CreditCurve* curve) { return keepOwned(curve); }

boost::shared_ptr<CreditCurve> keepCreditCurve(const boost::shared_ptr<CreditCurve>& curve) { return keepShared(curve); }

void* handOutCreditCurve(const boost::shared_ptr<CreditCurve>& keeper) { return handOutKept(keeper); }

boost::shared_ptr<CreditCurve> creditCurveFromHandle(void* handle, const char* where, bool nullAllowed) {
    return keptFromHandle<CreditCurve>(handle, where, nullAllowed, "CreditCurve*");
}

} // namespace kez
