/*
 * Builds a yield curve from dated or tenor pillars, or from a base curve and FX forward points,
 * and answers discount factors and zero, par and forward rates from it. The pillar constructors
 * check their input, settle the stored variable, then fill dates, times and values together and
 * refresh the interpolation. A dated query becomes a time by the curve's own day counter, goes
 * through DiscountFactor(t) and InterpolatedValue(t), and may be kept per day under a key that
 * describes the curve's state. Bumps work on copies or rebuilt curves, so the queried curve keeps
 * its rates.
 */
#include "kez/curves/YieldCurve.hpp"
#include "kez/curves/ShockedYieldCurve.hpp"
#include "kez/curves/YieldCurveRuns.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/ParametricForm.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

namespace {

// Times are year fractions, where one day is about 0.0027, so this tolerance merges rounding noise
// and not two neighbouring days.
constexpr double kTimeTolerance = 1e-10;

bool isZeroTime(double t) { return std::fabs(t) <= kTimeTolerance; }

// Input rates are either continuous or simple. Once and NoFrequency are treated alike afterwards,
// because loadZeroRates is told just whether the rates are continuous.
void checkCompounding(Frequency compounding) {
    if (compounding != Once && compounding != NoFrequency && compounding != Continuous)
        KEZ_FAIL("Compounding frequency can only be one of Once, NoFrequency or Continuous");
}

// A curve filled member by member may hold fewer dates than values: such a pillar is named by
// its place.
std::string pillarText(const std::vector<Date>& dates, std::size_t i) {
    return i < dates.size() ? dates[i].ToISOString() : "pillar " + std::to_string(i + 1);
}

// Log-linear interpolation reads the logarithm of each pillar value: a zero or negative rate
// would turn every answer read from it into NaN.
void requireLogLinearValues(int method, int variable, const std::vector<Date>& dates,
                            const std::vector<double>& values) {
    // Discount factors are exempt because they are tested for positivity elsewhere. A NaN value is
    // let through on purpose by the isnan test, while a rate of exactly 0 is refused since its
    // logarithm is infinite.
    if (method != 4 || variable == 2) return;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!(values[i] > 0.0) && !std::isnan(values[i]))
            KEZ_FAIL("YieldCurve: log-linear interpolation needs positive rates; the rate at ", pillarText(dates, i),
                     " is ", values[i]);
}

// A discount factor the caller gave: a bad argument (ValueError in Python), NaN included.
void requireGivenDiscountFactor(const std::vector<Date>& dates, std::size_t i, double discountFactor) {
    if (!(discountFactor > 0.0))
        throw std::invalid_argument(detail::concat("YieldCurve: discountFactors: the discount factor at ",
                                                   pillarText(dates, i), " is ", discountFactor,
                                                   "; discount factors must be positive"));
}

// Meant for factors already stored in a curve, so it fails through KEZ_FAIL and not as a bad
// argument. NaN compares false and passes.
void requirePositiveDiscountFactor(const std::vector<Date>& dates, std::size_t i, double discountFactor) {
    if (discountFactor <= 0.0)
        KEZ_FAIL("YieldCurve: the discount factor at ", pillarText(dates, i), " is ", discountFactor,
                 "; discount factors must be positive");
}

// A zero rate that discounts by no positive factor: a simple rate at or below -1 / t, or an
// annually compounded one at or below -100 %.
void requireRateWithAFactor(bool annual, double rate, double t, const std::vector<Date>& dates, std::size_t i) {
    // For a simple rate over t = 2, a rate of -0.5 gives 1 + (-0.5)(2) = 0 and is refused, while
    // -0.4 gives 0.2, a factor of 5, and is accepted. At time zero a simple rate discounts by 1
    // whatever its size, so it is not tested. The annual test does not depend on t.
    if (annual ? 1.0 + rate <= 0.0 : !isZeroTime(t) && 1.0 + rate * t <= 0.0)
        KEZ_FAIL("YieldCurve: the zero rate ", rate, " to ", pillarText(dates, i), " gives no positive discount factor");
}

// The interpolation assumes increasing times; out-of-order or repeated pillars would give
// answers that look plausible and are wrong, so they are refused up front.
void requireIncreasingPillars(const std::vector<Date>& dates) {
    // Equal dates are refused as well as falling ones, since a segment of zero length would divide
    // by zero in the interpolation. An empty list or a single date passes.
    for (std::size_t i = 1; i < dates.size(); ++i)
        if (!(dates[i - 1] < dates[i]))
            KEZ_FAIL("YieldCurve: pillar date ", dates[i].ToISOString(), " is not after the pillar before it (",
                     dates[i - 1].ToISOString(), "); pillar dates must be strictly increasing.");
}

const std::vector<Period>& standardGrid() {
    // Built on the first call and shared afterwards; callers that want to change the list must
    // copy it, as StandardPillarTenors does.
    static const std::vector<Period> grid = [] {
        std::vector<Period> g;
        for (const char* text : {"ON", "1W", "2W", "1M", "2M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y", "4Y", "5Y",
                                 "7Y", "10Y", "15Y", "20Y", "30Y"})
            g.emplace_back(text);
        return g;
    }();
    return grid;
}

// Keys compare doubles by their bits, so a NaN equals itself and can be found again, while 0.0 and
// -0.0 count as different states. The memcpy reads the bits without breaking the aliasing rules.
std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

YieldCurve::YieldCurve() = default;

YieldCurve::YieldCurve(const YieldCurve& other)
    : GenericCurve(other), m_isParametricCurve(other.m_isParametricCurve), m_parametricForm(other.m_parametricForm),
      m_ZeroRateSpread(other.m_ZeroRateSpread), m_bIsBOD(other.m_bIsBOD), m_isImpliedCurve(other.m_isImpliedCurve),
      m_isCCY2(other.m_isCCY2), m_impliedBaseCurve(other.m_impliedBaseCurve),
      m_impliedFxPointsCurve(other.m_impliedFxPointsCurve), m_rateMove(other.m_rateMove),
      m_dayFactors(other.m_dayFactors) {
    // The self pointer has to name this copy. One carried over from the source would send
    // instruments priced on the copy to the original, and would dangle once that is destroyed.
    setSelf();
}

// Leaves the curve without pillars. With the calendar pointer empty, MaturityDates, GetPillars and
// BumpPillars each create a default calendar when they first need one.
YieldCurve::YieldCurve(const Date& referenceDate, int interpolatedVariable, int interpolationMethod)
    : GenericCurve(referenceDate, interpolatedVariable, interpolationMethod) {
    setSelf();
    m_calendar.reset();
}

