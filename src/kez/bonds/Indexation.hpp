#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

class InflationCurve;

// What an indexation rule reads; copied before every use, since indexing moves its flow number.
class IndexationArguments {
public:
    virtual ~IndexationArguments() = default;
    virtual boost::shared_ptr<IndexationArguments> clone() const = 0;
};

// The arguments of CPI indexation: the curves that give and place the index values, the lags from
// period boundaries to observations, and the period being indexed.
class CPIIndexationArguments : public IndexationArguments {
public:
    CPIIndexationArguments(const boost::shared_ptr<InflationCurve>& inflationCurve,
                           const boost::shared_ptr<InflationCurve>& baseInflationCurve, const Period& prevFixingLag,
                           const Period& nextFixingLag, const boost::shared_ptr<Calendar>& calendar,
                           double multiplier = 1.0, bool round = false, std::uint8_t roundingDigits = 0);
    boost::shared_ptr<IndexationArguments> clone() const override;

    // The two fixing dates of every period of a schedule of period boundaries.
    void Init(const Schedule& schedule);
    // The fixing date the base curve's conventions give to an observation date.
    Date FixingDate(const Date& date) const;

    std::uint64_t m_flowNumber = 0;
    double m_scale = 50.0;
    double m_multiplier = 1.0;
    std::uint8_t m_roundingDigits = 0;
    boost::shared_ptr<InflationCurve> m_inflationCurve;
    boost::shared_ptr<InflationCurve> m_baseInflationCurve;
    Period m_prevFixingLag;
    Period m_nextFixingLag;
    boost::shared_ptr<Calendar> m_calendar;
    bool m_round = false;
    Schedule m_prevFixingSchedule;
    Schedule m_nextFixingSchedule;
};

// A rule that links flows to a price index: period growth rates from index values at fixing dates
// (published ones first, else the curve's), compounded into a capital value.
class Indexation {
public:
    // Type 0 is CPI indexation; published index values by fixing date.
    Indexation(int type, const boost::shared_ptr<IndexationArguments>& arguments,
               const std::map<Date, double>& fixings = {});
    boost::shared_ptr<Indexation> clone() const;

    // The growth rate of the arguments' current period, in percent.
    double DoIndex(IndexationArguments& arguments);
    // The capital value per 100 over every period; lastRate gets the last period's rate.
    double CapitalValue(double& lastRate, IndexationArguments& arguments);

    int m_type = 0;
    boost::shared_ptr<IndexationArguments> m_arguments;
    std::map<Date, double> m_fixings;
    std::map<std::string, double> m_lastValues;
    std::map<std::string, Date> m_lastFixingDates;
};

// Half away from zero at the given decimals.
double roundIndexation(double x, int digits);

} // namespace kez
