// FX forwards on numbers, forward points or curves, and the adjustment table.

%{
#include "MFXForwards.hpp"
%}

%include "kezFXForwardsDocs.i"

%newobject kez::EMFXForward::GetCalendar;

%feature("shadow") kez::MFXForward::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MAdjustmentTable::getInstance %{
def getInstance(self):
    return self
%}

%include "MFXForwards.hpp"
