// FX forward strips from vanilla legs: the par forward, the ratio forward and the scheduled strip.

%{
#include "options/MFXStrips.hpp"
%}

%include "options/kezFXStripsDocs.i"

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

%include "options/MFXStrips.hpp"
