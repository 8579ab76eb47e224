/*
 * Fits caplet volatility columns from one set of pillars and answers queries for a yield or price
 * volatility at a given time. The constructor turns volatilities into variances and fits one
 * interpolation per column. YieldVol and PriceVol read a column, turn a variance back into a
 * volatility, and call PriceToYield or YieldToPrice when the column holds the other kind. Both
 * conversions work on the period from capletPeriod. Errors are thrown as string literals, so a
 * handler must catch const char*.
 */
#include "kez/rateoptions/VolCurve.hpp"

#include <cmath>

#include "kez/math/BSVanilla.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

VolCurve::VolCurve() = default;
VolCurve::~VolCurve() = default;
const std::type_info& VolCurve::GetTypeInfo() const { return typeid(VolCurve); }

VolCurve::VolCurve(const Calendar& calendar, const YieldCurve& forwardCurve, const YieldCurve& discountCurve,
                   const Date& valueDate, const std::vector<Date>& dates, const std::vector<double>& priceVols,
                   const std::vector<double>& yieldVols, const DayCounter& dayCounter, const Period& tenor,
                   int settlementDays, int interpolationVariable, int interpolationMethod, int conversionMethod,
                   const std::string& currency)
    : m_calendar(calendar), m_forwardCurve(new YieldCurve(forwardCurve)), m_discountCurve(new YieldCurve(discountCurve)),
      m_valueDate(valueDate), m_dates(dates), m_priceVols(priceVols), m_yieldVols(yieldVols), m_dayCounter(dayCounter),
      m_tenor(tenor), m_settlementDays(settlementDays), m_currency(currency),
      m_interpolationVariable(interpolationVariable), m_interpolationMethod(interpolationMethod),
      m_conversionMethod(conversionMethod) {
    if (priceVols.size() != dates.size() || yieldVols.size() != dates.size())
        throw " Price and yield vols must have one value per date";
    for (const Date& d : dates) m_times.push_back((d.SerialNumber() - valueDate.SerialNumber()) / 365.0);
    for (std::size_t i = 0; i < dates.size(); ++i) {
        // A price vol of 0.3 at 73 days has t = 0.2 and variance 0.09 * 0.2 = 0.018.
        m_priceVariances.push_back(priceVols[i] * priceVols[i] * m_times[i]);
        m_yieldVariances.push_back(yieldVols[i] * yieldVols[i] * m_times[i]);
    }
    // The order is tied to interpolationOf: columns 0 to 3 answer to variables 6 to 9.
    const std::vector<double>* columns[4] = {&m_yieldVols, &m_priceVols, &m_yieldVariances, &m_priceVariances};
    const auto method = static_cast<InterpolationMethod>(interpolationMethod);
    for (int c = 0; c < 4; ++c) {
        m_columns[c] = Interpolation<double, double, double>(m_times, *columns[c], method, EXTRAP_LINEAR);
        if (method == INTERP_CLAMPEDCUBIC && m_times.size() > 1) m_columns[c].autoSetBoundaryDerivatives();
    }
    // An out-of-range variable is not refused here; m_interpolation stays default and YieldVol
    // throws later.
    if (const auto* own = interpolationOf(interpolationVariable)) m_interpolation = *own;
}

const Interpolation<double, double, double>* VolCurve::interpolationOf(int variable) const {
    if (variable < 6 || variable > 9) return nullptr;
    return &m_columns[variable - 6];
}

ReportTable VolCurve::Report() const {
    ReportTable table;
    table["1 - Dates"] = std::vector<Any>(m_dates.begin(), m_dates.end());
    table["2 - Times"] = std::vector<Any>(m_times.begin(), m_times.end());
    table["3 - Price vols"] = std::vector<Any>(m_priceVols.begin(), m_priceVols.end());
    table["4 - Yield vols"] = std::vector<Any>(m_yieldVols.begin(), m_yieldVols.end());
    return table;
}

