#pragma once

#include <vector>

#include "kez/engines/CudaDevice.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

// Autocallable note on one underlying, priced by Monte Carlo over daily paths from the valuation
// date: product types 1 snowball, 2 phoenix, 3 barrier, 4 no knock-out, 5 double range, 6 triple
// range (the rules of ExoticPathRules.hpp). Observation days are calendar days after valuation,
// in schedule order; daysToExpiry the days to expiry. Rates are continuously compounded.
class AutoCall {
public:
    // Spot, barriers, leverage and knock-out coupon must be > 0 and the dividend >= 0 (Error "spot,
    // stike, konckin out price and leverage should greater than zero!"); days to expiry >= 1 and
    // observation days in 1..daysToExpiry.
    AutoCall(double observationPrice, int buySell, double knockInPrice, std::vector<int> knockInDays,
             double knockInLeverage, double knockOutPrice, double knockOutCoupon, std::vector<int> knockOutDays,
             double noTouchCoupon, double vol, double accRate, double dividend, int productType, double faceValue,
             int daysToExpiry, int numSimulations, double extraCoupon = 0.0);

    // Date form: knock-in and knock-out observation dates every frequency from their first dates to
    // expiry (GenerateSchedule), as calendar days after the valuation date; the two flags and the
    // day counter are kept for the schedules' callers and do not enter the price.
    AutoCall(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
             double knockInPrice, Frequency knockInFrequency, const Date& firstKnockInDate, double knockInLeverage,
             double knockOutPrice, double knockOutCoupon, Frequency knockOutFrequency, const Date& firstKnockOutDate,
             double noTouchCoupon, double vol, double accRate, double dividend, int productType, double faceValue,
             const Calendar& calendar, DateAdjusterRule rollRule, bool endOfMonth, bool flag1, bool flag2,
             const DayCounter& dayCounter, int numSimulations, double extraCoupon = 0.0);

    // Observation dates after the valuation date: "Has matured. Valuation Date: ..." unless the
    // valuation is before expiry, "Frequency must be greater than zero." for an empty period.
    static Schedule GenerateSchedule(const Date& valuationDate, const Date& expiryDate, Frequency frequency,
                                     const Calendar& calendar, const Date& firstObservationDate,
                                     DateAdjusterRule rollRule, bool endOfMonth);
    // The date form's schedules; "Schedule not generated!" when empty.
    Schedule KnockInObservationSchedule() const;
    Schedule KnockOutObservationSchedule() const;

    AutoCall(const AutoCall&) = delete;
    AutoCall& operator=(const AutoCall&) = delete;

    // Position value -buySell * faceValue * mean discounted path value. Run modes: -1 GPU when
    // present else CPU threads; 1 CPU threads; 2 GPU ("No GPU Installed!" without one); 3 the GPU
    // kernel emulated on the CPU; other values one thread. Day lists too long for the GPU record
    // price on CPU threads.
    double Price(int mode) const;

    // Central differences over 2h (the two bumped prices are 2h apart); Gamma over h^2; Theta the
    // change over one day, from the valuation moved one day either way (2 days apart).
    double Delta(double h, int mode = 0) const;
    double Gamma(double h, int mode = 0) const;
    double Rho(double h, int mode = 0) const;
    double Vega(double h, int mode = 0) const;
    double Theta(int mode = 0) const;

    int ProductType() const { return m_productType; }
    int DaysToExpiry() const { return m_daysToExpiry; }

private:
    double priceWith(double spot, double accRate, double vol, int shift, int mode) const;

    double m_observationPrice;
    int m_buySell;
    double m_knockInPrice;
    std::vector<int> m_knockInDays;
    double m_knockInLeverage;
    double m_knockOutPrice;
    double m_knockOutCoupon;
    std::vector<int> m_knockOutDays;
    double m_noTouchCoupon;
    double m_vol;
    double m_accRate;
    double m_dividend;
    int m_productType;
    double m_faceValue;
    int m_daysToExpiry;
    int m_numSimulations;
    double m_extraCoupon;
    Schedule m_knockInSchedule;
    Schedule m_knockOutSchedule;
    mutable DeviceAccumulator m_deviceAccumulator;
};

} // namespace kez
