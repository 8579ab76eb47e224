#pragma once

// What the swap classes and the convention's setters share: reading their handle and text
// arguments and writing leg columns into returned-text slots.

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "kez/time/Date.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

class Calendar;
class RateConvention;
class YieldCurve;

namespace legviews {

// The convention behind a handle that recordedAs (HandOut.hpp) confirmed, copied.
RateConvention conventionOf(void* handle, const char* where);

// A copy of the curve behind a live handle recorded as YieldCurve; `where` names the method and
// argument in the refusal.
YieldCurve curveOf(void* handle, const char* where);

// A compounding frequency is one of the listed codes: any other number would be stored and read
// later as a frequency that no leg knows. std::invalid_argument naming `where` and `argument`.
Frequency listedCompoundingFrequency(int code, const char* where, const char* argument);

// A text argument that must be given: std::invalid_argument naming `where` for None.
const char* required(const char* text, const char* where);

// A text that must be a JSON array (a fixing-date list, where any other text would read as no
// fixings at all): std::invalid_argument naming `where` otherwise.
void requireJsonArray(const char* text, const char* where);

// Past fixings from a JSON array of dates (texts or spreadsheet serial numbers) and one of rates,
// paired in order up to the shorter list; a date given twice keeps its later rate. A null or empty
// dates text gives none (the rates are not read); any other text that is no JSON array raises
// std::invalid_argument naming `where`.
std::map<Date, double> pairedFixings(const char* dates, const char* rates, const char* where);

// Past fixings from a JSON object of date-rate pairs (or an array of such objects). A null or
// empty text gives none; text that does not read raises std::invalid_argument naming `where`.
std::map<Date, double> fixingMap(const char* text, const char* where);

// Columns as JSON-array texts in the calling thread's next 8 KiB slot.
const char* column(const std::vector<std::int32_t>& values);
const char* column(const std::vector<double>& values);
const char* column(const std::vector<Date>& values);
const char* column(const std::vector<char>& values);
const char* column(const std::vector<std::string>& values);

} // namespace legviews
} // namespace kez
