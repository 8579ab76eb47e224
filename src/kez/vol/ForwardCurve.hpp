#pragma once

#include <vector>

#include "kez/math/Interpolation.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// Forward levels of an equity or commodity underlying, one per expiry, interpolated in
// (days from the reference date) / 365. The interpolator is built once with the points; its
// tables are safe under concurrent readers.
class ForwardCurve {
public:
    ForwardCurve();
    ForwardCurve(const Date& referenceDate, const std::vector<Date>& expiryDates,
                 const std::vector<double>& underlyingRates, int interpolationMethod);

    double ForwardRate(const Date& date) const;
    std::size_t size() const { return m_variables.size(); }
    Date GetReferenceDate() const { return m_referenceDate; }
    int GetInterpolationMethod() const { return m_interpolationMethod; }
    const std::vector<double>& GetTimes() const { return m_times; }
    const std::vector<double>& GetVariables() const { return m_variables; }
    // The same curve with every level multiplied by factor (an underlying moved in proportion).
    ForwardCurve Scaled(double factor) const;

    // The JSON forms read and write the private members.
    friend struct MarketObjectJsonAccess;

private:
    // Sorts the levels by time, notes the expiries given twice and builds the interpolator over
    // them: the last step of the constructor, and of a reader that filled the members.
    void arrangePillars();

    Date m_referenceDate;
    std::vector<double> m_variables;
    std::vector<double> m_times;
    int m_interpolationMethod = 2;
    Interpolation<double, double, double> m_interpolator;
    // Expiries given more than once, in ascending order (one entry per repeated date).
    std::vector<Date> m_repeatedExpiries;
};

} // namespace kez
