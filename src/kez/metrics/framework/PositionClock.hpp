#pragma once

#include "kez/time/Date.hpp"

#include <functional>

namespace kez {
namespace metrics {

// Today's date for the position calculators that count horizons from today: the local clock,
// unless a test has set its own clock.
Date positionToday();

// Replaces the clock (an empty function restores the local clock). For tests: not thread-safe
// against running calculations.
void setPositionClock(std::function<Date()> clock);

} // namespace metrics
} // namespace kez
