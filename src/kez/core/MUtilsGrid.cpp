/*
 * Averages, fills, merges, sorts and measures lists and grids of doubles, and looks up past
 * fixings by day number. The functions keep no state between calls and work on their arguments
 * alone. Mismatched sizes are mostly raised as errors, while sortTogether returns without touching
 * its lists. Two helpers carry shared work: fillLine serves both passes of fillGrid, and
 * sampleStdDev supplies the unit in which barrierDistanceInSigmas expresses its result.
 */
#include "kez/core/MUtilsGrid.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace kez {

bool MUtilsGrid::allGreaterThan(const std::vector<double>& values, double bound) {
    if (values.empty()) return false;
    // Written as a negated comparison so that a NaN element, for which every comparison is false,
    // makes the answer false.
    for (double v : values)
        if (!(v > bound)) return false;
    return true;
}

std::vector<std::vector<double>> MUtilsGrid::averageGrids(const std::vector<std::vector<double>>& a,
                                                          const std::vector<std::vector<double>>& b) {
    // Every row is read at the first row's length, so a shorter later row is refused as well.
    bool same = a.size() == b.size();
    // Stops at the first mismatch. Two empty grids never enter the loop, so a[0] is not read, and
    // the result is an empty grid.
    for (std::size_t r = 0; same && r < a.size(); ++r)
        same = a[r].size() == a[0].size() && b[r].size() == a[0].size();
    if (!same) KEZ_FAIL_IN("kez::MUtils::averageGrids", "two grids not in same size!");
    std::vector<std::vector<double>> result(a.size());
    for (std::size_t r = 0; r < a.size(); ++r) {
        result[r].resize(a[r].size());
        for (std::size_t c = 0; c < a[r].size(); ++c) result[r][c] = (a[r][c] + b[r][c]) * 0.5;
    }
    return result;
}

// Element by element: {1, 4} and {3, 8} give {2, 6}. Two empty lists give an empty list.
std::vector<double> MUtilsGrid::averageVectors(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) throw std::runtime_error("Vector size mismatch");
    std::vector<double> result(a.size());
    for (std::size_t k = 0; k < a.size(); ++k) result[k] = (a[k] + b[k]) * 0.5;
    return result;
}

namespace {

// Fills the NaN entries of one line of points from its valid entries at coordinates `at`:
// flat beyond the first and last valid entries, linear in between; all NaN when none is valid.
std::vector<double> fillLine(const std::vector<double>& line, const std::vector<double>& at) {
    const std::size_t n = line.size();
    std::vector<std::size_t> valid;
    // The indices are collected in ascending order, which the single forward walk of `next` below
    // relies on.
    for (std::size_t k = 0; k < n; ++k)
        if (!std::isnan(line[k])) valid.push_back(k);
    std::vector<double> result(n, std::nan(""));
    if (valid.empty()) return result;
    std::size_t next = 0; // first valid index at or after k
    for (std::size_t k = 0; k < n; ++k) {
        while (next < valid.size() && valid[next] < k) ++next;
        if (!std::isnan(line[k])) {
            result[k] = line[k];
        } else if (next == 0) {
            // No valid entry lies before k, so the first valid value is carried back to it.
            result[k] = line[valid.front()];
        } else if (next == valid.size()) {
            result[k] = line[valid.back()];
        } else {
            const std::size_t p = valid[next - 1];
            const std::size_t q = valid[next];
            // Entry k is missing here, so p < k < q. With coordinates {0, 1, 4} and values {10,
            // NaN, 30}, k = 1 gives 10 + (1 - 0) / (4 - 0) * 20 = 15. Equal coordinates at p and q
            // would divide by zero, so the value at p is taken instead.
            result[k] = at[q] == at[p] ? line[p] : line[p] + (at[k] - at[p]) / (at[q] - at[p]) * (line[q] - line[p]);
        }
    }
    return result;
}

// The values of both, sorted, each once.
} // namespace

