// FX forward strips from vanilla legs: the par forward, the ratio forward and the scheduled strip.

%{
#include "MFXStrips.hpp"
%}

%include "kezFXStripsDocs.i"

%feature("shadow") kez::MParForward::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MRatioForward::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MSchedRatioForward::getInstance %{
def getInstance(self):
    return self
%}

%include "MFXStrips.hpp"
