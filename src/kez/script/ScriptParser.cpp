/*
 * Parses a payoff script into statement trees by recursive descent. The text is upper-cased and
 * scanned once into string views, brackets are paired in one pass, and each rule then takes a
 * token index by reference, consumes what it recognises and leaves the index on the first token it
 * did not use, with end as an exclusive limit. Precedence comes from who calls whom: OR, AND and
 * comparison for conditions, then sum, product, power, sign and primary for values. Errors leave
 * as script_error, and the depth counter shared by the recursive rules bounds the stack.
 */
#include "kez/script/ScriptParser.hpp"

#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

namespace kez {

namespace {

// The point and the underscore belong to words, so 1.5 and A.B are one token each. The ranges are
// plain ASCII and do not depend on the locale.
bool scriptIsWordChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c == '.';
}

// Changes ASCII letters only and never the length, so other bytes pass through as they are.
char scriptUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The words the statements are built of; as a value each would be read as a variable holding 0.
bool scriptIsKeyword(std::string_view upper) {
    for (const char* word : {"IF", "THEN", "ELSE", "ENDIF", "PAYS", "AND", "OR"})
        if (upper == word) return true;
    return false;
}

} // namespace

namespace {

// The tokens of an upper-cased text, as views into it.
void scriptScan(const std::string& text, std::vector<std::string_view>& tokens) {
    // The views point into text, which must outlive them and stay unmodified. No token is ever
    // empty, and the parser relies on that when it reads a token's first character without a
    // check.
    const std::size_t n = text.size();
    const char* data = text.data();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (scriptIsWordChar(c)) {
            // Only a word that starts with a digit may take in a signed exponent: 1E-3 is one
            // token, while X1E-3 is the name X1E, a minus and 3.
            std::size_t j = i + 1;
            while (j < n && scriptIsWordChar(static_cast<unsigned char>(data[j])))
                ++j;
            // A number's signed exponent (1E-3) is part of the number, not a subtraction.
            if (c >= '0' && c <= '9' && data[j - 1] == 'E' && j + 1 < n && (data[j] == '-' || data[j] == '+') &&
                data[j + 1] >= '0' && data[j + 1] <= '9') {
                // Steps over the sign and the first exponent digit, both already checked to lie
                // within the text.
                j += 2;
                while (j < n && scriptIsWordChar(static_cast<unsigned char>(data[j]))) ++j;
            }
            tokens.emplace_back(data + i, j - i);
            i = j;
            continue;
        }
        // Looks one character ahead so that <=, >= and != come out as single tokens; the parser
        // compares comparators as whole tokens and would not join two.
        const bool equalsNext = i + 1 < n && data[i + 1] == '=';
        switch (c) {
        case '/': case '-': case ',': case ';': case ':': case '(': case ')': case '+': case '*':
        case '^': case '=':
            tokens.emplace_back(data + i, 1);
            ++i;
            break;
        case '!':
            if (equalsNext) {
                tokens.emplace_back(data + i, 2);
                i += 2;
            } else {
                ++i;
            }
            break;
        case '<': case '>':
            tokens.emplace_back(data + i, equalsNext ? 2 : 1);
            i += equalsNext ? 2 : 1;
            break;
        default:
            // Blanks and other characters without a role produce no token, yet they do end the
            // word before them.
            ++i;
            break;
        }
    }
}

std::string scriptUpperText(const std::string& text) {
    std::string upper(text);
    for (char& c : upper)
        c = scriptUpper(c);
    return upper;
}

} // namespace

// Returns owned strings, because the views refer to the local upper-cased copy that ends with this
// call. The reserve is only a guess at the token count.
std::vector<std::string> splitTokens(const std::string& text) {
    const std::string upper = scriptUpperText(text);
    std::vector<std::string_view> views;
    views.reserve(upper.size() / 4 + 1);
    scriptScan(upper, views);
    return std::vector<std::string>(views.begin(), views.end());
}