std::vector<std::vector<double>> MUtilsGrid::fillGrid(const std::vector<double>& X, const std::vector<double>& Y,
                                                      const std::vector<std::vector<double>>& grid) {
    // One row per X and one entry per Y: fillLine indexes its coordinates by position in the line
    // without a check of its own.
    bool fits = grid.size() == X.size();
    for (std::size_t r = 0; fits && r < grid.size(); ++r) fits = grid[r].size() == Y.size();
    if (!fits) throw std::invalid_argument("fillGrid: dimensions mismatch");

    const std::size_t rows = X.size();
    const std::size_t cols = Y.size();
    // The column pass is kept apart from the input. Both passes read the original grid, so a value
    // filled by one never feeds the other.
    std::vector<std::vector<double>> byColumn(rows, std::vector<double>(cols));
    std::vector<double> line(rows);
    for (std::size_t c = 0; c < cols; ++c) {
        for (std::size_t r = 0; r < rows; ++r) line[r] = grid[r][c];
        const std::vector<double> filled = fillLine(line, X);
        for (std::size_t r = 0; r < rows; ++r) byColumn[r][c] = filled[r];
    }
    std::vector<std::vector<double>> result(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::vector<double> byRow = fillLine(grid[r], Y);
        result[r].resize(cols);
        for (std::size_t c = 0; c < cols; ++c) {
            const double a = byRow[c];
            const double b = byColumn[r][c];
            // A point stays NaN when neither its row nor its column holds a valid entry. A known
            // point comes out of both passes unchanged, so averaging gives it back: 6 and 6 give
            // 6.
            if (std::isnan(a))
                result[r][c] = b;
            else if (std::isnan(b))
                result[r][c] = a;
            else
                result[r][c] = (a + b) * 0.5;
        }
    }
    return result;
}

double MUtilsGrid::maxValue(const double* values, int count) {
    // The first element seeds the search, hence the demand for at least one.
    if (values == nullptr || count < 1) throw std::invalid_argument("maxValue: at least one value is needed");
    double best = values[0];
    for (int k = 1; k < count; ++k)
        if (values[k] > best) best = values[k];
    return best;
}

// {3, 1} and {2, 3} give {1, 2, 3}. The inputs need no order of their own but must hold no NaN,
// which the sort cannot place.
std::vector<double> MUtilsGrid::mergeValues(const std::vector<double>& a, const std::vector<double>& b) {
    return detail::sortedUnion(a, b);
}

void MUtilsGrid::sortTogether(std::vector<double>& a, std::vector<double>& b) {
    if (a.size() != b.size()) return;
    std::vector<std::pair<double, double>> pairs(a.size());
    for (std::size_t k = 0; k < a.size(); ++k) pairs[k] = {a[k], b[k]};
    // Pairs compare by a first and by b on a tie, so equal keys do not keep their input order: a =
    // {2, 1, 1}, b = {5, 9, 3} become {1, 1, 2} and {3, 9, 5}. A NaN would break the strict
    // ordering std::sort requires.
    std::sort(pairs.begin(), pairs.end());
    for (std::size_t k = 0; k < a.size(); ++k) {
        a[k] = pairs[k].first;
        b[k] = pairs[k].second;
    }
}