YieldCurve::YieldCurve(const Date& referenceDate, const std::vector<Date>& dates, const std::vector<double>& zeroRates,
                       Frequency compounding, int interpolatedVariable, int interpolationMethod)
    : GenericCurve(referenceDate, interpolatedVariable, interpolationMethod) {
    // The size and emptiness checks come before loadZeroRates, which reads dates.front() and pairs
    // the two lists by index without checking them itself.
    if (dates.size() != zeroRates.size()) KEZ_FAIL("Must enter the same number of dates and zero rates.");
    if (dates.empty())
        KEZ_FAIL("YieldCurve: dates and zeroRates must not be empty (cannot use dates.front() on empty vector).");
    checkCompounding(compounding);
    requireIncreasingPillars(dates);
    m_ZeroRateSpread = 0.0;
    // Must run before the rates are loaded: interpolation method 7 switches the stored variable to
    // discount factors, and loadZeroRates converts the rates into whatever variable is set by
    // then.
    SetSpreadInterpolation();
    loadZeroRates(dates, zeroRates, compounding == Continuous);
}

YieldCurve::YieldCurve(const Date& referenceDate, const std::vector<Date>& dates,
                       const std::vector<double>& discountFactors, int interpolatedVariable, int interpolationMethod)
    : GenericCurve(referenceDate, interpolatedVariable, interpolationMethod) {
    if (dates.size() != discountFactors.size()) KEZ_FAIL("Must enter the same number of dates and discount factors.");
    if (dates.empty()) KEZ_FAIL("YieldCurve: dates and discountFactors must not be empty.");
    const bool firstIsOne = std::fabs(discountFactors.front() - 1.0) <= 1e-10;
    // A first pillar after the reference date is fine, since a factor of 1.0 is put in front of it
    // below. A first pillar on the reference date must already carry 1.0, within 1e-10, and one
    // before the reference date is refused.
    if (dates.front() <= referenceDate && !(firstIsOne && dates.front() == referenceDate))
        KEZ_FAIL("First discount factor must equal 1.0.");
    requireIncreasingPillars(dates);
    for (std::size_t i = 0; i < dates.size(); ++i) requireGivenDiscountFactor(dates, i, discountFactors[i]);
    m_ZeroRateSpread = 0.0;
    SetSpreadInterpolation();
    std::vector<Date> d = dates;
    std::vector<double> df = discountFactors;
    // The curve starts at time zero with factor 1, so that times before the first given pillar are
    // interpolated and not extrapolated.
    if (referenceDate < d.front()) {
        d.insert(d.begin(), referenceDate);
        df.insert(df.begin(), 1.0);
    }
    // Read after SetSpreadInterpolation, which may have changed it. That method also accepts
    // variables such as 5 or 20, for which this constructor has no conversion, hence the narrower
    // range here.
    const int variable = m_interpolatedVariable;
    if (variable < -1 || variable > 2) throw "Wrong interpolated variable";
    m_dates = d;
    m_times.resize(d.size());
    m_variables.resize(d.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
        double t = m_dayCounter.YearFraction(m_referenceDate, d[i]);
        double D = df[i];
        m_times[i] = t;
        if (variable == 2) {
            m_variables[i] = D;
            continue;
        }
        // At time zero the formulas below would divide by zero, so the reference pillar borrows
        // the factor and time of the next one. A curve with just the reference pillar has nothing
        // to borrow and is refused, unless it stores factors.
        bool fromNext = false;
        if (isZeroTime(t)) {
            // The rate at the reference date is the rate to the next pillar.
            if (d.size() < 2) throw std::out_of_range("vector");
            D = df[1];
            t = m_dayCounter.YearFraction(m_referenceDate, d[1]);
            fromNext = true;
        }
        // A factor of 0.95 at t = 2 becomes about 2.598 % annually compounded, (1/0.95)^(1/2) - 1,
        // or 2.632 % simple, (1/0.95 - 1)/2, or 2.565 % continuous, -ln(0.95)/2.
        switch (variable) {
        case -1: m_variables[i] = std::pow(1.0 / D, 1.0 / t) - 1.0; break;
        case 0: m_variables[i] = (1.0 / D - 1.0) / t; break;
        default:
            m_variables[i] =
                fromNext ? -std::log(D) * 365.0 / static_cast<double>(d[1] - m_referenceDate) : -std::log(D) / t;
            break;
        }
    }
    // Positive factors do not guarantee positive rates: a factor of 1.0 gives a rate of 0 and one
    // above 1.0 a negative rate. The check therefore runs on the derived values.
    requireLogLinearValues(m_interpolationMethod, variable, m_dates, m_variables);
    RefreshInterpolation();
}

YieldCurve::YieldCurve(const Date& referenceDate, const std::vector<Period>& tenors,
                       const std::vector<double>& zeroRates, Frequency compounding, int interpolatedVariable,
                       int interpolationMethod, const Calendar& calendar, const DayCounter& dayCounter,
                       const Date& valueDate)
    : GenericCurve(referenceDate, interpolatedVariable, interpolationMethod) {
    if (tenors.size() != zeroRates.size()) KEZ_FAIL("Must enter the same number of dates and zero rates.");
    checkCompounding(compounding);
    m_pillarTenors = tenors;
    // The calendar and day counter are set before any date is computed, because MaturityDates
    // rolls with the first and loadZeroRates counts times with the second. A null value date is
    // replaced by the one the calendar gives for the reference date.
    m_calendar.reset(new Calendar(calendar));
    m_dayCounter = dayCounter;
    m_auxFlag = 0;
    m_valueDate = valueDate.IsNull() ? m_calendar->ValueDate(referenceDate, true) : valueDate;
    std::vector<Date> dates = MaturityDates(tenors);
    if (dates.empty() || zeroRates.empty())
        KEZ_FAIL("YieldCurve: MaturityDates(tenors) produced no pillars; check tenors/zeroRates.");
    // Distinct tenors can roll onto the same business day, so the check is made on the resulting
    // dates and not on the tenors.
    requireIncreasingPillars(dates);
    m_ZeroRateSpread = 0.0;
    SetSpreadInterpolation();
    loadZeroRates(dates, zeroRates, compounding == Continuous);
}