VolCurve::Period_ VolCurve::capletPeriod(double t) const {
    // The cast drops the part day: serial 45000 and t = 0.5 give 45182.5, so D is 45182, and times
    // within one day share a caplet period.
    const Date D(static_cast<std::int32_t>(m_valueDate.SerialNumber() + 365.0 * t));
    const Date S = m_calendar.AddBusinessDays(D, m_settlementDays);
    const Calendar copy(m_calendar);
    const Date E = copy.AddPeriod(S, m_tenor, true, false);
    Period_ p;
    p.tau = (E.SerialNumber() - S.SerialNumber()) / 365.0;
    p.F = m_forwardCurve->ForwardRate(S, E, m_dayCounter, false, NoFrequency);
    p.PE = m_discountCurve->DiscountFactor(E);
    p.PS = m_discountCurve->DiscountFactor(S);
    return p;
}

// Through Black prices, an at-the-money caplet paid at E against the 1 + Fτ puts on the forward
// bond price struck at 1 / (1 + Fτ), expiring at S and discounted from there.
double VolCurve::YieldToPrice(double sigma, double t) const {
    const Period_ p = capletPeriod(t);
    // With sigma 0.2, F 0.04 and tau 0.25, x = 0.002 and g = 1.01, so case 1 gives about 0.00198.
    // Cases 2 and 3 add higher powers of x.
    const double x = sigma * p.F * p.tau, g = 1.0 + p.F * p.tau;
    switch (m_conversionMethod) {
    case 1: return x / g;
    case 2: return (x - x * x) / g;
    case 3: return (x - x * x + x * x * x) / g;
    case 0: {
        const double caplet = p.PE * p.tau * BSVanilla(0, p.F, sigma, t, t, 0.0, 0.0, p.F).Price();
        // Dividing by g leaves a single put, and dividing by PS undoes the discounting from S.
        const double put = caplet / (g * p.PS);
        return BSVanilla::VolImpliedFromPrice(1, 1.0 / g, t, t, 1.0 / g, 0.0, 0.0, put, 2.0, 1e-10, 100);
    }
    default: throw " Yield/price vol conversion method not set";
    }
}

// Runs YieldToPrice backwards. Methods 2 and 3 work in the other direction alone, so a curve using
// them throws when a yield vol is asked of a price column.
double VolCurve::PriceToYield(double sigma, double t) const {
    const Period_ p = capletPeriod(t);
    const double g = 1.0 + p.F * p.tau;
    switch (m_conversionMethod) {
    // Inverts x / g: a price vol of 0.002 with F * tau = 0.01 gives 0.002 * 1.01 / 0.01 = 0.202.
    case 1: return sigma * g / (p.F * p.tau);
    case 2: throw " Price vol to yield vol using second order duration not yet implemented";
    case 3: throw " Price vol to yield vol using third order duration not yet implemented";
    case 0: {
        const double put = g * p.PS * BSVanilla(1, 1.0 / g, sigma, t, t, 0.0, 0.0, 1.0 / g).Price();
        const double caplet = put / (p.PE * p.tau);
        return BSVanilla::VolImpliedFromPrice(0, p.F, t, t, p.F, 0.0, 0.0, caplet, 2.0, 1e-10, 100);
    }
    default: throw " Yield/price vol conversion method not set";
    }
}

double VolCurve::YieldVol(double t) const {
    if (t < 1e-10) throw " Can't get vol before value date.";
    switch (m_interpolationVariable) {
    case 6: return m_interpolation.Interpolate(t);
    // Column 8 holds variance, so 0.08 at t = 2 gives sqrt(0.04) = 0.2. The check on t above keeps
    // the division away from zero.
    case 8: return std::sqrt(m_interpolation.Interpolate(t) / t);
    case 7: return PriceToYield(m_interpolation.Interpolate(t), t);
    case 9: return PriceToYield(std::sqrt(m_interpolation.Interpolate(t) / t), t);
    default: throw " Interpolation variable not set correctly";
    }
}

double VolCurve::PriceVol(double t, int variable) const {
    if (t < 1e-10) throw " Can't get vol before value date.";
    // -1 means the curve's own variable; a value from 6 to 9 reads that column whatever the curve
    // was built with.
    if (variable == -1) variable = m_interpolationVariable;
    const Interpolation<double, double, double>* column = interpolationOf(variable);
    if (!column) throw " Interpolation variable not set correctly";
    const double v = column->Interpolate(t);
    switch (variable) {
    case 7: return v;
    case 9: return std::sqrt(v / t);
    case 6: return YieldToPrice(v, t);
    // Reached by variable 8 alone, as interpolationOf has refused values outside 6 to 9.
    default: return YieldToPrice(std::sqrt(v / t), t);
    }
}

} // namespace kez
