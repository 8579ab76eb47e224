#include "kez/metrics/RunMode.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kez {
namespace metrics {

bool isMultiThreadedRunMode() {
    const char* mode = std::getenv("KEZ_RUNMODE");
    if (mode == nullptr) return true;
    return std::strcmp(mode, "CPU") != 0 && std::strcmp(mode, "SINGLETHREAD") != 0;
}

int resolveThreadCount(int n) {
    if (const char* text = std::getenv("KEZ_NUM_THREADS")) {
        // The leading integer ("12abc" is 12); no digits, or a value past the long range, is no
        // setting at all.
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text, &end, 10);
        if (end != text && errno != ERANGE && value >= 1 && value <= 64) return static_cast<int>(value);
    }
    const long wanted = n < 50 ? 1 : (static_cast<long>(n) + 49) / 50;
    const unsigned hardware = std::thread::hardware_concurrency();
    const long available = hardware == 0 ? 4 : static_cast<long>(hardware);
    return static_cast<int>(std::min({wanted, available, 64L}));
}

} // namespace metrics
} // namespace kez
