#pragma once

#include "kez/engines/AutoCall.hpp"

namespace kez {

// The six autocallable products: each maps its own terms onto the note and fixes the product
// type; all share the note's schedules, pricing, Greeks and implied terms.

// Type 1: knock-out coupon per year to the knock-out day, the no-touch coupon per year to expiry,
// a knock-in loses min(S_T - S0, 0) / S0.
class SnowBall : public AutoCall {
public:
    SnowBall(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
             double knockInPrice, Frequency knockInFrequency, const Date& firstKnockInDate, double knockInLeverage,
             double knockOutPrice, double knockOutCoupon, Frequency knockOutFrequency, const Date& firstKnockOutDate,
             double noTouchCoupon, double vol, double accRate, double dividend, double faceValue,
             const Calendar& calendar, DateAdjusterRule rollRule, bool endOfMonth, bool flag1, bool flag2,
             const DayCounter& dayCounter, int numSimulations);
};

// Type 2: one observation schedule for both barriers; the coupon is paid for every observation
// above the knock-in barrier.
class Phenix : public AutoCall {
public:
    Phenix(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
           double knockInPrice, Frequency frequency, const Date& firstObservationDate, double knockInLeverage,
           double knockOutPrice, double coupon, double vol, double accRate, double dividend, double faceValue,
           const Calendar& calendar, DateAdjusterRule rollRule, bool endOfMonth, bool flag1, bool flag2,
           const DayCounter& dayCounter, int numSimulations);
};

// Type 3: a fixed coupon on knock-out or at expiry unless knocked in; leverage 1.
class BarrierAutoCall : public AutoCall {
public:
    BarrierAutoCall(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
                    double knockInPrice, Frequency frequency, const Date& firstObservationDate, double knockOutPrice,
                    double coupon, double vol, double accRate, double dividend, double faceValue,
                    const Calendar& calendar, DateAdjusterRule rollRule, bool endOfMonth, bool flag1, bool flag2,
                    const DayCounter& dayCounter, int numSimulations);
};

// Type 4: no knock-out (barrier 9999999); the coupon per year to expiry unless a knock-in loses.
class TovrelAutoCall : public AutoCall {
public:
    TovrelAutoCall(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
                   double knockInPrice, Frequency frequency, const Date& firstObservationDate, double coupon,
                   double vol, double accRate, double dividend, double faceValue, const Calendar& calendar,
                   DateAdjusterRule rollRule, bool endOfMonth, bool flag1, bool flag2, const DayCounter& dayCounter,
                   int numSimulations);
};

// Type 5: the inside coupon per year when lower <= S_T <= upper, else the outside coupon; daily
// observations from the valuation date.
class DoubleRanges : public AutoCall {
public:
    DoubleRanges(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
                 double upperBound, double lowerBound, double insideCoupon, double outsideCoupon, double vol,
                 double accRate, double dividend, double faceValue, const Calendar& calendar,
                 DateAdjusterRule rollRule, bool endOfMonth, bool flag1, bool flag2, const DayCounter& dayCounter,
                 int numSimulations);
};

// Type 6: the lower coupon below the lower bound, the upper coupon above the upper bound, the
// middle coupon between them (bounds included).
class TrippleRanges : public AutoCall {
public:
    TrippleRanges(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
                  double upperBound, double lowerBound, double middleCoupon, double upperCoupon, double lowerCoupon,
                  double vol, double accRate, double dividend, double faceValue, const Calendar& calendar,
                  DateAdjusterRule rollRule, bool endOfMonth, bool flag1, bool flag2, const DayCounter& dayCounter,
                  int numSimulations);
};

} // namespace kez
