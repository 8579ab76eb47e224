#include "kez/engines/GpuPricer.hpp"

#include <mutex>

#include "kez/core/Error.hpp"
#include "kez/engines/MonteCarloThreads.hpp"

namespace kez {

#if defined(KEZ_HAVE_CUDA)
namespace {

// The constant block and the accumulators are shared by every GPU pricing of the process.
std::mutex& deviceMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace
#endif

namespace detail {

double EmulateEuropeanPricer(unsigned N, const EuropeanGpuParams& record, const cmc::GBM_GPU& gbm, float spot,
                             int days) {
    const unsigned blocks = (N + kGpuBlockSize - 1) / kGpuBlockSize;
    double accumulator = 0.0;
    float payoffs[kGpuBlockSize];
    for (unsigned b = 0; b < blocks; ++b) {
        for (unsigned t = 0; t < kGpuBlockSize; ++t)
            payoffs[t] = EuropeanGpuPath(b * kGpuBlockSize + t, N, kGpuSeed, record, gbm, spot, days);
        accumulator += static_cast<double>(EmulatedBlockSum(payoffs));
    }
    return accumulator;
}

double EmulateAsianPricer(unsigned N, const AsianGpuParams& record, const cmc::GBM_GPU& gbm, float spot, int days) {
    const unsigned blocks = (N + kGpuBlockSize - 1) / kGpuBlockSize;
    double accumulator = 0.0;
    float payoffs[kGpuBlockSize];
    for (unsigned b = 0; b < blocks; ++b) {
        for (unsigned t = 0; t < kGpuBlockSize; ++t)
            payoffs[t] = AsianGpuPath(b * kGpuBlockSize + t, N, kGpuSeed, record, gbm, spot, days);
        accumulator += static_cast<double>(EmulatedBlockSum(payoffs));
    }
    return accumulator;
}

} // namespace detail

double PriceAsianOnGpu(DeviceAccumulator& accumulator, int N, const AsianGpuParams& record, const cmc::GBM_GPU& gbm,
                       double scale, double spot, int days, GpuBackend backend) {
    mc::CheckPathCount(N);
    if (record.fixingCount < 1 || record.fixingCount > kGpuMaxDays)
        KEZ_FAIL("Asian GPU record: fixing count must lie in 1..", kGpuMaxDays);
    const unsigned paths = static_cast<unsigned>(N);
    double sum = 0.0;
    if (backend == GpuBackend::Emulated) {
        sum = detail::EmulateAsianPricer(paths, record, gbm, static_cast<float>(spot), days);
    } else {
        if (!HasCudaDevice()) KEZ_FAIL("No GPU Installed!");
#if defined(KEZ_HAVE_CUDA)
        std::lock_guard<std::mutex> lock(deviceMutex());
        sum = detail::LaunchAsianPricer(accumulator.Get(), paths, record, gbm, static_cast<float>(spot), days);
#else
        (void)accumulator;
#endif
    }
    return sum * scale / N;
}

double PriceEuropeanOnGpu(DeviceAccumulator& accumulator, int N, const EuropeanGpuParams& record,
                          const cmc::GBM_GPU& gbm, double scale, double spot, int days, GpuBackend backend) {
    mc::CheckPathCount(N);
    const unsigned paths = static_cast<unsigned>(N);
    double sum = 0.0;
    if (backend == GpuBackend::Emulated) {
        sum = detail::EmulateEuropeanPricer(paths, record, gbm, static_cast<float>(spot), days);
    } else {
        if (!HasCudaDevice()) KEZ_FAIL("No GPU Installed!");
#if defined(KEZ_HAVE_CUDA)
        std::lock_guard<std::mutex> lock(deviceMutex());
        sum = detail::LaunchEuropeanPricer(accumulator.Get(), paths, record, gbm, static_cast<float>(spot), days);
#else
        (void)accumulator;
#endif
    }
    return sum * scale / N;
}

} // namespace kez
