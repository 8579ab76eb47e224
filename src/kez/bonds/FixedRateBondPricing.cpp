// Prices and yields of the fixed-rate bond under the general and the CHN conventions.
#include "kez/bonds/FixedRateBond.hpp"

#include <array>
#include <cmath>
#include <stdexcept>

#include "kez/bonds/CouponPeriods.hpp"
#include "kez/bonds/Indexation.hpp"
#include "kez/core/Error.hpp"

namespace kez {

namespace {

constexpr double kYieldTolerance = 1e-9;

const Date& front(const Schedule& s) {
    if (s.Dates().empty()) throw std::out_of_range("invalid vector subscript");
    return s.Dates().front();
}

[[noreturn]] void refuseOnce() { KEZ_FAIL("Frequency Once is not supported by the general bond conventions"); }

// A maturity on the last day of its month rolls to month ends, unless the bond's first accrual
// start says otherwise: a start on the same day of the month that is no month end itself (28
// February 2008 for a maturity of 28 February 2009, 30 January for 30 April) shows a bond that rolls
// on that day, whose maturity is a month end only because the month is short.
bool incidentalMonthEnd(const Date& maturity, const Date& issue) {
    return !issue.IsNull() && !issue.IsEndOfMonth() && issue.DayOfMonth() == maturity.DayOfMonth();
}

// The convention's days from the period start to settlement. Under 30E+/360 and 30U/360 a 31st
// counts differently as a start and as an end, so the period less the days left to its end is not
// the days run (15 to 31 January is 16 days, but 180 less 165 is 15); the inclusive counts are
// taken from the start too (below); the other conventions give one figure either way and keep the
// subtraction, which also caps a settlement after the period's end at the whole period.
double daysRun(const DayCounter& dc, const Date& start, const Date& settlement, const Date& end) {
    const double left = std::max(0.0, static_cast<double>(dc.DayCount(settlement, end)));
    const double period = static_cast<double>(dc.DayCount(start, end));
    const auto c = dc.convention();
    if ((c == DayCounter::ThirtyEPlus360 || c == DayCounter::ThirtyU360) && settlement < end)
        return static_cast<double>(dc.DayCount(start, settlement));
    // The inclusive counts add the first day to every count: the days run from the period start to
    // settlement count it as the period does (15 January to 1 February is 18 of the period's 182), not
    // the period less the days left (182 less 165, 17). On the period's first day nothing has run.
    if ((c == DayCounter::Act360Inclusive || c == DayCounter::Act365Inclusive) && start < settlement &&
        settlement < end)
        return static_cast<double>(dc.DayCount(start, settlement));
    return period - left;
}

// Actual/Actual (AFB): whole years counted back from the later date, the rest over 366 days when a
// 29 February falls in it (its end included), else over 365. Only the accrual of an ActActAFB bond
// uses it; its coupons, periods and times at a yield are those of Act/Act (ICMA).
double afbYearFraction(const Date& d1, const Date& d2) {
    if (!(d1 < d2)) return d1 == d2 ? 0.0 : -afbYearFraction(d2, d1);
    Date end = d2;
    double years = 0.0;
    for (;;) {
        const Date::YMD e = end.YearMonthDay();
        // A year back from 29 February is 28 February; a year back onto 28 February of a leap year
        // is its 29th.
        Date back = (e.month == 2 && e.day == 29) ? Date(28, 2, e.year - 1) : Date(e.day, e.month, e.year - 1);
        const Date::YMD b = back.YearMonthDay();
        if (b.month == 2 && b.day == 28 && Date::isLeapYear(b.year)) back = Date(29, 2, b.year);
        if (back < d1) break;
        years += 1.0;
        end = back;
    }
    double days = 365.0;
    for (const std::int32_t y : {end.Year(), d1.Year()}) {
        if (!Date::isLeapYear(y)) continue;
        const Date leapDay(29, 2, y);
        if (d1 <= leapDay && leapDay < end) {
            days = 366.0;
            break;
        }
    }
    return years + static_cast<double>(end - d1) / days;
}

} // namespace

// ----------------------------------------------------------------------------------------------
// The root finder

BondNewtonSolver::BondNewtonSolver(FixedRateBond& bond, Objective objective, double tolerance)
    : m_bond(bond), m_objective(objective), m_tolerance(tolerance) {}

double BondNewtonSolver::Solve(double start, double target, double lower) const {
    if (std::isnan(target) || std::isnan(lower))
        KEZ_FAIL("Newton: can not calibrate ", m_bond.describe(), ": the target is not a number");
    auto h = [&](double x) { return m_objective(m_bond, x) - target; };
    // A start at or below the floor, or not a number, moves just inside the domain.
    double x = std::isfinite(start) ? start : 0.0;
    if (!(x > lower)) x = lower + std::max(0.5, 0.5 * std::fabs(lower));
    double hx = h(x);
    for (int k = 0; k < 200 && !std::isfinite(hx); ++k) {
        const double closer = std::isfinite(lower) ? lower + 0.5 * (x - lower) : 0.5 * x;
        // Halving onto the floor itself would ask for a price where the bond has none.
        if (!(closer > lower) || closer == x) break;
        x = closer;
        hx = h(x);
    }
    if (!std::isfinite(hx))
        KEZ_FAIL("Newton: can not calibrate ", m_bond.describe(), ": its price is not a finite number at the yield ", x,
                 " (is a coupon or the face value not a number?)");
    // The bracket [a, b] holds a sign change of h once one has been seen.
    bool bracketed = false;
    double a = 0.0, b = 0.0, ha = 0.0;
    double best = x, hBest = hx;
    // Newton crawls where the price grows like a high power of the discount (a far yield on a long
    // bond, where a step gains a factor e): a step that does not halve the miss is followed by a
    // bisection of the bracket.
    bool bisectNext = false;
    for (int i = 0; i < 400 && std::isfinite(hx) && hx != 0.0; ++i) {
        const double e = 1e-6 * std::max(1.0, std::fabs(x));
        const double xl = x - e > lower ? x - e : x;
        const double xu = x + e;
        const double slope = (h(xu) - h(xl)) / (xu - xl);
        double next = x - hx / slope;
        if (bracketed) {
            if (bisectNext || !(next > a && next < b)) next = 0.5 * (a + b);
        } else if (!std::isfinite(next) || !(next > lower)) {
            next = std::isfinite(lower) ? 0.5 * (x + lower) : x - 2.0 * (1.0 + std::fabs(x));
        }
        double hn = h(next);
        // Where the objective has no finite value the step is halved back towards x.
        for (int k = 0; k < 200 && !std::isfinite(hn); ++k) {
            next = 0.5 * (x + next);
            hn = h(next);
        }
        if (!std::isfinite(hn)) break;
        if ((hn < 0.0) != (hx < 0.0)) {
            bracketed = true;
            a = std::min(x, next);
            b = std::max(x, next);
            ha = a == x ? hx : hn;
        } else if (bracketed) {
            // Keep the end whose sign differs from the new point's.
            if ((hn < 0.0) == (ha < 0.0)) {
                a = next;
                ha = hn;
            } else {
                b = next;
            }
        }
        const double moved = std::fabs(next - x);
        bisectNext = bracketed && !(std::fabs(hn) <= 0.5 * std::fabs(hx));
        x = next;
        hx = hn;
        if (std::fabs(hx) < std::fabs(hBest)) {
            best = x;
            hBest = hx;
        }
        if (moved <= 1e-15 * std::max(1.0, std::fabs(x))) break;
        if (bracketed && b - a <= 1e-15 * std::max(1.0, std::fabs(x))) break;
    }
    if (!(std::fabs(hBest) <= m_tolerance))
        KEZ_FAIL("Newton: can not calibrate ", m_bond.describe(), ": no point reproduces the target (closest miss ",
                 hBest, ")");
    return best;
}

double FixedRateBond::objectiveCHN(FixedRateBond& bond, double yield) {
    const double F = bond.m_faceValue;
    return bond.m_dirtyPriceForNewton - bond.dirtyPriceFromYieldCHN(yield, true, 0, true) * (F != 0.0 ? 100.0 / F : 1.0);
}

double FixedRateBond::objectiveGeneral(FixedRateBond& bond, double yield) {
    const double F = bond.m_faceValue;
    return bond.m_dirtyPriceForNewton - bond.dirtyPriceFromYield(yield, true, 0, true) * (F != 0.0 ? 100.0 / F : 1.0);
}

// ----------------------------------------------------------------------------------------------
// Input checks and year fractions

std::string FixedRateBond::describe() const {
    return className(true) + " maturing " + (m_unadjustedMaturity.IsNull() ? std::string("(no date)")
                                                                             : m_unadjustedMaturity.ToString("-"));
}

void FixedRateBond::requireYield(double yield, double floor, const char* operation) const {
    if (std::isnan(yield)) KEZ_FAIL(operation, ": the yield of ", describe(), " is not a number");
    if (!(yield > floor))
        KEZ_FAIL(operation, ": the yield ", yield, " of ", describe(), " must lie above ", floor,
                 ", where its compounding base reaches zero");
    if (!std::isfinite(yield)) KEZ_FAIL(operation, ": the yield of ", describe(), " must be finite");
}

void FixedRateBond::requirePrice(double price, const char* what, const char* operation) const {
    if (!(price > 0.0) || !std::isfinite(price))
        KEZ_FAIL(operation, ": the ", what, " ", price, " of ", describe(), " must be a positive number");
}

void FixedRateBond::requireAccrualStarted(const Date& start) const {
    if (m_settlement < start)
        KEZ_FAIL("The settlement date ", m_settlement.ToString("-"), " of ", describe(),
                 " precedes the start of its first accrual period ", start.ToString("-"),
                 " (its issue or value date): nothing has accrued");
}

CouponPeriodShare FixedRateBond::firstPeriodShare() const {
    const std::shared_ptr<const SettlementTerms> terms = settlementTerms();
    return terms->firstKnown ? terms->first : measuredFirstPeriodShare();
}

CouponPeriodShare FixedRateBond::measuredFirstPeriodShare() const {
    return firstCouponPeriodShare(*m_calendar, rollsToMonthEnd(), m_frequency, m_dayCounter, m_unadjustedStartSchedule,
                                  m_unadjustedEndSchedule);
}

std::shared_ptr<const FixedRateBond::SettlementTerms> FixedRateBond::settlementTerms() const {
    const std::vector<Date>& starts = m_unadjustedStartSchedule.Dates();
    const std::vector<Date>& ends = m_unadjustedEndSchedule.Dates();
    const Date firstStart = starts.empty() ? Date() : starts.front();
    const Date firstEnd = ends.empty() ? Date() : ends.front();
    const std::uint64_t version = m_calendar ? m_calendar->HolidayVersion() : 0;
    auto current = [&](const SettlementTerms& t) {
        return t.calendar == m_calendar.get() && t.holidayVersion == version && t.frequency == m_frequency &&
               t.convention == m_dayCounter.convention() && t.couponType == m_couponType && t.endToEnd == m_EndToEnd &&
               t.issue == m_issueDate && t.settlement == m_settlement && t.maturity == m_maturity &&
               t.unadjustedMaturity == m_unadjustedMaturity && t.startCount == starts.size() &&
               t.endCount == ends.size() && t.firstStart == firstStart && t.firstEnd == firstEnd;
    };
    {
        std::lock_guard<std::mutex> lock(m_settlementTermsLock);
        if (m_settlementTerms && current(*m_settlementTerms)) return m_settlementTerms;
    }
    auto terms = std::make_shared<SettlementTerms>();
    SettlementTerms& t = *terms;
    t.calendar = m_calendar.get();
    t.holidayVersion = version;
    t.frequency = m_frequency;
    t.convention = m_dayCounter.convention();
    t.couponType = m_couponType;
    t.endToEnd = m_EndToEnd;
    t.issue = m_issueDate;
    t.settlement = m_settlement;
    t.maturity = m_maturity;
    t.unadjustedMaturity = m_unadjustedMaturity;
    t.startCount = starts.size();
    t.endCount = ends.size();
    t.firstStart = firstStart;
    t.firstEnd = firstEnd;
    // A part that cannot be measured (a date stepped out of range) is left to the callers, which
    // measure it where they did before and meet its error there.
    try {
        t.first = measuredFirstPeriodShare();
        t.firstKnown = true;
    } catch (...) {
        // not kept: firstPeriodShare() measures it again and raises the error to its caller
    }
    try {
        t.longAtSettlement =
            longFirstPeriodWith(m_settlement, t.longAccrued, t.longShare, t.firstKnown ? &t.first : nullptr);
        t.longKnown = true;
    } catch (...) {
        // not kept: longFirstPeriodAt() measures it again and raises the error to its caller
    }
    if (t.firstKnown && t.longKnown) {
        if (t.longAtSettlement) {
            t.periodsToFirstCoupon = t.longShare - t.longAccrued;
            t.periodsKnown = true;
        } else if (!ends.empty()) {
            t.periodsToFirstCoupon = static_cast<double>(m_dayCounter.DayCount(m_settlement, firstEnd)) /
                                     static_cast<double>(m_dayCounter.DayCount(t.first.referenceStart, firstEnd));
            t.periodsKnown = true;
        }
    }
    if (m_settlement < m_maturity) {
        try {
            t.yearsToMaturity = yearsBetween(m_settlement, m_maturity);
            t.yearsKnown = true;
        } catch (...) {
            // not kept: yearsToMaturity() measures it again and raises the error to its caller
        }
    }
    std::lock_guard<std::mutex> lock(m_settlementTermsLock);
    m_settlementTerms = terms;
    return terms;
}

bool FixedRateBond::rollsToMonthEnd() const {
    return m_EndToEnd && m_unadjustedMaturity.IsEndOfMonth() && !incidentalMonthEnd(m_unadjustedMaturity, m_issueDate);
}

double FixedRateBond::yearsBetween(const Date& from, const Date& to) const {
    const DayCounter::Convention c = m_dayCounter.convention();
    if (c != DayCounter::ActActICMA && c != DayCounter::ActActICMAComplement && c != DayCounter::Act365L &&
        c != DayCounter::ActActAFB)
        return m_dayCounter.YearFraction(from, to, Date(), NoFrequency);
    if (to < from) return -yearsBetween(to, from);
    if (from == to) return 0.0;
    // Reference period k runs from the maturity stepped back k periods to the maturity stepped
    // back k - 1 periods; a bond without coupon periods counts in years.
    const bool periodic = m_frequency > Once && m_frequency < Continuous;
    const Frequency freq = periodic ? m_frequency : Annual;
    const Period p(freq);
    const Date anchor = m_unadjustedMaturity.IsNull() ? to : m_unadjustedMaturity;
    const bool snap = (m_EndToEnd || !periodic) && anchor.IsEndOfMonth() && !incidentalMonthEnd(anchor, m_issueDate);
    auto reference = [&](std::int64_t k) {
        const Date d = anchor.Advance(static_cast<std::int32_t>(-k * p.length()), p.units());
        return snap ? d.EndOfMonth() : d;
    };
    const double days = 365.25 / static_cast<double>(freq);
    auto periodOf = [&](const Date& d) {
        std::int64_t k = static_cast<std::int64_t>(std::ceil((anchor - d) / days));
        while (reference(k) > d)
            ++k;
        while (reference(k - 1) <= d)
            --k;
        return k;
    };
    const std::int64_t ka = periodOf(from), kb = periodOf(to);
    const double f = static_cast<double>(freq);
    auto piece = [&](const Date& a, const Date& b, std::int64_t k) {
        const Date s = reference(k), e = reference(k - 1);
        if (c == DayCounter::Act365L) return m_dayCounter.YearFraction(a, b, e, freq);
        return static_cast<double>(b - a) / (f * static_cast<double>(e - s));
    };
    if (ka == kb) return piece(from, to, ka);
    double years = piece(from, reference(ka - 1), ka) + piece(reference(kb), to, kb);
    for (std::int64_t k = ka - 1; k > kb; --k)
        years += c == DayCounter::Act365L ? piece(reference(k), reference(k - 1), k) : 1.0 / f;
    return years;
}

double FixedRateBond::yieldFloorCHN() const {
    if (m_settlement >= m_maturity) return -std::numeric_limits<double>::infinity();
    const double T = yearsToMaturity(*settlementTerms());
    if (m_couponType == DISCOUNT || m_couponType == BULLET || m_frequency == Once) return T > 1.0 ? -1.0 : -1.0 / T;
    const double f = static_cast<double>(m_frequency);
    if (T <= static_cast<double>(1 / static_cast<int>(m_frequency))) {
        const Date& u0 = front(m_unadjustedEndSchedule);
        const double w = static_cast<double>(m_dayCounter.DayCount(m_settlement, u0)) /
                         static_cast<double>(m_dayCounter.DayCount(firstPeriodShare().referenceStart, u0));
        return -f / w;
    }
    return -f;
}

double FixedRateBond::yieldFloorGeneral(bool periodic, int lagDays, bool simpleLastPeriod) const {
    if (m_settlement >= m_maturity || m_frequency == Once) return -std::numeric_limits<double>::infinity();
    const Date v = lagDays == 0 ? m_settlement : m_calendar->AddBusinessDays(m_settlement, lagDays);
    if (!periodic) {
        double T = (m_unadjustedMaturity - v) / 365.0;
        const bool leapDay = m_settlement.Month() == 2 && m_settlement.DayOfMonth() == 29;
        if (T >= 1.0 && !leapDay) T = yearsBetween(v, m_unadjustedMaturity);
        return T > 0.0 ? -1.0 / T : -std::numeric_limits<double>::infinity();
    }
    const std::size_t n = m_paymentSchedule.Size();
    const std::vector<Date>& s = m_calculationStartSchedule.Dates();
    const std::vector<Date>& e = m_calculationEndSchedule.Dates();
    if (simpleLastPeriod && (n == 2 || (m_isExInterestDays && n == 3)) && s.size() >= n - 1 && e.size() >= n - 1) {
        const std::size_t k = n - 2;
        const double t = n == 2 ? timeToPeriodEnd(s[0], e[0], v)
                                : (icmaFamily() ? kez::DayCounter(kez::DayCounter::ActActICMAComplement)
                                                      .YearFraction(s[1], v, e[1], m_frequency)
                                                : m_dayCounter.YearFraction(v, e[k], e[k], m_frequency));
        // The simple discount 1 / (1 + y t) alone applies.
        return t > 0.0 ? -1.0 / t : -std::numeric_limits<double>::infinity();
    }
    return -static_cast<double>(m_frequency);
}

// ----------------------------------------------------------------------------------------------
// General conventions

double FixedRateBond::timeToPeriodEnd(const Date& start, const Date& end, const Date& valueDate) const {
    if (!icmaFamily()) return m_dayCounter.YearFraction(valueDate, end, end, m_frequency);
    double accrued = 0.0, share = 1.0;
    if (start == front(m_calculationStartSchedule) && longFirstPeriodAt(valueDate, accrued, share))
        return (share - accrued) / static_cast<double>(m_frequency);
    // What is left of the reference period: of the period itself when it is regular, else of the
    // regular period that ends with it.
    const Date from = advanceUnadjusted(start, 1) == end ? start : advanceUnadjusted(end, -1);
    return kez::DayCounter(kez::DayCounter::ActActICMAComplement).YearFraction(from, valueDate, end, m_frequency);
}

double FixedRateBond::yearsToMaturity(const SettlementTerms& terms) const {
    return terms.yearsKnown ? terms.yearsToMaturity : yearsBetween(m_settlement, m_maturity);
}

bool FixedRateBond::longFirstPeriodAt(const Date& d, double& accrued, double& share) const {
    const std::shared_ptr<const SettlementTerms> terms = settlementTerms();
    if (d == terms->settlement && terms->longKnown) {
        if (terms->longAtSettlement) accrued = terms->longAccrued, share = terms->longShare;
        return terms->longAtSettlement;
    }
    return longFirstPeriodWith(d, accrued, share, terms->firstKnown ? &terms->first : nullptr);
}

bool FixedRateBond::longFirstPeriodWith(const Date& d, double& accrued, double& share,
                                        const CouponPeriodShare* known) const {
    if (m_frequency == Once || m_couponType != INTEREST || m_unadjustedStartSchedule.Dates().empty() ||
        m_unadjustedEndSchedule.Dates().empty())
        return false;
    const Date& start = front(m_unadjustedStartSchedule);
    const Date& end = front(m_unadjustedEndSchedule);
    // Only a period longer than a regular one is long; the others are never measured here.
    if (d < start || end < d || !(advanceUnadjusted(start, 1) < end)) return false;
    const CouponPeriodShare first = known ? *known : measuredFirstPeriodShare();
    if (first.earlierStart.IsNull() || !(first.share > 1.0) || !(start < first.referenceStart)) return false;
    const Date& regular = first.referenceStart;
    const double before = static_cast<double>(m_dayCounter.DayCount(first.earlierStart, regular));
    const double last = static_cast<double>(m_dayCounter.DayCount(regular, end));
    if (!(before > 0.0 && last > 0.0)) return false;
    accrued = d <= regular ? static_cast<double>(m_dayCounter.DayCount(start, d)) / before
                           : static_cast<double>(m_dayCounter.DayCount(start, regular)) / before +
                                 static_cast<double>(m_dayCounter.DayCount(regular, d)) / last;
    share = first.share;
    return true;
}

double FixedRateBond::accruedGeneral() const {
    if (m_settlement >= m_maturity) return 0.0;
    const Date& start = front(m_calculationStartSchedule);
    const Date& end = front(m_calculationEndSchedule);
    requireAccrualStarted(start);
    const double c1 = m_interestCashFlows.Empty() ? 0.0 : m_interestCashFlows[0].GetAmount();
    if (m_dayCounter.convention() == DayCounter::ActActAFB)
        return m_accruedInterestRounder->Round(m_faceValue * m_coupon * afbAccrualYears(start, end));
    double accrued = 0.0, share = 1.0;
    if (longFirstPeriodAt(m_settlement, accrued, share))
        return m_accruedInterestRounder->Round(c1 * (accrued / share - (m_isExInterestDays ? 1.0 : 0.0)));
    // Settled after a period's end but before its payment (a coupon date on a weekend), the whole
    // coupon has accrued and no more.
    const double daysToNext = std::max(0.0, static_cast<double>(m_dayCounter.DayCount(m_settlement, end)));
    const double daysInPeriod = m_dayCounter.DayCount(start, end);
    if (m_isExInterestDays) return m_accruedInterestRounder->Round(-c1 * daysToNext / daysInPeriod);
    return m_accruedInterestRounder->Round(c1 * daysRun(m_dayCounter, start, m_settlement, end) / daysInPeriod);
}

double FixedRateBond::AccruedInterest() { return accruedGeneral(); }

double FixedRateBond::afbAccrualYears(const Date& start, const Date& end) const {
    // Settled after the period's end but before its payment, the whole period has run; traded ex,
    // the days left to the end are owed back.
    if (m_isExInterestDays) return -afbYearFraction(std::min(m_settlement, end), end);
    return afbYearFraction(start, std::min(m_settlement, end));
}

double FixedRateBond::accruedForCleanPrice() const {
    if (hasMatured() || m_settlement == m_maturity) return 0.0;
    const Date& start = front(m_calculationStartSchedule);
    const Date& end = front(m_calculationEndSchedule);
    requireAccrualStarted(start);
    const double d1 = std::max(0.0, static_cast<double>(m_dayCounter.DayCount(m_settlement, end)));
    const double d2 = m_dayCounter.DayCount(start, end);
    // Per the bond's own face value, like every price it is taken from; an index-linked bond
    // accrues on its indexed capital.
    bool indexed = false;
    for (const auto& rule : m_indexations)
        indexed = indexed || (rule && rule->m_type == 0);
    const double base = indexed ? m_faceValue * IndexedCapitalValue() / 100.0 : m_faceValue;
    if (m_dayCounter.convention() == DayCounter::ActActAFB)
        return m_accruedInterestRounder->Round(base * m_coupon * afbAccrualYears(start, end));
    double periods = 0.0, longShare = 1.0;
    if (longFirstPeriodAt(m_settlement, periods, longShare))
        return m_accruedInterestRounder->Round((periods - (m_isExInterestDays ? longShare : 0.0)) * base * m_coupon /
                                               static_cast<double>(m_frequency));
    // An irregular first period's coupon is its part of a regular one.
    const double share = m_frequency == Once ? 1.0 : firstPeriodShare().share;
    const double run = m_isExInterestDays ? -d1 : daysRun(m_dayCounter, start, m_settlement, end);
    const double accrued = run / d2 * base * m_coupon * share / static_cast<double>(m_frequency);
    return m_accruedInterestRounder->Round(accrued);
}

double FixedRateBond::dirtyPriceGeneral(double yield, bool periodic, int lagDays, bool simpleLastPeriod) const {
    if (m_settlement == m_maturity) return 100.0;
    if (m_settlement > m_maturity) return 0.0;
    if (m_frequency == Once) refuseOnce();
    const Date v = lagDays == 0 ? m_settlement : m_calendar->AddBusinessDays(m_settlement, lagDays);
    const double F = m_faceValue;
    const double R = m_redemptionCashFlow.GetAmount();
    if (!periodic) {
        double T = (m_unadjustedMaturity - v) / 365.0;
        const bool leapDay = m_settlement.Month() == 2 && m_settlement.DayOfMonth() == 29;
        if (T >= 1.0 && !leapDay) T = yearsBetween(v, m_unadjustedMaturity);
        return accruedGeneral() + F * (1.0 + m_coupon * T) / (1.0 + yield * T);
    }
    const double f = static_cast<double>(m_frequency);
    const std::vector<Date>& s = m_calculationStartSchedule.Dates();
    const std::vector<Date>& e = m_calculationEndSchedule.Dates();
    const std::size_t n = m_paymentSchedule.Size();
    if (n < 2 || s.size() < n - 1 || e.size() < n - 1 || m_interestCashFlows.Size() < n - 1)
        throw std::out_of_range("invalid vector subscript");
    const Rounder& cashRounder = *m_cashFlowsRounder;
    const Rounder& redemptionRounder = *m_redemptionRounder;
    auto coupon = [&](std::size_t i) { return m_interestCashFlows[i].GetAmount(); };
    const double q = 1.0 / (1.0 + yield / f);
    if (n == 2) {
        const double t = timeToPeriodEnd(s[0], e[0], v);
        const double D = simpleLastPeriod ? 1.0 / (1.0 + yield * t) : std::pow(q, f * t);
        return (m_isExInterestDays ? 0.0 : cashRounder.Round(coupon(0) * D)) + redemptionRounder.Round(R * D);
    }
    if (m_isExInterestDays && n == 3) {
        double D;
        if (simpleLastPeriod) {
            const double t =
                icmaFamily() ? kez::DayCounter(kez::DayCounter::ActActICMAComplement).YearFraction(s[1], v, e[1], m_frequency)
                             : m_dayCounter.YearFraction(v, e[1], e[1], m_frequency);
            D = 1.0 / (1.0 + yield * t);
        } else {
            D = std::pow(q, f * timeToPeriodEnd(s[1], e[1], v));
        }
        return cashRounder.Round(coupon(1) * D) + redemptionRounder.Round(R * D);
    }
    double D = std::pow(q, f * timeToPeriodEnd(s[0], e[0], v));
    double price = m_isExInterestDays ? 0.0 : cashRounder.Round(coupon(0) * D);
    const std::size_t last = n - 2;
    for (std::size_t i = 1; i <= last; ++i) {
        double qi = q;
        if (i == last && advanceUnadjusted(s[last], 1) != e[last]) {
            const double d = m_dayCounter.DayCount(s[last], e[last]);
            const double dRegular = m_dayCounter.DayCount(advanceUnadjusted(e[last], -1), e[last]);
            qi = std::pow(q, d / dRegular);
        }
        D *= qi;
        price += cashRounder.Round(coupon(i) * D);
    }
    return price + redemptionRounder.Round(R * D);
}

double FixedRateBond::dirtyPriceFromYield(double yield, bool periodic, int lagDays, bool simpleLastPeriod) {
    requireYield(yield, yieldFloorGeneral(periodic, lagDays, simpleLastPeriod), "dirtyPriceFromYield");
    return dirtyPriceGeneral(yield, periodic, lagDays, simpleLastPeriod);
}

double FixedRateBond::cleanPriceFromYield(double yield, bool periodic, int lagDays) {
    if (m_settlement == m_maturity) return 100.0;
    if (m_settlement > m_maturity) return 0.0;
    const double dirty = dirtyPriceFromYield(yield, periodic, lagDays, true);
    return m_cleanPriceRounder->Round(dirty - accruedForCleanPrice());
}

double FixedRateBond::DirtyPrice(double yield) { return dirtyPriceFromYield(yield, true, 0, true); }

double FixedRateBond::CleanPrice(double yield) { return cleanPriceFromYield(yield, true, 0); }

double FixedRateBond::SimpleYield(double price, bool solve) {
    requirePrice(price, "dirty price", "SimpleYield");
    if (m_settlement >= m_maturity) return 0.0;
    if (m_frequency == Once) refuseOnce();
    if (solve) {
        m_dirtyPriceForNewton = price;
        return BondNewtonSolver(*this, &FixedRateBond::objectiveGeneral, kYieldTolerance)
            .Solve(m_coupon, 0.0, yieldFloorGeneral(true, 0, true));
    }
    double T = (m_unadjustedMaturity - m_settlement) / 365.0;
    const bool leapDay = m_settlement.Month() == 2 && m_settlement.DayOfMonth() == 29;
    if (T >= 1.0 && !leapDay) T = yearsBetween(m_settlement, m_unadjustedMaturity);
    return ((m_faceValue - price) / T + 100.0 * m_coupon) / price;
}

double FixedRateBond::Yield(double dirtyPrice) { return SimpleYield(dirtyPrice, true); }

double FixedRateBond::NPV(double yield) {
    if (m_settlement >= m_maturity) return 0.0;
    return dirtyPriceFromYieldCHN(yield, true, 0, true) - m_dirtyPriceForNewton;
}

// ----------------------------------------------------------------------------------------------
// CHN conventions

double FixedRateBond::chnAmountAtMaturity() const {
    const double o = m_valueDate.IsNull() ? 1.0 : yearsBetween(m_valueDate, m_maturity);
    // The amount the bond pays: annual compounding over a life beyond a year, simple otherwise,
    // whatever the time left to run.
    return o > 1.0 ? m_faceValue * std::pow(1.0 + m_coupon, o) : m_faceValue * (1.0 + m_coupon * o);
}

double FixedRateBond::dirtyPriceCHN(double y) const {
    if (m_settlement == m_maturity) return 100.0;
    if (m_settlement > m_maturity) return 0.0;
    const double F = m_faceValue;
    // The first period's terms and the time to run are read once per bond and settlement date.
    const std::shared_ptr<const SettlementTerms> terms = settlementTerms();
    const double T = yearsToMaturity(*terms);
    if (m_couponType == DISCOUNT) return T > 1.0 ? F / std::pow(1.0 + y, T) : F / (1.0 + y * T);
    if (m_couponType != BULLET && m_frequency != Once) {
        const Date& u0 = front(m_unadjustedEndSchedule);
        // Time to the next coupon in regular periods, and that coupon's part of a regular one.
        const CouponPeriodShare first = terms->firstKnown ? terms->first : measuredFirstPeriodShare();
        const double f = static_cast<double>(m_frequency);
        double accrued = 0.0, share = 1.0;
        const double w = terms->periodsKnown ? terms->periodsToFirstCoupon
                         : longFirstPeriodAt(m_settlement, accrued, share)
                             ? share - accrued
                             : static_cast<double>(m_dayCounter.DayCount(m_settlement, u0)) /
                                   static_cast<double>(m_dayCounter.DayCount(first.referenceStart, u0));
        const double C = F * m_coupon / f;
        // Settled ex-coupon, the coming coupon goes to the holder of record, not the buyer.
        const double C0 = m_isExInterestDays ? 0.0 : C * first.share;
        const std::size_t N = m_unadjustedEndSchedule.Size() - 1;
        if (T <= static_cast<double>(1 / static_cast<int>(m_frequency)))
            return ((N == 0 ? C0 : C) + F) / (1.0 + w * y / f);
        const double q = 1.0 / (1.0 + y / f);
        double D = std::pow(q, w);
        double price = 0.0;
        for (std::size_t i = 0; i < N; ++i, D *= q) price += (i == 0 ? C0 : C) * D;
        return price + ((N == 0 ? C0 : C) + F) * D;
    }
    const double A = chnAmountAtMaturity();
    return T > 1.0 ? A / std::pow(1.0 + y, T) : A / (1.0 + y * T);
}

double FixedRateBond::dirtyPriceFromYieldCHN(double yield, bool, int, bool) {
    requireYield(yield, yieldFloorCHN(), "dirtyPriceFromYieldCHN");
    return dirtyPriceCHN(yield);
}

double FixedRateBond::AccruedInterestCHN() {
    if (m_settlement >= m_maturity) return 0.0;
    requireAccrualStarted(front(m_unadjustedStartSchedule));
    const double F = m_faceValue;
    const Rounder& rounder = *m_accruedInterestRounder;
    if (m_couponType == DISCOUNT || m_couponType == BULLET || m_frequency == Once) {
        const double d = std::round(AccruedDaysCHN());
        const double e = yearsBetween(m_settlement, m_settlement + static_cast<std::int64_t>(d));
        double rate = m_coupon;
        if (m_couponType == DISCOUNT) {
            const double T = yearsBetween(m_settlement, m_maturity);
            rate = (100.0 - m_issuePrice) / T / 100.0;
        }
        return rounder.Round(e > 1.0 ? F * std::pow(1.0 + rate, e) - F : F * rate * e);
    }
    const double C = F * m_coupon / static_cast<double>(m_frequency);
    const Date& u0 = front(m_unadjustedEndSchedule);
    // Settled after the period's end but before its payment (a coupon date on a weekend): the whole
    // coupon has accrued and no more.
    const double g = std::max(0.0, static_cast<double>(m_dayCounter.DayCount(m_settlement, u0)));
    if (m_dayCounter.convention() == DayCounter::ActActAFB)
        return rounder.Round(F * m_coupon * afbAccrualYears(m_unadjustedPrevCpnDate, u0));
    double periods = 0.0, share = 1.0;
    if (longFirstPeriodAt(m_settlement, periods, share))
        return rounder.Round((m_isExInterestDays ? periods - share : periods) * C);
    // Days accrued over the days of the regular period: in a short first period the accrual
    // starts at the issue, never before it.
    const double regular = m_dayCounter.DayCount(firstPeriodShare().referenceStart, u0);
    // On a coupon date the new period has just begun: the price already excludes the coupon paid
    // that day, so nothing has accrued (unless the next coupon is already traded ex).
    const double run = m_isExInterestDays ? -g : daysRun(m_dayCounter, m_unadjustedPrevCpnDate, m_settlement, u0);
    return rounder.Round(run / regular * C);
}

double FixedRateBond::CleanPriceFromYieldCHN(double yield, bool periodic, int lagDays) {
    if (m_settlement == m_maturity) return 100.0;
    if (m_settlement > m_maturity) return 0.0;
    return m_cleanPriceRounder->Round(dirtyPriceFromYieldCHN(yield, periodic, lagDays, true) - AccruedInterestCHN());
}

double FixedRateBond::YieldFromDirtyPriceCHN(double dirtyPrice, bool) {
    requirePrice(dirtyPrice, "dirty price", "YieldFromDirtyPriceCHN");
    if (m_settlement >= m_maturity) return 0.0;
    m_dirtyPriceForNewton = dirtyPrice;
    return BondNewtonSolver(*this, &FixedRateBond::objectiveCHN, kYieldTolerance)
        .Solve(m_coupon, 0.0, yieldFloorCHN());
}

double FixedRateBond::YieldFromCleanPriceCHN(double cleanPrice, bool) {
    if (m_settlement >= m_maturity) return 0.0;
    // The price is per 100 of face, the accrued an amount for the face.
    const double F = m_faceValue;
    return YieldFromDirtyPriceCHN(cleanPrice + AccruedInterestCHN() * (F != 0.0 ? 100.0 / F : 1.0), true);
}

double FixedRateBond::DurationCHN(double y) {
    if (hasMatured()) return 0.0;
    const std::vector<Date>& ends = m_unadjustedEndSchedule.Dates();
    if (ends.empty()) return 0.0;
    const double f = static_cast<double>(m_frequency);
    const double yc = m_frequency == Once ? y : f * std::log(1.0 + y / f);
    const double P = dirtyPriceFromYieldCHN(y, true, 0, true);
    const double F = m_faceValue;
    const double T = yearsBetween(m_settlement, m_maturity);
    const double coupon = m_frequency == Once ? F * m_coupon * T : F * m_coupon / f;
    const double firstShare =
        m_frequency == Once || m_couponType == BULLET || m_couponType == DISCOUNT ? 1.0 : firstPeriodShare().share;
    double sum = 0.0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const double tau = yearsBetween(m_settlement, ends[i]);
        const double flow = coupon * (i == 0 ? firstShare : 1.0) + (i + 1 == ends.size() ? F : 0.0);
        sum += flow * tau * std::exp(-tau * yc);
    }
    return sum / P;
}

