#pragma once

// Python-facing bid/ask FX volatility surface (FXVolSurface2). The surface is held through one
// shared pointer read and written atomically, so that a query keeps the surface it started on alive
// even when another thread frees or rebinds the wrapper. Its handle is recorded as FXVolSurface2 and
// goes with the surface. Market objects are given as wrappers (MFXForwardPointsCurve2, MYieldCurve2,
// MCalendar) or their handles, confirmed in the type registry; the surface keeps its own copies.
// Copies handed out by the object queries are recorded and kept, one per method and side, until that
// method's next call or the wrapper's end.

#include <boost/shared_ptr.hpp>

#include <map>
#include <mutex>
#include <string>

#include "fxvol/FXVolHandles.hpp"

namespace kez {

class MCalendar;
class MFXForwardPointsCurve2;
class MYieldCurve2;

// The shared-pointer object of a bid/ask FX surface (CreateFXVolSurface2SharedPtr); it may be empty.
class FXVolSurface2SharedPtr {
public:
    FXVolSurface2SharedPtr() = default;
#ifndef SWIG
    explicit FXVolSurface2SharedPtr(const boost::shared_ptr<FXVolSurface2>& surface) : m_surface(surface) {}
    const boost::shared_ptr<FXVolSurface2>& get() const { return m_surface; }
#endif
    // True when the pointer holds no surface.
    bool empty() const { return !m_surface; }
    // The number of holders of the surface (0 when empty).
    long use_count() const { return m_surface.use_count(); }

private:
    boost::shared_ptr<FXVolSurface2> m_surface;
};

class MFXVolSurface2 {
public:
    MFXVolSurface2();
    // Shares the surface of the pointer; an empty pointer gives a new empty surface.
    explicit MFXVolSurface2(const FXVolSurface2SharedPtr& surface);
    // Per-tenor conventions and wing-ratio lists; None market handles are empty objects.
    MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                   const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                   void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget, int smileInterpolation,
                   const char* deltaTypes, const char* atmVolTypes, const char* putWingRatios,
                   const char* callWingRatios, void* calendar, int dateAdjusterRule, bool premiumAdjusted,
                   const char* spotDate, const char* pair);
    MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                   const char* bidVolatilities, const char* askVolatilities, MFXForwardPointsCurve2* fxForwardPointCurve2,
                   MYieldCurve2* foreignRateCurve2, MYieldCurve2* domesticRateCurve2, int calculatedTarget,
                   int smileInterpolation, const char* deltaTypes, const char* atmVolTypes, const char* putWingRatios,
                   const char* callWingRatios, MCalendar* calendar, int dateAdjusterRule, bool premiumAdjusted,
                   const char* spotDate, const char* pair);
    // Per-tenor conventions and one put and one call wing ratio.
    MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                   const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                   void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget, int smileInterpolation,
                   const char* deltaTypes, const char* atmVolTypes, void* calendar, int dateAdjusterRule,
                   bool premiumAdjusted, const char* spotDate, double putWingRatio, double callWingRatio,
                   const char* pair);
    MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                   const char* bidVolatilities, const char* askVolatilities, MFXForwardPointsCurve2* fxForwardPointCurve2,
                   MYieldCurve2* foreignRateCurve2, MYieldCurve2* domesticRateCurve2, int calculatedTarget,
                   int smileInterpolation, const char* deltaTypes, const char* atmVolTypes, MCalendar* calendar,
                   int dateAdjusterRule, bool premiumAdjusted, const char* spotDate, double putWingRatio,
                   double callWingRatio, const char* pair);
    // Per-tenor conventions.
    MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                   const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                   void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget, int smileInterpolation,
                   const char* deltaTypes, const char* atmVolTypes, void* calendar, int dateAdjusterRule,
                   bool premiumAdjusted, const char* spotDate, const char* pair, int reservedCode);
    MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                   const char* bidVolatilities, const char* askVolatilities, MFXForwardPointsCurve2* fxForwardPointCurve2,
                   MYieldCurve2* foreignRateCurve2, MYieldCurve2* domesticRateCurve2, int calculatedTarget,
                   int smileInterpolation, const char* deltaTypes, const char* atmVolTypes, MCalendar* calendar,
                   int dateAdjusterRule, bool premiumAdjusted, const char* spotDate, const char* pair,
                   int reservedCode);
    // Market quotes ("ATM", "25RR", "25BF", ...) with one delta type and ATM convention.
    MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                   const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                   void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget, int smileInterpolation,
                   void* calendar, int dateAdjusterRule, int deltaType, bool premiumAdjusted = true,
                   bool isATMFwd = false, const char* spotDate = "1901-01-01", const char* pair = "USD/CNY",
                   int engineOption = 3);
    MFXVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                   const char* bidVolatilities, const char* askVolatilities, MFXForwardPointsCurve2* fxForwardPointCurve2,
                   MYieldCurve2* foreignRateCurve2, MYieldCurve2* domesticRateCurve2, int calculatedTarget,
                   int smileInterpolation, MCalendar* calendar, int dateAdjusterRule, int deltaType,
                   bool premiumAdjusted = true, bool isATMFwd = false, const char* spotDate = "1901-01-01",
                   const char* pair = "USD/CNY", int engineOption = 3);
    // Cross of two bid/ask surfaces (legs recorded as FXVolSurface2); the forward points are
    // derived from the legs unless useExternalForwardPoints is true.
    MFXVolSurface2(const char* referenceDate, void* mktVolSurface2_1, void* mktVolSurface2_2, double correlation,
                   bool isCur1Direct, bool isCur2Direct, void* calendar, int dateAdjusterRule, int calculatedTarget,
                   int smileInterpolation, bool useExternalForwardPoints, void* externalForwardPointCurve2,
                   int deltaType, bool premiumAdjusted = true, bool isATMFwd = true,
                   const char* spotDate = "1901-01-01", bool crossFXSpot = true, double bidFXSpotRate = 0.0,
                   double askFXSpotRate = 0.0, double scaleFactor = 10000.0, double quoteUnit = 1.0);
    MFXVolSurface2(const char* referenceDate, MFXVolSurface2* mktVolSurface2_1, MFXVolSurface2* mktVolSurface2_2,
                   double correlation, bool isCur1Direct, bool isCur2Direct, MCalendar* calendar,
                   int dateAdjusterRule, int calculatedTarget, int smileInterpolation, bool useExternalForwardPoints,
                   MFXForwardPointsCurve2* externalForwardPointCurve2, int deltaType, bool premiumAdjusted = true,
                   bool isATMFwd = true, const char* spotDate = "1901-01-01", bool crossFXSpot = true,
                   double bidFXSpotRate = 0.0, double askFXSpotRate = 0.0, double scaleFactor = 10000.0,
                   double quoteUnit = 1.0);
    ~MFXVolSurface2();
    MFXVolSurface2(const MFXVolSurface2&) = delete;
    MFXVolSurface2& operator=(const MFXVolSurface2&) = delete;

    double GetVolatility(double strike, const char* expiry, const char* side = "MID", double forward = 0.0,
                         const char* bidParams = "", const char* askParams = "");
    double GetVolatility(const char* quote, const char* expiry, const char* side = "MID", double forward = 0.0,
                         const char* bidParams = "", const char* askParams = "");
    double GetATMVol(const char* expiry, const char* side = "MID");
    double GetStrike(const char* quote, const char* tenor, const char* side = "MID");
    double StrikeFromString(const char* quote, const char* side, int optionType, const char* expiry,
                            double spot = 0.0, double forward = 0.0);
    double GetDomesticRate(const char* date, bool asValueDate = false, const char* side = "MID",
                           bool forceQuoted = false);
    double GetForeignRate(const char* date, bool asValueDate = false, const char* side = "MID",
                          bool forceQuoted = false);
    double GetForward(const char* date, bool asValueDate = false, const char* side = "MID", bool forceQuoted = false);
    double GetForwardPoint(const char* date, bool asValueDate, const char* side = "MID", bool forceQuoted = false);
    double GetSpot(const char* side = "MID");
    const char* DeltaStringFromStrike(double strike, int optionFlag, bool isForward, double level);
    const char* GetDeltaStrings();
    const char* GetTenors();
    const char* GetParams(const char* expiry, const char* side = "MID");
    const char* GetVolatilities(const char* side = "MID");
    const char* GetReferenceDate();
    const char* GetSpotDate();
    // Handles of recorded copies of the surface's curves and side surfaces.
    void* GetDomesticRateCurve2();
    void* GetAccRateCurve2();
    void* GetForeignRateCurve2();
    void* GetUndCurve2();
    void* GetFXForwardPointsCurve2();
    void* GetFXVolSurface(const char* side);
    void* ForwardPointsCurve(const char* side);
    // A new calendar object holding a copy of the surface's calendar.
    MCalendar* GetCalendar();

    // The surface as JSON text (two blanks per level).
    std::string toJson();
    void* getHandler();
    // Rebinds the wrapper to the pointer's surface (an empty pointer: a new empty surface); queries
    // running meanwhile answer from the surface they started on.
    void assignFromSharedPtr(const FXVolSurface2SharedPtr& surface);
    // Lets go of the surface; a second call does nothing.
    void Dispose();

