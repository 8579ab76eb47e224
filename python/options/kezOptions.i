// Vanilla options and strategies, barrier options, digitals, cumulative accruals and the closed-form
// option kernels.

%{
#include "MVanillaOptions.hpp"
#include "MBarrierDigitals.hpp"
#include "MCumulatives.hpp"
%}

%include "kezOptionsDocs.i"

%ignore kez::optionargs;

%feature("shadow") kez::MVanillaOption::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MVanillaStrategy::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MVanillaBarriers::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MDigitalOption::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MDoubleDigitalOption::getInstance %{
def getInstance(self):
    return self
%}

%include "MVanillaOptions.hpp"
%include "MBarrierDigitals.hpp"
%include "MCumulatives.hpp"
