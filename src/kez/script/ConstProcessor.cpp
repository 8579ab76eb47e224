/*
 * Folds expressions whose operands are known and records the result in isConstant and
 * constantValue. constVars and constValues carry what is known of each variable from one statement
 * to the next, so statements must be processed in execution order. Expressions are visited
 * operands first; assignments, payments and IFs then decide what stays known.
 */
#include "kez/script/ConstProcessor.hpp"

#include "kez/script/ScriptOps.hpp"

namespace kez {

namespace {

const exprNode& constOperand(const Node& node, std::size_t i) {
    return static_cast<const exprNode&>(*node.arguments[i]);
}

// The cast is unchecked, so the arguments must be expressions. An empty list counts as constant,
// so the folds rely on the node having its operands.
bool constAllArguments(const Node& node) {
    for (const auto& argument : node.arguments)
        if (!static_cast<const exprNode&>(*argument).isConstant)
            return false;
    return true;
}

template <class Op>
void constFoldBinary(exprNode& node, Op op) {
    // A node with an unknown operand keeps its flag and value as they were.
    if (!constAllArguments(node))
        return;
    node.constantValue = op(constOperand(node, 0).constantValue, constOperand(node, 1).constantValue);
    node.isConstant = true;
}

template <class Op>
void constFoldUnary(exprNode& node, Op op) {
    if (!constAllArguments(node))
        return;
    node.constantValue = op(constOperand(node, 0).constantValue);
    node.isConstant = true;
}

template <class Step>
void constFoldRunning(exprNode& node, Step step) {
    if (!constAllArguments(node))
        return;
    // Folds from the left, step(step(a, b), c); a single argument is its own result.
    double running = constOperand(node, 0).constantValue;
    for (std::size_t i = 1; i < node.arguments.size(); ++i)
        running = step(running, constOperand(node, i).constantValue);
    node.constantValue = running;
    node.isConstant = true;
}

} // namespace

// Each variable starts known as 0.0, so a read before any assignment folds to zero.
ConstProcessor::ConstProcessor(std::size_t variableCount)
    : constVars(variableCount, 1), constValues(variableCount, 0.0) {}

// A script folded before its variables were numbered still folds safely.
std::size_t ConstProcessor::slot(std::uint64_t index) {
    if (index >= constVars.size()) {
        constVars.resize(index + 1, 1);
        constValues.resize(index + 1, 0.0);
    }
    return static_cast<std::size_t>(index);
}

void ConstProcessor::processStatement(Node& statement) { statement.accept(*this); }

void ConstProcessor::expression(Node& root) { acceptPostOrder(root, *this); }

void ConstProcessor::statements(Node& node, std::size_t from) {
    for (std::size_t i = from; i < node.arguments.size(); ++i)
        node.arguments[i]->accept(*this);
}

void ConstProcessor::visit(NodeAssign& node) {
    // The right side is walked before the target changes: with x known as 2, x = x + 1 folds to 3
    // and then stores 3.
    expression(*node.arguments[1]);
    const auto& value = constOperand(node, 1);
    const std::uint64_t target = slot(static_cast<const NodeVar&>(*node.arguments[0]).index);
    // Inside an IF the assignment may not happen, so even a constant value makes the target
    // unknown until a later constant assignment outside an IF.
    if (!inIf && value.isConstant) {
        constVars[target] = 1;
        constValues[target] = value.constantValue;
    } else {
        constVars[target] = 0;
    }
}

void ConstProcessor::visit(NodePays& node) {
    // Cleared before the amount is walked, so an amount that reads the target is not folded from
    // its old value.
    constVars[slot(static_cast<const NodeVar&>(*node.arguments[0]).index)] = 0;
    expression(*node.arguments[1]);
}

void ConstProcessor::visit(NodeIf& node) {
    // Saved so that leaving a nested IF does not end the outer one for the statements after it.
    const bool outer = inIf;
    inIf = true;
    expression(*node.arguments[0]);
    // Both branches use the same table in turn, so a variable assigned in the first is unknown in
    // the second.
    statements(node, 1);
    inIf = outer;
}

void ConstProcessor::visit(NodeCollect& node) { statements(node, 0); }

// The visits below run with their operands already visited (acceptPostOrder).
void ConstProcessor::visit(NodeVar& node) {
    // Grows the tables if needed, as the direct reads below require the index in range.
    slot(node.index);
    node.isConstant = constVars[node.index] != 0;
    if (node.isConstant)
        node.constantValue = constValues[node.index];
}
void ConstProcessor::visit(NodeAdd& node) { constFoldBinary(node, script_ops::add); }
void ConstProcessor::visit(NodeSub& node) { constFoldBinary(node, script_ops::subtract); }
void ConstProcessor::visit(NodeMult& node) { constFoldBinary(node, script_ops::multiply); }
void ConstProcessor::visit(NodeDiv& node) { constFoldBinary(node, script_ops::divide); }
void ConstProcessor::visit(NodePow& node) { constFoldBinary(node, script_ops::power); }
void ConstProcessor::visit(NodeLog& node) { constFoldUnary(node, script_ops::log); }
void ConstProcessor::visit(NodeSqrt& node) { constFoldUnary(node, script_ops::sqrt); }
void ConstProcessor::visit(NodeUminus& node) { constFoldUnary(node, script_ops::negate); }
void ConstProcessor::visit(NodeUplus& node) {
    constFoldUnary(node, [](double x) { return x; });
}
void ConstProcessor::visit(NodeMax& node) { constFoldRunning(node, script_ops::maxStep); }
void ConstProcessor::visit(NodeMin& node) { constFoldRunning(node, script_ops::minStep); }
void ConstProcessor::visit(NodeSmooth& node) {
    if (!constAllArguments(node))
        return;
    node.constantValue = script_ops::smooth(constOperand(node, 0).constantValue,
                                            constOperand(node, 1).constantValue,
                                            constOperand(node, 2).constantValue,
                                            constOperand(node, 3).constantValue);
    node.isConstant = true;
}
// A spot or constant node keeps the flag it came with.
void ConstProcessor::visit(NodeSpot&) {}
void ConstProcessor::visit(NodeConst&) {}
// The condition nodes from here on get no value; any operands were already marked by the
// post-order walk.
void ConstProcessor::visit(NodeAnd&) {}
void ConstProcessor::visit(NodeOr&) {}
void ConstProcessor::visit(NodeNot&) {}
void ConstProcessor::visit(NodeTrue&) {}
void ConstProcessor::visit(NodeFalse&) {}
void ConstProcessor::visit(NodeEqual&) {}
void ConstProcessor::visit(NodeSup&) {}
void ConstProcessor::visit(NodeSupEqual&) {}

} // namespace kez
