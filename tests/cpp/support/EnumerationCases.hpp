#pragma once

// The case tables of the enumeration converter suites: each converter is held as a function of
// plain numbers and texts, so that one table can list members of several enumerations.

#include <cstdint>
#include <functional>
#include <string>

namespace kez_test {

using Parser = std::function<std::int32_t(const std::string&)>;
using Printer = std::function<std::string(std::int32_t)>;

template <typename Enum>
Parser parser(Enum (*parse)(const std::string&)) {
    return [parse](const std::string& text) { return static_cast<std::int32_t>(parse(text)); };
}

template <typename Enum>
Printer printer(std::string (*print)(Enum)) {
    return [print](std::int32_t value) { return print(static_cast<Enum>(value)); };
}

// A member: its printed text, which reads back to it.
struct MemberCase {
    const char* name;
    Printer print;
    Parser parse; // null for print-only enumerations
    std::int32_t value;
    const char* text;
};

// A further text the parser accepts.
struct AliasCase {
    const char* name;
    Parser parse;
    const char* text;
    std::int32_t expected;
};

// ASCII upper case, whatever the locale.
inline std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace kez_test
