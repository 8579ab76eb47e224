#pragma once

// Python-facing Monte Carlo products: the average-rate option, the autocallable family, and the
// target-redemption forwards with their argument records.
//
// Every wrapper owns its product; Dispose (or deletion) destroys it, after which every method but
// getHandler and Dispose raises "<Class>::<method>: the object holds no product". Handles
// (getHandler) are recorded under the core class while the product lives. Calendar and surface
// handles are confirmed in the type registry before use: a None handle raises ValueError, a stale
// or foreign one RuntimeError "<Class>: <argument> type error! Expected <Type>*".

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class AsianOption;
class AutoCall;
class TargetRedemptionForward;
class PivotTargetRedemptionForward;

class MAsianOption {
public:
    MAsianOption();
    // Full form (29 arguments, the last five optional).
    MAsianOption(int callPutType, const char* referenceDate, double spot, double aveRate,
                 const char* firstAverageDate, const char* expiryDate, const char* deliveryDate, double strike,
                 double number9, double accRate, double undRate, double vol, const char* premiumDate,
                 int fixingFrequency, const char* lastAverageDate, int setting16, int averageType, int strikeType,
                 int pricingMethod, int buySell, double faceValue, int numSimulations, int numSteps,
                 bool flag24 = true, bool flag25 = false, bool flag26 = true, void* calendar = nullptr,
                 int dayCount = 1, int setting29 = 10);
    // Short form (22 arguments). A None calendar or a day count of 0 builds nothing.
    MAsianOption(int callPutType, const char* referenceDate, double spot, double aveRate,
                 const char* firstAverageDate, const char* expiryDate, const char* deliveryDate, double strike,
                 double accRate, double undRate, double vol, const char* lastAverageDate, int numFixings,
                 void* calendar, int dayCount, int averageType, int strikeType, int pricingMethod, int buySell,
                 double faceValue, int numSteps, int numSimulations);
    ~MAsianOption();
    MAsianOption(const MAsianOption&) = delete;
    MAsianOption& operator=(const MAsianOption&) = delete;

    double Price(int method, bool scaled = true);
    double Price(bool scaled = true);
    double MarketValue(bool scaled = true);
    double DiscMarketValue(bool scaled = true);
    double PnL(bool scaled, double premium);
    double DiscPnL(bool scaled, double premium);
    double MonteCarloPrice(int mode);
    double StrikeImpliedFromPrice(double price);
    double VolImpliedFromPrice(double price);

    double Delta(bool flag = false, bool flag2 = true);
    double ForwardDelta(bool flag = false, bool flag2 = true);
    double Gamma(bool flag = false, bool flag2 = true);
    double Vega(bool flag = false, bool flag2 = true);
    double Theta(bool flag = false, bool flag2 = true);
    double Rho(bool flag = false, bool flag2 = true);
    double Phi(bool flag = false, bool flag2 = true);
    double Vanna(bool flag = false, bool flag2 = true);
    double Volga(bool flag = false, bool flag2 = true);

    double GetAccRate();
    double GetUndRate();
    double GetAveRate();
    double GetSpot();
    double GetStrike();
    double GetVol();
    double GetFaceValue();
    int GetBuySell();
    int GetCallPutType();
    int GetNumFixings();
    int GetNumFixDone();
    double GetTimeToExpiry();
    double GetTimeToDelivery();
    double GetTimeToSettlement();
    double GetForward();
    const char* GetReferenceDate();
    const char* GetExpiryDate();
    const char* GetSettlementDate();
    const char* GetDeliveryDate();
    const char* GetFixingSchedule();
    const char* Payoff(const char* date);
    const char* Payoff(const char* date, const char* spots);
    // True when the wrapper holds an option (the short form with no calendar builds none).
    bool HasOption() const { return static_cast<bool>(m_instance); }

    void* getHandler();
    // This object itself (a second reference that keeps the object alive).
    MAsianOption* getInstance() { return this; }
    void Dispose();

private:
    AsianOption& held(const char* method) const;
    std::unique_ptr<AsianOption> m_instance;
    TypeRegistry::Registration m_registration;
    int m_defaultMethod = 0;
};

// The fixing dates of an averaging schedule.
class MAsianSchedule {
public:
    // Dates from first to second at a frequency (fixings a year: 52 weekly on Fridays, 12 monthly at
    // month ends, others rolled from the first date), Following on the calendar (MCalendar handle).
    const char* GetAsianFixingDates(const char* first, const char* second, int frequency, void* calendar);
};

