#pragma once

// Table look-ups shared by the enumeration converters; not part of the public interface.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kez/core/MUtilsText.hpp"

namespace kez {
namespace detail {

// The form in which parsers compare a text: lower-cased in the "C" locale (only A-Z change),
// with spaces, and only spaces, removed from both ends.
inline std::string normaliseEnumerationText(const std::string& text) { return trimBlanks(toLower(text)); }

struct EnumName {
    std::int32_t value;
    const char* text;
};

// Accepted texts are written in the normalised form (lower case, no surrounding blanks).
struct EnumAlias {
    const char* text;
    std::int32_t value;
};

template <std::size_t N>
const char* lookUpText(const EnumName (&table)[N], std::int32_t value) {
    for (const EnumName& entry : table)
        if (entry.value == value) return entry.text;
    return nullptr;
}

// Whole-text, byte-for-byte comparison.
template <std::size_t N>
bool lookUpValue(const EnumAlias (&table)[N], const std::string& key, std::int32_t& value) {
    for (const EnumAlias& entry : table) {
        if (key == entry.text) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

// The converters report failures as std::string objects, which callers catch by that type.
[[noreturn]] inline void failOnNumber(const char* message, std::int32_t value) {
    throw std::string(message) + std::to_string(value);
}

[[noreturn]] inline void failOnText(const char* message, const std::string& normalisedText) {
    throw std::string(message) + normalisedText;
}

// The printed text of `value`, or `message` followed by the number when the table has no entry.
template <std::size_t N>
std::string printOrFail(const EnumName (&table)[N], std::int32_t value, const char* message) {
    if (const char* text = lookUpText(table, value)) return text;
    failOnNumber(message, value);
}

// The printed text of `value`, or `fallback` when the table has no entry.
template <std::size_t N>
std::string printOr(const EnumName (&table)[N], std::int32_t value, const char* fallback) {
    const char* text = lookUpText(table, value);
    return text ? text : fallback;
}

// The value `text` names in its normalised form, or `fallback` when the table does not accept it.
template <typename Enum, std::size_t N>
Enum parseOr(const EnumAlias (&table)[N], const std::string& text, Enum fallback) {
    std::int32_t value = fallback;
    lookUpValue(table, normaliseEnumerationText(text), value);
    return static_cast<Enum>(value);
}

// The value `text` names in its normalised form, or `message` followed by that form when the
// table does not accept it.
template <typename Enum, std::size_t N>
Enum parseOrFail(const EnumAlias (&table)[N], const std::string& text, const char* message) {
    const std::string key = normaliseEnumerationText(text);
    std::int32_t value = 0;
    if (!lookUpValue(table, key, value)) failOnText(message, key);
    return static_cast<Enum>(value);
}

} // namespace detail
} // namespace kez