// Shares both input curves, so later changes to either show in the implied rates; the pillar dates
// are copied once. No times or values are stored, because InterpolatedValue computes each answer
// from the two curves.
YieldCurve::YieldCurve(const boost::shared_ptr<FXForwardPointsCurve>& fxPoints,
                       const boost::shared_ptr<YieldCurve>& source, bool isCCY2, const Calendar& calendar) {
    m_bIsBOD = false;
    m_isImpliedCurve = true;
    m_isCCY2 = isCCY2;
    m_ZeroRateSpread = 0.0;
    if (!fxPoints || !source) KEZ_FAIL("FXForwardPointsCurve and YieldCurve shared_ptr must be non-null");
    m_referenceDate = source->m_referenceDate;
    m_dates = source->m_dates;
    // The source curve reads the implied curve's times, so both count them alike.
    m_dayCounter = source->m_dayCounter;
    // InterpolatedValue returns a continuous zero rate for an implied curve, and variable 1 makes
    // DiscountFactor turn it back with exp(-c t). Another variable would apply the wrong
    // compounding.
    m_interpolatedVariable = 1;
    m_interpolationMethod = 2;
    const Date& pointsDate = fxPoints->m_referenceDate;
    // A gap of one day between the two reference dates is tolerated, and a points curve without a
    // reference date is not compared at all.
    if (!pointsDate.IsNull() && std::abs(pointsDate - source->m_referenceDate) > 1)
        throw std::invalid_argument("two curves' reference date not same! yieldCurve=" +
                                    source->m_referenceDate.ToString("-") +
                                    " fxForwardPointsCurve=" + pointsDate.ToString("-"));
    m_impliedFxPointsCurve = fxPoints;
    m_impliedBaseCurve = source;
    m_calendar.reset(new Calendar(calendar));
}

YieldCurve::YieldCurve(const FXForwardPointsCurve& fxPoints, const YieldCurve& source, bool isCCY2,
                       const Calendar& calendar) {
    m_bIsBOD = false;
    m_isImpliedCurve = true;
    m_isCCY2 = isCCY2;
    m_ZeroRateSpread = 0.0;
    // Stricter than the constructor taking pointers: the reference dates must be equal. The
    // arguments are references that may not outlive this curve, so clones are held in their place.
    if (fxPoints.m_referenceDate != source.m_referenceDate) KEZ_FAIL("two curves' reference date not same!");
    m_referenceDate = source.m_referenceDate;
    m_dates = source.m_dates;
    m_dayCounter = source.m_dayCounter;
    m_interpolatedVariable = 1;
    m_interpolationMethod = 2;
    m_impliedFxPointsCurve = fxPoints.Clone();
    // The virtual clone keeps a derived source curve's own rates.
    m_impliedBaseCurve = source.Clone();
    m_calendar.reset(new Calendar(calendar));
}

YieldCurve::~YieldCurve() = default;

// A pointer that owns nothing (an alias of the empty pointer): no count is made for it, so that a
// copy of a curve allocates nothing for its pointer to itself.
void YieldCurve::setSelf() { m_selfPtr = boost::shared_ptr<YieldCurve>(boost::shared_ptr<YieldCurve>(), this); }

// Expects non-empty lists of equal length, with dates already in increasing order. The arguments
// are taken by value because a reference pillar may be inserted. Results are collected in locals
// and moved into the members at the end, so a refused rate leaves the old pillars in place.
void YieldCurve::loadZeroRates(std::vector<Date> dates, std::vector<double> rates, bool continuous) {
    // The pillar added at the reference date repeats the first rate, which keeps the curve flat up
    // to the first given pillar. It also means that bumping the first rate moves this pillar with
    // it.
    if (m_referenceDate < dates.front()) {
        dates.insert(dates.begin(), m_referenceDate);
        rates.insert(rates.begin(), rates.front());
    }
    const int variable = m_interpolatedVariable;
    if (variable < -1 || variable > 2) KEZ_FAIL("Wrong interpolated variable");
    std::vector<double> times(dates.size()), values(dates.size());
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const double t = m_dayCounter.YearFraction(m_referenceDate, dates[i]);
        const double r = rates[i];
        const bool zero = isZeroTime(t);
        times[i] = t;
        // Annually compounded rates take a rate that is not continuous as their own.
        if (!continuous) requireRateWithAFactor(variable == -1, r, t, dates, i);
        if (variable == -1) {
            // Annually compounded: a continuous rate r discounts by exp(-r t) = (1 + v)^(-t).
            values[i] = continuous ? std::exp(r) - 1.0 : r;
        } else if (variable == 0) {
            // A continuous 5 % at t = 2 is stored as (exp(0.1) - 1)/2, about 5.259 % simple. At
            // time zero the quotient has no value, but its limit is r itself, which is used
            // instead.
            values[i] = continuous ? (zero ? r : (std::exp(r * t) - 1.0) / t) : r;
        } else if (variable == 1) {
            // A simple 5 % at t = 2 is stored as ln(1.1)/2, about 4.766 % continuous, so that both
            // discount by 1/1.1.
            values[i] = continuous ? r : (zero ? r : std::log(1.0 + r * t) / t);
        } else {
            values[i] = zero ? 1.0 : (continuous ? std::exp(-r * t) : 1.0 / (1.0 + r * t));
        }
    }
    requireLogLinearValues(m_interpolationMethod, variable, dates, values);
    m_dates = std::move(dates);
    m_times = std::move(times);
    m_variables = std::move(values);
    RefreshInterpolation();
}

// For pillars that did not come through a checking constructor. Dates and times are tested
// separately, because a day counter can give different dates the same time: 30E/360 counts the
// 30th and the 31st of a month alike.
void YieldCurve::CheckPillars() const {
    requireIncreasingPillars(m_dates);
    for (std::size_t i = 1; i < m_times.size(); ++i)
        if (!(m_times[i - 1] < m_times[i]))
            KEZ_FAIL("YieldCurve: pillar time ", m_times[i], " is not after the pillar before it (", m_times[i - 1],
                     "); pillar times must be strictly increasing.");
    const int variable = m_interpolatedVariable;
    // Continuous rates need no factor test, since exp(-r t) is positive for every finite rate. A
    // simple or annual rate without a matching time is skipped.
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        if (variable == 2) requirePositiveDiscountFactor(m_dates, i, m_variables[i]);
        else if ((variable == -1 || variable == 0) && i < m_times.size())
            requireRateWithAFactor(variable == -1, m_variables[i], m_times[i], m_dates, i);
    }
    requireLogLinearValues(m_interpolationMethod, variable, m_dates, m_variables);
}

// Sets the interpolation's method and extrapolation from the curve's variable. Variables kept as
// rates get extrapolation 1. Discount factors get 2, the setting InterpolatedDiscountFactor looks
// for before it extends the end segment's forward rate beyond the pillars.
void YieldCurve::SetSpreadInterpolation() {
    if (m_interpolationMethod == 5) throw "Lagrange polynomials is not available";
    if (m_interpolationMethod == 7) m_interpolatedVariable = 2;
    switch (m_interpolatedVariable) {
    case -1:
    case 0:
    case 1:
    case 21:
        m_interpolation.m_method = static_cast<InterpolationMethod>(m_interpolationMethod);
        m_interpolation.m_extrapolation = static_cast<ExtrapolationMethod>(1);
        break;
    case 2:
    case 5:
    case 7:
    case 20:
        m_interpolation.m_method = static_cast<InterpolationMethod>(m_interpolationMethod);
        m_interpolation.m_extrapolation = static_cast<ExtrapolationMethod>(2);
        break;
    default: throw "Wrong spread interpolation method";
    }
}

