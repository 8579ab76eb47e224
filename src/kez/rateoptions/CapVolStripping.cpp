/*
 * Turns a table of quoted caps, strike by term, into one Black volatility per caplet and strike,
 * then answers volatility queries by date and strike. The CapVolStripping constructor does the
 * work in a fixed order: check the inputs, lay out the caplets, convert the quotes, strip by
 * Newton or bootstrap, derive the at-the-money volatilities, build the interpolators. Both strips
 * write through storeColumn and end each strike in requireRepriced, so a strike whose caps do not
 * come back to their prices raises. The queries in GenericVolStripping interpolate the stored
 * variable at a date and convert it to a yield or price volatility.
 */
#include "kez/rateoptions/CapVolStripping.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "kez/rateoptions/PseudoInverse.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

namespace {

// The strips run inside the constructor, so their failures are reported under this name too.
const char* const kCtor = "kez::CapVolStripping::CapVolStripping";

// Codes 0 to 3 are built on the volatility of the rate, codes 4 to 7 on the volatility of the
// caplet seen as a bond option.
bool yieldFamily(int code) { return code >= 0 && code <= 3; }

// The value of variable `code` for a caplet of yield volatility sigma.
double variableValue(int code, double sigma, double F, double T, double tau) {
    // The price volatility that matches sigma. With sigma 0.2, F 0.03 and tau 0.25 it is 0.0015 /
    // 1.0075, about 0.001489. With T 2, codes 0 to 3 then give 0.2, 0.006, 0.012 and 0.08, and
    // codes 4 to 7 repeat the same four patterns on the price volatility. ToYieldVol, ToPriceVol
    // and the table in ComputeATMVols depend on this order of codes.
    const double p = tau * sigma * F / (1.0 + F * tau);
    switch (code) {
    case 0: return sigma;
    case 1: return sigma * F;
    case 2: return sigma * F * T;
    case 3: return sigma * sigma * T;
    case 4: return p;
    case 5: return p * F;
    case 6: return p * F * T;
    default: return p * p * T;
    }
}

} // namespace

// --- GenericVolStripping --------------------------------------------------------------------------

GenericVolStripping::GenericVolStripping() : m_dayCounter(DayCounter::ActActISDA), m_timeDayCounter(DayCounter::ActActISDA) {}
GenericVolStripping::~GenericVolStripping() = default;
const std::type_info& GenericVolStripping::GetTypeInfo() const { return typeid(GenericVolStripping); }

// The base class has no solver of its own; CapVolStripping supplies one. What is thrown here is a
// string literal, so a handler has to catch const char*.
void GenericVolStripping::SolveCapletVols(double, const std::vector<double>&, std::vector<double>&,
                                          std::vector<double>&) {
    throw "Not implemented for this class";
}

// Inverts variableValue for the code held in m_interpolatedVariable, given the same F, T and tau
// that were used to build v. An unknown code hands v back unchanged.
double GenericVolStripping::ToYieldVol(double v, double F, double T, double tau) const {
    const int c = m_interpolatedVariable;
    if (c < 0 || c > 7) return v;
    // The remainder by 4 picks the pattern to undo, whichever family the code belongs to. Code 3
    // with v 0.08 and T 2 gives sqrt(0.04) = 0.2. The patterns that contain T need a T above zero
    // to be undone.
    const double base = (c % 4 == 0) ? v : (c % 4 == 1) ? v / F : (c % 4 == 2) ? v / (F * T) : std::sqrt(v / T);
    // For codes 4 to 7 the base is a price volatility, so it is scaled up to the rate: with F 0.03
    // and tau 0.25 the factor is 1.0075 / 0.0075, about 134.3.
    return c <= 3 ? base : base * (1.0 + F * tau) / (F * tau);
}

// The counterpart of ToYieldVol: the pattern is undone in the same way, but here it is the yield
// family that needs converting, by the inverse of the factor used there.
double GenericVolStripping::ToPriceVol(double v, double F, double T, double tau) const {
    const int c = m_interpolatedVariable;
    if (c < 0 || c > 7) return v;
    const double base = (c % 4 == 0) ? v : (c % 4 == 1) ? v / F : (c % 4 == 2) ? v / (F * T) : std::sqrt(v / T);
    return c >= 4 ? base : tau * base * F / (1.0 + F * tau);
}

namespace {

// The three numbers of one caplet that a conversion between volatility forms needs: its forward,
// its time to fixing in years and its accrual fraction.
struct CapletAt {
    double F, T, tau;
};

} // namespace

// The time axis shared by the strip, the interpolators and the queries: calendar days over 365, so
// 73 days is 0.2. It is negative for a date before the reference date. A different measure in one
// place would make queries miss the grid points.
double GenericVolStripping::timeTo(const Date& date) const {
    return (date.SerialNumber() - m_referenceDate.SerialNumber()) / 365.0;
}

// Rebuilds the caplet that fixes on the given date, so that a value read from the grid is
// converted with that caplet's own numbers. The steps mirror the constructor's layout in reverse:
// there the fixing is found from the start, here the start from the fixing.
static CapletAt capletAt(const Date& date, const Date& reference, const Period& fixingLag, const Period& tenor,
                         const Calendar& calendar, const DayCounter& dc, const YieldCurve& forward) {
    // The strip fixes each caplet this many business days before its start: a query on a fixing
    // date must rebuild that caplet, not one starting on a weekend.
    const Date start = calendar.AddBusinessDays(date, fixingLag.length());
    const Date end = calendar.AddPeriod(start, tenor, true, false);
    CapletAt c;
    c.F = forward.ForwardRate(start, end, dc, false, NoFrequency);
    // The option runs to the fixing date, not to the start of the accrual period, on the same days
    // over 365 as timeTo.
    c.T = (date.SerialNumber() - reference.SerialNumber()) / 365.0;
    c.tau = dc.YearFraction(start, end);
    return c;
}

// Undoes the interpolated variable at a date that need not be a caplet of the strip. The
// conversion reads the forward curve at query time, so the curve has to be set for every code that
// passes the shortcut below.
double GenericVolStripping::ToYieldVolAtDate(double v, const Date& date) const {
    // A yield volatility (or an unknown code) reads back as itself: no caplet is needed.
    if (m_interpolatedVariable == YieldVol || m_interpolatedVariable < 0 || m_interpolatedVariable > 7) return v;
    const CapletAt c = capletAt(date, m_referenceDate, m_fixingLag, m_indexTenor, m_calendar, m_dayCounter, *m_forwardCurve);
    return ToYieldVol(v, c.F, c.T, c.tau);
}

// Works like ToYieldVolAtDate, except that the code which needs no caplet is the price volatility
// itself.
double GenericVolStripping::ToPriceVolAtDate(double v, const Date& date) const {
    if (m_interpolatedVariable == PriceVol || m_interpolatedVariable < 0 || m_interpolatedVariable > 7) return v;
    const CapletAt c = capletAt(date, m_referenceDate, m_fixingLag, m_indexTenor, m_calendar, m_dayCounter, *m_forwardCurve);
    return ToPriceVol(v, c.F, c.T, c.tau);
}

