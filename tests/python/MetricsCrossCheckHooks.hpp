#pragma once

// Test hooks of the risk-metric layer: a zero-coupon-strip position on a continuous linear-zero
// curve, priced as the sum of its amounts discounted to their dates, for the key-rate durations.

#include <string>
#include <vector>

// The key-rate durations (years) at `krdTenors` of the strip (amounts at `flowDates`) on the curve of
// continuous zero rates `zeroRates` at the dates `pillarTenors` after `referenceDate` (linear in
// the zero rate, the tenors being the curve's pillar tenors); bump in decimal rate. Tenors left out
// by the calculation are missing from the result, which lists tenor, value pairs flattened as
// [value per krdTenors entry or NaN].
std::vector<double> metricsStripKeyRateDurations(const std::string& referenceDate,
                                                 const std::vector<std::string>& pillarTenors,
                                                 const std::vector<double>& zeroRates,
                                                 const std::vector<std::string>& flowDates,
                                                 const std::vector<double>& amounts,
                                                 const std::vector<std::string>& krdTenors, double bump);
// The strip's value on the same curve with every zero rate shifted by `shift` (BumpCurve).
double metricsStripPrice(const std::string& referenceDate, const std::vector<std::string>& pillarTenors,
                         const std::vector<double>& zeroRates, const std::vector<std::string>& flowDates,
                         const std::vector<double>& amounts, double shift);
// The pillar dates ("YYYY-MM-DD") of those tenors, and the curve's year fractions to them.
std::vector<std::string> metricsPillarDates(const std::string& referenceDate, const std::vector<std::string>& pillarTenors);
std::vector<double> metricsPillarTimes(const std::string& referenceDate, const std::vector<std::string>& pillarTenors,
                                       const std::vector<double>& zeroRates);
