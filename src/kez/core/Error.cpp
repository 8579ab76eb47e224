#include "kez/core/Error.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace kez {

namespace {

std::string baseName(const std::string& file) {
    const auto pos = file.find_last_of("/\\");
    return pos == std::string::npos ? file : file.substr(pos + 1);
}

} // namespace

Error::Error(const std::string& file, int line, const std::string& function, const std::string& message)
    : m_message(std::make_shared<const std::string>(message)) {
    std::string located = message;
    located += " (";
    if (function != "(unknown)") {
        located += function;
        located += ": ";
    }
    located += baseName(file);
    located += ", l.";
    located += std::to_string(line);
    located += ")";
    m_located = std::make_shared<const std::string>(std::move(located));
}

Error::~Error() = default;

const char* Error::what() const noexcept { return m_located->c_str(); }

namespace detail {

namespace {

// Reading the compiler's signature text (__PRETTY_FUNCTION__). Its shapes:
//
//   [static] <return type> <qualified name>(<parameters>) [const] [&] [noexcept] [[with T = ...]]
//   <return (* <qualified name>(<parameters>))(<parameters>)>    a function returning a function pointer
//   <enclosing function>(<parameters>) [const]::<lambda(...)>     a lambda, possibly nested further
//
// A qualified name is a run of components joined by "::": identifiers with template arguments,
// destructors, operators (whose symbols hold "<", ">" and "()", so they are read as units),
// "{anonymous}", "<lambda(...)>" and enclosing functions "f(<parameters>)" of local entities.

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

bool startsWith(const std::string& s, std::size_t pos, const char* text) {
    return s.compare(pos, std::strlen(text), text) == 0;
}

// Index just past the bracket group opening at `open` ("(", "[", "<" or "{"); npos when the text
// ends before the group closes. "->" inside a group is no closing bracket.
std::size_t skipGroup(const std::string& s, std::size_t open) {
    std::string stack;
    for (std::size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '(' || c == '[' || c == '<' || c == '{') {
            stack.push_back(c);
        } else if (c == '>') {
            if (i > 0 && s[i - 1] == '-') continue;
            if (!stack.empty() && stack.back() == '<') stack.pop_back();
        } else if (c == ')' || c == ']' || c == '}') {
            const char opening = c == ')' ? '(' : c == ']' ? '[' : '{';
            while (!stack.empty() && stack.back() != opening) stack.pop_back(); // unclosed "<" (a comparison)
            if (stack.empty()) return std::string::npos;
            stack.pop_back();
        }
        if (stack.empty()) return i + 1;
    }
    return std::string::npos;
}

struct Component {
    std::string name;
    std::string templateArgs; // "<...>" as written, or empty
    bool function = false;    // an enclosing function of a local entity
    bool lambda = false;
};

// Operator symbols, longer before their prefixes.
constexpr const char* kOperatorSymbols[] = {
    "()", "[]", "->*", "->", "<<=", ">>=", "<=>", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "++", "--",
    "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", ",", "+", "-", "*", "/", "%", "^", "&", "|", "~", "!", "=",
    "<", ">"};

// Reads what follows the word "operator" at `pos`; the name is written "operator <symbol>", the
// way messages show it ("operator ++", "operator new[]", "operator double"). npos when it is none.
std::size_t readOperator(const std::string& s, std::size_t pos, Component& out) {
    if (startsWith(s, pos, "\"\"")) { // literal operator: operator""_km
        std::size_t end = pos + 2;
        while (end < s.size() && (isWordChar(s[end]) || s[end] == ' ')) ++end;
        out.name = "operator \"\"" + s.substr(pos + 2, end - pos - 2);
        return end;
    }
    const std::size_t at = pos < s.size() && s[pos] == ' ' ? pos + 1 : pos;
    for (const char* word : {"new", "delete"}) {
        const std::size_t length = std::strlen(word);
        if (startsWith(s, at, word) && (at + length >= s.size() || !isWordChar(s[at + length]))) {
            std::size_t end = at + length;
            out.name = std::string("operator ") + word;
            if (startsWith(s, end, " []")) end += 3, out.name += "[]";
            else if (startsWith(s, end, "[]")) end += 2, out.name += "[]";
            return end;
        }
    }
    for (const char* symbol : kOperatorSymbols) {
        if (!startsWith(s, at, symbol)) continue;
        std::size_t end = at + std::strlen(symbol);
        out.name = std::string("operator ") + symbol;
        // Explicit template arguments of an operator template: "operator<< <int>(...)".
        if (startsWith(s, end, " <")) {
            const std::size_t close = skipGroup(s, end + 1);
            if (close != std::string::npos && close < s.size() && s[close] == '(') {
                out.templateArgs = s.substr(end + 1, close - end - 1);
                end = close;
            }
        }
        return end;
    }
    if (at == pos) return std::string::npos;
    // A conversion: the type runs to the parameter list.
    std::size_t end = at;
    while (end < s.size() && s[end] != '(') {
        if (s[end] == '<') {
            const std::size_t close = skipGroup(s, end);
            if (close == std::string::npos) return std::string::npos;
            end = close;
        } else {
            ++end;
        }
    }
    std::string type = s.substr(at, end - at);
    while (!type.empty() && type.back() == ' ') type.pop_back();
    if (type.empty()) return std::string::npos;
    out.name = "operator " + type;
    return end;
}

// Reads one component at `pos` into `out`; npos when none starts there.
std::size_t readComponent(const std::string& s, std::size_t pos, Component& out) {
    out = Component();
    if (startsWith(s, pos, "{anonymous}")) {
        out.name = "`anonymous-namespace'";
        return pos + 11;
    }
    if (startsWith(s, pos, "(anonymous namespace)")) {
        out.name = "`anonymous-namespace'";
        return pos + 21;
    }
    if (startsWith(s, pos, "<lambda")) {
        const std::size_t close = skipGroup(s, pos);
        if (close == std::string::npos) return close;
        out.name = "<lambda>";
        out.lambda = true;
        return close;
    }
    std::size_t end = pos;
    if (end < s.size() && s[end] == '~') ++end;
    const std::size_t wordStart = end;
    while (end < s.size() && isWordChar(s[end])) ++end;
    if (end == wordStart) return std::string::npos;
    out.name = s.substr(pos, end - pos);
    if (out.name == "operator") return readOperator(s, end, out);
    if (end < s.size() && s[end] == '<') {
        const std::size_t close = skipGroup(s, end);
        if (close == std::string::npos) return close;
        out.templateArgs = s.substr(end, close - end);
        end = close;
    }
    return end;
}

// Past the qualifiers that may follow a parameter list: " const", " volatile", " &", " &&",
// " noexcept", " throw()".
std::size_t skipQualifiers(const std::string& s, std::size_t pos) {
    for (bool more = true; more;) {
        more = false;
        for (const char* q : {" const", " volatile", " &&", " &", " noexcept", " throw()"}) {
            const std::size_t length = std::strlen(q);
            if (startsWith(s, pos, q) && (pos + length >= s.size() || !isWordChar(s[pos + length]))) {
                pos += length;
                more = true;
            }
        }
    }
    return pos;
}

// Reads the qualified name starting at `pos`. Returns the index where it ends: at the "(" of its
// parameter list when it names a function.
std::size_t readQualifiedName(const std::string& s, std::size_t pos, std::vector<Component>& out) {
    out.clear();
    while (true) {
        Component component;
        const std::size_t end = readComponent(s, pos, component);
        if (end == std::string::npos) return out.empty() ? std::string::npos : pos;
        out.push_back(std::move(component));
        pos = end;
        if (pos < s.size() && s[pos] == '(' && !out.back().lambda) {
            // "f(...)::" encloses a local entity; "f(...)" alone is the function itself.
            const std::size_t close = skipGroup(s, pos);
            if (close == std::string::npos) return pos;
            const std::size_t after = skipQualifiers(s, close);
            if (!startsWith(s, after, "::")) return pos;
            out.back().function = true;
            pos = after + 2;
            continue;
        }
        if (!startsWith(s, pos, "::")) return pos;
        pos += 2;
    }
}

bool isKeyword(const std::vector<Component>& name) {
    if (name.size() != 1 || !name[0].templateArgs.empty()) return false;
    for (const char* keyword : {"decltype", "noexcept", "throw", "sizeof", "alignof", "__attribute__"})
        if (name[0].name == keyword) return true;
    return false;
}

// The components of the function that the signature between `begin` and `end` declares: the
// first qualified name followed by its parameter list; failing that a lambda; failing that, the
// same search inside the first parenthesised declarator (the name of a function that returns a
// function pointer sits there).
bool findFunction(const std::string& s, std::size_t begin, std::size_t end, std::vector<Component>& out) {
    std::vector<Component> lambda;
    std::size_t groupBegin = std::string::npos, groupEnd = std::string::npos;
    std::size_t i = begin;
    while (i < end) {
        const char c = s[i];
        std::vector<Component> name;
        const std::size_t nameEnd =
            (isWordChar(c) || c == '~' || c == '{' || c == '(' || c == '<') ? readQualifiedName(s, i, name)
                                                                             : std::string::npos;
        if (nameEnd != std::string::npos && nameEnd <= end) {
            if (nameEnd < end && s[nameEnd] == '(' && !isKeyword(name)) {
                out = std::move(name);
                return true;
            }
            if (name.back().lambda) lambda = name;
            i = nameEnd;
            continue;
        }
        if (c == '(' || c == '[' || c == '<') {
            const std::size_t close = skipGroup(s, i);
            if (close == std::string::npos || close > end) break;
            if (c == '(' && groupBegin == std::string::npos) {
                groupBegin = i + 1;
                groupEnd = close - 1;
            }
            i = close;
            continue;
        }
        ++i;
    }
    if (!lambda.empty()) {
        out = std::move(lambda);
        return true;
    }
    return groupBegin != std::string::npos && findFunction(s, groupBegin, groupEnd, out);
}

// Template parameters bound in a "[with T = double; int N = 3]" suffix, by name.
std::vector<std::pair<std::string, std::string>> readBindings(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> bindings;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t stop = i;
        while (stop < text.size() && !startsWith(text, stop, "; ")) {
            const char c = text[stop];
            if (c == '(' || c == '[' || c == '<' || c == '{') {
                const std::size_t close = skipGroup(text, stop);
                stop = close == std::string::npos ? text.size() : close;
            } else {
                ++stop;
            }
        }
        const std::string binding = text.substr(i, stop - i);
        const auto equals = binding.find(" = ");
        if (equals != std::string::npos) {
            std::string parameter = binding.substr(0, equals);
            parameter = parameter.substr(parameter.find_last_of(' ') + 1);
            if (!parameter.empty() && std::all_of(parameter.begin(), parameter.end(), isWordChar))
                bindings.emplace_back(parameter, binding.substr(equals + 3));
        }
        i = stop + 2;
    }
    return bindings;
}

