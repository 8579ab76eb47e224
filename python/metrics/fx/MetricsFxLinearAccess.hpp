#pragma once

// The FX linear adapters as Python builds and feeds them: products and curves by handles that the
// type registry confirms. Products are copied when the adapter is built (a later change of the
// Python product does not reach the adapter); curves are shared with their wrappers.

#include <boost/shared_ptr.hpp>

namespace kez {

class FXForwardOutright;
class FXSwap;
class FXNDF;
class YieldCurve;
class FXForwardPointsCurve;

boost::shared_ptr<FXForwardOutright> metricsFxOutrightFromHandle(void* handle, const char* where);
boost::shared_ptr<FXSwap> metricsFxSwapFromHandle(void* handle, const char* where);
boost::shared_ptr<FXNDF> metricsFxNdfFromHandle(void* handle, const char* where);
// None gives an empty curve (which clears the adapter's slot).
boost::shared_ptr<YieldCurve> metricsFxCurveFromHandle(void* handle, const char* where);
boost::shared_ptr<FXForwardPointsCurve> metricsFxPointsFromHandle(void* handle, const char* where);

} // namespace kez
