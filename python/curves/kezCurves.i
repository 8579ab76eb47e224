// Yield and swap curves, their shared-pointer objects and the shared-pointer functions.

%{
#include "CurveHandles.hpp"
#include "curves/MCurves.hpp"
%}

%ignore kez::keepCurve;
%ignore kez::keepSwap;
%ignore kez::handOutSwap;
%ignore kez::swapFromHandle;
%ignore kez::handOutCurve;
%ignore kez::curveFromHandle;
%ignore kez::handOutOrphan;
%ignore kez::releaseOrphan;
%rename(_CurveHandleLease) kez::CurveHandleLease;
%feature("docstring") kez::CurveHandleLease
"The hold that the handle of a curve handed out to nobody (BumpCurve, CloneCurve) carries; it is made
with the handle and let go of with it, never from Python.";

// The handle of a curve handed out to nobody carries a lease on the curve (as the "this" object
// appended to it), so that dropping the handle object lets the curve go once no wrapper holds it.
// It is still a plain void* handle wherever one is passed.
%typemap(out) void* BumpCurve, void* CloneCurve {
    $result = SWIG_NewPointerObj($1, SWIGTYPE_p_void, 0);
    if ($result != NULL && $1 != NULL) {
        PyObject* lease = SWIG_NewPointerObj(new kez::CurveHandleLease($1), $descriptor(kez::CurveHandleLease*),
                                             SWIG_POINTER_OWN | SWIG_POINTER_NOSHADOW);
        PyObject* appended = lease != NULL ? SwigPyObject_append($result, lease) : NULL;
        Py_XDECREF(lease);
        if (appended == NULL) {
            Py_DECREF($result);
            $result = NULL;
            SWIG_fail;
        }
        Py_DECREF(appended);
    }
}
// The points-curve keepers are declared beside the yield-curve ones: hidden before that header is read,
// or they come out as module functions handing Python bare shared pointers it cannot free.
%ignore kez::keepPoints;
%ignore kez::handOutPoints;
%ignore kez::pointsFromHandle;
%ignore kez::FXForwardPointsCurveSharedPtr::FXForwardPointsCurveSharedPtr(const boost::shared_ptr<FXForwardPointsCurve>&);
%ignore kez::YieldCurveSharedPtr::YieldCurveSharedPtr(const boost::shared_ptr<YieldCurve>&);

%include "curves/kezCurvesDocs.i"

%feature("shadow") kez::MYieldCurve::getInstance %{
def getInstance(self):
    return self
%}

%newobject kez::CreateMSwapCurveFromYieldCurveSharedPtr;
%newobject kez::CreateMYieldCurveFromYieldCurveSharedPtr;
%newobject kez::MYieldCurve::fromJson;
%newobject kez::MSwapCurve::fromJson;
%newobject kez::MFXForwardPointsCurve::fromJson;

%include "CurveHandles.hpp"
%include "curves/MCurves.hpp"

// FX forward-points and parametric curves.
%{
#include "curves/MFXCurves.hpp"
%}
%feature("shadow") kez::MFXForwardPointsCurve::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MParametricCurve::getInstance %{
def getInstance(self):
    return self
%}
%include "curves/MFXCurves.hpp"

// The cross-currency basis curve.
%{
#include "curves/MXccyBasisCurve.hpp"
%}
%ignore kez::xccyTenorLabel;
%feature("shadow") kez::MXccyBasisCurve::getInstance %{
def getInstance(self):
    return self
%}
%include "curves/MXccyBasisCurve.hpp"
