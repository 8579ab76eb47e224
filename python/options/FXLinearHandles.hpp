#pragma once

// Registry names of the FX linear calibration products, shared by every file that confirms their
// handles (one definition per name, whatever the unity batches put together).

#include "kez/core/TypeRegistry.hpp"
#include "kez/instruments/FXForwardOutright.hpp"
#include "kez/instruments/FXNDF.hpp"
#include "kez/instruments/FXSwap.hpp"

KEZ_TYPE_NAME(kez::FXSwap, "class kez::FXSwap")
KEZ_TYPE_NAME(kez::FXNDF, "class kez::FXNDF")
KEZ_TYPE_NAME(kez::FXForwardOutright, "class kez::FXForwardOutright")
