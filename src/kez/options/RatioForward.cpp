/*
 * Prices a forward as two option legs at one strike and searches for the strike that meets a
 * target price. The four constructors differ only in where times, rates and volatility come from;
 * once those members are set, each ends in buildLegs, which copies them into the legs. Price and
 * Payoff then read the legs and the side and notional vectors beside them, all indexed by leg. The
 * strike search builds a new forward for each trial strike, so it touches no existing object.
 */
#include "kez/options/RatioForward.hpp"

#include <algorithm>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/core/Rounder.hpp"

namespace kez {

namespace {

// Thrown as a plain const char*, so a handler for std::exception does not catch it; callers need a
// const char* handler.
constexpr const char* kNoConvergence = " Dorvy Bisection Method didn't converge: can't find implied strike.";

} // namespace

RatioForward::RatioForward(double spot, int side, double T1, double T2, double strike, double leverage,
                           double accrualRate, double underlyingRate, double volatility)
    : m_T1(T1), m_T2(T2), m_strike(strike), m_leverage(leverage), m_side(side), m_spot(spot),
      m_accrualRate(accrualRate), m_underlyingRate(underlyingRate), m_volatility(volatility) {
    // Must come last, because the legs copy the member values at this point and do not follow
    // later changes to them.
    buildLegs(false);
}

RatioForward::RatioForward(double spot, int side, double T1, double T2, double strike, double leverage,
                           VolatilitySurface surface, const DayCounter& dayCounter)
    : m_T1(T1), m_T2(T2), m_strike(strike), m_leverage(leverage), m_side(side), m_spot(spot) {
    // The surface is looked up by date serial number, so T1 and T2 are first carried from its
    // reference date back to dates. The legs still use T1 and T2 as given.
    const Date reference(surface.referenceDate());
    const std::int32_t expiry = dayCounter.YearFractionToDate(reference, T1).SerialNumber();
    const std::int32_t settlement = dayCounter.YearFractionToDate(reference, T2).SerialNumber();
    // The second argument picks the curve: false for the accrual rate, true for the underlying
    // rate. Both are read at expiry, and the settlement date enters only the volatility look-up.
    m_accrualRate = surface.InterpolateRate(expiry, false, false);
    m_underlyingRate = surface.InterpolateRate(expiry, true, false);
    m_volatility = surface.VolatilityFromStrike(expiry, settlement, strike, 1);
    buildLegs(false);
}

RatioForward::RatioForward(const Date& referenceDate, double spot, int side, const Date& expiryDate, double strike,
                           double leverage, double accrualRate, double underlyingRate, double volatility,
                           const Date& deliveryDate, const Date& premiumDate, const Calendar& calendar,
                           const DayCounter& dayCounter)
    : m_strike(strike), m_leverage(leverage), m_side(side), m_spot(spot), m_accrualRate(accrualRate),
      m_underlyingRate(underlyingRate), m_calendar(calendar), m_dayCounter(dayCounter),
      m_referenceDate(referenceDate), m_expiryDate(expiryDate), m_settlementDate(deliveryDate),
      m_premiumDate(premiumDate), m_volatility(volatility) {
    // T1 runs to expiry and T2 to delivery, both from the reference date, so the two differ when
    // delivery falls after expiry.
    m_T1 = m_dayCounter.YearFraction(referenceDate, expiryDate);
    m_T2 = m_dayCounter.YearFraction(referenceDate, deliveryDate);
    buildLegs(true);
}

RatioForward::RatioForward(const Date& referenceDate, double spot, int side, const Date& expiryDate, double strike,
                           double leverage, VolatilitySurface surface, const Date& deliveryDate,
                           const Date& premiumDate, const Calendar& calendar, const DayCounter& dayCounter)
    : m_strike(strike), m_leverage(leverage), m_side(side), m_spot(spot), m_calendar(calendar),
      m_dayCounter(dayCounter), m_referenceDate(referenceDate), m_expiryDate(expiryDate),
      m_settlementDate(deliveryDate), m_premiumDate(premiumDate) {
    // Compared before any look-up, since rates and volatility read from a surface of another day
    // would not belong to this trade's time axis.
    if (referenceDate.SerialNumber() != surface.referenceDate())
        KEZ_FAIL_IN("kez::RatioForward::RatioForward", "referenceDate and Surface.referenceDate() should be same!");
    m_accrualRate = surface.InterpolateRate(expiryDate.SerialNumber(), false, false);
    m_underlyingRate = surface.InterpolateRate(expiryDate.SerialNumber(), true, false);
    m_volatility = surface.VolatilityFromStrike(expiryDate.SerialNumber(), deliveryDate.SerialNumber(), strike, 1);
    m_T1 = m_dayCounter.YearFraction(referenceDate, expiryDate);
    m_T2 = m_dayCounter.YearFraction(referenceDate, deliveryDate);
    buildLegs(true);
}

// The dated flag selects the option constructor: true passes the date members, false passes only
// T1 and T2, because the year-fraction constructors leave the dates at their defaults.
void RatioForward::buildLegs(bool dated) {
    // The put takes the opposite side of the call: side 1 gives {1, -1} and side -1 gives {-1, 1}.
    // Only the put's notional carries the leverage.
    m_legSides = {m_side, m_side == 1 ? -1 : 1};
    m_legNotionals = {1.0, m_leverage};
    m_legs.clear();
    for (int leg = 0; leg < 2; ++leg) {
        // Leg 1 the call, leg 2 the put: European, closed form.
        if (dated)
            m_legs.emplace_back(leg, m_referenceDate, m_spot, m_expiryDate, m_settlementDate, m_strike,
                                m_accrualRate, m_underlyingRate, m_volatility, m_premiumDate, m_calendar,
                                m_dayCounter, 0, 1, m_legSides[leg], m_legNotionals[leg], 500000, 0.0);
        else
            m_legs.emplace_back(leg, m_strike, m_volatility, m_T1, m_T2, m_accrualRate, m_underlyingRate, m_spot, 0,
                                1, m_legSides[leg], m_legNotionals[leg], 500000);
    }
    m_legCount = 2;
}

double RatioForward::Price() {
    // Cleared along with the total, so that repeated calls leave one price per leg instead of a
    // growing list.
    m_legPrices.clear();
    m_price = 0.0;
    for (const VanillaOption& leg : m_legs) {
        // Pricing works on a copy, so m_legs stays as buildLegs left it and GetLegs returns
        // unpriced legs.
        VanillaOption copy(leg);
        const double value = copy.Price(copy.GetMethod(), true);
        m_legPrices.push_back(value);
        m_price += value;
    }
    return m_price;
}

std::vector<std::vector<double>> RatioForward::Payoff(int, std::vector<double> breakpoints,
                                                      std::vector<double> spots) const {
    const Rounder rounder(Rounder::NEAREST, 6);
    // The grid is centred on the unrounded strike, or on the midpoint of the first and last
    // breakpoints as supplied: {1.00, 1.20} gives 1.10. They are not sorted before this, so their
    // order matters.
    double centre = m_strike;
    if (breakpoints.empty())
        breakpoints.push_back(rounder.Round(m_strike));
    else
        centre = 0.5 * (breakpoints.front() + breakpoints.back());
    if (spots.empty()) {
        // Thirty steps start at the low end and stop one step short of the top. For a centre of 1
        // the levels run from 0.970874 to 1.031896, not to 1.034. Only generated levels are
        // rounded; supplied ones are used as they are.
        const double low = centre * 0.970873786407767;
        const double step = (centre * 1.034 - low) / 30.0;
        for (int l = 0; l < 30; ++l) spots.push_back(rounder.Round(low + l * step));
    }
    // Breakpoints join the grid so that the kink at the strike is hit. Duplicates stay, so with
    // both inputs empty there are 31 levels. Sorting must come before the rows are filled, as
    // every row shares this order.
    spots.insert(spots.end(), breakpoints.begin(), breakpoints.end());
    std::sort(spots.begin(), spots.end());
    std::vector<std::vector<double>> rows{spots};
    std::vector<double> total(spots.size(), 0.0);
    for (std::size_t leg = 0; leg < m_legs.size(); ++leg) {
        const double omega = m_legs[leg].GetCallPutType() == 0 ? 1.0 : -1.0;
        std::vector<double> row;
        row.reserve(spots.size());
        for (std::size_t i = 0; i < spots.size(); ++i) {
            // For side 1, leverage 2 and strike 1.10, a spot of 1.05 gives 0 on the call and -1 x
            // 2 x 0.05 = -0.10 on the put; a spot of 1.15 gives 0.05 and 0.
            const double value =
                m_legSides[leg] * m_legNotionals[leg] * std::max(omega * (spots[i] - m_strike), 0.0);
            row.push_back(value);
            total[i] += value;
        }
        rows.push_back(std::move(row));
    }
    rows.push_back(std::move(total));
    return rows;
}

double RatioForward::StrikeImpliedFromPrice(double spot, double target, double T1, double T2, double leverage,
                                            const VolatilitySurface& surface, int side, const DayCounter& dayCounter,
                                            bool, double tolerance, int maxIterations) {
    // Each trial rebuilds the whole forward, so the volatility is read again at the trial strike
    // and the search follows the smile.
    const auto g = [&](double strike) {
        RatioForward forward(spot, side, T1, T2, strike, leverage, surface, dayCounter);
        return target - side * forward.Price();
    };
    // For a spot of 1.10 the bracket is 0.55 to 1.65 and the first midpoint is the spot itself. At
    // least one midpoint is tested, even with maxIterations at 0.
    return bisectStripStrike(g, 0.5 * spot, 1.5 * spot, tolerance, maxIterations, kNoConvergence);
}

double RatioForward::StrikeImpliedFromPrice(const Date& referenceDate, double spot, int side, double target,
                                            const Date& expiryDate, const Date& deliveryDate, const Date&,
                                            double leverage, const VolatilitySurface& surface, const Calendar&,
                                            const DayCounter& dayCounter, bool flag, double tolerance,
                                            int maxIterations) {
    // Only the two year fractions are taken from the dates. The trial forwards then carry them
    // from the surface's own reference date.
    return StrikeImpliedFromPrice(spot, target, dayCounter.YearFraction(referenceDate, expiryDate),
                                  dayCounter.YearFraction(referenceDate, deliveryDate), leverage, surface, side,
                                  dayCounter, flag, tolerance, maxIterations);
}

} // namespace kez
