// FX forwards on numbers, forward points or curves, and the adjustment table.

%{
#include "MFXForwards.hpp"
#include "MFXSwaps.hpp"
%}

%include "kezFXForwardsDocs.i"
%include "kezFXSwapsDocs.i"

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

%include "MFXForwards.hpp"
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

%include "MFXSwaps.hpp"
