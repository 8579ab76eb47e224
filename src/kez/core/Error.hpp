#pragma once

#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace kez {

// The exception of every checked failure. It carries the message and the place that raised it;
// copies share the two texts, so throwing and catching by value stays cheap.
class Error : public std::exception {
public:
    Error(const std::string& file, int line, const std::string& function, const std::string& message);
    ~Error() override;

    const char* what() const noexcept override;
    const std::string& message() const noexcept { return *m_message; }

private:
    std::shared_ptr<const std::string> m_located;
    std::shared_ptr<const std::string> m_message;
};

namespace detail {

// Turns a compiler's pretty function signature into the qualified name that messages show:
// no return type, parameters or qualifiers; operators with a blank after the keyword
// ("kez::Date& kez::Date::operator++()" -> "kez::Date::operator ++"); class template arguments
// bound from a "[with ...]" suffix and written without blanks after commas; a function's own
// template arguments dropped; a lambda named by the function that holds it; an anonymous
// namespace written "`anonymous-namespace'". A text it can not read is returned as it stands.
std::string qualifiedFunctionName(const char* prettySignature);

// Concatenates its arguments as an output stream would, in the "C" locale.
template <typename... Args>
std::string concat(Args&&... args) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    (out << ... << std::forward<Args>(args));
    return out.str();
}

} // namespace detail
} // namespace kez

// Raise an Error located at the calling statement; the message is the concatenation of the arguments.
#define KEZ_FAIL(...)                                                                              \
    throw ::kez::Error(__FILE__, __LINE__, ::kez::detail::qualifiedFunctionName(__PRETTY_FUNCTION__), \
                       ::kez::detail::concat(__VA_ARGS__))

// The same with the function name given explicitly, where the name users see differs from ours.
#define KEZ_FAIL_IN(function, ...)                                                                 \
    throw ::kez::Error(__FILE__, __LINE__, (function), ::kez::detail::concat(__VA_ARGS__))

#define KEZ_REQUIRE(condition, ...)                                                                \
    do {                                                                                           \
        if (!(condition)) KEZ_FAIL(__VA_ARGS__);                                                   \
    } while (false)
