#pragma once

// Argument readers of the Python-facing equity volatility classes. Quote lists are read many at a
// time (a surface of sixty quotes is four lists of sixty), so the plain forms of JSON arrays (numbers,
// 0/1 codes, "YYYY-MM-DD" or "YYYY/MM/DD" dates) are read directly; any other text goes to the
// StaticParse readers, which accept or refuse it with their own messages. A None text raises
// std::invalid_argument "<Class>: <argument> is None".

#include <vector>

#include "kez/time/Date.hpp"

namespace kez {
namespace volargs {

std::vector<double> numbers(const char* text, const char* cls, const char* name);
// 0 call, 1 put (the StaticParse reader also takes "CALL"/"C" and "PUT"/"P").
std::vector<int> callPut(const char* text, const char* cls, const char* name);
std::vector<Date> dates(const char* text, const char* cls, const char* name);

} // namespace volargs
} // namespace kez
