#include "CurveHandles.hpp"

#include <boost/weak_ptr.hpp>

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "kez/curves/YieldCurve.hpp"

namespace kez {

namespace {

// Weak references to the kept curves by address, so that a handle can be turned back into a holder.
struct KeeperRegistry {
    std::mutex mutex;
    std::unordered_map<const YieldCurve*, boost::weak_ptr<YieldCurve>> keepers;
    // Curves that belong to nobody, kept for the rest of the process.
    std::vector<boost::shared_ptr<YieldCurve>> orphans;
};

KeeperRegistry& keepers() {
    // Never destroyed: keepers may still go while the process exits.
    static KeeperRegistry* const registry = new KeeperRegistry;
    return *registry;
}

// Deletes (or lets go of) the curve after its handle and its weak reference are gone. `held` is the
// library's own shared pointer when the keeper wraps one; the curve is then released, not deleted.
struct KeeperDeleter {
    boost::shared_ptr<YieldCurve> held;

    void operator()(YieldCurve* curve) {
        if (curve != nullptr) {
            TypeRegistry::instance().unregisterObject(curve);
            KeeperRegistry& r = keepers();
            std::lock_guard<std::mutex> lock(r.mutex);
            const auto it = r.keepers.find(curve);
            // Another keeper of the same curve may have recorded itself since; only an expired entry is ours.
            if (it != r.keepers.end() && it->second.expired()) r.keepers.erase(it);
        }
        if (held) held.reset();
        else delete curve;
    }
};

} // namespace

boost::shared_ptr<YieldCurve> keepCurve(YieldCurve* curve) {
    if (curve == nullptr) return {};
    return boost::shared_ptr<YieldCurve>(curve, KeeperDeleter());
}

boost::shared_ptr<YieldCurve> keepCurve(const boost::shared_ptr<YieldCurve>& curve) {
    if (!curve) return {};
    if (boost::get_deleter<KeeperDeleter>(curve) != nullptr) return curve;
    return boost::shared_ptr<YieldCurve>(curve.get(), KeeperDeleter{curve});
}

void* handOutCurve(const boost::shared_ptr<YieldCurve>& keeper) {
    if (!keeper) return nullptr;
    {
        KeeperRegistry& r = keepers();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.keepers[keeper.get()] = keeper;
    }
    return reinterpret_cast<void*>(TypeRegistry::instance().registerObject<YieldCurve>(keeper.get()));
}

boost::shared_ptr<YieldCurve> curveFromHandle(void* handle, const char* where, bool nullAllowed) {
    if (handle == nullptr) {
        if (nullAllowed) return {};
        throw std::invalid_argument(std::string("Null curve handler passed to ") + where);
    }
    YieldCurve* curve = checkedCast<YieldCurve>(handle, TypeSource::Registry, NullHandle::Reject, where, "YieldCurve*");
    boost::shared_ptr<YieldCurve> keeper;
    {
        KeeperRegistry& r = keepers();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = r.keepers.find(curve);
        if (it != r.keepers.end()) keeper = it->second.lock();
    }
    // The curve may have gone, and another been made at its address, between the two look-ups.
    if (!keeper || TypeRegistry::instance().handleOf(curve) != reinterpret_cast<TypeRegistry::Handle>(handle))
        throw std::runtime_error(std::string("Stale curve handler in ") + where + ": its curve is gone");
    return keeper;
}

void* handOutOrphan(YieldCurve* curve) {
    boost::shared_ptr<YieldCurve> keeper = keepCurve(curve);
    {
        KeeperRegistry& r = keepers();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.orphans.push_back(keeper);
    }
    return handOutCurve(keeper);
}

} // namespace kez
