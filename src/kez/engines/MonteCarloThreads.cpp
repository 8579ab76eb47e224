#include "kez/engines/MonteCarloThreads.hpp"

#include <algorithm>

#include "kez/core/Error.hpp"

namespace kez {
namespace mc {

void CheckPathCount(int paths) {
    if (paths < 1) KEZ_FAIL("\n\t illegal number of simulations ");
}

int WorkerCount(int paths, int hardwareThreads) {
    if (hardwareThreads < 0) hardwareThreads = static_cast<int>(std::thread::hardware_concurrency());
    if (hardwareThreads == 0) hardwareThreads = 2;
    const int wanted = static_cast<int>((static_cast<long long>(paths) + 24) / 25);
    return std::max(1, std::min(wanted, hardwareThreads));
}

} // namespace mc
} // namespace kez
