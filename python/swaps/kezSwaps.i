// Rate conventions and the vanilla-swap curve-input builder.

%{
#include "MSwaps.hpp"
%}

%include "MSwaps.hpp"
