#pragma once

// Python-facing FX forwards: the plain forward on numbers (MFXForward), the second-generation
// forward on forward points or on points and yield curves (EMFXForward), and the holder of an
// adjustment table (MAdjustmentTable).
//
// Each wrapper owns its core object; after Dispose every method but Dispose and getHandler raises
// "<Class>::<method>: the object holds no forward". Handles given to the constructors are confirmed
// in the type registry: a stale, foreign or mistyped one raises RuntimeError
// "<Class>: <argument> type error! Expected <Type>*".

#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace Experimental {
class FXForward;
}

namespace kez {

class FXForward;
class FXForward2;
class MCalendar;
class MFXForwardPointsCurve;
class MFXForwardPointsCurve2;
struct AdjustmentTable;

class MFXForward {
public:
    MFXForward();
    // Numeric form: rates continuously compounded, times in years.
    MFXForward(double strike, double spot, double accRate, double undRate, double marketForward, double timeToExpiry,
               double timeToDelivery, int forwardType = 1, int buySell = 1, double faceValue = 1.0);
    // Dated form on a calendar handle (MCalendar.getHandler()).
    MFXForward(double strike, double spot, double accRate, double undRate, double marketForward,
               const char* referenceDate, const char* expiryDate, const char* settlementDate, void* calendar,
               int dayCount, int forwardType = 1, int buySell = 1, double faceValue = 1.0);
    // Text form with a spot date and a currency pair.
    MFXForward(const char* referenceDate, const char* spotDate, const char* expiryDate, const char* settlementDate,
               double strike, double spot, double accRate, double undRate, double marketForward, int dayCount,
               int buySell, double faceValue, int forwardMode, const char* currencyPair);
    ~MFXForward();
    MFXForward(const MFXForward&) = delete;
    MFXForward& operator=(const MFXForward&) = delete;

    double Price(bool scaled = true);
    double Price(int type, bool scaled);
    double PV(bool scaled = true);
    double MarketValue(bool scaled = true);
    double PnL(bool scaled = true, double premium = 0.0);
    double DiscMarketValue(bool scaled = true);
    double DiscPnL(bool scaled = true, double premium = 0.0);
    double Delta(bool inSpot = false, bool scaled = true);
    double ForwardDelta(bool inSpot = false, bool scaled = true);
    double Phi(bool inSpot = false, bool scaled = true);
    double Rho(bool inSpot = false, bool scaled = true);
    double Gamma(bool flag = false, bool flag2 = true);
    double Theta(bool flag = false, bool flag2 = true);
    double Vega(bool flag = false, bool flag2 = true);
    double Vanna(bool flag = false, bool flag2 = true);
    double Volga(bool flag = false, bool flag2 = true);
    const char* Payoff(const char* date);
    const char* Payoff(const char* date, const char* spots);

    double GetAccRate();
    double GetUndRate();
    double GetSpot();
    double GetStrike();
    double GetForward();
    double GetFaceValue();
    int GetBuySell();
    double GetTimeToExpiry();
    double GetTimeToDelivery();
    const char* GetReferenceDate();
    const char* GetExpiryDate();
    const char* GetSettlementDate();
    const char* GetSpotDate();
    // Always None: the forward's calendar is its own copy.
    void* GetCalendar();
    void* getHandler();
    MFXForward* getInstance() { return this; }
    void Dispose();

private:
    const FXForward& held(const char* method) const;
    std::unique_ptr<FXForward> m_instance;
    TypeRegistry::Registration m_registration;
};

class MFXForward2 {
public:
    MFXForward2();
    // On an MFXForwardPointsCurve2 handle and a discount-curve handle (MYieldCurve.getHandler()), both
    // copied. quoteSide: 1 or -1 (see MarketValue).
    MFXForward2(double strike, void* fxForwardPointsCurve2, void* discountCurve, const char* deliveryDate,
                int buySell = 1, double faceValue = 1.0, int quoteSide = -1);
    ~MFXForward2();
    MFXForward2(const MFXForward2&) = delete;
    MFXForward2& operator=(const MFXForward2&) = delete;