double FixedRateBond::MDurationCHN(double y) {
    if (hasMatured()) return 0.0;
    const double divisor = m_frequency == Once ? 1.0 + y : 1.0 + y / static_cast<double>(m_frequency);
    return DurationCHN(y) / divisor;
}

double FixedRateBond::PVBPCHN(double y) {
    if (hasMatured()) return 0.0;
    return (dirtyPriceFromYieldCHN(y - 1e-5, true, 0, true) - dirtyPriceFromYieldCHN(y + 1e-5, true, 0, true)) *
           10.0 * 0.5;
}

double FixedRateBond::PriceCHN(double y) {
    if (hasMatured()) return 0.0;
    // A fraction of the face value on the maturity date too.
    return CleanPriceFromYieldCHN(y, true, 0) / m_faceValue;
}

double FixedRateBond::ConvexityCHN(double y) {
    if (hasMatured()) return 0.0;
    const double p = dirtyPriceFromYieldCHN(y, true, 0, true);
    const double up = dirtyPriceFromYieldCHN(y + 1e-5, true, 0, true);
    const double down = dirtyPriceFromYieldCHN(y - 1e-5, true, 0, true);
    // The second difference over h^2 per unit of price, whatever the face value.
    return (up + down - 2.0 * p) / (p * 1e-10);
}

