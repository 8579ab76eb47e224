// Device kernels of the script Monte Carlo and the CUDA runtime's backend for their host side. The
// per-thread body is the shared host-device code of ScriptPathBody.hpp; this file adds the two
// constant blocks, the cuRAND generator and the runtime calls.

#include <cuda_runtime.h>
#include <curand_kernel.h>

#include "kez/cuda/ScriptGpuBackend.hpp"
#include "kez/cuda/ScriptPathBody.hpp"

namespace kez {

__constant__ __align__(16) unsigned char s_device_constants[sizeof(ScriptDeviceConstants)];
__constant__ __align__(16) unsigned char s_report_constants[sizeof(ReportData)];

// cuRAND's XORWOW, positioned at subsequence i of the seed's stream.
struct RandomGenGPU {
    curandStateXORWOW_t state;
    __device__ void init(std::uint32_t seed, std::uint64_t i) {
        curand_init(static_cast<unsigned long long>(seed), i, 0ULL, &state);
    }
    __device__ double normal() { return curand_normal_double(&state); }
};

template <class Simulator, class Real, class Generator>
__global__ void ScripingPricer(unsigned seed, int N, const int* eventDates, int eventCount, const int* code,
                               const int* codeLengths, int streamCount, const double* pools, const int* poolCounts,
                               int poolCountRows, double* pathValues, int variableCount, const double* parameters,
                               int parameterCount, const double* history, int historyCount, double* sums) {
    const std::int64_t i = static_cast<std::int64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
    const ScriptKernelArgs a{seed,          N,         eventDates,     eventCount,    code,       codeLengths,
                             streamCount,   pools,     poolCounts,     poolCountRows, pathValues, variableCount,
                             parameters,    parameterCount, history,  historyCount,  sums};
    const auto& constants = *reinterpret_cast<const ScriptDeviceConstants*>(s_device_constants);
    const auto& report = *reinterpret_cast<const ReportData*>(s_report_constants);
    Generator generator;
    if (!runScriptPath<Simulator>(constants, report, a, i, generator))
        return;
    if (sums == nullptr)
        return;
    const Real* row = pathValues + i * variableCount;
    for (int j = 0; j < variableCount; ++j)
        atomicAdd(sums + j, row[j]);
}

namespace {

class CudaRuntimeScriptBackend final : public ScriptGpuBackend {
public:
    int copyToSymbol(Symbol symbol, const void* source, std::size_t bytes) override {
        return symbol == DeviceConstants ? cudaMemcpyToSymbol(s_device_constants, source, bytes)
                                         : cudaMemcpyToSymbol(s_report_constants, source, bytes);
    }
    int allocate(void** pointer, std::size_t bytes) override { return cudaMalloc(pointer, bytes); }
    int copy(void* target, const void* source, std::size_t bytes, CopyKind kind) override {
        return cudaMemcpy(target, source, bytes,
                          kind == HostToDevice ? cudaMemcpyHostToDevice : cudaMemcpyDeviceToHost);
    }
    int fill(void* pointer, int value, std::size_t bytes) override { return cudaMemset(pointer, value, bytes); }
    int launch(std::int32_t modelType, unsigned blocks, unsigned threads, const ScriptKernelArgs& a) override {
        switch (modelType) {
        case 1: run<CudaSimpleBlackScholesSimulator>(blocks, threads, a); break;
        case 2: run<CudaSimpleBachelierSimulator>(blocks, threads, a); break;
        case 3: run<CudaSimpleHestonSimulator>(blocks, threads, a); break;
        case 4: run<CudaSimpleDupireSimulator>(blocks, threads, a); break;
        default: return cudaErrorInvalidValue;
        }
        return cudaPeekAtLastError();
    }
    int lastError() override { return cudaGetLastError(); }
    int synchronize() override { return cudaDeviceSynchronize(); }
    int release(void* pointer) override { return cudaFree(pointer); }
    std::string errorText(int status) const override {
        return cudaGetErrorString(static_cast<cudaError_t>(status));
    }

private:
    template <class Simulator>
    static void run(unsigned blocks, unsigned threads, const ScriptKernelArgs& a) {
        ScripingPricer<Simulator, double, RandomGenGPU><<<blocks, threads>>>(
            a.seed, a.paths, a.eventDates, a.eventCount, a.code, a.codeLengths, a.streamCount, a.pools,
            a.poolCounts, a.poolCountRows, a.pathValues, a.variableCount, a.parameters, a.parameterCount,
            a.history, a.historyCount, a.sums);
    }
};

} // namespace

ScriptGpuBackend& scriptCudaRuntimeBackend() {
    static CudaRuntimeScriptBackend backend;
    return backend;
}

} // namespace kez
