// Yield and swap curves, their shared-pointer objects and the shared-pointer functions.

%{
#include "CurveHandles.hpp"
#include "MCurves.hpp"
%}

%ignore kez::keepCurve;
%ignore kez::keepSwap;
%ignore kez::handOutSwap;
%ignore kez::swapFromHandle;
%ignore kez::handOutCurve;
%ignore kez::curveFromHandle;
%ignore kez::handOutOrphan;
// The points-curve keepers are declared beside the yield-curve ones: hidden before that header is read,
// or they come out as module functions handing Python bare shared pointers it cannot free.
%ignore kez::keepPoints;
%ignore kez::handOutPoints;
%ignore kez::pointsFromHandle;
%ignore kez::FXForwardPointsCurveSharedPtr::FXForwardPointsCurveSharedPtr(const boost::shared_ptr<FXForwardPointsCurve>&);
%ignore kez::YieldCurveSharedPtr::YieldCurveSharedPtr(const boost::shared_ptr<YieldCurve>&);

%include "kezCurvesDocs.i"

%feature("shadow") kez::MYieldCurve::getInstance %{
def getInstance(self):
    return self
%}

%newobject kez::CreateMSwapCurveFromYieldCurveSharedPtr;
%newobject kez::CreateMYieldCurveFromYieldCurveSharedPtr;

%include "CurveHandles.hpp"
%include "MCurves.hpp"

// FX forward-points and parametric curves.
%{
#include "MFXCurves.hpp"
%}
%feature("shadow") kez::MFXForwardPointsCurve::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MParametricCurve::getInstance %{
def getInstance(self):
    return self
%}
%include "MFXCurves.hpp"
