#pragma once

// The Python-facing cross-currency basis curve: a CrossCurrencySpreadCurve built and bootstrapped
// in one call from basis-swap spreads or FX forward points. The curves it is given (by handle, or
// as MYieldCurve / MFXForwardPointsCurve objects) are shared with them, so dropping the Python
// objects passed in leaves the basis curve whole. Its handle is recorded as YieldCurve and is
// taken wherever a yield-curve handle is.

#include <boost/shared_ptr.hpp>

#include <string>

#include "CurveHandles.hpp"
#include "kez/time/Date.hpp"

namespace kez {

class CrossCurrencySpreadCurve;
class MFXForwardPointsCurve;
class MYieldCurve;

class MXccyBasisCurve {
public:
    // Basis swaps, one per end date, base leg carrying the spread (decimal, 0.001 for 10 bp), both
    // legs quarterly Act/365F; the FX value inside the curve is 1 / fxSpot.
    MXccyBasisCurve(const std::string& referenceDate, const std::string& spotDate, const char* endDates,
                    const char* basisSpreads, void* baseEstCurve, void* termEstCurve, void* termDiscountCurve,
                    void* underlyingCurve, double fxSpot, int interpolatedVariable, int interpolationMethod,
                    bool useGlobalSolver = false);
    MXccyBasisCurve(const std::string& referenceDate, const std::string& spotDate, const char* endDates,
                    const char* basisSpreads, MYieldCurve* baseEstCurve, MYieldCurve* termEstCurve,
                    MYieldCurve* termDiscountCurve, MYieldCurve* underlyingCurve, double fxSpot,
                    int interpolatedVariable, int interpolationMethod, bool useGlobalSolver = false);
    // FX forward points (in units of 1 / scaleFactor) per end date; the FX value is fxSpot itself.
    MXccyBasisCurve(const std::string& referenceDate, const std::string& spotDate, const char* endDates,
                    const char* forwardPoints, void* baseDiscountCurve, void* underlyingCurve, double fxSpot,
                    double scaleFactor, int interpolatedVariable, int interpolationMethod,
                    bool useGlobalSolver = false);
    MXccyBasisCurve(const std::string& referenceDate, const std::string& spotDate, const char* endDates,
                    const char* forwardPoints, MYieldCurve* baseDiscountCurve, MYieldCurve* underlyingCurve,
                    double fxSpot, double scaleFactor, int interpolatedVariable, int interpolationMethod,
                    bool useGlobalSolver = false);
    // The pillars of an FX forward-points curve after its spot date, at its MID points and spot.
    MXccyBasisCurve(void* fxForwardPointsCurve, void* baseDiscountCurve, void* underlyingCurve,
                    int interpolatedVariable, int interpolationMethod, bool useGlobalSolver = false);
    MXccyBasisCurve(MFXForwardPointsCurve* fxForwardPointsCurve, MYieldCurve* baseDiscountCurve,
                    MYieldCurve* underlyingCurve, int interpolatedVariable, int interpolationMethod,
                    bool useGlobalSolver = false);
    // A basis curve handed out before (a handle recorded as YieldCurve of a CrossCurrencySpreadCurve),
    // shared.
    explicit MXccyBasisCurve(void* curve);
    explicit MXccyBasisCurve(const YieldCurveSharedPtr& curve);

    MXccyBasisCurve(const MXccyBasisCurve&) = delete;
    MXccyBasisCurve& operator=(const MXccyBasisCurve&) = delete;

    double DiscountFactor(const std::string& date);
    double DiscountFactor2(const std::string& date1, const std::string& date2);
    double ZeroRate(const std::string& date, int dayCounter = -1);
    double Spread(const std::string& date, int dayCounter = -1);
    double GetFXSpot();
    const char* GetRefDate();
    const char* GetSpotDate();
    void* getHandler();
    MXccyBasisCurve* getInstance();

private:
    void adopt(const boost::shared_ptr<YieldCurve>& keeper, const char* where);
    double zeroRateOn(const YieldCurve& curve, const Date& date, int dayCounter) const;

    boost::shared_ptr<YieldCurve> m_keeper;
    CrossCurrencySpreadCurve* m_curve = nullptr;
    boost::shared_ptr<YieldCurve> m_underlying;
    Date m_referenceDate;
    std::string m_referenceDateText;
    std::string m_spotDateText;
    double m_fxSpot = 0.0;
};

#ifndef SWIG
// Exposed for the tests: the label of an instrument from its start to its end date ("15D", "1M",
// "18M", "1Y").
std::string xccyTenorLabel(const Date& start, const Date& end);
#endif

} // namespace kez
