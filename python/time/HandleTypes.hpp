#pragma once

// Readable names of the core classes that the Python-facing time classes hand out as handles, as
// handle errors show them.

#include "kez/core/TypeRegistry.hpp"

namespace kez {
class Calendar;
class DayCounter;
class Schedule;
} // namespace kez

KEZ_TYPE_NAME(kez::Calendar, "class kez::Calendar")
KEZ_TYPE_NAME(kez::DayCounter, "class kez::DayCounter")
KEZ_TYPE_NAME(kez::Schedule, "class kez::Schedule")
