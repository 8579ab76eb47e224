// The inflation swaps store only their calibration-instrument part, and only in the flat key map
// (their tree forms refuse); registered by name so that a calibration set can make them when it
// reads its collections back.

#include "kez/persistence/Persistence.hpp"
#include "kez/swaps/PeriodOnPeriodInflationSwap.hpp"
#include "kez/swaps/ZeroCouponInflationSwap.hpp"

KEZ_REGISTER_PERSISTENT_CLASS("kez::ZeroCouponInflationSwap", kez::ZeroCouponInflationSwap)
KEZ_REGISTER_PERSISTENT_CLASS("kez::PeriodOnPeriodInflationSwap", kez::PeriodOnPeriodInflationSwap)