// The strike is taken by value, so the conversion below stays local and an error raised by the
// caller still shows the strike as it was asked for. A strike of 97.25 is looked up as 0.0275, and
// no strike of 1.0 or more is read as a rate.
double GenericVolStripping::interpolatedAt(const Date& date, double strike) const {
    if (strike >= 1.0) strike = (100.0 - strike) * 0.01; // a futures-style price
    return m_gridInterpolator.Interpolate(timeTo(date), strike);
}

double GenericVolStripping::atmAt(const Date& date) const { return m_atmInterpolator.Interpolate(timeTo(date)); }

namespace {

// Linear extrapolation of a falling term structure or a steep smile can cross zero: such a point
// has no volatility, and a caller must not price with one.
double positiveVolatility(double v, const char* query, const Date& date, const double* strike) {
    // NaN is handed back to the caller instead of raising; zero and negative values go on to the
    // errors below.
    if (v > 0.0 || std::isnan(v)) return v;
    // A null strike marks an at-the-money query, which has no strike to report.
    if (strike)
        KEZ_FAIL_IN(query, "No volatility at ", date.ToString("-"), ", strike ", *strike,
                    ": the caplet grid extrapolates to ", v);
    KEZ_FAIL_IN(query, "No at-the-money volatility at ", date.ToString("-"), ": the caplet grid extrapolates to ", v);
}

} // namespace

// Interpolates in the stored variable first and converts afterwards. The sign is tested on the
// converted value, the one a caller would price with.
double GenericVolStripping::YieldVolAtTandK(const Date& date, double strike) const {
    return positiveVolatility(ToYieldVolAtDate(interpolatedAt(date, strike), date),
                              "kez::GenericVolStripping::YieldVolAtTandK", date, &strike);
}
double GenericVolStripping::PriceVolAtTandK(const Date& date, double strike) const {
    return positiveVolatility(ToPriceVolAtDate(interpolatedAt(date, strike), date),
                              "kez::GenericVolStripping::PriceVolAtTandK", date, &strike);
}
double GenericVolStripping::YieldATMVolAtT(const Date& date) const {
    return positiveVolatility(ToYieldVolAtDate(atmAt(date), date), "kez::GenericVolStripping::YieldATMVolAtT", date,
                              nullptr);
}
double GenericVolStripping::PriceATMVolAtT(const Date& date) const {
    return positiveVolatility(ToPriceVolAtDate(atmAt(date), date), "kez::GenericVolStripping::PriceATMVolAtT", date,
                              nullptr);
}

// The smile at one date, as yield volatility at the strike less yield volatility at the money. It
// raises when either of the two has no volatility.
double GenericVolStripping::SpreadAtTAndK(const Date& date, double strike) const {
    return YieldVolAtTandK(date, strike) - YieldATMVolAtT(date);
}

// Connects the stripped volatilities to the queries, so it runs after the strip and after
// ComputeATMVols have filled them. Just the table of the chosen variable is used: the queries undo
// that same variable, so the two must not differ.
void GenericVolStripping::buildQueryGrids() {
    const auto method = static_cast<InterpolationMethod>(m_interpolationMethod);
    const std::size_t v = static_cast<std::size_t>(m_interpolatedVariable);
    m_gridInterpolator.m_method = method;
    m_gridInterpolator.m_extrapolation = EXTRAP_LINEAR;
    // Expiries lie along X and strikes along Y, which is why the caplet tables are indexed by
    // caplet first and strike second.
    m_gridInterpolator.X = m_expiryTimes;
    m_gridInterpolator.Y = m_strikes;
    m_gridInterpolator.Z = m_capletVols[v];
    m_atmInterpolator = Interpolation<double, double, double>(m_expiryTimes, m_atmVols[v], method, EXTRAP_LINEAR);
    // A clamped cubic needs a slope at both ends before it can be evaluated; the guard skips this
    // when there are no at-the-money volatilities to fit.
    if (method == INTERP_CLAMPEDCUBIC && !m_atmVols[v].empty()) m_atmInterpolator.autoSetBoundaryDerivatives();
}

// --- ETOVolStripping -------------------------------------------------------------------------------

const std::type_info& ETOVolStripping::GetTypeInfo() const { return typeid(ETOVolStripping); }
// This class derives no at-the-money volatilities; a call leaves the tables as they were.
void ETOVolStripping::ComputeATMVols() {}

// --- CapVolStripping -------------------------------------------------------------------------------

const std::type_info& CapVolStripping::GetTypeInfo() const { return typeid(CapVolStripping); }

// Counts the caplets from the spot date to the end of the term. A remainder is cut off: a 1Y term
// on a 3M index gives 4, and on a 5M index 12 / 5 gives 2.
int CapVolStripping::capletCountOf(const Period& term) const {
    if (m_indexTenor != Period(7, Days))
        return static_cast<int>(term.ToMonths() / m_indexTenor.ToMonths());
    // Weekly caplets: the periods of an unadjusted weekly schedule over the term.
    const Schedule weekly(m_spotDate, term, Weekly, Calendar(m_calendar), Actual, false, false, true, false, false,
                          false, Date(), false);
    // The schedule holds the dates that bound the periods, one more than there are periods: 5
    // dates make 4 caplets.
    return static_cast<int>(weekly.Size()) - 1;
}