// Returns one date per tenor in the order given, neither sorted nor checked for repeats; the tenor
// constructor does that check. It creates the calendar when there is none, so it cannot be const.
std::vector<Date> YieldCurve::MaturityDates(const std::vector<Period>& tenors) {
    if (!m_calendar) m_calendar.reset(new Calendar());
    std::vector<Date> dates;
    dates.reserve(tenors.size());
    for (const Period& tenor : tenors)
        dates.push_back(m_calendar->ValueDate(m_referenceDate, tenor, "", true));
    return dates;
}

const std::type_info& YieldCurve::GetTypeInfo() const { return typeid(*this); }

// Copies just the YieldCurve part. A derived class has to override this to keep its own type and
// rates in the clone.
boost::shared_ptr<YieldCurve> YieldCurve::Clone() const { return boost::shared_ptr<YieldCurve>(new YieldCurve(*this)); }

boost::shared_ptr<YieldCurve> YieldCurve::CloneAsYieldCurve() const { return Clone(); }

double YieldCurve::InterpolatedValue(double t) const {
    // NaN fails every comparison below and would read as a time before the first pillar.
    if (std::isnan(t)) return t;
    if (m_isParametricCurve && m_parametricForm) return m_parametricForm->Rate(t);
    if (m_rateMove) {
        // The simple rate of the moved factor; no time passed: the rate of the first day.
        if (!(t > 0.0)) t = 1.0 / 360.0;
        return ShockedYieldCurve::SimpleRate(m_rateMove->Factor(t), t);
    }
    if (m_isImpliedCurve && m_impliedBaseCurve && m_impliedFxPointsCurve) {
        // The rate below divides by t, so times up to the reference date answer 0. DiscountFactor
        // does not get here for them, as it returns 1 first.
        if (t <= 0.0) return 0.0;
        // Covered interest parity on discount factors, F / S = DF_base / DF_term, returned as the
        // continuous zero rate the curve's variable stands for.
        const double forwardOverSpot = m_impliedFxPointsCurve->ForwardOverSpot(t);
        const double source = m_impliedBaseCurve->DiscountFactor(t);
        // With a source factor of 0.96 at t = 1 and F/S of 1.02, the product is 0.9792, a rate of
        // about 2.10 %. With m_isCCY2 set the quotient is 0.9412, a rate of about 6.06 %.
        const double implied = m_isCCY2 ? source / forwardOverSpot : source * forwardOverSpot;
        return -std::log(implied) / t;
    }
    if (t > 0.0) {
        // The spread is added in the compounding of the stored rate for variables -1, 0 and 1. For
        // factors it is added to the continuous rate taken from the factor, so what DiscountFactor
        // receives for variable 2 is a rate and not a factor.
        switch (m_interpolatedVariable) {
        case -1:
        case 0:
        case 1: return m_interpolation.Interpolate(t) + m_ZeroRateSpread;
        case 2: {
            // A spline or straight line through the factors may dip to zero or below between
            // pillars; no rate stands for such a factor.
            const double D = InterpolatedDiscountFactor(t);
            if (D <= 0.0) KEZ_FAIL("YieldCurve: the interpolated discount factor at time ", t, " is ", D);
            return -std::log(D) / t + m_ZeroRateSpread;
        }
        default: throw "Wrong interpolated variable";
        }
    }
    // At or before the reference date the curve answers with the value at its first positive
    // pillar time. The recursion goes one level deep, because the time passed on is positive.
    // Without such a pillar the answer is 0.
    for (double ti : m_times)
        if (ti > 0.0) return InterpolatedValue(ti);
    return 0.0;
}

double YieldCurve::InterpolatedDiscountFactor(double t) const {
    const CurveInterpolation& ip = m_interpolation;
    const std::size_t n = ip.X.size();
    // A straight line in the factor itself crosses zero soon after the last pillar of a steep
    // curve; beyond the pillars the factor keeps the forward rate of the end segment instead.
    bool ffq = static_cast<int>(ip.m_method) == 7;
    // Single ranges of the curve may have their own method, so method 7 on one of them is enough
    // to leave extrapolation to the interpolation object.
    for (const auto& range : ip.m_interpolationMethods) ffq = ffq || static_cast<int>(range.second) == 7;
    if (n >= 2 && n == ip.Y.size() && isZeroTime(ip.X[0]) && t > ip.X[0] && t < ip.X[1]) {
        // Linear-xy runs a straight line through t D, and the reference pillar's t D is 0 whatever
        // its factor: D would sit at the first pillar's value from the first day. On that segment
        // the zero rate stays at the first pillar's, as linear-xy keeps it on a curve of rates.
        auto range = ip.m_interpolationMethods.upper_bound(t);
        // upper_bound finds the first range that starts after t, so the entry before it is the one
        // covering t. Ahead of the first range the curve's main method applies.
        const int method =
            range == ip.m_interpolationMethods.begin() ? static_cast<int>(ip.m_method) : static_cast<int>((--range)->second);
        if (method == 3) {
            const double D0 = ip.Y[0], D1 = ip.Y[1];
            if (D0 <= 0.0 || D1 <= 0.0)
                KEZ_FAIL("YieldCurve: no flat forward rate joins the discount factors ", D0, " and ", D1);
            // From factor 1 at t = 0 to 0.98 at t = 0.5, the factor at 0.25 is 0.98^0.5, about
            // 0.98995. A straight line through t D would give 0.245/0.25 = 0.98 there.
            return D0 * std::pow(D1 / D0, (t - ip.X[0]) / (ip.X[1] - ip.X[0]));
        }
    }
    if (n < 2 || n != ip.Y.size() || static_cast<int>(ip.m_extrapolation) != 2 || ffq ||
        !(t < ip.X[0] || t > ip.X[n - 1]))
        return ip.Interpolate(t);
    // Times before the first node use the first segment and times after the last node the final
    // one; n >= 2 was established above, so both segments exist.
    const std::size_t i = t < ip.X[0] ? 0 : n - 2;
    const double t0 = ip.X[i], t1 = ip.X[i + 1];
    const double l0 = std::log(ip.Y[i]), l1 = std::log(ip.Y[i + 1]);
    const double end = t < t0 ? l0 : l1;
    const double te = t < t0 ? t0 : t1;
    // With factors 0.70 at t = 9 and 0.67 at t = 10, the factor at 12 is 0.67 (0.67/0.70)^2, about
    // 0.6138. It stays positive however far t goes, whereas a straight line would reach zero near
    // t = 32.3.
    return std::exp(end + (l1 - l0) / (t1 - t0) * (t - te));
}