// The autocallable base: valuation and expiry dates, the observation level and the knock-in and
// knock-out terms; a product code selects the payoff.
class MAutoCall {
public:
    MAutoCall(const char* valuationDate, const char* expiryDate, double observationPrice, int buySell,
              double knockInPrice, int knockInObservationFrequency, const char* firstKnockInObservationDate,
              double knockInLeverage, double knockOutPrice, double knockOutCoupon, int knockOutObservationFrequency,
              const char* firstKnockOutObservationDate, double noTouchCoupon, double vol, double accRate,
              double dividend, int productCode, double faceValue, void* calendar, int scheduleConvention,
              bool scheduleFlag, bool flag1, bool flag2, int dayCount, int numSimulations);
    virtual ~MAutoCall();
    MAutoCall(const MAutoCall&) = delete;
    MAutoCall& operator=(const MAutoCall&) = delete;

    double price(int mode = -1);
    double Delta();
    double Gamma();
    double Rho();
    double Vega();
    double Theta();
    const char* KnockInObservationSchedule();
    const char* KnockOutObservationSchedule();
    double ImpliedKnockInPriceFromPrice(double price);
    void* getHandler();
    void Dispose();

protected:
#ifndef SWIG
    struct Terms;
    MAutoCall();
    // The implied searches: the term of the note that prices it at `price`, from a fresh note per trial.
    double impliedKnockIn(double price, double tolerance, const char* method);
    double impliedKnockOut(double price, double tolerance, bool ownForm, const char* method);
    double impliedNoTouch(double price, double tolerance, const char* method);
    double impliedKnockOutCoupon(double price, double tolerance, bool ownForm, const char* method);
    void build(const Terms& terms, const char* cls);
    AutoCall& held(const char* method) const;
    std::unique_ptr<AutoCall> m_instance;
    TypeRegistry::Registration m_registration;
    std::string m_class = "MAutoCall";
#endif
};

class MSnowBall : public MAutoCall {
public:
    double ImpliedKnockInPriceFromPrice(double price);
    double ImpliedKnockOutPriceFromPrice(double price);
    double ImpliedNoTouchCouponFromPrice(double price);
    double ImpliedKnockOutCouponFromPrice(double price);
    MSnowBall(const char* valuationDate, const char* expiryDate, double observationPrice, int buySell,
              double knockInPrice, int knockInObservationFrequency, const char* firstKnockInObservationDate,
              double knockInLeverage, double knockOutPrice, double knockOutCoupon, int knockOutObservationFrequency,
              const char* firstKnockOutObservationDate, double noTouchCoupon, double vol, double accRate,
              double dividend, double faceValue, void* calendar, int scheduleConvention, bool scheduleFlag,
              bool flag1, bool flag2, int dayCount, int numSimulations);
};

class MPhenix : public MAutoCall {
public:
    double ImpliedKnockInPriceFromPrice(double price);
    double ImpliedKnockOutPriceFromPrice(double price);
    double ImpliedContingentCouponFromPrice(double price);
    MPhenix(const char* valuationDate, const char* expiryDate, double observationPrice, int buySell,
            double knockInPrice, int observationFrequency, const char* firstObservationDate, double knockInLeverage,
            double knockOutPrice, double coupon, double vol, double accRate, double dividend, double faceValue,
            void* calendar, int scheduleConvention, bool scheduleFlag, bool flag1, bool flag2, int dayCount,
            int numSimulations);
    const char* ObservationSchedule();
};

class MBarrierAutoCall : public MAutoCall {
public:
    double ImpliedKnockInPriceFromPrice(double price);
    double ImpliedKnockOutPriceFromPrice(double price);
    double ImpliedFixedCouponFromPrice(double price);
    MBarrierAutoCall(const char* valuationDate, const char* expiryDate, double observationPrice, int buySell,
                     double knockInPrice, int observationFrequency, const char* firstObservationDate,
                     double knockOutPrice, double coupon, double vol, double accRate, double dividend,
                     double faceValue, void* calendar, int scheduleConvention, bool scheduleFlag, bool flag1,
                     bool flag2, int dayCount, int numSimulations);
    const char* ObservationSchedule();
};

class MTovrelAutoCall : public MAutoCall {
public:
    double ImpliedKnockInPriceFromPrice(double price);
    double ImpliedContingentCouponFromPrice(double price);
    MTovrelAutoCall(const char* valuationDate, const char* expiryDate, double observationPrice, int buySell,
                    double knockInPrice, int observationFrequency, const char* firstObservationDate, double coupon,
                    double vol, double accRate, double dividend, double faceValue, void* calendar,
                    int scheduleConvention, bool scheduleFlag, bool flag1, bool flag2, int dayCount,
                    int numSimulations);
    const char* ObservationSchedule();
};

class MDoubleRanges : public MAutoCall {
public:
    double ImpliedKnockInPriceFromPrice(double price);
    double ImpliedLowerKnockInPriceFromPrice(double price);
    double ImpliedNoTouchCouponFromPrice(double price);
    MDoubleRanges(const char* valuationDate, const char* expiryDate, double observationPrice, int buySell,
                  double upperLevel, double lowerLevel, double noTouchCoupon, double rangeCoupon, double vol,
                  double accRate, double dividend, double faceValue, void* calendar, int scheduleConvention,
                  bool scheduleFlag, bool flag1, bool flag2, int dayCount, int numSimulations);
};

