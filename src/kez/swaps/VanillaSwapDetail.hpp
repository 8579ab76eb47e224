#pragma once

// What the vanilla swap's sources share: the leg schedules and the floating leg built on a ready
// schedule, as every constructor and re-dated copy builds them, and the curve a leg table falls
// back to. Private to the vanilla swap.

#include "kez/core/Error.hpp"
#include "kez/swaps/VanillaSwap.hpp"

#include <boost/make_shared.hpp>

#include <vector>

namespace kez {

namespace vanilla_swap_detail {

// A floating leg built on a ready schedule ends with the same conventions whoever builds it.
inline FloatingLegPtr scheduleFloatingLeg(const Date& reference, const Schedule& schedule, int payReceive,
                                          const std::vector<double>& notionals, const DayCounter& dayCounter,
                                          const std::vector<double>& margins, bool useIndexEstimation,
                                          const boost::shared_ptr<Calendar>& fixingCalendar,
                                          const std::vector<Period>& tenors, int paymentType, double firstFixing,
                                          double secondFixing, bool notionalExchange, int compoundingFrequency,
                                          int eomRule, bool lastOpenday, bool fixingInAdvance, int daysBackward,
                                          int daysForward, const boost::shared_ptr<Calendar>& calendarBackward,
                                          const boost::shared_ptr<Calendar>& calendarForward, bool initialExchange,
                                          bool finalExchange) {
    return boost::make_shared<FloatingLeg>(
        reference, schedule, payReceive, notionals, dayCounter, margins, useIndexEstimation, fixingCalendar, tenors,
        paymentType, firstFixing, secondFixing, notionalExchange, compoundingFrequency, eomRule, std::vector<double>(),
        static_cast<int>(NoFrequency), lastOpenday, fixingInAdvance, daysBackward, daysForward, calendarBackward,
        calendarForward, initialExchange, finalExchange, static_cast<CompoundingType>(5), STUB_NONE, STUBRATE_CLOSEST,
        ModifiedFollowing, false, true, Continuous, DayCounter(DayCounter::Act360));
}

inline Schedule legSchedule(const Date& start, const Date& end, Frequency frequency, const Calendar& calendar,
                            DateAdjusterRule rule, bool endOfMonth, bool forward, bool lastOpenday) {
    return Schedule(start, end, frequency, calendar, rule, endOfMonth, false, forward, lastOpenday, true, true, Date(),
                    false);
}

inline YieldCurvePtr orLegCurve(const YieldCurvePtr& curve, const YieldCurve& legCurve) {
    if (curve) return curve;
    // Swaps built from tenors or a ready schedule keep no curves, and their legs none either.
    if (legCurve.m_dates.empty())
        KEZ_FAIL_IN("kez::VanillaSwap", "The swap keeps no curves to value it on: value it on curves given to it");
    return boost::make_shared<YieldCurve>(legCurve);
}

} // namespace vanilla_swap_detail

} // namespace kez