// Template arguments with the bound parameters filled in and no blank after a comma, as the
// names in messages write them ("kez::Interpolation<double,double,double>").
std::string renderTemplateArgs(const std::string& args,
                               const std::vector<std::pair<std::string, std::string>>& bindings) {
    std::string out = "<";
    const std::string inner = args.substr(1, args.size() - 2);
    std::size_t i = 0;
    while (i <= inner.size()) {
        std::size_t stop = i;
        while (stop < inner.size() && inner[stop] != ',') {
            const char c = inner[stop];
            if (c == '(' || c == '[' || c == '<' || c == '{') {
                const std::size_t close = skipGroup(inner, stop);
                stop = close == std::string::npos ? inner.size() : close;
            } else {
                ++stop;
            }
        }
        std::string arg = inner.substr(i, stop - i);
        const auto first = arg.find_first_not_of(' ');
        arg = first == std::string::npos ? std::string() : arg.substr(first);
        for (const auto& [parameter, value] : bindings)
            if (arg == parameter || arg == parameter + " ") arg = value + (arg.back() == ' ' ? " " : "");
        if (out.size() > 1) out += ',';
        out += arg;
        i = stop + 1;
    }
    std::string compact;
    for (std::size_t k = 0; k < out.size(); ++k)
        if (!(out[k] == ' ' && k > 0 && out[k - 1] == ',')) compact += out[k];
    return compact + ">";
}

} // namespace