// ----------------------------------------------------------------------------------------------
// Yield to worst over a call schedule

YieldToWorstResult FixedRateBond::YieldToWorst(double dirtyPrice, const std::vector<Date>& callDates,
                                               const std::vector<double>& callPrices) {
    YieldToWorstResult result;
    if (!(dirtyPrice > 0.0) || !(SettlementDate() < MaturityDate()) || m_couponType != INTEREST) return result;
    std::vector<std::pair<Date, double>> candidates;
    for (std::size_t i = 0; i < callDates.size() && i < callPrices.size(); ++i)
        if (callDates[i] > m_settlement && callDates[i] < m_maturity && callPrices[i] > 0.0)
            candidates.emplace_back(callDates[i], callPrices[i]);
    candidates.emplace_back(m_maturity, 100.0);
    const double m = std::max(static_cast<double>(m_frequency), 1.0);
    for (const auto& [w, K] : candidates) {
        const double tau = yearsBetween(m_settlement, w);
        if (tau <= 0.0) continue;
        FixedRateBond workout(m_settlement, w, m_frequency, m_coupon, INTEREST, m_valueDate, 100.0, m_dayCounter);
        auto P = [&](double y) {
            double p = workout.DirtyPrice(y);
            if (K != 100.0) p += (K - 100.0) * std::pow(1.0 + y / m, -m * tau);
            return p;
        };
        double lo = -0.9, hi = 2.0;
        if (!(P(lo) > dirtyPrice && P(hi) < dirtyPrice)) continue;
        double mid = 0.5 * (lo + hi);
        for (int k = 0; k < 100; ++k) {
            mid = 0.5 * (lo + hi);
            const double pm = P(mid);
            if (std::fabs(pm - dirtyPrice) < 1e-10 || hi - lo < 1e-12) break;
            if (pm > dirtyPrice) lo = mid;
            else hi = mid;
        }
        if (!result.found || mid < result.yield) {
            const double p = P(mid);
            const double modified = p > 0.0 ? -(P(mid + 1e-4) - P(mid - 1e-4)) / (p * 2e-4) : 0.0;
            result.found = true;
            result.yield = mid;
            result.modifiedDuration = modified;
            result.macaulayDuration = modified * (1.0 + mid / m);
            result.yearsToWorkout = tau;
            result.redemptionPrice = K;
            result.workoutDate = w;
            result.workoutIsMaturity = w == m_maturity;
        }
    }
    return result;
}

} // namespace kez
