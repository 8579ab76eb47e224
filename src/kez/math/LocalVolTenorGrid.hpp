#pragma once

#include <array>

namespace kez {

// The year fractions at which local-volatility forward curves are pillared, fixed for the life of
// the library.
extern const std::array<double, 16> localVolTenorGrid;

} // namespace kez