// Names the class whose dated answers may be kept; null means none are. A derived class that
// merely inherits this returns YieldCurve's type, which differs from its own, so cachedFactor
// declines. To use the cache it must override this method, as SwapCurve does.
const std::type_info* YieldCurve::dayFactorType() const {
    return answersFromPillars() ? &typeid(YieldCurve) : nullptr;
}

// Holds the state that a dated answer from the pillars depends on. A change to the nodes shows in
// their version stamps and the other inputs are stored directly, so no setter has to clear the
// cache. A new member that affects DiscountFactor must be added here, or factors of an earlier
// state would be returned.
detail::DayFactorCache::Key YieldCurve::dayFactorKey(const std::type_info* type) const {
    const CurveInterpolation& ip = m_interpolation;
    return detail::DayFactorCache::Key{ip.X.version(),
                                       ip.Y.version(),
                                       bitsOf(m_ZeroRateSpread),
                                       bitsOf(ip.m_leftDer),
                                       bitsOf(ip.m_rightDer),
                                       bitsOf(ip.m_shortRate),
                                       m_referenceDate.SerialNumber(),
                                       static_cast<std::int32_t>(m_dayCounter.convention()),
                                       m_interpolatedVariable,
                                       static_cast<std::int32_t>(ip.m_method),
                                       static_cast<std::int32_t>(ip.m_extrapolation),
                                       type};
}

// Answers as DiscountFactor(m_dayCounter.YearFraction(m_referenceDate, date)) does, bit for bit:
// a missing day is computed that way and kept.
bool YieldCurve::cachedFactor(const Date& date, double& discountFactor, double& time) const {
    // False means the caller must compute the factor itself and ignore both outputs. Each path
    // that returns true reports its time through noteReach, because an answer taken from the cache
    // does not pass through InterpolatedValue, where a read could otherwise be observed.
    const std::int32_t serial = date.SerialNumber();
    if (m_dayFactors.suspended() || serial < Date::MinSerial || serial > Date::MaxSerial) return false;
    const std::type_info* type = dayFactorType();
    if (type == nullptr || type != &typeid(*this)) return false;
    // While a window is open the current state is used without comparing keys. Days whose time
    // lies outside the window are served from it or added to it. Days inside are computed afresh
    // and not stored, since the curve may have moved there and the kept factors would be stale.
    if (m_dayFactors.windowOpen()) {
        const detail::DayFactorCache::State* kept = m_dayFactors.current();
        if (kept == nullptr) return false;
        if (m_dayFactors.lookup(*kept, serial, discountFactor, time) && m_dayFactors.outsideWindow(time)) {
            m_dayFactors.noteReach(time);
            return true;
        }
        time = m_dayCounter.YearFraction(m_referenceDate, date);
        discountFactor = DiscountFactor(time);
        if (m_dayFactors.outsideWindow(time)) m_dayFactors.store(*kept, serial, discountFactor, time);
        m_dayFactors.noteReach(time);
        return true;
    }
    const detail::DayFactorCache::Key key = dayFactorKey(type);
    const detail::DayFactorCache::State* state = m_dayFactors.find(key);
    // Looks for an existing state first and asks for a new one if there is none. The cache may
    // decline, in which case the caller goes on uncached.
    if (state == nullptr) {
        state = m_dayFactors.stateFor(key);
        if (state == nullptr) return false;
    }
    if (m_dayFactors.lookup(*state, serial, discountFactor, time)) {
        m_dayFactors.noteReach(time);
        return true;
    }
    time = m_dayCounter.YearFraction(m_referenceDate, date);
    discountFactor = DiscountFactor(time);
    m_dayFactors.store(*state, serial, discountFactor, time);
    m_dayFactors.noteReach(time);
    return true;
}

namespace {

// Whether DiscountFactor(t) of the curve is the linear interpolation of continuous zero rates on
// its pillars (plus the zero-rate spread) that walkPlainFactors repeats.
bool plainReadsByWalk(const YieldCurve& c) {
    // Each condition rules out a route on which DiscountFactor would do something other than
    // exp(-(r + spread) t) with linearly interpolated r. A new route in DiscountFactor or
    // InterpolatedValue needs a condition here, or batch and single answers would differ.
    const CurveInterpolation& ip = c.m_interpolation;
    const std::size_t nodes = ip.X.size();
    return typeid(c) == typeid(YieldCurve) && !c.m_isParametricCurve && !c.m_isImpliedCurve && !c.m_rateMove &&
           ip.m_interpolationMethods.empty() && static_cast<int>(ip.m_extrapolation) <= 2 &&
           c.m_interpolatedVariable == 1 && static_cast<int>(ip.m_method) == 2 && nodes >= 2 && nodes == ip.Y.size();
}

// The interpolation's own arithmetic on the segment that holds each time, found by walking the
// nodes (the times of a run mostly rise) instead of searching them for every time; times at or
// beyond the ends are asked of the curve.
template <typename TimeAt>
void walkPlainFactors(const YieldCurve& c, std::size_t count, const TimeAt& timeAt, double* factors) {
    const CurveInterpolation& ip = c.m_interpolation;
    const std::size_t nodes = ip.X.size();
    const double* xs = ip.X.data();
    const double* ys = ip.Y.data();
    std::size_t k = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = timeAt(i);
        // The strict bounds keep the walk below inside the nodes: as t is less than the last node,
        // the loop stops before k + 1 runs past the end. NaN fails the test and is passed to the
        // curve.
        if (!(t > 0.0 && t > xs[0] && t < xs[nodes - 1])) {
            factors[i] = c.DiscountFactor(t);
            continue;
        }
        // Starts again from the first node when a time falls behind the current segment, so
        // unsorted times still give right answers and merely cost more steps.
        if (xs[k] > t) k = 0;
        while (xs[k + 1] <= t) ++k;
        // Between rates of 2 % at t = 1 and 3 % at t = 2, the time 1.5 reads 2.5 % and, without a
        // spread, gives exp(-0.0375), about 0.9632. The order of operations matters for matching
        // the interpolation to the last bit.
        const double r = ys[k] + (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]) * (t - xs[k]) + c.m_ZeroRateSpread;
        factors[i] = std::exp(-r * t);
    }
}

} // namespace

bool plainDiscountFactorsAtTimes(const YieldCurve& curve, const double* times, std::size_t count, double* factors) {
    // On false nothing has been written to factors, and the caller has to obtain them another way.
    if (!plainReadsByWalk(curve)) return false;
    walkPlainFactors(
        curve, count, [times](std::size_t i) { return times[i]; }, factors);
    return true;
}

