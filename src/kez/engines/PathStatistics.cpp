/*
 * Summarises a sample in separate passes, mean before squared deviations, and sorts a copy for the
 * median so that the last value is still read from the original order.
 */
#include "kez/engines/PathStatistics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kez {

std::array<double, 7> pathStatistics(const std::vector<double>& values) {
    if (values.empty()) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan, nan, nan, nan, nan};
    }
    const double count = static_cast<double>(values.size());
    double sum = 0.0;
    for (double v : values)
        sum += v;
    const double mean = sum / count;
    double squares = 0.0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    const double variance = squares / count;
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    const std::size_t half = sorted.size() / 2;
    // The index half is the upper middle: four values average indices 1 and 2, five values take
    // index 2.
    const double median = sorted.size() % 2 ? sorted[half] : 0.5 * (sorted[half - 1] + sorted[half]);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {mean, median, std::sqrt(variance), variance, *high, *low, values.back()};
}

} // namespace kez
