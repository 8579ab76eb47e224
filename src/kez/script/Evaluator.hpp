#pragma once

#include "kez/script/EventState.hpp"
#include "kez/script/ScriptNodes.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kez {

// Entries of each evaluation stack; ScriptProduct::prepare refuses scripts that need more.
constexpr std::size_t kScriptStackSize = 64;

// Runs the statements of a prepared script on one path, exactly. One state per thread, reused for
// every path of that thread: the stacks are fixed arrays, and the frames of the expression walk are
// kept between paths, so that no path allocates.
template <class T>
class Evaluator : public ConstNodeVisitor {
public:
    explicit Evaluator(std::size_t variableCount);

    // Starts a path: every variable 0, empty stacks, the events read from scenario (kept by address).
    void startPath(const std::vector<EventState>& scenario);
    void setEvent(std::size_t event) { m_event = event; }
    void execute(const Node& statement) { statement.accept(*this); }

    const std::vector<T>& variables() const { return m_variables; }
    std::size_t variableCount() const { return m_variables.size(); }
    // Makes room for expression trees this deep, so that even the first path does not allocate.
    void reserveDepth(std::size_t depth) { m_frames.reserve(depth + 1); }

#define KEZ_SCRIPT_VISIT(K) void visit(const K& node) override;
    KEZ_SCRIPT_NODE_KINDS(KEZ_SCRIPT_VISIT)
#undef KEZ_SCRIPT_VISIT

protected:
    Evaluator(std::size_t variableCount, bool shortCircuit);

    // Evaluates an expression or condition without recursion: operator chains are as deep as the
    // text is long. Leaves one value (or flag, or weight) more on its stack.
    void walk(const Node& root);
    void statements(const Node& node, std::size_t from, std::size_t to);
    std::size_t elseStart(const NodeIf& node) const {
        return node.firstElse < 0 ? node.arguments.size() : static_cast<std::size_t>(node.firstElse);
    }

    T popValue() { return m_values[m_valueTop--]; }
    void pushValue(T value) { m_values[++m_valueTop] = value; }
    T& topValue() { return m_values[m_valueTop]; }
    bool popFlag() { return m_flags[m_flagTop--]; }
    void pushFlag(bool flag) { m_flags[++m_flagTop] = flag; }
    const EventState& state() const { return (*m_scenario)[m_event]; }

    std::vector<T> m_variables;
    T m_values[kScriptStackSize];
    std::int32_t m_valueTop = -1;
    bool m_flags[kScriptStackSize];
    std::int32_t m_flagTop = -1;
    const std::vector<EventState>* m_scenario = nullptr;
    std::size_t m_event = 0;

private:
    struct Frame {
        const Node* node;
        std::uint32_t next;
        T x;         // SMOOTH: its first argument, once the blend case is known
        T halfWidth; // SMOOTH: half its width
    };
    void descend(const Node& child);

    std::vector<Frame> m_frames;
    bool m_shortCircuit;
};

// Runs a prepared script with smoothed conditions: every condition is a weight in [0, 1], and an IF
// whose weight lies strictly between 0 and 1 runs both branches and blends what they assign.
template <class T>
class FuzzyEvaluator : public Evaluator<T> {
public:
    FuzzyEvaluator(std::size_t variableCount, std::size_t maxNesting, double defaultEpsilon);

    void visit(const NodeTrue& node) override;
    void visit(const NodeFalse& node) override;
    void visit(const NodeEqual& node) override;
    void visit(const NodeSup& node) override;
    void visit(const NodeSupEqual& node) override;
    void visit(const NodeAnd& node) override;
    void visit(const NodeOr& node) override;
    void visit(const NodeNot& node) override;
    void visit(const NodeIf& node) override;
    using Evaluator<T>::visit;

private:
    T popWeight() { return m_weights[m_weightTop--]; }
    void pushWeight(T weight) { m_weights[++m_weightTop] = weight; }
    double width(const compNode& node) const { return node.epsilon >= 0.0 ? node.epsilon : m_defaultEpsilon; }
    void above(const compNode& node);

    double m_defaultEpsilon;
    T m_weights[kScriptStackSize];
    std::int32_t m_weightTop = -1;
    std::vector<std::vector<T>> m_saved;
    std::vector<std::vector<T>> m_branch;
    std::size_t m_depth = 0;
};

// The deepest expression or condition tree among the statements (a leaf is 1 deep).
std::size_t scriptExpressionDepth(const std::vector<StatementList>& events);

extern template class Evaluator<double>;
extern template class FuzzyEvaluator<double>;

} // namespace kez
