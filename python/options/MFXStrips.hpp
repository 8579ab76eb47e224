#pragma once

// Python-facing FX forward strips built from vanilla legs: the par forward (MParForward), the
// leveraged ratio forward (MRatioForward) and the scheduled strip of ratio forwards
// (MSchedRatioForward).
//
// Each wrapper owns its product. The handle forms build nothing when a surface, calendar or
// day-counter handle is None; then the getters that have a neutral answer give it ("null", 0, 0.0)
// and every other method raises "<Class>::<method>: the object holds no product". Non-null handles
// are confirmed in the type registry: a surface handle is an MVolatilitySurface handle (recorded as
// VolatilitySurface) or the handle of an FX surface with a smile engine; anything else raises
// RuntimeError "<Class>: volSurface type error! Expected VolatilitySurface*" (likewise for the
// calendar and day counter). Typed forms take the smile engine of an MFXVolSurface and raise
// ValueError "<Class>: the FX surface has no smile engine" for a surface without one.

#include <memory>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class ParForward;
class RatioForward;
class SchedVanillaCompound;
class MCalendar;
class MDayCounter;
class MFXVolSurface;

class MParForward {
public:
    MParForward();
    // Short form on a smile-engine handle; day count Act365Fixed. None builds nothing.
    MParForward(double spot, int buySell, double timeToExpiry, double timeToSettlement, double strike,
                void* volSurface);
    // Short form on the smile engine of an FX surface.
    MParForward(double spot, int buySell, double timeToExpiry, double timeToSettlement, double strike,
                MFXVolSurface* volSurface);
    // Dated form on handles; the reference date must be the surface's. Any None handle builds nothing.
    MParForward(const char* referenceDate, double spot, int buySell, const char* expiryDate, double strike,
                void* volSurface, const char* deliveryDate, const char* premiumDate, void* calendar,
                void* dayCounter);
    // Dated form on objects.
    MParForward(const char* referenceDate, double spot, int buySell, const char* expiryDate, double strike,
                MFXVolSurface* volSurface, const char* deliveryDate, const char* premiumDate, MCalendar* calendar,
                MDayCounter* dayCounter);
    ~MParForward();
    MParForward(const MParForward&) = delete;
    MParForward& operator=(const MParForward&) = delete;

    double GetAccRate();
    double GetUndRate();
    double GetVol();
    double GetSpot();
    double GetStrike();
    int GetBuySell();
    double GetTimeToExpiry();
    double GetTimeToSettlement();
    double GetTimeToDelivery();
    double GetForward();
    const char* GetReferenceDate();
    const char* GetExpiryDate();
    const char* GetSettlementDate();
    const char* GetDeliveryDate();
    const char* GetLegs();
    // 0.0 when the object holds no product.
    double Price();
    const char* Payoff(const char* date);

    // The strike at which buySell x price of a par forward equals `price`, by bisection over
    // [0.5, 1.5] x spot. Returns 0.0 when the surface or the day counter is None.
    double StrikeImpliedFromPrice(double spot, double price, double timeToExpiry, double timeToSettlement,
                                  MFXVolSurface* volSurface, int buySell, MDayCounter* dayCounter, bool flag,
                                  double tolerance, int maxIterations);
    double StrikeImpliedFromPrice(double spot, double price, double timeToExpiry, double timeToSettlement,
                                  void* volSurface, int buySell, void* dayCounter, bool flag, double tolerance,
                                  int maxIterations);
    // Dated searches (tolerance 1e-10, 100 iterations); ignoredDate is read and not used. 0.0 when
    // the surface, calendar or day counter is None.
    double StrikeImpliedFromPrice(const char* referenceDate, double spot, int buySell, double price,
                                  const char* expiryDate, const char* settlementDate, const char* ignoredDate,
                                  MFXVolSurface* volSurface, MCalendar* calendar, MDayCounter* dayCounter);
    double StrikeImpliedFromPrice(const char* referenceDate, double spot, int buySell, double price,
                                  const char* expiryDate, const char* settlementDate, const char* ignoredDate,
                                  void* volSurface, void* calendar, void* dayCounter);

    // True when the wrapper holds a product.
    bool HasProduct() const { return static_cast<bool>(m_instance); }
    void* getHandler();
    // This object itself (a second reference that keeps the object alive).
    MParForward* getInstance() { return this; }

private:
    ParForward& held(const char* method) const;
    std::unique_ptr<ParForward> m_instance;
    TypeRegistry::Registration m_registration;
};

