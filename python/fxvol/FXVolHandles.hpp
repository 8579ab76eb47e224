#pragma once

// How the Python-facing FX volatility classes hold their surfaces and hand them out.
//
// A one-sided FX surface that reaches Python is held through a keeper: a boost::shared_ptr whose
// deleter takes the surface's handle out of the type registry before the surface goes. Wrappers
// built from a handle share the keeper, so a handle never outlives its surface and never names a
// later surface at the same address.

#include <boost/shared_ptr.hpp>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class FXVolSurface;
class FXVolSurface2;
class FXForwardPointsCurve2;
class VolatilitySurface;
class YieldCurve2;

// A keeper that owns a newly built surface.
boost::shared_ptr<FXVolSurface> keepFXVolSurface(FXVolSurface* surface);
// Records the keeper's surface under FXVolSurface and returns its handle (null for an empty keeper).
void* handOutFXVolSurface(const boost::shared_ptr<FXVolSurface>& keeper);
// The keeper of the surface behind a live handle recorded as FXVolSurface; std::invalid_argument for
// a null handle, std::runtime_error naming `where` for a stale, foreign or mistyped one.
boost::shared_ptr<FXVolSurface> fxVolSurfaceFromHandle(void* handle, const char* where);

// The same for the bid/ask classes, recorded under their own classes.
boost::shared_ptr<FXVolSurface2> keepFXVolSurface2(FXVolSurface2* surface);
void* handOutFXVolSurface2(const boost::shared_ptr<FXVolSurface2>& keeper);
boost::shared_ptr<FXVolSurface2> fxVolSurface2FromHandle(void* handle, const char* where);
boost::shared_ptr<YieldCurve2> keepYieldCurve2(YieldCurve2* curve);
void* handOutYieldCurve2(const boost::shared_ptr<YieldCurve2>& keeper);
boost::shared_ptr<YieldCurve2> yieldCurve2FromHandle(void* handle, const char* where);
boost::shared_ptr<FXForwardPointsCurve2> keepPoints2(FXForwardPointsCurve2* curve);
void* handOutPoints2(const boost::shared_ptr<FXForwardPointsCurve2>& keeper);
boost::shared_ptr<FXForwardPointsCurve2> points2FromHandle(void* handle, const char* where);

} // namespace kez

#ifndef SWIG
KEZ_TYPE_NAME(kez::FXVolSurface, "class kez::FXVolSurface")
KEZ_TYPE_NAME(kez::VolatilitySurface, "class kez::VolatilitySurface")
KEZ_TYPE_NAME(kez::FXVolSurface2, "class kez::FXVolSurface2")
KEZ_TYPE_NAME(kez::YieldCurve2, "class kez::YieldCurve2")
KEZ_TYPE_NAME(kez::FXForwardPointsCurve2, "class kez::FXForwardPointsCurve2")
#endif
