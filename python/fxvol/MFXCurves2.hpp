#pragma once

// Python-facing bid/ask curves: the bid/ask yield curve (YieldCurve2) and the bid/ask FX
// forward-points curve (FXForwardPointsCurve2). Each wrapper owns its curve; handles are recorded as
// YieldCurve2 and FXForwardPointsCurve2 and go with the curve. Handles taken are confirmed in the type
// registry first. Sides are "BID", "ASK" and "MID" (the default). One-sided copies handed out
// (GetCurve) are recorded as YieldCurve or FXForwardPointsCurve and kept, one per side, until the next
// GetCurve of that side or the wrapper's end.

#include <boost/shared_ptr.hpp>

#include <map>
#include <mutex>
#include <string>

#include "fxvol/FXVolHandles.hpp"

namespace kez {

class MCalendar;
class MYieldCurve;
class MFXForwardPointsCurve2;

class MYieldCurve2 {
public:
    MYieldCurve2();
    // Bid and ask yield curves of one reference date (handles recorded as YieldCurve, or wrappers).
    MYieldCurve2(void* bidCurve, void* askCurve);
    MYieldCurve2(MYieldCurve* bidCurve, MYieldCurve* askCurve);
#ifndef SWIG
    // A copy of the curve of its own.
    explicit MYieldCurve2(const YieldCurve2& curve);
#endif
    // Bid/ask zero rates at dates; an empty spotDate takes the spot date from the calendar.
    MYieldCurve2(int interpolationMethod, const char* referenceDate, const char* dates, const char* bidRates,
                 const char* askRates, int compounding, int interpolatedVariable, const char* spotDate);
    // Bid/ask zero rates at tenors on a calendar.
    MYieldCurve2(const char* referenceDate, const char* tenors, const char* bidRates, const char* askRates,
                 int compounding, int interpolatedVariable, int interpolationMethod, void* calendar, int dayCount,
                 const char* spotDate);
    MYieldCurve2(const char* referenceDate, const char* tenors, const char* bidRates, const char* askRates,
                 int compounding, int interpolatedVariable, int interpolationMethod, MCalendar* calendar,
                 int dayCount, const char* spotDate);
    // Implied by parity from bid/ask forward points and the other currency's bid/ask curve:
    // calculatedTarget 2 this is the pair's base currency, 3 its term currency.
    MYieldCurve2(void* fxForwardPointsCurve2, void* yieldCurve2, int calculatedTarget, void* calendar);
    MYieldCurve2(MFXForwardPointsCurve2* fxForwardPointsCurve2, MYieldCurve2* yieldCurve2,
                 int calculatedTarget, MCalendar* calendar);
    MYieldCurve2(const MYieldCurve2&) = delete;
    MYieldCurve2& operator=(const MYieldCurve2&) = delete;

    double DiscountFactor(const char* date, const char* side = "MID");
    double ZeroRate(const char* date, const char* side = "MID");
    const char* GetReferenceDate();
    // Handle of a one-sided copy (recorded as YieldCurve).
    void* GetCurve(const char* side);
    void Dispose();
    void* getHandler();

#ifndef SWIG
    const boost::shared_ptr<YieldCurve2>& keeper() const { return m_curve; }
    // Holds a copy of the curve from now on (the live market-data store rebinds its objects so).
    void assignFromSharedPtr(const boost::shared_ptr<YieldCurve2>& curve);

private:
    const YieldCurve2& held() const;
    boost::shared_ptr<YieldCurve2> m_curve;
    std::mutex m_outMutex;
    std::map<std::string, boost::shared_ptr<void>> m_out;
#endif
};

class MFXForwardPointsCurve2 {
public:
    MFXForwardPointsCurve2();
    // Quoted USD/CNY points at tenors.
    MFXForwardPointsCurve2(const char* referenceDate, double bidSpot, const char* bidPoints, double askSpot,
                           const char* askPoints, const char* tenors, int interpolation, void* calendar,
                           double scaleFactor = 10000.0, double digits = 1.0);
    // Quoted points of a pair; a scale factor or digits not above 0 take the pair's.
    MFXForwardPointsCurve2(const char* referenceDate, double bidSpot, const char* bidPoints, double askSpot,
                           const char* askPoints, const char* tenors, int interpolation, void* calendar,
                           const char* pair, double scaleFactor = 0.0, double digits = 0.0);
    // Implied by parity from the base and term currencies' bid/ask curves (handles of YieldCurve2).
    MFXForwardPointsCurve2(const char* referenceDate, double bidSpot, double askSpot, void* baseCurve,
                           void* termCurve, void* calendar, double scaleFactor = 10000.0, double digits = 1.0);
    // Cross of two bid/ask points curves.
    MFXForwardPointsCurve2(const char* referenceDate, void* leg1, void* leg2, bool leg1Inverted, bool leg2Inverted,
                           double bidSpot, double askSpot, bool impliedSpot, void* calendar, const char* spotDate,
                           double scaleFactor = 10000.0, double digits = 1.0, double leg1Units = 1.0,
                           double leg2Units = 1.0);
    MFXForwardPointsCurve2(const MFXForwardPointsCurve2&) = delete;
    MFXForwardPointsCurve2& operator=(const MFXForwardPointsCurve2&) = delete;

    double FXForwardOutright(const char* date, const char* side = "MID");
    double FXForwardPoints(const char* date, const char* side = "MID");
    double FXSpotRate(const char* side = "MID");
    double ScaleFactor(const char* side = "MID");
    const char* GetReferenceDate();
    const char* SpotDate();
    // Handle of the one-sided curve of the side (recorded as FXForwardPointsCurve).
    void* GetCurve(const char* side = "MID");
    double TOForwardOutright(const char* startDate, const char* endDate, bool useMax = false,
                             const char* side = "MID");
    double TOForwardPoint(const char* startDate, const char* endDate, bool useMax = false, const char* side = "MID");
    const char* TimeOptionDate(const char* startDate, const char* endDate, bool useMax, const char* side = "MID");
    // The curve as JSON text (two blanks per level).
    std::string toJson();
    void* getHandler();

#ifndef SWIG
    // Holds its own copy of the curve.
    explicit MFXForwardPointsCurve2(const FXForwardPointsCurve2& curve);
    const boost::shared_ptr<FXForwardPointsCurve2>& keeper() const { return m_curve; }
    // Holds a copy of the curve from now on.
    void assignFromSharedPtr(const boost::shared_ptr<FXForwardPointsCurve2>& curve);

private:
    const FXForwardPointsCurve2& held() const;
    boost::shared_ptr<FXForwardPointsCurve2> m_curve;
    std::mutex m_outMutex;
    std::map<std::string, boost::shared_ptr<void>> m_out;
#endif
};

} // namespace kez
