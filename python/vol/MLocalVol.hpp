#pragma once

// Python-facing local volatility (LocalVol): a Heston (model 3), Dupire (4) or DupireNLSF (5) model
// calibrated at construction to option quotes (expiries, 0 call / 1 put types, strikes, premiums,
// implied volatilities as JSON-array texts) on a forward curve with a risk-free curve or a flat
// rate, on a spot with a dividend yield, on FX curves and forward points, or on an FX volatility
// surface. Curves and the calendar are given as wrappers or their handles, each confirmed in the
// type registry and copied. Its handle (getHandler) is recorded as LocalVol and goes with it; what
// the getters and CreateBumped make belongs to Python (curve handles are kept by the module).

#include <boost/shared_ptr.hpp>

#include <string>

#include "vol/VolHandles.hpp"

namespace kez {

class MCalendar;
class MForwardCurve;
class MFXForwardPointsCurve;
class MFXVolSurface;
class MYieldCurve;

// The shared-pointer object of a local volatility (CreateLocalVolSharedPtr); it may be empty.
class LocalVolSharedPtr {
public:
    LocalVolSharedPtr() = default;
#ifndef SWIG
    explicit LocalVolSharedPtr(const boost::shared_ptr<LocalVol>& localVol) : m_localVol(localVol) {}
    const boost::shared_ptr<LocalVol>& get() const { return m_localVol; }
#endif
    bool empty() const { return !m_localVol; }
    long use_count() const { return m_localVol.use_count(); }

private:
    boost::shared_ptr<LocalVol> m_localVol;
};

class MLocalVol {
public:
    // Forward curve and risk-free curve (a future).
    MLocalVol(const char* referenceDate, const char* expiryDates, const char* optionTypes, const char* strikes,
              const char* premiums, MYieldCurve* riskFreeRateCurve, MForwardCurve* forwardCurve, int modelType = 3,
              int traceLevel = 6, const char* traceFileName = "", MCalendar* calendar = nullptr, int reserved = 0,
              const char* spotDate = "", const char* impliedVols = "", int miniStrikeSize = 3,
              bool usingImpVols = true, const char* lowerGuess = "", const char* upperGuess = "");
    MLocalVol(const char* referenceDate, const char* expiryDates, const char* optionTypes, const char* strikes,
              const char* premiums, void* riskFreeRateCurve, void* forwardCurve, int modelType = 3,
              int traceLevel = 6, const char* traceFileName = "", void* calendar = nullptr, int reserved = 0,
              const char* spotDate = "", const char* impliedVols = "", int miniStrikeSize = 3,
              bool usingImpVols = true, const char* lowerGuess = "", const char* upperGuess = "");
    // Forward curve and a flat risk-free rate (the spot is accepted and not used).
    MLocalVol(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
              const char* strikes, const char* premiums, double riskFreeRate, MForwardCurve* forwardCurve,
              int modelType = 3, int traceLevel = 6, const char* traceFileName = "", MCalendar* calendar = nullptr,
              int reserved = 0, const char* spotDate = "", const char* impliedVols = "", int miniStrikeSize = 3,
              bool usingImpVols = true, const char* lowerGuess = "", const char* upperGuess = "");
    MLocalVol(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
              const char* strikes, const char* premiums, double riskFreeRate, void* forwardCurve, int modelType = 3,
              int traceLevel = 6, const char* traceFileName = "", void* calendar = nullptr, int reserved = 0,
              const char* spotDate = "", const char* impliedVols = "", int miniStrikeSize = 3,
              bool usingImpVols = true, const char* lowerGuess = "", const char* upperGuess = "");
    // Spot, risk-free curve and dividend yield (an equity); impliedDividend implies dividends from
    // call/put pairs instead.
    MLocalVol(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
              const char* strikes, const char* premiums, MYieldCurve* riskFreeRateCurve, double dividend,
              int modelType = 3, int traceLevel = 6, const char* traceFileName = "", MCalendar* calendar = nullptr,
              int reserved = 0, const char* spotDate = "", const char* impliedVols = "", int miniStrikeSize = 3,
              bool usingImpVols = true, bool impliedDividend = false, const char* lowerGuess = "",
              const char* upperGuess = "");
    MLocalVol(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
              const char* strikes, const char* premiums, void* riskFreeRateCurve, double dividend, int modelType = 3,
              int traceLevel = 6, const char* traceFileName = "", void* calendar = nullptr, int reserved = 0,
              const char* spotDate = "", const char* impliedVols = "", int miniStrikeSize = 3,
              bool usingImpVols = true, bool impliedDividend = false, const char* lowerGuess = "",
              const char* upperGuess = "");
    // FX: domestic and foreign curves and forward points; quoteKind 1 points from the curves, 2
    // foreign curve implied, 3 domestic curve implied.
    MLocalVol(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
              const char* strikes, const char* premiums, bool premiumAdjusted, MYieldCurve* domesticCurve,
              MYieldCurve* foreignCurve, MFXForwardPointsCurve* fxForwardPointsCurve, int quoteKind,
              int modelType = 3, int traceLevel = 6, const char* traceFileName = "", MCalendar* calendar = nullptr,
              int reserved = 0, const char* spotDate = "", const char* impliedVols = "", int miniStrikeSize = 3,
              bool usingImpVols = true, const char* lowerGuess = "", const char* upperGuess = "");
    MLocalVol(const char* referenceDate, double spot, const char* expiryDates, const char* optionTypes,
              const char* strikes, const char* premiums, bool premiumAdjusted, void* domesticCurve,
              void* foreignCurve, void* fxForwardPointsCurve, int quoteKind, int modelType = 3, int traceLevel = 6,
              const char* traceFileName = "", void* calendar = nullptr, int reserved = 0, const char* spotDate = "",
              const char* impliedVols = "", int miniStrikeSize = 3, bool usingImpVols = true,
              const char* lowerGuess = "", const char* upperGuess = "");
    // Quotes sampled from an FX volatility surface.
    explicit MLocalVol(MFXVolSurface* surface, int modelType = 4, int traceLevel = 6, const char* traceFileName = "",
                       int miniStrikeSize = 3, bool optionTypeByStrike = true, const char* deltaStrings = "",
                       const char* lowerGuess = "", const char* upperGuess = "");
    // Shares the local volatility behind a live handle recorded as LocalVol; None raises ValueError.
    explicit MLocalVol(void* localVol);
    // Shares the pointer's local volatility (an empty pointer: none).
    explicit MLocalVol(const LocalVolSharedPtr& localVol);
    MLocalVol(const MLocalVol&) = delete;
    MLocalVol& operator=(const MLocalVol&) = delete;

