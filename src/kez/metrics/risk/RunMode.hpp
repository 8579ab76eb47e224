#pragma once

namespace kez {
namespace metrics {

// Whether the scenario-based risk calculators spread their scenarios over worker threads: false
// only when KEZ_RUNMODE is exactly "CPU" or "SINGLETHREAD". Read on every call.
bool isMultiThreadedRunMode();

// Worker threads for n work items: KEZ_NUM_THREADS when its leading integer lies in 1..64; else
// about 50 items per worker (1 below 50), at most the hardware thread count (4 when unknown) and 64.
// Read on every call.
int resolveThreadCount(int n);

} // namespace metrics
} // namespace kez
