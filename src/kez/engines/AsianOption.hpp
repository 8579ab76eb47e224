#pragma once

#include <vector>

#include "kez/engines/CudaDevice.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

// Fixing dates of an averaging period from first to last at a frequency (a Frequency value):
// weekly fixings fall on Fridays (the first date kept only when it is a Friday), monthly ones at
// month ends (the first date dropped), other frequencies roll from the first date; dates are
// rolled Following on the calendar and none lies after last.
std::vector<Date> AsianFixingDates(const Date& first, const Date& last, int frequency, const Calendar& calendar);

// Average-rate option on one underlying: the arithmetic or geometric average of its fixings against
// a fixed strike (strike type 0) or against the level at expiry (strike type 1). Rates are
// continuously compounded; accRate discounts, undRate is the underlying's yield.
//
// Method codes: 1 discrete closed forms, 4 binomial tree, 10 Monte Carlo on the GPU when there is
// one (else CPU threads), 11 continuous geometric closed form, 12 Monte Carlo on CPU threads,
// 13 moment-matched (Turnbull-Wakeman) closed form. Any other code: Error "unknown pricing method <m>".
class AsianOption {
public:
    // Equally spaced fixings from the first average date to expiry (at least 2); the fixings done
    // follow from the dates.
    AsianOption(int callPutType, const Date& referenceDate, double spot, double aveRate, const Date& firstAverageDate,
                const Date& expiryDate, const Date& deliveryDate, double strike, double accRate, double undRate,
                double vol, const Date& premiumDate, int numFixings, const Calendar& calendar,
                const DayCounter& dayCounter, int averageType, int strikeType, int method, int buySell,
                double faceValue, int numSteps, int numSimulations);
    AsianOption(int callPutType, const Date& referenceDate, double spot, double aveRate, const Date& firstAverageDate,
                const Date& expiryDate, const Date& deliveryDate, double strike, double accRate, double undRate,
                double vol, const Date& premiumDate, int numFixings, const DayCounter& dayCounter, int averageType,
                int strikeType, int method, int buySell, double faceValue, int numSteps, int numSimulations);
    // Fixings on the dates of AsianFixingDates(first average date, last average date, frequency,
    // calendar); a last average date of 1901-01-01 means the expiry date. Fixings on or before the
    // reference date are done (and need a positive average rate); at least 2560 paths. The extra
    // rate, the schedule mode and the three flags are kept only.
    AsianOption(int callPutType, const Date& referenceDate, double spot, double aveRate, const Date& firstAverageDate,
                const Date& expiryDate, const Date& deliveryDate, double strike, double extraRate, double accRate,
                double undRate, double vol, const Date& premiumDate, int fixingFrequency, const Date& lastAverageDate,
                int ignored, int averageType, int strikeType, int method, int buySell, double faceValue,
                int numSimulations, int scheduleMode, bool flag1, bool flag2, bool flag3, const Calendar& calendar,
                const DayCounter& dayCounter, int numSteps);
    // Year fractions given directly (elapsed time negative while the averaging lies ahead).
    AsianOption(int callPutType, double strike, double vol, double elapsedTime, double timeToExpiry,
                double timeToDelivery, double accRate, double undRate, double spot, double aveRate, int numFixings,
                int numFixDone, int averageType, int strikeType, int method, int buySell, double faceValue,
                int numSteps, int numSimulations);

    AsianOption(const AsianOption&) = delete;
    AsianOption& operator=(const AsianOption&) = delete;

    // scaled: -buySell * faceValue * value.
    double Price(int method, bool scaled);
    // Run modes: -1 GPU when present else CPU threads; 0 one thread; 1 CPU threads; 2 GPU ("No GPU
    // Installed!" without one); 3 the GPU kernel emulated on the CPU; other values one thread.
    // Fixing lists too long for the GPU record price on CPU threads. The CPU paths simulate only the
    // fixing days and expiry (exact log-normal steps between them); the GPU kernel steps daily.
    double MonteCarloPrice(int mode);

