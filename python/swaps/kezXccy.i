// The basis swap, the currency-swap leg and the cross-currency swap.

%{
#include "swaps/MBasisSwap.hpp"
#include "swaps/MCurrencySwapLeg.hpp"
#include "swaps/MXCurrencySwap.hpp"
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

%include "swaps/MBasisSwap.hpp"
%include "swaps/MCurrencySwapLeg.hpp"
%include "swaps/MXCurrencySwap.hpp"