// Without everyDay the result has one value per listed day up to the limit, carrying the last
// known fixing forward. With everyDay it has one value per calendar day from days.front(), taken
// from the nearest fixing, and missingDays stays empty.
std::vector<double> MUtilsGrid::lookupFixings(const std::map<std::int32_t, double>& fixings, double defaultValue,
                                              std::int32_t limitDay, const std::vector<std::int32_t>& days,
                                              std::vector<std::int32_t>& missingDays, bool everyDay) {
    missingDays.clear();
    std::vector<double> result;
    if (!everyDay) {
        double last = defaultValue;
        for (std::int32_t day : days) {
            // Ends the walk at the first day past the limit, so `days` must be ascending for later
            // entries not to be lost.
            if (day > limitDay) break;
            if (fixings.empty()) {
                last = defaultValue;
                missingDays.push_back(day);
            } else {
                const auto it = fixings.find(day);
                if (it != fixings.end()) {
                    last = it->second;
                } else {
                    missingDays.push_back(day);
                }
            }
            // A missing day repeats the value before it, or the default when no fixing has been
            // found yet. With a fixing of 5 on day 2 alone and a default of 1, days 1, 2, 3 give
            // 1, 5, 5 and report 1 and 3 missing.
            result.push_back(last);
        }
        return result;
    }

    if (days.empty() || days.front() > limitDay) return result;
    // Counted in 64 bits so that a limit at the top of the range still ends the walk.
    for (std::int64_t d = days.front(); d <= limitDay; ++d) {
        const std::int32_t day = static_cast<std::int32_t>(d);
        if (fixings.empty()) {
            result.push_back(defaultValue);
            continue;
        }
        // The first fixing on or after the day; the one just before it, if there is one, is the
        // other candidate.
        const auto after = fixings.lower_bound(day);
        if (after != fixings.end() && after->first == day) {
            result.push_back(after->second);
        } else if (after == fixings.begin()) {
            result.push_back(after->second);
        } else if (after == fixings.end()) {
            result.push_back(std::prev(after)->second);
        } else {
            const auto before = std::prev(after);
            const std::int64_t toBefore = d - before->first;
            const std::int64_t toAfter = static_cast<std::int64_t>(after->first) - d;
            // A tie goes to the later fixing. With fixings on days 10 and 14, day 11 takes the
            // value of day 10, while day 12, two days from both, takes that of day 14.
            result.push_back(toAfter <= toBefore ? after->second : before->second);
        }
    }
    return result;
}

// Divides by n - 1: {1, 2, 3} has mean 2 and squared deviations summing to 2, so the result is
// sqrt(2 / 2) = 1. Fewer than two values give 0, which barrierDistanceInSigmas turns into an
// error.
double MUtilsGrid::sampleStdDev(const std::vector<double>& values) {
    const std::size_t n = values.size();
    if (n < 2) return 0.0;
    double mean = 0.0;
    for (double v : values) mean += v;
    mean /= static_cast<double>(n);
    double sum = 0.0;
    for (double v : values) sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<double>(n - 1));
}

// The result is signed, negative for a barrier below the current price. With simple returns,
// prices {90, 110}, current price 100 and barrier 120, the returns are -0.1 and 0.1, sigma is
// about 0.141 and the distance 0.2, giving about 1.41.
double MUtilsGrid::barrierDistanceInSigmas(const std::vector<double>& prices, double currentPrice,
                                           double barrierPrice, bool logReturns) {
    // Each refusal is raised: a distance of 0 reads as a barrier at the current price.
    constexpr const char* kWhere = "kez::MUtils::barrierDistanceInSigmas";
    if (prices.empty()) KEZ_FAIL_IN(kWhere, "Error: Simulated data is empty!");
    if (!(currentPrice > 0.0)) KEZ_FAIL_IN(kWhere, "Error: Current price must be greater than 0!");

    std::vector<double> returns;
    returns.reserve(prices.size());
    double distance = 0.0;
    if (logReturns) {
        for (double p : prices) {
            if (p > 0.0)
                returns.push_back(std::log(p / currentPrice));
            else
                std::cerr << "Warning: Simulated data contains non-positive values, skipping" << std::endl;
        }
        // Tested after the loop, since a list of prices can be non-empty and still hold none that
        // has a logarithm.
        if (returns.empty()) KEZ_FAIL_IN(kWhere, "Error: Cannot calculate log returns!");
        if (!(barrierPrice > 0.0)) KEZ_FAIL_IN(kWhere, "Error: Barrier price must be greater than 0!");
        distance = std::log(barrierPrice / currentPrice);
    } else {
        for (double p : prices) returns.push_back((p - currentPrice) / currentPrice);
        distance = (barrierPrice - currentPrice) / currentPrice;
    }
    const double sigma = sampleStdDev(returns);
    // A single usable price is enough to end here, because its standard deviation is 0 and the
    // division below would have no meaning.
    if (sigma == 0.0) KEZ_FAIL_IN(kWhere, "Error: Volatility estimate is 0, cannot calculate sigma multiple!");
    return distance / sigma;
}

} // namespace kez
