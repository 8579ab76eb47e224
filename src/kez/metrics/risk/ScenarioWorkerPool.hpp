#pragma once

#include <functional>

namespace kez {
namespace metrics {

// Runs block(0) .. block(blocks - 1) and returns once every one of them has ended, with no block
// left queued. The calling thread runs block 0, then any block that no worker has taken yet; the
// others run on the process-wide scenario workers, which outlive the call (starting threads on
// every call cost more than a short simulation) and are added as a call needs them, up to
// blocks - 1. A block that throws does not stop the others: the exception of the lowest failing
// block is raised here once all have ended. One block runs on the caller alone.
//
// The workers are never joined: at process exit they wait on the pool's state, which is never
// destroyed. A forked child starts a pool of its own on its first call.
void runScenarioBlocks(int blocks, const std::function<void(int)>& block);

} // namespace metrics
} // namespace kez
