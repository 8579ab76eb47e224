/*
 * Prices options by Monte Carlo, either on a CUDA device or by running the same kernel threads on
 * the CPU. Each pricing function checks its inputs, narrows the spot to float, obtains the sum of
 * the path payoffs from the chosen backend and returns that sum times scale over N. The emulation
 * walks the threads in blocks of kGpuBlockSize, so its single-precision sums round in a fixed
 * order. Device launches share one process-wide mutex, which the emulated branches never take.
 */
#include "kez/engines/GpuPricer.hpp"

#include <mutex>

#include "kez/core/Error.hpp"
#include "kez/engines/ExoticGpuPaths.hpp"
#include "kez/engines/MonteCarloThreads.hpp"

namespace kez {

#if defined(KEZ_HAVE_CUDA)
namespace {

// The constant block and the accumulators are shared by every GPU pricing of the process.
std::mutex& deviceMutex() {
    // A function-local static is built on first use, and C++ makes that initialisation
    // thread-safe, so two pricings arriving together still get one mutex.
    static std::mutex mutex;
    return mutex;
}

} // namespace
#endif

namespace detail {

double EmulateEuropeanPricer(unsigned N, const EuropeanGpuParams& record, const cmc::GBM_GPU& gbm, float spot,
                             int days) {
    // Rounds up to whole blocks: N = 1000 gives (1000 + 255) / 256 = 4 blocks, or 1024 threads.
    // The path function returns 0 for the last 24, so payoffs is filled in full and the padding
    // leaves the sum unchanged.
    const unsigned blocks = (N + kGpuBlockSize - 1) / kGpuBlockSize;
    double accumulator = 0.0;
    float payoffs[kGpuBlockSize];
    for (unsigned b = 0; b < blocks; ++b) {
        for (unsigned t = 0; t < kGpuBlockSize; ++t)
            payoffs[t] = EuropeanGpuPath(b * kGpuBlockSize + t, N, kGpuSeed, record, gbm, spot, days);
        // Each block is summed in float, as in the kernel, and only then widened; adding the
        // payoffs straight into the double would round differently.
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
    // The upper bound is the length of fixingOffsets, which the path function indexes up to
    // fixingCount. With no fixing and no seasoned average the payoff would divide 0 by 0.
    if (record.fixingCount < 1 || record.fixingCount > kGpuMaxDays)
        KEZ_FAIL("Asian GPU record: fixing count must lie in 1..", kGpuMaxDays);
    const unsigned paths = static_cast<unsigned>(N);
    double sum = 0.0;
    if (backend == GpuBackend::Emulated) {
        sum = detail::EmulateAsianPricer(paths, record, gbm, static_cast<float>(spot), days);
    } else {
        if (!HasCudaDevice()) KEZ_FAIL("No GPU Installed!");
#if defined(KEZ_HAVE_CUDA)
        // Taken after the device check and held to the end of this branch, so sum is already set
        // when another pricing may launch.
        std::lock_guard<std::mutex> lock(deviceMutex());
        sum = detail::LaunchAsianPricer(accumulator.Get(), paths, record, gbm, static_cast<float>(spot), days);
#else
        (void)accumulator;
#endif
    }
    return sum * scale / N;
}

namespace {

// The kernel's threads in block order on the CPU.
template <class Record, class PathFn>
double emulate(unsigned N, const Record& record, const cmc::GBM_GPU& gbm, float spot, int days, PathFn pathFn) {
    const unsigned blocks = (N + kGpuBlockSize - 1) / kGpuBlockSize;
    double accumulator = 0.0;
    float payoffs[kGpuBlockSize];
    for (unsigned b = 0; b < blocks; ++b) {
        for (unsigned t = 0; t < kGpuBlockSize; ++t)
            payoffs[t] = pathFn(b * kGpuBlockSize + t, N, kGpuSeed, record, gbm, spot, days);
        accumulator += static_cast<double>(EmulatedBlockSum(payoffs));
    }
    return accumulator;
}

// The callables are template parameters so that launchFn may be a plain int where there is no
// CUDA: the call to it is compiled only under KEZ_HAVE_CUDA. pathFn serves the emulated branch
// alone.
template <class Record, class PathFn, class LaunchFn>
double runOnGpu(DeviceAccumulator& accumulator, int N, const Record& record, const cmc::GBM_GPU& gbm, double scale,
                double spot, int days, GpuBackend backend, PathFn pathFn, LaunchFn launchFn) {
    mc::CheckPathCount(N);
    const unsigned paths = static_cast<unsigned>(N);
    double sum = 0.0;
    if (backend == GpuBackend::Emulated) {
        sum = emulate(paths, record, gbm, static_cast<float>(spot), days, pathFn);
    } else {
        if (!HasCudaDevice()) KEZ_FAIL("No GPU Installed!");
#if defined(KEZ_HAVE_CUDA)
        std::lock_guard<std::mutex> lock(deviceMutex());
        sum = launchFn(accumulator.Get(), paths, record, gbm, static_cast<float>(spot), days);
#else
        (void)accumulator;
        (void)launchFn;
#endif
    }
    return sum * scale / N;
}

// Unlike the Asian check, this one lets an empty list pass. A count above kGpuMaxDays would exceed
// the record's fixed arrays.
void checkDayCount(int count, const char* what) {
    if (count < 0 || count > kGpuMaxDays) KEZ_FAIL(what, " must hold 0..", kGpuMaxDays, " days, not ", count);
}

#if !defined(KEZ_HAVE_CUDA)
constexpr int kNoLaunch = 0;
#endif

} // namespace

double PriceAutoCallOnGpu(DeviceAccumulator& accumulator, int N, const AutoCallGpuParams& record,
                          const cmc::GBM_GPU& gbm, double scale, double spot, int days, GpuBackend backend) {
    // These checks run before the path count is looked at, so a bad record is reported first, and
    // for both backends alike.
    checkDayCount(record.knockInCount, "autocallable knock-in list");
    checkDayCount(record.knockOutCount, "autocallable knock-out list");
    if (record.productType < 1 || record.productType > 6)
        KEZ_FAIL("autocallable product type must lie in 1..6, not ", record.productType);
#if defined(KEZ_HAVE_CUDA)
    return runOnGpu(accumulator, N, record, gbm, scale, spot, days, backend, AutoCallGpuPath,
                    detail::LaunchAutoCallPricer);
#else
    return runOnGpu(accumulator, N, record, gbm, scale, spot, days, backend, AutoCallGpuPath, kNoLaunch);
#endif
}

double PriceTarfOnGpu(DeviceAccumulator& accumulator, int N, const TarfGpuParams& record, const cmc::GBM_GPU& gbm,
                      double scale, double spot, int days, GpuBackend backend) {
    checkDayCount(record.fixingCount, "TARF fixing list");
#if defined(KEZ_HAVE_CUDA)
    return runOnGpu(accumulator, N, record, gbm, scale, spot, days, backend, TarfGpuPath, detail::LaunchTarfPricer);
#else
    return runOnGpu(accumulator, N, record, gbm, scale, spot, days, backend, TarfGpuPath, kNoLaunch);
#endif
}

double PricePivotTarfOnGpu(DeviceAccumulator& accumulator, int N, const PivotTarfGpuParams& record,
                           const cmc::GBM_GPU& gbm, double scale, double spot, int days, GpuBackend backend) {
    checkDayCount(record.fixingCount, "pivot TARF fixing list");
#if defined(KEZ_HAVE_CUDA)
    return runOnGpu(accumulator, N, record, gbm, scale, spot, days, backend, PivotTarfGpuPath,
                    detail::LaunchPivotTarfPricer);
#else
    return runOnGpu(accumulator, N, record, gbm, scale, spot, days, backend, PivotTarfGpuPath, kNoLaunch);
#endif
}

double PriceEuropeanOnGpu(DeviceAccumulator& accumulator, int N, const EuropeanGpuParams& record,
                          const cmc::GBM_GPU& gbm, double scale, double spot, int days, GpuBackend backend) {
    // The record has no day list to bound, so only the path count is checked; the day count passes
    // through, and the path function raises one below 1 to 1.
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
