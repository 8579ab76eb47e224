#pragma once

#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// Date-list helpers of the utility class.
class MUtilsDates {
public:
    // The date of a spreadsheet serial; serials before 1901-01-01 are refused.
    static Date fromExcelDate(std::int32_t serial);
    static std::vector<Date> mergeDates(const std::vector<Date>& a, const std::vector<Date>& b);
    // Sorts dates with the values at their positions, by date alone; not stable.
    static void sortByDate(std::vector<Date>& dates, std::vector<double>& values, bool descending);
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
