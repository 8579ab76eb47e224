/*
 * Converts spreadsheet serials to dates, merges date lists and sorts dates together with their
 * values.
 */
#include "kez/time/MUtilsDates.hpp"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "kez/core/MUtilsGrid.hpp"

namespace kez {

Date MUtilsDates::fromExcelDate(std::int32_t serial) {
    // Serial 367 itself is accepted. This throws a const char*, unlike sortByDate below.
    if (serial < 367) throw "excel date need > 1901/1/1";
    return Date(serial);
}

std::vector<Date> MUtilsDates::mergeDates(const std::vector<Date>& a, const std::vector<Date>& b) {
    return detail::sortedUnion(a, b);
}

void MUtilsDates::sortByDate(std::vector<Date>& dates, std::vector<double>& values, bool descending) {
    // Each date takes the value at its position, so there must be one.
    if (values.size() < dates.size())
        throw std::invalid_argument("sortByDate: fewer values than dates");
    // Sorting pairs keeps each value with its date. Values beyond the number of dates stay
    // untouched.
    std::vector<std::pair<Date, double>> pairs(dates.size());
    for (std::size_t k = 0; k < dates.size(); ++k) pairs[k] = {dates[k], values[k]};
    // Both comparators ignore the values, so equal dates may end in either order.
    if (descending)
        std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return y.first < x.first; });
    else
        std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t k = 0; k < dates.size(); ++k) {
        dates[k] = pairs[k].first;
        values[k] = pairs[k].second;
    }
}

} // namespace kez
