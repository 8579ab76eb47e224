#pragma once

// Python-facing one-sided FX volatility surfaces. Dates go in as texts and come out as
// "YYYY-MM-DD"; lists are JSON-array texts; quote matrices are texts with one row per tenor or
// expiry (rows separated by ";") and one value per delta string (separated by ","). The market
// objects (two yield curves, a calendar, a forward-points curve) are given as wrappers or as their
// handles; each handle is confirmed in the type registry and the surface keeps its own copies.
// The surface's handle (getHandler) is recorded as FXVolSurface and goes with the surface.

#include <boost/shared_ptr.hpp>

#include <limits>
#include <string>

#include "fxvol/FXVolHandles.hpp"

namespace kez {

class MCalendar;
class MFXForwardPointsCurve;
class MYieldCurve;

// The shared-pointer object of a one-sided FX surface (CreateFXVolSurfaceSharedPtr); it may be empty.
class FXVolSurfaceSharedPtr {
public:
    FXVolSurfaceSharedPtr() = default;
#ifndef SWIG
    explicit FXVolSurfaceSharedPtr(const boost::shared_ptr<FXVolSurface>& surface) : m_surface(surface) {}
    const boost::shared_ptr<FXVolSurface>& get() const { return m_surface; }
#endif
    // True when the pointer holds no surface.
    bool empty() const { return !m_surface; }
    // The number of holders of the surface (0 when empty).
    long use_count() const { return m_surface.use_count(); }

private:
    boost::shared_ptr<FXVolSurface> m_surface;
};

class MFXVolSurface {
public:
    // No surface.
    MFXVolSurface();
    // Shares the surface behind a live handle recorded as FXVolSurface; None gives no surface.
    explicit MFXVolSurface(void* surface);
    // Shares the pointer's surface; an empty pointer gives no surface.
    explicit MFXVolSurface(const FXVolSurfaceSharedPtr& surface);

