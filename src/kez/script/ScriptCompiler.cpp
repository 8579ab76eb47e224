/*
 * Turns statement trees into a flat postfix stream in which operands come before the instruction
 * that uses them. The visit methods write no code: they queue items in m_plan, which perform()
 * moves onto the m_work stack and, once an item is popped, writes out as code words. Jumps forward
 * are written as 0 and filled in through m_patches when their target is reached. Code and
 * constants are appended to the caller's vectors, and the jump targets and pool indices written
 * into the code are positions in those vectors.
 */
#include "kez/script/ScriptCompiler.hpp"

#include "kez/script/ScriptInterpreter.hpp"

#include <cstddef>

namespace kez {

namespace {

namespace compile_op = script_code;

// The compiler expands a node into a plan (its operands' expansions and its own instructions, in
// order) and works the plans off a stack, so that nothing recurses.
class ScriptCompiler : public ConstNodeVisitor {
public:
    // Both vectors are held by reference, so they must outlive the compiler.
    ScriptCompiler(std::vector<std::int32_t>& code, std::vector<double>& constants)
        : m_code(code), m_constants(constants) {}

    // Compiles one statement to its end. m_work is empty before and after, and each patch an IF
    // opens is closed by its own plan, so a single compiler can take the statements one after
    // another.
    void statement(const Node& node) {
        m_work.push_back(Item{Kind::Expand, 0, &node, 0.0, 0});
        while (!m_work.empty()) {
            // The item is copied, not referenced, because perform() may push onto m_work and
            // reallocate it.
            const Item item = m_work.back();
            m_work.pop_back();
            perform(item);
        }
    }

    void visit(const NodeConst& node) override { constantCode(compile_op::Const, node.constantValue); }
    void visit(const NodeVar& node) override { variableCode(compile_op::Var, node.index); }
    void visit(const NodeSpot&) override { plain(compile_op::Spot); }
    // Addition commutes, so one constant form serves a constant on either side; subtraction,
    // division and power need a separate form for each side.
    void visit(const NodeAdd& node) override { binary(node, compile_op::Add, compile_op::AddConst, compile_op::AddConst); }
    void visit(const NodeSub& node) override { binary(node, compile_op::Sub, compile_op::SubConstRight, compile_op::SubConstLeft); }
    void visit(const NodeMult& node) override { binary(node, compile_op::Mult, compile_op::MultConst, compile_op::MultConst); }
    void visit(const NodeDiv& node) override { binary(node, compile_op::Div, compile_op::DivConstRight, compile_op::DivConstLeft); }
    void visit(const NodePow& node) override { binary(node, compile_op::Pow, compile_op::PowConstRight, compile_op::PowConstLeft); }
    void visit(const NodeMax& node) override { running(node, compile_op::Max, compile_op::MaxConst); }
    void visit(const NodeMin& node) override { running(node, compile_op::Min, compile_op::MinConst); }
    void visit(const NodeLog& node) override { operation(node, compile_op::Log); }
    void visit(const NodeSqrt& node) override { operation(node, compile_op::Sqrt); }
    void visit(const NodeUminus& node) override { operation(node, compile_op::Uminus); }
    void visit(const NodeSmooth& node) override { operation(node, compile_op::Smooth); }
    // A unary plus adds no instruction; its operand's code stands for it.
    void visit(const NodeUplus& node) override { expand(*node.arguments[0]); }

    void visit(const NodeTrue&) override { plain(compile_op::True); }
    void visit(const NodeFalse&) override { plain(compile_op::False); }
    // A constant difference decides the comparison here; ">=" treats anything above -1e-12 as
    // nonnegative, as the device code always has.
    void visit(const NodeEqual& node) override {
        comparison(node, compile_op::Equal, [](double x) { return x == 0.0; });
    }
    void visit(const NodeSup& node) override {
        comparison(node, compile_op::Sup, [](double x) { return x > 0.0; });
    }
    void visit(const NodeSupEqual& node) override {
        comparison(node, compile_op::SupEqual, [](double x) { return x > -1e-12; });
    }
    void visit(const NodeAnd& node) override { operation(node, compile_op::And); }
    void visit(const NodeOr& node) override { operation(node, compile_op::Or); }
    void visit(const NodeNot& node) override { operation(node, compile_op::Not); }

