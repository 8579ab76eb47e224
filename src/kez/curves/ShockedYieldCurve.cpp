#include "kez/curves/ShockedYieldCurve.hpp"

#include "kez/core/Error.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>

namespace kez {

ScenarioRateMove::ScenarioRateMove(const boost::shared_ptr<YieldCurve>& base, const std::vector<double>& knots,
                                   const std::vector<double>& shocks)
    : m_base(base), m_knots(knots), m_shocks(shocks) {
    if (!m_base) KEZ_FAIL("ShockedYieldCurve: the base curve is null");
    if (m_knots.size() != m_shocks.size() || m_knots.empty())
        KEZ_FAIL("ShockedYieldCurve: ", m_knots.size(), " knots for ", m_shocks.size(), " shocks");
    m_referenceDate = m_base->m_referenceDate;
    const std::size_t n = m_knots.size();
    m_slopes.assign(n, 0.0);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        m_ascending = m_ascending && m_knots[k] < m_knots[k + 1];
        m_slopes[k] = (m_shocks[k + 1] - m_shocks[k]) / (m_knots[k + 1] - m_knots[k]);
    }
    for (double s : m_shocks) m_zero = m_zero && s == 0.0;
}

double ScenarioRateMove::BaseFactor(double t) const {
    const double days = t * 360.0;
    const double day = std::round(days);
    if (std::fabs(days - day) <= 1e-7 && std::fabs(day) < 1e7)
        return m_base->DiscountFactor(m_referenceDate + static_cast<std::int64_t>(day));
    if (!(std::fabs(days) < 1e7)) return m_base->DiscountFactor(t);
    // Between two days: the base curve's own time, as far between its times of the two days.
    const double lo = std::floor(days);
    const DayCounter& dc = m_base->m_dayCounter;
    const double a = dc.YearFraction(m_referenceDate, m_referenceDate + static_cast<std::int64_t>(lo));
    const double b = dc.YearFraction(m_referenceDate, m_referenceDate + static_cast<std::int64_t>(lo + 1.0));
    return m_base->DiscountFactor(a + (b - a) * (days - lo));
}

double ScenarioRateMove::moved(double base, double t) const {
    if (m_zero || !(t > 0.0)) return base;
    const std::size_t n = m_knots.size();
    const double s = ShockedYieldCurve::ShockAt(m_shocks.data(), m_slopes.data(), n,
                                                ShockedYieldCurve::PlaceOf(m_knots.data(), n, m_ascending, t));
    const double d = ShockedYieldCurve::Denominator(1.0 / base, s, t);
    if (!(d > 0.0)) {
        const Date date = m_referenceDate + static_cast<std::int64_t>(std::round(t * 360.0));
        if (std::isnan(s)) KEZ_FAIL("YieldCurve: the scenario shock at ", date.ToISOString(), " is NaN");
        KEZ_FAIL("YieldCurve: the scenario shock ", s, " at ", date.ToISOString(), " on the base discount factor ",
                 base, " gives no positive discount factor");
    }
    return 1.0 / d;
}

double ScenarioRateMove::Factor(double t) const {
    if (std::isnan(t)) return t;
    if (t <= 0.0) return 1.0;
    return moved(BaseFactor(t), t);
}

double ScenarioRateMove::Factor(const Date& date) const {
    return moved(m_base->DiscountFactor(date), (date - m_referenceDate) / 360.0);
}

double ScenarioRateMove::Factor(const Date& date, const DayCounter& dayCounter) const {
    if (dayCounter.convention() < 0 || dayCounter == DayCounter(DayCounter::Act360)) return Factor(date);
    // The base curve's reading of the date in that day count, moved by the shock at the date.
    return moved(m_base->DiscountFactor(date, dayCounter), (date - m_referenceDate) / 360.0);
}

ShockedYieldCurve::ShockedYieldCurve(const boost::shared_ptr<YieldCurve>& base, const std::vector<double>& knots,
                                     const std::vector<double>& shocks)
    : GenericCurve(base ? base->m_referenceDate : Date(), 0, 2),
      YieldCurve(base ? base->m_referenceDate : Date(), 0, 2) {
    m_rateMove = boost::make_shared<const ScenarioRateMove>(base, knots, shocks);
    m_dayCounter = DayCounter(DayCounter::Act360);
    // Pricers that roll dates on a curve's calendar, or look at its pillar dates, read the base curve's.
    m_dates = base->m_dates;
    m_times = base->m_times;
    m_calendar = base->m_calendar ? base->m_calendar : boost::make_shared<Calendar>();
}

ShockedYieldCurve::ShockedYieldCurve(const ShockedYieldCurve& other)
    : ObjectInterface(other), GenericCurve(other), YieldCurve(other) {}

ShockedYieldCurve::~ShockedYieldCurve() = default;

boost::shared_ptr<YieldCurve> ShockedYieldCurve::Clone() const { return boost::make_shared<ShockedYieldCurve>(*this); }

boost::shared_ptr<YieldCurve> ShockedYieldCurve::CloneAsYieldCurve() const { return Clone(); }

ShockedYieldCurve::Place ShockedYieldCurve::PlaceOf(const double* x, std::size_t n, bool ascending, double t) {
    Place p;
    if (n == 0) return p;
    if (t > x[0] && t < x[n - 1]) {
        std::size_t i = 0;
        if (ascending) {
            i = static_cast<std::size_t>(std::upper_bound(x + 1, x + n - 1, t) - (x + 1));
        } else {
            while (i + 2 < n && x[i + 1] <= t) ++i;
        }
        p.segment = i;
        p.dx = t - x[i];
    } else {
        p.side = t <= x[0] ? -1 : 1;
    }
    return p;
}

} // namespace kez