namespace {

// A number is digits with at most one point and an optional exponent, signed or not, read whole; the
// longest-prefix reading let "1E-5" pass as 1 and "0X10" as 0.
double scriptNumber(std::string_view token) {
    const char* p = token.data();
    const char* end = p + token.size();
    // Counts digits on both sides of the point together, so 5. and .5 are numbers while a lone
    // point is not.
    std::size_t digits = 0;
    while (p != end && *p >= '0' && *p <= '9') {
        ++p;
        ++digits;
    }
    if (p != end && *p == '.') {
        ++p;
        while (p != end && *p >= '0' && *p <= '9') {
            ++p;
            ++digits;
        }
    }
    bool valid = digits > 0;
    if (valid && p != end && *p == 'E') {
        ++p;
        if (p != end && (*p == '-' || *p == '+')) ++p;
        // An exponent mark needs something after it and its optional sign: 1E and 1E- are both
        // refused.
        if (p == end)
            valid = false;
        while (p != end && *p >= '0' && *p <= '9')
            ++p;
    }
    double value = 0.0;
    // Stopping short of the end means leftover characters, as in 1.2.3, where the scan halts at
    // the second point, or in 2X.
    if (valid && p == end) {
        // The conversion is independent of the locale. A value out of range, such as 1E999,
        // returns an error code and falls through to the throw instead of becoming infinity.
        const auto result = std::from_chars(token.data(), end, value, std::chars_format::general);
        if (result.ec == std::errc() && result.ptr == end)
            return value;
    }
    throw script_error("Invalid number " + std::string(token));
}

class ScriptParserImpl {
public:
    // Scans the member copy, not the argument, so that the views stay valid as long as the parser
    // does.
    explicit ScriptParserImpl(const std::string& text) : m_text(scriptUpperText(text)) {
        t_.reserve(m_text.size() / 4 + 1);
        scriptScan(m_text, t_);
        // Every bracket's partner is found once, so that nested groups cost no repeated search.
        constexpr std::size_t none = static_cast<std::size_t>(-1);
        // An unmatched ( keeps the largest possible index, which lies beyond every end, so
        // findClosingBracket catches it with the same comparison as a partner out of range.
        closing_.assign(t_.size(), none);
        std::vector<std::size_t> open;
        // The stack holds the brackets still open. For ( A ( B ) ) the inner pair is recorded
        // first, closing_[2] = 4, then the outer, closing_[0] = 5. A ) with nothing open is passed
        // over here and left for the rules to reject.
        for (std::size_t i = 0; i < t_.size(); ++i) {
            if (t_[i][0] == '(') {
                open.push_back(i);
            } else if (t_[i][0] == ')' && !open.empty()) {
                closing_[open.back()] = i;
                open.pop_back();
            }
        }
    }

    // Statements need no separator: each begins where the previous one stopped, so X = 1 Y = 2
    // gives two. Every parseStatement consumes a token or throws, so the loop ends, and empty text
    // gives an empty list.
    StatementList parseAll() {
        StatementList statements;
        std::size_t cur = 0;
        const std::size_t end = t_.size();
        while (cur < end)
            statements.push_back(parseStatement(cur, end));
        return statements;
    }

private:
    // Guards one level of recursion for as long as it is in scope. IF blocks, brackets, signs and
    // function calls each hold one; chains of binary operators are read by loops and cost none.
    struct Level {
        explicit Level(std::size_t& depth) : depth_(depth) {
            if (++depth_ > kScriptMaxNesting) {
                // Undone by hand, because the destructor does not run for an object whose
                // constructor throws.
                --depth_;
                throw script_error("Script nesting deeper than 64 levels");
            }
        }
        ~Level() { --depth_; }
        // A copy would lower the counter a second time on destruction.
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        std::size_t& depth_;
    };

