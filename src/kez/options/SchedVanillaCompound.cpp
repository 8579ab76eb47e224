/*
 * Builds a strip of ratio forwards with one strike, side and leverage, prices it as the sum of its
 * members and searches for the strike that meets a target. The dated constructor first generates
 * the schedule, then reads one rate pair and volatility per fixing date, then creates the
 * forwards; the other constructor takes the same data as ready vectors. Times, rates and
 * volatilities are parallel vectors in which index i means the same forward throughout. The strike
 * search relies on them, since it feeds them back into the vector constructor for each trial
 * strike.
 */
#include "kez/options/SchedVanillaCompound.hpp"

#include <algorithm>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {

// Reaches the caller as a const char* thrown by bisectStripStrike, not as an exception object.
constexpr const char* kCompoundNoConvergence = " Dorvy Bisection Method didn't converge: can't find implied strike. ";

// Turns a list of period boundaries into starts (last dropped) or ends (first dropped): {d0, d1,
// d2} gives starts {d0, d1} and ends {d1, d2}. The empty test is needed because stepping past the
// begin or end of an empty vector is undefined.
std::vector<Date> compoundWithout(const std::vector<Date>& dates, bool first, bool last) {
    if (dates.empty()) return dates;
    return std::vector<Date>(dates.begin() + (first ? 1 : 0), dates.end() - (last ? 1 : 0));
}

} // namespace

SchedVanillaCompound::SchedVanillaCompound(const Date& referenceDate, const Date& maturityDate, int frequency,
                                           double spot, int side, double leverage, double, double strike,
                                           const Calendar& calendar, VolatilitySurface surface,
                                           const Date& previousSettlementDate, const Date& firstSettlementDate,
                                           const Date& premiumDate, const DayCounter& dayCounter, bool flag1,
                                           bool flag2, bool flag3, bool flag4) {
    // Has to run first: it fills the fixing and settlement dates that the rest of the constructor
    // loops over, and the year fractions that StrikeFromPrice uses later.
    GenerateSchedule(referenceDate, maturityDate, frequency, calendar, previousSettlementDate, firstSettlementDate,
                     premiumDate, dayCounter, flag1, flag2, flag3, flag4, DateAdjusterRule::Actual);
    const std::vector<Date>& fixings = m_fixingDates.Dates();
    const std::vector<Date>& settlements = m_settlementDates.Dates();
    // With no expiries on the surface or a strike of 0, nothing is looked up and every rate and
    // volatility is 0. The vectors still get one entry per fixing, because the loop below indexes
    // them.
    if (surface.expiryDates().empty() || strike == 0.0) {
        m_accrualRates.assign(fixings.size(), 0.0);
        m_underlyingRates.assign(fixings.size(), 0.0);
        m_volatilities.assign(fixings.size(), 0.0);
    } else {
        for (const Date& fixing : fixings) {
            const std::int32_t d = fixing.SerialNumber();
            m_accrualRates.push_back(surface.InterpolateRate(d, false, false));
            m_underlyingRates.push_back(surface.InterpolateRate(d, true, false));
            // The volatility is taken at the strike as passed, for each fixing date. It is stored,
            // so later strike searches reuse this value.
            m_volatilities.push_back(surface.GetVolatility(strike, d, 2, 1, 1, 2, 0));
        }
    }
    // A strike of 0 stands for at the money spot: the forwards are then struck at the spot.
    m_strike = strike == 0.0 ? spot : strike;
    m_spot = spot;
    m_side = side;
    m_leverage = leverage;
    m_forwardCount = 0;
    // Settlements were generated one per fixing, so the same index is valid in both lists. Each
    // forward expires on its fixing date and delivers on its settlement date.
    for (std::size_t i = 0; i < settlements.size(); ++i) {
        m_forwards.push_back(std::make_shared<RatioForward>(referenceDate, spot, side, fixings[i], m_strike, leverage,
                                                            m_accrualRates[i], m_underlyingRates[i],
                                                            m_volatilities[i], settlements[i], premiumDate, calendar,
                                                            dayCounter));
        ++m_forwardCount;
    }
}

