#pragma once

#include "kez/script/ScriptNodes.hpp"

#include <cstddef>
#include <string>
#include <string_view>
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
// A keyword of the language (IF, THEN, ELSE, ENDIF, PAYS, AND, OR) where a value is due raises
// "Reserved word <word> cannot stand as a value".
StatementList parseEventScript(const std::string& text);

// Whether the parser takes the text, whole, as one variable name: a letter first (any case), then
// letters, digits, underscores or dots, and none of the keywords above in any case.
bool isScriptVariableName(const std::string& name);

} // namespace kez
