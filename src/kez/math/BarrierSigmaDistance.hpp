#pragma once

#include <vector>

namespace kez {

// How many standard deviations of the simulated returns separate a barrier from the current price.
// Log form: ln(barrier / price) over the sample standard deviation of ln(v / price) of the positive
// samples v (non-positive samples are skipped after a warning on standard output). Otherwise
// (barrier - price) / price over the sample standard deviation of (v - price) / price.
// Input the measure cannot use (no samples, a price or (log form) a barrier not above 0, no usable
// return, a zero spread) prints its reason on standard output and gives 0; a NaN price, barrier or
// sample gives NaN.
double barrierSigmaDistance(const std::vector<double>& samples, double currentPrice, double barrier,
                            bool logForm = true);

} // namespace kez
