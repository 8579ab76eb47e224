// The basis swap, the currency-swap leg and the cross-currency swap.

%{
#include "MBasisSwap.hpp"
#include "MCurrencySwapLeg.hpp"
#include "MXCurrencySwap.hpp"
%}

%feature("shadow") kez::MBasisSwap::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MCurrencySwapLeg::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MXCurrencySwap::getInstance %{
def getInstance(self):
    return self
%}

%include "MBasisSwap.hpp"
%include "MCurrencySwapLeg.hpp"
%include "MXCurrencySwap.hpp"
