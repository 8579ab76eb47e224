/*
 * Prunes a statement tree in place, using the known flags already set on conditions and IF nodes.
 * process keeps a stack of owning slots rather than nodes, so a visit can overwrite m_current and
 * drop the old subtree. Children are pushed after their parent is settled, so no pending slot lies
 * in a destroyed subtree.
 */
#include "kez/script/ConstCondProcessor.hpp"

#include <utility>

namespace kez {

void ConstCondProcessor::process(NodePtr& slot) {
    m_pending.clear();
    m_pending.push_back(&slot);
    while (!m_pending.empty()) {
        m_current = m_pending.back();
        m_pending.pop_back();
        (*m_current)->accept(*this);
    }
    m_current = nullptr;
}

void ConstCondProcessor::pushArguments(Node& node) {
    // Pushed in reverse so that the first argument is popped first.
    for (auto it = node.arguments.rbegin(); it != node.arguments.rend(); ++it)
        m_pending.push_back(&*it);
}

void ConstCondProcessor::condition(boolNode& node) {
    // The assignment destroys node, so nothing may read it afterwards.
    if (node.knownTrue) {
        *m_current = newNode<NodeTrue>();
    } else if (node.knownFalse) {
        *m_current = newNode<NodeFalse>();
    } else {
        pushArguments(node);
    }
}

void ConstCondProcessor::visit(NodeAnd& node) { condition(node); }
void ConstCondProcessor::visit(NodeOr& node) { condition(node); }
void ConstCondProcessor::visit(NodeNot& node) { condition(node); }
void ConstCondProcessor::visit(NodeEqual& node) { condition(node); }
void ConstCondProcessor::visit(NodeSup& node) { condition(node); }
void ConstCondProcessor::visit(NodeSupEqual& node) { condition(node); }

void ConstCondProcessor::visit(NodeIf& node) {
    if (!node.knownTrue && !node.knownFalse) {
        pushArguments(node);
        return;
    }
    const std::size_t count = node.arguments.size();
    const std::size_t elseStart =
        node.firstElse < 0 ? count : static_cast<std::size_t>(node.firstElse);
    // With a condition, three statements and firstElse 3, true keeps arguments 1 and 2 and false
    // keeps 3. A false IF without an ELSE becomes an empty COLLECT.
    const std::size_t from = node.knownTrue ? 1 : elseStart;
    const std::size_t to = node.knownTrue ? elseStart : count;
    auto collect = newNode<NodeCollect>();
    collect->arguments.reserve(to > from ? to - from : 0);
    for (std::size_t i = from; i < to; ++i)
        collect->arguments.push_back(std::move(node.arguments[i]));
    // Taken before the move empties collect; the node itself stays where it is.
    NodeCollect& kept = *collect;
    *m_current = std::move(collect); // destroys the IF with its condition and the other branch
    pushArguments(kept);
}

// Expressions hold no condition; statements and COLLECT pass the walk on.
void ConstCondProcessor::visitDefault(Node& node) {
    if (dynamic_cast<exprNode*>(&node) == nullptr)
        pushArguments(node);
}

} // namespace kez
