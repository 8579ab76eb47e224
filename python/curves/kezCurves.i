// Yield and swap curves, their shared-pointer objects and the shared-pointer functions.

%{
#include "CurveHandles.hpp"
#include "MCurves.hpp"
%}

%ignore kez::keepCurve;
%ignore kez::handOutCurve;
%ignore kez::curveFromHandle;
%ignore kez::handOutOrphan;
%ignore kez::YieldCurveSharedPtr::YieldCurveSharedPtr(const boost::shared_ptr<YieldCurve>&);

%feature("shadow") kez::MYieldCurve::getInstance %{
def getInstance(self):
    return self
%}

%newobject kez::CreateMSwapCurveFromYieldCurveSharedPtr;
%newobject kez::CreateMYieldCurveFromYieldCurveSharedPtr;

%include "CurveHandles.hpp"
%include "MCurves.hpp"
