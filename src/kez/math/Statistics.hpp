#pragma once

#include <vector>

namespace kez {

// Error measures and dispersion used by the calibration reports and the curve code.
// Refused input (vectors of different lengths, empty vectors, a zero actual value) raises Error:
// a sentinel such as -1 or 0 would read as a perfect or impossible fit.

// 100 * mean of |(actual - predicted) / actual|.
double meanAbsolutePercentageError(const std::vector<double>& predicted, const std::vector<double>& actual);

// sqrt(mean of (a - b)^2).
double rootMeanSquareError(const std::vector<double>& a, const std::vector<double>& b);

// Spearman's rank correlation as Pearson's coefficient of the ranks; tied values share the lowest
// rank. The arguments are left unchanged. A constant vector, or one holding NaN, has no defined
// correlation: the result is NaN.
double correlationCoefficient(const std::vector<double>& x, const std::vector<double>& y);

// Population standard deviation (divides by n); NaN for an empty vector.
double standardDeviation(std::vector<double> v);

} // namespace kez
