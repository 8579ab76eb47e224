/*
 * Executes statement trees along one path, with exact conditions that yield flags or smoothed ones
 * that yield weights. Statements recurse through accept, while the expressions inside them go
 * through walk, a loop over explicit frames that leaves its result on a value, flag or weight
 * stack for the statement to pop. startPath has to come before the first statement, and the
 * current event decides which record spot and discount are read from. The fuzzy evaluator shares
 * the walk, the arithmetic and the assignments, and replaces the conditions and IF.
 */
#include "kez/script/Evaluator.hpp"

#include "kez/script/ScriptOps.hpp"

#include <algorithm>
#include <utility>

namespace kez {

template <class T>
Evaluator<T>::Evaluator(std::size_t variableCount) : Evaluator(variableCount, true) {}

// With shortCircuit false, walk evaluates both sides of AND and OR and then visits the node. The
// fuzzy evaluator depends on this: its conditions push weights and leave the flag stack empty, so
// the early test of the top flag would have nothing to read.
template <class T>
Evaluator<T>::Evaluator(std::size_t variableCount, bool shortCircuit)
    : m_variables(variableCount, T(0)), m_values(), m_flags(), m_shortCircuit(shortCircuit) {
    m_frames.reserve(kScriptStackSize);
}

// Needed before each path, since PAYS adds to what a variable already holds and amounts of the
// previous path would carry over. The scenario must stay alive until the last statement of the
// path has run.
template <class T>
void Evaluator<T>::startPath(const std::vector<EventState>& scenario) {
    m_scenario = &scenario;
    std::fill(m_variables.begin(), m_variables.end(), T(0));
    m_valueTop = -1;
    m_flagTop = -1;
    m_event = 0;
}

// A leaf is visited at once and costs no frame. A node with arguments only gets its frame here;
// the loop in walk does the rest.
template <class T>
void Evaluator<T>::descend(const Node& child) {
    if (child.arguments.empty())
        child.accept(*this);
    else
        m_frames.push_back({&child, 0, T(0), T(0)});
}

// Every visit below that the walk reaches combines what the visits of the node's arguments left on
// the stacks. A frame is changed before descend, which may move the frames.
template <class T>
void Evaluator<T>::walk(const Node& root) {
    // Only frames above base are worked off. A root without arguments adds none, so the loop is
    // skipped and its result is already on the stack.
    const std::size_t base = m_frames.size();
    descend(root);
    while (m_frames.size() > base) {
        Frame& f = m_frames.back();
        const Node& node = *f.node;
        const std::vector<NodePtr>& args = node.arguments;
        switch (node.order) {
        case ArgumentOrder::Running:
            // A left fold: MAX of three arguments combines after the second and again after the
            // third, so this node keeps one running result however many arguments it has.
            if (f.next >= 2)
                node.accept(*this);
            if (f.next < args.size())
                descend(*args[f.next++]);
            else
                m_frames.pop_back();
            break;
        case ArgumentOrder::Smooth:
            if (f.next == 0) { // x, then the width
                f.next = 1;
                descend(*args[0]);
            } else if (f.next == 1) {
                f.next = 2;
                descend(*args[3]);
            } else if (f.next == 2) {
                const T h = popValue() * 0.5;
                const T x = popValue();
                // Only Blend needs both remaining arguments. In the other cases the one that is
                // evaluated leaves its value on the stack as the result, and step 5 merely drops
                // the frame.
                switch (script_ops::smoothCase(x, h)) {
                case script_ops::SmoothCase::Below:
                    f.next = 5;
                    descend(*args[2]);
                    break;
                case script_ops::SmoothCase::Above:
                    f.next = 5;
                    descend(*args[1]);
                    break;
                case script_ops::SmoothCase::Blend:
                    f.x = x;
                    f.halfWidth = h;
                    f.next = 3;
                    descend(*args[1]);
                    break;
                }
            } else if (f.next == 3) {
                f.next = 4;
                descend(*args[2]);
            } else if (f.next == 4) {
                const T below = popValue();
                const T above = popValue();
                // Copied out first, because f refers to the frame that pop_back destroys.
                const T x = f.x;
                const T h = f.halfWidth;
                m_frames.pop_back();
                pushValue(script_ops::smoothBlend(x, h, above, below));
            } else {
                m_frames.pop_back();
            }
            break;
        case ArgumentOrder::And:
        case ArgumentOrder::Or:
            // AND goes on to its right side only if the left flag is true, OR only if it is false.
            // For OR with a true left side, true != true fails, so the frame is dropped and the
            // left flag stays as the result.
            if (m_shortCircuit) {
                if (f.next == 0) {
                    f.next = 1;
                    descend(*args[0]);
                } else if (f.next == 1 && m_flags[m_flagTop] != (node.order == ArgumentOrder::Or)) {
                    // The left side does not decide: the right side's flag is the result.
                    popFlag();
                    f.next = 2;
                    descend(*args[1]);
                } else {
                    m_frames.pop_back();
                }
                break;
            }
            [[fallthrough]];
        case ArgumentOrder::InOrder:
            if (f.next < args.size()) {
                descend(*args[f.next++]);
            } else {
                // The frame can go before the visit, because node refers to the script tree and
                // not to the frame.
                m_frames.pop_back();
                node.accept(*this);
            }
            break;
        }
    }
}

template <class T>
void Evaluator<T>::statements(const Node& node, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        node.arguments[i]->accept(*this);
}

namespace {
// Argument 0 of an assignment or payment must be a variable node, as the cast is unchecked. It is
// not walked; only its index is used.
std::uint64_t evaluatorTarget(const Node& statement) {
    return static_cast<const NodeVar&>(*statement.arguments[0]).index;
}
} // namespace

template <class T>
void Evaluator<T>::visit(const NodeConst& node) { pushValue(node.constantValue); }
template <class T>
void Evaluator<T>::visit(const NodeVar& node) { pushValue(m_variables[node.index]); }
template <class T>
void Evaluator<T>::visit(const NodeSpot&) { pushValue(state().spot); }

template <class T>
void Evaluator<T>::visit(const NodeAdd&) {
    const T r = popValue();
    topValue() = script_ops::add(topValue(), r);
}
// Operands are pushed left to right, so the right one is popped first and the left one is
// overwritten with the result. Division and power rely on the same order.
template <class T>
void Evaluator<T>::visit(const NodeSub&) {
    const T r = popValue();
    topValue() = script_ops::subtract(topValue(), r);
}
template <class T>
void Evaluator<T>::visit(const NodeMult&) {
    const T r = popValue();
    topValue() = script_ops::multiply(topValue(), r);
}
template <class T>
void Evaluator<T>::visit(const NodeDiv&) {
    const T r = popValue();
    topValue() = script_ops::divide(topValue(), r);
}
template <class T>
void Evaluator<T>::visit(const NodePow&) {
    const T r = popValue();
    topValue() = script_ops::power(topValue(), r);
}
// The walk calls these once per argument after the first.
template <class T>
void Evaluator<T>::visit(const NodeMax&) {
    const T next = popValue();
    topValue() = script_ops::maxStep(topValue(), next);
}
template <class T>
void Evaluator<T>::visit(const NodeMin&) {
    const T next = popValue();
    topValue() = script_ops::minStep(topValue(), next);
}
template <class T>
void Evaluator<T>::visit(const NodeLog&) { topValue() = script_ops::log(topValue()); }
template <class T>
void Evaluator<T>::visit(const NodeSqrt&) { topValue() = script_ops::sqrt(topValue()); }
template <class T>
void Evaluator<T>::visit(const NodeUminus&) { topValue() = script_ops::negate(topValue()); }
template <class T>
void Evaluator<T>::visit(const NodeUplus&) {}
// The walk evaluates SMOOTH itself, since only some of its arguments are needed.
template <class T>
void Evaluator<T>::visit(const NodeSmooth&) {}

template <class T>
void Evaluator<T>::visit(const NodeTrue&) { pushFlag(true); }
template <class T>
void Evaluator<T>::visit(const NodeFalse&) { pushFlag(false); }
// A comparison has a single operand, which is tested against zero.
template <class T>
void Evaluator<T>::visit(const NodeEqual&) { pushFlag(popValue() == T(0)); }
template <class T>
void Evaluator<T>::visit(const NodeSup&) { pushFlag(popValue() > T(0)); }
template <class T>
void Evaluator<T>::visit(const NodeSupEqual&) { pushFlag(popValue() >= T(0)); }
// Reached only when both sides were evaluated (the walk decides AND and OR itself otherwise).
template <class T>
void Evaluator<T>::visit(const NodeAnd&) {
    const bool right = popFlag();
    m_flags[m_flagTop] = m_flags[m_flagTop] && right;
}
template <class T>
void Evaluator<T>::visit(const NodeOr&) {
    const bool right = popFlag();
    m_flags[m_flagTop] = m_flags[m_flagTop] || right;
}
template <class T>
void Evaluator<T>::visit(const NodeNot&) { m_flags[m_flagTop] = !m_flags[m_flagTop]; }

template <class T>
void Evaluator<T>::visit(const NodeAssign& node) {
    walk(*node.arguments[1]);
    m_variables[evaluatorTarget(node)] = popValue();
}
// Adds to the variable instead of replacing it: 100 paid at a discount of 0.95 raises the target
// by 95.
template <class T>
void Evaluator<T>::visit(const NodePays& node) {
    walk(*node.arguments[1]);
    T& target = m_variables[evaluatorTarget(node)];
    target += popValue() * state().discount;
}
// The flag is popped before a branch runs, so nested IFs do not pile up flags. Without ELSE, split
// equals the argument count and a false condition runs nothing.
template <class T>
void Evaluator<T>::visit(const NodeIf& node) {
    walk(*node.arguments[0]);
    const std::size_t split = elseStart(node);
    if (popFlag())
        statements(node, 1, split);
    else
        statements(node, split, node.arguments.size());
}
template <class T>
void Evaluator<T>::visit(const NodeCollect& node) { statements(node, 0, node.arguments.size()); }

// Each nesting level has its own full-length buffers, indexed by variable number, so an inner
// blend does not overwrite what an outer one has saved.
template <class T>
FuzzyEvaluator<T>::FuzzyEvaluator(std::size_t variableCount, std::size_t maxNesting, double defaultEpsilon)
    : Evaluator<T>(variableCount, false), m_defaultEpsilon(defaultEpsilon), m_weights(),
      m_saved(maxNesting, std::vector<T>(variableCount, T(0))),
      m_branch(maxNesting, std::vector<T>(variableCount, T(0))) {}

template <class T>
void FuzzyEvaluator<T>::visit(const NodeTrue&) { pushWeight(T(1)); }
template <class T>
void FuzzyEvaluator<T>::visit(const NodeFalse&) { pushWeight(T(0)); }

// The weight is a tent: 1 at zero, falling linearly to 0 at either end. With discrete bounds -1
// and 2, x = 1 gives 1 - 1/2 = 0.5; with a continuous width of 0.2, h is 0.1 and x = 0.05 also
// gives 0.5.
template <class T>
void FuzzyEvaluator<T>::visit(const NodeEqual& node) {
    const T x = this->popValue();
    if (node.isDiscrete) {
        if (x < node.leftBound || x > node.rightBound)
            pushWeight(T(0));
        else
            pushWeight(x < T(0) ? T(1) - x / node.leftBound : T(1) - x / node.rightBound);
        return;
    }
    const T h = width(node) * 0.5;
    if (x < -h || x > h)
        pushWeight(T(0));
    else
        pushWeight((h - (x < T(0) ? -x : x)) / h);
}

// The smoothed form of > and >=, which it does not tell apart.
template <class T>
void FuzzyEvaluator<T>::above(const compNode& node) {
    const T x = this->popValue();
    // Discrete operands ramp between the node's own bounds: with bounds 0 and 1, x = 0.25 weighs
    // 0.25.
    if (node.isDiscrete) {
        if (x < node.leftBound)
            pushWeight(T(0));
        else if (x > node.rightBound)
            pushWeight(T(1));
        else
            pushWeight((x - node.leftBound) / (node.rightBound - node.leftBound));
        return;
    }
    // Continuous operands ramp across a band centred on zero: for w = 0.2, x = 0 weighs 0.5 and x
    // = 0.05 weighs 0.75.
    const T w = width(node);
    const T h = w * 0.5;
    if (x < -h)
        pushWeight(T(0));
    else if (x > h)
        pushWeight(T(1));
    else
        pushWeight((h + x) / w);
}
template <class T>
void FuzzyEvaluator<T>::visit(const NodeSup& node) { above(node); }
template <class T>
void FuzzyEvaluator<T>::visit(const NodeSupEqual& node) { above(node); }

template <class T>
void FuzzyEvaluator<T>::visit(const NodeAnd&) {
    const T b = popWeight();
    T& a = m_weights[m_weightTop];
    a = a * b;
}
// Keeps the result in [0, 1], which a plain sum would not: 0.5 and 0.4 give 0.9 - 0.2 = 0.7.
template <class T>
void FuzzyEvaluator<T>::visit(const NodeOr&) {
    const T b = popWeight();
    T& a = m_weights[m_weightTop];
    a = a + b - a * b;
}
template <class T>
void FuzzyEvaluator<T>::visit(const NodeNot&) {
    T& w = m_weights[m_weightTop];
    w = T(1) - w;
}

template <class T>
void FuzzyEvaluator<T>::visit(const NodeIf& node) {
    ++m_depth;
    this->walk(*node.arguments[0]);
    const T c = popWeight();
    const std::size_t split = this->elseStart(node);
    const std::size_t end = node.arguments.size();
    // A weight within about 1e-12 of 1 or 0 counts as certain, so one branch runs directly and
    // nothing is saved or blended.
    if (c > T(0.999999999999)) {
        this->statements(node, 1, split);
    } else if (c < T(1e-12)) {
        this->statements(node, split, end);
    } else {
        const std::size_t level = m_depth - 1;
        if (level >= m_saved.size()) { // deeper than the nesting given at construction
            m_saved.resize(level + 1, std::vector<T>(this->m_variables.size(), T(0)));
            m_branch.resize(level + 1, std::vector<T>(this->m_variables.size(), T(0)));
        }
        std::vector<T>& saved = m_saved[level];
        std::vector<T>& branch = m_branch[level];
        std::vector<T>& variables = this->m_variables;
        // Relies on assignedVariables naming every variable either branch changes, nested IFs
        // included; one left out would carry its THEN value into the ELSE branch.
        for (const std::uint64_t v : node.assignedVariables)
            saved[v] = variables[v];
        this->statements(node, 1, split);
        // Keeps the THEN results and restores the starting values, so that ELSE begins from the
        // same state as THEN did.
        for (const std::uint64_t v : node.assignedVariables) {
            branch[v] = variables[v];
            variables[v] = saved[v];
        }
        this->statements(node, split, end);
        // With c = 0.25, a variable at 10 that THEN pays 100 into ends at 0.25 * 110 + 0.75 * 10 =
        // 35. Without ELSE the second term is simply the starting value.
        for (const std::uint64_t v : node.assignedVariables)
            variables[v] = c * branch[v] + (T(1) - c) * variables[v];
    }
    --m_depth;
}

// Depth is counted from the statement node and through IF branches, so it is an upper bound on the
// frames a walk needs: assigning a + b counts 3, while its walk holds one frame.
std::size_t scriptExpressionDepth(const std::vector<StatementList>& events) {
    std::size_t deepest = 0;
    std::vector<std::pair<const Node*, std::size_t>> pending;
    for (const auto& statements : events) {
        for (const auto& statement : statements) {
            pending.emplace_back(statement.get(), 1);
            while (!pending.empty()) {
                // Copied, not referenced, because the entry is popped and the vector may
                // reallocate as arguments are added.
                const auto [node, depth] = pending.back();
                pending.pop_back();
                deepest = std::max(deepest, depth);
                for (const auto& argument : node->arguments)
                    pending.emplace_back(argument.get(), depth + 1);
            }
        }
    }
    return deepest;
}

// The template bodies live in this source file, so only the types instantiated here can be linked
// elsewhere.
template class Evaluator<double>;
template class FuzzyEvaluator<double>;

} // namespace kez
