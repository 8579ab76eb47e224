#pragma once

// Argument readers of the Python-facing FX volatility classes. A None text raises
// std::invalid_argument "<Class>: <argument> is None".

#include <cstdint>
#include <string>
#include <vector>

#include "BindingHelpers.hpp"
#include "kez/math/XMatrix.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

namespace kez {
namespace fxvolargs {

const char* need(const char* text, const char* cls, const char* name);
// The empty text is the null date.
Date dateOf(const char* text, const char* cls, const char* name);
// The date of a text that must name one: None or the empty text raises ValueError "<cls>: <name>
// is None" or "<cls>: <name> is empty".
Date dateArg(const char* text, const char* cls, const char* name);
std::vector<std::string> texts(const char* text, const char* cls, const char* name);
std::vector<double> numbers(const char* text, const char* cls, const char* name);
std::vector<std::int32_t> codes(const char* text, const char* cls, const char* name);
std::vector<Period> tenors(const char* text, const char* cls, const char* name);
XMatrix matrix(const char* text, const char* cls, const char* name);
// "YYYY-MM-DD", the empty text for the null date.
using bindinghelpers::dashed;

} // namespace fxvolargs
} // namespace kez
