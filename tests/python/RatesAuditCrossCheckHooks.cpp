/*
 * Prices single-period overnight-linked legs on one zero curve and returns the rate computed for
 * each, in the order of the start dates. Calendar, curve and fixings are built once and shared by
 * all the legs. Each pass of the loop builds a plain floating leg, makes an overnight leg from it,
 * prices that and reads its rate.
 */
#include "RatesAuditCrossCheckHooks.hpp"

#include <map>

#include <boost/make_shared.hpp>

#include "kez/curves/YieldCurve.hpp"
#include "kez/overnight/OvernightRateLinkedLeg.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"
#include "kez/time/Schedule.hpp"

namespace kezhooks {

namespace {

std::vector<kez::Date> datesIn(const std::vector<std::string>& texts) {
    std::vector<kez::Date> dates;
    dates.reserve(texts.size());
    for (const std::string& t : texts) dates.emplace_back(t);
    return dates;
}

} // namespace

std::vector<double> overnightCouponRates(const std::string& referenceDate, const std::vector<std::string>& holidays,
                                         int dayCounter, const std::vector<std::string>& curveDates,
                                         const std::vector<double>& curveRates, const std::vector<std::string>& starts,
                                         const std::vector<std::string>& ends, bool compounding, double margin,
                                         int rateCutOff, const std::vector<std::string>& fixingDates,
                                         const std::vector<double>& fixingRates) {
    const kez::Date reference(referenceDate);
    auto calendar = boost::make_shared<kez::Calendar>();
    calendar->AddHolidays(datesIn(holidays));
    const kez::DayCounter dayCount(dayCounter);
    const kez::YieldCurvePtr curve =
        boost::make_shared<kez::YieldCurve>(reference, datesIn(curveDates), curveRates, kez::Continuous, 1, 2);
    std::map<kez::Date, double> fixings;
    const std::vector<kez::Date> fixingDays = datesIn(fixingDates);
    // Fewer rates than dates throws through at(), while surplus rates are ignored. A date given
    // twice keeps its last rate.
    for (std::size_t i = 0; i < fixingDays.size(); ++i) fixings[fixingDays[i]] = fixingRates.at(i);
    std::vector<double> rates;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::vector<double> faces(2, 1e6);
        // Two schedule dates make one period, which is why a single rate is read back below. A
        // missing end date throws through at().
        const kez::FloatingLeg floating(
            reference, kez::Schedule(std::vector<kez::Date>{kez::Date(starts[i]), kez::Date(ends.at(i))}), 1, faces,
            dayCount, {margin}, false, calendar, {kez::Period("1W")}, 0, -99.0, -99.0, false, 0, 0, {}, -1, false,
            true, 0, 0, nullptr, nullptr, false, false, kez::COMP_NONE, kez::STUB_NONE, kez::STUBRATE_CLOSEST,
            kez::Following, false, false, kez::NoFrequency, dayCount);
        kez::OvernightRateLinkedLeg leg(floating, compounding, rateCutOff, fixings);
        // The one curve fills both arguments. The rate is read after pricing, and at(0) throws if
        // there is none.
        leg.Price(curve, curve);
        rates.push_back(leg.m_computedRates.at(0));
    }
    return rates;
}

} // namespace kezhooks