    void visit(const NodeAssign& node) override { target(node, compile_op::Assign, compile_op::AssignConst); }
    void visit(const NodePays& node) override { target(node, compile_op::Pays, compile_op::PaysConst); }
    // Argument 0 is the condition, the THEN statements follow, and firstElse is the index of the
    // first ELSE statement, negative when there is none. With four arguments and firstElse = 3,
    // arguments 1 and 2 are THEN and argument 3 is ELSE.
    void visit(const NodeIf& node) override {
        const bool hasElse = node.firstElse >= 0;
        const std::size_t split = hasElse ? static_cast<std::size_t>(node.firstElse) : node.arguments.size();
        expand(*node.arguments[0]);
        m_plan.push_back(Item{hasElse ? Kind::IfElseHead : Kind::IfHead, 0, nullptr, 0.0, 0});
        for (std::size_t i = 1; i < split; ++i)
            expand(*node.arguments[i]);
        if (hasElse) {
            // Between the two parts, this fills the slot holding the ELSE start; the PatchHere
            // after the last statement fills the one holding the end.
            m_plan.push_back(Item{Kind::PatchHere, 0, nullptr, 0.0, 0});
            for (std::size_t i = split; i < node.arguments.size(); ++i)
                expand(*node.arguments[i]);
        }
        m_plan.push_back(Item{Kind::PatchHere, 0, nullptr, 0.0, 0});
    }
    void visit(const NodeCollect& node) override {
        for (const auto& argument : node.arguments)
            expand(*argument);
    }

private:
    // The kind decides which Item fields count: Expand reads `node`, Constant reads `opcode` and
    // `value`, Variable reads `opcode` and `variable`, ConstantVariable reads all but `node`, and
    // the IF and patch kinds read none.
    enum class Kind { Expand, Plain, Constant, Variable, ConstantVariable, IfHead, IfElseHead, PatchHere };
    struct Item {
        Kind kind;
        std::int32_t opcode;
        const Node* node;
        double value;
        std::uint64_t variable;
    };

    // The cast is unchecked: callers may ask just for arguments that are expression nodes.
    static const exprNode& operand(const Node& node, std::size_t i) {
        return static_cast<const exprNode&>(*node.arguments[i]);
    }

    void expand(const Node& node) { m_plan.push_back(Item{Kind::Expand, 0, &node, 0.0, 0}); }
    void plain(std::int32_t opcode) { m_plan.push_back(Item{Kind::Plain, opcode, nullptr, 0.0, 0}); }
    void constantCode(std::int32_t opcode, double value) {
        m_plan.push_back(Item{Kind::Constant, opcode, nullptr, value, 0});
    }
    void variableCode(std::int32_t opcode, std::uint64_t variable) {
        m_plan.push_back(Item{Kind::Variable, opcode, nullptr, 0.0, variable});
    }

    // Emits a folded node as one constant, and otherwise keeps a constant operand off the stack by
    // placing it in the instruction. For 10 - spot the code is Spot, SubConstLeft, pool index of
    // 10; for spot - 10 it is Spot, SubConstRight, pool index of 10.
    void binary(const exprNode& node, std::int32_t two, std::int32_t constRight, std::int32_t constLeft) {
        if (node.isConstant) {
            constantCode(compile_op::Const, node.constantValue);
        } else if (operand(node, 0).isConstant) {
            expand(operand(node, 1));
            constantCode(constLeft, operand(node, 0).constantValue);
        } else if (operand(node, 1).isConstant) {
            expand(operand(node, 0));
            constantCode(constRight, operand(node, 1).constantValue);
        } else {
            expand(operand(node, 0));
            expand(operand(node, 1));
            plain(two);
        }
    }

    // MAX and MIN from the left. A constant first argument is pushed and combined with the two-
    // operand form: the constant forms let a NaN operand through, where the running result must
    // stay the first argument's value.
    void running(const exprNode& node, std::int32_t two, std::int32_t constant) {
        if (node.isConstant) {
            constantCode(compile_op::Const, node.constantValue);
            return;
        }
        // Each argument after the first is merged into the running result at once, so the stack
        // does not grow with the argument count. MAX(spot, 3, v) becomes Spot, MaxConst with the
        // pool index of 3, Var with the index of v, Max.
        for (std::size_t i = 0; i < node.arguments.size(); ++i) {
            const exprNode& argument = operand(node, i);
            if (i == 0) {
                expand(argument);
            } else if (argument.isConstant) {
                constantCode(constant, argument.constantValue);
            } else {
                expand(argument);
                plain(two);
            }
        }
    }

