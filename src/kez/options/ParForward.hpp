/*
 * Wraps a RatioForward of leverage 1 behind an interface that has no leverage argument.
 * Constructors create the inner forward, Price runs it and stores the total, and the remaining
 * accessors read the inner object directly. Strike, spot, side and payoffs are therefore available
 * before any pricing, whereas GetPrice needs an earlier call to Price.
 */
#pragma once

#include <memory>
#include <vector>

#include "kez/options/RatioForward.hpp"

namespace kez {

// FX par forward: a ratio forward of leverage 1. It keeps the trade's data and prices through an
// inner RatioForward (shared by copies) built by the matching market-input form.
class ParForward {
public:
    ParForward(double spot, int side, double T1, double T2, double strike, double accrualRate, double underlyingRate,
               double volatility);
    ParForward(double spot, int side, double T1, double T2, double strike, VolatilitySurface surface,
               const DayCounter& dayCounter);
    ParForward(const Date& referenceDate, double spot, int side, const Date& expiryDate, double strike,
               double accrualRate, double underlyingRate, double volatility, const Date& deliveryDate,
               const Date& premiumDate, const Calendar& calendar, const DayCounter& dayCounter);
    ParForward(const Date& referenceDate, double spot, int side, const Date& expiryDate, double strike,
               VolatilitySurface surface, const Date& deliveryDate, const Date& premiumDate, const Calendar& calendar,
               const DayCounter& dayCounter);

    double Price();
    // RatioForward takes both vectors by value, so the levels it adds and sorts never show in the
    // caller's vectors. With equal notionals the total row is side x (spot - strike): for side 1
    // and strike 1.10 it is -0.05 at 1.05 and 0.05 at 1.15.
    std::vector<std::vector<double>> Payoff(int mode, const std::vector<double>& breakpoints,
                                            const std::vector<double>& spots) const {
        return m_forward->Payoff(mode, breakpoints, spots);
    }

    // RatioForward's searches with leverage 1.
    static double StrikeImpliedFromPrice(double spot, double target, double T1, double T2,
                                         const VolatilitySurface& surface, int side, const DayCounter& dayCounter,
                                         bool flag, double tolerance, int maxIterations);
    static double StrikeImpliedFromPrice(const Date& referenceDate, double spot, int side, double target,
                                         const Date& expiryDate, const Date& deliveryDate, const Date& unusedDate,
                                         const VolatilitySurface& surface, const Calendar& calendar,
                                         const DayCounter& dayCounter, bool flag, double tolerance, int maxIterations);

    // Returns 0.0 until Price has run on this object.
    double GetPrice() const { return m_price; }
    double GetStrike() const { return m_forward->GetStrike(); }
    double GetSpot() const { return m_forward->GetSpot(); }
    int GetSide() const { return m_forward->GetSide(); }
    // The reference stays valid only while some ParForward still holds the inner forward.
    const RatioForward& Inner() const { return *m_forward; }

private:
    // Every constructor fills this, so the accessors dereference it without a test. A moved-from
    // object holds null and must be assigned to before it is used again.
    std::shared_ptr<RatioForward> m_forward;
    // Kept per copy, unlike the inner forward's own stored price: pricing one copy leaves GetPrice
    // of another as it was, while Inner().GetPrice() changes for both.
    double m_price = 0.0;
};

} // namespace kez
