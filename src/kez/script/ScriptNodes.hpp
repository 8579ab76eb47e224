#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kez {

// The syntax tree of a payoff script. Every pass reaches the nodes through one of two visitor
// interfaces: NodeVisitor for the passes that fill in or replace nodes, ConstNodeVisitor for those
// that only read (the Debugger and the evaluators), so that a reading pass cannot change a tree
// that other threads evaluate at the same time.

#define KEZ_SCRIPT_NODE_KINDS(X)                                                                     \
    X(NodeAdd) X(NodeSub) X(NodeMult) X(NodeDiv) X(NodePow) X(NodeLog) X(NodeSqrt) X(NodeMax)        \
    X(NodeMin) X(NodeSmooth) X(NodeSpot) X(NodeUminus) X(NodeUplus) X(NodeConst) X(NodeVar)          \
    X(NodeAnd) X(NodeOr) X(NodeNot) X(NodeTrue) X(NodeFalse) X(NodeEqual) X(NodeSup)                 \
    X(NodeSupEqual) X(NodeAssign) X(NodePays) X(NodeIf) X(NodeCollect)

#define KEZ_SCRIPT_DECLARE_KIND(K) struct K;
KEZ_SCRIPT_NODE_KINDS(KEZ_SCRIPT_DECLARE_KIND)
#undef KEZ_SCRIPT_DECLARE_KIND

class NodeVisitor {
public:
    virtual ~NodeVisitor() = default;
#define KEZ_SCRIPT_VISIT(K) virtual void visit(K& node) = 0;
    KEZ_SCRIPT_NODE_KINDS(KEZ_SCRIPT_VISIT)
#undef KEZ_SCRIPT_VISIT
};

class ConstNodeVisitor {
public:
    virtual ~ConstNodeVisitor() = default;
#define KEZ_SCRIPT_VISIT(K) virtual void visit(const K& node) = 0;
    KEZ_SCRIPT_NODE_KINDS(KEZ_SCRIPT_VISIT)
#undef KEZ_SCRIPT_VISIT
};

struct Node;
using NodePtr = std::unique_ptr<Node>;
// The statements of one event, in text order.
using StatementList = std::vector<NodePtr>;

// How the tree evaluators walk a node's arguments: in order; MAX and MIN folding each argument into
// the running result as it comes (so that a hundred arguments never stand on the stack at once);
// SMOOTH only those its first argument asks for; AND and OR (exact evaluation) the right side only
// when the left does not decide. Held in the node so that the walk picks its course without a
// virtual call.
enum class ArgumentOrder : std::uint8_t { InOrder, Running, Smooth, And, Or };

struct Node {
    std::vector<NodePtr> arguments;
    ArgumentOrder order = ArgumentOrder::InOrder;

    virtual void accept(NodeVisitor& visitor) = 0;
    // Destroys the subtree with a loop rather than by recursion: a chain of binary operators
    // ("1 + 1 + ... + 1") is as deep as the text is long.
    virtual ~Node();
    virtual void accept(ConstNodeVisitor& visitor) const = 0;
};

struct exprNode : Node {
    bool isConstant = false;
    double constantValue = 0.0;
};

struct boolNode : Node {
    bool knownTrue = false;
    bool knownFalse = false;
};

struct compNode : boolNode {
    bool isDiscrete = false;
    double epsilon = -1.0;
    double leftBound = 0.0;
    double rightBound = 0.0;
};

struct actNode : Node {};

template <class Family, class Kind>
struct Visitable : Family {
    void accept(NodeVisitor& visitor) override { visitor.visit(static_cast<Kind&>(*this)); }
    void accept(ConstNodeVisitor& visitor) const override {
        visitor.visit(static_cast<const Kind&>(*this));
    }
};

struct NodeAdd final : Visitable<exprNode, NodeAdd> {};
struct NodeSub final : Visitable<exprNode, NodeSub> {};
struct NodeMult final : Visitable<exprNode, NodeMult> {};
struct NodeDiv final : Visitable<exprNode, NodeDiv> {};
struct NodePow final : Visitable<exprNode, NodePow> {};
struct NodeLog final : Visitable<exprNode, NodeLog> {};
struct NodeSqrt final : Visitable<exprNode, NodeSqrt> {};
struct NodeMax final : Visitable<exprNode, NodeMax> {
    NodeMax() { order = ArgumentOrder::Running; }
};
struct NodeMin final : Visitable<exprNode, NodeMin> {
    NodeMin() { order = ArgumentOrder::Running; }
};
struct NodeSmooth final : Visitable<exprNode, NodeSmooth> {
    NodeSmooth() { order = ArgumentOrder::Smooth; }
};
struct NodeSpot final : Visitable<exprNode, NodeSpot> {};
struct NodeUminus final : Visitable<exprNode, NodeUminus> {};
struct NodeUplus final : Visitable<exprNode, NodeUplus> {};
struct NodeConst final : Visitable<exprNode, NodeConst> {
    NodeConst() { isConstant = true; }
};
struct NodeVar final : Visitable<exprNode, NodeVar> {
    std::string name;
    std::uint64_t index = 0;
};

struct NodeAnd final : Visitable<boolNode, NodeAnd> {
    NodeAnd() { order = ArgumentOrder::And; }
};
struct NodeOr final : Visitable<boolNode, NodeOr> {
    NodeOr() { order = ArgumentOrder::Or; }
};
struct NodeNot final : Visitable<boolNode, NodeNot> {};
struct NodeTrue final : Visitable<boolNode, NodeTrue> {
    NodeTrue() { knownTrue = true; }
};
struct NodeFalse final : Visitable<boolNode, NodeFalse> {
    NodeFalse() { knownFalse = true; }
};

struct NodeEqual final : Visitable<compNode, NodeEqual> {};
struct NodeSup final : Visitable<compNode, NodeSup> {};
struct NodeSupEqual final : Visitable<compNode, NodeSupEqual> {};

struct NodeAssign final : Visitable<actNode, NodeAssign> {};
struct NodePays final : Visitable<actNode, NodePays> {};
struct NodeIf final : Visitable<actNode, NodeIf> {
    std::int32_t firstElse = -1;
    std::vector<std::uint64_t> assignedVariables;
    bool knownTrue = false;
    bool knownFalse = false;
};
struct NodeCollect final : Visitable<actNode, NodeCollect> {};

// The parser's error: a syntax error, with the message that names what is wrong.
class script_error : public std::runtime_error {
public:
    explicit script_error(const std::string& message) : std::runtime_error(message) {}
};

template <class Kind>
std::unique_ptr<Kind> newNode() {
    return std::make_unique<Kind>();
}

template <class Kind>
std::unique_ptr<Kind> newBinaryNode(NodePtr left, NodePtr right) {
    auto node = std::make_unique<Kind>();
    node->arguments.reserve(2);
    node->arguments.push_back(std::move(left));
    node->arguments.push_back(std::move(right));
    return node;
}

// Runs the visitor over an expression or condition subtree, children before their parent, with an
// explicit stack instead of recursion, so that the walk holds for operator chains of any length.
// The visitor's visits for these kinds combine what the children's visits left behind.
void acceptPostOrder(Node& root, NodeVisitor& visitor);
void acceptPostOrder(const Node& root, ConstNodeVisitor& visitor);

} // namespace kez
