/*
 * Values the premium and protection sides of a credit default swap, either exactly or by Simpson's
 * rule. The exact path merges curve pillars, and accrual ends where asked, into one date grid with
 * survival and discount factors; PrepareExact turns it into terms that do not depend on survival,
 * and ExactPV combines those terms with the survival on the grid. A caller can therefore replace
 * the survival values and repeat only the last step. The Simpson path splits the time to maturity
 * at the accrual starts and works out one discounted default probability per period, which both
 * legs can share.
 */
#include "kez/bonds/CreditDefaultSwapLegs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

namespace {

const DayCounter& act365() {
    static const DayCounter dc(DayCounter::Act365Fixed);
    return dc;
}

double yf365(const Date& a, const Date& b) { return act365().YearFraction(a, b); }

// Rates with |r + h| below this take the limit of their closed forms.
constexpr double kTinyRate = 1e-12;

void requireCurves(const boost::shared_ptr<CreditCurve>& credit, const boost::shared_ptr<YieldCurve>& discount,
                   const char* where) {
    // Callers dereference both pointers right after this check.
    if (!credit || !discount) KEZ_FAIL_IN(where, "A credit default swap leg needs a credit curve and a discount curve");
}

// The dates of a list strictly after s0, in order.
std::vector<Date> after(const std::vector<Date>& dates, const Date& s0) {
    std::vector<Date> out;
    for (const Date& d : dates)
        if (d > s0) out.push_back(d);
    // Grid merges the lists from their fronts and relies on this order. A date that occurs twice
    // in one list is kept twice.
    std::sort(out.begin(), out.end());
    return out;
}

// The discount curve's continuous Act365Fixed forward rate between two grid dates; a spline
// curve answers with its own forward.
double rateBetween(const YieldCurve& discount, const Date& g0, const Date& g1, double df0, double df1) {
    if (discount.m_interpolationMethod == 9) return discount.ForwardRate(g0, g1, act365(), true, Continuous);
    const double y = yf365(g0, g1);
    // Equal dates get a rate of zero instead of a division by zero. With factors 0.99 and 0.98 a
    // quarter of a year apart the rate is ln(0.99 / 0.98) / 0.25, about 0.0406.
    return y == 0.0 ? 0.0 : std::log(df0 / df1) / y;
}

} // namespace

CreditDefaultSwapGenericLeg::CreditDefaultSwapGenericLeg(double notional, const Date& tradeDate,
                                                         const Date& maturityDate, const Date& valuationDate,
                                                         int convention, const Schedule& paymentSchedule,
                                                         const Schedule& accrualStartSchedule,
                                                         const Schedule& accrualEndSchedule)
    : m_notional(notional), m_tradeDate(tradeDate), m_maturityDate(maturityDate), m_valuationDate(valuationDate),
      m_paymentSchedule(paymentSchedule), m_accrualStartSchedule(accrualStartSchedule),
      m_accrualEndSchedule(accrualEndSchedule), m_cdsConvention(convention) {}

CreditDefaultSwapGenericLeg::CreditDefaultSwapGenericLeg(const CreditDefaultSwapGenericLeg& other)
    : ObjectInterface(other), m_notional(other.m_notional), m_tradeDate(other.m_tradeDate),
      m_maturityDate(other.m_maturityDate), m_valuationDate(other.m_valuationDate),
      m_paymentSchedule(other.m_paymentSchedule), m_accrualStartSchedule(other.m_accrualStartSchedule),
      m_accrualEndSchedule(other.m_accrualEndSchedule), m_cdsConvention(other.m_cdsConvention) {}

CreditDefaultSwapGenericLeg::~CreditDefaultSwapGenericLeg() = default;

// The later of the day after the trade and the valuation date. For a trade on 10 March, a
// valuation that same day starts the grid on 11 March, and one on 15 April starts it on 15 April.
Date CreditDefaultSwapGenericLeg::GridStart() const {
    const Date dayAfterTrade = m_tradeDate + 1;
    return dayAfterTrade > m_valuationDate ? dayAfterTrade : m_valuationDate;
}