std::string qualifiedFunctionName(const char* prettySignature) {
    if (prettySignature == nullptr) return "(unknown)";
    std::string sig(prettySignature);
    std::vector<std::pair<std::string, std::string>> bindings;
    if (!sig.empty() && sig.back() == ']') {
        const auto with = sig.rfind(" [with ");
        if (with != std::string::npos) {
            bindings = readBindings(sig.substr(with + 7, sig.size() - with - 8));
            sig.erase(with);
        }
    }
    std::vector<Component> name;
    if (!findFunction(sig, 0, sig.size(), name)) return sig;

    // An error raised inside a lambda is reported in the function that holds the lambda.
    bool inLambda = false;
    while (!name.empty() && name.back().lambda) {
        name.pop_back();
        inLambda = true;
    }
    const bool enclosed = inLambda && !name.empty() && name.back().function;
    std::string text;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const Component& component = name[i];
        if (i > 0) text += "::";
        text += component.name;
        // A function's own template arguments are not part of the name messages show.
        const bool functionItself = component.function || (i + 1 == name.size() && !inLambda);
        if (!component.templateArgs.empty() && !functionItself)
            text += renderTemplateArgs(component.templateArgs, bindings);
    }
    if (inLambda && !enclosed) text += text.empty() ? "<lambda>" : "::<lambda>";
    return text;
}

} // namespace detail
} // namespace kez
