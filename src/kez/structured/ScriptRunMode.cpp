/*
 * Chooses how scripts are run, as a number: 1 for a single CPU thread, 2 for several, 3 for the
 * GPU. The choice combines the KEZ_RUNMODE environment variable, the build's CUDA switch and a
 * device check.
 */
#include "kez/structured/ScriptRunMode.hpp"

#include "kez/engines/CudaDevice.hpp"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace kez {

namespace detail {

const char* const kScriptRunModeGpuFallbackWarning =
    "[VAdovazStructure] KEZ_RUNMODE=GPU 被忽略：链接到的 VEZIDudeve 是 CUDA=OFF 的桩实现，已回落到 MultithreadCPU。\n"
    "  根因：所有 build 目录共用源码树下的 lib/ 与 bin/ 输出，CUDA=OFF 的构建会覆盖 CUDA=ON 的 VEZIDudeve.lib。\n"
    "  处置：从 CUDA=ON 的 build 目录重建 VEZIDudeve 后再运行。\n";

const char* const kScriptRunModeNoDeviceWarning =
    "[VAdovazStructure] KEZ_RUNMODE=GPU ignored: no usable CUDA device (none present, or the driver cannot run "
    "this CUDA runtime); falling back to MultithreadCPU.\n";

// Names are matched exactly, so "gpu" in lower case counts as unknown and gets the automatic
// choice without a warning.
std::int32_t scriptRunModeOf(const char* value, bool gpuPricerBuilt, bool (*hasDevice)(),
                             std::atomic<bool>& warned, std::ostream& warnings) {
    if (value != nullptr) {
        if (std::strcmp(value, "GPU") == 0) {
            // A request the machine cannot serve (no device, or a driver older than the runtime)
            // falls back as a build without the device pricer does: a run mode never fails.
            if (gpuPricerBuilt && hasDevice != nullptr && hasDevice())
                return 3;
            // exchange returns the old value, so only one of several racing threads writes the
            // warning.
            if (!warned.exchange(true))
                warnings << (gpuPricerBuilt ? kScriptRunModeNoDeviceWarning : kScriptRunModeGpuFallbackWarning)
                         << std::flush;
            return 2;
        }
        if (std::strcmp(value, "CPU") == 0 || std::strcmp(value, "SINGLETHREAD") == 0)
            return 1;
        if (std::strcmp(value, "MCPU") == 0 || std::strcmp(value, "MULTITHREADCPU") == 0)
            return 2;
    }
    // Reached for an unset or unknown value. The device is probed only when the build has the GPU
    // pricer.
    return gpuPricerBuilt && hasDevice != nullptr && hasDevice() ? 3 : 2;
}

} // namespace detail

bool scriptGpuPricerBuilt() {
#if defined(KEZ_HAVE_CUDA)
    return true;
#else
    return false;
#endif
}

std::int32_t getScriptRunMode() {
    // Shared by all calls, so the fallback is reported once per process, while the environment
    // variable is read again on each call.
    static std::atomic<bool> warned{false};
    return detail::scriptRunModeOf(std::getenv("KEZ_RUNMODE"), scriptGpuPricerBuilt(), &HasCudaDevice, warned,
                                   std::cerr);
}

} // namespace kez
