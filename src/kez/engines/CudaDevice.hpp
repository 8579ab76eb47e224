#pragma once

#include <string>

namespace kez {

// Whether a usable CUDA device is present: at least one device whose compute capability is not the
// runtime's emulation marker. Any runtime failure (no driver, no device) reads as no device, and the
// runtime's error is cleared. Asked once; the answer holds for the process. Builds without nvcc
// answer false.
bool HasCudaDevice();

// Throws Error "CUDA ERROR: <call>: <runtime text>" when the runtime code `status` is a failure.
// The library never ends the process on a CUDA failure.
void CheckCuda(int status, const char* call);

// The one device double into which a GPU pricing sums its payoffs. Nothing is allocated until the
// first GPU pricing asks for it (Get), and nothing at all without a device; the memory is released
// once, by the handle that owns it. Move-only, so that a copied product cannot free it twice.
class DeviceAccumulator {
public:
    DeviceAccumulator() noexcept = default;
    ~DeviceAccumulator();
    DeviceAccumulator(DeviceAccumulator&& other) noexcept;
    DeviceAccumulator& operator=(DeviceAccumulator&& other) noexcept;
    DeviceAccumulator(const DeviceAccumulator&) = delete;
    DeviceAccumulator& operator=(const DeviceAccumulator&) = delete;

    // The device address, allocated on first use; Error when there is no device or the allocation
    // fails.
    double* Get();
    bool Allocated() const noexcept { return m_device != nullptr; }

private:
    void release() noexcept;

    double* m_device = nullptr;
};

} // namespace kez
