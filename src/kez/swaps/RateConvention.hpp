#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kez/time/Calendar.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Period.hpp"

namespace kez {

// The plain record of a convention: every field but the calendar and the name, enumerations as
// their codes and the index tenor as its text.
struct RateConventionStruct {
    std::int32_t swapStartLag = 1;
    std::int32_t fixedPaymentDateAdjuster = 0;
    std::int32_t fixedResetDateAdjuster = 0;
    std::int32_t floatPaymentDateAdjuster = 0;
    std::int32_t floatResetDateAdjuster = 0;
    std::int32_t fixedFrequency = 0;
    std::int32_t fixedDayCount = 0;
    std::int32_t fixedPaymentDayCount = -1;
    std::int32_t fixedResetDayCount = -1;
    bool fixedCompounding = true;
    std::int32_t fixedCompoundingFrequency = 0;
    std::int32_t fixedPaymentLag = -1;
    std::int32_t floatFrequency = 0;
    std::int32_t floatDayCount = 0;
    std::int32_t floatPaymentDayCount = -1;
    std::int32_t floatResetDayCount = -1;
    bool floatCompounding = true;
    std::int32_t floatCompoundingFrequency = 0;
    bool forwardRateCompounding = true;
    std::int32_t forwardRateCompoundingFrequency = 0;
    std::int32_t floatPaymentLag = -1;
    std::string fixingIndexName;
    std::string fixingIndexTenor;
    std::int32_t fixingFrequency = 0;
    std::int32_t fixingDateAdjuster = 0;
    std::int32_t fixingDayCounter = 0;
    std::int32_t fixingMethod = 0;
    bool fixInAdvance = true;
    std::int32_t fixDaysBackward = 1;
    double marginBps = 0.0;
    bool useIndexEstimation = true;
};

// The market conventions of a swap on one index. Conventions are known by name: 28 built in, one
// alias ("PHIORR" for "ORR") and any registered at run time ("custom", looked up first). Lookups
// hand out copies, so a later registration never changes a convention already held.
//
// The built-in tables are made once, on first use, by one thread; custom conventions may be
// registered, updated and looked up from several threads.
class RateConvention {
public:
    RateConvention();
    // The convention registered under the name; raises std::invalid_argument
    // "Unknown RateConvention: <name>" when there is none.
    explicit RateConvention(const std::string& name);

    // The user-given name, else the fixing index's.
    std::string getName() const;
    const std::string& getFixingIndexName() const { return fixingIndexName; }
    RateConventionStruct toStruct() const;

    static RateConvention FindByName(const std::string& name);
    // The convention of the name, else that of the fallback ("SOFR" when empty); *usedFallback
    // (when given) says which.
    static RateConvention FindByNameOrFallback(const std::string& name, const std::string& fallback,
                                               bool* usedFallback);
    static void registerCustom(const std::string& name, const RateConvention& convention);
    static void updateRegistered(const std::string& name, const RateConvention& convention);
    static std::vector<std::string> predefinedNames();

    std::int32_t swapStartLag = 1;
    Calendar paymentCalendar;
    DateAdjusterRule fixedPaymentDateAdjuster = ModifiedFollowing;
    DateAdjusterRule fixedResetDateAdjuster = Following;
    DateAdjusterRule floatPaymentDateAdjuster = ModifiedFollowing;
    DateAdjusterRule floatResetDateAdjuster = Following;
    Frequency fixedFrequency = Quarterly;
    Frequency floatFrequency = Quarterly;
    DayCounter fixedDayCount = DayCounter(DayCounter::Act365Fixed);
    DayCounter fixedPaymentDayCount = DayCounter(DayCounter::NONE);
    DayCounter fixedResetDayCount = DayCounter(DayCounter::NONE);
    DayCounter floatDayCount = DayCounter(DayCounter::Act365Fixed);
    DayCounter floatPaymentDayCount = DayCounter(DayCounter::NONE);
    DayCounter floatResetDayCount = DayCounter(DayCounter::NONE);
    DayCounter fixingDayCounter = DayCounter(DayCounter::Act360);
    bool fixedCompounding = true;
    Frequency fixedCompoundingFrequency = Continuous;
    bool floatCompounding = true;
    Frequency floatCompoundingFrequency = Continuous;
    bool forwardRateCompounding = true;
    Frequency forwardRateCompoundingFrequency = NoFrequency;
    bool useIndexEstimation = true;
    std::string fixingIndexName = "FR007";
    Period fixingIndexTenor = Period("7D");
    std::int32_t fixingMethod = 1;
    bool fixInAdvance = true;
    std::int32_t fixDaysBackward = 1;
    double marginBps = 0.0;
    Frequency fixingFrequency = NoFrequency;
    DateAdjusterRule fixingDateAdjuster = Following;
    std::int32_t fixedPaymentLag = -1;
    std::int32_t floatPaymentLag = -1;
    std::string name;
};

} // namespace kez