// Leaves the object fully stripped or throws. Quotes have one row per strike and one column per
// term, and are either flat yield volatilities or cap premiums according to quotationType. A
// premium is compared directly with the discounted, accrued sum of Black values, so it is stated
// per unit of notional.
CapVolStripping::CapVolStripping(const Date& referenceDate, const Period& spotLag, const Period& fixingLag,
                                 const Period& indexTenor, const std::vector<double>& strikes,
                                 const std::vector<Period>& capTerms, const VolMatrix& quotes,
                                 const YieldCurve& forwardCurve, const YieldCurve& discountCurve,
                                 const Calendar& calendar, const DayCounter& dayCounter, int payInAdvance,
                                 int quotationType, int interpolatedVariable, int interpolationMethod,
                                 int strippingMethod, const ETOVolStripping& etoStripping, unsigned int etoCount) {
    m_referenceDate = referenceDate;
    m_fixingLag = fixingLag;
    m_indexTenor = indexTenor;
    // The curves and, further down, the exchange-traded strip are held as copies made here rather
    // than as references to the caller's objects.
    m_forwardCurve.reset(new YieldCurve(forwardCurve));
    m_discountCurve.reset(new YieldCurve(discountCurve));
    m_dayCounter = dayCounter;
    // Time to expiry runs on actual days over 365, as in timeTo, while accruals and forwards
    // follow the caller's day counter.
    m_timeDayCounter = DayCounter(DayCounter::Act365Fixed);
    m_calendar = calendar;
    m_quotationType = quotationType;
    m_interpolatedVariable = interpolatedVariable;
    m_interpolationMethod = interpolationMethod;
    m_strikes = strikes;
    m_spotLag = spotLag;
    m_etoStripping.reset(new ETOVolStripping(etoStripping));
    m_etoCount = static_cast<int>(etoCount);
    m_payInAdvance = payInAdvance;
    m_strippingMethod = strippingMethod;
    m_capTerms = capTerms;

    if (quotationType != ParYieldVolatility && quotationType != PercentagePremium)
        KEZ_FAIL_IN(kCtor, "Quotation Type only support Par Yield Volatility or Percentage Premium!");
    if (strikes.size() <= 2 && capTerms.size() <= 2) KEZ_FAIL_IN(kCtor, "strikes or cap terms size must > 2!");
    // Has to precede the next test, which calls front() and so needs a row to exist. Together with
    // the shape check below, the two tests ask for at least three strikes and three terms.
    if (quotes.size() <= 2) KEZ_FAIL_IN(kCtor, "Market Quote Size (strikes) must > 2");
    if (quotes.front().size() <= 2) KEZ_FAIL_IN(kCtor, "Market Quote Size (CapTermSize) must > 2");
    // Every row is read for every term: the whole table must have the stated shape.
    bool shaped = quotes.size() == strikes.size();
    for (const auto& row : quotes) shaped = shaped && row.size() == capTerms.size();
    if (!shaped) KEZ_FAIL_IN(kCtor, "Market Quotes size must be CapTermSize x StrikeSize!");
    if (strikes.empty()) KEZ_FAIL_IN(kCtor, "At least one strike is needed: at-the-money quotes are not supported");
    if (interpolatedVariable < 0 || interpolatedVariable > 7)
        KEZ_FAIL_IN(kCtor, "Interpolated variable must be between 0 and 7");
    // StripByNewton looks up the last exchange-traded expiry by this count, so it must stay within
    // the list.
    if (m_etoCount > static_cast<int>(m_etoStripping->ExpiryDates().size()))
        KEZ_FAIL_IN(kCtor, "Exchange-traded option count exceeds the expiries of the exchange-traded stripping");
    // The bootstrap reads its quotes from m_termQuotes, which stays at zero when the input is
    // premiums.
    if (quotationType == PercentagePremium && strippingMethod == StripByBootstrapMethod)
        KEZ_FAIL_IN(kCtor, "The bootstrap strips par volatility quotes only, not premiums");
    // The fixing dates step back by the lag's length: the one length that has no negative cannot be stepped.
    if (fixingLag.length() == std::numeric_limits<int>::min())
        KEZ_FAIL_IN(kCtor, "The fixing lag is out of range");

    // Lognormal caplets need positive strikes and volatilities (or premiums); a NaN would only
    // surface as a failed solve far from its cause.
    for (const double K : strikes)
        if (!(K > 0.0 && std::isfinite(K)))
            KEZ_FAIL_IN(kCtor, "Strike ", K, " is not a positive number: a lognormal cap has no volatility there");
    // Two quote rows on one strike leave the strike grid with a zero step: one of them would be
    // dropped or the interpolation divide by zero.
    for (std::size_t a = 0; a < strikes.size(); ++a)
        for (std::size_t b = a + 1; b < strikes.size(); ++b)
            if (strikes[a] == strikes[b])
                throw std::invalid_argument(detail::concat("Cap volatility stripping: strikes: the strike ", strikes[a],
                                                           " is given twice (rows ", a, " and ", b, ")"));
    for (std::size_t s = 0; s < strikes.size(); ++s)
        for (std::size_t j = 0; j < capTerms.size(); ++j)
            if (!(quotes[s][j] > 0.0 && std::isfinite(quotes[s][j])))
                KEZ_FAIL_IN(kCtor, "Quote of the ", capTerms[j].ToString(), " cap at strike ", strikes[s], " is ",
                            quotes[s][j], ": ", quotationType == PercentagePremium ? "a premium" : "a volatility",
                            " must be a positive number");

    // Must be known before the terms are counted: capletCountOf builds its weekly schedule from
    // this date.
    m_spotDate = m_calendar.AddBusinessDays(m_referenceDate, m_spotLag.length());

    // Each term's count bounds the caplets it reads; the strips take the terms as consecutive
    // segments of caplets, so a term must add caplets to the one before it.
    m_termCounts.clear();
    // Holds the caplet count of the term before. Terms of 1Y, 2Y and 3Y on a 3M index give 4, 8
    // and 12, so the second cap adds caplets 4 to 7 counted from zero.
    int n = 0;
    for (const Period& term : m_capTerms) {
        const int k = capletCountOf(term);
        if (k < 1) KEZ_FAIL_IN(kCtor, "Cap term ", term.ToString(), " is shorter than one caplet");
        // Terms are compared by caplets, not by length. On a 3M index 13M also counts 4 caplets,
        // so it is refused after 1Y because it would leave an empty segment to solve for.
        if (k <= n)
            KEZ_FAIL_IN(kCtor, "Cap terms must be in increasing order: ", term.ToString(), " follows ",
                        m_capTerms[m_termCounts.size() - 1].ToString());
        m_termCounts.push_back(k);
        n = k;
    }
    // The longest cap sets the size of every caplet array; shorter caps read the first part of the
    // same arrays.
    m_capletCount = n;
    const std::size_t un = static_cast<std::size_t>(n), ns = m_strikes.size(), nt = m_capTerms.size();
    // One table per variable code, each indexed by caplet and then strike, the other way round
    // from the quotes.
    for (auto& m : m_capletVols) m.assign(un, std::vector<double>(ns, 0.0));
    m_fixingDates.resize(un);
    m_startDates.resize(un);
    m_endDates.resize(un);
    m_expiryTimes.resize(un);
    m_accruals.resize(un);
    m_forwards.resize(un);
    m_bondForwards.resize(un);
    m_paymentDiscounts.resize(un);
    for (std::size_t i = 0; i < un; ++i) {
        // Each start is stepped from the spot date in one go, not from the adjusted start before
        // it, so a shift for a holiday does not carry over to later caplets.
        const Date unadjusted = m_spotDate + Period(static_cast<std::int32_t>(i) * m_indexTenor.length(), m_indexTenor.units());
        m_startDates[i] = m_calendar.Adjust(unadjusted, ModifiedFollowing);
        m_endDates[i] = m_calendar.AddPeriod(m_startDates[i], m_indexTenor, true, false);
        // The lag is counted back in business days from the adjusted start; capletAt steps forward
        // by the same length to find the start again.
        m_fixingDates[i] = m_calendar.AddBusinessDays(m_startDates[i], -m_fixingLag.length());
        m_expiryTimes[i] = timeTo(m_fixingDates[i]);
        m_accruals[i] = m_dayCounter.YearFraction(m_startDates[i], m_endDates[i]);
        m_forwards[i] = m_forwardCurve->ForwardRate(m_startDates[i], m_endDates[i], m_dayCounter, false, NoFrequency);
        m_bondForwards[i] = 1.0 / (1.0 + m_forwards[i] * m_accruals[i]);
        // A caplet paid in advance is discounted from the start of its period, otherwise from the
        // end.
        m_paymentDiscounts[i] = m_discountCurve->DiscountFactor(m_payInAdvance ? m_startDates[i] : m_endDates[i]);
        // Written as a negated test so that NaN, which fails every comparison, is refused as well.
        // BlackPrice takes the logarithm of forward over strike, so zero and negative forwards
        // have to stop here.
        if (!(m_forwards[i] > 0.0 && std::isfinite(m_forwards[i])))
            KEZ_FAIL_IN(kCtor, "Caplet fixing on ", m_fixingDates[i].ToString("-"), " has the forward ", m_forwards[i],
                        ": a lognormal caplet needs a positive forward");
        if (!(m_paymentDiscounts[i] > 0.0 && std::isfinite(m_paymentDiscounts[i])))
            KEZ_FAIL_IN(kCtor, "Caplet fixing on ", m_fixingDates[i].ToString("-"), " has the discount factor ",
                        m_paymentDiscounts[i]);
    }
    m_termDates.resize(nt);
    m_termTimes.resize(nt);
    for (std::size_t j = 0; j < nt; ++j) {
        // A cap is dated by the fixing of its last caplet: with 4 caplets that is index 3.
        // Comparing a fixing date with m_termDates therefore selects the caplets of that cap,
        // which CapImpliedVol and the Newton Jacobian rely on.
        const std::size_t L = static_cast<std::size_t>(m_termCounts[j] - 1);
        m_termDates[j] = m_fixingDates[L];
        m_termTimes[j] = m_expiryTimes[L];
    }

    for (auto& m : m_termQuotes) m.assign(ns, std::vector<double>(nt, 0.0));
    m_premiums.assign(ns, std::vector<double>(nt, 0.0));
    for (std::size_t s = 0; s < ns; ++s)
        for (std::size_t j = 0; j < nt; ++j) {
            // Premiums are kept as they are. They have no volatility form until StripByNewton
            // implies one.
            if (quotationType == PercentagePremium) {
                m_premiums[s][j] = quotes[s][j];
                continue;
            }
            // The quote is converted with the forward, time and accrual of the cap's last caplet.
            // The strips undo the conversion with the same three numbers at that caplet, so there
            // the factors cancel.
            const std::size_t L = static_cast<std::size_t>(m_termCounts[j] - 1);
            for (int v = 0; v < 8; ++v)
                m_termQuotes[static_cast<std::size_t>(v)][s][j] =
                    variableValue(v, quotes[s][j], m_forwards[L], m_expiryTimes[L], m_accruals[L]);
        }

    if (m_strippingMethod == StripByNewtonMethod) StripByNewton();
    else if (m_strippingMethod == StripByBootstrapMethod) StripByBootstrap();
    else throw "Wrong stripping method";

    // Reads the smile of each caplet from the tables the strip has just filled, and must itself
    // come before buildQueryGrids.
    if (n > 1) ComputeATMVols();
    buildQueryGrids();
    // The forwards over fixing times that ATMRate reads.
    m_forwardInterpolator = Interpolation<double, double, double>(m_expiryTimes, m_forwards,
                                                                  static_cast<InterpolationMethod>(m_interpolationMethod),
                                                                  EXTRAP_LINEAR);
    if (m_interpolationMethod == INTERP_CLAMPEDCUBIC && n > 1) m_forwardInterpolator.autoSetBoundaryDerivatives();
}