    double GetSpot();
    double GetDividend();
    double GetForward(const char* date, bool asGiven);
    double GetRiskFreeRate(const char* date, bool asGiven);
    double GetUnderlyingRate(const char* date, bool asGiven);
    double GetVolatility(double strike, const char* date);
    int GetModelType();
    bool UsingSingleRiskFreeRate();
    bool UsingSingleUnderlyingRate();
    const char* ExpiryDates();
    const char* Strikes();
    const char* Parameters();
    const char* ParamRanges(bool lower = true);
    const char* Volatilities(const char* dates = "", const char* strikes = "");
    const char* GetTraceFileName();
    MCalendar* GetCalendar();
    void* GetRiskFreeRateCurve();
    void* GetUnderlyingCurve();
    void* GetImpliedDividendCurve();
    void* GetImpliedForwardCurve();
    // kind 0 scales the model parameters by 1 + bump, 1 shifts them, 2 rebuilds from implied
    // volatilities + bump; other kinds are 0.
    MLocalVol* CreateBumped(double bump, int kind = 0);
    // The local volatility as JSON text (two blanks per level).
    std::string toJson();
    // A new local volatility: a copy of this one (or of the template) with the members the text
    // carries.
    MLocalVol* fromJsonTemplate(const std::string& text);
    static MLocalVol* fromJsonWithTemplate(const std::string& text, MLocalVol* templateLocalVol);
    void* getHandler();
    void assignFromSharedPtr(const LocalVolSharedPtr& localVol);
    // Lets go of a local volatility the wrapper built; one it shares stays.
    void Dispose();

#ifndef SWIG
    const boost::shared_ptr<LocalVol>& keeper() const { return m_localVol; }

private:
    MLocalVol() = default;
    const LocalVol& held(const char* method) const;
    boost::shared_ptr<LocalVol> m_localVol;
    bool m_ownsInstance = false;
#endif
};

// The wrapper's local volatility, shared (an empty pointer for None or a wrapper that holds nothing).
LocalVolSharedPtr CreateLocalVolSharedPtr(MLocalVol* localVol);

} // namespace kez
