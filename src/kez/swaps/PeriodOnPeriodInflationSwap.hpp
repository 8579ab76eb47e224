#pragma once

#include <cstdint>

#include "kez/swaps/InflationSwap.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

// Fixed coupons against the index growth of each period, I(end) / I(start) - 1, period i running
// from date i-1 to date i of its leg's schedule.
class PeriodOnPeriodInflationSwap : public InflationSwap {
public:
    PeriodOnPeriodInflationSwap();
    PeriodOnPeriodInflationSwap(const Period& tenor, const Date& discountDate, const Date& effectiveDate,
                                const Date& terminationDate, double swapRate, const Calendar& swapCalendar,
                                const kez::DayCounter& fixedLegDayCount, const kez::DayCounter& inflationLegDayCount,
                                const Schedule& fixedSchedule, const Schedule& inflationSchedule);
    PeriodOnPeriodInflationSwap(const PeriodOnPeriodInflationSwap& other);
    PeriodOnPeriodInflationSwap& operator=(const PeriodOnPeriodInflationSwap&) = default;
    ~PeriodOnPeriodInflationSwap() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    boost::shared_ptr<CalibrationInstrument> clone() override;

    using InflationSwap::InflationNPV;
    using InflationSwap::InflationFairRate;
    double InflationNPV(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve, YieldCurvePtr unused) override;
    double InflationNPV(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve) override;
    double InflationFairRate(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve, YieldCurvePtr unused) override;
    double InflationFairRate(InflationCurvePtr indexCurve, YieldCurvePtr discountCurve) override;

    // Carried and copied; no operation reads them.
    std::int32_t m_setting1 = 0;
    std::int32_t m_setting2 = 0;
    Schedule m_fixedSchedule;
    Schedule m_inflationSchedule;
    Schedule m_thirdSchedule;

private:
    // Sum over the periods ending on or after the discount curve's date of accrual x discount
    // factor (x index growth for the inflation leg); payment dates rolled Following when adjusted.
    double legSum(const Schedule& schedule, const kez::DayCounter& dayCounter, const InflationCurve* index,
                  const YieldCurve& discount, bool adjusted) const;
    double sameDatesNPV(const InflationCurve& index, const YieldCurve& discount) const;
};

} // namespace kez
