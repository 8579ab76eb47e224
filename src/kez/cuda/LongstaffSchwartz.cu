// Device kernels and driver of the Longstaff-Schwartz pricer. The per-step logic (regression record,
// projection, cash-flow rule) is the shared host-device code of LeastSquaresKernels.hpp, which the
// emulated device path and the tests run on the CPU.

#include <cuda_runtime.h>
#include <curand.h>

#include <cmath>

#include "kez/core/Error.hpp"
#include "kez/engines/LeastSquaresKernels.hpp"
#include "kez/engines/LongstaffSchwartz.hpp"

namespace kez {

namespace {

constexpr int kScratchDoubles = 8192;
constexpr int kBetaBlocks = 128;

void checkCuda(cudaError_t status, int line) {
    if (status == cudaSuccess) return;
    cudaGetLastError();
    KEZ_FAIL_IN("kez::RunLongstaffSchwartzGpu", "CUDA Error at line ", line, " in ", __FILE__, ": ",
                cudaGetErrorString(status));
}

void checkRand(curandStatus_t status, int line) {
    if (status == CURAND_STATUS_SUCCESS) return;
    KEZ_FAIL_IN("kez::RunLongstaffSchwartzGpu", "CURAND Error at line ", line, " in ", __FILE__, ": ",
                static_cast<int>(status));
}

// Every resource of one pricing, released whatever path leaves the driver.
struct Resources {
    cudaStream_t stream = nullptr;
    curandGenerator_t generator = nullptr;
    cudaEvent_t start = nullptr;
    cudaEvent_t stop = nullptr;
    double* samples = nullptr;
    double* matrix = nullptr;
    double* records = nullptr;
    int* flags = nullptr;
    double* scratch = nullptr;
    double* result = nullptr;

