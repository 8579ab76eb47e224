#include "kez/script/EvaluationNeeds.hpp"

#include "kez/script/ScriptParser.hpp"

#include <algorithm>

namespace kez {

EvaluationNeeds::Entry EvaluationNeeds::pop() {
    const Entry e = m_stack.back();
    m_stack.pop_back();
    return e;
}

EvaluationNeeds::Entry EvaluationNeeds::subtree(const Node& root) {
    m_stack.clear();
    acceptPostOrder(root, *this);
    return pop();
}

// Left stays on the stack while right is computed: max(left, 1 + right).
void EvaluationNeeds::binary() {
    const Entry right = pop();
    const Entry left = pop();
    push(std::max(left.values, right.values + 1), std::max(left.flags, right.flags));
}

void EvaluationNeeds::visit(const NodeAdd&) { binary(); }
void EvaluationNeeds::visit(const NodeSub&) { binary(); }
void EvaluationNeeds::visit(const NodeMult&) { binary(); }
void EvaluationNeeds::visit(const NodeDiv&) { binary(); }
void EvaluationNeeds::visit(const NodePow&) { binary(); }
void EvaluationNeeds::visit(const NodeLog&) {}
void EvaluationNeeds::visit(const NodeSqrt&) {}
void EvaluationNeeds::visit(const NodeUminus&) {}
void EvaluationNeeds::visit(const NodeUplus&) {}
void EvaluationNeeds::visit(const NodeSpot&) { push(1, 0); }
void EvaluationNeeds::visit(const NodeConst&) { push(1, 0); }
void EvaluationNeeds::visit(const NodeVar&) { push(1, 0); }

// The running result stays on the stack while each next argument is computed.
void EvaluationNeeds::running(std::size_t count) {
    const std::size_t first = m_stack.size() - count;
    std::size_t values = m_stack[first].values;
    for (std::size_t i = first + 1; i < m_stack.size(); ++i)
        values = std::max(values, m_stack[i].values + 1);
    m_stack.resize(first);
    push(values, 0);
}
void EvaluationNeeds::visit(const NodeMax& node) { running(node.arguments.size()); }
void EvaluationNeeds::visit(const NodeMin& node) { running(node.arguments.size()); }

// The compiled form holds all four arguments before it combines them (the tree evaluator at most
// two), so the i-th argument is computed above i values.
void EvaluationNeeds::visit(const NodeSmooth&) {
    const Entry width = pop();
    const Entry below = pop();
    const Entry above = pop();
    const Entry x = pop();
    push(std::max({x.values, above.values + 1, below.values + 2, width.values + 3}), 0);
}

void EvaluationNeeds::visit(const NodeTrue&) { push(0, 1); }
void EvaluationNeeds::visit(const NodeFalse&) { push(0, 1); }
void EvaluationNeeds::visit(const NodeEqual&) { push(pop().values, 1); }
void EvaluationNeeds::visit(const NodeSup&) { push(pop().values, 1); }
void EvaluationNeeds::visit(const NodeSupEqual&) { push(pop().values, 1); }
void EvaluationNeeds::visit(const NodeNot&) {}
// The compiled and fuzzy forms keep the left flag while they evaluate the right condition.
void EvaluationNeeds::visit(const NodeAnd&) { binary(); }
void EvaluationNeeds::visit(const NodeOr&) { binary(); }

void EvaluationNeeds::visit(const NodeAssign& node) { target(node); }
void EvaluationNeeds::visit(const NodePays& node) { target(node); }

void EvaluationNeeds::target(const Node& node) {
    const Entry e = subtree(*node.arguments[1]);
    m_block.needs.values = std::max(m_block.needs.values, e.values);
}

void EvaluationNeeds::visit(const NodeIf& node) {
    const Block outer = m_block;
    m_block = Block{};
    const Entry condition = subtree(*node.arguments[0]);
    for (std::size_t i = 1; i < node.arguments.size(); ++i)
        node.arguments[i]->accept(*this);
    Block inner = m_block;
    inner.needs.values = std::max(inner.needs.values, condition.values);
    // The flag and the value stacks are empty again when the branches run.
    inner.needs.flags = std::max(inner.needs.flags, condition.flags);
    inner.needs.ifLevels += 1;
    if (node.firstElse >= 0)
        inner.elseFrames += 1;
    m_block = outer;
    m_block.needs.values = std::max(m_block.needs.values, inner.needs.values);
    m_block.needs.flags = std::max(m_block.needs.flags, inner.needs.flags);
    m_block.needs.ifLevels = std::max(m_block.needs.ifLevels, inner.needs.ifLevels);
    m_block.elseFrames = std::max(m_block.elseFrames, inner.elseFrames);
}

void EvaluationNeeds::visit(const NodeCollect& node) {
    for (const auto& argument : node.arguments)
        argument->accept(*this);
}

StatementNeeds EvaluationNeeds::statement(const Node& statement) {
    m_block = Block{};
    statement.accept(*this);
    StatementNeeds needs = m_block.needs;
    // The compiled form runs the event in one frame and each THEN part of an IF with ELSE in a
    // frame of its own.
    needs.ifLevels = std::max(needs.ifLevels, m_block.elseFrames + 1);
    return needs;
}

void checkEvaluationNeeds(const std::vector<StatementList>& events) {
    EvaluationNeeds needs;
    for (const auto& statements : events) {
        for (const auto& statement : statements) {
            const StatementNeeds n = needs.statement(*statement);
            if (n.values > kScriptMaxNesting || n.flags > kScriptMaxNesting)
                throw script_error("Script needs more than 64 evaluation stack entries");
            if (n.ifLevels > kScriptMaxNesting)
                throw script_error("Script needs more than 64 IF levels");
        }
    }
}

} // namespace kez
