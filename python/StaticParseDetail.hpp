#pragma once

// Helpers shared by the StaticParse sources; not part of the interface.

#include <cjson/cJSON.h>

#include <memory>
#include <ostream>
#include <string>

namespace kez {
namespace StaticParse {
namespace detail {

struct JsonDeleter {
    void operator()(cJSON* item) const noexcept { cJSON_Delete(item); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// The kind codes that messages print: false 0, true 1, null 2, number 3, text 4, array 5, object 6.
int kindCode(const cJSON* item) noexcept;

double numberValue(const cJSON* item) noexcept;
// Truncated toward zero and saturated at the ends of the 32-bit range; 1 for true.
int intValue(const cJSON* item) noexcept;

// The whole value parsed, or null when the text is null, empty or no JSON (the lenient readers).
JsonPtr parseLenient(const char* text);

// Strict array for the reader `name`; null for a null or empty text.
JsonPtr strictArray(const char* text, const char* name);

void writeJsonString(std::ostream& out, const std::string& text);

void writeJsonChar(std::ostream& out, char c);

} // namespace detail
} // namespace StaticParse
} // namespace kez