    bool is(std::size_t cur, std::size_t end, const char* word) const {
        return cur < end && t_[cur] == word;
    }

    // Has to run after each step forward and before the next token is read, since the index may
    // then lie past the vector or on the bracket that closes the current group.
    static void endOfExpression(std::size_t cur, std::size_t end) {
        if (cur >= end)
            throw script_error("Unexpected end of expression");
    }

    // Expects cur below end, which each caller's loop condition ensures. An assignment or payment
    // stores its target as argument 0 and its expression as argument 1.
    NodePtr parseStatement(std::size_t& cur, std::size_t end) {
        if (t_[cur] == "IF")
            return parseIfBlock(cur, end);
        NodePtr target = parseVariable(cur, end);
        if (cur >= end)
            throw script_error("Unexpected end of statement");
        NodePtr statement;
        if (t_[cur] == "=") {
            statement = newNode<NodeAssign>();
        } else if (t_[cur] == "PAYS") {
            statement = newNode<NodePays>();
        } else {
            throw script_error("Statement without an instruction");
        }
        ++cur;
        if (cur >= end)
            throw script_error("Unexpected end of statement");
        NodePtr expression = parseSum(cur, end);
        statement->arguments.reserve(2);
        statement->arguments.push_back(std::move(target));
        statement->arguments.push_back(std::move(expression));
        return statement;
    }

    // Argument 0 is the condition, followed by the THEN statements and then the ELSE statements in
    // one list. An inner block consumes its own ENDIF, so an ELSE belongs to the innermost IF
    // still open.
    NodePtr parseIfBlock(std::size_t& cur, std::size_t end) {
        Level level(depth_);
        ++cur;
        if (cur >= end)
            throw script_error("'If' is not followed by 'then'");
        auto block = newNode<NodeIf>();
        block->arguments.push_back(parseOrCondition(cur, end));
        if (cur >= end || t_[cur] != "THEN")
            throw script_error("'If' is not followed by 'then'");
        ++cur;
        while (cur < end && t_[cur] != "ELSE" && t_[cur] != "ENDIF")
            block->arguments.push_back(parseStatement(cur, end));
        if (cur >= end)
            throw script_error("'If/then' is not followed by 'else' or 'endIf'");
        if (t_[cur] == "ELSE") {
            // Index of the first ELSE statement: a condition and two THEN statements make it 3.
            // Without an ELSE it stays -1; with an empty one it equals the argument count.
            block->firstElse = static_cast<std::int32_t>(block->arguments.size());
            ++cur;
            if (cur >= end)
                throw script_error("'If/then/else' is not followed by 'endIf'");
            while (cur < end && t_[cur] != "ENDIF")
                block->arguments.push_back(parseStatement(cur, end));
            if (cur >= end)
                throw script_error("'If/then/else' is not followed by 'endIf'");
        }
        ++cur;
        return block;
    }

    // Each operand is a whole AND chain, which is what makes AND bind tighter: A OR B AND C
    // becomes Or(A, And(B, C)). Chains group from the left.
    NodePtr parseOrCondition(std::size_t& cur, std::size_t end) {
        NodePtr left = parseAndCondition(cur, end);
        while (is(cur, end, "OR")) {
            ++cur;
            endOfExpression(cur, end);
            NodePtr right = parseAndCondition(cur, end);
            left = newBinaryNode<NodeOr>(std::move(left), std::move(right));
        }
        return left;
    }

    NodePtr parseAndCondition(std::size_t& cur, std::size_t end) {
        NodePtr left = parseConditionOperand(cur, end);
        while (is(cur, end, "AND")) {
            ++cur;
            endOfExpression(cur, end);
            NodePtr right = parseConditionOperand(cur, end);
            auto node = newNode<NodeAnd>();
            node->arguments.reserve(2);
            node->arguments.push_back(std::move(left));
            node->arguments.push_back(std::move(right));
            left = std::move(node);
        }
        return left;
    }

