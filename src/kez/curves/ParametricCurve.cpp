/*
 * Fits a closed-form zero-rate model to dated zero rates and answers discount factors from it. The
 * constructor turns dates into year fractions, lets the chosen ParametricForm solve for its
 * parameters and keeps a clone of the solved form. A discount factor asked for by date is first
 * turned into a time, and the rate then comes from the form through InterpolatedValue.
 */
#include "kez/curves/ParametricCurve.hpp"

#include <cmath>
#include <memory>

#include "kez/core/Error.hpp"

namespace kez {

ParametricCurve::ParametricCurve(const Date& referenceDate, const std::vector<Date>& maturityDates,
                                 const std::vector<double>& zeroRates, int model, const kez::DayCounter& dayCounter,
                                 double shortRate)
    : GenericCurve(referenceDate, 1, 2), YieldCurve(referenceDate, 1, 2), m_fitReferenceDate(referenceDate) {
    m_dayCounter = dayCounter;
    if (maturityDates.size() < 4) KEZ_FAIL("node size <4!");
    if (maturityDates.size() != zeroRates.size()) KEZ_FAIL("maturity dates not same size with rates!");
    std::vector<double> times;
    for (const Date& d : maturityDates) {
        const double t = dayCounter.YearFraction(referenceDate, d);
        // Only the first time is tested against zero, because the order test below keeps later
        // ones from falling under it. Equal times pass both tests.
        if (times.empty() && t < 0.0) KEZ_FAIL("maturity dates need later than reference dates!");
        if (!times.empty() && t < times.back()) KEZ_FAIL("maturity dates need to be in sequence!");
        times.push_back(t);
    }
    const bool noShortRate = shortRate == -99.0;
    const double rLow = noShortRate ? 0.001 : shortRate;
    // A given short rate becomes a box 1e-8 wide, not a point, because the fit refuses limits
    // whose maximum is not above the minimum: 0.03 gives 0.03 to 0.03000001. Only the two
    // short-rate models below use these limits.
    const double rHigh = noShortRate ? 0.15 : shortRate + 1e-8;
    std::unique_ptr<ParametricForm> form;
    switch (model) {
    case NelsonSiegelModel:
        form.reset(new NelsonSiegel());
        // Empty limits let the form search its own default range for lambda.
        form->SolveParameters(times, zeroRates, {}, {});
        break;
    case NelsonSiegelSvenssonModel:
        form.reset(new NelsonSiegelSvensson());
        form->SolveParameters(times, zeroRates, {0, -10, -10, -10, 0.5, 0.5}, {10, 10, 10, 10, 10, 10});
        break;
    case CoxIngersollRossModel:
        form.reset(new CoxIngersollRoss());
        form->SolveParameters(times, zeroRates, {rLow, -10, -10, -10, 0}, {rHigh, 10, 10, 10, 20});
        break;
    case VasicekModel:
        form.reset(new Vasicek());
        form->SolveParameters(times, zeroRates, {rLow, -10, -10, 0}, {rHigh, 10, 10, 2});
        break;
    default: KEZ_FAIL("unknown ParametricCurveModel type!");
    }
    m_form.reset(form->Clone());
    m_parametricForm = m_form;
    m_isParametricCurve = true;
}

// The copy shares the fitted form with the source, so parameters set through one curve's m_form
// show in the other.
ParametricCurve::ParametricCurve(const ParametricCurve& other)
    : ObjectInterface(other), GenericCurve(other), YieldCurve(other), m_form(other.m_form),
      m_fitReferenceDate(other.m_fitReferenceDate) {}

ParametricCurve::~ParametricCurve() = default;

const std::type_info& ParametricCurve::GetTypeInfo() const { return typeid(*this); }

ReportTable ParametricCurve::Report() const {
    ReportTable table;
    const ReportTable form = m_form ? m_form->Report() : ReportTable();
    for (const char* label : {"1-Parameters", "2-Sum Sq Error"}) {
        const auto it = form.find(label);
        table[label] = it == form.end() ? std::vector<Any>() : it->second;
    }
    return table;
}

boost::shared_ptr<YieldCurve> ParametricCurve::Clone() const {
    return boost::shared_ptr<YieldCurve>(new ParametricCurve(*this));
}

double ParametricCurve::DiscountFactor(double t) const { return std::exp(-InterpolatedValue(t) * t); }

double ParametricCurve::DiscountFactor(const Date& date, const kez::DayCounter& dayCounter) const {
    // A negative convention means no day count was given, so the one used in the fit applies.
    const kez::DayCounter& dc = dayCounter.convention() < 0 ? m_dayCounter : dayCounter;
    return DiscountFactor(dc.YearFraction(m_fitReferenceDate, date));
}

double ParametricCurve::InterpolatedValue(double t) const { return m_form->Rate(t); }

} // namespace kez
