#pragma once

#include "kez/engines/CudaDevice.hpp"
#include "kez/engines/GpuKernels.hpp"

namespace kez {

// Where a GPU pricing runs. Device: the CUDA device, "No GPU Installed!" when there is none (or the
// library was built without nvcc). Emulated: the CPU runs the kernel's threads in block order, with
// the same draws, single-precision path and block sums; it needs no device.
enum class GpuBackend { Device, Emulated };

// The European Monte Carlo on the GPU: N paths of `days` daily steps from `spot`, the mean payoff
// times `scale`. The accumulator is the product's device double; a process-wide lock covers the
// record copy, the launch and the read-back, so that concurrent pricings never share the constant
// block or an accumulator. N below 1 throws Error "\n\t illegal number of simulations "; a CUDA
// failure throws Error "CUDA ERROR: <call>: <text>".
double PriceEuropeanOnGpu(DeviceAccumulator& accumulator, int N, const EuropeanGpuParams& record,
                          const cmc::GBM_GPU& gbm, double scale, double spot, int days,
                          GpuBackend backend = GpuBackend::Device);

// The Asian Monte Carlo on the GPU, as the European one; a record with no fixing to come or more
// than kGpuMaxDays of them throws Error (the option prices those on the CPU).
double PriceAsianOnGpu(DeviceAccumulator& accumulator, int N, const AsianGpuParams& record, const cmc::GBM_GPU& gbm,
                       double scale, double spot, int days, GpuBackend backend = GpuBackend::Device);

// The autocallable, TARF and pivot TARF kernels, as the Asian one. The autocallable record's
// productType (1 to 6) chooses the rule; day lists over kGpuMaxDays, or an unknown type, throw Error.
double PriceAutoCallOnGpu(DeviceAccumulator& accumulator, int N, const AutoCallGpuParams& record,
                          const cmc::GBM_GPU& gbm, double scale, double spot, int days,
                          GpuBackend backend = GpuBackend::Device);
double PriceTarfOnGpu(DeviceAccumulator& accumulator, int N, const TarfGpuParams& record, const cmc::GBM_GPU& gbm,
                      double scale, double spot, int days, GpuBackend backend = GpuBackend::Device);
double PricePivotTarfOnGpu(DeviceAccumulator& accumulator, int N, const PivotTarfGpuParams& record,
                           const cmc::GBM_GPU& gbm, double scale, double spot, int days,
                           GpuBackend backend = GpuBackend::Device);

namespace detail {
double EmulateAsianPricer(unsigned N, const AsianGpuParams& record, const cmc::GBM_GPU& gbm, float spot, int days);
// The emulated kernel: the sum of the path payoffs over the blocks, in block order.
double EmulateEuropeanPricer(unsigned N, const EuropeanGpuParams& record, const cmc::GBM_GPU& gbm, float spot,
                             int days);
#if defined(KEZ_HAVE_CUDA)
// Copies the record, zeroes the accumulator, launches the kernel and returns the accumulated sum
// (defined with the kernels).
double LaunchEuropeanPricer(double* accumulator, unsigned N, const EuropeanGpuParams& record,
                            const cmc::GBM_GPU& gbm, float spot, int days);
double LaunchAsianPricer(double* accumulator, unsigned N, const AsianGpuParams& record, const cmc::GBM_GPU& gbm,
                         float spot, int days);
double LaunchAutoCallPricer(double* accumulator, unsigned N, const AutoCallGpuParams& record,
                            const cmc::GBM_GPU& gbm, float spot, int days);
double LaunchTarfPricer(double* accumulator, unsigned N, const TarfGpuParams& record, const cmc::GBM_GPU& gbm,
                        float spot, int days);
double LaunchPivotTarfPricer(double* accumulator, unsigned N, const PivotTarfGpuParams& record,
                             const cmc::GBM_GPU& gbm, float spot, int days);
#endif
} // namespace detail

} // namespace kez
