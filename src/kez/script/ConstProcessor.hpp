#pragma once

#include "kez/script/ScriptVisitors.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kez {

// Marks the expressions whose value is the same on every path, following the script in order of
// execution: a variable holds a known value from an assignment of a constant outside any IF until
// it is assigned otherwise, paid into or assigned inside an IF.
class ConstProcessor : public NodeVisitor {
public:
    explicit ConstProcessor(std::size_t variableCount);

#define KEZ_SCRIPT_VISIT(K) void visit(K& node) override;
    KEZ_SCRIPT_NODE_KINDS(KEZ_SCRIPT_VISIT)
#undef KEZ_SCRIPT_VISIT

    void processStatement(Node& statement);

private:
    void expression(Node& root);
    void statements(Node& node, std::size_t from);
    std::size_t slot(std::uint64_t index);

    std::vector<unsigned char> constVars;
    std::vector<double> constValues;
    bool inIf = false;
};

} // namespace kez
