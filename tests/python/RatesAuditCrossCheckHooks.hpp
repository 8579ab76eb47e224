#pragma once

#include <string>
#include <vector>

// Entry points of kez_testhooks for the seeded whole-range sweep of the rates areas
// (tests/crosscheck/test_rates_sweep.py).

namespace kezhooks {

// The period rates of one-period overnight-linked legs paid at the period end (the given day count,
// weekends and the holidays closed) estimated on a plain zero curve: continuous zero rates at the
// dates, linear on ActActISDA time. The compounded rate or the day-weighted average plus the margin,
// with the rate cut-off (business days before each period end from which the rate stays put) and the
// past fixings that feed the days before the reference date.
std::vector<double> overnightCouponRates(const std::string& referenceDate, const std::vector<std::string>& holidays,
                                         int dayCounter, const std::vector<std::string>& curveDates,
                                         const std::vector<double>& curveRates, const std::vector<std::string>& starts,
                                         const std::vector<std::string>& ends, bool compounding, double margin,
                                         int rateCutOff, const std::vector<std::string>& fixingDates,
                                         const std::vector<double>& fixingRates);

} // namespace kezhooks
