#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "kez/core/CurveEnumerations.hpp"
#include "kez/core/ObjectInterface.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

namespace kez {

using CurveInterpolation = Interpolation<double, double, double>;

// The data of every curve: pillar dates, their times from the reference date and the values of
// one curve variable, interpolated over time.
class GenericCurve : public virtual ObjectInterface {
public:
    // No pillar is being solved.
    static constexpr std::size_t kNoPillar = static_cast<std::size_t>(-1);

    GenericCurve();
    GenericCurve(const Date& referenceDate, int interpolatedVariable, int interpolationMethod);
    GenericCurve(const Date& referenceDate, int interpolatedVariable, int interpolationMethod,
                 const CurveInterpolation& interpolation, const std::vector<Date>& dates,
                 const std::vector<double>& times, const std::vector<double>& variables,
                 const std::vector<double>& bids, const std::vector<double>& offers, const std::string& label);
    GenericCurve(const GenericCurve& other);
    GenericCurve& operator=(const GenericCurve&) = delete;
    ~GenericCurve() override;

    const std::type_info& GetTypeInfo() const override;

    virtual std::string className(bool shortForm) const;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    virtual boost::shared_ptr<GenericCurve> CloneAsGenericCurve() const;

    // Pillar weights of dated amounts (x = days / 365 from the reference date); only for
    // continuous zero rates interpolated linearly with flat extrapolation, zeros otherwise.
    std::vector<double> SensitivityToPillars(const std::map<Date, double>& amounts) const;
    double SensitivityToSolvedPillar(const std::map<Date, double>& amounts) const;

    // Makes the interpolator's nodes and values copies of the pillar times and values.
    void RefreshInterpolation();

    Date m_referenceDate;
    std::vector<Date> m_dates;
    std::vector<double> m_times;
    std::vector<double> m_variables;
    std::vector<double> m_bids;
    std::vector<double> m_offers;
    std::vector<std::vector<double>> m_spline_table;
    std::vector<double> m_spline_lower_nodes;
    int m_last_time_index = 0;
    double m_first_time = 0.0;
    double m_last_time = 0.0;
    double m_rate_value_at_first_time = 0.0;
    double m_rate_value_at_last_time = 0.0;
    std::string m_label;
    int m_interpolatedVariable = 0;
    int m_interpolationMethod = 0;
    std::vector<Period> m_pillarTenors;
    CurveInterpolation m_interpolation;
    // The pillar being solved during a bootstrap, an index into the pillar vectors (indices stay
    // valid when the vectors grow and mean the same pillar in a copy).
    std::size_t m_solvedIndex = kNoPillar;
    DayCounter m_dayCounter;
    Date m_valueDate;
    boost::shared_ptr<Calendar> m_calendar;
    int m_auxFlag = 0;
};

} // namespace kez