    double MarketValue(bool scaled = true);
    double PV(bool scaled = true);
    double Price(bool scaled = true);
    double Delta(bool inSpot = false, bool scaled = true);
    double ForwardDelta(bool flag = false, bool flag2 = true);
    double Gamma(bool flag = false, bool flag2 = true);
    double Rho(bool flag = false, bool flag2 = true);
    double Theta(bool flag = false, bool flag2 = true);
    double Vega(bool flag = false, bool flag2 = true);
    double Vanna(bool flag = false, bool flag2 = true);
    double Volga(bool flag = false, bool flag2 = true);
    double GetForward(const char* side = "MID");
    void* getHandler();
    MFXForward2* getInstance() { return this; }
    void Dispose();

private:
    const FXForward2& held(const char* method) const;
    std::unique_ptr<FXForward2> m_instance;
    TypeRegistry::Registration m_registration;
};

class EMFXForward {
public:
    EMFXForward();
    // Numeric form: forward = forwardPoints / scale factor of the pair + spot.
    EMFXForward(double spot, double forwardPoints, double strike, const char* referenceDate,
                const char* deliveryDate, int buySell, double faceValue, void* calendar, int dayCount,
                double domesticRate, double foreignRate, const char* currencyPair = "USDCNY");
    // On an FXForwardPointsCurve handle (MFXForwardPointsCurve.getHandler()) and yield-curve handles.
    EMFXForward(void* fxForwardPointsCurve, double strike, const char* referenceDate, const char* deliveryDate,
                int buySell, double faceValue, void* calendar, int dayCount, void* domesticCurve,
                void* foreignCurve = nullptr, const char* currencyPair = "USDCNY");
    // On an FXForwardPointsCurve2 handle (MFXForwardPointsCurve2.getHandler()): the ask side for a
    // buyer, the bid side otherwise.
    EMFXForward(const char* referenceDate, const char* deliveryDate, void* fxForwardPointsCurve2, double strike,
                int buySell, double faceValue, void* calendar, int dayCount, void* domesticCurve,
                void* foreignCurve = nullptr, const char* currencyPair = "USDCNY");
    // The same two forms on the curve objects themselves.
    EMFXForward(MFXForwardPointsCurve* fxForwardPointsCurve, double strike, const char* referenceDate,
                const char* deliveryDate, int buySell, double faceValue, void* calendar, int dayCount,
                void* domesticCurve, void* foreignCurve = nullptr, const char* currencyPair = "USDCNY");
    EMFXForward(const char* referenceDate, const char* deliveryDate, MFXForwardPointsCurve2* fxForwardPointsCurve2,
                double strike, int buySell, double faceValue, void* calendar, int dayCount, void* domesticCurve,
                void* foreignCurve = nullptr, const char* currencyPair = "USDCNY");
    ~EMFXForward();
    EMFXForward(const EMFXForward&) = delete;
    EMFXForward& operator=(const EMFXForward&) = delete;

    double Price(bool scaled = true);
    double MarketValue(bool scaled = true);
    double DiscMarketValue(bool scaled = true);
    double PV(bool scaled = true);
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

    double GetSpot();
    double GetStrike();
    double GetForward();
    double GetDomesticRate();
    double GetForeignRate();
    double GetFaceValue();
    int GetBuySell();
    double GetTimeToDelivery();
    const char* GetReferenceDate();
    const char* GetDeliveryDate();
    // A new MCalendar on a copy of the forward's calendar (its handle is recorded as Calendar).
    MCalendar* GetCalendar();
    double ScaleFactor();
    void Dispose();

private:
    const Experimental::FXForward& held(const char* method) const;
    std::unique_ptr<Experimental::FXForward> m_instance;
};

class MAdjustmentTable {
public:
    MAdjustmentTable();
    ~MAdjustmentTable();
    MAdjustmentTable(const MAdjustmentTable&) = delete;
    MAdjustmentTable& operator=(const MAdjustmentTable&) = delete;

    // The number of rows of table i (0 to 5); IndexError outside.
    int RowCount(int table);
    void* getHandler();
    MAdjustmentTable* getInstance() { return this; }

private:
    std::unique_ptr<AdjustmentTable> m_instance;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
