/*
 * Maps a thread index to the discounted value of one simulated path, for three products. Each path
 * function seeds its own GpuPathView, lays the kernel parameters out as the rule's terms and
 * returns the rule's result, or 0 for an index beyond the path count.
 */
#pragma once

#include <cstdint>

#include "kez/engines/ExoticPathRules.hpp"
#include "kez/engines/GpuKernels.hpp"

// One GPU thread's path of the autocallable and target-redemption kernels: the shared rules of
// ExoticPathRules.hpp on the thread's single-precision daily path.

namespace kez {

// The braces fill AutoCallTerms by position, so the order must follow its fields: two swapped
// floats would still compile. lowerCoupon lands in extraCoupon, which type 6 pays below
// knockInPrice.
KEZ_HOST_DEVICE inline AutoCallTerms<float> AutoCallTermsOf(const AutoCallGpuParams& p) {
    return AutoCallTerms<float>{p.accRate,         p.knockInPrice,  p.knockOutPrice,    p.knockOutCoupon,
                                p.noTouchCoupon,   p.lowerCoupon,   p.observationPrice, p.knockInDays,
                                p.knockInCount,    p.knockOutDays,  p.knockOutCount,    p.productType,
                                p.daysToExpiry};
}

KEZ_HOST_DEVICE inline float AutoCallGpuPath(unsigned g, unsigned paths, std::uint32_t seed,
                                             const AutoCallGpuParams& params, const cmc::GBM_GPU& gbm, float spot,
                                             int) {
    if (g >= paths) return 0.0f;
    // The seed wraps at 32 bits before widening: 4294967295 with g = 1 gives 0.
    GpuPathView path(static_cast<unsigned long long>(static_cast<std::uint32_t>(seed + g)), gbm, spot);
    const AutoCallTerms<float> terms = AutoCallTermsOf(params);
    // The rule can go back to early knock-in days after reading later knock-out days, so the path
    // must answer for days out of order.
    return AutoCallPathValue(terms, path);
}

KEZ_HOST_DEVICE inline float TarfGpuPath(unsigned g, unsigned paths, std::uint32_t seed, const TarfGpuParams& p,
                                         const cmc::GBM_GPU& gbm, float spot, int) {
    if (g >= paths) return 0.0f;
    GpuPathView path(static_cast<unsigned long long>(static_cast<std::uint32_t>(seed + g)), gbm, spot);
    const TarfTerms<float> terms{p.strike,      p.leverage,  p.target,     p.faceValue,   p.buySell,
                                 p.bonusAmount, p.discounts, p.fixingDays, p.fixingCount, p.payoffStyle};
    return TarfPathValue(terms, path);
}

KEZ_HOST_DEVICE inline float PivotTarfGpuPath(unsigned g, unsigned paths, std::uint32_t seed,
                                              const PivotTarfGpuParams& p, const cmc::GBM_GPU& gbm, float spot, int) {
    if (g >= paths) return 0.0f;
    GpuPathView path(static_cast<unsigned long long>(static_cast<std::uint32_t>(seed + g)), gbm, spot);
    const PivotTarfTerms<float> terms{p.highStrike, p.pivot,      p.lowStrike,   p.leverage,   p.target,
                                      p.discounts,  p.fixingDays, p.fixingCount, p.payoffStyle};
    // Gains of exactly the target keep this forward alive, while TarfPathValue stops there.
    return PivotTarfPathValue(terms, path);
}

} // namespace kez
