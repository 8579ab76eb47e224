#pragma once

#include "kez/script/ScriptNodes.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace kez {

// Renders a tree as indented text, one label per node. Each visit of a node leaves its text on
// `texts`; a caller takes it with take().
class Debugger : public ConstNodeVisitor {
public:
    std::string indent;
    std::vector<std::string> texts;

#define KEZ_SCRIPT_VISIT(K) void visit(const K& node) override;
    KEZ_SCRIPT_NODE_KINDS(KEZ_SCRIPT_VISIT)
#undef KEZ_SCRIPT_VISIT

    void debugNode(const Node& node, const std::string& label);
    // Pops the text on top of the stack.
    std::string take();

private:
    // The walk keeps its own stack of open nodes (an operator chain is as deep as its text);
    // while it runs, a visit only hands back its label.
    bool m_walking = false;
    std::string m_label;
};

// The Debugger's text of one tree at an empty indent.
std::string debugText(const Node& node);

} // namespace kez
