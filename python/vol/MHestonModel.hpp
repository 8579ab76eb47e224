#pragma once

// Python-facing Heston stochastic-volatility model (HestonModel), set up from option quotes with
// flat rates, rate curves or a bid/ask FX volatility surface; it calibrates its five parameters
// (kappa, theta, sigma, rho, square root of the initial variance) on request. Lists go in as
// JSON-array texts: expiry dates, strikes (list1), 0 call / 1 put types, mid (list2), bid (list3)
// and ask (list4) premiums. Its handle (getHandler) is recorded as HestonModel and goes with it.

#include <boost/shared_ptr.hpp>

#include <vector>

#include "vol/VolHandles.hpp"

namespace kez {

class MFXVolSurface2;
class MMktVolSurface;
class MYieldCurve;
class MYieldCurve2;

class MHestonModel {
public:
    // Flat domestic and foreign rates (continuous decimals).
    MHestonModel(double spot, const char* referenceDate, double domesticRate, double foreignRate,
                 const char* expiryDates, const char* list1, const char* callPut, const char* list2,
                 const char* list3, const char* list4, int reportMode = 6, const char* reportName = "",
                 const char* reportDirectory = "data/vAdovaz");
    // Domestic and foreign bid/ask curves (handles recorded as YieldCurve2).
    MHestonModel(double spot, const char* referenceDate, void* domesticRateCurve, void* foreignRateCurve,
                 const char* expiryDates, const char* list1, const char* callPut, const char* list2,
                 const char* list3, const char* list4, int reportMode = 6, const char* reportName = "",
                 const char* reportDirectory = "data/vAdovaz");
    // Domestic and foreign bid/ask curves as wrappers.
    MHestonModel(double spot, const char* referenceDate, MYieldCurve2* domesticRateCurve,
                 MYieldCurve2* foreignRateCurve, const char* expiryDates, const char* list1, const char* callPut,
                 const char* list2, const char* list3, const char* list4, int reportMode = 6,
                 const char* reportName = "", const char* reportDirectory = "data/vAdovaz");
    // One-sided curves: each becomes a bid/ask curve with that curve on both sides.
    MHestonModel(double spot, const char* referenceDate, MYieldCurve* domesticRateCurve,
                 MYieldCurve* foreignRateCurve, const char* expiryDates, const char* list1, const char* callPut,
                 const char* list2, const char* list3, const char* list4, int reportMode = 6,
                 const char* reportName = "", const char* reportDirectory = "data/vAdovaz");
    // A risk-free bid/ask curve (handle recorded as YieldCurve2) and a second, flat rate (dividend yield).
    MHestonModel(double spot, const char* referenceDate, void* riskFreeRateCurve, double rate2,
                 const char* expiryDates, const char* list1, const char* callPut, const char* list2,
                 const char* list3, const char* list4, int reportMode = 6, const char* reportName = "",
                 const char* reportDirectory = "data/vAdovaz");
    MHestonModel(double spot, const char* referenceDate, MYieldCurve2* riskFreeRateCurve, double rate2,
                 const char* expiryDates, const char* list1, const char* callPut, const char* list2,
                 const char* list3, const char* list4, int reportMode = 6, const char* reportName = "",
                 const char* reportDirectory = "data/vAdovaz");
    MHestonModel(double spot, const char* referenceDate, MYieldCurve* riskFreeRateCurve, double rate2,
                 const char* expiryDates, const char* list1, const char* callPut, const char* list2,
                 const char* list3, const char* list4, int reportMode = 6, const char* reportName = "",
                 const char* reportDirectory = "data/vAdovaz");
    // The pillars of a bid/ask FX volatility surface (handle recorded as FXVolSurface2).
    explicit MHestonModel(void* mktVol2, int reportMode = 6, const char* reportName = "",
                          const char* reportDirectory = "data/vAdovaz");
    explicit MHestonModel(MFXVolSurface2* mktVol2, int reportMode = 6, const char* reportName = "",
                          const char* reportDirectory = "data/vAdovaz");
    // Refused: a one-sided surface has no bid and ask.
    explicit MHestonModel(MMktVolSurface* mktVol, int reportMode = 6, const char* reportName = "",
                          const char* reportDirectory = "data/vAdovaz");
    MHestonModel(const MHestonModel&) = delete;
    MHestonModel& operator=(const MHestonModel&) = delete;

    // Calibrates from the initial guess (a five-number list; any other list keeps the model's own)
    // and returns the five parameters, the hold-out price error and the hold-out out-of-band error.
    const char* HestonCalibration(const char* text);
    void Dispose();
    void* getHandler();
    MHestonModel* getInstance();

#ifndef SWIG
    const boost::shared_ptr<HestonModel>& keeper() const { return m_model; }

private:
    boost::shared_ptr<HestonModel> m_model;
    std::vector<double> m_guess;
#endif
};

} // namespace kez
