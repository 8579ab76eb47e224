#include "kez/vol/ForwardCurve.hpp"

#include "kez/core/Error.hpp"
#include "kez/time/MUtils.hpp"

namespace kez {

ForwardCurve::ForwardCurve()
    : m_interpolator(std::vector<double>(), std::vector<double>(), static_cast<InterpolationMethod>(2),
                     static_cast<ExtrapolationMethod>(2)) {}

ForwardCurve::ForwardCurve(const Date& referenceDate, const std::vector<Date>& expiryDates,
                           const std::vector<double>& underlyingRates, int interpolationMethod)
    : m_referenceDate(referenceDate), m_interpolationMethod(interpolationMethod) {
    if (underlyingRates.size() != expiryDates.size())
        KEZ_FAIL("expiry dates size not same with underlying rates!");
    m_variables = underlyingRates;
    m_times.reserve(expiryDates.size());
    for (const Date& expiry : expiryDates)
        m_times.push_back(static_cast<double>(expiry - referenceDate) / 365.0);
    // NaN levels would break the ordering the sort relies on; they sort by time alone and keep
    // their NaN, which the interpolation passes on.
    std::vector<std::size_t> order(m_times.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (m_times[a] != m_times[b]) return m_times[a] < m_times[b];
        return m_variables[a] < m_variables[b];
    });
    std::vector<double> times(order.size()), values(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        times[i] = m_times[order[i]];
        values[i] = m_variables[order[i]];
    }
    m_times.swap(times);
    m_variables.swap(values);
    m_interpolator = Interpolation<double, double, double>(m_times, m_variables,
                                                           static_cast<InterpolationMethod>(interpolationMethod),
                                                           static_cast<ExtrapolationMethod>(2));
}

double ForwardCurve::ForwardRate(const Date& date) const {
    const double t = static_cast<double>(date - m_referenceDate) / 365.0;
    return m_interpolator.Interpolate(t);
}

} // namespace kez
