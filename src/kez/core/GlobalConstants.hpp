#pragma once

#include <array>
#include <limits>
#include <string_view>

namespace kez {

// Texts shared by many sources; fixed values, read-only.
inline constexpr std::array<std::string_view, 6> kDateErrorMarkers = {
    "#Invalid Convention", "#Invalid Date", "#Invalid Day", "#Invalid Month", "#Invalid Unit", "#Invalid Year"};
inline constexpr std::string_view kBuildConfiguration = "Release";
inline constexpr std::array<std::string_view, 4> kObjectKindNames = {"Basic", "Calendar", "RuvDomElement",
                                                                       "RuvObjectStore"};

// Pillar times (years) of the local-volatility path model's forward interpolator:
// 0, 1d, 1w, 2w, 1m, 3m, 6m, 9m, 1y, 15m, 18m, 21m, 2y, 3y, 5y, 8y.
inline constexpr std::array<double, 16> kForwardTenorGrid = {
    0.0, 1.0 / 365.0, 7.0 / 365.0, 14.0 / 365.0, 1.0 / 12.0, 0.25, 0.5, 0.75,
    1.0, 1.25,        1.5,         1.75,         2.0,        3.0,  5.0, 8.0};

// How the valuation snapshot reads "a/b/c" dates unless told otherwise: month, day, year.
inline constexpr std::string_view kDefaultDateOrder = "MDY";

// The answer that is no number (a NaN input, a quantity that does not exist), one definition for
// the sources that return or compare it.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace kez
