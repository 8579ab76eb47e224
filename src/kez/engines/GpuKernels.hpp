#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kez/core/HostDevice.hpp"

// The per-path logic of the exotic GPU pricers, shared by the device kernels, their CPU emulation
// and the tests: the parameter records, the XORWOW generator with its single-precision Box-Muller
// normals, the daily path with its replay rule, the payoffs and the block sum. Everything here is
// single precision, as on the device.

namespace cmc {

// Growth and log-volatility of one daily step: exp((drift - vol^2 / 2) dt) and vol sqrt(dt).
struct GBM_GPU {
    float stepGrowth;
    float stepVol;
};
static_assert(sizeof(GBM_GPU) == 8, "GBM_GPU is two floats");

} // namespace cmc

namespace kez {

// The seed every exotic pricing passes to its kernel; thread g starts its generator at seed + g.
constexpr std::uint32_t kGpuSeed = 904463160U;
constexpr unsigned kGpuBlockSize = 256;
constexpr unsigned kGpuWarpSize = 32;

// Parameter record of the European kernel, copied whole to the start of the constant block.
struct EuropeanGpuParams {
    bool isCall;
    float strike;
};
static_assert(sizeof(EuropeanGpuParams) == 8, "EuropeanGpuParams is 8 bytes");
static_assert(offsetof(EuropeanGpuParams, isCall) == 0 && offsetof(EuropeanGpuParams, strike) == 4,
              "EuropeanGpuParams layout");

// Day lists longer than this do not fit the records; such products price on CPU threads.
constexpr int kGpuMaxDays = 3650;

// Parameter record of the Asian kernel. numFixDone weights the seasoned average by the fixings it
// stands for.
struct AsianGpuParams {
    bool isCall;
    float strike;
    bool fixedStrike;
    bool arithmetic;
    float averageSoFar;
    int fixingOffsets[kGpuMaxDays];
    int fixingCount;
    bool hasAverageSoFar;
    int numFixDone;
};
static_assert(sizeof(AsianGpuParams) == 14628, "AsianGpuParams is 14628 bytes");
static_assert(offsetof(AsianGpuParams, numFixDone) == 14624, "AsianGpuParams layout");

// Parameter record of the autocallable kernels (1 snowball, 2 phoenix, 3 barrier, 4 no-knock-out,
// 5 double range, 6 triple range).
struct AutoCallGpuParams {
    float accRate;
    float dividend;
    float knockInPrice;
    int knockInDays[kGpuMaxDays];
    int knockInCount;
    float knockInLeverage;
    float knockOutPrice;
    int knockOutDays[kGpuMaxDays];
    int knockOutCount;
    float knockOutCoupon;
    float noTouchCoupon;
    int productType;
    float observationPrice;
    int daysToExpiry;
    float lowerCoupon;
};
static_assert(sizeof(AutoCallGpuParams) == 29252, "AutoCallGpuParams is 29252 bytes");

struct TarfGpuParams {
    float strike;
    float leverage;
    float target;
    float faceValue;
    int buySell;
    float bonusAmount;
    float discounts[kGpuMaxDays];
    int fixingDays[kGpuMaxDays];
    int fixingCount;
    int payoffStyle;
};
static_assert(sizeof(TarfGpuParams) == 29232, "TarfGpuParams is 29232 bytes");

struct PivotTarfGpuParams {
    float highStrike;
    float pivot;
    float lowStrike;
    float leverage;
    float target;
    float discounts[kGpuMaxDays];
    int fixingDays[kGpuMaxDays];
    int fixingCount;
    int payoffStyle;
};
static_assert(sizeof(PivotTarfGpuParams) == 29228, "PivotTarfGpuParams is 29228 bytes");

// The constant block holds the largest record.
constexpr std::size_t kGpuConstantBytes = sizeof(AutoCallGpuParams);
static_assert(kGpuConstantBytes >= sizeof(AsianGpuParams) && kGpuConstantBytes >= sizeof(TarfGpuParams) &&
                  kGpuConstantBytes >= sizeof(PivotTarfGpuParams) && kGpuConstantBytes >= sizeof(EuropeanGpuParams),
              "the constant block holds every record");

// XORWOW state as the device random-number library lays it out for subsequence 0 and offset 0,
// with its Box-Muller flag and kept second value.
struct XorwowState {
    std::uint32_t d;
    std::uint32_t v[5];
    int boxMullerFlag;
    float boxMullerExtra;
};

KEZ_HOST_DEVICE inline void XorwowInit(unsigned long long seed, XorwowState& state) {
    const std::uint32_t s0 = static_cast<std::uint32_t>(seed) ^ 0xaad26b49U;
    const std::uint32_t s1 = static_cast<std::uint32_t>(seed >> 32) ^ 0xf7dcefddU;
    const std::uint32_t t0 = 1099087573U * s0;
    const std::uint32_t t1 = 2591861531U * s1;
    state.d = 6615241U + t1 + t0;
    state.v[0] = 123456789U + t0;
    state.v[1] = 362436069U ^ t0;
    state.v[2] = 521288629U + t1;
    state.v[3] = 88675123U ^ t1;
    state.v[4] = 5783321U + t0;
    state.boxMullerFlag = 0;
    state.boxMullerExtra = 0.0f;
}

KEZ_HOST_DEVICE inline std::uint32_t XorwowNext(XorwowState& state) {
    const std::uint32_t t = state.v[0] ^ (state.v[0] >> 2);
    state.v[0] = state.v[1];
    state.v[1] = state.v[2];
    state.v[2] = state.v[3];
    state.v[3] = state.v[4];
    state.v[4] = (state.v[4] ^ (state.v[4] << 4)) ^ (t ^ (t << 1));
    state.d += 362437U;
    return state.v[4] + state.d;
}

// Single-precision Box-Muller: a pair of outputs gives the sine value now and the cosine value on
// the next call. The device takes its fast sine and cosine.
KEZ_HOST_DEVICE inline float XorwowNormal(XorwowState& state) {
    if (state.boxMullerFlag == 1) {
        state.boxMullerFlag = 0;
        return state.boxMullerExtra;
    }
    constexpr float kInv2Pow32 = 2.3283064e-10f;
    constexpr float kInv2Pow32TwoPi = 2.3283064e-10f * 6.2831855f;
    const std::uint32_t x = XorwowNext(state);
    const std::uint32_t y = XorwowNext(state);
    const float u = x * kInv2Pow32 + kInv2Pow32 / 2.0f;
    const float v = y * kInv2Pow32TwoPi + kInv2Pow32TwoPi / 2.0f;
    const float s = sqrtf(-2.0f * logf(u));
    float sine, cosine;
#if defined(__CUDA_ARCH__)
    __sincosf(v, &sine, &cosine);
#else
    sine = sinf(v);
    cosine = cosf(v);
#endif
    state.boxMullerExtra = cosine * s;
    state.boxMullerFlag = 1;
    return sine * s;
}

KEZ_HOST_DEVICE inline float GpuExp(float x) {
#if defined(__CUDA_ARCH__)
    return __expf(x);
#else
    return expf(x);
#endif
}

// The daily path of one thread: S_0 = spot, S_k = S_(k-1) stepGrowth exp(stepVol z_k). Days come in
// increasing order; asking for a day before the current one replays the path from day 1 with the
// same draws, so every observation of a thread sees one path.
class GpuPathView {
public:
    KEZ_HOST_DEVICE GpuPathView(unsigned long long seed, const cmc::GBM_GPU& gbm, float spot)
        : m_gbm(gbm), m_spot(spot), m_level(spot), m_day(0) {
        XorwowInit(seed, m_start);
        m_state = m_start;
    }

