#pragma once

#include "kez/script/ScriptVisitors.hpp"

#include <vector>

namespace kez {

// Replaces what the domain pass settled: a condition known true or false by TRUE or FALSE, an IF
// whose condition is known by a COLLECT of the branch always taken.
class ConstCondProcessor : public DefaultNodeVisitor {
public:
    using DefaultNodeVisitor::visit;
    void visit(NodeAnd& node) override;
    void visit(NodeOr& node) override;
    void visit(NodeNot& node) override;
    void visit(NodeEqual& node) override;
    void visit(NodeSup& node) override;
    void visit(NodeSupEqual& node) override;
    void visit(NodeIf& node) override;

    // Processes the statement held in the slot (an entry of an event's statement list).
    void process(NodePtr& slot);

private:
    void visitDefault(Node& node) override;
    void condition(boolNode& node);
    void pushArguments(Node& node);

    // The slot that owns the node being visited, so that a visit can replace its node.
    NodePtr* m_current = nullptr;
    std::vector<NodePtr*> m_pending;
};

} // namespace kez
