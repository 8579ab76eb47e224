#pragma once

// Python-facing yield and swap curves. Dates come in as texts, lists as JSON-array texts, day
// counts as DayCounter codes (-1 in the queries: the curve's own), frequencies as Frequency codes
// (366: continuous). Handles (getHandler) are registry handles of the curves, recorded as
// YieldCurve; a wrapper built from a handle, another wrapper or a shared pointer shares the curve,
// so the curve lives while any of them holds it. Queries on a wrapper that holds no curve raise
// std::runtime_error "<Class>::<method>: m_instance is null".

#include <boost/shared_ptr.hpp>

#include <string>

#include "CurveHandles.hpp"

namespace kez {

class MCalendar;
class MCalibrationSet;

class MYieldCurve {
public:
    // An empty curve of its own.
    MYieldCurve();
    // The curve behind a handle, shared; a null handle gives a wrapper without a curve.
    explicit MYieldCurve(void* curve);
    explicit MYieldCurve(const YieldCurveSharedPtr& curve);
    explicit MYieldCurve(MYieldCurve* other);
    // Zero rates (or the curve's variable) at pillar dates; compounding 0, 366 or -1.
    MYieldCurve(const std::string& referenceDate, const char* dates, const char* zeroRates, int compounding,
                int interpolatedVariable, int interpolationMethod);
    // Zero rates at tenors from the reference date on the calendar; an empty value date is derived.
    MYieldCurve(const std::string& referenceDate, const char* tenors, const char* zeroRates, int interpolationMethod,
                MCalendar* calendar, int dayCounter, const std::string& valueDate);
    MYieldCurve(const std::string& referenceDate, const char* tenors, const char* zeroRates, int interpolationMethod,
                void* calendar, int dayCounter, const std::string& valueDate);
    // The curve implied from FX forward points and the other currency's curve, all given by handle.
    MYieldCurve(void* fxForwardPointsCurve, void* yieldCurve, bool isCCY2, void* calendar);

    MYieldCurve(const MYieldCurve&) = delete;
    MYieldCurve& operator=(const MYieldCurve&) = delete;

    // Handle of a new curve whose continuous zero rate at every pillar is moved by the shift
    // (decimal, 0.0001 for a basis point), whatever variable the curve stores; the curve lives while
    // the handle or a wrapper built on it does.
    void* BumpCurve(double shift);
    // Handle of a copy whose reference and value dates are the date; the copy lives while the
    // handle or a wrapper built on it does.
    void* CloneCurve(const std::string& date);
    double DiscountFactor(double time);
    double DiscountFactor(const std::string& date, int dayCounter = -1);
    double ForwardRate(const std::string& startDate, const std::string& endDate, int dayCounter = 1,
                       bool compounded = true, int frequency = 1);
    double ZeroRate(const std::string& date, int dayCounter = -1, bool compounded = true, int frequency = 366);
    // The reference date as "YYYY/MM/DD".
    const char* GetRefDate();

    // The curve as JSON text (two blanks per level).
    std::string toJson();
    // A new curve read from JSON text; a bad text raises "JSON deserialization failed: ...".
    static MYieldCurve* fromJson(const std::string& text);
    // The curve's handle, recorded as YieldCurve; None when the wrapper holds no curve.
    void* getHandler();
    MYieldCurve* getInstance();
    // Shares the given curve from now on, letting go of the one held before.
    void assignFromSharedPtr(const YieldCurveSharedPtr& curve);
    // Lets go of the curve now; holders that share it keep it.
    void Dispose();

#ifndef SWIG
    const boost::shared_ptr<YieldCurve>& keeper() const { return m_curve; }
#endif

private:
    YieldCurve& held(const char* method) const;

