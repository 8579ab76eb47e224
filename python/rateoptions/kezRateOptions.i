// Cap volatility stripping, caps, floors, caplets and floorlets, the swaption cube, the Black-76
// swaption and the Black-Derman-Toy tree.

%{
#include "rateoptions/RateOptionHandles.hpp"
#include "rateoptions/MCapVolStripping.hpp"
#include "rateoptions/MCaps.hpp"
#include "rateoptions/MSwaptionCube.hpp"
#include "rateoptions/MBlack76Swaption.hpp"
#include "rateoptions/MBDT.hpp"
%}

%include "rateoptions/kezRateOptionsDocs.i"

%feature("shadow") kez::MCapFloor::getInstance %{
def getInstance(self):
    return self
%}

%feature("shadow") kez::MBlack76Swaption::getInstance %{
def getInstance(self):
    return self
%}

%include "rateoptions/MCapVolStripping.hpp"
%include "rateoptions/MCaps.hpp"
%include "rateoptions/MSwaptionCube.hpp"
%include "rateoptions/MBlack76Swaption.hpp"
%include "rateoptions/MBDT.hpp"
