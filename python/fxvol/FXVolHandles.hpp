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
class VolatilitySurface;

// A keeper that owns a newly built surface.
boost::shared_ptr<FXVolSurface> keepFXVolSurface(FXVolSurface* surface);
// Records the keeper's surface under FXVolSurface and returns its handle (null for an empty keeper).
void* handOutFXVolSurface(const boost::shared_ptr<FXVolSurface>& keeper);
// The keeper of the surface behind a live handle recorded as FXVolSurface; std::invalid_argument for
// a null handle, std::runtime_error naming `where` for a stale, foreign or mistyped one.
boost::shared_ptr<FXVolSurface> fxVolSurfaceFromHandle(void* handle, const char* where);

} // namespace kez

#ifndef SWIG
KEZ_TYPE_NAME(kez::FXVolSurface, "class kez::FXVolSurface")
KEZ_TYPE_NAME(kez::VolatilitySurface, "class kez::VolatilitySurface")
#endif