    NodePtr parseConditionOperand(std::size_t& cur, std::size_t end) {
        if (t_[cur] == "(") {
            // A bracket in this position opens a condition of its own, as in (A > 1 OR B > 2) AND
            // C > 3. The inner rule gets the partner as its end and so cannot read beyond the
            // group.
            Level level(depth_);
            const std::size_t close = findClosingBracket(cur, end);
            ++cur;
            NodePtr inner = parseOrCondition(cur, close);
            closeGroup(cur, close);
            return inner;
        }
        return parseComparison(cur, end);
    }

    // Reduces a comparison to one argument, the difference, to be judged against zero: X > 5 is
    // stored as NodeSup over X - 5.
    template <class Kind>
    static NodePtr newComparison(NodePtr a, NodePtr b, double epsilon) {
        auto node = newNode<Kind>();
        node->epsilon = epsilon;
        node->arguments.push_back(newBinaryNode<NodeSub>(std::move(a), std::move(b)));
        return node;
    }

    NodePtr parseComparison(std::size_t& cur, std::size_t end) {
        NodePtr a = parseSum(cur, end);
        endOfExpression(cur, end);
        // Taken as it stands and checked only once both sides are read, so a missing right side is
        // reported as the end of the expression, not as a bad comparator.
        const std::string_view comparator = t_[cur];
        ++cur;
        endOfExpression(cur, end);
        NodePtr b = parseSum(cur, end);
        // Stays -1 when no tolerance is written. scriptNumber accepts no sign, so a written
        // tolerance is never negative and cannot be mistaken for the default.
        double epsilon = -1.0;
        while (cur < end && (t_[cur] == ";" || t_[cur] == ":")) {
            ++cur;
            endOfExpression(cur, end);
            epsilon = scriptNumber(t_[cur]);
            ++cur;
        }
        if (comparator == "=")
            return newComparison<NodeEqual>(std::move(a), std::move(b), epsilon);
        if (comparator == "!=") {
            auto node = newNode<NodeNot>();
            node->arguments.push_back(newComparison<NodeEqual>(std::move(a), std::move(b), epsilon));
            return node;
        }
        if (comparator == ">")
            return newComparison<NodeSup>(std::move(a), std::move(b), epsilon);
        // Less-than has no node kind of its own; the operands are swapped, so X < 5 is stored as 5
        // - X > 0.
        if (comparator == "<")
            return newComparison<NodeSup>(std::move(b), std::move(a), epsilon);
        if (comparator == ">=")
            return newComparison<NodeSupEqual>(std::move(a), std::move(b), epsilon);
        if (comparator == "<=")
            return newComparison<NodeSupEqual>(std::move(b), std::move(a), epsilon);
        throw script_error("Elementary condition has no valid comparator");
    }

    // Building on the left operand in a loop gives the usual grouping: 10 - 4 - 3 is (10 - 4) - 3
    // = 3. Testing the first character is enough, since the scanner makes + and - tokens of their
    // own.
    NodePtr parseSum(std::size_t& cur, std::size_t end) {
        NodePtr left = parseProduct(cur, end);
        while (cur < end && (t_[cur][0] == '+' || t_[cur][0] == '-')) {
            const bool plus = t_[cur][0] == '+';
            ++cur;
            endOfExpression(cur, end);
            NodePtr right = parseProduct(cur, end);
            if (plus)
                left = newBinaryNode<NodeAdd>(std::move(left), std::move(right));
            else
                left = newBinaryNode<NodeSub>(std::move(left), std::move(right));
        }
        return left;
    }