    // Price by the option's own method of a copy with one input bumped: "spot", "forward",
    // "volatility", "rd", "rf", "t", "spot_Volatility" (h2 bumps the volatility).
    double DeltaPrice(const char* field, double h, bool scaled, double h2 = 0.0) const;

    double Delta(bool a, bool b) const;
    double ForwardDelta(bool a, bool b) const;
    double Gamma(bool a, bool b) const;
    double Vega(bool a, bool b) const;
    double Volga(bool a, bool b) const;
    double Vanna(bool a, bool b) const;
    double Rho(bool a, bool b) const;
    double Phi(bool a, bool b) const;
    double Theta(bool a, bool b) const;

    // Payoff table at a date: for each level x (ascending; 31 levels from K / 1.03 to 1.034 K when
    // none are given) the position price now less that of the option rebuilt at the date with spot
    // and average x (equally spaced fixings), both rounded to 6 decimals. Rows: levels, values.
    // Needs an option built from dates.
    std::vector<std::vector<double>> Payoff(const Date& date, std::vector<double> levels);

    // -Price(method, scaled) undiscounted from delivery, and -Price itself; the P&L forms add an amount.
    double MarketValue(bool scaled);
    double DiscMarketValue(bool scaled);
    double PnL(double amount, bool scaled) { return MarketValue(scaled) + amount; }
    double DiscPnL(double amount, bool scaled) { return DiscMarketValue(scaled) + amount; }

    // Bisection on the position price: strike in [1e-6, 2 spot], volatility in [0.001, 0.95].
    double StrikeImpliedFromPrice(double target, double tolerance) const;
    double VolImpliedFromPrice(double target, double tolerance) const;

    double Spot() const { return m_spot; }
    double Strike() const { return m_strike; }
    double AveRate() const { return m_aveRate; }
    double AccRate() const { return m_accRate; }
    double UndRate() const { return m_undRate; }
    double Volatility() const { return m_vol; }
    double TimeToExpiry() const { return m_timeToExpiry; }
    double TimeToDelivery() const { return m_timeToDelivery; }
    double ElapsedTime() const { return m_elapsedTime; }
    int NumFixings() const { return m_numFixings; }
    int NumFixDone() const { return m_numFixDone; }
    int Method() const { return m_method; }
    const std::vector<int>& FixingDays() const { return m_fixingDays; }
    double Forward() const;
    double FaceValue() const { return m_faceValue; }
    int BuySell() const { return m_buySell; }
    int CallPutType() const { return m_callPutType; }
    const Date& ReferenceDate() const { return m_referenceDate; }
    const Date& ExpiryDate() const { return m_expiryDate; }
    const Date& SettlementDate() const { return m_expiryDate; }
    const Date& DeliveryDate() const { return m_deliveryDate; }
    double TimeToSettlement() const { return m_timeToDelivery; }
    Schedule FixingSchedule() const { return m_fixingSchedule; }

private:
    void checkTerms() const;
    void setFixingDays();
    double unitPrice(int method);
    double settledValue() const;
    double intrinsicValue() const;
    double absPrice(const char* field, double h, bool b, double h2 = 0.0) const;

    double m_faceValue;
    int m_buySell;
    Date m_referenceDate;
    Date m_firstAverageDate;
    Date m_lastAverageDate;
    Date m_expiryDate;
    Date m_deliveryDate;
    Date m_premiumDate;
    Calendar m_calendar;
    DayCounter m_dayCounter;
    double m_extraRate = 0.0;
    int m_fixingFrequency = 0;
    int m_scheduleMode = 2;
    bool m_flags[3] = {false, false, false};
    Schedule m_fixingSchedule;
    int m_callPutType;
    double m_elapsedTime = 0.0;
    double m_timeToExpiry = 0.0;
    double m_timeToDelivery = 0.0;
    double m_spot;
    double m_aveRate;
    double m_strike;
    double m_accRate;
    double m_undRate;
    double m_vol;
    int m_averageType;
    int m_strikeType;
    int m_method;
    int m_numSteps;
    int m_numSimulations;
    int m_numFixings;
    int m_numFixDone = 0;
    std::vector<int> m_fixingDays;
    DeviceAccumulator m_deviceAccumulator;
};

} // namespace kez
