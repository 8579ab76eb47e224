/*
 * Gives four FX market classes the same trio of functions: take a new object into a keeper, hand
 * out its handle, and find the keeper again from a handle. All the work is forwarded to the
 * templates of KeptObjects.hpp, instantiated here where the four classes are complete. Code that
 * includes only the header can therefore work with the forward declarations.
 */
#include "fxvol/FXVolHandles.hpp"

#include "KeptObjects.hpp"

#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"

namespace kez {

using kept::fromHandle;
using kept::handOut;
using kept::keep;

boost::shared_ptr<FXVolSurface> keepFXVolSurface(FXVolSurface* surface) { return keep(surface); }
void* handOutFXVolSurface(const boost::shared_ptr<FXVolSurface>& keeper) { return handOut(keeper); }
// `where` is the caller's label for error messages. The expected type is given twice, as template
// argument and as text, and the two have to name the same class.
boost::shared_ptr<FXVolSurface> fxVolSurfaceFromHandle(void* handle, const char* where) {
    return fromHandle<FXVolSurface>(handle, where, "FXVolSurface*");
}

boost::shared_ptr<FXVolSurface2> keepFXVolSurface2(FXVolSurface2* surface) { return keep(surface); }
void* handOutFXVolSurface2(const boost::shared_ptr<FXVolSurface2>& keeper) { return handOut(keeper); }
boost::shared_ptr<FXVolSurface2> fxVolSurface2FromHandle(void* handle, const char* where) {
    return fromHandle<FXVolSurface2>(handle, where, "FXVolSurface2*");
}

boost::shared_ptr<YieldCurve2> keepYieldCurve2(YieldCurve2* curve) { return keep(curve); }
void* handOutYieldCurve2(const boost::shared_ptr<YieldCurve2>& keeper) { return handOut(keeper); }
boost::shared_ptr<YieldCurve2> yieldCurve2FromHandle(void* handle, const char* where) {
    return fromHandle<YieldCurve2>(handle, where, "YieldCurve2*");
}

boost::shared_ptr<FXForwardPointsCurve2> keepPoints2(FXForwardPointsCurve2* curve) { return keep(curve); }
void* handOutPoints2(const boost::shared_ptr<FXForwardPointsCurve2>& keeper) { return handOut(keeper); }
boost::shared_ptr<FXForwardPointsCurve2> points2FromHandle(void* handle, const char* where) {
    return fromHandle<FXForwardPointsCurve2>(handle, where, "FXForwardPointsCurve2*");
}

} // namespace kez