    boost::shared_ptr<YieldCurve> m_curve;
};

class MSwapCurve {
public:
    // Bootstrapped from a copy of the calibration set; an interpolation method above 10 fits the
    // parametric form (method - 10) to the bootstrapped curve.
    MSwapCurve(const std::string& referenceDate, MCalibrationSet* calibrationSet, int interpolatedVariable,
               int interpolationMethod, int dayCounter, bool useGlobalSolver = true, int pillarEndDate = 0);
    MSwapCurve(const std::string& referenceDate, void* calibrationSet, int interpolatedVariable,
               int interpolationMethod, int dayCounter, bool useGlobalSolver = true, int pillarEndDate = 0);
    // Bootstrapped from par swaps, one per start date: the lists of end dates, rates and fixed and
    // floating frequencies must hold at least as many entries. `unused`, `numbers` and `integers`
    // are read but take no part.
    MSwapCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
               int fixedDayCounter, int floatDayCounter, int dayCounter, MCalendar* calendar, int unused,
               const char* startDates, const char* endDates, const char* rates, const char* fixedFrequencies,
               const char* floatFrequencies, const char* numbers, const char* integers);
    MSwapCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
               int fixedDayCounter, int floatDayCounter, int dayCounter, void* calendar, int unused,
               const char* startDates, const char* endDates, const char* rates, const char* fixedFrequencies,
               const char* floatFrequencies, const char* numbers, const char* integers);
    // The swap curve behind a handle, shared; a null handle gives a wrapper without a curve.
    explicit MSwapCurve(void* curve);
    explicit MSwapCurve(const YieldCurveSharedPtr& curve);
    explicit MSwapCurve(MSwapCurve* other);

    MSwapCurve(const MSwapCurve&) = delete;
    MSwapCurve& operator=(const MSwapCurve&) = delete;

    double DiscountFactor(const std::string& date);
    double ZeroRate(const std::string& date, int dayCounter = -1);
    double ForwardRate(const std::string& startDate, const std::string& endDate, int dayCounter = 0,
                       bool compounded = false, int frequency = -1);
    // Between two dates, a date and a tenor after it, or two tenors from the reference date.
    double ParSwapRate(const std::string& start, const std::string& end);
    double ParSwapRate(int frequency, const std::string& startDate, const std::string& endDate, int dayCounter);
    double Carry(const std::string& start, const std::string& maturity);
    double Carry(int dayCounter, int frequency, const std::string& start, const std::string& maturity);
    double Roll(const std::string& horizon, const std::string& maturity);
    double Roll(int dayCounter, int frequency, const std::string& horizon, const std::string& maturity);
    // Handle of a copy whose reference and value dates are the date; the copy lives while the
    // handle or a wrapper built on it does.
    void* CloneCurve(const std::string& date);
    // The reference date as "YYYY/MM/DD".
    const char* GetRefDate();

    // The curve as JSON text (two blanks per level).
    std::string toJson();
    // A new curve read from JSON text; a bad text raises "JSON deserialization failed: ...".
    static MSwapCurve* fromJson(const std::string& text);
    // The curve's handle, recorded as YieldCurve; None when the wrapper holds no curve.
    void* getHandler();
    void assignFromSharedPtr(const YieldCurveSharedPtr& curve);

#ifndef SWIG
    const boost::shared_ptr<YieldCurve>& keeper() const { return m_curve; }
#endif

private:
    void adopt(const boost::shared_ptr<YieldCurve>& curve, const char* where);
    SwapCurve& held(const char* method) const;
    void buildFromQuotes(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
                         int fixedDayCounter, int floatDayCounter, int dayCounter, const Calendar& calendar,
                         const char* startDates, const char* endDates, const char* rates,
                         const char* fixedFrequencies, const char* floatFrequencies, const char* numbers,
                         const char* integers);
    void buildFromSet(const std::string& referenceDate, const CalibrationSet& set, int interpolatedVariable,
                      int interpolationMethod, int dayCounter, bool useGlobalSolver, int pillarEndDate);

    boost::shared_ptr<YieldCurve> m_curve;
    SwapCurve* m_swap = nullptr;
};

// ----- curve shared-pointer functions: a null wrapper or empty pointer gives an empty result

YieldCurveSharedPtr CreateYieldCurveSharedPtr(MYieldCurve* curve);
YieldCurveSharedPtr CreateYieldCurveSharedPtrFromMSwapCurve(MSwapCurve* curve);
YieldCurveSharedPtr EnsureYieldCurveSharedPtrType(YieldCurveSharedPtr* curve);
// The curve's handle (recorded as YieldCurve); None for an empty pointer.
void* GetRawPointerFromYieldCurveSharedPtr(YieldCurveSharedPtr* curve);
// A new wrapper sharing the pointer's curve; None when empty or, for the swap curve, another class.
MSwapCurve* CreateMSwapCurveFromYieldCurveSharedPtr(YieldCurveSharedPtr* curve);
MYieldCurve* CreateMYieldCurveFromYieldCurveSharedPtr(YieldCurveSharedPtr* curve);

} // namespace kez
