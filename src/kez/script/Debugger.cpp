/*
 * Turns a script tree into indented text by way of the visitor. Each visit only chooses a label
 * and passes it to debugNode, which does the walking and the layout. The first visit starts the
 * walk; the visits it makes to nodes below come back to debugNode, which then just stores the
 * label. Finished texts wait on a stack until the parent, or the outside caller, takes them.
 */
#include "kez/script/Debugger.hpp"

#include <cstdio>

namespace kez {

namespace {

std::string debuggerFixed(double value) {
    // The largest double prints with 309 digits before the point under %f, so with sign, point,
    // six decimals and terminator it still fits.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// A discrete comparison shows its two bounds and any other its epsilon, since isDiscrete decides
// which of them applies.
std::string debuggerComparison(const char* name, const compNode& node) {
    std::string label(name);
    if (node.isDiscrete)
        label += "[DISCRETE,BOUNDS=" + debuggerFixed(node.leftBound) + "," +
                 debuggerFixed(node.rightBound) + "]";
    else
        label += "[CONT,EPS=" + debuggerFixed(node.epsilon) + "]";
    return label;
}

} // namespace

void Debugger::visit(const NodeAdd& node) { debugNode(node, "ADD"); }
void Debugger::visit(const NodeSub& node) { debugNode(node, "SUBTRACT"); }
void Debugger::visit(const NodeMult& node) { debugNode(node, "MULT"); }
void Debugger::visit(const NodeDiv& node) { debugNode(node, "DIV"); }
void Debugger::visit(const NodePow& node) { debugNode(node, "POW"); }
void Debugger::visit(const NodeLog& node) { debugNode(node, "LOG"); }
void Debugger::visit(const NodeSqrt& node) { debugNode(node, "SQRT"); }
void Debugger::visit(const NodeMax& node) { debugNode(node, "MAX"); }
void Debugger::visit(const NodeMin& node) { debugNode(node, "MIN"); }
void Debugger::visit(const NodeSmooth& node) { debugNode(node, "SMOOTH"); }
void Debugger::visit(const NodeSpot& node) { debugNode(node, "SPOT"); }
void Debugger::visit(const NodeUminus& node) { debugNode(node, "UMINUS"); }
void Debugger::visit(const NodeUplus& node) { debugNode(node, "UPLUS"); }
void Debugger::visit(const NodeConst& node) {
    debugNode(node, "CONST[" + debuggerFixed(node.constantValue) + "]");
}
void Debugger::visit(const NodeVar& node) {
    debugNode(node, "VAR[" + node.name + "," + std::to_string(node.index) + "]");
}
void Debugger::visit(const NodeAnd& node) { debugNode(node, "AND"); }
void Debugger::visit(const NodeOr& node) { debugNode(node, "OR"); }
void Debugger::visit(const NodeNot& node) { debugNode(node, "NOT"); }
void Debugger::visit(const NodeTrue& node) { debugNode(node, "TRUE"); }
void Debugger::visit(const NodeFalse& node) { debugNode(node, "FALSE"); }
void Debugger::visit(const NodeEqual& node) { debugNode(node, debuggerComparison("EQUALZERO", node)); }
void Debugger::visit(const NodeSup& node) { debugNode(node, debuggerComparison("GTZERO", node)); }
void Debugger::visit(const NodeSupEqual& node) {
    debugNode(node, debuggerComparison("GTEQUALZERO", node));
}
void Debugger::visit(const NodeAssign& node) { debugNode(node, "ASSIGN"); }
void Debugger::visit(const NodePays& node) { debugNode(node, "PAYS"); }
void Debugger::visit(const NodeIf& node) {
    debugNode(node, "IF[FIRSTELSE=" + std::to_string(node.firstElse) + "]");
}
void Debugger::visit(const NodeCollect& node) { debugNode(node, "COLLECT"); }

void Debugger::debugNode(const Node& root, const std::string& rootLabel) {
    // Reached from the accept call in the loop below: the label is handed over in m_label and no
    // text is produced.
    if (m_walking) {
        m_label = rootLabel;
        return;
    }
    struct Open {
        const Node* node;
        std::string label;
        std::size_t remaining; // arguments still to render, taken from the last to the first
    };
    const std::string baseIndent = indent;
    std::vector<Open> open;
    open.push_back({&root, rootLabel, root.arguments.size()});
    m_walking = true;
    try {
        while (!open.empty()) {
            Open& top = open.back();
            if (top.remaining > 0) {
                // Children are rendered last to first, so the first argument's text ends on top of
                // the stack and the take calls below yield them in script order.
                const Node* child = top.node->arguments[--top.remaining].get();
                child->accept(*this);
                // This may move the vector's storage and leave top dangling, so the loop restarts
                // without touching top again.
                open.push_back({child, std::move(m_label), child->arguments.size()});
                continue;
            }
            const std::size_t depth = open.size() - 1;
            // The indent is rebuilt from the depth for every node, because the children closed
            // before it have set it to their own.
            indent = baseIndent;
            indent.append(depth, '\t');
            const Node& node = *top.node;
            std::string text = indent + top.label;
            const std::size_t count = node.arguments.size();
            if (count > 0) {
                text += "(\n";
                // With three arguments the takes give first, comma, middle, comma, last; a single
                // argument gets no comma.
                text += take();
                if (count >= 2) {
                    text += indent + ",\n";
                    for (std::size_t i = 1; i + 1 < count; ++i) {
                        text += take();
                        text += indent + ",\n";
                    }
                    text += take();
                }
                text += indent + ")";
            }
            text += "\n";
            texts.push_back(std::move(text));
            open.pop_back();
        }
    } catch (...) {
        // If the flag stayed set, the next visit would only store a label and leave no text to
        // take.
        m_walking = false;
        indent = baseIndent;
        throw;
    }
    m_walking = false;
    indent = baseIndent;
}

// The stack must not be empty, which holds after a completed visit from outside.
std::string Debugger::take() {
    std::string text = std::move(texts.back());
    texts.pop_back();
    return text;
}

std::string debugText(const Node& node) {
    Debugger debugger;
    node.accept(debugger);
    return debugger.take();
}

} // namespace kez
