#include "kez/script/ScriptNodes.hpp"

#include <utility>

namespace kez {

Node::~Node() {
    if (arguments.empty())
        return;
    // Children go before grandchildren and in list order; each node taken off the list has no
    // arguments left when it is destroyed, so no destructor recurses.
    std::vector<NodePtr> pending;
    pending.reserve(arguments.size());
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
        pending.push_back(std::move(*it));
    arguments.clear();
    while (!pending.empty()) {
        NodePtr node = std::move(pending.back());
        pending.pop_back();
        if (!node)
            continue;
        for (auto it = node->arguments.rbegin(); it != node->arguments.rend(); ++it)
            pending.push_back(std::move(*it));
        node->arguments.clear();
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