// Merges the sorted lists by taking the smallest unread date again and again, from the grid's
// start to the maturity. Where onCurves is given it is filled in step with the grid, 1 for a date
// the protection leg must use and 0 for one that is only an accrual end.
std::vector<Date> CreditDefaultSwapGenericLeg::Grid(const CreditCurve& credit, const YieldCurve& discount,
                                                    bool withAccrualEnds, std::vector<char>* onCurves) const {
    const Date s0 = GridStart();
    // The two curves must stay at positions 0 and 1, because the flag below is set for l < 2.
    std::vector<std::vector<Date>> lists{after(credit.m_dates, s0), after(discount.m_dates, s0)};
    if (withAccrualEnds) lists.push_back(after(m_accrualEndSchedule.Dates(), s0));
    std::vector<std::size_t> next(lists.size(), 0);
    std::vector<Date> grid{s0};
    // The start of the grid counts as a curve date whether or not a pillar falls on it, and so
    // does the maturity below.
    if (onCurves != nullptr) onCurves->assign(1, 1);
    for (;;) {
        bool found = false;
        Date smallest;
        for (std::size_t l = 0; l < lists.size(); ++l) {
            if (next[l] >= lists[l].size()) continue;
            const Date& d = lists[l][next[l]];
            // Dates on or after the maturity are never taken, so the maturity enters once, when
            // the lists have no earlier date left. As the lists are sorted, one that has reached
            // this point offers nothing more.
            if (d >= m_maturityDate) continue;
            if (!found || d < smallest) smallest = d;
            found = true;
        }
        if (!found) {
            // If the maturity is not after the start, the grid is the start date alone. It then
            // has no intervals, and the exact protection and accrued premium come to zero.
            if (m_maturityDate > s0) {
                grid.push_back(m_maturityDate);
                if (onCurves != nullptr) onCurves->push_back(1);
            }
            return grid;
        }
        grid.push_back(smallest);
        char curve = 0;
        // Moves on every list that holds this date, so a pillar shared by both curves enters the
        // grid once. If an accrual end falls on a pillar the date still gets flag 1. Each list
        // moves by one entry only, so a date repeated within a list comes out twice.
        for (std::size_t l = 0; l < lists.size(); ++l)
            if (next[l] < lists[l].size() && lists[l][next[l]] == smallest) {
                ++next[l];
                if (l < 2) curve = 1;
            }
        if (onCurves != nullptr) onCurves->push_back(curve);
    }
}

// Reads survival and discount factor once per date, so that dates, onCurves, q and df share one
// index.
CreditDefaultSwapGrid CreditDefaultSwapGenericLeg::ExactGrid(const CreditCurve& credit, const YieldCurve& discount,
                                                             bool withAccrualEnds) const {
    CreditDefaultSwapGrid grid;
    grid.dates = Grid(credit, discount, withAccrualEnds, &grid.onCurves);
    grid.q.reserve(grid.dates.size());
    grid.df.reserve(grid.dates.size());
    for (const Date& d : grid.dates) {
        grid.q.push_back(credit.NoDefaultProbability(d));
        grid.df.push_back(discount.DiscountFactor(d));
    }
    return grid;
}

// The times, in years from the valuation date, that bound the premium periods: n starts give n + 1
// breaks, the last being the maturity.
std::vector<double> CreditDefaultSwapGenericLeg::SimpsonBreaks() const {
    const std::vector<Date>& starts = m_accrualStartSchedule.Dates();
    const std::size_t n = starts.size();
    std::vector<double> t(n + 1, 0.0);
    if (n == 0) return {};
    // A first period already running is cut off at the valuation date. With a valuation on 1 May,
    // starts on 20 March and 20 June and maturity on 20 September, the breaks are 0, 50/365 and
    // 142/365.
    t[0] = m_valuationDate < starts[0] ? yf365(m_valuationDate, starts[0]) : 0.0;
    for (std::size_t i = 1; i < n; ++i)
        t[i] = yf365(m_valuationDate, starts[i]);
    t[n] = yf365(m_valuationDate, m_maturityDate);
    return t;
}

std::vector<double> CreditDefaultSwapGenericLeg::SimpsonPieces(const CreditCurve& credit,
                                                               const YieldCurve& discount) const {
    const std::vector<double> t = SimpsonBreaks();
    std::vector<double> pieces;
    // Piece i belongs to period i, which the fee leg's SimpsonPV relies on. Without periods there
    // are no breaks and the result is empty.
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        pieces.push_back(SimpsonPiece(credit, discount, t[i], t[i + 1]));
    return pieces;
}

