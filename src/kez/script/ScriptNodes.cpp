#include "kez/script/ScriptNodes.hpp"

#include <utility>

namespace kez {

Node::~Node() {
    // The subtree is flattened into this node's own list: a child's arguments move up before the
    // child goes, so every node is destroyed without arguments and nothing recurses or allocates
    // beyond the list's growth.
    while (!arguments.empty()) {
        NodePtr child = std::move(arguments.back());
        arguments.pop_back();
        if (child && !child->arguments.empty()) {
            for (auto& grandchild : child->arguments)
                arguments.push_back(std::move(grandchild));
            child->arguments.clear();
        }
    }
}

namespace {
template <class N, class V>
void scriptPostOrderWalk(N& root, V& visitor) {
    struct Frame {
        N* node;
        std::size_t next;
    };
    std::vector<Frame> frames;
    frames.push_back({&root, 0});
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next < top.node->arguments.size()) {
            N* child = top.node->arguments[top.next++].get();
            frames.push_back({child, 0});
        } else {
            N* node = top.node;
            frames.pop_back();
            node->accept(visitor);
        }
    }
}
} // namespace

void acceptPostOrder(Node& root, NodeVisitor& visitor) { scriptPostOrderWalk(root, visitor); }
void acceptPostOrder(const Node& root, ConstNodeVisitor& visitor) {
    scriptPostOrderWalk(root, visitor);
}

} // namespace kez