    void operation(const Node& node, std::int32_t opcode) {
        // Conditions such as AND also come through here. A node that is not an exprNode gives null
        // and takes the general path, where the code of every argument is laid down before the
        // opcode.
        const auto* value = dynamic_cast<const exprNode*>(&node);
        if (value && value->isConstant) {
            constantCode(compile_op::Const, value->constantValue);
            return;
        }
        for (const auto& argument : node.arguments)
            expand(*argument);
        plain(opcode);
    }

    // Argument 0 is the difference of the two sides, so the test is against zero. A constant
    // difference of 5 under Sup leaves a single True instruction, with no operand code.
    template <class Holds>
    void comparison(const compNode& node, std::int32_t opcode, Holds holds) {
        const exprNode& difference = operand(node, 0);
        if (difference.isConstant) {
            plain(holds(difference.constantValue) ? compile_op::True : compile_op::False);
            return;
        }
        expand(difference);
        plain(opcode);
    }

    // Argument 0 must be a NodeVar, as the cast is unchecked. It is never expanded, because the
    // variable is written and not read; its index travels in the instruction instead.
    void target(const Node& node, std::int32_t fromStack, std::int32_t constant) {
        const std::uint64_t variable = static_cast<const NodeVar&>(*node.arguments[0]).index;
        const exprNode& value = operand(node, 1);
        if (value.isConstant) {
            m_plan.push_back(Item{Kind::ConstantVariable, constant, nullptr, value.constantValue, variable});
            return;
        }
        expand(value);
        variableCode(fromStack, variable);
    }

    // Each use gets its own pool entry, even for a value already present; the returned index is
    // what goes into the code.
    std::int32_t addConstant(double value) {
        m_constants.push_back(value);
        return static_cast<std::int32_t>(m_constants.size() - 1);
    }
    // The position the next code word will take, which is also the form in which jump targets are
    // stored.
    std::int32_t here() const { return static_cast<std::int32_t>(m_code.size()); }

    void perform(const Item& item) {
        switch (item.kind) {
        case Kind::Expand: {
            // One m_plan can serve every node because visiting only queues the children and never
            // expands them in place.
            m_plan.clear();
            item.node->accept(*this);
            // Pushed backwards so that the first planned item is popped first: for a + b, the plan
            // a, b, Add leaves a on top of the stack.
            for (std::size_t i = m_plan.size(); i-- > 0;)
                m_work.push_back(m_plan[i]);
            break;
        }
        case Kind::Plain:
            m_code.push_back(item.opcode);
            break;
        case Kind::Constant:
            m_code.push_back(item.opcode);
            m_code.push_back(addConstant(item.value));
            break;
        case Kind::Variable:
            m_code.push_back(item.opcode);
            m_code.push_back(static_cast<std::int32_t>(item.variable));
            break;
        // The pool index comes before the variable index.
        case Kind::ConstantVariable:
            m_code.push_back(item.opcode);
            m_code.push_back(addConstant(item.value));
            m_code.push_back(static_cast<std::int32_t>(item.variable));
            break;
        case Kind::IfHead:
            // The slot after If is remembered and filled later. With Spot, Sup at words 0 and 1,
            // If stands at 2 and its slot at 3; a three-word body takes 4 to 6, so the slot
            // receives 7.
            m_code.push_back(compile_op::If);
            m_patches.push_back(here());
            m_code.push_back(0);
            break;
        case Kind::IfElseHead:
            m_code.push_back(compile_op::IfElse);
            // The ELSE start is patched first, the end of the ELSE part last.
            m_patches.push_back(here() + 1);
            m_patches.push_back(here());
            m_code.push_back(0);
            m_code.push_back(0);
            break;
        case Kind::PatchHere:
            // The innermost open slot is filled first, which is what lets IFs nest.
            m_code[static_cast<std::size_t>(m_patches.back())] = here();
            m_patches.pop_back();
            break;
        }
    }

    std::vector<std::int32_t>& m_code;
    std::vector<double>& m_constants;
    // Holds the plan of the node being expanded; cleared at the start of each Expand.
    std::vector<Item> m_plan;
    std::vector<Item> m_work;
    std::vector<std::int32_t> m_patches;
};

} // namespace

// Appends without clearing either vector and writes no end marker, so an empty statement list
// leaves both as they were.
void compileScriptEvent(const StatementList& statements, std::vector<std::int32_t>& code,
                        std::vector<double>& constants) {
    ScriptCompiler compiler(code, constants);
    for (const auto& statement : statements)
        compiler.statement(*statement);
}

} // namespace kez