    // Form 1: strike grids by maturity dates.
    MFXVolSurface(const char* referenceDate, const char* maturityDates, double spot, const char* deltaStrings,
                  const char* strikes, const char* volatilities, void* foreignRateCurve, void* domesticRateCurve,
                  void* calendar, int dateAdjusterRule, int deltaType, int smileInterpolation,
                  void* fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd, const char* spotDate,
                  int calculatedTarget, const char* pair);
    MFXVolSurface(const char* referenceDate, const char* maturityDates, double spot, const char* deltaStrings,
                  const char* strikes, const char* volatilities, MYieldCurve* foreignRateCurve,
                  MYieldCurve* domesticRateCurve, MCalendar* calendar, int dateAdjusterRule, int deltaType,
                  int smileInterpolation, MFXForwardPointsCurve* fxForwardPointsCurve, bool premiumAdjusted,
                  bool isATMFwd, const char* spotDate, int calculatedTarget, const char* pair);
    // Form 2: strike grids by tenors.
    MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                  const char* strikes, const char* volatilities, void* foreignRateCurve, void* domesticRateCurve,
                  void* calendar, int dateAdjusterRule, int deltaType, int smileInterpolation,
                  void* fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd, const char* spotDate,
                  int calculatedTarget, const char* pair);
    MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                  const char* strikes, const char* volatilities, MYieldCurve* foreignRateCurve,
                  MYieldCurve* domesticRateCurve, MCalendar* calendar, int dateAdjusterRule, int deltaType,
                  int smileInterpolation, MFXForwardPointsCurve* fxForwardPointsCurve, bool premiumAdjusted,
                  bool isATMFwd, const char* spotDate, int calculatedTarget, const char* pair);
    // Form 3: market delta quotes ("ATM", "25RR", "25BF", "10RR", "10BF", or call/put labels).
    MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                  const char* volatilities, void* foreignRateCurve, void* domesticRateCurve, void* calendar,
                  int dateAdjusterRule, int deltaType, int smileInterpolation, void* fxForwardPointsCurve,
                  bool premiumAdjusted, bool isATMFwd, const char* spotDate, int calculatedTarget, const char* pair,
                  int engineOption);
    MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                  const char* volatilities, MYieldCurve* foreignRateCurve, MYieldCurve* domesticRateCurve,
                  MCalendar* calendar, int dateAdjusterRule, int deltaType, int smileInterpolation,
                  MFXForwardPointsCurve* fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd,
                  const char* spotDate, int calculatedTarget, const char* pair, int engineOption);
    // Form 4: per-tenor conventions and wing-ratio arrays.
    MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                  const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                  const char* putWingRatios, const char* callWingRatios, bool premiumAdjusted,
                  void* foreignRateCurve, void* domesticRateCurve, void* calendar, int dateAdjusterRule,
                  int smileInterpolation, void* fxForwardPointsCurve, const char* spotDate, int calculatedTarget,
                  const char* pair);
    MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                  const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                  const char* putWingRatios, const char* callWingRatios, bool premiumAdjusted,
                  MYieldCurve* foreignRateCurve, MYieldCurve* domesticRateCurve, MCalendar* calendar,
                  int dateAdjusterRule, int smileInterpolation, MFXForwardPointsCurve* fxForwardPointsCurve,
                  const char* spotDate, int calculatedTarget, const char* pair);
    // Form 5: per-tenor conventions and one put and one call wing ratio (0: 3.7 and 2.2).
    MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                  const char* volatilities, const char* deltaTypes, const char* atmVolTypes, double putWingRatio,
                  double callWingRatio, bool premiumAdjusted, void* foreignRateCurve, void* domesticRateCurve,
                  void* calendar, int dateAdjusterRule, int smileInterpolation, void* fxForwardPointsCurve,
                  const char* spotDate, int calculatedTarget, const char* pair);
    MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                  const char* volatilities, const char* deltaTypes, const char* atmVolTypes, double putWingRatio,
                  double callWingRatio, bool premiumAdjusted, MYieldCurve* foreignRateCurve,
                  MYieldCurve* domesticRateCurve, MCalendar* calendar, int dateAdjusterRule, int smileInterpolation,
                  MFXForwardPointsCurve* fxForwardPointsCurve, const char* spotDate, int calculatedTarget,
                  const char* pair);
    // Form 6: per-tenor conventions.
    MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                  const char* volatilities, const char* deltaTypes, const char* atmVolTypes, void* foreignRateCurve,
                  void* domesticRateCurve, void* calendar, int dateAdjusterRule, int smileInterpolation,
                  void* fxForwardPointsCurve, bool premiumAdjusted, const char* spotDate, int calculatedTarget,
                  const char* pair, int reservedCode);
    MFXVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                  const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                  MYieldCurve* foreignRateCurve, MYieldCurve* domesticRateCurve, MCalendar* calendar,
                  int dateAdjusterRule, int smileInterpolation, MFXForwardPointsCurve* fxForwardPointsCurve,
                  bool premiumAdjusted, const char* spotDate, int calculatedTarget, const char* pair,
                  int reservedCode);

    MFXVolSurface(const MFXVolSurface&) = delete;
    MFXVolSurface& operator=(const MFXVolSurface&) = delete;

    double GetVolatility(double strike, const char* expiryDate, double volatilityHint = 0.0, const char* params = "");
    double GetVolatility(const char* quote, const char* expiryDate, double volatilityHint = 0.0,
                         const char* params = "");
    double GetStrike(const char* quote, const char* expiry, double volatilityHint = std::numeric_limits<double>::quiet_NaN());
    double GetATMVol(const char* expiryDate);
    int GetATMVolType(const char* expiryDate);
    int GetDeltaType(const char* expiryDate);
    double GetCurveDomesticRate(const char* date, bool asValueDate = false);
    double GetCurveForeignRate(const char* date, bool asValueDate = false);
    double GetCurveForward(const char* date, bool asValueDate = false);
    double GetCurveForwardPoint(const char* date, bool asValueDate);
    double GetDomesticRate(const char* date, bool asValueDate = false, bool forceQuoted = false);
    double GetForeignRate(const char* date, bool asValueDate = false, bool forceQuoted = false);
    double GetForward(const char* date, bool asValueDate = false, bool forceQuoted = false);
    double GetForwardPoint(const char* date, bool asValueDate = false, bool forceQuoted = false);
    const char* GetParams(const char* expiryDate);
    bool GetPremiumAdjusted();
    const char* GetReferenceDate();
    double GetSpot();
    const char* GetSpotDate();
    static double SABRFormula(double strike, double forward, double time, double alpha, double rho, double nu,
                              double beta);
    static double SVIFormula(double strike, double forward, double time, double a, double b, double rho, double m,
                             double sigma);

    // The surface as JSON text (two blanks per level).
    std::string toJson();
    // A new surface read from JSON text; a bad text raises "JSON deserialization failed: ...".
    static MFXVolSurface* fromJson(const std::string& text);
    // The surface's handle, recorded as FXVolSurface; None without a surface.
    void* getHandler();
    MFXVolSurface* getInstance();
    // Shares the pointer's surface from now on (an empty pointer: no surface); the previous share is
    // let go.
    void assignFromSharedPtr(const FXVolSurfaceSharedPtr& surface);
    // Lets go of the surface; a second call does nothing.
    void Dispose();

