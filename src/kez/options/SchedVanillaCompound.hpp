#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/options/RatioForward.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

// A strip of ratio forwards on one schedule: one RatioForward per remaining fixing date between the
// reference date and the maturity, all at one strike and leverage, each settling two business days
// after its fixing. The strip's price is the sum of its forwards' prices; StrikeFromPrice finds the
// common strike that reproduces a target price (target = price, the side not applied, unlike the
// single forward's search).
class SchedVanillaCompound {
public:
    // From a smile engine: the schedule from the first settlement date to the maturity (frequency a
    // Frequency code, roll convention Actual), rates and volatility per fixing date from the surface
    // (zeros when it has no pillars or the strike is 0; a strike of 0 means the spot).
    SchedVanillaCompound(const Date& referenceDate, const Date& maturityDate, int frequency, double spot, int side,
                         double leverage, double unused, double strike, const Calendar& calendar,
                         VolatilitySurface surface, const Date& previousSettlementDate,
                         const Date& firstSettlementDate, const Date& premiumDate, const DayCounter& dayCounter,
                         bool flag1, bool flag2, bool flag3, bool flag4);
    // From per-forward year fractions and market inputs; the five vectors must have one length.
    SchedVanillaCompound(double spot, int side, const std::vector<double>& expiryTimes,
                         const std::vector<double>& settlementTimes, double strike, double leverage, double further,
                         const std::vector<double>& accrualRates, const std::vector<double>& underlyingRates,
                         const std::vector<double>& volatilities);

    // Fills the schedule members. The four flags are the schedule generator's end-of-month,
    // long-stub, end-stub and business-end-of-month switches.
    void GenerateSchedule(const Date& referenceDate, const Date& maturityDate, int frequency, const Calendar& calendar,
                          const Date& previousSettlementDate, const Date& firstSettlementDate, const Date& unused,
                          const DayCounter& dayCounter, bool flag1, bool flag2, bool flag3, bool flag4,
                          int rollConvention);

    // Sum of the forwards' prices (0 without forwards).
    double Price();
    // The common strike whose strip price equals the target within the tolerance, by bisection over
    // [0.5, 1.5] x spot with the kept rates and volatilities; stored as the strip's strike. Throws
    // the plain texts " Function has same signs at ends of interval" (the strike is kept) and
    // " Dorvy Bisection Method didn't converge: can't find implied strike. ".
    double StrikeFromPrice(double target, double tolerance, int maxIterations);

    const std::vector<std::shared_ptr<RatioForward>>& Forwards() const { return m_forwards; }
    int ForwardCount() const { return m_forwardCount; }
    double GetStrike() const { return m_strike; }
    double GetSpot() const { return m_spot; }
    double GetLeverage() const { return m_leverage; }
    int GetSide() const { return m_side; }
    int GetFrequency() const { return m_frequency; }
    Date ReferenceDate() const { return m_referenceDate; }
    Date FirstSettlementDate() const { return m_firstSettlementDate; }
    Date PreviousSettlementDate() const { return m_previousSettlementDate; }
    double GetPrice() const { return m_price; }
    Date MaturityDate() const { return m_maturityDate; }
    Date CurrentPeriodStart() const { return m_currentPeriodStart; }
    const Schedule& FixingDates() const { return m_fixingDates; }
    const Schedule& SettlementDates() const { return m_settlementDates; }
    const Schedule& PeriodStartDates() const { return m_periodStarts; }
    const Schedule& PeriodEndDates() const { return m_periodEnds; }
    const Schedule& UnadjustedPeriodStartDates() const { return m_unadjustedPeriodStarts; }
    const Schedule& UnadjustedPeriodEndDates() const { return m_unadjustedPeriodEnds; }
    bool FixingFrontStub() const { return m_fixingFrontStub; }
    bool FixingBackStub() const { return m_fixingBackStub; }
    const std::vector<double>& ExpiryTimes() const { return m_expiryTimes; }
    const std::vector<double>& SettlementTimes() const { return m_settlementTimes; }
    const std::vector<double>& AccrualRates() const { return m_accrualRates; }
    const std::vector<double>& UnderlyingRates() const { return m_underlyingRates; }
    const std::vector<double>& Volatilities() const { return m_volatilities; }

private:
    std::vector<std::shared_ptr<RatioForward>> m_forwards;
    double m_spot = 0.0;
    std::int32_t m_side = 1;
    Date m_referenceDate;
    Date m_maturityDate;
    Date m_previousSettlementDate;
    Date m_firstSettlementDate;
    std::int32_t m_frequency = 0;
    DayCounter m_dayCounter;
    Calendar m_calendar;
    bool m_flags[4] = {false, false, false, false};
    std::int32_t m_rollConvention = 5;
    Date m_currentPeriodStart;
    Schedule m_periodStarts;
    Schedule m_periodEnds;
    Schedule m_unadjustedPeriodStarts;
    Schedule m_unadjustedPeriodEnds;
    Schedule m_settlementDates;
    Schedule m_fixingDates;
    bool m_fixingFrontStub = false;
    bool m_fixingBackStub = false;
    std::vector<double> m_expiryTimes;
    std::vector<double> m_settlementTimes;
    std::vector<double> m_accrualRates;
    std::vector<double> m_underlyingRates;
    std::vector<double> m_volatilities;
    double m_strike = 0.0;
    double m_leverage = 1.0;
    double m_further = 0.0;
    std::int32_t m_forwardCount = 0;
    double m_price = 0.0;
};

} // namespace kez