void YieldCurve::DiscountFactors(const Date* dates, std::size_t count, double* factors) const {
    // Only this class's own DiscountFactor(date) is repeated here; a derived class answers through
    // its own, date by date.
    const detail::DayFactorCache::State* state = nullptr;
    if (typeid(*this) == typeid(YieldCurve) && !m_dayFactors.suspended() && !m_dayFactors.windowOpen() &&
        dayFactorType() == &typeid(*this)) {
        // The key is built once for the whole batch and not once per date, which holds because the
        // loop leaves the curve's state unchanged.
        const detail::DayFactorCache::Key key = dayFactorKey(&typeid(*this));
        state = m_dayFactors.find(key);
        if (state == nullptr) state = m_dayFactors.stateFor(key);
    }
    // A plain curve read without its day cache (a bumped copy read once): each date's factor as
    // DiscountFactor(date) gives it, at the date's time, walking the nodes where the curve allows.
    if (state == nullptr && m_dayFactors.suspended() && plainReadsByWalk(*this)) {
        walkPlainFactors(
            *this, count, [&](std::size_t i) { return m_dayCounter.YearFraction(m_referenceDate, dates[i]); }, factors);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t serial = dates[i].SerialNumber();
        // Without a state, or for a serial outside the range the cache covers, the date takes the
        // ordinary single-date route.
        if (state == nullptr || serial < Date::MinSerial || serial > Date::MaxSerial) {
            factors[i] = DiscountFactor(dates[i]);
            continue;
        }
        double D, t;
        if (!m_dayFactors.lookup(*state, serial, D, t)) {
            t = m_dayCounter.YearFraction(m_referenceDate, dates[i]);
            D = DiscountFactor(t);
            m_dayFactors.store(*state, serial, D, t);
        }
        m_dayFactors.noteReach(t);
        factors[i] = D;
    }
}

// Requests a state under the same key that cachedFactor builds, so factors stored for it are found
// by later dated queries. False means that no state is available, either because this class keeps
// no dated answers or because the cache gave none.
bool YieldCurve::keepDayFactorsOfThisState() {
    const std::type_info* type = dayFactorType();
    if (type == nullptr || type != &typeid(*this)) return false;
    return m_dayFactors.stateFor(dayFactorKey(type), true) != nullptr;
}

double YieldCurve::DiscountFactor(double t) const {
    // A moved curve answers before the test on t, so its own rule also decides times at or before
    // zero. Otherwise dates up to the reference date discount by exactly 1.
    if (m_rateMove) return m_rateMove->Factor(t);
    if (t <= 0.0) return 1.0;
    const double c = InterpolatedValue(t);
    switch (m_interpolatedVariable) {
    case -1:
        // A rate at or below -100% (a spline's overshoot, an extrapolated negative rate) compounds
        // to no positive factor.
        if (1.0 + c <= 0.0) KEZ_FAIL("YieldCurve: the annual zero rate ", c, " at time ", t, " gives no discount factor");
        return std::pow(1.0 + c, -t);
    case 0:
        if (1.0 + c * t <= 0.0)
            KEZ_FAIL("YieldCurve: the simple zero rate ", c, " at time ", t, " gives no positive discount factor");
        return 1.0 / (1.0 + c * t);
    // These variables share a formula because InterpolatedValue has already turned an interpolated
    // factor into a continuous rate. NaN times pass through as NaN.
    case 1:
    case 2:
    case 5: return std::exp(-c * t);
    default: throw "Wrong interpolated variable";
    }
}

// The order of the times does not matter, as the later factor is divided by the earlier one. With
// 0.97 at t = 1 and 0.94 at t = 2, both (1, 2) and (2, 1) give about 0.9691. Times that agree
// within the tolerance give exactly 1.
double YieldCurve::DiscountFactor(double t1, double t2) const {
    if (t1 == t2 || std::fabs(t1 - t2) <= kTimeTolerance) return 1.0;
    return t2 > t1 ? DiscountFactor(t2) / DiscountFactor(t1) : DiscountFactor(t1) / DiscountFactor(t2);
}

double YieldCurve::DiscountFactor(const Date& date1, const Date& date2) const {
    return DiscountFactor(m_dayCounter.YearFraction(m_referenceDate, date1),
                          m_dayCounter.YearFraction(m_referenceDate, date2));
}

double YieldCurve::DiscountFactor(const Date& date, const DayCounter& dayCounter) const {
    if (m_rateMove) return m_rateMove->Factor(date, dayCounter.convention() < 0 ? m_dayCounter : dayCounter);
    // A negative convention stands for no day counter given, and the curve's own is used. Kept
    // factors were computed at times from the curve's own counter, so they serve a query just when
    // the two counters agree.
    const DayCounter& dc = dayCounter.convention() < 0 ? m_dayCounter : dayCounter;
    double D, t;
    if (dc == m_dayCounter && (!m_dayFactors.suspended() && cachedFactor(date, D, t))) return D;
    return DiscountFactor(dc.YearFraction(m_referenceDate, date));
}

double YieldCurve::DiscountFactor(const Date& date) const {
    if (m_rateMove) return m_rateMove->Factor(date);
    double D, t;
    if ((!m_dayFactors.suspended() && cachedFactor(date, D, t))) return D;
    return DiscountFactor(m_dayCounter.YearFraction(m_referenceDate, date));
}

// Unlike the overload without a day counter, this one depends on the order: it divides date2's
// factor by date1's. With factors 0.97 and 0.94, swapping the dates turns 0.9691 into 1.0319. A
// first factor that is not positive yields 0.
double YieldCurve::DiscountFactor(const Date& date1, const Date& date2, const DayCounter& dayCounter) const {
    const double d1 = DiscountFactor(date1, dayCounter);
    const double d2 = DiscountFactor(date2, dayCounter);
    return d1 <= 0.0 ? 0.0 : d2 / d1;
}

double YieldCurve::ZeroRate(const Date& date, const DayCounter& dayCounter, bool compounded,
                            Frequency frequency) const {
    const DayCounter& dc = dayCounter.convention() < 0 ? m_dayCounter : dayCounter;
    double D, t;
    if (!(dc == m_dayCounter && (!m_dayFactors.suspended() && cachedFactor(date, D, t)))) {
        D = DiscountFactor(date, dayCounter);
        t = dc.YearFraction(m_referenceDate, date);
    }
    // No rate can be formed over zero time, so the first pillar time ahead supplies both the time
    // and the factor. They must be replaced together, since a rate from mismatched values would be
    // meaningless.
    if (t <= 0.0) {
        auto it = std::find_if(m_times.begin(), m_times.end(), [](double x) { return x > 0.0; });
        if (it == m_times.end()) return 0.0;
        t = *it;
        D = DiscountFactor(t);
    }
    if (!compounded) return (1.0 / D - 1.0) / t;
    if (frequency == Continuous) return -std::log(D) / t;
    if (frequency == Once || frequency == NoFrequency)
        KEZ_FAIL("Cannot compound zero rate with no frequency or frequency once");
    // For a factor of 0.95 at t = 2 and a frequency value of 2, the four half-year periods give
    // ((1/0.95)^(1/4) - 1) 2, about 2.581 %.
    const double f = static_cast<double>(frequency);
    return (std::pow(1.0 / D, 1.0 / (f * t)) - 1.0) * f;
}

