// Rate conventions and the vanilla-swap curve-input builder.

%include "kezSwapsDocs.i"

%{
#include "MSwaps.hpp"
%}

%include "MSwaps.hpp"

// The vanilla swap.
%{
#include "MVanillaSwap.hpp"
%}
%feature("shadow") kez::MVanillaSwap::getInstance %{
def getInstance(self):
    return self
%}
%include "MVanillaSwap.hpp"

// Basis and cross-currency swaps.
%include "kezXccy.i"
