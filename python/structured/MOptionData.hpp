#pragma once

// Python-facing option quote set (OptionData): spot, quotes (expiries, strikes, 0 call / 1 put types,
// mid, bid and ask premiums as JSON-array texts), risk-free and underlying rates as flat numbers
// (NaN: none) or curves, and two bid/ask curve pairs; checked and calibrated on construction. The
// curves are copied. Its handle (getHandler) is recorded as OptionData while the object holds it.

#include <memory>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class MYieldCurve;
class MYieldCurve2;
class OptionData;

class MOptionData {
public:
    MOptionData(const char* referenceDate, int setting, double spot, const char* expiryDates, const char* strikes,
                const char* optionTypes, const char* midPremiums, const char* bidPremiums, const char* askPremiums,
                MYieldCurve* riskFreeCurve, MYieldCurve* underlyingCurve, MYieldCurve2* riskFreeCurve2,
                MYieldCurve2* underlyingCurve2, double riskFreeRate, double underlyingRate, int calibrationSetting);
    // The same with curve handles (getHandler()).
    MOptionData(const char* referenceDate, int setting, double spot, const char* expiryDates, const char* strikes,
                const char* optionTypes, const char* midPremiums, const char* bidPremiums, const char* askPremiums,
                void* riskFreeCurve, void* underlyingCurve, void* riskFreeCurve2, void* underlyingCurve2,
                double riskFreeRate, double underlyingRate, int calibrationSetting);
    ~MOptionData();
    MOptionData(const MOptionData&) = delete;
    MOptionData& operator=(const MOptionData&) = delete;

    const char* GetTraceFileName();
    // None after Dispose.
    void* getHandler();
    // Lets go of the quote set; repeatable.
    void Dispose();

#ifndef SWIG
private:
    std::unique_ptr<OptionData> m_data;
    TypeRegistry::Registration m_registration;
#endif
};

} // namespace kez

#ifndef SWIG
KEZ_TYPE_NAME(kez::OptionData, "class kez::OptionData")
#endif
