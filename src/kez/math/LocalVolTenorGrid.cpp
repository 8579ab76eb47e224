/*
 * Defines the year fractions in ascending order, from zero through days and months to eight.
 */
#include "kez/math/LocalVolTenorGrid.hpp"

namespace kez {

const std::array<double, 16> localVolTenorGrid = {
    0.0, 1.0 / 365.0, 7.0 / 365.0, 14.0 / 365.0, 1.0 / 12.0, 0.25, 0.5, 0.75,
    1.0, 1.25,        1.5,         1.75,         2.0,        3.0,  5.0, 8.0};

} // namespace kez
