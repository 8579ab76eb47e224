#pragma once

// Word tests shared by the text readers of the time conventions; not part of the public interface.

#include <initializer_list>
#include <string>

namespace kez {
namespace detail {

// Whole-text, byte-for-byte comparison with each word.
inline bool isOneOf(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (text == w) return true;
    return false;
}

} // namespace detail
} // namespace kez
