#pragma once

// Runs every (position, scenario) pair of a repricing table on `threads` workers, each pair
// repriced by one worker `rounds` times, so that tests compare concurrent answers with one-thread ones.

#include "kez/metrics/framework/IUnifiedRepricing.hpp"

#include <atomic>
#include <cstddef>
#include <limits>
#include <thread>
#include <vector>

namespace kez_test {

struct RepricingThreadRun {
    std::vector<double> values; // position-major: k = position * scenarios + scenario
    int failures = 0;
};

template <class Position>
RepricingThreadRun repriceOnThreads(const std::vector<Position>& positions,
                                    const std::vector<kez::metrics::UnifiedMarketScenario>& scenarios, int threads,
                                    int rounds = 1) {
    const std::size_t n = positions.size() * scenarios.size();
    RepricingThreadRun run;
    run.values.assign(n, std::numeric_limits<double>::quiet_NaN());
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round)
                for (std::size_t k = static_cast<std::size_t>(t); k < n; k += static_cast<std::size_t>(threads)) {
                    try {
                        run.values[k] = positions[k / scenarios.size()]->reprice(scenarios[k % scenarios.size()]);
                    } catch (...) {
                        ++failures;
                    }
                }
        });
    for (std::thread& w : workers) w.join();
    run.failures = failures.load();
    return run;
}

} // namespace kez_test