class MTrippleRanges : public MAutoCall {
public:
    double ImpliedLowerKnockInPriceFromPrice(double price);
    double ImpliedUpperKnockInPriceFromPrice(double price);
    double ImpliedNoTouchCouponFromPrice(double price);
    MTrippleRanges(const char* valuationDate, const char* expiryDate, double observationPrice, int buySell,
                   double upperLevel, double lowerLevel, double noTouchCoupon, double rangeCoupon,
                   double extraLevel, double vol, double accRate, double dividend, double faceValue,
                   void* calendar, int scheduleConvention, bool scheduleFlag, bool flag1, bool flag2, int dayCount,
                   int numSimulations);
};

// The terms of a dated target-redemption forward, filled field by field from Python. A new record
// has every number 0, every flag False, every text empty and every handle None.
struct TarfArgs {
    std::string referenceDate;
    std::string expiryDate;
    int frequency = 0;
    double spot = 0.0;
    double strike = 0.0;
    double target = 0.0;
    double leverage = 0.0;
    int buySell = 0;
    int payoffStyle = 0;
    double faceValue = 0.0;
    double bonusAmount = 0.0;
    void* calendar = nullptr;
    void* volSurface = nullptr;
    std::string prevSettlementDate;
    std::string firstSettlementDate;
    int dateAdjuster = 0;
    bool endToEnd = false;
    bool longStub = false;
    bool endStub = false;
    int dayCounter = 0;
    bool applyDayCount = false;
    int numSimulation = 0;
};

// TarfArgs with the zone of the pivot forward.
struct PivotTarfArgs : public TarfArgs {
    double highStrike = 0.0;
    double lowStrike = 0.0;
    double pivot = 0.0;
};

class MTargetRedemptionForward {
public:
    MTargetRedemptionForward();
    // Vector form: times in years, one entry per fixing in each array.
    MTargetRedemptionForward(double spot, double strike, double target, double leverage, int buySell,
                             const char* expirys, const char* settlements, const char* accRates,
                             const char* undRates, const char* vols, int payoffStyle, double faceValue,
                             int bonusAmount);
    // Dated form on a calendar and a smile-engine surface (MVolatilitySurface.getHandler()).
    MTargetRedemptionForward(const char* referenceDate, const char* expiryDate, int frequency, double spot,
                             double strike, double target, double leverage, int buySell, int payoffStyle,
                             double faceValue, void* calendar, void* volSurface, const char* prevSettlementDate,
                             const char* firstSettlementDate, int dateAdjuster, bool endToEnd, bool longStub,
                             bool endStub, int dayCounter, bool applyDayCount, int numSimulation);
    explicit MTargetRedemptionForward(const TarfArgs& args);
    virtual ~MTargetRedemptionForward();
    MTargetRedemptionForward(const MTargetRedemptionForward&) = delete;
    MTargetRedemptionForward& operator=(const MTargetRedemptionForward&) = delete;

    double Price(int mode = -1);
    double Delta(bool flag = true, bool flag2 = true, int mode = 0);
    double ForwardDelta(bool flag = true, bool flag2 = true, int mode = 0);
    double Gamma(bool flag = true, bool flag2 = true, int mode = 0);
    double Vega(bool flag = true, bool flag2 = true, int mode = 0);
    double Theta(bool flag = true, bool flag2 = true, int mode = 0);
    double Rho(bool flag = true, bool flag2 = true, int mode = 0);
    unsigned int GetMcSeed();
    void SetMcSeed(unsigned int seed);
    const char* FixingSchedule();
    const char* SettlementSchedule();
    double StrikeImpliedFromPrice(double price, double tol, int maxIter);
    double TargetImpliedFromPrice(double price, double tol, int maxIter);
    void* getHandler();
    void Dispose();

protected:
#ifndef SWIG
    struct Recipe;
    // The searches of the dated and record forms: products rebuilt from the stored terms at each
    // trial strike, target or half-width (so that the surface is read again), priced in mode -1.
    double search(double price, double tol, int maxIter, double lo, double hi, bool growHi, int kind,
                  const char* method);
    TargetRedemptionForward* product() const { return m_instance.get(); }
    TargetRedemptionForward& held(const char* method) const;
    std::unique_ptr<TargetRedemptionForward> m_instance;
    TypeRegistry::Registration m_registration;
    std::string m_class = "MTargetRedemptionForward";
    std::shared_ptr<const Recipe> m_recipe;
#endif
};

class MPivotTargetRedemptionForward : public MTargetRedemptionForward {
public:
    MPivotTargetRedemptionForward();
    explicit MPivotTargetRedemptionForward(const PivotTarfArgs& args);
    double StrikeImpliedFromPrice(double price, double tol, int maxIter);
    void* getHandler();
};

} // namespace kez
