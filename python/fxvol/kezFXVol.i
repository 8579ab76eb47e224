// One-sided FX volatility surfaces and the quoted smile engine.

%{
#include "MFXVolSurface.hpp"
#include "MVolatilitySurface.hpp"
%}

%include "kezFXVolDocs.i"

%ignore kez::keepFXVolSurface;
%ignore kez::handOutFXVolSurface;
%ignore kez::fxVolSurfaceFromHandle;

%feature("shadow") kez::MFXVolSurface::getInstance %{
def getInstance(self):
    return self
%}

%include "FXVolHandles.hpp"
%include "MFXVolSurface.hpp"
%include "MVolatilitySurface.hpp"
