#pragma once

#include <boost/shared_ptr.hpp>

#include <array>
#include <vector>

#include "kez/curves/GenericCurve.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

// Monthly seasonal factors of an inflation index, January first: mode 0 adds each month's value
// to the monthly growth, mode 1 scales the index level by it.
struct InflationSeasonality {
    int mode = 1;
    std::array<double, 12> values{{1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0}};
};

// An inflation index curve: the index level at a date from a table of published fixings or from
// interpolated values of an inflation variable (rates or the index itself) over the time from the
// base date, and the date on which the index for a flow is observed.
class InflationCurve : public virtual GenericCurve {
public:
    InflationCurve();
    // The pillar dates are turned into times from the base date under the time day count; the
    // values are those of the inflation variable (15 to 19). Fixing dates must ascend in distinct
    // months; they are only needed (two at least) when the fixing table is used.
    InflationCurve(const Date& referenceDate, const Date& previousFixingDate, double previousFixingIndex,
                   const Date& baseDate, double baseIndexLevel, const Period& observationLag,
                   Frequency publicationFrequency, const kez::DayCounter& growthDayCount, const Date& lagEndDate,
                   int inflationVariable, const InflationSeasonality& seasonality, bool useFixings,
                   const kez::DayCounter& timeDayCount, bool endOfMonth, const std::vector<Date>& indexFixingDates,
                   const std::vector<double>& indexFixingValues, const std::vector<Date>& pillarDates,
                   const std::vector<double>& pillarValues, int interpolationMethod);
    InflationCurve(const InflationCurve& other);
    ~InflationCurve() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;

    Date IndexObservationDate(const Date& date) const;
    double IndexLevel(const Date& date) const;

    Date m_previousFixingDate;
    double m_previousFixingIndex = 0.0;
    Date m_baseDate;
    double m_baseIndexLevel = 0.0;
    Period m_observationLag;
    Frequency m_publicationFrequency = Monthly;
    kez::DayCounter m_growthDayCount;
    Date m_lagEndDate;
    int m_inflationVariable = 19;
    boost::shared_ptr<InflationSeasonality> m_seasonality;
    bool m_useFixings = false;
    kez::DayCounter m_timeDayCount;
    bool m_endOfMonth = false;
    std::vector<Date> m_indexFixingDates;
    std::vector<double> m_indexFixingValues;

private:
    double levelFromFixings(const Date& date) const;
};

using InflationCurvePtr = boost::shared_ptr<InflationCurve>;

} // namespace kez