// The undiscounted Black value for an accrual of one; callers multiply by discount factor and
// accrual. A sign of 1 is a caplet and -1 a floorlet. F and K must be positive for the logarithm.
double CapVolStripping::BlackPrice(double F, double K, double sigma, const Date& fixingDate, int sign) const {
    const double T = timeTo(fixingDate);
    // A caplet fixed already (or without volatility) is worth its intrinsic value, not 0 / 0.
    const double sT = sigma * std::sqrt(std::max(T, 0.0));
    // The negated test also catches NaN, which is passed on. Every other value that is not
    // positive falls to the intrinsic value, so passing a volatility of 0 is how the callers get a
    // caplet's lower bound.
    if (!(sT > 0.0)) return std::isnan(sT) ? sT : std::max(sign * (F - K), 0.0);
    const double d1 = (std::log(F / K) + sigma * sigma * T / 2.0) / sT;
    const double d2 = d1 - sT;
    return sign * F * normalCdf(sign * d1) - sign * K * normalCdf(sign * d2);
}

// The derivative of BlackPrice with respect to sigma, per 1.00 of volatility. It is the same for
// caplet and floorlet, so it takes no sign. Callers must expect 0, where a Newton step would
// divide by zero.
double CapVolStripping::BlackVega(double F, double K, double sigma, const Date& fixingDate) const {
    const double T = timeTo(fixingDate);
    const double sT = sigma * std::sqrt(std::max(T, 0.0));
    if (!(sT > 0.0)) return std::isnan(sT) ? sT : 0.0;
    const double d1 = (std::log(F / K) + sigma * sigma * T / 2.0) / sT;
    return normalPdf(d1) * F * std::sqrt(T);
}

// The value of one quoted cap: its first m_termCounts[term] caplets, each at its own volatility. A
// flat vector gives the quoted price, stripped volatilities the model price.
double CapVolStripping::capPrice(std::size_t term, double K, const std::vector<double>& vols) const {
    double sum = 0.0;
    const std::size_t k = static_cast<std::size_t>(m_termCounts[term]);
    for (std::size_t i = 0; i < k; ++i)
        sum += m_paymentDiscounts[i] * m_accruals[i] * BlackPrice(m_forwards[i], K, vols[i], m_fixingDates[i], 1);
    return sum;
}

std::string CapVolStripping::capName(std::size_t term, double K) const {
    return detail::concat("the ", m_capTerms[term].ToString(), " cap at strike ", K);
}

// Finds the first cap that contains caplet i. With counts 4, 8 and 12, caplet 3 belongs to term 0
// and caplet 4 to term 1; an index past the end gives the last term.
std::size_t CapVolStripping::termOfCaplet(std::size_t i) const {
    std::size_t j = 0;
    while (j + 1 < m_termCounts.size() && static_cast<std::size_t>(m_termCounts[j]) <= i) ++j;
    return j;
}

namespace {

// Every quoted cap must come back to within this fraction of its price (and an absolute floor for
// caps worth next to nothing).
constexpr double kCapRelativeTolerance = 1e-10;
// Without a floor, a cap worth zero would have to be matched exactly. For a cap worth 0.02 the
// relative part, 2e-12, is the one that counts.
constexpr double kCapAbsoluteTolerance = 1e-15;
// A hundred times tighter than the cap tolerance, because bootstrapped caplets are added up into
// caps that must still meet that one.
constexpr double kCapletRelativeTolerance = 1e-12;

double capTolerance(double price) { return kCapRelativeTolerance * std::fabs(price) + kCapAbsoluteTolerance; }

// False for zero, negative, infinite and NaN values alike, so one test covers each kind of
// unusable volatility.
bool positive(double v) { return v > 0.0 && std::isfinite(v); }

} // namespace

