#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "kez/engines/CudaDevice.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

// Autocallable note on one underlying, priced by Monte Carlo over daily paths from the valuation
// date: product types 1 snowball, 2 phoenix, 3 barrier, 4 no knock-out, 5 double range, 6 triple
// range (the rules of ExoticPathRules.hpp). Observation days are calendar days after valuation,
// in schedule order; daysToExpiry the days to expiry. Rates are continuously compounded.
class AutoCall {
public:
    // Spot, barriers, leverage and knock-out coupon must be > 0 and the dividend >= 0 (Error "spot,
    // stike, konckin out price and leverage should greater than zero!"); days to expiry >= 1 and
    // observation days in 1..daysToExpiry.
    AutoCall(double observationPrice, int buySell, double knockInPrice, std::vector<int> knockInDays,
             double knockInLeverage, double knockOutPrice, double knockOutCoupon, std::vector<int> knockOutDays,
             double noTouchCoupon, double vol, double accRate, double dividend, int productType, double faceValue,
             int daysToExpiry, int numSimulations, double extraCoupon = 0.0);

    // Date form: knock-in and knock-out observation dates every frequency from their first dates to
    // expiry (GenerateSchedule), as calendar days after the valuation date; the two flags and the
    // day counter are kept for the schedules' callers and do not enter the price.
    AutoCall(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
             double knockInPrice, Frequency knockInFrequency, const Date& firstKnockInDate, double knockInLeverage,
             double knockOutPrice, double knockOutCoupon, Frequency knockOutFrequency, const Date& firstKnockOutDate,
             double noTouchCoupon, double vol, double accRate, double dividend, int productType, double faceValue,
             const Calendar& calendar, DateAdjusterRule rollRule, bool endOfMonth, bool flag1, bool flag2,
             const DayCounter& dayCounter, int numSimulations, double extraCoupon = 0.0);

    // Observation dates after the valuation date: "Has matured. Valuation Date: ..." unless the
    // valuation is before expiry, "Frequency must be greater than zero." for an empty period.
    static Schedule GenerateSchedule(const Date& valuationDate, const Date& expiryDate, Frequency frequency,
                                     const Calendar& calendar, const Date& firstObservationDate,
                                     DateAdjusterRule rollRule, bool endOfMonth);
    // The date form's schedules; "Schedule not generated!" when empty.
    Schedule KnockInObservationSchedule() const;
    Schedule KnockOutObservationSchedule() const;

    AutoCall(const AutoCall&) = delete;
    AutoCall& operator=(const AutoCall&) = delete;

    virtual ~AutoCall() = default;

    // Position value -buySell * faceValue * mean discounted path value. Run modes: -1 GPU when
    // present else CPU threads; 1 CPU threads; 2 GPU ("No GPU Installed!" without one); 3 the GPU
    // kernel emulated on the CPU; other values one thread. Day lists too long for the GPU record
    // price on CPU threads.
    double Price(int mode) const;

    // Central differences over 2h (the two bumped prices are 2h apart); Gamma over h^2; Theta the
    // change per year from the valuation moved one day either way (business days on the calendar
    // for the date form, calendar days for the day-list form), over the two dates' distance.
    double Delta(double h, int mode = 0) const;
    double Gamma(double h, int mode = 0) const;
    double Rho(double h, int mode = 0) const;
    double Vega(double h, int mode = 0) const;
    double Theta(int mode = 0) const;

