#pragma once

// Readable names of the core bond classes handed out as handles.

#include "kez/core/TypeRegistry.hpp"

namespace kez {
class ABSTranche;
class FixedRateBond;
class Rounder;

} // namespace kez

KEZ_TYPE_NAME(kez::FixedRateBond, "class kez::FixedRateBond")
KEZ_TYPE_NAME(kez::Rounder, "class kez::Rounder")
KEZ_TYPE_NAME(kez::ABSTranche, "class kez::ABSTranche")
