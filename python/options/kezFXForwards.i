// FX forwards on numbers, forward points or curves, and the adjustment table.

%{
#include "options/MFXForwards.hpp"
#include "options/MFXSwaps.hpp"
%}

%include "options/kezFXForwardsDocs.i"
%include "options/kezFXSwapsDocs.i"

%newobject kez::EMFXForward::GetCalendar;

%feature("shadow") kez::MFXForward::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MFXForward2::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MAdjustmentTable::getInstance %{
def getInstance(self):
    return self
%}

%include "options/MFXForwards.hpp"
%feature("shadow") kez::MFXSwap::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MFXNDF::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MFXForwardOutright::getInstance %{
def getInstance(self):
    return self
%}

%include "options/MFXSwaps.hpp"
