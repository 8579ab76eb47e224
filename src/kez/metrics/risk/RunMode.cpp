#include "kez/metrics/risk/RunMode.hpp"

#include <algorithm>
#include <thread>

#include "kez/core/RunModeEnvironment.hpp"

namespace kez {
namespace metrics {

bool isMultiThreadedRunMode() { return !runmode::singleThreadRequested(); }

int resolveThreadCount(int n) {
    if (const int requested = runmode::requestedThreadCount()) return requested;
    const long wanted = n < 50 ? 1 : (static_cast<long>(n) + 49) / 50;
    // The hardware count is read from files on each call: a single worker needs no count.
    if (wanted <= 1) return 1;
    const unsigned hardware = std::thread::hardware_concurrency();
    const long available = hardware == 0 ? 4 : static_cast<long>(hardware);
    return static_cast<int>(std::min({wanted, available, 64L}));
}

} // namespace metrics
} // namespace kez