SchedVanillaCompound::SchedVanillaCompound(double spot, int side, const std::vector<double>& expiryTimes,
                                           const std::vector<double>& settlementTimes, double strike, double leverage,
                                           double further, const std::vector<double>& accrualRates,
                                           const std::vector<double>& underlyingRates,
                                           const std::vector<double>& volatilities)
    : m_spot(spot), m_side(side), m_expiryTimes(expiryTimes), m_settlementTimes(settlementTimes),
      m_accrualRates(accrualRates), m_underlyingRates(underlyingRates), m_volatilities(volatilities), m_strike(strike),
      m_leverage(leverage), m_further(further) {
    // All five vectors must have one length, checked before the loop that indexes them together.
    // Five empty vectors are accepted and give a strip with no forwards and a price of 0.
    const std::size_t n = settlementTimes.size();
    if (expiryTimes.size() != n || accrualRates.size() != n || underlyingRates.size() != n ||
        volatilities.size() != n)
        KEZ_FAIL_IN("kez::SchedVanillaCompound::SchedVanillaCompound", "expiry times (", expiryTimes.size(),
                    "), settlement times (", n, "), accrual rates (", accrualRates.size(), "), underlying rates (",
                    underlyingRates.size(), ") and volatilities (", volatilities.size(),
                    ") must have one length");
    for (std::size_t i = 0; i < n; ++i) {
        m_forwards.push_back(std::make_shared<RatioForward>(spot, side, expiryTimes[i], settlementTimes[i], strike,
                                                            leverage, accrualRates[i], underlyingRates[i],
                                                            volatilities[i]));
        ++m_forwardCount;
    }
}

