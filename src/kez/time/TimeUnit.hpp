#pragma once

namespace kez {

// Units of a tenor. The underlying type is fixed so that values read from outside (persisted
// objects, Python integers) can be held and refused explicitly.
enum TimeUnit : int { Days = 0, Weeks = 1, Months = 2, Years = 3 };

} // namespace kez