    // Products and quotients share one level and group from the left, so 8 / 4 * 2 is 4 and not 1.
    NodePtr parseProduct(std::size_t& cur, std::size_t end) {
        NodePtr left = parsePower(cur, end);
        while (cur < end && (t_[cur][0] == '*' || t_[cur][0] == '/')) {
            const bool times = t_[cur][0] == '*';
            ++cur;
            endOfExpression(cur, end);
            NodePtr right = parsePower(cur, end);
            if (times)
                left = newBinaryNode<NodeMult>(std::move(left), std::move(right));
            else
                left = newBinaryNode<NodeDiv>(std::move(left), std::move(right));
        }
        return left;
    }

    // Powers group from the left as well: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64. Operands come from
    // parseSigned, so a sign binds tighter than the power: -2 ^ 2 is (-2) ^ 2 = 4, and 2 ^ -1
    // needs no brackets.
    NodePtr parsePower(std::size_t& cur, std::size_t end) {
        NodePtr left = parseSigned(cur, end);
        while (cur < end && t_[cur][0] == '^') {
            ++cur;
            endOfExpression(cur, end);
            NodePtr right = parseSigned(cur, end);
            auto node = newNode<NodePow>();
            node->arguments.reserve(2);
            node->arguments.push_back(std::move(left));
            node->arguments.push_back(std::move(right));
            left = std::move(node);
        }
        return left;
    }

    NodePtr parseSigned(std::size_t& cur, std::size_t end) {
        const char first = t_[cur][0];
        if (first == '+' || first == '-') {
            // Each sign in a row recurses, so a run of them counts against the nesting limit.
            Level level(depth_);
            ++cur;
            endOfExpression(cur, end);
            NodePtr operand = parseSigned(cur, end);
            NodePtr node;
            if (first == '+')
                node = newNode<NodeUplus>();
            else
                node = newNode<NodeUminus>();
            node->arguments.push_back(std::move(operand));
            return node;
        }
        if (t_[cur] == "(") {
            Level level(depth_);
            const std::size_t close = findClosingBracket(cur, end);
            ++cur;
            // For an empty pair this starts on the closing bracket itself, which parseVariable
            // then refuses as a name.
            NodePtr inner = parseSum(cur, close);
            closeGroup(cur, close);
            return inner;
        }
        return parsePrimary(cur, end);
    }

    // Whatever the inner rule left before the closing bracket is an error, not skipped.
    void closeGroup(std::size_t& cur, std::size_t close) const {
        // In (1 2) the sum ends at 2, short of the bracket, and that token is the one named.
        if (cur != close)
            throw script_error("Unexpected token " + std::string(t_[cur]));
        cur = close + 1;
    }

    template <class Kind>
    NodePtr call(std::size_t& cur, std::size_t end, std::string_view name, std::size_t minArgs,
                 std::size_t maxArgs) {
        // One level covers the call and its bracket together, so MAX(MAX(1, 2), 3) reaches depth 2
        // while the inner call is read.
        Level level(depth_);
        ++cur;
        auto node = newNode<Kind>();
        node->arguments = parseCallArguments(cur, end);
        if (node->arguments.size() < minArgs || node->arguments.size() > maxArgs)
            throw script_error("Function " + std::string(name) + ": wrong number of arguments");
        return node;
    }

