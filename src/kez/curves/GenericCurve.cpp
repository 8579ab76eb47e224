/*
 * Holds a curve's pillar times and values, copies them into its interpolator, and spreads dated
 * amounts over the pillars. The vectors are the master data, so RefreshInterpolation has to run
 * again after m_times or m_variables changes. Both sensitivity methods read m_times directly
 * rather than the interpolator's nodes, with weightsApply as their common gate and daysOver365 as
 * their time axis.
 */
#include "kez/curves/GenericCurve.hpp"

#include <stdexcept>

namespace kez {

GenericCurve::GenericCurve() = default;

GenericCurve::GenericCurve(const Date& referenceDate, int interpolatedVariable, int interpolationMethod)
    : m_referenceDate(referenceDate), m_interpolatedVariable(interpolatedVariable),
      m_interpolationMethod(interpolationMethod) {}

GenericCurve::GenericCurve(const Date& referenceDate, int interpolatedVariable, int interpolationMethod,
                           const CurveInterpolation& interpolation, const std::vector<Date>& dates,
                           const std::vector<double>& times, const std::vector<double>& variables,
                           const std::vector<double>& bids, const std::vector<double>& offers, const std::string& label)
    : m_referenceDate(referenceDate), m_dates(dates), m_times(times), m_variables(variables), m_bids(bids),
      m_offers(offers), m_label(label), m_interpolatedVariable(interpolatedVariable),
      m_interpolationMethod(interpolationMethod), m_interpolation(interpolation) {}

GenericCurve::GenericCurve(const GenericCurve& other) = default;

GenericCurve::~GenericCurve() = default;

const std::type_info& GenericCurve::GetTypeInfo() const { return typeid(*this); }

std::string GenericCurve::className(bool shortForm) const {
    return shortForm ? "GenericCurve" : "class kez::GenericCurve";
}

// Builds a plain GenericCurve from the constructor arguments alone, so unlike the copy constructor
// it leaves m_solvedIndex, the pillar tenors and the day counter at their defaults.
boost::shared_ptr<GenericCurve> GenericCurve::CloneAsGenericCurve() const {
    return boost::shared_ptr<GenericCurve>(new GenericCurve(m_referenceDate, m_interpolatedVariable,
                                                            m_interpolationMethod, m_interpolation, m_dates, m_times,
                                                            m_variables, m_bids, m_offers, m_label));
}

void GenericCurve::RefreshInterpolation() {
    m_interpolation.X = m_times;
    m_interpolation.Y = m_variables;
    // Runs last because the nodes and values must already be in place.
    if (m_interpolation.m_method == 8) m_interpolation.autoSetBoundaryDerivatives();
}

namespace {

bool weightsApply(const GenericCurve& curve) {
    return curve.m_interpolatedVariable == 1 && curve.m_interpolationMethod == 2 &&
           curve.m_interpolation.m_extrapolation == 1;
}

double daysOver365(const Date& date, const Date& reference) {
    return static_cast<double>(date.SerialNumber() - reference.SerialNumber()) / 365.0;
}

} // namespace

// Entry j belongs to node j + 1; node 0 gets no weight of its own. With times 0, 1, 2, an amount
// of 100 at x = 1.25 gives d = 0.25, so 75 goes to entry 0 and 25 to entry 1.
std::vector<double> GenericCurve::SensitivityToPillars(const std::map<Date, double>& amounts) const {
    // Without this check n - 1 would wrap around to a huge unsigned size.
    if (m_times.empty()) throw std::length_error("vector");
    const std::size_t n = m_times.size();
    std::vector<double> weights(n - 1, 0.0);
    if (!weightsApply(*this) || n < 2) return weights;
    for (const auto& [date, amount] : amounts) {
        const double x = daysOver365(date, m_referenceDate);
        if (x <= m_times[1]) {
            weights[0] += amount;
        } else if (x >= m_times[n - 1]) {
            weights[n - 2] += amount;
        } else {
            for (std::size_t k = 1; k + 1 < n; ++k) {
                if (m_times[k] <= x && x < m_times[k + 1]) {
                    const double d = (x - m_times[k]) / (m_times[k + 1] - m_times[k]);
                    weights[k - 1] += (1.0 - d) * amount;
                    weights[k] += d * amount;
                    break;
                }
            }
        }
    }
    return weights;
}

double GenericCurve::SensitivityToSolvedPillar(const std::map<Date, double>& amounts) const {
    if (!weightsApply(*this)) return 0.0;
    // Also catches kNoPillar, which is the largest std::size_t.
    if (m_solvedIndex >= m_times.size()) return 0.0;
    const std::size_t i = m_solvedIndex;
    const double b = m_times[i];
    // At either end the missing neighbour collapses onto b. The branches below then never divide
    // by zero: b == a is tested, and b < x <= c cannot hold when c equals b.
    const double a = i == 0 ? b : m_times[i - 1];
    const double c = i + 1 < m_times.size() ? m_times[i + 1] : b;
    double sum = 0.0;
    for (const auto& [date, amount] : amounts) {
        const double x = daysOver365(date, m_referenceDate);
        if (a <= x && x <= b) {
            sum += b == a ? amount : amount * (x - a) / (b - a);
        } else if (b < x && x <= c) {
            sum += amount * (1.0 - (x - b) / (c - b));
        } else if (x > c) {
            sum += amount;
        } else if (i == 0) {
            sum += amount;
        }
    }
    return sum;
}

} // namespace kez