// The discounted probability of default between times x and z, with the default taken as equally
// likely at any moment in between: the fall in survival times the average discount factor.
double CreditDefaultSwapGenericLeg::SimpsonPiece(const CreditCurve& credit, const YieldCurve& discount, double x,
                                                 double z) const {
    // An empty interval would divide by zero in the last line.
    if (!(z != x)) return 0.0;
    // The times run from the valuation date; each curve counts from its own date, so move them.
    const double creditOffset = (m_valuationDate - credit.m_referenceDate) / 365.0;
    const double discountOffset = discount.m_dayCounter.YearFraction(discount.m_referenceDate, m_valuationDate);
    // Sixteen steps, an even number as Simpson's rule requires. The two ends have weight 1 and the
    // inner points alternate between 4 and 2, starting and ending with 4.
    const double d = (z - x) / 16.0;
    double sum = discount.DiscountFactor(x + discountOffset) + discount.DiscountFactor(z + discountOffset);
    for (int k = 1; k < 16; ++k)
        sum += (k % 2 == 1 ? 4.0 : 2.0) * discount.DiscountFactor(x + k * d + discountOffset);
    // With a discount factor of 1 everywhere the weights add up to 2 + 8 * 4 + 7 * 2 = 48, so the
    // integral is 16 d = z - x and the result is just the default probability q.
    const double integral = d / 3.0 * sum;
    const double q = credit.NoDefaultProbability(x + creditOffset) - credit.NoDefaultProbability(z + creditOffset);
    return q / (z - x) * integral;
}

// ---------------------------------------------------------------------------------------------

CreditDefaultSwapFeeLeg::CreditDefaultSwapFeeLeg(double notional, const Date& tradeDate, const Date& maturityDate,
                                                 const Date& valuationDate, double spread,
                                                 const boost::shared_ptr<Calendar>& calendar,
                                                 const DayCounter& dayCounter, int convention,
                                                 const Schedule& paymentSchedule, const Schedule& accrualStartSchedule,
                                                 const Schedule& accrualEndSchedule)
    : CreditDefaultSwapGenericLeg(notional, tradeDate, maturityDate, valuationDate, convention, paymentSchedule,
                                  accrualStartSchedule, accrualEndSchedule),
      m_spread(spread), m_dayCounter(dayCounter), m_calendar(calendar) {}

CreditDefaultSwapFeeLeg::CreditDefaultSwapFeeLeg(const CreditDefaultSwapFeeLeg& other)
    : ObjectInterface(other), CreditDefaultSwapGenericLeg(other), m_spread(other.m_spread),
      m_dayCounter(other.m_dayCounter), m_calendar(other.m_calendar) {}

CreditDefaultSwapFeeLeg::~CreditDefaultSwapFeeLeg() = default;

const std::type_info& CreditDefaultSwapFeeLeg::GetTypeInfo() const { return typeid(*this); }

// The full premium of period i if no default occurs. The end date is the last day accrued, so the
// count runs to the day after it. From 20 March to 19 June that is 92 days; on a 360-day year, a
// notional of 10,000,000 and a spread of 0.01 pay about 25,556.
double CreditDefaultSwapFeeLeg::PeriodPremium(std::size_t i) const {
    const Date& start = m_accrualStartSchedule.Dates()[i];
    const Date& end = m_accrualEndSchedule.Dates()[i];
    return m_notional * m_spread * m_dayCounter.YearFraction(start, end + 1);
}

double CreditDefaultSwapFeeLeg::ExactPV(boost::shared_ptr<CreditCurve> credit,
                                        boost::shared_ptr<YieldCurve> discount) const {
    requireCurves(credit, discount, "CreditDefaultSwapFeeLeg::ExactPV");
    // Asks for the accrual ends as well, so that no interval after the grid's start runs across
    // the end of a period.
    return ExactPV(*credit, *discount, ExactGrid(*credit, *discount, true));
}

double CreditDefaultSwapFeeLeg::ExactPV(const CreditCurve& credit, const YieldCurve& discount,
                                        const CreditDefaultSwapGrid& values) const {
    CreditDefaultSwapExactTerms terms;
    PrepareExact(credit, discount, values, terms);
    return ExactPV(credit, terms, values);
}

