#pragma once

#include <boost/shared_ptr.hpp>

#include "kez/curves/ParametricForm.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

// A yield curve answered by a closed-form model fitted once to zero rates at dates.
class ParametricCurve : public YieldCurve {
public:
    // Continuously compounded zero rates at the dates; shortRate -99 means none is given.
    ParametricCurve(const Date& referenceDate, const std::vector<Date>& maturityDates,
                    const std::vector<double>& zeroRates, int model, const kez::DayCounter& dayCounter,
                    double shortRate = -99.0);
    ParametricCurve(const ParametricCurve& other);
    ~ParametricCurve() override;

    const std::type_info& GetTypeInfo() const override;
    ReportTable Report() const override;

    boost::shared_ptr<YieldCurve> Clone() const override;
    double DiscountFactor(double t) const override;
    double DiscountFactor(const Date& date, const kez::DayCounter& dayCounter) const override;
    using YieldCurve::DiscountFactor;
    double InterpolatedValue(double t) const override;

    boost::shared_ptr<ParametricForm> m_form;
    Date m_fitReferenceDate;
};

} // namespace kez
