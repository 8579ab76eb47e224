#pragma once

#include "kez/script/ScriptNodes.hpp"

#include <cstddef>
#include <vector>

namespace kez {

// What evaluating one statement takes, by the tree evaluators and by the compiled form,
// whichever needs more: value-stack entries, condition (or weight) stack entries, and IF levels
// (blended IFs of the fuzzy evaluator, frames of the compiled interpreter).
struct StatementNeeds {
    std::size_t values = 0;
    std::size_t flags = 0;
    std::size_t ifLevels = 0;
};

class EvaluationNeeds : public ConstNodeVisitor {
public:
#define KEZ_SCRIPT_VISIT(K) void visit(const K& node) override;
    KEZ_SCRIPT_NODE_KINDS(KEZ_SCRIPT_VISIT)
#undef KEZ_SCRIPT_VISIT

    StatementNeeds statement(const Node& statement);

private:
    struct Entry {
        std::size_t values;
        std::size_t flags;
    };
    struct Block {
        StatementNeeds needs;
        std::size_t elseFrames = 0; // nested IFs with ELSE, each a frame of the compiled form
    };
    Entry subtree(const Node& root);
    void push(std::size_t values, std::size_t flags) { m_stack.push_back({values, flags}); }
    Entry pop();
    void binary();
    void running(std::size_t count);
    void target(const Node& statement);

    std::vector<Entry> m_stack;
    Block m_block;
};

// Throws script_error when a statement of the script needs more than the evaluators hold.
void checkEvaluationNeeds(const std::vector<StatementList>& events);

} // namespace kez