// Works out the parts of the premium leg that stay the same while survival moves: the premium,
// payment discount factor and grid position of each period, then the accrual terms of each grid
// interval. The survival in values is not read.
void CreditDefaultSwapFeeLeg::PrepareExact(const CreditCurve& credit, const YieldCurve& discount,
                                           const CreditDefaultSwapGrid& values,
                                           CreditDefaultSwapExactTerms& terms) const {
    const std::vector<Date>& starts = m_accrualStartSchedule.Dates();
    const std::vector<Date>& ends = m_accrualEndSchedule.Dates();
    const std::vector<Date>& pays = m_paymentSchedule.Dates();
    const std::size_t n = std::min({starts.size(), ends.size(), pays.size()});

    // The accrual ends after the grid's start are grid dates, whose survival is read already.
    terms.premium.resize(n);
    terms.paymentDf.resize(n);
    terms.endAt.resize(n);
    terms.ends.assign(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(n));
    std::size_t g = 0;
    // Finds each accrual end on the grid in one pass, as g only moves forward; this needs the ends
    // in ascending order. An end before the grid's start gets kOffGrid, as happens when a payment
    // falls on the valuation date and its period ended the day before.
    for (std::size_t i = 0; i < n; ++i) {
        while (g < values.dates.size() && values.dates[g] < ends[i]) ++g;
        terms.endAt[i] =
            g < values.dates.size() && values.dates[g] == ends[i] ? g : CreditDefaultSwapExactTerms::kOffGrid;
        // The spread enters here, so a later change to m_spread does not reach terms already
        // prepared.
        terms.premium[i] = PeriodPremium(i);
        terms.paymentDf[i] = discount.DiscountFactor(pays[i]);
    }

    // Premium accrued up to a default: the bare premium per year of the period, not one already
    // weighted by survival and discounting, which the integral supplies.
    terms.accruals.clear();
    const std::vector<Date>& grid = values.dates;
    std::size_t p = 0;
    for (std::size_t k = 0; k + 1 < grid.size(); ++k) {
        const Date& g0 = grid[k];
        const Date& g1 = grid[k + 1];
        // The grid starts after the valuation date, so the periods already over when an interval
        // begins are passed here rather than on reaching their end dates, which may lie before it.
        while (p < n && !(ends[p] > g0))
            ++p;
        // The last period is over, so the remaining intervals accrue nothing.
        if (p == n) break;
        const double periodYears = yf365(starts[p], ends[p]);
        // A period that starts and ends on the same day would divide by zero in the rate below.
        if (!(periodYears > 0.0)) continue;
        if (g0 == g1) credit.ForwardHazardRate(g0, g1); // refuses
        CreditDefaultSwapExactTerms::Accrual a;
        a.k = k;
        a.rate = terms.premium[p] / periodYears;
        a.r = rateBetween(discount, g0, g1, values.df[k], values.df[k + 1]);
        // Time accrued since the period began, at each end of the interval; a default in between
        // owes the premium for the time up to it.
        a.tau0 = yf365(starts[p], g0);
        a.tau1 = yf365(starts[p], g1);
        a.years = (g1 - g0) / 365.0;
        a.dfRatio = values.df[k + 1] / values.df[k];
        const double delta = yf365(g0, g1);
        // The integral of (tau0 + s) over s from 0 to delta, which is the accrual integral when r
        // + h is zero. For tau0 = 0 and delta = 0.25 it is 0.03125.
        a.tinyIntegral = a.tau0 * delta + 0.5 * delta * delta;
        terms.accruals.push_back(a);
    }
}

