/*
 * Gives the variable nodes of a script their index, one number per distinct name. index walks one
 * statement's tree and visit does the numbering; the map outlives each walk, so statements handled
 * by one indexer share their numbers.
 */
#include "kez/script/VarIndexer.hpp"

#include "kez/script/ScriptProduct.hpp"

namespace kez {

void VarIndexer::visit(NodeVar& node) {
    const auto found = m_indices.find(node.name);
    if (found != m_indices.end()) {
        node.index = found->second;
        return;
    }
    // Taken before the insertion, so numbers run 0, 1, 2 without gaps and names can use them as
    // positions.
    const std::uint64_t next = m_indices.size();
    m_indices.emplace(node.name, next);
    node.index = next;
}

void VarIndexer::visitDefault(Node& node) {
    // Pushed last to first, so that the first argument is popped first.
    for (auto it = node.arguments.rbegin(); it != node.arguments.rend(); ++it)
        m_pending.push_back(it->get());
}

void VarIndexer::index(Node& root) {
    m_pending.clear();
    m_pending.push_back(&root);
    while (!m_pending.empty()) {
        Node* node = m_pending.back();
        m_pending.pop_back();
        node->accept(*this);
    }
}

std::vector<std::string> VarIndexer::names() const {
    std::vector<std::string> names(m_indices.size());
    for (const auto& entry : m_indices)
        names[entry.second] = entry.first;
    return names;
}

void indevAdovazVariables(ScriptProduct& script) {
    VarIndexer indexer;
    for (auto& statements : script.events)
        for (auto& statement : statements)
            indexer.index(*statement);
    script.variableNames = indexer.names();
}

} // namespace kez