    ~Resources() {
        if (stream) cudaStreamSynchronize(stream);
        if (start) cudaEventDestroy(start);
        if (stop) cudaEventDestroy(stop);
        if (result) cudaFreeHost(result);
        if (generator) curandDestroyGenerator(generator);
        cudaFree(scratch);
        cudaFree(flags);
        cudaFree(records);
        cudaFree(matrix);
        cudaFree(samples);
        if (stream) cudaStreamDestroy(stream);
        cudaGetLastError();
    }
};

// Sum over the block of one value per thread (shared-memory tree); the total is valid in thread 0.
template <int Block>
__device__ double blockSum(double value, double* shared) {
    shared[threadIdx.x] = value;
    __syncthreads();
    for (int half = Block / 2; half > 0; half /= 2) {
        if (static_cast<int>(threadIdx.x) < half) shared[threadIdx.x] += shared[threadIdx.x + half];
        __syncthreads();
    }
    const double total = shared[0];
    __syncthreads();
    return total;
}

template <int Block, class Payoff>
__global__ void __launch_bounds__(Block) generate_paths_kernel(int steps, int paths, Payoff payoff, double dt,
                                                               double spot, double carry, double vol,
                                                               const double* samples, double* matrix) {
    const int path = blockIdx.x * Block + threadIdx.x;
    if (path >= paths) return;
    const double drift = (carry - 0.5 * vol * vol) * dt;
    const double diffusion = vol * sqrt(dt);
    double S = spot;
    for (int t = 0; t < steps; ++t) {
        const size_t at = static_cast<size_t>(t) * paths + path;
        S *= exp(drift + diffusion * samples[at]);
        matrix[at] = t + 1 < steps ? S : payoff(S);
    }
}

template <int Block, class Payoff>
__global__ void __launch_bounds__(Block, 4) prepare_svd_kernel(int paths, int minInTheMoney, Payoff payoff,
                                                               const double* matrix, int* flags, double* records) {
    __shared__ double shared[Block];
    const int t = blockIdx.x;
    const double* row = matrix + static_cast<size_t>(t) * paths;
    LsmcMoments local;
    for (int i = threadIdx.x; i < paths; i += Block)
        if (payoff.InTheMoney(row[i])) local.Add(row[i]);
    LsmcMoments m;
    m.n = blockSum<Block>(local.n, shared);
    m.s1 = blockSum<Block>(local.s1, shared);
    m.s2 = blockSum<Block>(local.s2, shared);
    m.s3 = blockSum<Block>(local.s3, shared);
    m.s4 = blockSum<Block>(local.s4, shared);
    if (threadIdx.x != 0) return;
    if (m.n < minInTheMoney) {
        flags[t] = 1;
        return;
    }
    LsmcRegressionRecord(m, records + static_cast<size_t>(t) * kLsmcRecordSize);
}

template <int Block, class Payoff>
__global__ void __launch_bounds__(Block, 8) compute_partial_beta_kernel(int paths, Payoff payoff,
                                                                        const double* record, const double* row,
                                                                        const double* cash, const int* flag,
                                                                        double* scratch) {
    __shared__ double shared[Block];
    if (*flag) return;
    double sums[3] = {0.0, 0.0, 0.0};
    for (int i = blockIdx.x * Block + threadIdx.x; i < paths; i += Block * gridDim.x) {
        if (!payoff.InTheMoney(row[i])) continue;
        double w[3];
        LsmcProjection(record, row[i], w);
        for (int j = 0; j < 3; ++j) sums[j] += w[j] * cash[i];
    }
    for (int j = 0; j < 3; ++j) {
        const double total = blockSum<Block>(sums[j], shared);
        if (threadIdx.x == 0) scratch[j * kBetaBlocks + blockIdx.x] = total;
    }
}

template <int Block>
__global__ void compute_final_beta_kernel(const int* flag, double* scratch) {
    __shared__ double shared[Block];
    if (*flag) {
        if (threadIdx.x < 3) scratch[threadIdx.x] = 0.0;
        return;
    }
    double parts[3];
    for (int j = 0; j < 3; ++j) parts[j] = scratch[j * kBetaBlocks + threadIdx.x];
    __syncthreads();
    for (int j = 0; j < 3; ++j) {
        const double total = blockSum<Block>(parts[j], shared);
        if (threadIdx.x == 0) scratch[j] = total;
    }
}

template <int Block, class Payoff>
__global__ void update_cashflow_kernel(int paths, Payoff payoff, double disc, const double* beta, const double* row,
                                       const int* flag, double* cash) {
    const bool skip = *flag != 0;
    const double b[3] = {beta[0], beta[1], beta[2]};
    for (int i = blockIdx.x * Block + threadIdx.x; i < paths; i += Block * gridDim.x)
        cash[i] = skip ? cash[i] * disc : LsmcUpdateCashflow(payoff, b, disc, row[i], cash[i]);
}

template <int Block>
__global__ void compute_partial_sums_kernel(int paths, const double* cash, double* scratch) {
    __shared__ double shared[Block];
    const int i = blockIdx.x * Block + threadIdx.x;
    const double total = blockSum<Block>(i < paths ? cash[i] : 0.0, shared);
    if (threadIdx.x == 0) scratch[blockIdx.x] = total;
}

template <int Block>
__global__ void compute_final_sum_kernel(int paths, int blocks, double disc, double* scratch) {
    __shared__ double shared[Block];
    double local = 0.0;
    for (int i = threadIdx.x; i < blocks; i += Block) local += scratch[i];
    __syncthreads();
    const double total = blockSum<Block>(local, shared);
    if (threadIdx.x == 0) scratch[0] = total * disc / paths;
}

template <class Payoff>
void RunLongstaffSchwartzSteps(Resources& r, int steps, int paths, const Payoff& payoff, double dt, double spot,
                               double rate, double carry, double vol) {
    const size_t count = static_cast<size_t>(steps) * paths;
    checkRand(curandGenerateNormalDouble(r.generator, r.samples, count, 0.0, 1.0), __LINE__);
    generate_paths_kernel<256><<<(paths + 255) / 256, 256, 0, r.stream>>>(steps, paths, payoff, dt, spot, carry, vol,
                                                                          r.samples, r.matrix);
    checkCuda(cudaGetLastError(), __LINE__);
    checkCuda(cudaMemsetAsync(r.flags, 0, steps * sizeof(int), r.stream), __LINE__);
    prepare_svd_kernel<256><<<steps - 1, 256, 0, r.stream>>>(paths, kLsmcMinInTheMoney, payoff, r.matrix, r.flags,
                                                              r.records);
    checkCuda(cudaGetLastError(), __LINE__);
    const double disc = std::exp(-rate * dt);
    int device = 0;
    int processors = 0;
    int perProcessor = 0;
    checkCuda(cudaGetDevice(&device), __LINE__);
    checkCuda(cudaDeviceGetAttribute(&processors, cudaDevAttrMultiProcessorCount, device), __LINE__);
    checkCuda(cudaDeviceGetAttribute(&perProcessor, cudaDevAttrMaxThreadsPerMultiProcessor, device), __LINE__);
    const double capacity = static_cast<double>(processors) * perProcessor;
    const int blocks = (paths + 127) / 128;
    int updateGrid = blocks;
    const double waves = blocks * 128.0 / capacity;
    if (capacity > 0.0 && waves < 10.0 && waves - std::floor(waves) < 0.6)
        updateGrid = static_cast<int>(std::max(std::floor(waves), 1.0) * capacity / 128.0);
    double* cash = r.matrix + static_cast<size_t>(steps - 1) * paths;
    for (int t = steps - 2; t >= 0; --t) {
        const double* row = r.matrix + static_cast<size_t>(t) * paths;
        const double* record = r.records + static_cast<size_t>(t) * kLsmcRecordSize;
        compute_partial_beta_kernel<128><<<kBetaBlocks, 128, 0, r.stream>>>(paths, payoff, record, row, cash,
                                                                            r.flags + t, r.scratch);
        checkCuda(cudaGetLastError(), __LINE__);
        compute_final_beta_kernel<128><<<1, 128, 0, r.stream>>>(r.flags + t, r.scratch);
        checkCuda(cudaGetLastError(), __LINE__);
        update_cashflow_kernel<128><<<updateGrid, 128, 0, r.stream>>>(paths, payoff, disc, r.scratch, row,
                                                                      r.flags + t, cash);
        checkCuda(cudaGetLastError(), __LINE__);
    }
    compute_partial_sums_kernel<128><<<blocks, 128, 0, r.stream>>>(paths, cash, r.scratch);
    checkCuda(cudaGetLastError(), __LINE__);
    compute_final_sum_kernel<128><<<1, 128, 0, r.stream>>>(paths, blocks, disc, r.scratch);
    checkCuda(cudaGetLastError(), __LINE__);
    checkCuda(cudaMemcpyAsync(r.result, r.scratch, sizeof(double), cudaMemcpyDeviceToHost, r.stream), __LINE__);
}

} // namespace

double RunLongstaffSchwartzGpu(int steps, int paths, bool isPut, double strike, double T, double spot, double rate,
                               double carry, double vol) {
    if (steps < 2 || paths < 1 || paths > 128 * kScratchDoubles)
        KEZ_FAIL_IN("kez::RunLongstaffSchwartzGpu", "LSMC: the device path needs at least 2 steps and 1 to ",
                    128 * kScratchDoubles, " paths (", steps, " steps, ", paths, " paths given)");
    const double dt = T / steps;
    const size_t count = static_cast<size_t>(steps) * paths;
    Resources r;
    checkCuda(cudaStreamCreate(&r.stream), __LINE__);
    checkCuda(cudaMalloc(&r.samples, count * sizeof(double)), __LINE__);
    checkCuda(cudaMalloc(&r.matrix, count * sizeof(double)), __LINE__);
    checkCuda(cudaMalloc(&r.records, static_cast<size_t>(steps) * kLsmcRecordSize * sizeof(double)), __LINE__);
    checkCuda(cudaMalloc(&r.flags, static_cast<size_t>(steps) * sizeof(int)), __LINE__);
    checkCuda(cudaMalloc(&r.scratch, kScratchDoubles * sizeof(double)), __LINE__);
    checkCuda(cudaMallocHost(&r.result, sizeof(double)), __LINE__);
    checkRand(curandCreateGenerator(&r.generator, CURAND_RNG_PSEUDO_MRG32K3A), __LINE__);
    checkRand(curandSetStream(r.generator, r.stream), __LINE__);
    checkRand(curandSetPseudoRandomGeneratorSeed(r.generator, 12354ULL), __LINE__);
    checkCuda(cudaEventCreate(&r.start), __LINE__);
    checkCuda(cudaEventCreate(&r.stop), __LINE__);
    checkCuda(cudaEventRecord(r.start, r.stream), __LINE__);
    if (isPut) RunLongstaffSchwartzSteps(r, steps, paths, PayoffPut{strike}, dt, spot, rate, carry, vol);
    else RunLongstaffSchwartzSteps(r, steps, paths, PayoffCall{strike}, dt, spot, rate, carry, vol);
    checkCuda(cudaEventRecord(r.stop, r.stream), __LINE__);
    checkCuda(cudaEventSynchronize(r.stop), __LINE__);
    return *r.result;
}

} // namespace kez
