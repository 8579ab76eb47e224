/*
 * Builds six note products by forwarding their terms to the AutoCall constructor; no state is
 * added and no pricing happens here. The products differ in which arguments they repeat or fix, in
 * the type code from 1 to 6 passed after the dividend, and in the coupon passed last, which is 0.0
 * except for the two range products. Control goes straight from each constructor into the shared
 * base. Many neighbouring arguments are plain doubles, so two swapped ones still compile; check
 * positions against the AutoCall parameters when editing.
 */
#include "kez/engines/AutoCallProducts.hpp"

namespace kez {

namespace {
// A finite price level, not a flag or infinity, so it acts as no barrier only while simulated
// prices stay below it.
constexpr double kNoKnockOut = 9999999.0;
}

// The only product here with separate knock-in and knock-out schedules and a no-touch coupon of
// its own, so its terms pass through one to one; only the type code 1 and the last coupon are
// fixed.
SnowBall::SnowBall(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
                   double knockInPrice, Frequency knockInFrequency, const Date& firstKnockInDate,
                   double knockInLeverage, double knockOutPrice, double knockOutCoupon, Frequency knockOutFrequency,
                   const Date& firstKnockOutDate, double noTouchCoupon, double vol, double accRate, double dividend,
                   double faceValue, const Calendar& calendar, DateAdjusterRule rollRule, bool endOfMonth, bool flag1,
                   bool flag2, const DayCounter& dayCounter, int numSimulations)
    : AutoCall(valuationDate, expiryDate, observationPrice, buySell, knockInPrice, knockInFrequency, firstKnockInDate,
               knockInLeverage, knockOutPrice, knockOutCoupon, knockOutFrequency, firstKnockOutDate, noTouchCoupon,
               vol, accRate, dividend, 1, faceValue, calendar, rollRule, endOfMonth, flag1, flag2, dayCounter,
               numSimulations, 0.0) {}

// The single frequency and first date fill both the knock-in and the knock-out schedule. The
// coupon is also passed twice, so 0.08 arrives both as knock-out coupon and as no-touch coupon.
Phenix::Phenix(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
               double knockInPrice, Frequency frequency, const Date& firstObservationDate, double knockInLeverage,
               double knockOutPrice, double coupon, double vol, double accRate, double dividend, double faceValue,
               const Calendar& calendar, DateAdjusterRule rollRule, bool endOfMonth, bool flag1, bool flag2,
               const DayCounter& dayCounter, int numSimulations)
    : AutoCall(valuationDate, expiryDate, observationPrice, buySell, knockInPrice, frequency, firstObservationDate,
               knockInLeverage, knockOutPrice, coupon, frequency, firstObservationDate, coupon, vol, accRate,
               dividend, 2, faceValue, calendar, rollRule, endOfMonth, flag1, flag2, dayCounter, numSimulations,
               0.0) {}

// Repeats schedule and coupon as Phenix does, but fixes the knock-in leverage at 1.0 instead of
// taking it from the caller.
BarrierAutoCall::BarrierAutoCall(const Date& valuationDate, const Date& expiryDate, double observationPrice,
                                 int buySell, double knockInPrice, Frequency frequency,
                                 const Date& firstObservationDate, double knockOutPrice, double coupon, double vol,
                                 double accRate, double dividend, double faceValue, const Calendar& calendar,
                                 DateAdjusterRule rollRule, bool endOfMonth, bool flag1, bool flag2,
                                 const DayCounter& dayCounter, int numSimulations)
    : AutoCall(valuationDate, expiryDate, observationPrice, buySell, knockInPrice, frequency, firstObservationDate,
               1.0, knockOutPrice, coupon, frequency, firstObservationDate, coupon, vol, accRate, dividend, 3,
               faceValue, calendar, rollRule, endOfMonth, flag1, flag2, dayCounter, numSimulations, 0.0) {}

// The coupon travels in the knock-out coupon slot while the no-touch slot gets 0.0, so for type 4
// the base can find the rate only in the former.
TovrelAutoCall::TovrelAutoCall(const Date& valuationDate, const Date& expiryDate, double observationPrice,
                               int buySell, double knockInPrice, Frequency frequency,
                               const Date& firstObservationDate, double coupon, double vol, double accRate,
                               double dividend, double faceValue, const Calendar& calendar,
                               DateAdjusterRule rollRule, bool endOfMonth, bool flag1, bool flag2,
                               const DayCounter& dayCounter, int numSimulations)
    : AutoCall(valuationDate, expiryDate, observationPrice, buySell, knockInPrice, frequency, firstObservationDate,
               1.0, kNoKnockOut, coupon, frequency, firstObservationDate, 0.0, vol, accRate, dividend, 4, faceValue,
               calendar, rollRule, endOfMonth, flag1, flag2, dayCounter, numSimulations, 0.0) {}

// The bounds reuse the barrier slots: lower as knock-in, upper as knock-out, in the reverse of the
// order the caller gives them. With bounds 110 and 90, inside 0.06 and outside 0.01, the base gets
// knock-in 90, knock-out 110, no-touch coupon 0.06, and 0.01 twice, as knock-out coupon and as the
// last argument.
DoubleRanges::DoubleRanges(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
                           double upperBound, double lowerBound, double insideCoupon, double outsideCoupon,
                           double vol, double accRate, double dividend, double faceValue, const Calendar& calendar,
                           DateAdjusterRule rollRule, bool endOfMonth, bool flag1, bool flag2,
                           const DayCounter& dayCounter, int numSimulations)
    : AutoCall(valuationDate, expiryDate, observationPrice, buySell, lowerBound, Daily, valuationDate, 1.0,
               upperBound, outsideCoupon, Daily, valuationDate, insideCoupon, vol, accRate, dividend, 5, faceValue,
               calendar, rollRule, endOfMonth, flag1, flag2, dayCounter, numSimulations, outsideCoupon) {}

// Same slot mapping as DoubleRanges, except that the two outer coupons stay distinct: the upper
// one takes the knock-out slot and the lower one the last argument.
TrippleRanges::TrippleRanges(const Date& valuationDate, const Date& expiryDate, double observationPrice,
                             int buySell, double upperBound, double lowerBound, double middleCoupon,
                             double upperCoupon, double lowerCoupon, double vol, double accRate, double dividend,
                             double faceValue, const Calendar& calendar, DateAdjusterRule rollRule, bool endOfMonth,
                             bool flag1, bool flag2, const DayCounter& dayCounter, int numSimulations)
    : AutoCall(valuationDate, expiryDate, observationPrice, buySell, lowerBound, Daily, valuationDate, 1.0,
               upperBound, upperCoupon, Daily, valuationDate, middleCoupon, vol, accRate, dividend, 6, faceValue,
               calendar, rollRule, endOfMonth, flag1, flag2, dayCounter, numSimulations, lowerCoupon) {}

} // namespace kez
