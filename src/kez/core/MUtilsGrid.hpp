#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "kez/core/Error.hpp"

namespace kez {

namespace detail {

// The union of two lists, ascending, without repeated elements.
template <typename T>
std::vector<T> sortedUnion(const std::vector<T>& a, const std::vector<T>& b) {
    std::vector<T> merged(a);
    merged.insert(merged.end(), b.begin(), b.end());
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    return merged;
}

} // namespace detail

// Grid and list helpers of the utility class. A grid is a list of rows; a missing grid
// point is a quiet NaN.
class MUtilsGrid {
public:
    // True when the list is not empty and every element is greater than the bound.
    static bool allGreaterThan(const std::vector<double>& values, double bound);
    static std::vector<std::vector<double>> averageGrids(const std::vector<std::vector<double>>& a,
                                                         const std::vector<std::vector<double>>& b);
    static std::vector<double> averageVectors(const std::vector<double>& a, const std::vector<double>& b);
    // Fills the missing points from the neighbouring values along columns (in X) and rows (in Y),
    // averaging the two passes where both give a value.
    static std::vector<std::vector<double>> fillGrid(const std::vector<double>& X, const std::vector<double>& Y,
                                                     const std::vector<std::vector<double>>& grid);
    // The largest of the first count elements; a NaN first element stays, later NaNs are skipped.
    static double maxValue(const double* values, int count);
    static std::vector<double> mergeValues(const std::vector<double>& a, const std::vector<double>& b);
    // The union of both lists, ascending, exactly equal values kept once.
    static std::vector<double> mergeDoubles(const std::vector<double>& a, const std::vector<double>& b) {
        return detail::sortedUnion(a, b);
    }
    // Sorts pairs (a[i], b[i]) ascending; lists of different lengths are left alone.
    static void sortTogether(std::vector<double>& a, std::vector<double>& b);
    // Past fixings of a simulation on the given day numbers (or on every day from the first one)
    // up to the limit day.
    static std::vector<double> lookupFixings(const std::map<std::int32_t, double>& fixings, double defaultValue,
                                             std::int32_t limitDay, const std::vector<std::int32_t>& days,
                                             std::vector<std::int32_t>& missingDays, bool everyDay);
    // The distance of the barrier from the current price in standard deviations of the simulated
    // returns (log returns when logReturns is set).
    static double barrierDistanceInSigmas(const std::vector<double>& prices, double currentPrice,
                                          double barrierPrice, bool logReturns);
    static double sampleStdDev(const std::vector<double>& values);
};


} // namespace kez
