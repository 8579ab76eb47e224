#pragma once

#include <cmath>

#include "kez/core/HostDevice.hpp"

// The per-path rules of the autocallables and the target-redemption forwards, shared by the CPU
// payoffs, the GPU kernels and their emulation. Real is double on the CPU and float on the device;
// a path is anything with Level(day) (day 0 the start level, day d the level after d daily steps).

namespace kez {

KEZ_HOST_DEVICE inline double RuleExp(double x) { return std::exp(x); }
KEZ_HOST_DEVICE inline float RuleExp(float x) {
#if defined(__CUDA_ARCH__)
    return __expf(x);
#else
    return expf(x);
#endif
}

// A path held as an array: levels[k] is the level after k + 1 days; day 0 reads the start level and
// days beyond the array its last level.
template <class Real>
struct ArrayPath {
    const Real* levels;
    int count;
    Real start;
    KEZ_HOST_DEVICE Real Level(int day) const {
        if (day <= 0 || count <= 0) return start;
        return levels[(day < count ? day : count) - 1];
    }
};

template <class Real>
struct AutoCallTerms {
    Real accRate;
    Real knockInPrice;
    Real knockOutPrice;
    Real knockOutCoupon;
    Real noTouchCoupon;
    Real extraCoupon;
    Real observationPrice;
    const int* knockInDays;
    int knockInCount;
    const int* knockOutDays;
    int knockOutCount;
    int productType;
    int daysToExpiry;
};

// Value per unit of notional, discounted at accRate: knock-out days scanned first, in list order,
// then the knock-in days. A knock-in loses min(S_T - S0, 0) / S0 for every type; knock-outs of the
// phoenix and the barrier note discount on a 252-day basis, everything else on 365.
template <class Real, class Path>
KEZ_HOST_DEVICE Real AutoCallPathValue(const AutoCallTerms<Real>& t, Path& path) {
    const int D = t.daysToExpiry;
    const Real days = static_cast<Real>(D);
    const Real dfEnd = RuleExp(-t.accRate * days / Real(365));
    const Real S0 = t.observationPrice;
    const int type = t.productType;
    if (type == 5 || type == 6) {
        const Real ST = path.Level(D);
        if (ST != ST) return ST;
        Real c = t.noTouchCoupon;
        if (type == 5) {
            if (!(t.knockInPrice <= ST && ST <= t.knockOutPrice)) c = t.knockOutCoupon;
        } else if (ST < t.knockInPrice) {
            c = t.extraCoupon;
        } else if (ST > t.knockOutPrice) {
            c = t.knockOutCoupon;
        }
        return dfEnd * days * c / Real(365);
    }
    if (type < 1 || type > 4) return Real(0);
    int knockOut = -1;
    if (type != 4) {
        for (int j = 0; j < t.knockOutCount; ++j) {
            const Real S = path.Level(t.knockOutDays[j]);
            if (S != S) return S;
            if (S >= t.knockOutPrice) {
                knockOut = j;
                break;
            }
        }
    }
    bool knockedIn = false;
    int above = 0;
    const int scan = (type == 2 && knockOut >= 0) ? (knockOut < t.knockInCount ? knockOut : t.knockInCount)
                                                  : t.knockInCount;
    if (knockOut < 0 || type == 2) {
        for (int k = 0; k < scan; ++k) {
            const Real S = path.Level(t.knockInDays[k]);
            if (S != S) return S;
            if (S > t.knockInPrice) ++above;
            else knockedIn = true;
        }
    }
    if (knockOut >= 0) {
        const Real d = static_cast<Real>(t.knockOutDays[knockOut]);
        if (type == 1) return RuleExp(-t.accRate * d / Real(365)) * t.knockOutCoupon * d / Real(365);
        const Real df = RuleExp(-t.accRate * d / Real(252));
        return type == 2 ? df * static_cast<Real>(above) * t.knockOutCoupon : df * t.knockOutCoupon;
    }
    const Real ST = path.Level(D);
    if (ST != ST) return ST;
    const Real diff = ST - S0;
    const Real loss = (diff < Real(0) ? diff : Real(0)) / S0;
    switch (type) {
    case 1:
        return knockedIn ? dfEnd * loss : dfEnd * t.noTouchCoupon * days / Real(365);
    case 2: {
        const Real coupons = static_cast<Real>(above) * t.knockOutCoupon;
        return knockedIn ? dfEnd * (loss + coupons) : dfEnd * coupons;
    }
    case 3:
        return knockedIn ? dfEnd * loss : dfEnd * t.knockOutCoupon;
    default:
        return (knockedIn && loss != Real(0)) ? dfEnd * loss : dfEnd * days * t.knockOutCoupon / Real(365);
    }
}

template <class Real>
struct TarfTerms {
    Real strike;
    Real leverage;
    Real target;
    Real faceValue;
    int buySell;
    Real bonusAmount;
    const Real* discounts;
    const int* fixingDays;
    int fixingCount;
    int payoffStyle;
};

// Gains (faceValue times the favourable difference, a loss times the leverage) weighted by the
// discounts; the forward knocks out when the gains reach the target.
template <class Real, class Path>
KEZ_HOST_DEVICE Real TarfPathValue(const TarfTerms<Real>& t, Path& path) {
    Real accumulated = Real(0);
    Real value = Real(0);
    for (int i = 0; i < t.fixingCount; ++i) {
        const Real S = path.Level(t.fixingDays[i]);
        Real g = t.buySell == -1 ? S - t.strike : t.strike - S;
        if (!(g > Real(0))) g = g * t.leverage;
        const Real a = t.faceValue * g;
        if (a > Real(0)) accumulated += a;
        value += a * t.discounts[i];
        if (accumulated >= t.target) {
            if (t.payoffStyle == 1) value -= a * t.discounts[i];
            else if (t.payoffStyle == 2) value -= (accumulated - t.target) * t.discounts[i];
            if (t.bonusAmount > Real(0)) value += t.bonusAmount * t.discounts[i];
            return value;
        }
    }
    return value;
}

template <class Real>
struct PivotTarfTerms {
    Real highStrike;
    Real pivot;
    Real lowStrike;
    Real leverage;
    Real target;
    const Real* discounts;
    const int* fixingDays;
    int fixingCount;
    int payoffStyle;
};

// Gains per unit inside the zone around the pivot; knocks out only when the gains exceed the target.
template <class Real, class Path>
KEZ_HOST_DEVICE Real PivotTarfPathValue(const PivotTarfTerms<Real>& t, Path& path) {
    Real accumulated = Real(0);
    Real value = Real(0);
    for (int i = 0; i < t.fixingCount; ++i) {
        const Real S = path.Level(t.fixingDays[i]);
        if (S != S) return S;
        Real e = S <= t.pivot ? S - t.lowStrike : t.highStrike - S;
        if (e < Real(0)) e = e * t.leverage;
        else accumulated += e;
        value += e * t.discounts[i];
        if (accumulated > t.target) {
            if (t.payoffStyle == 1) value -= e * t.discounts[i];
            else if (t.payoffStyle == 2) value -= (accumulated - t.target) * t.discounts[i];
            return value;
        }
    }
    return value;
}

} // namespace kez
