// Equity and commodity volatility: forward curves, option-quote surfaces, the Heston model and local
// volatility.

%{
#include "vol/MForwardCurves.hpp"
#include "vol/MVolSurface.hpp"
#include "vol/MVolSurface2.hpp"
#include "vol/MHestonModel.hpp"
#include "vol/MLocalVol.hpp"
%}

%include "vol/kezVolDocs.i"

%newobject kez::MLocalVol::CreateBumped;
%newobject kez::MLocalVol::GetCalendar;
%newobject kez::MForwardCurve::fromJson;
%newobject kez::MVolSurface::fromJsonTemplate;
%newobject kez::MVolSurface::fromJsonWithTemplate;
%newobject kez::MLocalVol::fromJsonTemplate;
%newobject kez::MLocalVol::fromJsonWithTemplate;

%ignore kez::keepForwardCurve;
%ignore kez::handOutForwardCurve;
%ignore kez::forwardCurveFromHandle;
%ignore kez::keepForwardCurve2;
%ignore kez::handOutForwardCurve2;
%ignore kez::forwardCurve2FromHandle;
%ignore kez::keepVolSurface;
%ignore kez::handOutVolSurface;
%ignore kez::volSurfaceFromHandle;
%ignore kez::keepVolSurface2;
%ignore kez::handOutVolSurface2;
%ignore kez::volSurface2FromHandle;
%ignore kez::keepHestonModel;
%ignore kez::handOutHestonModel;
%ignore kez::hestonModelFromHandle;
%ignore kez::keepLocalVol;
%ignore kez::handOutLocalVol;
%ignore kez::localVolFromHandle;
%ignore kez::handOutKeptForwardCurve;
%ignore kez::handOutKeptYieldCurve;

%feature("shadow") kez::MVolSurface::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MHestonModel::getInstance %{
def getInstance(self):
    return self
%}

%include "vol/VolHandles.hpp"
%include "vol/MForwardCurves.hpp"
%include "vol/MVolSurface.hpp"
%include "vol/MVolSurface2.hpp"
%include "vol/MHestonModel.hpp"
%include "vol/MLocalVol.hpp"