// Finds the one flat volatility at which the caplets fixing up to and including maturity add up to
// the premium. It raises when there is none. If no caplet fixes by then, both bounds are 0 and a
// positive premium is refused.
double CapVolStripping::CapImpliedVol(double premium, double K, const Date& maturity) const {
    double low = 0.0, high = 0.0;
    std::size_t count = 0;
    for (; count < m_fixingDates.size() && m_fixingDates[count] <= maturity; ++count) {
        const double w = m_paymentDiscounts[count] * m_accruals[count];
        // At zero volatility each caplet is worth its intrinsic value; as the volatility grows
        // without limit its value approaches the forward. The sums of these two bound the premium.
        low += w * BlackPrice(m_forwards[count], K, 0.0, m_fixingDates[count], 1);
        high += w * m_forwards[count];
    }
    const double tolerance = capTolerance(premium);
    // No flat volatility reaches a premium outside the bounds of its caplets.
    if (!(premium > low - tolerance && premium < high))
        KEZ_FAIL_IN("kez::CapVolStripping::CapImpliedVol", "Cannot get implied vol: the premium ", premium,
                    " of the cap fixing last on ", maturity.ToString("-"), " at strike ", K,
                    " lies outside its no-arbitrage bounds (", low, ", ", high, ")");
    const double Ts = timeTo(m_spotDate);
    // The start at which a caplet expiring at Ts has its greatest vega. A forward of 0.03 against
    // a strike of 0.04 with 2 days to spot gives sqrt(0.5754 / 0.00548), about 10.2, which is why
    // the bracket below matters.
    double sigma = std::sqrt(2.0 * std::fabs(std::log(m_forwards[0] / K)) / Ts);
    // At the money, or with no spot lag, the start above is 0 or infinite; start from 20 % instead.
    if (!std::isfinite(sigma) || sigma <= 0.0) sigma = 0.2;
    const auto priceAndVega = [&](double s, double& price, double& vega) {
        price = vega = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            price += m_paymentDiscounts[i] * m_accruals[i] * BlackPrice(m_forwards[i], K, s, m_fixingDates[i], 1);
            vega += m_paymentDiscounts[i] * m_accruals[i] * BlackVega(m_forwards[i], K, s, m_fixingDates[i]);
        }
    };
    double price, vega;
    priceAndVega(sigma, price, vega);
    // The price rises with the volatility, so a bracket of the root is kept: a Newton step that
    // leaves it (the start above lies far out for strikes away from the first forward, where
    // plain Newton overshoots to a negative volatility) is replaced by the bracket's midpoint.
    double lo = 0.0, hi = std::numeric_limits<double>::infinity();
    for (int updates = 0; !(std::fabs(price - premium) <= tolerance); ++updates) {
        // A bracket closed to one double before the premium is met has no answer either.
        if (updates == 1000 || !std::isfinite(price) || lo == hi)
            KEZ_FAIL_IN("kez::CapVolStripping::CapImpliedVol", "Cannot get implied vol: the premium ", premium,
                        " of the cap fixing last on ", maturity.ToString("-"), " at strike ", K);
        // The current volatility becomes the upper end when the cap is too dear and the lower end
        // otherwise, so the root stays between lo and hi.
        if (price > premium) hi = std::min(hi, sigma);
        else lo = std::max(lo, sigma);
        // With no vega there is no Newton step. NaN fails the range test on the next line and so
        // leads to the midpoint, or to doubling while no upper end is known.
        double next = vega > 0.0 ? sigma - (price - premium) / vega : std::numeric_limits<double>::quiet_NaN();
        if (!(next > lo && next < hi)) next = std::isfinite(hi) ? 0.5 * (lo + hi) : 2.0 * sigma;
        // A step too small to change sigma cannot improve the price. Closing the bracket makes the
        // next pass raise instead of repeating the same point.
        if (next == sigma) lo = hi = sigma;
        sigma = next;
        priceAndVega(sigma, price, vega);
    }
    return sigma;
}

// Inverts BlackPrice for a single caplet or floorlet. The price is undiscounted and for an accrual
// of one. Unlike CapImpliedVol it returns -1 when there is no answer, and StripByBootstrap turns
// that into an error naming the cap.
double CapVolStripping::CapletImpliedVol(double price, double F, double K, const Date& fixingDate, int sign) const {
    const double T = timeTo(fixingDate);
    // A caplet cannot be worth more than its forward, nor a floorlet more than its strike.
    const double intrinsic = std::max(sign * (F - K), 0.0), upper = sign > 0 ? F : K;
    const double tolerance = kCapletRelativeTolerance * std::fabs(price);
    // After or on the fixing date the price no longer depends on volatility, so none can be
    // implied.
    if (!(T > 0.0) || !(price > intrinsic - tolerance && price < upper)) return -1.0;
    // The same greatest-vega start as in CapImpliedVol, here on the caplet's own time: 0.03
    // against 0.04 with one year left gives about 0.76. At the money it is 0, and the next line
    // puts 0.2 in its place.
    double sigma = std::sqrt(2.0 * std::fabs(std::log(F / K)) / T);
    if (!std::isfinite(sigma) || sigma <= 0.0) sigma = 0.2;
    // Bracketed Newton: deep in or out of the money the vega is tiny and a plain step leaves the
    // positive volatilities; the bracket's midpoint replaces such a step.
    double lo = 0.0, hi = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 1000; ++k) {
        const double h = BlackPrice(F, K, sigma, fixingDate, sign);
        if (std::fabs(h - price) <= tolerance) return sigma;
        if (h > price) hi = sigma;
        else lo = sigma;
        const double vega = BlackVega(F, K, sigma, fixingDate);
        double next = vega > 0.0 ? sigma - (h - price) / vega : std::numeric_limits<double>::quiet_NaN();
        if (!(next > lo && next < hi)) next = std::isfinite(hi) ? 0.5 * (lo + hi) : 2.0 * sigma;
        // No double is left between the current point and the root, so the price cannot be met to
        // the tolerance.
        if (next == sigma || !(next > 0.0)) return -1.0;
        sigma = next;
    }
    return -1.0;
}

// Stores one caplet at one strike in all eight forms, converted with that caplet's own forward,
// time and accrual. Sigma is a yield volatility whatever variable was chosen, so the eight tables
// describe the same volatility.
void CapVolStripping::storeColumn(std::size_t s, std::size_t i, double sigma) {
    for (int v = 0; v < 8; ++v)
        m_capletVols[static_cast<std::size_t>(v)][i][s] =
            variableValue(v, sigma, m_forwards[i], m_expiryTimes[i], m_accruals[i]);
}

// The last gate of both strips, passed once per strike. Positive volatilities are tested first, so
// that a bad caplet is named by its fixing date instead of showing up as a cap that misses its
// price.
void CapVolStripping::requireRepriced(double K, const std::vector<double>& marketPrices,
                                      const std::vector<double>& vols) const {
    for (std::size_t i = 0; i < vols.size(); ++i)
        if (!positive(vols[i]))
            KEZ_FAIL_IN(kCtor, "No positive caplet volatilities reprice ", capName(termOfCaplet(i), K),
                        ": the caplet fixing on ", m_fixingDates[i].ToString("-"), " would need ", vols[i]);
    for (std::size_t j = 0; j < marketPrices.size(); ++j) {
        const double model = capPrice(j, K, vols);
        if (!(std::fabs(model - marketPrices[j]) <= capTolerance(marketPrices[j])))
            KEZ_FAIL_IN(kCtor, "The caplet volatilities do not reprice ", capName(j, K), ": ", model,
                        " against its quoted price ", marketPrices[j]);
    }
}

