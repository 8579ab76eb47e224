#pragma once

#include "kez/cuda/ScriptGpuBackend.hpp"
#include "kez/script/ScriptPricer.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kez {

class CudaScriptingReporter;
class ScriptProduct;

// Throws Error "CUDA ERROR: <call>: <the backend's text>" when `status` is not 0.
void CheckCuda(ScriptGpuBackend& backend, int status, const char* call);

// The device arrays of one run, freed on every way out. release() frees them all through the
// backend and raises the first failing free once every array has been handed back.
class ScriptDeviceArrays {
public:
    explicit ScriptDeviceArrays(ScriptGpuBackend& backend) : m_backend(backend) {}
    ~ScriptDeviceArrays();
    ScriptDeviceArrays(const ScriptDeviceArrays&) = delete;
    ScriptDeviceArrays& operator=(const ScriptDeviceArrays&) = delete;

    // A checked allocation of `bytes` (more than 0) that this holder frees.
    void* allocate(std::size_t bytes);
    // allocate, then a checked host-to-device copy of `bytes` from `source`.
    void* upload(const void* source, std::size_t bytes);
    void release();

private:
    ScriptGpuBackend& m_backend;
    std::vector<void*> m_arrays;
};

// One concatenated device array of the rows and one of their lengths (each null when there is
// nothing to hold); returns the number of rows.
std::int32_t uploadRows(ScriptDeviceArrays& arrays, const std::vector<std::vector<std::int32_t>>& rows,
                        std::int32_t** data, std::int32_t** lengths);
std::int32_t uploadRows(ScriptDeviceArrays& arrays, const std::vector<std::vector<double>>& rows, double** data,
                        std::int32_t** lengths);

// The host side of a GPU pricing of a prepared and compiled script: uploads the constants and
// arrays, launches the model's kernel on (N + 255) / 256 blocks of 256 threads, waits and collects
// the averages (and, when pathValues is given, every path's values by name). A process-wide mutex
// covers the constant uploads, the launch and the read-back, since the constant blocks are shared
// by every pricing. On failure averages and pathValues are left as they were.
void launchScriptPricer(const ScriptProduct& product, const ScriptRunInputs& in, bool bsDailySteps,
                        CudaScriptingReporter& reporter, ScriptGpuBackend& backend, std::vector<double>& averages,
                        std::map<std::string, std::vector<double>>* pathValues);

} // namespace kez