    // The order of the tests matters: numbers first, then the known functions, and only then the
    // checks that refuse keywords and any other name before a bracket. Moved up, the last check
    // would refuse MAX( as well.
    NodePtr parsePrimary(std::size_t& cur, std::size_t end) {
        const std::string_view token = t_[cur];
        const char first = token[0];
        if ((first >= '0' && first <= '9') || first == '.') {
            auto node = newNode<NodeConst>();
            node->constantValue = scriptNumber(token);
            ++cur;
            return node;
        }
        switch (first) {
        case 'S':
            // SPOT takes no arguments but still needs its brackets, because parseCallArguments
            // insists on the opening one.
            if (token == "SPOT")
                return call<NodeSpot>(cur, end, token, 0, 0);
            if (token == "SQRT")
                return call<NodeSqrt>(cur, end, token, 1, 1);
            if (token == "SMOOTH")
                return call<NodeSmooth>(cur, end, token, 4, 4);
            break;
        case 'L':
            if (token == "LOG")
                return call<NodeLog>(cur, end, token, 1, 1);
            break;
        case 'M':
            if (token == "MIN")
                return call<NodeMin>(cur, end, token, 2, 100);
            if (token == "MAX")
                return call<NodeMax>(cur, end, token, 2, 100);
            break;
        default:
            break;
        }
        // A value position: a keyword here would be read as a variable holding 0.
        if (token[0] >= 'A' && token[0] <= 'Z' && scriptIsKeyword(token))
            throw script_error("Reserved word " + std::string(token) + " cannot stand as a value");
        // A name followed by ( is a call: one the language does not have is named as such, not
        // read as a variable followed by a stray (.
        if (cur + 1 < end && t_[cur + 1] == "(" && token[0] >= 'A' && token[0] <= 'Z')
            throw script_error("Unknown function " + std::string(token));
        return parseVariable(cur, end);
    }

    std::vector<NodePtr> parseCallArguments(std::size_t& cur, std::size_t end) {
        if (cur >= end || t_[cur] != "(")
            throw script_error("No opening ( following function name");
        const std::size_t close = findClosingBracket(cur, end);
        ++cur;
        std::vector<NodePtr> arguments;
        // Empty brackets skip the loop and give no arguments. A sum stops by itself at a comma or
        // at the closing bracket, and brackets inside an argument are consumed whole, so cur
        // equals close exactly when the last argument is done.
        while (cur < close) {
            arguments.push_back(parseSum(cur, end));
            if (cur < end && t_[cur] == ",") {
                ++cur;
                continue;
            }
            if (cur == close)
                break;
            throw script_error("Arguments must be separated by commas");
        }
        cur = close + 1;
        return arguments;
    }

    // The name is copied out of the upper-cased text, so spot1 and SPOT1 are the same variable and
    // the node does not depend on the parser's lifetime. Its index keeps the default 0 here.
    NodePtr parseVariable(std::size_t& cur, std::size_t end) {
        (void)end;
        const std::string_view token = t_[cur];
        if (token[0] < 'A' || token[0] > 'Z')
            throw script_error("Variable name " + std::string(token) + " is invalid");
        auto node = newNode<NodeVar>();
        node->name.assign(token.data(), token.size());
        ++cur;
        return node;
    }

    std::size_t findClosingBracket(std::size_t open, std::size_t end) const {
        const std::size_t close = closing_[open];
        // Covers both a bracket without a partner and one whose partner lies outside the range
        // being parsed.
        if (close >= end)
            throw script_error("Opening ( has not matching closing )");
        return close;
    }

    const std::string m_text; // upper-cased; the tokens are views into it
    std::vector<std::string_view> t_;
    // Runs parallel to t_: for each opening bracket the index of its partner, and the largest
    // index for all other tokens.
    std::vector<std::size_t> closing_;
    // Current nesting, changed only through Level, so that it is restored when an exception
    // unwinds the rules.
    std::size_t depth_ = 0;
};

} // namespace

// Applies the scanner's word rule to a name in any letter case, so an accepted name is scanned as
// one token: x.1 passes, while 1x, A-B and If do not.
bool isScriptVariableName(const std::string& name) {
    if (name.empty() || scriptUpper(name[0]) < 'A' || scriptUpper(name[0]) > 'Z') return false;
    std::string upper;
    upper.reserve(name.size());
    for (const char c : name) {
        if (!scriptIsWordChar(static_cast<unsigned char>(c))) return false;
        upper += scriptUpper(c);
    }
    return !scriptIsKeyword(upper);
}

// The parser and its text end with this call; the returned trees own their names and refer to
// neither.
StatementList parseEventScript(const std::string& text) {
    ScriptParserImpl parser(text);
    return parser.parseAll();
}

} // namespace kez