// Builds a market price per cap and a starting volatility per caplet for each strike, then leaves
// the solving to SolveCapletVols. Strikes are solved independently of one another.
void CapVolStripping::StripByNewton() {
    m_etoExpiryDates = m_etoStripping->ExpiryDates();
    const std::size_t n = static_cast<std::size_t>(m_capletCount), nt = m_capTerms.size();
    const bool yield = yieldFamily(m_interpolatedVariable);
    m_bondStrikes.assign(n, 0.0);
    std::vector<double> parYield(nt), market(nt), model(nt), termValues(nt), sigma(n), flat(n);
    for (std::size_t s = 0; s < m_strikes.size(); ++s) {
        const double K = m_strikes[s];
        for (std::size_t i = 0; i < n; ++i) m_bondStrikes[i] = 1.0 / (1.0 + K * m_accruals[i]);
        // Each quoted cap is priced as quoted: its own caplets at its flat volatility, or its premium.
        for (std::size_t j = 0; j < nt; ++j) {
            const std::size_t L = static_cast<std::size_t>(m_termCounts[j] - 1);
            double sj;
            if (m_quotationType == ParYieldVolatility) {
                sj = m_termQuotes[0][s][j];
                // A quoted volatility applies to all caplets of its cap, so the cap is priced with
                // one number throughout. Caplets past its end are filled too but capPrice does not
                // read them.
                std::fill(flat.begin(), flat.end(), sj);
                market[j] = capPrice(j, K, flat);
            } else {
                market[j] = m_premiums[s][j];
                // The premium of each term adds to the one before it: the added caplets are worth something.
                double low = 0.0, high = 0.0;
                for (std::size_t i = 0; i <= L; ++i) {
                    const double w = m_paymentDiscounts[i] * m_accruals[i];
                    low += w * BlackPrice(m_forwards[i], K, 0.0, m_fixingDates[i], 1);
                    high += w * m_forwards[i];
                }
                // The same bounds as in CapImpliedVol, tested here first so that the error names
                // the cap by term and strike.
                if (!(market[j] > low - capTolerance(market[j]) && market[j] < high))
                    KEZ_FAIL_IN(kCtor, "No positive caplet volatilities reprice ", capName(j, K), ": its premium ",
                                market[j], " lies outside its no-arbitrage bounds (", low, ", ", high, ")");
                // A premium is turned into the flat volatility that gives it, so both kinds of
                // quote shape the start in the same way. The target of the solve remains the
                // premium itself.
                sj = CapImpliedVol(market[j], K, m_termDates[j]);
            }
            parYield[j] = sj;
            // Converted with the last caplet's numbers, since the curve is placed at that caplet's
            // expiry.
            termValues[j] = variableValue(m_interpolatedVariable, sj, m_forwards[L], m_expiryTimes[L], m_accruals[L]);
        }
        Interpolation<double, double, double> term(m_termTimes, termValues,
                                                   static_cast<InterpolationMethod>(m_interpolationMethod), EXTRAP_LINEAR);
        if (m_interpolationMethod == INTERP_CLAMPEDCUBIC) term.autoSetBoundaryDerivatives();
        // The empty date is a filler: the test in the loop looks at the count first and does not
        // read it when there are no exchange-traded expiries.
        const Date lastEto = m_etoCount > 0 ? m_etoExpiryDates[static_cast<std::size_t>(m_etoCount - 1)] : Date();
        for (std::size_t i = 0; i < n; ++i) {
            const double F = m_forwards[i], tau = m_accruals[i], T = m_expiryTimes[i];
            // Turns a price volatility into a yield volatility. Every branch below ends in a yield
            // volatility, because that is what BlackPrice takes.
            const double toYield = (1.0 + F * tau) / (F * tau);
            // Three sources in order of preference: the exchange-traded strip up to its last
            // expiry, then the interpolated cap quotes, then the first cap's flat volatility for
            // caplets within the first term, where there is nothing to interpolate from.
            if (m_etoCount > 0 && m_fixingDates[i] <= lastEto) {
                sigma[i] = yield ? m_etoStripping->YieldVolAtTandK(m_fixingDates[i], K)
                                 : m_etoStripping->PriceVolAtTandK(m_fixingDates[i], K) * toYield;
            } else if (m_fixingDates[i] > m_termDates[0]) {
                const double v = term.Interpolate(T);
                sigma[i] = yield ? ToYieldVol(v, F, T, tau) : ToPriceVol(v, F, T, tau) * toYield;
            } else {
                sigma[i] = parYield[0];
            }
            // An interpolation that overshoots below zero gives no usable start: its cap's own flat volatility does.
            if (!positive(sigma[i])) sigma[i] = parYield[termOfCaplet(i)];
        }
        // The variable only shapes the start: every family solves for the caplets' own Black
        // volatilities on the rate, the quantity the quotes are made of, and stores each form of them.
        SolveCapletVols(K, market, model, sigma);
        for (std::size_t i = 0; i < n; ++i) storeColumn(s, i, sigma[i]);
    }
}