// Adds the premiums paid if the name survives each accrual end to the premium owed on a default
// within a period. It works from the terms alone and uses the curve only for ends that are off the
// grid.
double CreditDefaultSwapFeeLeg::ExactPV(const CreditCurve& credit, const CreditDefaultSwapExactTerms& terms,
                                        const CreditDefaultSwapGrid& values) {
    double premium = 0.0;
    for (std::size_t i = 0; i < terms.premium.size(); ++i) {
        const std::size_t g = terms.endAt[i];
        const double q =
            g != CreditDefaultSwapExactTerms::kOffGrid ? values.q[g] : credit.NoDefaultProbability(terms.ends[i]);
        premium += terms.premium[i] * q * terms.paymentDf[i];
    }
    double accrued = 0.0;
    for (const CreditDefaultSwapExactTerms::Accrual& a : terms.accruals) {
        const double q0 = values.q[a.k], q1 = values.q[a.k + 1];
        // The constant hazard rate that takes survival from q0 to q1 over the interval. Both must
        // be positive for the logarithm to be finite.
        const double h = std::log(q0 / q1) / a.years;
        const double lambda = a.r + h;
        // Integrates (tau0 + s) * exp(-lambda * s) over the interval, the time accrued at default
        // weighted by discounting and survival. Near lambda = 0 the closed form divides two
        // vanishing numbers, so the prepared limit is used.
        double integral;
        if (std::fabs(lambda) < kTinyRate) {
            integral = a.tinyIntegral;
        } else {
            // Equals exp(-lambda * delta) when the rate comes from the grid's discount factors,
            // which saves a call to exp for each trial. With tau0 = 0, tau1 = 0.25 and lambda =
            // 0.04 the integral is about 0.03104, just under its limit of 0.03125.
            const double ratio = a.dfRatio * q1 / q0;
            integral = ((a.tau0 + 1.0 / lambda) - (a.tau1 + 1.0 / lambda) * ratio) / lambda;
        }
        // The integral starts from 1 at the beginning of the interval, so survival and discounting
        // up to there are multiplied in. With a hazard rate of zero nothing is added.
        accrued += integral * q0 * values.df[a.k] * h * a.rate;
    }
    return premium + accrued;
}

double CreditDefaultSwapFeeLeg::SimpsonPV(boost::shared_ptr<CreditCurve> credit,
                                          boost::shared_ptr<YieldCurve> discount) const {
    requireCurves(credit, discount, "CreditDefaultSwapFeeLeg::SimpsonPV");
    return SimpsonPV(*credit, *discount, SimpsonPieces(*credit, *discount));
}

// Expects pieces from SimpsonPieces on the same two curves, one per period.
double CreditDefaultSwapFeeLeg::SimpsonPV(const CreditCurve& credit, const YieldCurve& discount,
                                          const std::vector<double>& pieces) const {
    const std::vector<Date>& ends = m_accrualEndSchedule.Dates();
    const std::vector<Date>& pays = m_paymentSchedule.Dates();
    const std::size_t n = std::min({pieces.size(), ends.size(), pays.size()});
    double value = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double c = PeriodPremium(i);
        // Survival is taken at the accrual end but discounting at the payment date, as the premium
        // is earned by the first and paid on the second.
        value += c * credit.NoDefaultProbability(ends[i]) * discount.DiscountFactor(pays[i]);
        // A default within the period is taken to owe half its premium, in line with the even
        // spread of defaults in the piece.
        value += c * 0.5 * pieces[i];
    }
    return value;
}

// ---------------------------------------------------------------------------------------------

CreditDefaultSwapContingentLeg::CreditDefaultSwapContingentLeg(double notional, const Date& tradeDate,
                                                               const Date& maturityDate, const Date& valuationDate,
                                                               double recoveryRate, const DayCounter& dayCounter,
                                                               int convention, const Schedule& paymentSchedule,
                                                               const Schedule& accrualStartSchedule,
                                                               const Schedule& accrualEndSchedule)
    : CreditDefaultSwapGenericLeg(notional, tradeDate, maturityDate, valuationDate, convention, paymentSchedule,
                                  accrualStartSchedule, accrualEndSchedule),
      m_recoveryRate(recoveryRate), m_dayCounter(dayCounter) {}

CreditDefaultSwapContingentLeg::CreditDefaultSwapContingentLeg(const CreditDefaultSwapContingentLeg& other)
    : ObjectInterface(other), CreditDefaultSwapGenericLeg(other), m_recoveryRate(other.m_recoveryRate),
      m_dayCounter(other.m_dayCounter) {}

CreditDefaultSwapContingentLeg::~CreditDefaultSwapContingentLeg() = default;

const std::type_info& CreditDefaultSwapContingentLeg::GetTypeInfo() const { return typeid(*this); }

