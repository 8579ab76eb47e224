#pragma once

// Python-facing FX swap, non-deliverable forward and forward outright: calibration instruments that
// hold no market data and are valued against curve handles passed to each call.
//
// Curve handles are those of MFXForwardPointsCurve, MFXForwardPointsCurve2, MYieldCurve and MCalendar
// (getHandler()); each is confirmed in the type registry before use and held for the call.

#include <boost/shared_ptr.hpp>
#include <memory>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class FXSwap;
class FXNDF;
class FXForwardOutright;
class MFXForwardPointsCurve;
class MFXForwardPointsCurve2;
class MYieldCurve;
class MCalendar;

class MFXSwap {
public:
    MFXSwap();
    // Points form: near rate spot + nearPoints / factor, far rate spot + farPoints / factor, factor the
    // pair's points factor (forwardPointsFactor).
    MFXSwap(double spot, double farPoints, double unused1, double unused2, const char* referenceDate,
            const char* nearDate, const char* farDate, int buySell, double faceValue, void* calendar, int unused3,
            double unused4 = 0.0, double unused5 = 0.0, const char* currencyPair = "USDCNY", double nearPoints = 0.0,
            double unused6 = 0.0);
    // On an FXForwardPointsCurve handle: both rates the curve's mid outrights.
    MFXSwap(void* fxForwardPointsCurve, double unused1, double unused2, const char* referenceDate,
            const char* nearDate, const char* farDate, int buySell, double faceValue, void* calendar, int unused3,
            void* domesticCurve, void* foreignCurve, const char* currencyPair = "USDCNY", double unused4 = 0.0);
    // On an FXForwardPointsCurve2 handle: both rates the curve's MID outrights.
    MFXSwap(const char* referenceDate, const char* nearDate, const char* farDate, void* fxForwardPointsCurve2,
            double unused1, double unused2, int buySell, double faceValue, void* calendar, int unused3,
            void* domesticCurve, void* foreignCurve, const char* currencyPair = "USDCNY", double unused4 = 0.0);
    // The same two forms on the points-curve objects themselves.
    MFXSwap(MFXForwardPointsCurve* fxForwardPointsCurve, double unused1, double unused2, const char* referenceDate,
            const char* nearDate, const char* farDate, int buySell, double faceValue, void* calendar, int unused3,
            void* domesticCurve, void* foreignCurve, const char* currencyPair = "USDCNY", double unused4 = 0.0);
    MFXSwap(const char* referenceDate, const char* nearDate, const char* farDate,
            MFXForwardPointsCurve2* fxForwardPointsCurve2, double unused1, double unused2, int buySell,
            double faceValue, void* calendar, int unused3, void* domesticCurve, void* foreignCurve,
            const char* currencyPair = "USDCNY", double unused4 = 0.0);
    // The same two forms with the calendar and the two curves as MCalendar and MYieldCurve objects
    // (None allowed); the handles are taken in the order points curve, calendar, domestic, foreign.
    MFXSwap(MFXForwardPointsCurve* fxForwardPointsCurve, double unused1, double unused2, const char* referenceDate,
            const char* nearDate, const char* farDate, int buySell, double faceValue, MCalendar* calendar,
            int unused3, MYieldCurve* domesticCurve, MYieldCurve* foreignCurve, const char* currencyPair = "USDCNY",
            double unused4 = 0.0);
    MFXSwap(const char* referenceDate, const char* nearDate, const char* farDate,
            MFXForwardPointsCurve2* fxForwardPointsCurve2, double unused1, double unused2, int buySell,
            double faceValue, MCalendar* calendar, int unused3, MYieldCurve* domesticCurve,
            MYieldCurve* foreignCurve, const char* currencyPair = "USDCNY", double unused4 = 0.0);
    ~MFXSwap();
    MFXSwap(const MFXSwap&) = delete;
    MFXSwap& operator=(const MFXSwap&) = delete;