// On entry vols holds the starting yield volatilities, on return the solved ones, with modelPrices
// the cap prices they give. It solves one equation per cap for usually more caplets than caps, so
// many answers exist and the start decides which one is reached.
void CapVolStripping::SolveCapletVols(double strike, const std::vector<double>& marketPrices,
                                      std::vector<double>& modelPrices, std::vector<double>& vols) {
    const double K = strike;
    const std::size_t n = vols.size(), nt = marketPrices.size();
    if (nt != m_capTerms.size() || n != static_cast<std::size_t>(m_capletCount)) throw "Dimensions don't match";
    modelPrices.resize(nt);
    std::vector<double> tolerance(nt);
    for (std::size_t j = 0; j < nt; ++j) tolerance[j] = capTolerance(marketPrices[j]);
    const auto priceAll = [&](const std::vector<double>& v, std::vector<double>& out) {
        for (std::size_t j = 0; j < nt; ++j) out[j] = capPrice(j, K, v);
    };
    // Residuals in units of each cap's tolerance, so that short and long caps weigh alike.
    const auto merit = [&](const std::vector<double>& model) {
        double e = 0.0;
        for (std::size_t j = 0; j < nt; ++j) {
            // A cap that misses by exactly its tolerance adds 1 to the sum. Convergence is judged
            // cap by cap and not on this sum, which just measures whether a step helps.
            const double x = (model[j] - marketPrices[j]) / tolerance[j];
            e += x * x;
        }
        return e;
    };
    const auto converged = [&](const std::vector<double>& model) {
        for (std::size_t j = 0; j < nt; ++j)
            if (!(std::fabs(model[j] - marketPrices[j]) <= tolerance[j])) return false;
        return true;
    };
    std::vector<double> shape(vols);
    // The solver has to begin inside the positive volatilities, as each trial below must stay
    // there; 0.2 stands in for a start that is not usable.
    for (double& v : shape)
        if (!positive(v)) v = 0.2;
    vols = shape;
    priceAll(vols, modelPrices);

    // Newton on the cap prices, each step the least-norm change of the caplet volatilities; a step
    // that leaves the positive volatilities or does not bring the caps closer is halved.
    DenseMatrix J(nt, std::vector<double>(n, 0.0)), A;
    std::vector<double> step(n), trial(n), trialPrices(nt);
    double current = merit(modelPrices);
    for (int updates = 0; updates < 100 && !converged(modelPrices); ++updates) {
        // Row j holds the change of cap j per unit change of each caplet volatility. Caplets that
        // fix after the cap ends do not affect it, hence the zeros.
        for (std::size_t j = 0; j < nt; ++j)
            for (std::size_t i = 0; i < n; ++i)
                J[j][i] = m_fixingDates[i] <= m_termDates[j]
                              ? m_paymentDiscounts[i] * m_accruals[i] * BlackVega(m_forwards[i], K, vols[i], m_fixingDates[i])
                              : 0.0;
        try {
            PseudoInverse(J, A);
        } catch (...) {
            break; // the bracketed strip below takes over
        }
        // A zeroed row gives its caplet no step, so the first m_etoCount caplets keep their
        // starting volatilities and the others take up the difference.
        for (int i = 0; i < m_etoCount && static_cast<std::size_t>(i) < A.size(); ++i)
            std::fill(A[static_cast<std::size_t>(i)].begin(), A[static_cast<std::size_t>(i)].end(), 0.0);
        if (A.size() != n || A.front().size() != nt) throw "Dimensions don't match";
        for (std::size_t i = 0; i < n; ++i) {
            step[i] = 0.0;
            // The step is the pseudo-inverse times the pricing error and is subtracted below: a
            // cap priced too high lowers its caplets.
            for (std::size_t j = 0; j < nt; ++j) step[i] += A[i][j] * (modelPrices[j] - marketPrices[j]);
        }
        bool accepted = false;
        // Tries the full step, then 1/2, 1/4 and so on down to 2^-19, about 1.9e-6, which makes 20
        // attempts at most.
        for (double damping = 1.0; damping > 1e-6 && !accepted; damping *= 0.5) {
            bool usable = true;
            for (std::size_t i = 0; i < n && usable; ++i) {
                trial[i] = vols[i] - damping * step[i];
                usable = positive(trial[i]);
            }
            // Moves on to the next halving, without pricing a cap at a volatility that is not
            // positive.
            if (!usable) continue;
            priceAll(trial, trialPrices);
            const double m = merit(trialPrices);
            // Demanding a strict decrease keeps the loop from cycling. A NaN sum fails the test
            // too and is rejected.
            if (m < current) {
                vols.swap(trial);
                modelPrices.swap(trialPrices);
                current = m;
                accepted = true;
            }
        }
        // No length of this step helps, and the next pass would compute the same step again.
        if (!accepted) break;
    }
    // A stalled Newton (the pseudo-inverse is only so accurate, and a cap may need a caplet near
    // zero) hands its last, positive volatilities to the bracketed strip as the shape to scale.
    if (!converged(modelPrices)) {
        // Copied before the call, because the strip overwrites vols while it still scales the
        // shape.
        shape = vols;
        stripBySegments(K, marketPrices, shape, vols);
        priceAll(vols, modelPrices);
    }
    requireRepriced(K, marketPrices, vols);
}

// Works through the caps from short to long, so each one has a single unknown scale left. The
// terms must be in increasing order, which the constructor checks.
void CapVolStripping::stripBySegments(double K, const std::vector<double>& marketPrices,
                                      const std::vector<double>& shape, std::vector<double>& vols) const {
    // Each cap fixes the caplets it adds to the cap before it up to one scale of their starting
    // volatilities; its price rises with that scale from the caplets' intrinsic values to their
    // forwards, so a scale exists exactly when the cap lies between those bounds.
    const std::size_t nt = marketPrices.size(), eto = static_cast<std::size_t>(std::max(m_etoCount, 0));
    std::size_t first = 0;
    for (std::size_t j = 0; j < nt; ++j) {
        // One past the cap's last caplet. The cap adds the caplets from first up to, but not
        // including, this index.
        const std::size_t last = static_cast<std::size_t>(m_termCounts[j]);
        double fixed = 0.0, low = 0.0, high = 0.0;
        for (std::size_t i = 0; i < last; ++i) {
            const double w = m_paymentDiscounts[i] * m_accruals[i];
            // Caplets of earlier caps are already solved and the exchange-traded ones are held, so
            // they count at their present value and leave the rest to the new caplets.
            if (i < first || i < eto) {
                fixed += w * BlackPrice(m_forwards[i], K, vols[i], m_fixingDates[i], 1);
            } else {
                low += w * BlackPrice(m_forwards[i], K, 0.0, m_fixingDates[i], 1);
                high += w * m_forwards[i];
            }
        }
        // If a cap is worth 0.010 and its fixed caplets 0.004, the new ones must be worth 0.006.
        // When every caplet of the cap is held, both bounds are 0 and the cap passes only if the
        // fixed part already matches its price within tolerance.
        const double target = marketPrices[j] - fixed, tolerance = capTolerance(marketPrices[j]);
        if (!(target > low - tolerance && target < high + tolerance))
            KEZ_FAIL_IN(kCtor, "No positive caplet volatilities reprice ", capName(j, K), ": its caplets after ",
                        j == 0 ? std::string("the spot date") : capName(j - 1, K), " must be worth ", target,
                        ", outside their no-arbitrage bounds (", low, ", ", high, ")");
        // Gives the pricing error of the new caplets at one scale and its derivative. Each
        // volatility is scale times shape, so the shape enters the derivative as a factor.
        const auto segment = [&](double scale, double& value, double& vega) {
            value = -target;
            vega = 0.0;
            for (std::size_t i = std::max(first, eto); i < last; ++i) {
                const double w = m_paymentDiscounts[i] * m_accruals[i];
                value += w * BlackPrice(m_forwards[i], K, scale * shape[i], m_fixingDates[i], 1);
                vega += w * shape[i] * BlackVega(m_forwards[i], K, scale * shape[i], m_fixingDates[i]);
            }
        };
        // A scale of 1 is the shape itself, so a cap that already fits is accepted on the first
        // pass and keeps its volatilities.
        double scale = 1.0, lo = 0.0, hi = std::numeric_limits<double>::infinity(), value, vega;
        bool found = false;
        for (int k = 0; k < 400 && !found; ++k) {
            segment(scale, value, vega);
            if (std::fabs(value) <= tolerance) {
                found = true;
                break;
            }
            (value > 0.0 ? hi : lo) = scale;
            // The same guarded step as in CapImpliedVol, taken on the scale instead of the
            // volatility.
            double next = vega > 0.0 ? scale - value / vega : std::numeric_limits<double>::quiet_NaN();
            if (!(next > lo && next < hi)) next = std::isfinite(hi) ? 0.5 * (lo + hi) : 2.0 * scale;
            if (next == scale || !(next > 0.0)) break;
            scale = next;
        }
        if (!found)
            KEZ_FAIL_IN(kCtor, "No positive caplet volatilities reprice ", capName(j, K), " to within ", tolerance,
                        ": the nearest misses by ", value);
        // Written back before moving on: the next cap prices these caplets as part of its fixed
        // value.
        for (std::size_t i = std::max(first, eto); i < last; ++i) vols[i] = scale * shape[i];
        first = last;
    }
}

