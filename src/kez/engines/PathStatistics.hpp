#pragma once

#include <array>
#include <vector>

namespace kez {

// Mean, median, population standard deviation, population variance, maximum, minimum and the last
// value of a non-empty sample; an empty one gives seven NaNs.
std::array<double, 7> pathStatistics(const std::vector<double>& values);

} // namespace kez