#ifndef SWIG
    boost::shared_ptr<FXVolSurface2> shared() const;

private:
    boost::shared_ptr<FXVolSurface2> load() const;
    void store(boost::shared_ptr<FXVolSurface2> surface);
    void keepOut(const std::string& key, boost::shared_ptr<void> copy);

    boost::shared_ptr<FXVolSurface2> m_shared;
    FXVolSurface2* m_instance = nullptr;
    std::mutex m_outMutex;
    std::map<std::string, boost::shared_ptr<void>> m_out;
#endif
};

// The wrapper's surface, shared (empty pointer for a null or empty wrapper).
FXVolSurface2SharedPtr CreateFXVolSurface2SharedPtr(MFXVolSurface2* surface);

// The same surface for USD/CNY, built from handles only (confirmed as for MFXVolSurface2); its
// handle is recorded as FXVolSurface2 too, so that checked consumers take it.
class MMktVolSurface2 : public MFXVolSurface2 {
public:
    MMktVolSurface2();
    MMktVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                    const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                    void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget, int smileInterpolation,
                    const char* deltaTypes, const char* atmVolTypes, const char* putWingRatios,
                    const char* callWingRatios, void* calendar, int dateAdjusterRule, bool premiumAdjusted,
                    const char* spotDate);
    MMktVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                    const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                    void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget, int smileInterpolation,
                    const char* deltaTypes, const char* atmVolTypes, double putWingRatio, double callWingRatio,
                    void* calendar, int dateAdjusterRule, bool premiumAdjusted, const char* spotDate);
    MMktVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                    const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                    void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget, int smileInterpolation,
                    const char* deltaTypes, const char* atmVolTypes, void* calendar, int dateAdjusterRule,
                    bool premiumAdjusted, const char* spotDate, int reservedCode);
    MMktVolSurface2(const char* referenceDate, const char* tenors, const char* deltaStrings,
                    const char* bidVolatilities, const char* askVolatilities, void* fxForwardPointCurve2,
                    void* foreignRateCurve2, void* domesticRateCurve2, int calculatedTarget, int smileInterpolation,
                    void* calendar, int dateAdjusterRule, int deltaType, bool premiumAdjusted = true,
                    bool isATMFwd = false, const char* spotDate = "1901-01-01", int engineOption = 3);
    // Cross of two bid/ask surfaces, as MFXVolSurface2's cross form with handles.
    MMktVolSurface2(const char* referenceDate, void* mktVolSurface2_1, void* mktVolSurface2_2, double correlation,
                    bool isCur1Direct, bool isCur2Direct, void* calendar, int dateAdjusterRule, int calculatedTarget,
                    int smileInterpolation, bool useExternalForwardPoints, void* externalForwardPointCurve2,
                    int deltaType, bool premiumAdjusted = true, bool isATMFwd = true,
                    const char* spotDate = "1901-01-01", bool crossFXSpot = true, double bidFXSpotRate = 0.0,
                    double askFXSpotRate = 0.0, double scaleFactor = 10000.0, double quoteUnit = 1.0);
};

} // namespace kez
