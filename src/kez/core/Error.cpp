#include "kez/core/Error.hpp"

#include <cstring>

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

std::string qualifiedFunctionName(const char* prettySignature) {
    if (prettySignature == nullptr) return "(unknown)";
    std::string sig(prettySignature);
    // Template bindings that the compiler appends: "... [with T = double]".
    if (const auto with = sig.find(" [with "); with != std::string::npos) sig.erase(with);

    // The parameter list is the last balanced "(...)"; qualifiers after it are dropped.
    auto close = sig.find_last_of(')');
    if (close == std::string::npos) return sig;
    int depth = 0;
    std::size_t open = std::string::npos;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (sig[i] == ')') ++depth;
        else if (sig[i] == '(' && --depth == 0) {
            open = i;
            break;
        }
    }
    if (open == std::string::npos) return sig;
    std::string name = sig.substr(0, open);

    // The name starts after the last blank outside template brackets; a conversion operator
    // ("operator double") keeps its blank.
    int angle = 0;
    std::size_t start = 0;
    for (std::size_t i = name.size(); i-- > 0;) {
        const char c = name[i];
        if (c == '>') ++angle;
        else if (c == '<') --angle;
        else if (c == ' ' && angle == 0) {
            if (i >= 8 && name.compare(i - 8, 8, "operator") == 0) continue;
            start = i + 1;
            break;
        }
    }
    name = name.substr(start);

    // Operators are written with a blank after the keyword: "operator ++", "operator =".
    const auto op = name.rfind("::operator");
    if (op != std::string::npos) {
        const auto after = op + std::strlen("::operator");
        if (after < name.size() && name[after] != ' ' && name[after] != '_' &&
            !std::isalnum(static_cast<unsigned char>(name[after])))
            name.insert(after, " ");
    }
    return name;
}

} // namespace detail
} // namespace kez
