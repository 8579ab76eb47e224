#pragma once

// Python-facing FX forward-points and parametric curves. Dates go in as texts and come out as
// "YYYY-MM-DD"; lists are JSON-array texts. A forward-points curve is shared like the yield curves
// (wrappers built from a handle, a shared pointer or another wrapper share it); its handle is
// recorded as FXForwardPointsCurve. Methods of a wrapper without a curve raise
// "MFXForwardPointsCurve: null instance".

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

#include "CurveHandles.hpp"
#include "kez/core/TypeRegistry.hpp"

namespace kez {

class MFXForwardPointsCurve {
public:
    // No curve.
    MFXForwardPointsCurve();
    explicit MFXForwardPointsCurve(const FXForwardPointsCurveSharedPtr& curve);
    // The curve behind a live handle, shared.
    explicit MFXForwardPointsCurve(void* curve);
    // Points at tenors; a scale factor of 0 takes the pair's. The spot must be a number above 0 and
    // the scale factor a number not below 0 (these forms raise naming them otherwise).
    MFXForwardPointsCurve(const std::string& referenceDate, const char* tenors, const char* points, double spot,
                          int interpolation, void* calendar, double scaleFactor);
    MFXForwardPointsCurve(const std::string& referenceDate, const char* tenors, const char* points, double spot,
                          int interpolation, void* calendar, const std::string& pair, double scaleFactor = 0.0);
    // Outright forwards at tenors, turned into points.
    MFXForwardPointsCurve(const std::string& referenceDate, const char* outrights, const char* tenors,
                          int interpolation, void* calendar, double spot, double scaleFactor);
    // The cross of two pair curves sharing a currency; a spot not above 0 is implied by the legs, a
    // spot or scale factor that is not a number is refused.
    MFXForwardPointsCurve(void* leg1, void* leg2, void* calendar = nullptr, const char* referenceDate = nullptr,
                          const char* crossPair = nullptr, double scaleFactor = 0.0, double spot = 0.0);

    MFXForwardPointsCurve(const MFXForwardPointsCurve&) = delete;
    MFXForwardPointsCurve& operator=(const MFXForwardPointsCurve&) = delete;

    double FXForwardOutright(const std::string& date);
    double FXForwardPoints(const std::string& date);
    // The spot of the side ("BID", "MID", "ASK"); 0 for a side the curve has no spot for.
    double GetSpot(const std::string& side = "MID");
    const char* GetSpotDate();
    const char* GetReferenceDate();
    const char* GetPair();
    // A handle of the curve's calendar, as good as an MCalendar handle while the curve lives; None
    // when the curve has no calendar.
    void* GetCalendar();
    // Over the calendar days from startDate up to the day before endDate.
    double TOForwardOutright(const std::string& startDate, const std::string& endDate, bool useMax = false);
    double TOForwardPoint(const std::string& startDate, const std::string& endDate, bool useMax = false);
    const char* TimeOptionDate(const std::string& startDate, const std::string& endDate, bool useMax = false);

    // Money-market parity for a pair ("USD/CNY" or "USDCNY"), each currency on its own day basis.
    static double Forward2ImpliedBaseRate(const std::string& pair, double forward, double spot, double quoteRate,
                                          const std::string& startDate, const std::string& endDate);
    static double Forward2ImpliedTermRate(const std::string& pair, double forward, double spot, double baseRate,
                                          const std::string& startDate, const std::string& endDate);
    static double ImpliedForward(const std::string& pair, double baseRate, double quoteRate, double spot,
                                 const std::string& startDate, const std::string& endDate);
    static double ImpliedFwdPoints(const std::string& pair, double baseRate, double quoteRate, double spot,
                                   const std::string& startDate, const std::string& endDate);

    // The curve as JSON text (two blanks per level).
    std::string toJson();
    // A new curve read from JSON text; a bad text raises "JSON deserialization failed: ...".
    static MFXForwardPointsCurve* fromJson(const std::string& text);
    // The curve's handle, recorded as FXForwardPointsCurve; None without a curve.
    void* getHandler();
    MFXForwardPointsCurve* getInstance();
    void assignFromSharedPtr(const FXForwardPointsCurveSharedPtr& curve);

#ifndef SWIG
    const boost::shared_ptr<FXForwardPointsCurve>& keeper() const { return m_curve; }
#endif

private:
    FXForwardPointsCurve& held() const;

    boost::shared_ptr<FXForwardPointsCurve> m_curve;
    // The curve's calendar as handed out by GetCalendar.
    boost::shared_ptr<Calendar> m_calendarOut;
    TypeRegistry::Registration m_calendarRegistration;
};

// Zero rates of a parametric model fitted to zero rates at dates: 1 Nelson-Siegel,
// 2 Nelson-Siegel-Svensson, 3 Cox-Ingersoll-Ross, 4 Vasicek.
class MParametricCurve {
public:
    MParametricCurve(const std::string& referenceDate, const char* dates, const char* zeroRates, int modelType,
                     int dayCounter);
    ~MParametricCurve();
    MParametricCurve(const MParametricCurve&) = delete;
    MParametricCurve& operator=(const MParametricCurve&) = delete;

    double DiscountFactor(const std::string& date, int dayCounter = -1);
    double ZeroRate(const std::string& date, int dayCounter = -1, bool compounded = true, int frequency = 366);
    double ForwardRate(const std::string& startDate, const std::string& endDate, int dayCounter, bool compounded,
                       int frequency);
    // The fitted parameters as a JSON array, in the model's own order.
    const char* Parameters();
    // The curve's handle, recorded as ParametricCurve (which no yield-curve check takes).
    void* getHandler();
    MParametricCurve* getInstance();

private:
    std::unique_ptr<ParametricCurve> m_instance;
    TypeRegistry::Registration m_registration;
};

// ----- FX shared-pointer functions: a null wrapper or empty pointer gives an empty result

class MFXForwardPointsCurve;
FXForwardPointsCurveSharedPtr CreateFXForwardPointsCurveSharedPtr(MFXForwardPointsCurve* curve);
void* GetRawPointerFromFXForwardPointsCurveSharedPtr(FXForwardPointsCurveSharedPtr* curve);

} // namespace kez
