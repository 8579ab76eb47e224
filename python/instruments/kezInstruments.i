// Curve-input builders and the calibration set.

%{
#include "MCurveData.hpp"
%}

%include "kezInstrumentsDocs.i"

%ignore kez::CurveDataHolder;
%ignore kez::requireForm;

%feature("shadow") kez::MCalibrationSet::getInstance %{
def getInstance(self):
    return self
%}

%include "MCurveData.hpp"