    // The terms that price a position at the target: bisection over [S0 / 3, 2 S0] for the knock-in
    // barrier, [1e-6, 0.9] for the no-touch coupon and [1e-6, 0.5] for the knock-out coupon (a
    // target outside the bracket's prices raises "Bisection: root must be bracketed"); a modified
    // secant from S0 (steps of 1% of the iterate) for the knock-out barrier, falling back to a
    // bisection over [S0 / 3, 3 S0] when it stalls ("ModifiedSecant: not find root!" when neither
    // finds it). Every trial is a new note with that one term replaced, priced in the run mode.
    // The result is priced again: a residual above what one path's jump can explain (barriers) or
    // above 1e-6 of the larger of the target and the notional (coupons) raises an Error naming the
    // term.
    double ImpliedKnockInPriceFromPrice(double target, double tolerance, int mode = -1) const;
    virtual double ImpliedKnockOutPriceFromPrice(double target, double tolerance, int mode = -1) const;
    virtual double ImpliedNoTouchCouponFromPrice(double target, double tolerance, int mode = -1) const;
    virtual double ImpliedKnockOutCouponFromPrice(double target, double tolerance, int mode = -1) const;

    // Path trace of snowballs (type 1), CPU modes: one line per path, "Spot,<mean>, <median>, <std>,
    // <variance>, <max>, <min>, <last>,<Out|In|No>,<level on the event day>,<event day>,<path value>".
    // Off by default; SetTrace(true) writes to standard output, SetTraceStream to any stream (null
    // switches it off). Lines of worker threads do not interleave within a line.
    void SetTrace(bool on);
    void SetTraceStream(std::ostream* out) { m_trace = out; }

    // The terms, one per line: "\nDEBUG Snowball: \n", then each label right-aligned in 16 columns
    // followed by its value.
    void WriteTerms(std::ostream& out) const;
    std::string TermsText() const;

    int ProductType() const { return m_productType; }
    double ObservationPrice() const { return m_observationPrice; }
    double KnockInPrice() const { return m_knockInPrice; }
    double KnockOutPrice() const { return m_knockOutPrice; }
    double KnockOutCoupon() const { return m_knockOutCoupon; }
    double NoTouchCoupon() const { return m_noTouchCoupon; }
    double ExtraCoupon() const { return m_extraCoupon; }
    double KnockInLeverage() const { return m_knockInLeverage; }
    const std::vector<int>& KnockInDays() const { return m_knockInDays; }
    const std::vector<int>& KnockOutDays() const { return m_knockOutDays; }
    int DaysToExpiry() const { return m_daysToExpiry; }

private:
    // A note with one term replaced (1 knock-in price, 2 knock-out price, 3 no-touch coupon, 4
    // knock-out coupon), on the same observation days.
    double priceWithTerm(int term, double x, int mode) const;
    double priceWith(double spot, double accRate, double vol, int shift, int mode) const;
    double impliedByBisection(int term, double target, double tolerance, double lower, double upper, int mode) const;
    double checkedRoot(int term, double x, double target, int mode) const;
    double jumpAllowance() const;

    double m_observationPrice;
    int m_buySell;
    double m_knockInPrice;
    std::vector<int> m_knockInDays;
    double m_knockInLeverage;
    double m_knockOutPrice;
    double m_knockOutCoupon;
    std::vector<int> m_knockOutDays;
    double m_noTouchCoupon;
    double m_vol;
    double m_accRate;
    double m_dividend;
    int m_productType;
    double m_faceValue;
    int m_daysToExpiry;
    int m_numSimulations;
    double m_extraCoupon;
    Schedule m_knockInSchedule;
    Schedule m_knockOutSchedule;
    // The date form's terms, kept to move the valuation date (Theta).
    bool m_dated = false;
    Date m_valuationDate;
    Date m_expiryDate;
    Frequency m_knockInFrequency = NoFrequency;
    Date m_firstKnockInDate;
    Frequency m_knockOutFrequency = NoFrequency;
    Date m_firstKnockOutDate;
    Calendar m_calendar;
    DateAdjusterRule m_rollRule = DateAdjusterRule::Following;
    bool m_endOfMonth = false;
    bool m_flag1 = false;
    bool m_flag2 = false;
    DayCounter m_dayCounter;
    std::ostream* m_trace = nullptr;
    mutable DeviceAccumulator m_deviceAccumulator;
};

} // namespace kez
