#pragma once

// Entry points of kez_testhooks for the vendor-format generic swap (tests/crosscheck/test_vendor.py).
// Dates are "YYYY-MM-DD" texts.

#include <string>
#include <vector>

namespace kezhooks {

// The swap that BuildGenericVanillaSwap makes on a swap generator of these terms (fixed leg first:
// frequencies such as "6M", day counters such as "Act360"; payment calendar without holidays),
// from start for tenor, valued on one flat continuous zero rate (Act365F from the reference date)
// for both discounting and estimation: [fair rate, end date serial, fixed periods, floating periods].
std::vector<double> vendorGenericSwapFairRate(const std::string& referenceDate, const std::string& start,
                                              const std::string& tenor, const std::string& fixedFrequency,
                                              const std::string& floatFrequency, const std::string& fixedDayCounter,
                                              const std::string& floatDayCounter, double flatRate);

} // namespace kezhooks
