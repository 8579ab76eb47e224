/*
 * Turns each par-forward call into the matching RatioForward call with leverage fixed at 1.0, so
 * schedule times, market look-ups, legs and bisection are worked out there and not here. Each
 * constructor builds one inner forward, ready to price as soon as it returns. Price and the payoff
 * grid then go through that object, while the two strike searches are static and build their own
 * trial forwards. Errors raised by the inner code pass through unchanged.
 */
#include "kez/options/ParForward.hpp"

#include <utility>

namespace kez {

// The literal 1.0 is the leverage and sits between strike and accrualRate. All of these are
// doubles, so a misplaced argument would still compile and price a different trade.
ParForward::ParForward(double spot, int side, double T1, double T2, double strike, double accrualRate,
                       double underlyingRate, double volatility)
    : m_forward(std::make_shared<RatioForward>(spot, side, T1, T2, strike, 1.0, accrualRate, underlyingRate,
                                               volatility)) {}

// The surface is read while the inner forward is built and is not kept, so later changes to the
// caller's surface do not reach this trade. Moving the by-value parameter saves a second copy.
ParForward::ParForward(double spot, int side, double T1, double T2, double strike, VolatilitySurface surface,
                       const DayCounter& dayCounter)
    : m_forward(std::make_shared<RatioForward>(spot, side, T1, T2, strike, 1.0, std::move(surface), dayCounter)) {}

ParForward::ParForward(const Date& referenceDate, double spot, int side, const Date& expiryDate, double strike,
                       double accrualRate, double underlyingRate, double volatility, const Date& deliveryDate,
                       const Date& premiumDate, const Calendar& calendar, const DayCounter& dayCounter)
    : m_forward(std::make_shared<RatioForward>(referenceDate, spot, side, expiryDate, strike, 1.0, accrualRate,
                                               underlyingRate, volatility, deliveryDate, premiumDate, calendar,
                                               dayCounter)) {}

// Construction fails when the surface's reference date differs from referenceDate, a check made
// inside RatioForward.
ParForward::ParForward(const Date& referenceDate, double spot, int side, const Date& expiryDate, double strike,
                       VolatilitySurface surface, const Date& deliveryDate, const Date& premiumDate,
                       const Calendar& calendar, const DayCounter& dayCounter)
    : m_forward(std::make_shared<RatioForward>(referenceDate, spot, side, expiryDate, strike, 1.0, std::move(surface),
                                               deliveryDate, premiumDate, calendar, dayCounter)) {}

// Reprices on each call and stores the total here as well as in the inner forward.
double ParForward::Price() {
    m_price = m_forward->Price();
    return m_price;
}

double ParForward::StrikeImpliedFromPrice(double spot, double target, double T1, double T2,
                                          const VolatilitySurface& surface, int side, const DayCounter& dayCounter,
                                          bool flag, double tolerance, int maxIterations) {
    return RatioForward::StrikeImpliedFromPrice(spot, target, T1, T2, 1.0, surface, side, dayCounter, flag, tolerance,
                                                maxIterations);
}

// Here the leverage goes after unusedDate, not after the delivery time as in the year-fraction
// form.
double ParForward::StrikeImpliedFromPrice(const Date& referenceDate, double spot, int side, double target,
                                          const Date& expiryDate, const Date& deliveryDate, const Date& unusedDate,
                                          const VolatilitySurface& surface, const Calendar& calendar,
                                          const DayCounter& dayCounter, bool flag, double tolerance,
                                          int maxIterations) {
    return RatioForward::StrikeImpliedFromPrice(referenceDate, spot, side, target, expiryDate, deliveryDate,
                                                unusedDate, 1.0, surface, calendar, dayCounter, flag, tolerance,
                                                maxIterations);
}

} // namespace kez
