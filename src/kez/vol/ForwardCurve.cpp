#include "kez/vol/ForwardCurve.hpp"

#include "kez/core/Error.hpp"
#include "kez/time/MUtils.hpp"

#include <cmath>
#include <cstdint>
#include <sstream>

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
    arrangePillars();
}

void ForwardCurve::arrangePillars() {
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
    m_repeatedExpiries.clear();
    for (std::size_t i = 1; i < m_times.size(); ++i)
        if (m_times[i] == m_times[i - 1] && (i < 2 || m_times[i - 1] != m_times[i - 2]))
            m_repeatedExpiries.push_back(m_referenceDate + static_cast<std::int64_t>(std::lround(m_times[i] * 365.0)));
    m_interpolator = Interpolation<double, double, double>(m_times, m_variables,
                                                           static_cast<InterpolationMethod>(m_interpolationMethod),
                                                           static_cast<ExtrapolationMethod>(2));
}

ForwardCurve ForwardCurve::Scaled(double factor) const {
    ForwardCurve copy(*this);
    for (double& level : copy.m_variables) level *= factor;
    copy.arrangePillars();
    return copy;
}

double ForwardCurve::ForwardRate(const Date& date) const {
    const double t = static_cast<double>(date - m_referenceDate) / 365.0;
    if (!m_repeatedExpiries.empty()) {
        // An expiry given twice is a jump in the curve: the sorted rates are met one after the
        // other at one time. The segment-wise methods cross it as a step (the later rate holds from
        // that time on); methods that fit one smooth function through every node would divide by
        // the zero gap.
        const int method = m_interpolationMethod;
        if (method != 0 && method != 1 && method != 2 && method != 3 && method != 4) {
            std::ostringstream dates;
            for (std::size_t i = 0; i < m_repeatedExpiries.size(); ++i)
                dates << (i == 0 ? "" : ", ") << m_repeatedExpiries[i].ToISOString();
            KEZ_FAIL("ForwardCurve: ", m_repeatedExpiries.size() == 1 ? "the expiry " : "the expiries ", dates.str(),
                     m_repeatedExpiries.size() == 1 ? " is" : " are", " given more than once; interpolation method ",
                     method, " needs distinct expiries");
        }
        // A jump at an end has no slope to continue: beyond it the curve keeps the end rate.
        const std::size_t n = m_times.size();
        if (t < m_times.front() && m_times[1] == m_times[0]) return m_variables.front();
        if (t > m_times.back() && m_times[n - 2] == m_times[n - 1]) return m_variables.back();
    }
    return m_interpolator.Interpolate(t);
}

} // namespace kez
