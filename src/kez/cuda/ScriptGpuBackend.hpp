#pragma once

#include "kez/cuda/ScriptDeviceTypes.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kez {

// The device calls of a script GPU pricing, one virtual per CUDA runtime call it makes. Each returns
// the runtime's status code (0 for success); errorText gives the runtime's text for a code. Two
// implementations: the CUDA runtime (CUDA builds only) and an emulated device in host memory whose
// launch runs the kernel body on the calling thread, blocks in order and threads in order, adding
// the per-thread values into the sums in thread order.
class ScriptGpuBackend {
public:
    enum Symbol { DeviceConstants = 0, ReportConstants = 1 };
    enum CopyKind { HostToDevice = 1, DeviceToHost = 2 };

    virtual ~ScriptGpuBackend() = default;
    virtual int copyToSymbol(Symbol symbol, const void* source, std::size_t bytes) = 0;  // cudaMemcpyToSymbol
    virtual int allocate(void** pointer, std::size_t bytes) = 0;                        // cudaMalloc
    virtual int copy(void* target, const void* source, std::size_t bytes, CopyKind kind) = 0;  // cudaMemcpy
    virtual int fill(void* pointer, int value, std::size_t bytes) = 0;                  // cudaMemset
    // The kernel of a model type (1 to 4) on `blocks` blocks of `threads` threads.
    virtual int launch(std::int32_t modelType, unsigned blocks, unsigned threads, const ScriptKernelArgs& args) = 0;
    virtual int lastError() = 0;                                                        // cudaGetLastError
    virtual int synchronize() = 0;                                                      // cudaDeviceSynchronize
    virtual int release(void* pointer) = 0;                                             // cudaFree
    virtual std::string errorText(int status) const = 0;                                // cudaGetErrorString

    // The backend GPU pricings use: the one a test selected, else the CUDA runtime in CUDA builds,
    // else none (null).
    static ScriptGpuBackend* active();
    // Test-only: selects `backend` for the GPU pricings of the process (null goes back to the
    // default) and returns the previous selection.
    static ScriptGpuBackend* setForTesting(ScriptGpuBackend* backend);
    // The process's emulated device.
    static ScriptGpuBackend& emulated();
};

// The emulated device: host memory, the kernel body run in thread order.
class EmulatedScriptGpuBackend : public ScriptGpuBackend {
public:
    int copyToSymbol(Symbol symbol, const void* source, std::size_t bytes) override;
    int allocate(void** pointer, std::size_t bytes) override;
    int copy(void* target, const void* source, std::size_t bytes, CopyKind kind) override;
    int fill(void* pointer, int value, std::size_t bytes) override;
    int launch(std::int32_t modelType, unsigned blocks, unsigned threads, const ScriptKernelArgs& args) override;
    int lastError() override;
    int synchronize() override { return 0; }
    int release(void* pointer) override;
    std::string errorText(int status) const override;

    // The grid of the last launch.
    unsigned lastBlocks() const { return m_lastBlocks; }
    unsigned lastThreads() const { return m_lastThreads; }

private:
    alignas(16) unsigned char m_deviceConstants[sizeof(ScriptDeviceConstants)] = {};
    alignas(16) unsigned char m_reportConstants[sizeof(ReportData)] = {};
    int m_pending = 0;
    unsigned m_lastBlocks = 0, m_lastThreads = 0;
};

#if defined(KEZ_HAVE_CUDA)
// The CUDA runtime's backend (ScriptPricer.cu).
ScriptGpuBackend& scriptCudaRuntimeBackend();
#endif

} // namespace kez
