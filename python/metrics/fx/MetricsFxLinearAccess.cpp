/*
 * Turns untyped handles into the shared pointers that the FX linear adapters are built from and
 * fed with. Product handles pass through checkedCast and come back as new objects, while curve and
 * points handles go to the common handle helpers. The where text goes along with each handle to
 * those checks.
 */
#include "metrics/fx/MetricsFxLinearAccess.hpp"

#include "CurveHandles.hpp"
#include "options/FXLinearHandles.hpp"

#include "kez/core/TypeRegistry.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/FXForwardOutright.hpp"
#include "kez/instruments/FXNDF.hpp"
#include "kez/instruments/FXSwap.hpp"

#include <boost/make_shared.hpp>

namespace kez {

boost::shared_ptr<FXForwardOutright> metricsFxOutrightFromHandle(void* handle, const char* where) {
    const FXForwardOutright* p = checkedCast<FXForwardOutright>(handle, TypeSource::Registry, NullHandle::Reject, where,
                                                                "kez::FXForwardOutright");
    // The copy has its own reference count, so p is needed only until this line is done.
    return boost::make_shared<FXForwardOutright>(*p);
}

boost::shared_ptr<FXSwap> metricsFxSwapFromHandle(void* handle, const char* where) {
    const FXSwap* p = checkedCast<FXSwap>(handle, TypeSource::Registry, NullHandle::Reject, where, "kez::FXSwap");
    return boost::make_shared<FXSwap>(*p);
}

boost::shared_ptr<FXNDF> metricsFxNdfFromHandle(void* handle, const char* where) {
    const FXNDF* p = checkedCast<FXNDF>(handle, TypeSource::Registry, NullHandle::Reject, where, "kez::FXNDF");
    return boost::make_shared<FXNDF>(*p);
}

boost::shared_ptr<YieldCurve> metricsFxCurveFromHandle(void* handle, const char* where) {
    // None must come back as an empty pointer, whereas the product functions above refuse it with
    // NullHandle::Reject.
    return curveFromHandle(handle, where, true);
}

boost::shared_ptr<FXForwardPointsCurve> metricsFxPointsFromHandle(void* handle, const char* where) {
    return pointsFromHandle(handle, where, true);
}

} // namespace kez