double YieldCurve::ZeroRate(const Date& date, const DayCounter& dayCounter) const {
    return ZeroRate(date, dayCounter, true, Continuous);
}

double YieldCurve::ParRate(double t) const {
    // The annuity steps a year at a time: a time no curve can span would loop for ages (and
    // overflow the counter), so it is refused; NaN passes through.
    constexpr double kLongestParTime = 1000.0;
    if (std::isnan(t)) return t;
    if (t > kLongestParTime) KEZ_FAIL("ParRate: time ", t, " is beyond ", kLongestParTime, " years");
    // Up to one year there is a single payment at t, so the rate solves D (1 + rate t) = 1.
    if (t <= 1.0) {
        const double D = DiscountFactor(t);
        return (1.0 - D) / (D * t);
    }
    double annuity = 0.0;
    int n = 0;
    // Whole years strictly before t pay a full coupon; the last payment covers the remainder e.
    // For t = 2.5 with factors 0.97, 0.94 and 0.925, the annuity is 1.91 + 0.5 (0.925) = 2.3725
    // and the rate 0.075/2.3725, about 3.16 %. For t = 2 the loop stops at 1, which leaves e = 1
    // and a full final coupon.
    for (int k = 1; static_cast<double>(k) < t; ++k) {
        annuity += DiscountFactor(static_cast<double>(k));
        n = k;
    }
    const double e = t - n;
    const double Dt = DiscountFactor(t);
    annuity += e * Dt;
    return (1.0 - Dt) / annuity;
}

double YieldCurve::ParRate(const Date& date) const { return ParRate(m_dayCounter.YearFraction(m_referenceDate, date)); }

double YieldCurve::GetZeroRateSpread() const { return m_ZeroRateSpread; }

// Needs no refresh: the spread is added when a value is read and is part of the cache key.
// Parametric, moved and implied curves return from InterpolatedValue before it is added.
void YieldCurve::SetZeroRateSpread(double spread) { m_ZeroRateSpread = spread; }

double YieldCurve::ForwardRate(const Date& date1, const Date& date2, const DayCounter& dayCounter, bool compounded,
                               Frequency frequency) const {
    if (compounded && (frequency == Once || frequency == NoFrequency))
        KEZ_FAIL("Cannot compound a forward rate with no frequency or frequency once");
    // Method 9 reads the rate at date1 straight from the spline table. Dates enter as serial
    // numbers, so the table's nodes and its first and last times must be serials too. Up to the
    // first time the stored first value is returned.
    if (m_interpolationMethod == 9) {
        const double x = static_cast<double>(date1.SerialNumber());
        if (x <= m_first_time) return m_rate_value_at_first_time;
        const std::vector<double>& nodes = m_spline_lower_nodes;
        if (nodes.size() < 2) KEZ_FAIL("Spline table has fewer than two nodes");
        std::size_t i;
        double h;
        if (x >= m_last_time) {
            // Past the last time the distance is frozen at m_last_time, which holds the rate flat
            // from there on.
            i = nodes.size() - 2;
            h = m_last_time - nodes[i];
        } else {
            // lower_bound returns the first node at or after x, and stepping back one gives the
            // segment that x ends or lies in. A date exactly on a node is therefore read at the
            // end of the segment before it.
            const auto it = std::lower_bound(nodes.begin(), nodes.end(), x);
            i = static_cast<std::size_t>(it - nodes.begin());
            if (i == 0) KEZ_FAIL("Spline table does not start at its first node");
            --i;
            h = x - nodes[i];
        }
        if (i >= m_spline_table.size() || m_spline_table[i].size() < 6) KEZ_FAIL("Spline table row is too short");
        const std::vector<double>& row = m_spline_table[i];
        // Horner's form of row[2] + row[3] h + row[4] h^2 + row[5] h^3, with h in days from the
        // segment's lower node. The check above guarantees that the row has these six entries.
        return ((h * row[5] + row[4]) * h + row[3]) * h + row[2];
    }
    // F is the growth from date1 to date2. With factors 0.97 and 0.94 one year apart it is 1.0319,
    // which gives 3.19 % simple and 3.14 % continuous. Dates with no time between them give 0 and
    // not a division by zero.
    const double F = DiscountFactor(date1) / DiscountFactor(date2);
    const double tau = dayCounter.YearFraction(date1, date2);
    if (tau == 0.0) return 0.0;
    if (!compounded) return (F - 1.0) / tau;
    if (frequency == Continuous) return std::log(F) / tau;
    const double f = static_cast<double>(frequency);
    return (std::pow(F, 1.0 / (f * tau)) - 1.0) * f;
}

std::vector<double> YieldCurve::PillarDiscountFactors() const {
    std::vector<double> out;
    out.reserve(m_dates.size());
    for (const Date& d : m_dates)
        out.push_back(DiscountFactor(d));
    return out;
}

std::vector<double> YieldCurve::PillarZeroRates(bool skipReferencePillar) const {
    std::vector<double> out;
    if (m_dates.empty()) return out;
    // The first pillar is dropped just when it lies on the reference date, so a curve that starts
    // later loses nothing. The rates returned are continuous whatever variable the curve stores.
    const std::size_t first = skipReferencePillar && m_dates.front() == m_referenceDate ? 1 : 0;
    for (std::size_t i = first; i < m_dates.size(); ++i)
        out.push_back(ZeroRate(m_dates[i], DayCounter(DayCounter::NONE), true, Continuous));
    return out;
}

std::vector<Period> YieldCurve::PillarTenors() {
    if (!m_pillarTenors.empty() && m_pillarTenors.size() == m_variables.size()) return m_pillarTenors;
    return StandardPillarTenors();
}

std::vector<Period> YieldCurve::StandardPillarTenors() {
    // An empty tenor list is filled with the standard grid and stays filled, so this changes the
    // curve. Tenors already present are returned as they are.
    if (m_pillarTenors.empty()) m_pillarTenors = standardGrid();
    return m_pillarTenors;
}

