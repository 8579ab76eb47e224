#pragma once

#include "kez/script/ScriptVisitors.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kez {

class ScriptProduct;

// Numbers the variables of a script in the order a depth-first walk first meets them.
class VarIndexer : public DefaultNodeVisitor {
public:
    using DefaultNodeVisitor::visit;
    void visit(NodeVar& node) override;

    // Numbers every variable of the tree (the walk keeps its own stack: operator chains are deep).
    void index(Node& root);
    // The names by number.
    std::vector<std::string> names() const;

private:
    void visitDefault(Node& node) override;

    std::map<std::string, std::uint64_t> m_indices;
    std::vector<Node*> m_pending;
};

// Numbers the variables of every statement of every event and fills variableNames.
void indevAdovazVariables(ScriptProduct& script);

} // namespace kez
