#pragma once

#include "kez/script/ScriptingReporter.hpp"

namespace kez {

class ScriptGpuBackend;

// The report of a GPU run: the kernel writes its sample rows into device arrays (deviceData, the
// block handed to the device), which are copied into the host arrays before the report is written.
// A device allocation that fails prints "cudaMalloc failed: <text>" to standard error and leaves
// every device array null: the run goes on without samples.
class CudaScriptingReporter : public ScriptingReporter {
public:
    explicit CudaScriptingReporter(ScriptGpuBackend& backend) : m_backend(backend) {}
    ~CudaScriptingReporter() override;

    ReportData& sampleBlock() override { return deviceData; }
    // Device to host, all three arrays; a failing copy raises "CUDA ERROR: cudaMemcpy: <text>".
    void copyDeviceSamples();

    ReportData deviceData;

protected:
    void allocateBuffers() override;

private:
    void releaseDevice() noexcept;

    ScriptGpuBackend& m_backend;
};

} // namespace kez
