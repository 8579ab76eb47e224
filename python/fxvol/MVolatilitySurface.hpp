#pragma once

// Python-facing delta-quoted FX smile engine: per-expiry ATM volatilities, 25- and 10-delta
// butterflies and risk reversals, and domestic and foreign rates given as numbers or as two yield
// curves. Installs no signal handlers: every failure is an exception.

#include <memory>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class VolatilitySurface;

class MVolatilitySurface {
public:
    // Rates as JSON number arrays, one per expiry.
    MVolatilitySurface(const char* referenceDate, const char* spotDate, double spot, int riskReversalSign,
                       bool premiumAdjusted, int interestRateType, int smileModel, int timeInterpolation,
                       const char* expiryDates, const char* deliveryDates, const char* atmVols,
                       const char* butterfly25, const char* riskReversal25, const char* butterfly10,
                       const char* riskReversal10, const char* domesticRates, const char* foreignRates);
    // Rates from two yield-curve handles (copied).
    MVolatilitySurface(const char* referenceDate, const char* spotDate, double spot, int riskReversalSign,
                       bool premiumAdjusted, int interestRateType, int smileModel, int timeInterpolation,
                       const char* expiryDates, const char* deliveryDates, const char* atmVols,
                       const char* butterfly25, const char* riskReversal25, const char* butterfly10,
                       const char* riskReversal10, void* domesticRateCurve, void* foreignRateCurve);
    ~MVolatilitySurface();
    MVolatilitySurface(const MVolatilitySurface&) = delete;
    MVolatilitySurface& operator=(const MVolatilitySurface&) = delete;

    double GetATMVol(const char* expiryDate);
    double GetVolatility(double strike, const char* expiryDate, int quoteType = 2);
    double InterpolateRate(const char* date, bool foreign, bool discountFactor);
    const char* ViewVolatilities();
    // The engine's handle, recorded as VolatilitySurface until Dispose; None after it.
    void* getHandler();
    void Dispose();

private:
    const VolatilitySurface& held() const;
    std::unique_ptr<VolatilitySurface> m_instance;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
