#pragma once

// How the Python-facing curve classes hold their curves and hand them out (and the spread, credit
// and swap objects the same way); at the module root, since the bindings of every area use it.
//
// Every curve that reaches Python is held through a "keeper": a boost::shared_ptr whose deleter
// takes the curve's handle out of the type registry before the curve goes, so that a handle never
// outlives its curve nor names a later curve at the same address. Wrappers, shared-pointer objects
// and the curves built from handles all share keepers, so a curve lives as long as any of them
// holds it and nothing Python holds can dangle.

#include <boost/shared_ptr.hpp>

#include <utility>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class BondSpreadCurve;
class Calendar;
class CalibrationSet;
class CreditCurve;
class CurveData;
class FXForwardPointsCurve;
class ParametricCurve;
class VanillaSwap;
class RateConvention;
class SwapCurve;
class YieldCurve;

// A keeper that owns a newly built curve (deleting it when the last holder goes).
boost::shared_ptr<YieldCurve> keepCurve(YieldCurve* curve);
// A keeper over a curve shared with the library: a keeper is returned as it is; any other shared
// pointer is wrapped in a keeper that holds it.
boost::shared_ptr<YieldCurve> keepCurve(const boost::shared_ptr<YieldCurve>& curve);
// Records the keeper's curve under YieldCurve and returns its handle (null for an empty keeper).
void* handOutCurve(const boost::shared_ptr<YieldCurve>& keeper);
// The keeper of the curve behind a live handle recorded as YieldCurve. A null handle gives an empty
// keeper when nullAllowed, else std::invalid_argument; a stale, foreign or mistyped handle raises
// the registry's error naming `where`.
boost::shared_ptr<YieldCurve> curveFromHandle(void* handle, const char* where, bool nullAllowed);
// A curve that belongs to nobody (BumpCurve, CloneCurve): kept until releaseOrphan is called with
// its handle, and after that for as long as a wrapper or a shared-pointer object holds it.
void* handOutOrphan(YieldCurve* curve);
// The same for a curve already held by a shared pointer (a derived curve keeps its own type).
void* handOutOrphan(const boost::shared_ptr<YieldCurve>& curve);
// Lets go of the hold that handOutOrphan took; a handle that holds nothing changes nothing.
void releaseOrphan(void* handle) noexcept;

// What the handle of a curve handed out to nobody carries in Python: the handle object holds one,
// and the curve goes when the handle object and every wrapper on the curve are gone. A handle kept
// after that (its number copied elsewhere) is refused as stale.
class CurveHandleLease {
public:
#ifndef SWIG
    explicit CurveHandleLease(void* handle) noexcept : m_handle(handle) {}
#endif
    ~CurveHandleLease() { releaseOrphan(m_handle); }
    CurveHandleLease(const CurveHandleLease&) = delete;
    CurveHandleLease& operator=(const CurveHandleLease&) = delete;

private:
    void* m_handle;
};

// The same for FX forward-points curves, recorded as FXForwardPointsCurve.
boost::shared_ptr<FXForwardPointsCurve> keepPoints(FXForwardPointsCurve* curve);
boost::shared_ptr<FXForwardPointsCurve> keepPoints(const boost::shared_ptr<FXForwardPointsCurve>& curve);
void* handOutPoints(const boost::shared_ptr<FXForwardPointsCurve>& keeper);
boost::shared_ptr<FXForwardPointsCurve> pointsFromHandle(void* handle, const char* where, bool nullAllowed);

// The same for vanilla swaps, recorded as VanillaSwap.
boost::shared_ptr<VanillaSwap> keepSwap(VanillaSwap* swap);
void* handOutSwap(const boost::shared_ptr<VanillaSwap>& keeper);
boost::shared_ptr<VanillaSwap> swapFromHandle(void* handle, const char* where);

#ifndef SWIG
// The same for bond spread curves and credit curves, recorded under their own classes.
boost::shared_ptr<BondSpreadCurve> keepSpreadCurve(BondSpreadCurve* curve);
boost::shared_ptr<BondSpreadCurve> keepSpreadCurve(const boost::shared_ptr<BondSpreadCurve>& curve);
void* handOutSpreadCurve(const boost::shared_ptr<BondSpreadCurve>& keeper);
boost::shared_ptr<BondSpreadCurve> spreadCurveFromHandle(void* handle, const char* where, bool nullAllowed);
boost::shared_ptr<CreditCurve> keepCreditCurve(CreditCurve* curve);
boost::shared_ptr<CreditCurve> keepCreditCurve(const boost::shared_ptr<CreditCurve>& curve);
void* handOutCreditCurve(const boost::shared_ptr<CreditCurve>& keeper);
boost::shared_ptr<CreditCurve> creditCurveFromHandle(void* handle, const char* where, bool nullAllowed);
#endif

// The shared-pointer object of the curve shared-pointer functions. It may be empty.
class YieldCurveSharedPtr {
public:
    YieldCurveSharedPtr() = default;
    // Always holds a keeper, so that every handle taken from it stays valid while it lives.
    explicit YieldCurveSharedPtr(const boost::shared_ptr<YieldCurve>& curve) : m_curve(keepCurve(curve)) {}

    // True when the pointer holds no curve.
    bool empty() const { return !m_curve; }
    // The number of holders of the curve (0 when empty).
    long use_count() const { return m_curve.use_count(); }

#ifndef SWIG
    const boost::shared_ptr<YieldCurve>& get() const { return m_curve; }
#endif

private:
    boost::shared_ptr<YieldCurve> m_curve;
};

// The shared-pointer object of an FX forward-points curve. It may be empty.
class FXForwardPointsCurveSharedPtr {
public:
    FXForwardPointsCurveSharedPtr() = default;
    explicit FXForwardPointsCurveSharedPtr(const boost::shared_ptr<FXForwardPointsCurve>& curve)
        : m_curve(keepPoints(curve)) {}

    bool empty() const { return !m_curve; }
    long use_count() const { return m_curve.use_count(); }

#ifndef SWIG
    const boost::shared_ptr<FXForwardPointsCurve>& get() const { return m_curve; }
#endif

private:
    boost::shared_ptr<FXForwardPointsCurve> m_curve;
};

} // namespace kez

#ifndef SWIG
KEZ_TYPE_NAME(kez::YieldCurve, "class kez::YieldCurve")
KEZ_TYPE_NAME(kez::CalibrationSet, "class kez::CalibrationSet")
KEZ_TYPE_NAME(kez::CurveData, "class kez::CurveData")
KEZ_TYPE_NAME(kez::RateConvention, "class kez::RateConvention")
KEZ_TYPE_NAME(kez::FXForwardPointsCurve, "class kez::FXForwardPointsCurve")
KEZ_TYPE_NAME(kez::ParametricCurve, "class kez::ParametricCurve")
KEZ_TYPE_NAME(kez::VanillaSwap, "class kez::VanillaSwap")
KEZ_TYPE_NAME(kez::BondSpreadCurve, "class kez::BondSpreadCurve")
KEZ_TYPE_NAME(kez::CreditCurve, "class kez::CreditCurve")
#endif
