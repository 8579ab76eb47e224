#pragma once

namespace kez {
namespace runmode {

// True when KEZ_RUNMODE is exactly "CPU" or "SINGLETHREAD": work that could fan out over worker
// threads stays on the calling thread. Read on every call.
bool singleThreadRequested();

// The worker count KEZ_NUM_THREADS sets: its leading integer when that lies in 1..64, else 0 (no
// setting; no digits, or a value past the long range, count as none). Read on every call.
int requestedThreadCount();

} // namespace runmode
} // namespace kez
