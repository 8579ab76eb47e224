/*
 * Gives a GPU run its own sample arrays and brings them back to the host. allocateBuffers sizes
 * the host arrays through the base class, then allocates and clears device arrays of the same
 * shape. The kernel fills those through the block that sampleBlock returns, and copyDeviceSamples
 * must run after it and before the report is written. An array without a device pointer is
 * skipped, so a failed allocation only loses samples.
 */
#include "kez/script/CudaScriptingReporter.hpp"

#include "kez/cuda/ScriptGpuBackend.hpp"
#include "kez/script/ScriptGpuLaunch.hpp"

#include <cstdio>

namespace kez {

namespace {

std::size_t scriptSampleBytes(std::int32_t rows, std::int64_t width) {
    return rows > 0 && width > 0 ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(width) * sizeof(double)
                                 : 0;
}

} // namespace

// The backend is held by reference and used here, so it must outlive the reporter.
CudaScriptingReporter::~CudaScriptingReporter() { releaseDevice(); }

// Nulling each pointer makes a repeated call do nothing.
void CudaScriptingReporter::releaseDevice() noexcept {
    for (double** p : {&deviceData.pricePaths, &deviceData.eventSpots, &deviceData.variableValues}) {
        // A release failing in a destructor cannot be reported; the memory goes with the context.
        if (*p)
            m_backend.release(*p);
        *p = nullptr;
    }
}

void CudaScriptingReporter::allocateBuffers() {
    ScriptingReporter::allocateBuffers();
    releaseDevice();
    // The copy brings the row and column counts; the host addresses that come with it must be
    // cleared before releaseDevice could take them for device memory.
    deviceData = hostData;
    deviceData.pricePaths = deviceData.eventSpots = deviceData.variableValues = nullptr;
    const std::size_t bytes[3] = {
        scriptSampleBytes(hostData.pricePathRows, hostData.pricePathLength),
        scriptSampleBytes(hostData.eventSpotRows, hostData.eventCount),
        scriptSampleBytes(hostData.variableRows, static_cast<std::int64_t>(hostData.variableCount) * hostData.eventCount)};
    double** targets[3] = {&deviceData.pricePaths, &deviceData.eventSpots, &deviceData.variableValues};
    for (int k = 0; k < 3; ++k) {
        if (bytes[k] == 0)
            continue;
        void* memory = nullptr;
        int status = m_backend.allocate(&memory, bytes[k]);
        const char* failed = "cudaMalloc";
        // Stored before the fill, so that releaseDevice also frees this block when the fill fails.
        if (status == 0) {
            *targets[k] = static_cast<double*>(memory);
            // Rows the kernel leaves alone read as zeros, as the host arrays do.
            status = m_backend.fill(memory, 0, bytes[k]);
            failed = "cudaMemset";
        }
        if (status != 0) {
            std::fprintf(stderr, "%s failed: %s\n", failed, m_backend.errorText(status).c_str());
            m_backend.lastError();
            releaseDevice();
            return;
        }
    }
}

void CudaScriptingReporter::copyDeviceSamples() {
    const ReportData& h = hostData;
    // Sizes are worked out again from hostData, so its counts must not change after
    // allocateBuffers.
    const std::size_t bytes[3] = {scriptSampleBytes(h.pricePathRows, h.pricePathLength),
                                  scriptSampleBytes(h.eventSpotRows, h.eventCount),
                                  scriptSampleBytes(h.variableRows, static_cast<std::int64_t>(h.variableCount) * h.eventCount)};
    double* const hosts[3] = {h.pricePaths, h.eventSpots, h.variableValues};
    double* const devices[3] = {deviceData.pricePaths, deviceData.eventSpots, deviceData.variableValues};
    for (int k = 0; k < 3; ++k)
        if (hosts[k] && devices[k] && bytes[k] > 0)
            CheckCuda(m_backend, m_backend.copy(hosts[k], devices[k], bytes[k], ScriptGpuBackend::DeviceToHost),
                      "cudaMemcpy");
}

} // namespace kez
