#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/options/VanillaOption.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

// FX ratio forward: a European call on one unit on the product's side and a European put on
// `leverage` units on the other side, both at one strike (leverage 1: a par forward). The legs are
// closed-form vanilla options; the price is the sum of their position-scaled prices, so that
// for side D, leverage L and unit prices C and P the price is -D (C - L P).
//
// Built from year fractions or from dates, with explicit market inputs or from a smile engine
// (rates from its two rate interpolators at the expiry date, the volatility at the strike). A
// plain value: copies are independent; not safe for concurrent pricing of one object.
class RatioForward {
public:
    // Year fractions and market inputs (accrual = domestic, underlying = foreign rate).
    RatioForward(double spot, int side, double T1, double T2, double strike, double leverage, double accrualRate,
                 double underlyingRate, double volatility);
    // Year fractions on a surface: the look-up dates are the surface's reference date carried by T1
    // and T2 under the day counter.
    RatioForward(double spot, int side, double T1, double T2, double strike, double leverage,
                 VolatilitySurface surface, const DayCounter& dayCounter);
    // Dates and market inputs: T1 and T2 from the reference date to expiry and delivery.
    RatioForward(const Date& referenceDate, double spot, int side, const Date& expiryDate, double strike,
                 double leverage, double accrualRate, double underlyingRate, double volatility,
                 const Date& deliveryDate, const Date& premiumDate, const Calendar& calendar,
                 const DayCounter& dayCounter);
    // Dates on a surface, whose reference date must be the trade's.
    RatioForward(const Date& referenceDate, double spot, int side, const Date& expiryDate, double strike,
                 double leverage, VolatilitySurface surface, const Date& deliveryDate, const Date& premiumDate,
                 const Calendar& calendar, const DayCounter& dayCounter);

    // Total of the legs' position-scaled prices (each leg by its own method); keeps the leg prices.
    double Price();
    // Rows: the spot levels (ascending, breakpoints included), one row per leg with the leg's
    // signed payoff at expiry (side x notional x intrinsic value), and their total. No breakpoints:
    // the strike; no spots: 30 levels around the breakpoints' centre. Levels rounded to 6 decimals.
    // The mode is accepted and not read.
    std::vector<std::vector<double>> Payoff(int mode, std::vector<double> breakpoints, std::vector<double> spots) const;

    // The strike at which target = side x Price, by bisection over [0.5, 1.5] x spot. A target
    // outside the values at the ends throws the plain text " Function has same signs at ends of
    // interval"; no price within the tolerance after maxIterations midpoints throws " Dorvy
    // Bisection Method didn't converge: can't find implied strike.".
    static double StrikeImpliedFromPrice(double spot, double target, double T1, double T2, double leverage,
                                         const VolatilitySurface& surface, int side, const DayCounter& dayCounter,
                                         bool flag, double tolerance, int maxIterations);
    // Date form: T1 and T2 from the reference date to the expiry and delivery dates.
    static double StrikeImpliedFromPrice(const Date& referenceDate, double spot, int side, double target,
                                         const Date& expiryDate, const Date& deliveryDate, const Date& unusedDate,
                                         double leverage, const VolatilitySurface& surface, const Calendar& calendar,
                                         const DayCounter& dayCounter, bool flag, double tolerance, int maxIterations);

    double GetPrice() const { return m_price; }
    double GetStrike() const { return m_strike; }
    double GetLeverage() const { return m_leverage; }
    int GetSide() const { return m_side; }
    double GetSpot() const { return m_spot; }
    double GetTimeToExpiry() const { return m_T1; }
    double GetTimeToSettlement() const { return m_T2; }
    double GetAccrualRate() const { return m_accrualRate; }
    double GetUnderlyingRate() const { return m_underlyingRate; }
    double GetVolatility() const { return m_volatility; }
    // The dates of the dated forms (null dates in the year-fraction forms).
    const Date& GetReferenceDate() const { return m_referenceDate; }
    const Date& GetExpiryDate() const { return m_expiryDate; }
    const Date& GetSettlementDate() const { return m_settlementDate; }
    const std::vector<double>& GetLegPrices() const { return m_legPrices; }
    const std::vector<int>& GetLegSides() const { return m_legSides; }
    const std::vector<double>& GetLegNotionals() const { return m_legNotionals; }
    const std::vector<VanillaOption>& GetLegs() const { return m_legs; }
    int GetLegCount() const { return m_legCount; }

private:
    void buildLegs(bool dated);

    double m_T1 = 0.0;
    double m_T2 = 0.0;
    double m_strike = 0.0;
    double m_leverage = 1.0;
    std::int32_t m_side = 1;
    double m_spot = 0.0;
    double m_accrualRate = 0.0;
    double m_underlyingRate = 0.0;
    Calendar m_calendar;
    DayCounter m_dayCounter;
    Date m_referenceDate;
    Date m_expiryDate;
    Date m_settlementDate;
    Date m_premiumDate;
    double m_volatility = 0.0;
    double m_price = 0.0;
    std::vector<double> m_legPrices;
    std::vector<int> m_legSides;
    std::vector<double> m_legNotionals;
    std::vector<VanillaOption> m_legs;
    std::int32_t m_legCount = 0;
};

// The strike search shared by the forward strips: bisection of g over [lo, hi], testing each
// midpoint against the tolerance before the iteration limit. Throws the plain texts above;
// `limitText` is the text of the limit.
template <typename G>
double bisectStripStrike(G&& g, double lo, double hi, double tolerance, int maxIterations, const char* limitText) {
    const double gLo = g(lo);
    double gHi = g(hi);
    if (!(gLo * gHi <= 0.0)) throw " Function has same signs at ends of interval";
    for (int iteration = 1;; ++iteration) {
        const double mid = 0.5 * (lo + hi);
        const double gMid = g(mid);
        if (std::fabs(gMid) < tolerance) return mid;
        if (iteration >= maxIterations) throw limitText;
        if (gMid * gHi > 0.0) {
            hi = mid;
            gHi = gMid;
        } else {
            lo = mid;
        }
    }
}

} // namespace kez
