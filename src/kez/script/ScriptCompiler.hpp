#pragma once

#include "kez/script/ScriptNodes.hpp"

#include <cstdint>
#include <vector>

namespace kez {

// Translates the statements of one event into the instruction stream of ScriptInterpreter.hpp and
// its constant pool. The tree must have been prepared and its constants folded; the walk keeps its
// own stack, so operator chains of any length compile.
void compileScriptEvent(const StatementList& statements, std::vector<std::int32_t>& code,
                        std::vector<double>& constants);

} // namespace kez
