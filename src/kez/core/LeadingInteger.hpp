#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace kez {
namespace detail {

// Reads an integer the way atoi does (leading white space, an optional sign, the digits up to the
// first other character, 0 when there are none), but with ASCII tests independent of the locale and
// saturating at the 32-bit limits instead of overflowing.
inline std::int32_t readLeadingInteger(const std::string& text) {
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) {
            value = negative ? -std::int64_t(std::numeric_limits<std::int32_t>::min())
                             : std::numeric_limits<std::int32_t>::max();
            break;
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace detail
} // namespace kez
