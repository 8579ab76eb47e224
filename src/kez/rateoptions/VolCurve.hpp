#pragma once

// A term structure of caplet volatilities held both as yield (rate) and as price (bond)
// volatilities and total variances, converted through the caplet period starting at the queried
// time. Built from its members; queries only read it.

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kez/core/ObjectInterface.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

namespace kez {

class VolCurve : public virtual ObjectInterface {
public:
    // Interpolation variables and yield/price conversion methods.
    enum Variable : int { YieldVolVariable = 6, PriceVolVariable = 7, YieldVarianceVariable = 8, PriceVarianceVariable = 9 };
    enum Conversion : int { ThroughBlackPrices = 0, FirstOrder = 1, SecondOrder = 2, ThirdOrder = 3 };

    VolCurve();
    // Pillar times are whole days from the value date over 365; variances are σ² t.
    VolCurve(const Calendar& calendar, const YieldCurve& forwardCurve, const YieldCurve& discountCurve,
             const Date& valueDate, const std::vector<Date>& dates, const std::vector<double>& priceVols,
             const std::vector<double>& yieldVols, const DayCounter& dayCounter, const Period& tenor,
             int settlementDays, int interpolationVariable, int interpolationMethod, int conversionMethod,
             const std::string& currency = "AUD");
    ~VolCurve() override;
    const std::type_info& GetTypeInfo() const override;
    ReportTable Report() const override;

    double YieldVol(double t) const;
    double PriceVol(double t, int variable = -1) const;

    // The conversions at time t, through the caplet period starting then.
    double YieldToPrice(double yieldVol, double t) const;
    double PriceToYield(double priceVol, double t) const;

private:
    struct Period_ {
        double F, tau, PS, PE;
    };
    Period_ capletPeriod(double t) const;
    const Interpolation<double, double, double>* interpolationOf(int variable) const;

    Calendar m_calendar;
    boost::shared_ptr<YieldCurve> m_forwardCurve;
    boost::shared_ptr<YieldCurve> m_discountCurve;
    Date m_valueDate;
    Date m_secondDate;
    std::vector<Date> m_dates;
    std::vector<double> m_times;
    std::vector<double> m_priceVols;
    std::vector<double> m_yieldVols;
    std::vector<double> m_priceVariances;
    std::vector<double> m_yieldVariances;
    DayCounter m_dayCounter{DayCounter::ActActISDA};
    Period m_tenor{0, Days};
    int m_settlementDays = 0;
    std::string m_currency = "AUD";
    int m_interpolationVariable = -1;
    int m_interpolationMethod = 2;
    Interpolation<double, double, double> m_interpolation;
    int m_conversionMethod = -1;
    // One interpolation per stored column (6 to 9), built once.
    Interpolation<double, double, double> m_columns[4];
};

} // namespace kez
