/*
 * Reads threading settings from environment variables, treating unusable values as unset.
 */
#include "kez/core/RunModeEnvironment.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kez {
namespace runmode {

bool singleThreadRequested() {
    const char* mode = std::getenv("KEZ_RUNMODE");
    return mode != nullptr && (std::strcmp(mode, "CPU") == 0 || std::strcmp(mode, "SINGLETHREAD") == 0);
}

int requestedThreadCount() {
    const char* text = std::getenv("KEZ_NUM_THREADS");
    if (text == nullptr) return 0;
    char* end = nullptr;
    // strtol does not reset errno on success, so an old ERANGE would reject a good value. "8x"
    // gives 8; "65" gives 0.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end != text && errno != ERANGE && value >= 1 && value <= 64) return static_cast<int>(value);
    return 0;
}

} // namespace runmode
} // namespace kez
