#pragma once

// The texts the library's enumeration converters print, by enumeration kind, for the docstring
// tests: "DayCount", "Frequency", "RollRule", "CurveVariable", "InterpolationMethod", "PayReceive", "PaymentType",
// "AveragingMethod".

#include <string>

namespace kezhooks {

// std::invalid_argument for an unknown kind; a number the converter refuses raises its error.
std::string enumerationText(const std::string& kind, int value);

} // namespace kezhooks