// Strips caplet by caplet: each is worth the cap that ends with it, priced at the interpolated par
// volatility, less the caplets before it. If the par volatility is the same everywhere, that
// difference is the caplet at that same volatility, so the strip returns the quote.
void CapVolStripping::StripByBootstrap() {
    const std::size_t n = static_cast<std::size_t>(m_capletCount), nt = m_capTerms.size();
    const std::size_t var = static_cast<std::size_t>(m_interpolatedVariable);
    m_bondStrikes.assign(n, 0.0);
    std::vector<double> sigma(n), flat(n), market(nt);
    for (std::size_t a = 0; a < m_strikes.size(); ++a) {
        const double K = m_strikes[a];
        for (std::size_t i = 0; i < n; ++i) m_bondStrikes[i] = 1.0 / (1.0 + K * m_accruals[i]);
        Interpolation<double, double, double> term(m_termTimes, m_termQuotes[var][a],
                                                   static_cast<InterpolationMethod>(m_interpolationMethod), EXTRAP_LINEAR);
        if (m_interpolationMethod == INTERP_CLAMPEDCUBIC) term.autoSetBoundaryDerivatives();
        // Taken from table 0, the plain yield volatility, because it is used without conversion
        // whatever variable is interpolated.
        const double firstQuote = m_termQuotes[0][a][0];
        // Discounted, accrued value of the caplets stripped so far.
        double S = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double F = m_forwards[i], T = m_expiryTimes[i], tau = m_accruals[i];
            const double w = m_paymentDiscounts[i] * tau;
            if (T > m_termTimes[0]) {
                // The interpolation runs in the chosen variable, and the result is turned into a
                // yield volatility with this caplet's own numbers.
                const double p = m_fixingDates[i] > m_termDates[0] ? ToYieldVol(term.Interpolate(T), F, T, tau) : firstQuote;
                if (!positive(p))
                    KEZ_FAIL_IN(kCtor, "No caplet volatility for ", capName(termOfCaplet(i), K),
                                ": the par volatility interpolated at the caplet fixing on ",
                                m_fixingDates[i].ToString("-"), " is ", p);
                double C = 0.0;
                // The whole cap is priced again for each caplet, because p differs from one caplet
                // to the next and applies to all caplets before it.
                for (std::size_t j = 0; j <= i; ++j)
                    C += m_paymentDiscounts[j] * m_accruals[j] * BlackPrice(m_forwards[j], K, p, m_fixingDates[j], 1);
                // Dividing by discount factor and accrual gives the undiscounted value that
                // CapletImpliedVol expects.
                const double target = (C - S) / w;
                sigma[i] = CapletImpliedVol(target, F, K, m_fixingDates[i], 1);
                if (sigma[i] < 0.0)
                    KEZ_FAIL_IN(kCtor, "No caplet volatility for ", capName(termOfCaplet(i), K),
                                ": the caplet fixing on ", m_fixingDates[i].ToString("-"), " would be worth ", target,
                                " on its forward ", F, ", outside its no-arbitrage bounds (",
                                BlackPrice(F, K, 0.0, m_fixingDates[i], 1), ", ", F, ")");
            } else {
                sigma[i] = firstQuote;
            }
            storeColumn(a, i, sigma[i]);
            // Added for caplets of the first term as well, at the volatility just stored, so that
            // S matches what the next caplet has to subtract.
            S += w * BlackPrice(F, K, sigma[i], m_fixingDates[i], 1);
        }
        // Checks the result against the quotes themselves, each cap at its flat volatility, and
        // not against the interpolated values used on the way.
        for (std::size_t j = 0; j < nt; ++j) {
            std::fill(flat.begin(), flat.end(), m_termQuotes[0][a][j]);
            market[j] = capPrice(j, K, flat);
        }
        requireRepriced(K, market, sigma);
    }
}

// Reads each caplet's smile at a strike equal to its own forward, which is what at the money means
// here, and stores the result in all eight forms. Forwards outside the quoted strikes are
// extrapolated linearly.
void CapVolStripping::ComputeATMVols() {
    const std::size_t n = static_cast<std::size_t>(m_capletCount);
    const std::size_t var = static_cast<std::size_t>(m_interpolatedVariable);
    for (auto& v : m_atmVols) v.assign(n, 0.0);
    Interpolation<double, double, double> smile(m_strikes, m_capletVols[var][0],
                                                static_cast<InterpolationMethod>(m_interpolationMethod), EXTRAP_LINEAR);
    for (std::size_t i = 0; i < n; ++i) {
        // The object built above serves all caplets; each pass replaces its points, with the
        // strikes unchanged.
        smile.setPoints(m_strikes, m_capletVols[var][i]);
        const double F = m_forwards[i], T = m_expiryTimes[i], tau = m_accruals[i];
        const double v = smile.Interpolate(F);
        const double y = ToYieldVol(v, F, T, tau), p = ToPriceVol(v, F, T, tau);
        // Listed in the order of the codes in variableValue, since buildQueryGrids picks an entry
        // by that code. A yield volatility of 0.2 with F 0.03 and T 2 starts the list as 0.2,
        // 0.006, 0.012, 0.08.
        const double values[8] = {y, y * F, y * F * T, y * y * T, p, p * F, p * F * T, p * p * T};
        for (std::size_t c = 0; c < 8; ++c) m_atmVols[c][i] = values[c];
    }
}

// Interpolates between the forwards of the strip's caplets by fixing date; it does not ask the
// forward curve again, so between two fixings the answer depends on the interpolation method.
double CapVolStripping::ATMRate(const Date& date) const { return m_forwardInterpolator.Interpolate(timeTo(date)); }

double CapVolStripping::FairSwapRate(const Date& valueDate, const Date& startDate, const Date& endDate) const {
    // The swap pays at the index frequency, so a tenor that does not divide the year rounds the
    // payments to the next coarser standard frequency; the floating leg still fixes on the index.
    const Frequency frequency =
        m_indexTenor == Period("7D") ? Weekly
                                     : longToFrequency(static_cast<std::int32_t>(12.0 / m_indexTenor.ToMonths()));
    const Schedule schedule(startDate, endDate, frequency, Calendar(), Actual, false, false, false, false, true, true,
                            Date(), false);
    const boost::shared_ptr<Calendar> calendar = boost::make_shared<Calendar>(m_calendar);
    VanillaSwap swap(valueDate, schedule, 0.05, calendar, m_dayCounter, true, frequency, m_dayCounter, 0, Once,
                     1000000.0, "", 0, 0.0, false, -1, true, 0, 0, calendar, calendar, 0, 0);
    return swap.FairValue(m_discountCurve, m_discountCurve, m_forwardCurve, m_discountCurve);
}

} // namespace kez
