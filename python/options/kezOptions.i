// Vanilla options and strategies, barrier options, digitals, cumulative accruals and the closed-form
// option kernels.

%{
#include "options/MVanillaOptions.hpp"
#include "options/MBarrierDigitals.hpp"
#include "options/MCumulatives.hpp"
%}

%include "options/kezOptionsDocs.i"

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

%include "options/MVanillaOptions.hpp"
%include "options/MBarrierDigitals.hpp"
%include "options/MCumulatives.hpp"
