#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>

namespace kez {

// The run mode of a scripted structure's pricing (1 one thread, 2 CPU worker threads, 3 CUDA GPU)
// from KEZ_RUNMODE, read afresh at every call and compared case-sensitively: "GPU" asks for the
// device pricer, "CPU" and "SINGLETHREAD" one thread, "MCPU" and "MULTITHREADCPU" the worker
// threads; any other text or none takes the GPU when this build has the device pricer and a device
// answers, else the worker threads. Never fails. A GPU request in a build without the device pricer,
// or where no usable device answers, runs on the worker threads and says so once per process on
// standard error.
std::int32_t getScriptRunMode();

// Whether this build carries the CUDA script pricer.
bool scriptGpuPricerBuilt();

namespace detail {

// getScriptRunMode with its surroundings given: the variable's text (null when unset), whether the
// device pricer is built, the device probe (asked only when the choice depends on it), the
// once-only flag of the warning and the stream that receives it.
std::int32_t scriptRunModeOf(const char* value, bool gpuPricerBuilt, bool (*hasDevice)(),
                             std::atomic<bool>& warned, std::ostream& warnings);

// The warnings written when a GPU request falls back to the worker threads: in a build without the
// device pricer, and in one with it where no usable device answers.
extern const char* const kScriptRunModeGpuFallbackWarning;
extern const char* const kScriptRunModeNoDeviceWarning;

} // namespace detail
} // namespace kez
