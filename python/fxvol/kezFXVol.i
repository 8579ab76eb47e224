// One-sided FX volatility surfaces and the quoted smile engine.

%{
#include "fxvol/MFXVolSurface.hpp"
#include "fxvol/MVolatilitySurface.hpp"
#include "fxvol/MFXCurves2.hpp"
#include "fxvol/MFXVolSurface2.hpp"
%}

%include "fxvol/kezFXVolDocs.i"

%newobject kez::MFXVolSurface2::GetCalendar;
%newobject kez::MFXVolSurface::fromJson;

%ignore kez::keepFXVolSurface;
%ignore kez::handOutFXVolSurface;
%ignore kez::fxVolSurfaceFromHandle;
%ignore kez::keepFXVolSurface2;
%ignore kez::handOutFXVolSurface2;
%ignore kez::fxVolSurface2FromHandle;
%ignore kez::keepYieldCurve2;
%ignore kez::handOutYieldCurve2;
%ignore kez::yieldCurve2FromHandle;
%ignore kez::keepPoints2;
%ignore kez::handOutPoints2;
%ignore kez::points2FromHandle;

%feature("shadow") kez::MFXVolSurface::getInstance %{
def getInstance(self):
    return self
%}

%include "fxvol/FXVolHandles.hpp"
%include "fxvol/MFXVolSurface.hpp"
%include "fxvol/MVolatilitySurface.hpp"
%include "fxvol/MFXCurves2.hpp"
%include "fxvol/MFXVolSurface2.hpp"
