/*
 * Creates forward curves and hands them out as opaque handles, keeping each curve and its
 * registration in a map under a mutex until release.
 */
#include "PositionsCrossCheckHooks.hpp"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <mutex>

#include "kez/core/TypeRegistry.hpp"
#include "kez/time/Date.hpp"
#include "kez/vol/ForwardCurve.hpp"

KEZ_TYPE_NAME(kez::ForwardCurve, "class kez::ForwardCurve")

namespace {

// The registration is declared last and so destroyed first, while the curve still exists.
struct Held {
    boost::shared_ptr<kez::ForwardCurve> curve;
    kez::TypeRegistry::Registration registration;
};

std::mutex& heldMutex() {
    static std::mutex mutex;
    return mutex;
}

// Allocated once and never deleted, so the map is not torn down during program exit. Callers hold
// heldMutex while they use it.
std::map<void*, Held>& held() {
    static std::map<void*, Held>* curves = new std::map<void*, Held>();
    return *curves;
}

} // namespace

void* forwardCurveHandle(const std::string& referenceDate, const std::vector<std::string>& dates,
                         const std::vector<double>& levels) {
    std::vector<kez::Date> expiries;
    for (const std::string& d : dates) expiries.emplace_back(d);
    Held entry;
    entry.curve = boost::make_shared<kez::ForwardCurve>(kez::Date(referenceDate), expiries, levels, 2);
    entry.registration = kez::TypeRegistry::instance().track<kez::ForwardCurve>(entry.curve.get());
    void* handle = reinterpret_cast<void*>(entry.registration.handle());
    std::lock_guard<std::mutex> guard(heldMutex());
    held()[handle] = std::move(entry);
    return handle;
}

void releaseForwardCurve(void* handle) {
    std::lock_guard<std::mutex> guard(heldMutex());
    auto it = held().find(handle);
    if (it == held().end()) return;
    // Ends the registration before the erase drops this map's share of the curve.
    it->second.registration.reset();
    held().erase(it);
}