    // S_day (day 0 is the spot).
    KEZ_HOST_DEVICE float Level(int day) {
        if (day < m_day) {
            m_state = m_start;
            m_level = m_spot;
            m_day = 0;
        }
        while (m_day < day) {
            m_level = m_level * m_gbm.stepGrowth * GpuExp(m_gbm.stepVol * XorwowNormal(m_state));
            ++m_day;
        }
        return m_level;
    }
    KEZ_HOST_DEVICE int Day() const { return m_day; }

private:
    cmc::GBM_GPU m_gbm;
    float m_spot;
    float m_level;
    int m_day;
    XorwowState m_start;
    XorwowState m_state;
};

// Call or put on the final level; a NaN level or strike stays NaN.
KEZ_HOST_DEVICE inline float EuropeanGpuPayoff(const EuropeanGpuParams& params, float level) {
    const float d = params.isCall ? level - params.strike : params.strike - level;
    return d < 0.0f ? 0.0f : d;
}

// The payoff of thread g of the European kernel: 0 beyond the path count; a day count below 1
// still simulates one day.
KEZ_HOST_DEVICE inline float EuropeanGpuPath(unsigned g, unsigned paths, std::uint32_t seed,
                                             const EuropeanGpuParams& params, const cmc::GBM_GPU& gbm, float spot,
                                             int days) {
    if (g >= paths) return 0.0f;
    GpuPathView path(static_cast<unsigned long long>(static_cast<std::uint32_t>(seed + g)), gbm, spot);
    return EuropeanGpuPayoff(params, path.Level(days < 1 ? 1 : days));
}

// The Asian payoff on one path: the remaining fixings S_D (offset 0 the spot, offsets beyond the
// day count read the last level), with the seasoned average counted numFixDone times.
KEZ_HOST_DEVICE inline float AsianGpuPayoff(const AsianGpuParams& params, GpuPathView& path, int days) {
    const int last = days < 1 ? 1 : days;
    float sum = 0.0f;
    float logSum = 0.0f;
    for (int i = 0; i < params.fixingCount; ++i) {
        int d = params.fixingOffsets[i];
        if (d > last) d = last;
        if (d < 0) d = 0;
        const float level = path.Level(d);
        sum += level;
        logSum += logf(level);
    }
    float count = static_cast<float>(params.fixingCount);
    if (params.hasAverageSoFar && params.averageSoFar > 0.0f && params.numFixDone > 0) {
        const float done = static_cast<float>(params.numFixDone);
        sum += params.averageSoFar * done;
        logSum += logf(params.averageSoFar) * done;
        count += done;
    }
    const float average = params.arithmetic ? sum / count : GpuExp(logSum / count);
    float underlying = average;
    float strike = params.strike;
    if (!params.fixedStrike) {
        underlying = path.Level(last);
        strike = average;
    }
    const float d = params.isCall ? underlying - strike : strike - underlying;
    return d < 0.0f ? 0.0f : d;
}

KEZ_HOST_DEVICE inline float AsianGpuPath(unsigned g, unsigned paths, std::uint32_t seed, const AsianGpuParams& params,
                                          const cmc::GBM_GPU& gbm, float spot, int days) {
    if (g >= paths) return 0.0f;
    GpuPathView path(static_cast<unsigned long long>(static_cast<std::uint32_t>(seed + g)), gbm, spot);
    return AsianGpuPayoff(params, path, days);
}

// The block sum of the kernels, in the device's order: within each warp a shuffle-down tree with
// offsets 1, 2, 4, 8, 16 (lane 0 ends with ((v0 + v1) + (v2 + v3)) + ...), then the warp sums added
// one after another.
inline float EmulatedBlockSum(float (&values)[kGpuBlockSize]) {
    float warpSums[kGpuBlockSize / kGpuWarpSize];
    for (unsigned w = 0; w < kGpuBlockSize / kGpuWarpSize; ++w) {
        float lanes[kGpuWarpSize];
        for (unsigned l = 0; l < kGpuWarpSize; ++l) lanes[l] = values[w * kGpuWarpSize + l];
        for (unsigned offset = 1; offset < kGpuWarpSize; offset *= 2)
            for (unsigned l = 0; l + offset < kGpuWarpSize; l += 2 * offset) lanes[l] += lanes[l + offset];
        warpSums[w] = lanes[0];
    }
    float sum = warpSums[0];
    for (unsigned w = 1; w < kGpuBlockSize / kGpuWarpSize; ++w) sum += warpSums[w];
    return sum;
}

} // namespace kez
