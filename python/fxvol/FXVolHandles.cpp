#include "FXVolHandles.hpp"

#include <boost/weak_ptr.hpp>

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "kez/fxvol/FXVolSurface.hpp"

namespace kez {

namespace {

// Weak references to the kept surfaces by address, so that a handle can be turned back into a holder.
struct SurfaceKeepers {
    std::mutex mutex;
    std::unordered_map<const FXVolSurface*, boost::weak_ptr<FXVolSurface>> keepers;

    static SurfaceKeepers& instance() {
        // Never destroyed: keepers may still go while the process exits.
        static SurfaceKeepers* const keepers = new SurfaceKeepers;
        return *keepers;
    }
};

struct SurfaceDeleter {
    void operator()(FXVolSurface* surface) const {
        if (surface == nullptr) return;
        TypeRegistry::instance().unregisterObject(surface);
        {
            SurfaceKeepers& k = SurfaceKeepers::instance();
            std::lock_guard<std::mutex> lock(k.mutex);
            const auto it = k.keepers.find(surface);
            if (it != k.keepers.end() && it->second.expired()) k.keepers.erase(it);
        }
        delete surface;
    }
};

} // namespace

boost::shared_ptr<FXVolSurface> keepFXVolSurface(FXVolSurface* surface) {
    if (surface == nullptr) return {};
    return boost::shared_ptr<FXVolSurface>(surface, SurfaceDeleter());
}

void* handOutFXVolSurface(const boost::shared_ptr<FXVolSurface>& keeper) {
    if (!keeper) return nullptr;
    {
        SurfaceKeepers& k = SurfaceKeepers::instance();
        std::lock_guard<std::mutex> lock(k.mutex);
        k.keepers[keeper.get()] = keeper;
    }
    return reinterpret_cast<void*>(TypeRegistry::instance().registerObject<FXVolSurface>(keeper.get()));
}

boost::shared_ptr<FXVolSurface> fxVolSurfaceFromHandle(void* handle, const char* where) {
    if (handle == nullptr) throw std::invalid_argument(std::string("Null handler passed to ") + where);
    FXVolSurface* surface = checkedCast<FXVolSurface>(handle, TypeSource::Registry, NullHandle::Reject, where,
                                                      "FXVolSurface*");
    boost::shared_ptr<FXVolSurface> keeper;
    {
        SurfaceKeepers& k = SurfaceKeepers::instance();
        std::lock_guard<std::mutex> lock(k.mutex);
        const auto it = k.keepers.find(surface);
        if (it != k.keepers.end()) keeper = it->second.lock();
    }
    if (!keeper || TypeRegistry::instance().handleOf(surface) != reinterpret_cast<TypeRegistry::Handle>(handle))
        throw std::runtime_error(std::string("Stale handler in ") + where + ": its object is gone");
    return keeper;
}

} // namespace kez
