#pragma once

// Test hooks of the fund attribution: an exchange-traded fund position against its benchmark.

#include <vector>

// [TRACKING_DIFFERENCE, EXCESS_RETURN, TRACKING_ERROR] of an ETF of `units` at `nav` whose previous
// value is `previousValue`, with the benchmark's return and the two daily return histories; an
// empty list when the attribution gives no tracking records.
std::vector<double> fundAttributionTracking(double nav, double units, double previousValue, double benchmarkReturn,
                                            const std::vector<double>& etfHistory,
                                            const std::vector<double>& benchmarkHistory);
