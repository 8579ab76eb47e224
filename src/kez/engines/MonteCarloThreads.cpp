/*
 * Turns a path count, the hardware thread count and the run-mode environment into the number of
 * CPU workers for a simulation, and rejects path counts below one.
 */
#include "kez/engines/MonteCarloThreads.hpp"

#include <algorithm>

#include "kez/core/Error.hpp"
#include "kez/core/RunModeEnvironment.hpp"

namespace kez {
namespace mc {

void CheckPathCount(int paths) {
    if (paths < 1) KEZ_FAIL("\n\t illegal number of simulations ");
}

int WorkerCount(int paths, int hardwareThreads) {
    if (hardwareThreads < 0) hardwareThreads = static_cast<int>(std::thread::hardware_concurrency());
    if (hardwareThreads == 0) hardwareThreads = 2;
    // Integer ceiling: 25 paths want one worker and 26 want two; the sum is widened first because
    // adding 24 to a large int could overflow.
    const int wanted = static_cast<int>((static_cast<long long>(paths) + 24) / 25);
    return std::max(1, std::min(wanted, hardwareThreads));
}

int DefaultModeWorkerCount(int paths) {
    if (runmode::singleThreadRequested()) return 1;
    if (const int requested = runmode::requestedThreadCount()) return std::max(1, std::min(requested, paths));
    return WorkerCount(paths);
}

bool DefaultModeMayUseGpu() { return !runmode::singleThreadRequested(); }

} // namespace mc
} // namespace kez
