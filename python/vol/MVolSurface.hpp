#pragma once

// Python-facing option-quote volatility surface of an equity or commodity (VolSurface): built from
// listed option quotes (expiries, 0 call / 1 put types, strikes, premiums, implied volatilities as
// JSON-array texts) with a risk-free MYieldCurve and a dividend yield, a flat rate and an
// MForwardCurve, or both curves. Curves and the calendar are given as wrappers or as their handles;
// each handle is confirmed in the type registry and the surface keeps its own copies. The surface's
// handle (getHandler) is recorded as VolSurface and goes with the surface.

#include <boost/shared_ptr.hpp>

#include "vol/VolHandles.hpp"

namespace kez {

class MCalendar;
class MForwardCurve;
class MYieldCurve;

// The shared-pointer object of a surface (CreateVolSurfaceSharedPtr); it may be empty.
class VolSurfaceSharedPtr {
public:
    VolSurfaceSharedPtr() = default;
#ifndef SWIG
    explicit VolSurfaceSharedPtr(const boost::shared_ptr<VolSurface>& surface) : m_surface(surface) {}
    const boost::shared_ptr<VolSurface>& get() const { return m_surface; }
#endif
    bool empty() const { return !m_surface; }
    long use_count() const { return m_surface.use_count(); }

private:
    boost::shared_ptr<VolSurface> m_surface;
};

class MVolSurface {
public:
    // No surface.
    MVolSurface();
    // Shares the surface behind a live handle recorded as VolSurface; None raises ValueError.
    explicit MVolSurface(void* surface);
    // Shares the pointer's surface; an empty pointer gives no surface.
    explicit MVolSurface(const VolSurfaceSharedPtr& surface);

    // Risk-free curve and dividend yield (equity).
    MVolSurface(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
                const char* strikes, const char* premiums, void* riskFreeRateCurve, double dividend,
                int smileInterpolation, void* calendar, int calendarConvention, const char* spotDate,
                const char* impliedVols, int miniStrikeSize = 3, bool usingImpVols = true);
    MVolSurface(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
                const char* strikes, const char* premiums, MYieldCurve* riskFreeRateCurve, double dividend,
                int smileInterpolation, MCalendar* calendar, int calendarConvention, const char* spotDate,
                const char* impliedVols, int miniStrikeSize = 3, bool usingImpVols = true);
    // Flat rate and forward curve (commodity).
    MVolSurface(const char* referenceDate, const char* expiryDates, const char* optionTypes, const char* strikes,
                const char* premiums, double riskFreeRate, void* forwardCurve, int smileInterpolation,
                void* calendar, int calendarConvention, const char* spotDate, const char* impliedVols,
                int miniStrikeSize = 3, bool usingImpVols = true);
    MVolSurface(const char* referenceDate, const char* expiryDates, const char* optionTypes, const char* strikes,
                const char* premiums, double riskFreeRate, MForwardCurve* forwardCurve, int smileInterpolation,
                MCalendar* calendar, int calendarConvention, const char* spotDate, const char* impliedVols,
                int miniStrikeSize = 3, bool usingImpVols = true);
    // Risk-free curve and forward curve.
    MVolSurface(const char* referenceDate, const char* expiryDates, const char* optionTypes, const char* strikes,
                const char* premiums, void* riskFreeRateCurve, void* forwardCurve, int smileInterpolation,
                void* calendar, int calendarConvention, const char* spotDate, const char* impliedVols,
                int miniStrikeSize = 3, bool usingImpVols = true);
    MVolSurface(const char* referenceDate, const char* expiryDates, const char* optionTypes, const char* strikes,
                const char* premiums, MYieldCurve* riskFreeRateCurve, MForwardCurve* forwardCurve,
                int smileInterpolation, MCalendar* calendar, int calendarConvention, const char* spotDate,
                const char* impliedVols, int miniStrikeSize = 3, bool usingImpVols = true);

    MVolSurface(const MVolSurface&) = delete;
    MVolSurface& operator=(const MVolSurface&) = delete;

    double GetVolatility(double strike, const char* expiryDate, double modelSwitch = 0.0);
    double StrikeFromString(const char* moneyness, int optionFlag, const char* expiryDate, double level = 0.0,
                            double extra = 0.0);
    const char* DeltaStringFromStrike(double strike, int optionFlag, double level);
    double GetForward(const char* date, bool asValueDate);
    double GetRiskFreeRate(const char* date, bool asValueDate);
    double GetDividend();
    double GetSpot();
    const char* GetReferenceDate();
    const char* GetSpotDate();
    const char* ExpiryDates();
    const char* ExpiryTimes();
    const char* Strikes();
    const char* GetForwards();
    const char* Volatilities(const char* dates, const char* strikes);
    const char* Volatilities();
    // Keeps the surface: it stays usable until the wrapper goes.
    void Dispose();

    // The surface's handle, recorded as VolSurface; None without a surface.
    void* getHandler();
    MVolSurface* getInstance();
    // The surface as JSON text (two blanks per level).
    std::string toJson();
    // A new surface: a copy of this one (or of the template) with the members the text carries.
    MVolSurface* fromJsonTemplate(const std::string& text);
    static MVolSurface* fromJsonWithTemplate(const std::string& text, MVolSurface* templateSurface);
    // Shares the pointer's surface from now on (an empty pointer: no surface).
    void assignFromSharedPtr(const VolSurfaceSharedPtr& surface);

#ifndef SWIG
    const boost::shared_ptr<VolSurface>& keeper() const { return m_surface; }

private:
    const VolSurface& held(const char* method) const;
    boost::shared_ptr<VolSurface> m_surface;
#endif
};

// The wrapper's surface, shared (an empty pointer for None or a wrapper that holds nothing).
VolSurfaceSharedPtr CreateVolSurfaceSharedPtr(MVolSurface* surface);

} // namespace kez
