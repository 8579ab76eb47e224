#pragma once

// Python-facing bid/ask option-quote volatility surface of an equity or commodity (VolSurface2): a
// bid and an ask surface from each side's strikes, 0 call / 1 put types, premiums and implied
// volatilities (JSON-array texts) on shared expiries, with a risk-free MYieldCurve2 and a dividend
// yield, a flat rate and an MForwardCurve2, or both curves. Market objects are given as wrappers or
// their handles, each confirmed in the type registry; the surface keeps its own copies. Its handle
// (getHandler) is recorded as VolSurface2 and goes with the surface. Sides are "BID", "ASK" and any
// other text for the mid (the mean of the two).

#include <boost/shared_ptr.hpp>

#include <string>

#include "vol/VolHandles.hpp"

namespace kez {

class MCalendar;
class MForwardCurve2;
class MYieldCurve2;

class MVolSurface2 {
public:
    MVolSurface2();
    // Bid/ask spots, a risk-free bid/ask curve and a dividend yield.
    MVolSurface2(const char* referenceDate, double bidSpot, double askSpot, const char* expiryDates,
                 const char* bidStrikes, const char* bidOptionTypes, const char* bidPremiums, const char* askStrikes,
                 const char* askOptionTypes, const char* askPremiums, void* riskFreeRateCurve2, double dividend,
                 int smileInterpolation, void* calendar, int dateAdjusterRule, const char* bidImpliedVols,
                 const char* askImpliedVols, const char* spotDate, int miniStrikeSize);
    MVolSurface2(const char* referenceDate, double bidSpot, double askSpot, const char* expiryDates,
                 const char* bidStrikes, const char* bidOptionTypes, const char* bidPremiums, const char* askStrikes,
                 const char* askOptionTypes, const char* askPremiums, MYieldCurve2* riskFreeRateCurve2,
                 double dividend, int smileInterpolation, MCalendar* calendar, int dateAdjusterRule,
                 const char* bidImpliedVols, const char* askImpliedVols, const char* spotDate, int miniStrikeSize);
    // A risk-free bid/ask curve and a bid/ask forward curve.
    MVolSurface2(const char* referenceDate, const char* expiryDates, const char* bidStrikes,
                 const char* bidOptionTypes, const char* bidPremiums, const char* askStrikes,
                 const char* askOptionTypes, const char* askPremiums, void* riskFreeRateCurve2, void* forwardCurve2,
                 int smileInterpolation, void* calendar, int dateAdjusterRule, const char* bidImpliedVols,
                 const char* askImpliedVols, const char* spotDate, int miniStrikeSize, bool usingImpVols = false);
    MVolSurface2(const char* referenceDate, const char* expiryDates, const char* bidStrikes,
                 const char* bidOptionTypes, const char* bidPremiums, const char* askStrikes,
                 const char* askOptionTypes, const char* askPremiums, MYieldCurve2* riskFreeRateCurve2,
                 MForwardCurve2* forwardCurve2, int smileInterpolation, MCalendar* calendar, int dateAdjusterRule,
                 const char* bidImpliedVols, const char* askImpliedVols, const char* spotDate, int miniStrikeSize,
                 bool usingImpVols = false);
    // A flat risk-free rate and a bid/ask forward curve.
    MVolSurface2(const char* referenceDate, const char* expiryDates, const char* bidStrikes,
                 const char* bidOptionTypes, const char* bidPremiums, const char* askStrikes,
                 const char* askOptionTypes, const char* askPremiums, double riskFreeRate, void* forwardCurve2,
                 int smileInterpolation, void* calendar, int dateAdjusterRule, const char* bidImpliedVols,
                 const char* askImpliedVols, const char* spotDate, int miniStrikeSize);
    MVolSurface2(const char* referenceDate, const char* expiryDates, const char* bidStrikes,
                 const char* bidOptionTypes, const char* bidPremiums, const char* askStrikes,
                 const char* askOptionTypes, const char* askPremiums, double riskFreeRate,
                 MForwardCurve2* forwardCurve2, int smileInterpolation, MCalendar* calendar, int dateAdjusterRule,
                 const char* bidImpliedVols, const char* askImpliedVols, const char* spotDate, int miniStrikeSize);
    MVolSurface2(const MVolSurface2&) = delete;
    MVolSurface2& operator=(const MVolSurface2&) = delete;

    // interpType 2 (strike interpolation) is the only method.
    double GetVolatility(double strike, const char* expiry, const char* side = "MID", int interpType = 2,
                         double level = 0.0);
    double StrikeFromString(const char* quote, const char* side, int optionFlag, const char* expiry,
                            double level = 0.0, double extra = 0.0);
    const char* DeltaStringFromStrike(double strike, int optionFlag, double level);
    double GetSpot(const char* side);
    double GetDividend();
    double GetRiskFreeRate(const char* date, bool asValueDate, const char* side);
    double GetForward(const char* date, bool asValueDate, const char* side);
    const char* ExpiryDates(const char* side);
    const char* ExpiryTimes(const char* side);
    const char* GetForwards(const char* side);
    const char* Strikes(const char* side);
    const char* Volatilities(const char* side);
    const char* GetReferenceDate();
    const char* GetSpotDate();

    // The surface as JSON text (two blanks per level).
    std::string toJson();
    // The surface's handle, recorded as VolSurface2; None without a surface.
    void* getHandler();

#ifndef SWIG
    const boost::shared_ptr<VolSurface2>& keeper() const { return m_surface; }

private:
    const VolSurface2& held(const char* method) const;
    boost::shared_ptr<VolSurface2> m_surface;
#endif
};

} // namespace kez
