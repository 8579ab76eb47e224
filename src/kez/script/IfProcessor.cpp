#include "kez/script/IfProcessor.hpp"

namespace kez {

void IfProcessor::visit(NodeIf& node) {
    ++m_depth;
    if (m_depth > m_maxDepth)
        m_maxDepth = m_depth;
    if (m_sets.size() < m_depth)
        m_sets.resize(m_depth);
    m_sets[m_depth - 1].clear();
    for (std::size_t i = 1; i < node.arguments.size(); ++i)
        node.arguments[i]->accept(*this);
    // Taken only now: a nested IF may have grown the list of sets.
    const std::set<std::uint64_t>& assigned = m_sets[m_depth - 1];
    node.assignedVariables.assign(assigned.begin(), assigned.end());
    --m_depth;
    if (m_depth > 0)
        m_sets[m_depth - 1].insert(node.assignedVariables.begin(), node.assignedVariables.end());
}

void IfProcessor::visitTarget(Node& statement) {
    if (m_depth > 0)
        statement.arguments[0]->accept(*this);
}

void IfProcessor::visit(NodeAssign& node) { visitTarget(node); }
void IfProcessor::visit(NodePays& node) { visitTarget(node); }

void IfProcessor::visit(NodeVar& node) {
    if (m_depth > 0)
        m_sets[m_depth - 1].insert(node.index);
}

// Only statements are reached: an IF skips its condition and an assignment its expression.
void IfProcessor::visitDefault(Node& node) {
    for (auto& argument : node.arguments)
        argument->accept(*this);
}

} // namespace kez
