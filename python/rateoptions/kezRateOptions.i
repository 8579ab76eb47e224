// Cap volatility stripping, caps, floors, caplets and floorlets.

%{
#include "RateOptionHandles.hpp"
#include "MCapVolStripping.hpp"
#include "MCaps.hpp"
%}

%feature("shadow") kez::MCapFloor::getInstance %{
def getInstance(self):
    return self
%}

%include "MCapVolStripping.hpp"
%include "MCaps.hpp"