double CreditDefaultSwapContingentLeg::ExactPV(boost::shared_ptr<CreditCurve> credit,
                                               boost::shared_ptr<YieldCurve> discount) const {
    requireCurves(credit, discount, "CreditDefaultSwapContingentLeg::ExactPV");
    // Leaves out the accrual ends, which do not bear on protection. A grid that has them gives the
    // same pairs, since PrepareExact skips dates without the curve flag.
    return ExactPV(*credit, *discount, ExactGrid(*credit, *discount, false));
}

double CreditDefaultSwapContingentLeg::ExactPV(const CreditCurve& credit, const YieldCurve& discount,
                                               const CreditDefaultSwapGrid& values) const {
    CreditDefaultSwapExactTerms terms;
    PrepareExact(credit, discount, values, terms);
    return ExactPV(terms, values);
}

// Fills only the protections, so the fee leg's terms in the same object are left alone. As there,
// no survival is read, and the result serves any survival values on the same dates.
void CreditDefaultSwapContingentLeg::PrepareExact(const CreditCurve& credit, const YieldCurve& discount,
                                                  const CreditDefaultSwapGrid& values,
                                                  CreditDefaultSwapExactTerms& terms) const {
    terms.protections.clear();
    const std::vector<Date>& grid = values.dates;
    // A single date has no interval to protect, and the leg is then worth zero.
    if (grid.size() < 2) return;
    // Pairs of neighbouring dates on the curves; the accrual ends between them are passed over.
    std::size_t k = 0;
    while (k < grid.size() && !values.onCurves[k]) ++k;
    for (std::size_t j = k + 1; j < grid.size(); ++j) {
        // With flags 1, 0, 1 the pair is (0, 2): the accrual end at 1 is stepped over, which is
        // why a term stores both of its positions.
        if (!values.onCurves[j]) continue;
        const Date& g0 = grid[k];
        const Date& g1 = grid[j];
        if (g0 == g1) credit.ForwardHazardRate(g0, g1); // refuses
        CreditDefaultSwapExactTerms::Protection p;
        p.k = k;
        p.j = j;
        p.delta = yf365(g0, g1);
        p.r = rateBetween(discount, g0, g1, values.df[k], values.df[j]);
        p.years = (g1 - g0) / 365.0;
        terms.protections.push_back(p);
        // The next interval begins where this one ends, so the pairs cover the grid without gaps.
        k = j;
    }
}

double CreditDefaultSwapContingentLeg::ExactPV(const CreditDefaultSwapExactTerms& terms,
                                               const CreditDefaultSwapGrid& values) const {
    double sum = 0.0;
    for (const CreditDefaultSwapExactTerms::Protection& p : terms.protections) {
        // Flat hazard rate between the two dates, from survival as it stands in values now. This
        // is where a new trial curve enters the leg.
        const double h = std::log(values.q[p.k] / values.q[p.j]) / p.years;
        const double lambda = p.r + h;
        // The integral of exp(-lambda * s) over the interval, which tends to delta as lambda goes
        // to zero.
        const double factor = std::fabs(lambda) < kTinyRate ? p.delta : (1.0 - std::exp(-lambda * p.delta)) / lambda;
        sum += values.q[p.k] * values.df[p.k] * h * factor;
    }
    // Only the part not recovered is paid. With q and df at 1, h = 0.02, r = 0.03 and one year,
    // factor is about 0.9754 and sum 0.01951; a recovery rate of 0.4 on 10,000,000 then gives
    // about 117,049.
    return (1.0 - m_recoveryRate) * m_notional * sum;
}

double CreditDefaultSwapContingentLeg::SimpsonPV(boost::shared_ptr<CreditCurve> credit,
                                                 boost::shared_ptr<YieldCurve> discount) const {
    requireCurves(credit, discount, "CreditDefaultSwapContingentLeg::SimpsonPV");
    return SimpsonPV(SimpsonPieces(*credit, *discount));
}

// Each piece is already a discounted default probability, so their sum only needs scaling by the
// loss on default. Without pieces the leg is worth zero.
double CreditDefaultSwapContingentLeg::SimpsonPV(const std::vector<double>& pieces) const {
    double sum = 0.0;
    for (double piece : pieces)
        sum += piece;
    return (1.0 - m_recoveryRate) * m_notional * sum;
}

} // namespace kez
