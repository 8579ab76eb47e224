// Cap volatility stripping, caps, floors, caplets and floorlets, the swaption cube, the Black-76
// swaption and the Black-Derman-Toy tree.

%{
#include "RateOptionHandles.hpp"
#include "MCapVolStripping.hpp"
#include "MCaps.hpp"
#include "MSwaptionCube.hpp"
#include "MBlack76Swaption.hpp"
#include "MBDT.hpp"
%}

%include "kezRateOptionsDocs.i"

%feature("shadow") kez::MCapFloor::getInstance %{
def getInstance(self):
    return self
%}

%feature("shadow") kez::MBlack76Swaption::getInstance %{
def getInstance(self):
    return self
%}

%include "MCapVolStripping.hpp"
%include "MCaps.hpp"
%include "MSwaptionCube.hpp"
%include "MBlack76Swaption.hpp"
%include "MBDT.hpp"
