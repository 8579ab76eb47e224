// The average-rate option, the autocallable family and the target-redemption forwards.

%{
#include "options/MExotics.hpp"
%}

%include "options/kezExoticsDocs.i"

%feature("shadow") kez::MAsianOption::getInstance %{
def getInstance(self):
    return self
%}

// The records keep Python's own texts; handles stay opaque.
%include "options/MExotics.hpp"
