#pragma once

#include "kez/script/ScriptNodes.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace kez {

// The deepest nesting the parser accepts: signs, bracket groups, function calls and IF blocks
// count one level each. The evaluators' stacks are sized for it.
constexpr std::size_t kScriptMaxNesting = 64;

// The upper-cased tokens of one event text: runs of letters, digits, underscores and dots, the
// two-character comparators "!=", ">=" and "<=", and the one-character operators and separators
// / - , ; : ( ) + * ^ < > =. Every other character separates tokens and is dropped.
std::vector<std::string> splitTokens(const std::string& text);

// The statement list of one event text; a syntax error or a malformed number is a script_error.
StatementList parseEventScript(const std::string& text);

} // namespace kez
