#pragma once

// How the Python-facing equity and commodity volatility classes hold their core objects and hand
// them out.
//
// Every forward curve, option-quote surface, Heston model and local volatility that reaches Python
// is held through a keeper: a boost::shared_ptr whose deleter takes the object's handle out of the
// type registry before the object goes. Wrappers built from a handle share the keeper, so a handle
// never outlives its object and never names a later object at the same address. Objects that a
// method creates and hands out only as a handle (one-sided curves) are kept by the module until it
// unloads, so that their handles stay valid however the wrapper that made them is used.

#include <boost/shared_ptr.hpp>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class ForwardCurve;
class ForwardCurve2;
class HestonModel;
class LocalVol;
class VolSurface;
class VolSurface2;
class YieldCurve;

// A keeper that owns a newly built object.
boost::shared_ptr<ForwardCurve> keepForwardCurve(ForwardCurve* curve);
// Records the keeper's object under its class and returns its handle (null for an empty keeper).
void* handOutForwardCurve(const boost::shared_ptr<ForwardCurve>& keeper);
// The keeper behind a live handle recorded as exactly the class; std::invalid_argument naming `where`
// for a null handle, std::runtime_error naming `where` for a stale, foreign or mistyped one.
boost::shared_ptr<ForwardCurve> forwardCurveFromHandle(void* handle, const char* where);

boost::shared_ptr<ForwardCurve2> keepForwardCurve2(ForwardCurve2* curve);
void* handOutForwardCurve2(const boost::shared_ptr<ForwardCurve2>& keeper);
boost::shared_ptr<ForwardCurve2> forwardCurve2FromHandle(void* handle, const char* where);

boost::shared_ptr<VolSurface> keepVolSurface(VolSurface* surface);
void* handOutVolSurface(const boost::shared_ptr<VolSurface>& keeper);
boost::shared_ptr<VolSurface> volSurfaceFromHandle(void* handle, const char* where);

boost::shared_ptr<VolSurface2> keepVolSurface2(VolSurface2* surface);
void* handOutVolSurface2(const boost::shared_ptr<VolSurface2>& keeper);
boost::shared_ptr<VolSurface2> volSurface2FromHandle(void* handle, const char* where);

boost::shared_ptr<HestonModel> keepHestonModel(HestonModel* model);
void* handOutHestonModel(const boost::shared_ptr<HestonModel>& keeper);
boost::shared_ptr<HestonModel> hestonModelFromHandle(void* handle, const char* where);

boost::shared_ptr<LocalVol> keepLocalVol(LocalVol* localVol);
void* handOutLocalVol(const boost::shared_ptr<LocalVol>& keeper);
boost::shared_ptr<LocalVol> localVolFromHandle(void* handle, const char* where);

// Hands out a new object that nobody else holds: recorded under its class and kept until the module
// unloads.
void* handOutKeptForwardCurve(ForwardCurve* curve);
void* handOutKeptYieldCurve(YieldCurve* curve);

} // namespace kez

#ifndef SWIG
KEZ_TYPE_NAME(kez::ForwardCurve, "class kez::ForwardCurve")
KEZ_TYPE_NAME(kez::ForwardCurve2, "class kez::ForwardCurve2")
KEZ_TYPE_NAME(kez::VolSurface, "class kez::VolSurface")
KEZ_TYPE_NAME(kez::VolSurface2, "class kez::VolSurface2")
KEZ_TYPE_NAME(kez::HestonModel, "class kez::HestonModel")
KEZ_TYPE_NAME(kez::LocalVol, "class kez::LocalVol")
#endif