std::pair<std::vector<Period>, std::vector<double>> YieldCurve::GetPillars() {
    // When tenors and values match one to one, the stored values are returned in the curve's own
    // variable. A tenor curve to which loadZeroRates added a reference pillar has one value more
    // than tenors, and so takes the route below, reading a continuous rate at each tenor's date.
    if (!m_pillarTenors.empty() && m_pillarTenors.size() == m_variables.size()) return {m_pillarTenors, m_variables};
    std::vector<Period> tenors = StandardPillarTenors();
    if (!m_calendar) m_calendar.reset(new Calendar());
    std::vector<double> values;
    values.reserve(tenors.size());
    for (const Period& tenor : tenors) {
        const Date date = m_calendar->AddPeriod(m_referenceDate, tenor, Actual, false, false, "");
        values.push_back(ZeroRate(date, DayCounter(DayCounter::NONE), true, Continuous));
    }
    return {tenors, values};
}

YieldCurve YieldCurve::fromContinuousRates(const YieldCurve& source, const std::vector<Date>& dates,
                                           const std::vector<double>& rates) {
    // The source's spread is not copied, because rates read through ZeroRate already contain it
    // and it would be counted twice. The day counter, variable and method are set before loading,
    // as they decide the times and the stored values.
    YieldCurve out;
    out.m_referenceDate = source.m_referenceDate;
    out.m_interpolatedVariable = source.m_interpolatedVariable;
    out.m_interpolationMethod = source.m_interpolationMethod;
    out.m_dayCounter = source.m_dayCounter;
    out.m_calendar = source.m_calendar;
    out.m_valueDate = source.m_valueDate;
    out.m_label = source.m_label;
    out.SetSpreadInterpolation();
    out.loadZeroRates(dates, rates, true);
    return out;
}

void YieldCurve::shiftPillarsInPlace(double shift) {
    if (m_dates.empty() || m_variables.empty()) return;
    // Each pillar's continuous zero rate moves by the shift, so every discount factor at a pillar
    // time t is multiplied by exp(-shift t), whatever variable the curve stores.
    for (std::size_t i = 0; i < m_variables.size(); ++i) {
        // With a shift of 0.0001 at t = 2, a simple rate of 3 % becomes (1.06 exp(0.0002) - 1)/2,
        // about 3.0106 %, and a factor of 0.95 becomes 0.95 exp(-0.0002), about 0.94981. A value
        // without a time is treated as lying at time zero, where a factor does not move.
        double& v = m_variables[i];
        const double t = i < m_times.size() ? m_times[i] : 0.0;
        switch (m_interpolatedVariable) {
        case -1: v = (1.0 + v) * std::exp(shift) - 1.0; break;
        case 0: v = isZeroTime(t) ? v + shift : ((1.0 + v * t) * std::exp(shift * t) - 1.0) / t; break;
        case 2: v *= std::exp(-shift * t); break;
        default: v += shift; break;
        }
    }
    // The times stay: nodes equal to the times keep their stamp, and with it the search index the
    // copy shares with the curve it was made from.
    if (m_interpolation.X.values() == m_times) {
        m_interpolation.Y = m_variables;
        // The boundary derivatives of method 8 are derived from the values, so they are set again
        // after the values change.
        if (m_interpolation.m_method == 8) m_interpolation.autoSetBoundaryDerivatives();
    } else {
        RefreshInterpolation();
    }
}

// The copy is a plain YieldCurve even when taken from a derived curve, and this curve itself is
// not changed.
YieldCurve YieldCurve::BumpCurve(double shift) const {
    YieldCurve out(*this);
    out.shiftPillarsInPlace(shift);
    return out;
}

boost::shared_ptr<YieldCurve> YieldCurve::BumpedCurve(double shift) const {
    const boost::shared_ptr<YieldCurve> out = boost::make_shared<YieldCurve>(*this);
    out->shiftPillarsInPlace(shift);
    return out;
}

YieldCurve YieldCurve::BumpPillars(const Period& tenor, double shift) {
    // Resamples the curve on its tenor grid and rebuilds it from continuous rates. The result
    // therefore matches the original at the grid dates and may differ between them. The call can
    // also fill this curve's tenor list and calendar.
    std::vector<Period> tenors = (!m_pillarTenors.empty() && m_pillarTenors.size() == m_variables.size())
                                     ? m_pillarTenors
                                     : StandardPillarTenors();
    // A tenor missing from the grid is added so that there is a pillar to shift. The list is
    // sorted again because loadZeroRates relies on rising dates and does not check them.
    if (std::find(tenors.begin(), tenors.end(), tenor) == tenors.end()) {
        tenors.push_back(tenor);
        std::stable_sort(tenors.begin(), tenors.end());
    }
    if (!m_calendar) m_calendar.reset(new Calendar());
    std::vector<Date> dates;
    std::vector<double> rates;
    for (const Period& p : tenors) {
        const Date date = m_calendar->AddPeriod(m_referenceDate, p, Actual, false, false, "");
        double rate = ZeroRate(date, DayCounter(DayCounter::NONE), true, Continuous);
        // Just this tenor's pillar is shifted; the effect fades out towards its neighbours as the
        // interpolation dictates. For the first tenor the reference pillar moves too, since it
        // repeats the first rate.
        if (p == tenor) rate += shift;
        dates.push_back(date);
        rates.push_back(rate);
    }
    YieldCurve out = fromContinuousRates(*this, dates, rates);
    out.m_pillarTenors = tenors;
    return out;
}

ReportTable YieldCurve::Report() const {
    ReportTable table;
    std::vector<Any>& dates = table["1 - Dates"];
    // This column has one entry per pillar, including a reference pillar that was added; the two
    // columns after it have a single entry each.
    for (const Date& d : m_dates)
        dates.emplace_back(d);
    table["3 - Interpolation Variable"].emplace_back(
        CurveVariableToString(static_cast<CurveVariable>(m_interpolatedVariable)));
    table["4 - Interpolation Method"].emplace_back(
        InterpolationMethodToString(static_cast<InterpolationMethod>(m_interpolationMethod)));
    return table;
}

TenorTimes::TenorTimes(std::vector<Period> tenors, boost::shared_ptr<Calendar> calendar, const Date& start,
                       const DayCounter& dayCounter)
    : m_tenors(std::move(tenors)), m_calendar(std::move(calendar)), m_start(start), m_dayCounter(dayCounter) {}

std::vector<double> TenorTimes::operator()() const {
    // Without a calendar a default one is made for the call. Dates are rolled with AddPeriod as in
    // GetPillars and BumpPillars, so the times agree with those pillars when start and day counter
    // do. MaturityDates uses ValueDate and may land on other days.
    Calendar fallback;
    Calendar& calendar = m_calendar ? *m_calendar : fallback;
    std::vector<double> out;
    out.reserve(m_tenors.size());
    for (const Period& p : m_tenors)
        out.push_back(m_dayCounter.YearFraction(m_start, calendar.AddPeriod(m_start, p, Actual, false, false, "")));
    return out;
}

} // namespace kez
