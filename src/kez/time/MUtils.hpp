#pragma once

#include "kez/core/MUtilsGrid.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/time/MUtilsDates.hpp"

namespace kez {

// The static utility class: text functions, module location and time stamps, grids and date lists.
class MUtils : public MUtilsText, public MUtilsSystem, public MUtilsGrid, public MUtilsDates {};

} // namespace kez