#ifndef SWIG
    const boost::shared_ptr<FXVolSurface>& keeper() const { return m_surface; }

protected:
    const FXVolSurface& held(const char* cls) const;
    boost::shared_ptr<FXVolSurface> m_surface;
#endif
};

// The wrapper's surface, shared (empty pointer for None or a wrapper that holds nothing).
FXVolSurfaceSharedPtr CreateFXVolSurfaceSharedPtr(MFXVolSurface* surface);

// The same surface for the pair USD/CNY, built from handles only, with a subset of the queries.
class MMktVolSurface {
public:
    MMktVolSurface();
    MMktVolSurface(const char* referenceDate, const char* maturityDates, double spot, const char* deltaStrings,
                   const char* strikes, const char* volatilities, void* foreignRateCurve, void* domesticRateCurve,
                   void* calendar, int dateAdjusterRule, int deltaType, int smileInterpolation,
                   void* fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd, const char* spotDate,
                   int calculatedTarget);
    MMktVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                   const char* strikes, const char* volatilities, void* foreignRateCurve, void* domesticRateCurve,
                   void* calendar, int dateAdjusterRule, int deltaType, int smileInterpolation,
                   void* fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd, const char* spotDate,
                   int calculatedTarget);
    MMktVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                   const char* volatilities, void* foreignRateCurve, void* domesticRateCurve, void* calendar,
                   int dateAdjusterRule, int deltaType, int smileInterpolation, void* fxForwardPointsCurve,
                   bool premiumAdjusted, bool isATMFwd, const char* spotDate, int calculatedTarget, int engineOption);
    MMktVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                   const char* volatilities, const char* deltaTypes, const char* atmVolTypes,
                   const char* putWingRatios, const char* callWingRatios, bool premiumAdjusted,
                   void* foreignRateCurve, void* domesticRateCurve, void* calendar, int dateAdjusterRule,
                   int smileInterpolation, void* fxForwardPointsCurve, const char* spotDate, int calculatedTarget);
    MMktVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                   const char* volatilities, const char* deltaTypes, const char* atmVolTypes, double putWingRatio,
                   double callWingRatio, bool premiumAdjusted, void* foreignRateCurve, void* domesticRateCurve,
                   void* calendar, int dateAdjusterRule, int smileInterpolation, void* fxForwardPointsCurve,
                   const char* spotDate, int calculatedTarget);
    MMktVolSurface(const char* referenceDate, double spot, const char* tenors, const char* deltaStrings,
                   const char* volatilities, const char* deltaTypes, const char* atmVolTypes, void* foreignRateCurve,
                   void* domesticRateCurve, void* calendar, int dateAdjusterRule, int smileInterpolation,
                   void* fxForwardPointsCurve, bool premiumAdjusted, const char* spotDate, int calculatedTarget,
                   int reservedCode);

    MMktVolSurface(const MMktVolSurface&) = delete;
    MMktVolSurface& operator=(const MMktVolSurface&) = delete;

    double GetVolatility(double strike, const char* expiryDate, double volatilityHint = 0.0, const char* params = "");
    double GetVolatility(const char* quote, const char* expiryDate, double volatilityHint = 0.0,
                         const char* params = "");
    double GetStrike(const char* quote, const char* tenor);
    double GetATMVol(const char* expiryDate);
    double GetDomesticRate(const char* date, bool asValueDate = false, bool forceQuoted = false);
    double GetForeignRate(const char* date, bool asValueDate = false, bool forceQuoted = false);
    double GetForward(const char* date, bool asValueDate = false, bool forceQuoted = false);
    double GetForwardPoint(const char* date, bool asValueDate = false, bool forceQuoted = false);
    const char* GetParams(const char* expiryDate);
    const char* GetReferenceDate();
    double GetSpot();
    const char* GetSpotDate();
    static double SABRFormula(double strike, double forward, double time, double alpha, double rho, double nu,
                              double beta);
    static double SVIFormula(double strike, double forward, double time, double a, double b, double rho, double m,
                             double sigma);

    // The surface's handle, recorded as FXVolSurface (so that checked consumers take it); None
    // without a surface.
    void* getHandler();
    void Dispose();

private:
    const FXVolSurface& held() const;
    boost::shared_ptr<FXVolSurface> m_surface;
};

} // namespace kez