void SchedVanillaCompound::GenerateSchedule(const Date& referenceDate, const Date& maturityDate, int frequency,
                                            const Calendar& calendar, const Date& previousSettlementDate,
                                            const Date& firstSettlementDate, const Date&,
                                            const DayCounter& dayCounter, bool flag1, bool flag2, bool flag3,
                                            bool flag4, int rollConvention) {
    constexpr const char* kFunction = "kez::SchedVanillaCompound::GenerateSchedule";
    // The inputs are stored before they are checked, so a failed check leaves these members
    // already overwritten.
    m_referenceDate = referenceDate;
    m_maturityDate = maturityDate;
    m_frequency = frequency;
    m_calendar = calendar;
    m_previousSettlementDate = previousSettlementDate;
    m_firstSettlementDate = firstSettlementDate;
    m_dayCounter = dayCounter;
    m_flags[0] = flag1;
    m_flags[1] = flag2;
    m_flags[2] = flag3;
    m_flags[3] = flag4;
    m_rollConvention = rollConvention;
    if (!(referenceDate.SerialNumber() < maturityDate.SerialNumber()))
        KEZ_FAIL_IN(kFunction, "Has matured. Reference Date: ", referenceDate, " should < to maturity: ",
                    maturityDate, ".");
    // Together with the next check, a previous settlement date that is set gives first settlement
    // <= previous settlement < reference date. The schedule then starts before the reference date,
    // so it has a period already running.
    if (!(previousSettlementDate < referenceDate))
        KEZ_FAIL_IN(kFunction, "Previous Settlement Date:", previousSettlementDate,
                    " should < Reference Date: ", referenceDate, ".");
    if (!previousSettlementDate.IsNull() && previousSettlementDate < firstSettlementDate)
        KEZ_FAIL_IN(kFunction, "First Settlement Date:", firstSettlementDate,
                    " should  <= to Previous Settlement Date: ", previousSettlementDate, ".");
    // Modified following moves to the next business day unless that falls in another month, then
    // goes back: a Saturday the 31st becomes Friday the 30th. Only the stored maturity is adjusted
    // here; the schedules below receive the date as passed.
    m_maturityDate = calendar.Adjust(maturityDate, DateAdjusterRule::ModifiedFollowing);
    const Frequency f = static_cast<Frequency>(frequency);
    if (Period(f).length() < 1) KEZ_FAIL_IN(kFunction, "Frequency must be greater than zero.");
    const auto rule = static_cast<DateAdjusterRule>(rollConvention);
    const auto make = [&](DateAdjusterRule r) {
        return Schedule(firstSettlementDate, maturityDate, f, calendar, r, flag1, flag2, flag3, flag4, true, true,
                        Date(), false);
    };
    // A and C are built alike because they are cut at different points below: A keeps the start of
    // the running period and C does not. B holds the same schedule under the Actual rule for the
    // unadjusted periods. The dated constructor passes Actual as the convention too, so there all
    // three use one rule.
    const Schedule A = make(rule), B = make(DateAdjusterRule::Actual), C = make(rule);
    // Counts the dates on or before the reference date, so a date equal to it counts as past and
    // gives no fixing.
    std::size_t i = 0;
    for (const Date& d : A.Dates())
        if (!(referenceDate < d)) ++i;
    std::vector<Date> a = A.Dates(), b = B.Dates(), c = C.Dates();
    // Keeps the last past date as the start of the running period. For dates in January, April,
    // July and October and a reference date in May, i is 2: one date is dropped here, leaving
    // April, July and October. For i of 0 there is nothing to drop, and the unsigned i - 1 would
    // wrap round.
    if (i >= 2) {
        a.erase(a.begin(), a.begin() + std::min(i - 1, a.size()));
        b.erase(b.begin(), b.begin() + std::min(i - 1, b.size()));
    }
    // Drops every past date, so in the same example the fixings are July and October, matching the
    // ends of the periods April to July and July to October.
    c.erase(c.begin(), c.begin() + std::min(i, c.size()));
    m_currentPeriodStart = b.empty() ? Date() : b.front();
    m_periodStarts = Schedule(compoundWithout(a, false, true));
    m_periodEnds = Schedule(compoundWithout(a, true, false));
    m_unadjustedPeriodStarts = Schedule(compoundWithout(b, false, true));
    m_unadjustedPeriodEnds = Schedule(compoundWithout(b, true, false));
    m_fixingDates = Schedule(c);
    // The stub flags describe the full schedule, before past dates were removed.
    m_fixingFrontStub = C.FrontStubCreated();
    m_fixingBackStub = C.BackStubCreated();
    std::vector<Date> settlements;
    settlements.reserve(c.size());
    // Each settlement is two business days after its fixing, which keeps both lists equal in
    // length and order.
    for (const Date& d : c) settlements.push_back(calendar.AddBusinessDays(d, 2));
    m_settlementDates = Schedule(settlements);
    // Emptied first so that another call replaces the times instead of appending to them.
    m_expiryTimes.clear();
    m_settlementTimes.clear();
    for (const Date& d : c) m_expiryTimes.push_back(dayCounter.YearFraction(referenceDate, d));
    for (const Date& d : settlements) m_settlementTimes.push_back(dayCounter.YearFraction(referenceDate, d));
}

// Each forward is repriced on every call, and the total is reset first so that calls do not add
// up.
double SchedVanillaCompound::Price() {
    m_price = 0.0;
    for (const auto& forward : m_forwards) m_price += forward->Price();
    return m_price;
}

double SchedVanillaCompound::StrikeFromPrice(double target, double tolerance, int maxIterations) {
    // Each trial strip keeps the stored times, rates and volatilities and changes only the strike.
    // Unlike RatioForward's search, the volatility does not move with the strike, and the target
    // is compared with the signed strip price without multiplying by the side.
    const auto g = [&](double strike) {
        SchedVanillaCompound strip(m_spot, m_side, m_expiryTimes, m_settlementTimes, strike, m_leverage, m_further,
                                   m_accrualRates, m_underlyingRates, m_volatilities);
        return target - strip.Price();
    };
    // The member is assigned only when the search returns; if it throws, the earlier strike stays.
    m_strike = bisectStripStrike(g, 0.5 * m_spot, 1.5 * m_spot, tolerance, maxIterations, kCompoundNoConvergence);
    return m_strike;
}

} // namespace kez