class MRatioForward {
public:
    MRatioForward();
    // Short form on a smile-engine handle; day count Act365Fixed. None builds nothing.
    MRatioForward(double spot, int buySell, double timeToExpiry, double timeToSettlement, double strike,
                  double leverage, void* volSurface);
    // Dated form on handles; the reference date must be the surface's. Any None handle builds nothing.
    MRatioForward(const char* referenceDate, double spot, int buySell, const char* expiryDate, double strike,
                  double leverage, void* volSurface, const char* deliveryDate, const char* premiumDate,
                  void* calendar, void* dayCounter);
    ~MRatioForward();
    MRatioForward(const MRatioForward&) = delete;
    MRatioForward& operator=(const MRatioForward&) = delete;

    double GetAccRate();
    double GetUndRate();
    double GetVol();
    double GetSpot();
    double GetStrike();
    double GetLever();
    int GetBuySell();
    double GetTimeToExpiry();
    double GetTimeToSettlement();
    double GetForward();
    const char* GetReferenceDate();
    const char* GetExpiryDate();
    const char* GetSettlementDate();
    const char* GetLegs();
    double Price();
    const char* Payoff(const char* date, const char* spots);

    // The strike at which buySell x price of a ratio forward equals `price` (bisection over
    // [0.5, 1.5] x spot); 0.0 when the surface or the day counter is None.
    double StrikeImpliedFromPrice(double spot, double price, double timeToExpiry, double timeToSettlement,
                                  double ratio, void* volSurface, int buySell, void* dayCounter, bool flag,
                                  double tolerance, int maxIterations);
    // Dated search (tolerance 1e-10, 100 iterations); 0.0 when any handle is None.
    double StrikeImpliedFromPrice(const char* referenceDate, double spot, int buySell, double price,
                                  const char* expiryDate, const char* settlementDate, const char* ignoredDate,
                                  double ratio, void* volSurface, void* calendar, void* dayCounter);

    bool HasProduct() const { return static_cast<bool>(m_instance); }
    void* getHandler();
    MRatioForward* getInstance() { return this; }

private:
    RatioForward& held(const char* method) const;
    std::unique_ptr<RatioForward> m_instance;
    TypeRegistry::Registration m_registration;
};

class MSchedRatioForward {
public:
    MSchedRatioForward();
    // Vector form: one ratio forward per entry of the five JSON arrays (times in years, rates and
    // volatilities as decimals); extraValue is kept and not read.
    MSchedRatioForward(double spot, int buySell, const char* expiryTimes, const char* settlementTimes,
                       double extraValue, double strike, double leverage, const char* accRates,
                       const char* undRates, const char* vols);
    // Dated form: the schedule from firstSettlementDate to maturityDate at a frequency code on the
    // calendar, rates and volatilities from the smile engine; a strike of 0 means the spot. A None
    // calendar or surface builds nothing.
    MSchedRatioForward(const char* referenceDate, const char* maturityDate, int frequency, double spot, int buySell,
                       double leverage, double unused, double strike, void* calendar, void* volSurface,
                       const char* prevSettlementDate, const char* firstSettlementDate, const char* premiumDate);
    ~MSchedRatioForward();
    MSchedRatioForward(const MSchedRatioForward&) = delete;
    MSchedRatioForward& operator=(const MSchedRatioForward&) = delete;

    double GetSpot();
    double GetStrike();
    double GetLeverage();
    int GetBuySell();
    int GetFrequency();
    const char* GetReferenceDate();
    const char* GetMaturityDate();
    const char* GetFirstSettlementDate();
    // The previous settlement date of the dated form.
    const char* GetPriceSettlementDate();
    const char* GetAccRates();
    const char* GetUndRates();
    const char* GetVols();
    int GetRatioForwardsSize();
    // Period `index` (0 to GetRatioForwardsSize() - 1, else IndexError) as {"Base": ..., "Legs": [...]}.
    const char* GetRatioForward(int index);
    double Price();
    // The common strike whose strip price equals `price` (tolerance 1e-6, 100 iterations); kept as
    // the strip's strike.
    double StrikeFromPrice(double price);
    // The same search on a strip built from the vector form's arguments with `price` in place of the
    // strike; the object's own product is not used.
    double StrikeImpliedFromPrice(double spot, int buySell, const char* expiryTimes, const char* settlementTimes,
                                  double extraValue, double price, double leverage, const char* accRates,
                                  const char* undRates, const char* vols);

    bool HasProduct() const { return static_cast<bool>(m_instance); }
    void* getHandler();
    MSchedRatioForward* getInstance() { return this; }

private:
    SchedVanillaCompound& held(const char* method) const;
    std::unique_ptr<SchedVanillaCompound> m_instance;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
