#pragma once

#include "kez/script/ScriptVisitors.hpp"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace kez {

// Records in every IF the variables its branches assign or pay into, and the deepest nesting.
class IfProcessor : public DefaultNodeVisitor {
public:
    using DefaultNodeVisitor::visit;
    void visit(NodeIf& node) override;
    void visit(NodeAssign& node) override;
    void visit(NodePays& node) override;
    void visit(NodeVar& node) override;

    std::size_t maxDepth() const { return m_maxDepth; }

private:
    void visitDefault(Node& node) override;
    void visitTarget(Node& statement);

    // One set per open IF; the parser bounds the nesting, so the recursion over statements is
    // bounded too.
    std::vector<std::set<std::uint64_t>> m_sets;
    std::size_t m_depth = 0;
    std::size_t m_maxDepth = 0;
};

} // namespace kez
