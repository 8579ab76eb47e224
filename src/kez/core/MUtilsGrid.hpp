#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// Grid, list and date-list helpers of the utility class. A grid is a list of rows; a missing grid
// point is a quiet NaN.
class MUtilsGrid {
public:
    // The date of a spreadsheet serial; serials before 1901-01-01 are refused.
    static Date fromExcelDate(std::int32_t serial);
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
    static std::vector<Date> mergeDates(const std::vector<Date>& a, const std::vector<Date>& b);
    // Sorts pairs (a[i], b[i]) ascending; lists of different lengths are left alone.
    static void sortTogether(std::vector<double>& a, std::vector<double>& b);
    // Sorts dates with the values at their positions, by date alone; not stable.
    static void sortByDate(std::vector<Date>& dates, std::vector<double>& values, bool descending);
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

namespace BitsAndPieces {

// The nearest keys of a dated map around a date: the date itself when it is a key, the first or
// last key when the date lies outside the keys.
template <typename V>
void MapNeighbours(const std::map<Date, V>& map, const Date& date, Date& lower, Date& upper) {
    if (map.empty())
        KEZ_FAIL_IN("kez::BitsAndPieces::MapNeighbours", "Empty map passed to BitsAndPieces::MapNeighbours");
    const auto after = map.upper_bound(date);
    if (after == map.begin()) {
        lower = upper = map.begin()->first;
        return;
    }
    const auto atOrBefore = std::prev(after);
    if (atOrBefore->first == date || after == map.end()) {
        lower = upper = atOrBefore->first;
        return;
    }
    lower = atOrBefore->first;
    upper = after->first;
}

} // namespace BitsAndPieces

} // namespace kez
