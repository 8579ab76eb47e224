// Curve-input builders and the calibration set.

%{
#include "instruments/MCurveData.hpp"
%}

%include "instruments/kezInstrumentsDocs.i"

%ignore kez::CurveDataHolder;
%ignore kez::requireForm;

%feature("shadow") kez::MCalibrationSet::getInstance %{
def getInstance(self):
    return self
%}

%include "instruments/MCurveData.hpp"
