#include "vol/VolHandles.hpp"

#include "KeptObjects.hpp"

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "CurveHandles.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/ForwardCurve2.hpp"
#include "kez/vol/HestonModel.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"
#include "kez/vol/VolSurface2.hpp"

namespace kez {

using kept::fromHandle;
using kept::handOut;
using kept::keep;

namespace {

// What the module keeps for the objects it handed out to nobody.
struct ModuleKept {
    std::mutex mutex;
    std::vector<boost::shared_ptr<void>> objects;

    static ModuleKept& instance() {
        static ModuleKept* const kept = new ModuleKept;
        return *kept;
    }
    void add(boost::shared_ptr<void> object) {
        std::lock_guard<std::mutex> lock(mutex);
        objects.push_back(std::move(object));
    }
};

} // namespace

boost::shared_ptr<ForwardCurve> keepForwardCurve(ForwardCurve* curve) { return keep(curve); }
void* handOutForwardCurve(const boost::shared_ptr<ForwardCurve>& keeper) { return handOut(keeper); }
boost::shared_ptr<ForwardCurve> forwardCurveFromHandle(void* handle, const char* where) {
    return fromHandle<ForwardCurve>(handle, where, "ForwardCurve*");
}

boost::shared_ptr<ForwardCurve2> keepForwardCurve2(ForwardCurve2* curve) { return keep(curve); }
void* handOutForwardCurve2(const boost::shared_ptr<ForwardCurve2>& keeper) { return handOut(keeper); }
boost::shared_ptr<ForwardCurve2> forwardCurve2FromHandle(void* handle, const char* where) {
    return fromHandle<ForwardCurve2>(handle, where, "ForwardCurve2*");
}

boost::shared_ptr<VolSurface> keepVolSurface(VolSurface* surface) { return keep(surface); }
void* handOutVolSurface(const boost::shared_ptr<VolSurface>& keeper) { return handOut(keeper); }
boost::shared_ptr<VolSurface> volSurfaceFromHandle(void* handle, const char* where) {
    return fromHandle<VolSurface>(handle, where, "VolSurface*");
}

boost::shared_ptr<VolSurface2> keepVolSurface2(VolSurface2* surface) { return keep(surface); }
void* handOutVolSurface2(const boost::shared_ptr<VolSurface2>& keeper) { return handOut(keeper); }
boost::shared_ptr<VolSurface2> volSurface2FromHandle(void* handle, const char* where) {
    return fromHandle<VolSurface2>(handle, where, "VolSurface2*");
}

boost::shared_ptr<HestonModel> keepHestonModel(HestonModel* model) { return keep(model); }
void* handOutHestonModel(const boost::shared_ptr<HestonModel>& keeper) { return handOut(keeper); }
boost::shared_ptr<HestonModel> hestonModelFromHandle(void* handle, const char* where) {
    return fromHandle<HestonModel>(handle, where, "HestonModel*");
}

boost::shared_ptr<LocalVol> keepLocalVol(LocalVol* localVol) { return keep(localVol); }
void* handOutLocalVol(const boost::shared_ptr<LocalVol>& keeper) { return handOut(keeper); }
boost::shared_ptr<LocalVol> localVolFromHandle(void* handle, const char* where) {
    return fromHandle<LocalVol>(handle, where, "LocalVol*");
}

void* handOutKeptForwardCurve(ForwardCurve* curve) {
    const boost::shared_ptr<ForwardCurve> keeper = keep(curve);
    void* handle = handOut(keeper);
    ModuleKept::instance().add(keeper);
    return handle;
}

void* handOutKeptYieldCurve(YieldCurve* curve) {
    const boost::shared_ptr<YieldCurve> keeper = keepCurve(curve);
    void* handle = handOutCurve(keeper);
    ModuleKept::instance().add(keeper);
    return handle;
}

} // namespace kez
