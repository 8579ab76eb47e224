/*
 * Computes two fit errors between paired vectors, a rank correlation and a standard deviation. The
 * paired measures check sizes first, which protects both the indexing by one vector's length and
 * the final division. The correlation replaces each sample by its rank and then applies Pearson's
 * formula to the ranks. Nothing is kept between calls.
 */
#include "kez/math/Statistics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "kez/core/Error.hpp"

namespace kez {

double meanAbsolutePercentageError(const std::vector<double>& predicted, const std::vector<double>& actual) {
    KEZ_REQUIRE(predicted.size() == actual.size() && !actual.empty(),
                "Vectors must be of the same size and not empty.");
    double sum = 0.0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Checked before the division below; a NaN passes this test and makes the result NaN.
        KEZ_REQUIRE(actual[i] != 0.0, "Actual values must not contain zero.");
        sum += std::fabs((actual[i] - predicted[i]) / actual[i]);
    }
    return 100.0 * sum / static_cast<double>(actual.size());
}

double rootMeanSquareError(const std::vector<double>& a, const std::vector<double>& b) {
    KEZ_REQUIRE(a.size() == b.size() && !a.empty(), "Vectors must have the same non-empty size.");
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = a[i] - b[i];
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(a.size()));
}

namespace {

// Rank = 1 + number of strictly smaller elements, so ties share the lowest rank.
std::vector<double> lowestRanks(const std::vector<double>& values) {
    // Only the copy is sorted, so the ranks keep the order of the input and stay paired with the
    // other sample. For {3, 1, 3} the sorted copy is {1, 3, 3} and the ranks are {2, 1, 2}.
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> ranks(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        ranks[i] = 1.0 + static_cast<double>(std::lower_bound(sorted.begin(), sorted.end(), values[i]) - sorted.begin());
    return ranks;
}

// Needs a non-empty vector, which the size check in correlationCoefficient ensures.
double mean(const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

} // namespace

double correlationCoefficient(const std::vector<double>& x, const std::vector<double>& y) {
    KEZ_REQUIRE(x.size() == y.size() && !x.empty(), "Vectors must have the same non-empty size.");
    // Sorting needs a strict weak order, which a NaN breaks; a NaN sample has no rank anyway.
    const auto isNaN = [](double v) { return std::isnan(v); };
    if (std::any_of(x.begin(), x.end(), isNaN) || std::any_of(y.begin(), y.end(), isNaN))
        return std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> rx = lowestRanks(x);
    const std::vector<double> ry = lowestRanks(y);
    const double mx = mean(rx);
    const double my = mean(ry);
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (std::size_t i = 0; i < rx.size(); ++i) {
        const double dx = rx[i] - mx;
        const double dy = ry[i] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    // A constant vector has all ranks 1, so this is 0 / 0, a NaN. Ranks {1, 2, 2} against {1, 2,
    // 3} give 1 / sqrt(2/3 * 2), about 0.866.
    return sxy / std::sqrt(sxx * syy);
}

double standardDeviation(std::vector<double> v) {
    const double n = static_cast<double>(v.size());
    // An empty vector gives 0 / 0 here, and the NaN carries through to the result.
    const double m = std::accumulate(v.begin(), v.end(), 0.0) / n;
    double sum = 0.0;
    for (const double x : v) sum += (x - m) * (x - m);
    return std::sqrt(sum / n);
}

} // namespace kez
