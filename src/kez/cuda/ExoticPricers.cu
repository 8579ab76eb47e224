// Device kernels of the exotic Monte Carlo pricers and their launches. The per-path logic is the
// shared host-device code of GpuKernels.hpp; this file adds the constant block, the warp-shuffle
// block sum and the runtime calls.

#include <cuda_runtime.h>

#include "kez/engines/CudaDevice.hpp"
#include "kez/engines/ExoticGpuPaths.hpp"
#include "kez/engines/GpuKernels.hpp"
#include "kez/engines/GpuPricer.hpp"

namespace kez {

namespace {

// The record of the pricing being launched, copied whole before each launch.
__constant__ __align__(16) unsigned char s_constants[kGpuConstantBytes];

// Sums the block's payoffs (warp shuffles with offsets 1, 2, 4, 8, 16, then thread 0 over the warp
// sums) and adds the block's total to the accumulator with one atomic add.
__device__ void finalize(float payoff, double* accumulator) {
    __shared__ float temp_storage[kGpuBlockSize / kGpuWarpSize];
    const unsigned lane = threadIdx.x % kGpuWarpSize;
    const unsigned warp = threadIdx.x / kGpuWarpSize;
    for (unsigned offset = 1; offset < kGpuWarpSize; offset *= 2)
        payoff += __shfl_down_sync(0xffffffffU, payoff, offset);
    if (lane == 0) temp_storage[warp] = payoff;
    __syncthreads();
    if (threadIdx.x == 0) {
        float sum = temp_storage[0];
        for (unsigned w = 1; w < kGpuBlockSize / kGpuWarpSize; ++w) sum += temp_storage[w];
        atomicAdd(accumulator, static_cast<double>(sum));
    }
}

__global__ void EuropeanPricer(unsigned seed, unsigned N, cmc::GBM_GPU gbm, float spot, int days,
                               double* accumulator) {
    const unsigned g = blockIdx.x * blockDim.x + threadIdx.x;
    const EuropeanGpuParams& params = *reinterpret_cast<const EuropeanGpuParams*>(s_constants);
    finalize(EuropeanGpuPath(g, N, seed, params, gbm, spot, days), accumulator);
}

__global__ void AsianPricer(unsigned seed, unsigned N, cmc::GBM_GPU gbm, float spot, int days, double* accumulator) {
    const unsigned g = blockIdx.x * blockDim.x + threadIdx.x;
    const AsianGpuParams& params = *reinterpret_cast<const AsianGpuParams*>(s_constants);
    finalize(AsianGpuPath(g, N, seed, params, gbm, spot, days), accumulator);
}

__global__ void AutoCallPricer(unsigned seed, unsigned N, cmc::GBM_GPU gbm, float spot, int days,
                               double* accumulator) {
    const unsigned g = blockIdx.x * blockDim.x + threadIdx.x;
    const AutoCallGpuParams& params = *reinterpret_cast<const AutoCallGpuParams*>(s_constants);
    finalize(AutoCallGpuPath(g, N, seed, params, gbm, spot, days), accumulator);
}

__global__ void TarfPricer(unsigned seed, unsigned N, cmc::GBM_GPU gbm, float spot, int days, double* accumulator) {
    const unsigned g = blockIdx.x * blockDim.x + threadIdx.x;
    const TarfGpuParams& params = *reinterpret_cast<const TarfGpuParams*>(s_constants);
    finalize(TarfGpuPath(g, N, seed, params, gbm, spot, days), accumulator);
}

__global__ void PivotTarfPricer(unsigned seed, unsigned N, cmc::GBM_GPU gbm, float spot, int days,
                                double* accumulator) {
    const unsigned g = blockIdx.x * blockDim.x + threadIdx.x;
    const PivotTarfGpuParams& params = *reinterpret_cast<const PivotTarfGpuParams*>(s_constants);
    finalize(PivotTarfGpuPath(g, N, seed, params, gbm, spot, days), accumulator);
}

template <class Record, class Kernel>
double launch(Kernel kernel, const char* name, double* accumulator, unsigned N, const Record& record,
              const cmc::GBM_GPU& gbm, float spot, int days) {
    CheckCuda(cudaMemcpyToSymbol(s_constants, &record, sizeof(record)), "cudaMemcpyToSymbol");
    CheckCuda(cudaMemset(accumulator, 0, sizeof(double)), "cudaMemset");
    const unsigned blocks = (N + kGpuBlockSize - 1) / kGpuBlockSize;
    kernel<<<blocks, kGpuBlockSize>>>(kGpuSeed, N, gbm, spot, days, accumulator);
    CheckCuda(cudaGetLastError(), name);
    double sum = 0.0;
    CheckCuda(cudaMemcpy(&sum, accumulator, sizeof(double), cudaMemcpyDeviceToHost), "cudaMemcpy");
    return sum;
}

} // namespace

namespace detail {

double LaunchAutoCallPricer(double* accumulator, unsigned N, const AutoCallGpuParams& record,
                            const cmc::GBM_GPU& gbm, float spot, int days) {
    return launch(AutoCallPricer, "AutoCallPricer launch", accumulator, N, record, gbm, spot, days);
}

double LaunchTarfPricer(double* accumulator, unsigned N, const TarfGpuParams& record, const cmc::GBM_GPU& gbm,
                        float spot, int days) {
    return launch(TarfPricer, "TarfPricer launch", accumulator, N, record, gbm, spot, days);
}

double LaunchPivotTarfPricer(double* accumulator, unsigned N, const PivotTarfGpuParams& record,
                             const cmc::GBM_GPU& gbm, float spot, int days) {
    return launch(PivotTarfPricer, "PivotTarfPricer launch", accumulator, N, record, gbm, spot, days);
}


double LaunchEuropeanPricer(double* accumulator, unsigned N, const EuropeanGpuParams& record,
                            const cmc::GBM_GPU& gbm, float spot, int days) {
    CheckCuda(cudaMemcpyToSymbol(s_constants, &record, sizeof(record)), "cudaMemcpyToSymbol");
    CheckCuda(cudaMemset(accumulator, 0, sizeof(double)), "cudaMemset");
    const unsigned blocks = (N + kGpuBlockSize - 1) / kGpuBlockSize;
    EuropeanPricer<<<blocks, kGpuBlockSize>>>(kGpuSeed, N, gbm, spot, days, accumulator);
    CheckCuda(cudaGetLastError(), "EuropeanPricer launch");
    double sum = 0.0;
    CheckCuda(cudaMemcpy(&sum, accumulator, sizeof(double), cudaMemcpyDeviceToHost), "cudaMemcpy");
    return sum;
}

double LaunchAsianPricer(double* accumulator, unsigned N, const AsianGpuParams& record, const cmc::GBM_GPU& gbm,
                         float spot, int days) {
    CheckCuda(cudaMemcpyToSymbol(s_constants, &record, sizeof(record)), "cudaMemcpyToSymbol");
    CheckCuda(cudaMemset(accumulator, 0, sizeof(double)), "cudaMemset");
    const unsigned blocks = (N + kGpuBlockSize - 1) / kGpuBlockSize;
    AsianPricer<<<blocks, kGpuBlockSize>>>(kGpuSeed, N, gbm, spot, days, accumulator);
    CheckCuda(cudaGetLastError(), "AsianPricer launch");
    double sum = 0.0;
    CheckCuda(cudaMemcpy(&sum, accumulator, sizeof(double), cudaMemcpyDeviceToHost), "cudaMemcpy");
    return sum;
}

} // namespace detail

} // namespace kez
