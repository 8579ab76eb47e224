/*
 * Wraps the CUDA runtime so that the rest of the library also builds without it. HasCudaDevice
 * gates the allocation in DeviceAccumulator::Get, and CheckCuda turns runtime codes into errors.
 * The accumulator owns at most one allocation, and release leaves it empty and ready for reuse.
 */
#include "kez/engines/CudaDevice.hpp"

#include <utility>

#include "kez/core/Error.hpp"

#if defined(KEZ_HAVE_CUDA)
#include <cuda_runtime_api.h>
#endif

namespace kez {

namespace {

#if defined(KEZ_HAVE_CUDA)
bool detectDevice() {
    int count = 0;
    if (cudaGetDeviceCount(&count) != cudaSuccess) {
        cudaGetLastError();
        return false;
    }
    int usable = 0;
    for (int device = 0; device < count; ++device) {
        cudaDeviceProp properties{};
        if (cudaGetDeviceProperties(&properties, device) != cudaSuccess) {
            // A device that cannot be queried is skipped, so it does not hide a usable one after
            // it.
            cudaGetLastError();
            continue;
        }
        if (properties.major != 9999) ++usable;
    }
    return usable > 0;
}
#endif

} // namespace

bool HasCudaDevice() {
#if defined(KEZ_HAVE_CUDA)
    // A function-local static is initialised once, even with concurrent first callers.
    static const bool present = detectDevice();
    return present;
#else
    return false;
#endif
}

void CheckCuda(int status, const char* call) {
#if defined(KEZ_HAVE_CUDA)
    if (status == cudaSuccess) return;
    // The message is built from the passed status, so clearing the runtime's last error first
    // loses nothing.
    const cudaError_t error = static_cast<cudaError_t>(status);
    cudaGetLastError();
    KEZ_FAIL("CUDA ERROR: ", call, ": ", cudaGetErrorString(error));
#else
    if (status == 0) return;
    KEZ_FAIL("CUDA ERROR: ", call, ": CUDA runtime not built in (code ", status, ")");
#endif
}

DeviceAccumulator::~DeviceAccumulator() { release(); }

DeviceAccumulator::DeviceAccumulator(DeviceAccumulator&& other) noexcept
    : m_device(std::exchange(other.m_device, nullptr)) {}

DeviceAccumulator& DeviceAccumulator::operator=(DeviceAccumulator&& other) noexcept {
    if (this != &other) {
        // The old allocation must go before the pointer is overwritten, or it would leak; the
        // self-assignment test keeps this from freeing the very memory being moved.
        release();
        m_device = std::exchange(other.m_device, nullptr);
    }
    return *this;
}

double* DeviceAccumulator::Get() {
    if (m_device != nullptr) return m_device;
    // In a build without CUDA this test always fails, so the null pointer below is never returned.
    if (!HasCudaDevice()) KEZ_FAIL("No GPU Installed!");
#if defined(KEZ_HAVE_CUDA)
    void* memory = nullptr;
    CheckCuda(cudaMalloc(&memory, sizeof(double)), "cudaMalloc");
    m_device = static_cast<double*>(memory);
#endif
    return m_device;
}

void DeviceAccumulator::release() noexcept {
#if defined(KEZ_HAVE_CUDA)
    // A failing release cannot be reported from a destructor; the runtime's error is cleared so that
    // it does not surface in an unrelated later call.
    if (m_device != nullptr && cudaFree(m_device) != cudaSuccess) cudaGetLastError();
#endif
    m_device = nullptr;
}

} // namespace kez
