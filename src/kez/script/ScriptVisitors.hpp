#pragma once

#include "kez/script/ScriptNodes.hpp"

namespace kez {

// Visitors that treat most kinds alike override visitDefault and the few kinds they care about.
class DefaultNodeVisitor : public NodeVisitor {
public:
#define KEZ_SCRIPT_VISIT(K) void visit(K& node) override { visitDefault(node); }
    KEZ_SCRIPT_NODE_KINDS(KEZ_SCRIPT_VISIT)
#undef KEZ_SCRIPT_VISIT
protected:
    virtual void visitDefault(Node& node) = 0;
};

class DefaultConstNodeVisitor : public ConstNodeVisitor {
public:
#define KEZ_SCRIPT_VISIT(K) void visit(const K& node) override { visitDefault(node); }
    KEZ_SCRIPT_NODE_KINDS(KEZ_SCRIPT_VISIT)
#undef KEZ_SCRIPT_VISIT
protected:
    virtual void visitDefault(const Node& node) = 0;
};

} // namespace kez