    double NPV(void* fxForwardPointsCurve, void* discountCurve);
    double PV(bool total = true);
    const char* GetNearDate();
    const char* GetFarDate();
    const char* GetReferenceDate();
    double GetTimeToNear();
    double GetTimeToFar();
    double GetForward();
    double GetFaceValue();
    int GetBuySell();
    double ScaleFactor();
    double GetSpot();
    double GetTradeSpot();
    double GetTradeFwdPoints();
    double GetDomesticRate();
    double GetForeignRate();
    double Price(bool scaled = true);
    double MarketValue(bool scaled = true);
    double DiscMarketValue(bool scaled = true);
    double PnL(bool scaled = true, double premium = 0.0);
    double DiscPnL(bool scaled = true, double premium = 0.0);
    double Delta(bool flag = false, bool flag2 = true);
    double ForwardDelta(bool flag = false, bool flag2 = true);
    double Gamma(bool flag = false, bool flag2 = true);
    double Vega(bool flag = false, bool flag2 = true);
    double Theta(bool flag = false, bool flag2 = true);
    double Rho(bool flag = false, bool flag2 = true);
    double Vanna(bool flag = false, bool flag2 = true);
    double Volga(bool flag = false, bool flag2 = true);
    void* GetCalendar();
    void* getHandler();
    MFXSwap* getInstance() { return this; }
    void Dispose();

#ifndef SWIG
    // The held product, shared with whoever else holds it (empty when none is held).
    const boost::shared_ptr<FXSwap>& sharedProduct() const { return m_instance; }
#endif

private:
    const FXSwap& held(const char* method) const;
    void build(double nearRate, double farRate, double faceValue, const char* referenceDate, const char* nearDate,
               const char* farDate, void* calendar, const char* currencyPair, int buySell);
    boost::shared_ptr<FXSwap> m_instance;
    TypeRegistry::Registration m_registration;
};

class MFXNDF {
public:
    MFXNDF(const char* referenceDate, const char* secondDate, const char* settlementDate, double strike,
           double notional, bool buy, const char* currencyPair, const char* settlementCurrency = "");
    ~MFXNDF();
    MFXNDF(const MFXNDF&) = delete;
    MFXNDF& operator=(const MFXNDF&) = delete;

    double Price(void* fxForwardPointsCurve);
    double NPV(void* fxForwardPointsCurve, void* discountCurve);
    // The same on the curve objects; None gives 0.0.
    double Price(MFXForwardPointsCurve* fxForwardPointsCurve);
    double NPV(MFXForwardPointsCurve* fxForwardPointsCurve, MYieldCurve* discountCurve);
    double Strike();
    double Notional();
    const char* BaseCurrency();
    const char* TermCurrency();
    const char* SettlementCurrency();
    void* getHandler();
    MFXNDF* getInstance() { return this; }

#ifndef SWIG
    // The held product, shared with whoever else holds it (empty when none is held).
    const boost::shared_ptr<FXNDF>& sharedProduct() const { return m_instance; }
#endif

private:
    boost::shared_ptr<FXNDF> m_instance;
    TypeRegistry::Registration m_registration;
};

class MFXForwardOutright {
public:
    MFXForwardOutright(double strike, double notional, const char* referenceDate, const char* spotDate,
                       const char* deliveryDate, const char* currencyPair);
    ~MFXForwardOutright();
    MFXForwardOutright(const MFXForwardOutright&) = delete;
    MFXForwardOutright& operator=(const MFXForwardOutright&) = delete;

    double NPV(void* fxForwardPointsCurve, void* discountCurve);
    // The same on the curve objects; None raises ValueError.
    double NPV(MFXForwardPointsCurve* fxForwardPointsCurve, MYieldCurve* discountCurve);
    double PV(bool total = true);
    double Price(void* curve1, void* curve2, void* curve3, void* curve4, double spot);
    double Price(MYieldCurve* curve1, MYieldCurve* curve2, MYieldCurve* curve3, MYieldCurve* curve4, double spot);
    double FrtbFxDelta(double rate, bool direct = true, double factor = 1.0);
    const char* FrtbFxDeltas(double a, double b, double c = 1.0);
    const char* FrtbGirrDeltas(void* curve1, void* curve2, void* curve3, void* curve4, double spot, double scale);
    void* getHandler();
    MFXForwardOutright* getInstance() { return this; }

#ifndef SWIG
    // The held product, shared with whoever else holds it (empty when none is held).
    const boost::shared_ptr<FXForwardOutright>& sharedProduct() const { return m_instance; }
#endif

private:
    boost::shared_ptr<FXForwardOutright> m_instance;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
