/*
 * Declares the record that holds swap quotes for curve building and makes the calibration swaps
 * from them. The constructors differ in how maturities and leg terms are supplied, and all of them
 * end in the same private build step. The instruments are made during construction, from the
 * quotes, bumps and used flags passed in.
 */
#pragma once

#include <vector>

#include "kez/instruments/CurveData.hpp"
#include "kez/swaps/RateConvention.hpp"

namespace kez {

// The quote record of vanilla swaps: one curve-building swap per used maturity (or tenor), at
// the quote plus its bump, starting the swap start lag after the settlement date.
class VanillaSwapCurveData : public CurveData {
public:
    // Terms from a rate convention; notional 1,000,000, margin marginBps / 10000.
    VanillaSwapCurveData(const Date& settlement, const std::vector<Date>& maturities,
                         const std::vector<double>& quotes, const RateConvention& convention,
                         const std::vector<double>& bumps, const std::vector<bool>& isUsed, const Calendar& calendar);
    // Tenors are counted from the lagged start date and turned into maturity dates before any swap
    // is built, so both convention-based forms meet in the same dated data.
    VanillaSwapCurveData(const Date& settlement, const std::vector<Period>& tenors, const std::vector<double>& quotes,
                         const RateConvention& convention, const std::vector<double>& bumps,
                         const std::vector<bool>& isUsed, const Calendar& calendar);
    // Explicit conventions, dated.
    VanillaSwapCurveData(const Date& settlement, int swapStartLag, const std::vector<Date>& maturities,
                         const Calendar& calendar, DateAdjusterRule fixedPaymentRule, DateAdjusterRule fixedResetRule,
                         const std::vector<double>& quotes, Frequency fixedFrequency, Frequency floatingFrequency,
                         const kez::DayCounter& fixedDayCounter, const kez::DayCounter& floatingDayCounter,
                         const Period& fixingIndexTenor, int fixingMethod, bool fixInAdvance, int fixDaysBackward,
                         double margin, const std::vector<double>& bumps, const std::vector<bool>& isUsed,
                         const kez::DayCounter& fixingDayCounter, bool floatCompounding,
                         Frequency floatCompoundingFrequency, double notional, bool fixedCompounding,
                         Frequency fixedCompoundingFrequency);

private:
    // Runs last in each constructor. It takes the leg terms as arguments but reads settlement
    // date, calendar, maturities, quotes, bumps and used flags from the members, which must be
    // filled and equal in length beforehand.
    void build(int swapStartLag, DateAdjusterRule fixedPaymentRule, DateAdjusterRule fixedResetRule,
               Frequency fixedFrequency, Frequency floatingFrequency, const kez::DayCounter& fixedDayCounter,
               const kez::DayCounter& floatingDayCounter, const Period& fixingIndexTenor, int fixingMethod,
               bool fixInAdvance, int fixDaysBackward, double margin, const kez::DayCounter& fixingDayCounter,
               bool floatCompounding, Frequency floatCompoundingFrequency, double notional, bool fixedCompounding,
               Frequency fixedCompoundingFrequency);
};

} // namespace kez
