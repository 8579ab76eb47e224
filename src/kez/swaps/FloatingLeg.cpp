// Construction of floating legs: dates, resets and the rates computed when a leg is built.
#include "kez/swaps/FloatingLeg.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/core/GlobalConstants.hpp"
#include "kez/swaps/ForwardChain.hpp"

namespace kez {

namespace {

// The two lists differ in 0 alone: the payment check accepts it, the accrual check does not.
bool isFloatPaymentFrequency(int f) { return f == 0 || f == 1 || f == 2 || f == 4 || f == 6 || f == 12; }
bool isAccrualFrequency(int f) { return f == 1 || f == 2 || f == 4 || f == 6 || f == 12; }

// Values 5 to 8 count as a stub at both ends, 1 and 3 at the front alone, 2 and 4 at the back
// alone. ComputeRateEndDates uses the pair to decide which rate end dates it may stretch.
bool stubAtFront(RateStub s) { return s == 1 || s == 3 || (s >= 5 && s <= 8); }
bool stubAtBack(RateStub s) { return s == 2 || (s >= 4 && s <= 8); }

} // namespace

namespace {

// Where a roll merges two dates under one rule and not under the other (a weekend start rolled
// back, a holiday), each period is paid once: at its accrual end rolled by the payment rule.
void payOncePerPeriod(std::vector<Date>& payments, const std::vector<Date>& accruals, const Calendar& calendar,
                      DateAdjusterRule rule) {
    // Equal counts mean the dates still pair up one to one, and the payments stay as they were
    // rolled. Otherwise they are rebuilt from the accrual dates, so the two vectors leave here
    // with the same length.
    if (payments.size() == accruals.size()) return;
    payments = accruals;
    calendar.Adjust(payments.data(), payments.data() + payments.size(), rule);
}

} // namespace

FloatingLeg::FloatingLeg() = default;

// The copy is member by member, so both legs point to the same fixing calendar object.
FloatingLeg::FloatingLeg(const FloatingLeg& other) = default;

FloatingLeg::~FloatingLeg() = default;

const std::type_info& FloatingLeg::GetTypeInfo() const { return typeid(FloatingLeg); }

double FloatingLeg::forward(const YieldCurve& curve, const Date& from, const Date& to,
                            const DayCounter& dayCounter) const {
    // Paid as simple interest over the period: the simple rate of the curve's growth, which a rate
    // quoted with the index's compounding would pay too. Compounding without a frequency still raises.
    const bool unpayable =
        m_indexCompounded && (m_indexCompoundingFrequency == Once || m_indexCompoundingFrequency == NoFrequency);
    // The flag asks for a compounded rate just where compounding has no usable frequency. An index
    // quoted with, say, semiannual compounding passes false here and gets the simple rate.
    return curve.ForwardRate(from, to, dayCounter, unpayable, m_indexCompoundingFrequency);
}

// ------------------------------------------------------------------------------------------------
// Main constructor

FloatingLeg::FloatingLeg(const Date& referenceDate, const Date& startDate, const Date& maturityDate,
                         const Date& rollDate, int payReceiveType, double notional, double margin,
                         Frequency paymentFrequency, DateAdjusterRule paymentAdjusterRule,
                         const DayCounter& paymentDayCounter, const Calendar& paymentCalendar,
                         Frequency accrualFrequency, DateAdjusterRule accrualAdjusterRule,
                         const DayCounter& accrualDayCounter, Frequency resetFrequency, const Period& indexTenor,
                         DateAdjusterRule fixingAdjusterRule, const YieldCurve& estimationCurve,
                         const YieldCurve& discountCurve, const Calendar& fixingCalendar, bool fixingInAdvance,
                         int fixingLag, AveragingMethod averagingMethod, const std::map<Date, double>& knownFixings,
                         const std::vector<Date>& paymentDates, const std::vector<double>& resetRates,
                         const std::vector<double>& amortisationAmounts, bool eomRule, bool longStub,
                         bool forwardGeneration, bool adjustFirstDate, bool adjustLastDate, int exchangePrincipal,
                         double balloonAmount, int balloonIsRatio, const Date& firstAmortisationDate,
                         int amortisationType, bool indexCompounded, Frequency indexCompoundingFrequency,
                         const DayCounter& indexDayCounter)
    : SwapLeg(discountCurve, estimationCurve) {
    // A null roll date means the periods roll from the start date.
    const Date roll = rollDate.IsNull() ? startDate : rollDate;
    m_referenceDate = referenceDate;
    m_startDate = startDate;
    m_endDate = maturityDate;
    m_rollDate = roll;
    m_payReceiveType = payReceiveType;
    m_notional = notional;
    m_margin = margin;
    m_paymentFrequency = paymentFrequency;
    m_paymentAdjusterRule = paymentAdjusterRule;
    // The payment day counter is kept only as an input here. Year fractions, resets and accrued
    // interest are worked out with the accrual day counter, which also becomes m_dayCounter below.
    m_inputDayCounter = paymentDayCounter;
    m_calendar = paymentCalendar;
    m_accrualFrequency = accrualFrequency;
    m_accrualAdjusterRule = accrualAdjusterRule;
    m_accrualDayCounter = accrualDayCounter;
    m_dayCounter = accrualDayCounter;
    m_resetFrequency = resetFrequency;
    m_indexTenor = indexTenor;
    m_fixingAdjusterRule = fixingAdjusterRule;
    // The leg takes its own copy of this calendar, while the schedule constructor shares the
    // object it is given. It must be set before computeResets, which dereferences it.
    m_fixingCalendar = boost::make_shared<Calendar>(fixingCalendar);
    m_fixingInAdvance = fixingInAdvance;
    m_fixingLag = fixingLag;
    m_averagingMethod = averagingMethod;
    m_knownFixings = knownFixings;
    m_customPaymentDates = paymentDates;
    // Keeps the dates the caller gave, because m_customPaymentDates is overwritten with the period
    // starts at the end of this constructor.
    m_inputPaymentDates = paymentDates;
    m_inputResetRates = resetRates;
    m_inputAmortizationAmounts = amortisationAmounts;
    m_eomRule = eomRule ? 1 : 0;
    m_endOfMonth = eomRule;
    m_longStub = longStub;
    m_forwardGeneration = forwardGeneration;
    m_adjustFirstDate = adjustFirstDate;
    m_adjustLastDate = adjustLastDate;
    m_exchangePrincipalType = exchangePrincipal;
    m_balloonAmount = balloonAmount;
    m_balloonIsRatio = balloonIsRatio;
    m_firstAmortizationDate = firstAmortisationDate;
    m_amortizationType = amortisationType;
    m_indexCompounded = indexCompounded;
    // A compounded index without a usable frequency becomes continuous, so forward() does not take
    // its raising branch for legs built here. The schedule constructor stores the frequency
    // unchanged, and there that branch can be reached.
    m_indexCompoundingFrequency =
        indexCompounded && (indexCompoundingFrequency == NoFrequency || indexCompoundingFrequency == Once)
            ? Continuous
            : indexCompoundingFrequency;
    m_indexDayCounter = indexDayCounter;
    m_paymentType = IN_ARREARS;
    // LME is not used as a rule for fixings: the payment rule stands in for it. resetPeriodRate
    // makes the same substitution, and the two must agree or a period repriced later would fix on
    // other dates.
    const DateAdjusterRule R = fixingAdjusterRule == LME ? paymentAdjusterRule : fixingAdjusterRule;

    if (!isFloatPaymentFrequency(paymentFrequency))
        KEZ_FAIL("Payment frequency not support! only support Annual, Semiannual, Quaterly, Bimonthly, Monthly, "
                 "Once.");
    // With a single payment the accrual frequency is not tested here.
    if (paymentFrequency != Once && !isAccrualFrequency(accrualFrequency))
        KEZ_FAIL("Accrue frequency not support! only support Annual, Semiannual, Quaterly, Bimonthly, Monthly.");
    // Fixing dates step back by the lag: the one lag that has no negative cannot be stepped.
    if (fixingLag == std::numeric_limits<int>::min()) KEZ_FAIL("The fixing lag is out of range: ", fixingLag);
    // The margin is added to each computed period rate, so a NaN or an infinity here would spread
    // to all of them.
    if (!std::isfinite(margin)) KEZ_FAIL("The margin is not a finite number: ", margin);
    // A fixing that is no number would read as a missing one below and be replaced by a forward.
    for (const auto& fixing : knownFixings)
        if (!std::isfinite(fixing.second))
            KEZ_FAIL("The known fixing on ", fixing.first.ToISOString(), " is not a finite number: ", fixing.second);
    m_firstFixing = 0.0;
    m_secondFixing = 0.0;

    // The accrual and payment dates differ by their roll rule alone: rolled once, adjusted by each.
    std::pair<std::vector<Date>, std::vector<Date>> rolled =
        rollDatesUnderTwoRules(roll, startDate, maturityDate, paymentFrequency, paymentCalendar, accrualAdjusterRule,
                               paymentAdjusterRule, eomRule, longStub, forwardGeneration, adjustFirstDate,
                               adjustLastDate);
    // B holds the period boundaries: period i runs from B[i] to B[i + 1].
    std::vector<Date> B = std::move(rolled.first);
    std::vector<Date> payments = std::move(rolled.second);
    // Has to run before the payment schedule is built, so that the schedule has one date per
    // accrual boundary.
    payOncePerPeriod(payments, B, paymentCalendar, paymentAdjusterRule);
    payNoPeriodBeforeItEnds(payments, B, paymentCalendar);
    m_paymentSchedule = Schedule(payments);
    ResetNotionalsAmortRelatedVariables();
    // When the caller gives payment dates, the periods accrue between the dates of the payment
    // schedule, read after the call above, and not between the rolled accrual dates.
    if (!paymentDates.empty()) B = m_paymentSchedule.Dates();

    // Five boundaries give four periods. The test keeps an empty B at zero periods, since the
    // unsigned subtraction would otherwise wrap to a huge count.
    const std::size_t n = B.size() >= 1 ? B.size() - 1 : 0;
    std::vector<Date> starts(n), ends(n);
    std::vector<std::int32_t> days(n);
    std::vector<double> fractions(n);
    for (std::size_t i = 0; i < n; ++i) {
        starts[i] = B[i];
        ends[i] = B[i + 1];
        // Calendar days between the boundaries, whatever the day counter says; the year fraction
        // on the next line is the one that follows its convention.
        days[i] = B[i + 1] - B[i];
        fractions[i] = accrualDayCounter.YearFraction(B[i], B[i + 1]);
    }
    m_accrualYearFractions = fractions;

    std::vector<double> periodRates;
    // Reads the reference date, roll terms, frequencies, fixing calendar, known fixings and margin
    // from the members, so those must be set by now. It fills the reset members as well as
    // periodRates, which comes back with the margin included.
    computeResets(starts, ends, R, periodRates);
    if (!resetRates.empty()) {
        // One rate per accrual period is needed, not one per reset.
        if (resetRates.size() != periodRates.size()) KEZ_FAIL("input reset rates size not corect!");
        // Rates given by the caller replace the computed ones whole. The margin was added inside
        // computeResets and is not added again, so they count as all-in rates.
        periodRates = resetRates;
    }
    m_accrualRates = periodRates;

    if (paymentFrequency == accrualFrequency) BuildCashFlows();
    else if (paymentFrequency < accrualFrequency) throw "paymentFrequency < resetFrequency: not implemented!";
    else throw "paymentFrequency > resetFrequency: not implemented!";

    // Must follow computeResets, whose fixing dates and reset rates it reads, and needs the
    // payment schedule and face values in place.
    m_accruedInterest = accruedInterestAt(starts);

    m_fixingDates = Schedule(starts);
    m_tenorSchedule.assign(n, indexTenor);
    SetSchedule(Schedule(m_paymentSchedule.Dates()));
    AccrueOverPeriods(starts, ends);
    m_computedRates = periodRates;
    m_fixingWeight = 1.0;
    m_fixingSpread = 0.0;
    // Sized for whichever is longer, the payment rows or the periods, so that an index into either
    // one finds a margin and a leverage.
    const std::size_t k = std::max(m_payments.size(), n);
    m_margins.assign(k, margin);
    m_leverages.assign(k, 1.0);
    m_compoundingFrequency = 1;
    m_compoundingMethod = COMP_NONE;
    m_stubType = STUB_NONE;
    m_stubMethod = STUBRATE_CLOSEST;
    m_frequency = NoFrequency;
    m_useAverageRate = false;
    // Must be set before ComputeRateEndDates runs: with false, a rate period ends on the payment
    // date that closes it, and the index tenor plays no part.
    m_useIndexEstimation = false;
    m_rateEndDates = Schedule(std::vector<Date>(n));
    // Works from m_fixingDates and the payment schedule, so both are set above. It replaces the
    // null placeholder dates with a new schedule.
    ComputeRateEndDates();
    m_settlementDate = referenceDate;

    // The copies come before the moves: starts, ends, days and fractions are each emptied by the
    // last line that uses them, so a new use has to go above that line.
    m_accrualStartDates = starts;
    m_customPaymentDates = starts;
    m_resetStartDates = std::move(starts);
    m_accrualEndDates = ends;
    m_resetEndDates = std::move(ends);
    m_accrualDays = days;
    m_resetDays = std::move(days);
    m_resetYearFractions = fractions;
    m_calcPeriodYearFractions = std::move(fractions);
    m_resetPeriodRates = std::move(periodRates);
}

// The three reset layouts: one reset per period, several averaged in a period, or one reset
// spanning several periods.
void FloatingLeg::computeResets(const std::vector<Date>& starts, const std::vector<Date>& ends, DateAdjusterRule R,
                                std::vector<double>& periodRates) {
    const std::size_t n = starts.size();
    // The outputs are reset first, so a call leaves nothing over from an earlier one.
    periodRates.assign(n, 0.0);
    m_resetFixingDates.clear();
    m_resetDates.clear();
    m_resetRates.clear();
    m_resetRateSources.clear();
    // The valuation date is the reference date rolled to a fixing business day. It separates
    // resets that should already be fixed from those to be projected.
    const Date V = m_fixingCalendar->Adjust(m_referenceDate, R);
    // A fixing date lies the lag in business days before the reset date, then is rolled by R. With
    // a lag of 2 and no holidays, a reset on a Wednesday fixes on the Monday.
    const auto fix = [&](const Date& x) { return m_fixingCalendar->Adjust(m_fixingCalendar->AddBusinessDays(x, -m_fixingLag), R); };

    // One reset per accrual period: the forward covers the accrual period itself, not the index
    // tenor.
    if (m_resetFrequency == m_accrualFrequency) {
        m_resetDates.reserve(n);
        m_resetFixingDates.reserve(n);
        m_resetRates.reserve(n);
        m_resetRateSources.reserve(n);
        detail::ForwardChain chain(m_estimationCurve, m_indexCompounded, m_indexCompoundingFrequency);
        // The batch is possible just when no rate can come from a fixing, because otherwise the
        // dates to read would depend on which fixings are found.
        if (m_knownFixings.empty() && chain.direct()) {
            // Every rate is a forward: the discount factors the chain would read, in its order,
            // taken as one run.
            std::vector<Date> asked;
            // Two dates per period is the upper bound, reached when no period starts where the one
            // before it ended.
            asked.reserve(2 * n);
            for (std::size_t i = 0; i < n; ++i) {
                // A reset in advance is dated at the start of its period, one in arrears at the
                // end. This moves the reset and fixing dates, while the forward still runs over
                // the period.
                const Date x = m_fixingInAdvance ? starts[i] : ends[i];
                m_resetDates.push_back(x);
                m_resetFixingDates.push_back(fix(x));
                // When the valuation date falls strictly inside the period, the forward starts
                // there. For a period from 1 March to 1 June valued on 15 April it covers 15 April
                // to 1 June.
                const Date a = (starts[i] < V && V < ends[i]) ? V : starts[i];
                // Adjoining periods share a boundary, which is asked once: three periods in a row
                // need four discount factors, not six.
                if (asked.empty() || a != asked.back()) asked.push_back(a);
                asked.push_back(ends[i]);
            }
            std::vector<double> factors(asked.size());
            m_estimationCurve.DiscountFactors(asked.data(), asked.size(), factors.data());
            // k is the position of the next unread factor, and the period's start factor sits at k
            // - 1 once the test below has run.
            std::size_t k = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const Date a = (starts[i] < V && V < ends[i]) ? V : starts[i];
                // Repeats the test that filled `asked`, and must change with it. The first period
                // moves k to 1 and reads factors 0 and 1, leaving k at 2. An adjoining second
                // period reuses factor 1 and reads factor 2; after a gap, k moves to 3 and it
                // reads factors 2 and 3.
                if (k == 0 || a != asked[k - 1]) ++k;
                const double r = chain.fromFactors(factors[k - 1], factors[k], a, ends[i], m_indexDayCounter);
                ++k;
                m_resetRates.push_back(r);
                // 'P' marks a rate projected from the curve and 'H' one taken from the known
                // fixings.
                m_resetRateSources.push_back('P');
                // The margin goes into the period rate alone; m_resetRates keeps the index rate
                // without it. The other two layouts do the same.
                periodRates[i] = r + m_margin;
            }
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const Date x = m_fixingInAdvance ? starts[i] : ends[i];
            const Date f = fix(x);
            const Date a = (starts[i] < V && V < ends[i]) ? V : starts[i];
            double r;
            char source = 'H';
            // A reference date on a holiday rolled back (Preceding) lands on a fixing date that is
            // already past: its fixing is known, not a forward.
            if (f < V || f < m_referenceDate) {
                // A past fixing date takes its own fixing or the latest one before it.
                r = LookupFixing(f, m_knownFixings, true);
                // Second try, at the reset date: where the fixings begin after the fixing date but
                // by the reset date, this still finds one.
                if (std::isnan(r)) r = LookupFixing(x, m_knownFixings, true);
                if (std::isnan(r)) {
                    // No fixing is known: the rate is a curve forward, a projection like any other.
                    r = chain(a, ends[i], m_indexDayCounter);
                    source = 'P';
                }
            } else {
                // A reset that is not yet past accepts a fixing dated exactly on the reset date.
                // Earlier fixings are not carried forward to it, so without an exact match it is
                // projected.
                r = LookupFixing(x, m_knownFixings, false);
                if (std::isnan(r)) {
                    r = chain(a, ends[i], m_indexDayCounter);
                    source = 'P';
                }
            }
            m_resetDates.push_back(x);
            m_resetFixingDates.push_back(f);
            m_resetRates.push_back(r);
            m_resetRateSources.push_back(source);
            periodRates[i] = r + m_margin;
        }
        return;
    }

    // Several resets per period: their rates are collected and averaged into one rate for the
    // period.
    if (m_resetFrequency > m_accrualFrequency) {
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<Date> resetDates, fixingDates;
            std::vector<double> weights;
            bool fromKnown = false;
            // For daily resets the known fixings supply the reset dates themselves, as long as
            // they lie inside the period and before the valuation date. If none does, the period
            // falls back to its regular resets.
            if (m_resetFrequency == Daily && !m_knownFixings.empty()) {
                std::vector<Date> dates;
                for (auto it = m_knownFixings.lower_bound(starts[i]);
                     it != m_knownFixings.end() && it->first < ends[i] && it->first < V; ++it)
                    dates.push_back(it->first);
                if (!dates.empty()) {
                    // Closes the last fixing's interval, so there is one weight per fixing.
                    // Fixings on the 3rd, 4th and 5th with valuation on the 6th give four dates,
                    // and so three weights.
                    dates.push_back(V < ends[i] ? V : ends[i]);
                    const Schedule s(dates);
                    resetDates.assign(dates.begin(), dates.end() - 1);
                    weights = m_accrualDayCounter.YearFractions(s);
                    // These dates come from the fixings map, so the lag is not applied to them.
                    fixingDates = resetDates;
                    fromKnown = true;
                    // The fixings cover the period up to the valuation date; the days from there to
                    // its end reset as an unseasoned period's do.
                    if (V < ends[i]) {
                        // The rest starts exactly where the fixed part was closed, so the weights
                        // cover the period without a gap or an overlap.
                        std::vector<Date> restResets, restFixings;
                        std::vector<double> restWeights;
                        periodResets(V, ends[i], R, restResets, restFixings, restWeights);
                        resetDates.insert(resetDates.end(), restResets.begin(), restResets.end());
                        fixingDates.insert(fixingDates.end(), restFixings.begin(), restFixings.end());
                        weights.insert(weights.end(), restWeights.begin(), restWeights.end());
                    }
                }
            }
            if (!fromKnown) periodResets(starts[i], ends[i], R, resetDates, fixingDates, weights);
            const auto projected = ProjectResetRates(m_referenceDate, fixingDates, m_indexTenor, m_fixingLag,
                                                     *m_fixingCalendar, m_estimationCurve, m_accrualDayCounter, R,
                                                     m_knownFixings);
            std::vector<double> rates;
            rates.reserve(projected.size());
            // The results come back one per fixing date and in the same order, so index j pairs
            // rate, reset date, fixing date and weight.
            for (std::size_t j = 0; j < projected.size(); ++j) {
                rates.push_back(projected[j].first);
                m_resetDates.push_back(resetDates[j]);
                m_resetFixingDates.push_back(fixingDates[j]);
                m_resetRates.push_back(projected[j].first);
                m_resetRateSources.push_back(projected[j].second);
            }
            periodRates[i] = AverageRate(m_averagingMethod, rates, weights, starts[i], ends[i], m_accrualDayCounter) +
                             m_margin;
        }
        return;
    }

    // One reset covers several periods: the resets get their own roll over the life of the leg,
    // and the periods then pick from them.
    const std::vector<Date> q =
        RollDates(m_rollDate, m_startDate, m_endDate, m_resetFrequency, m_calendar,
                  static_cast<DateAdjusterRule>(m_paymentAdjusterRule), m_endOfMonth, m_longStub, m_forwardGeneration,
                  m_adjustFirstDate, m_adjustLastDate);
    std::vector<Date> f;
    // The last rolled date only closes the last reset and has no fixing, so m_resetFixingDates
    // ends up one shorter than m_resetDates. Writing the test as j + 1 < size also copes with an
    // empty roll.
    for (std::size_t j = 0; j + 1 < q.size(); ++j) f.push_back(fix(q[j]));
    const auto projected = ProjectResetRates(m_referenceDate, f, m_indexTenor, m_fixingLag, *m_fixingCalendar,
                                             m_estimationCurve, m_indexDayCounter, R, m_knownFixings);
    m_resetDates = q;
    m_resetFixingDates = f;
    for (const auto& p : projected) {
        m_resetRates.push_back(p.first);
        m_resetRateSources.push_back(p.second);
    }
    for (std::size_t i = 0; i < n; ++i) {
        // A period that starts before every fixing takes the first reset.
        std::size_t chosen = 0;
        // Searches backwards for the latest fixing on or before the period start. With fixings at
        // the start of January and July, quarterly periods starting in January and April take the
        // first, those starting in July and October the second.
        for (std::size_t j = f.size(); j-- > 0;) {
            if (f[j] <= starts[i]) {
                chosen = j;
                break;
            }
        }
        // With no resets at all the period pays the margin alone.
        periodRates[i] = (m_resetRates.empty() ? 0.0 : m_resetRates[chosen]) + m_margin;
    }
}

// Splits a stretch into regular resets. The three output vectors are overwritten, not appended to,
// which is why computeResets collects the days after the last fixing in separate vectors first.
void FloatingLeg::periodResets(const Date& start, const Date& end, DateAdjusterRule R, std::vector<Date>& resetDates,
                               std::vector<Date>& fixingDates, std::vector<double>& weights) const {
    const Schedule s(start, end, m_resetFrequency, m_calendar, R, m_resetFrequency < Monthly, true, false, false,
                     false, false, Date(), false);
    const std::vector<Date>& dates = s.Dates();
    resetDates.clear();
    fixingDates.clear();
    // The last schedule date is the end of the final reset and not a reset itself. Dropping it
    // leaves one date per interval, to match the weights.
    if (!dates.empty()) resetDates.assign(dates.begin(), dates.end() - 1);
    weights = m_accrualDayCounter.YearFractions(s);
    // The same lag step and roll as in computeResets; the two must stay alike for the fixing dates
    // to agree.
    for (const Date& x : resetDates)
        fixingDates.push_back(m_fixingCalendar->Adjust(m_fixingCalendar->AddBusinessDays(x, -m_fixingLag), R));
}

// Gives the averaged reset rate of one period on a curve passed in, without the margin. It follows
// the path for several resets per period and still uses known fixings for past dates, but changes
// no member.
double FloatingLeg::resetPeriodRate(const YieldCurve& curve, const Date& start, const Date& end) const {
    const DateAdjusterRule R =
        m_fixingAdjusterRule == LME ? static_cast<DateAdjusterRule>(m_paymentAdjusterRule) : m_fixingAdjusterRule;
    std::vector<Date> resetDates, fixingDates;
    std::vector<double> weights;
    periodResets(start, end, R, resetDates, fixingDates, weights);
    const auto projected = ProjectResetRates(m_referenceDate, fixingDates, m_indexTenor, m_fixingLag,
                                             *m_fixingCalendar, curve, m_accrualDayCounter, R, m_knownFixings);
    std::vector<double> rates;
    rates.reserve(projected.size());
    for (const auto& p : projected) rates.push_back(p.first);
    return AverageRate(m_averagingMethod, rates, weights, start, end, m_accrualDayCounter);
}

double FloatingLeg::accruedInterestAt(const std::vector<Date>& starts) const {
    const Date& ref = m_referenceDate;
    // k equal to the size means "not found": the reference date lies before the first period, and
    // nothing has accrued.
    std::size_t k = starts.size();
    for (std::size_t i = starts.size(); i-- > 0;) {
        if (starts[i] <= ref) {
            k = i;
            break;
        }
    }
    if (k == starts.size() || m_resetFixingDates.empty()) return 0.0;
    const std::vector<Date>& F = m_resetFixingDates;
    // The reset that fixes period k: the last one fixed on or before its start.
    std::size_t j = F.size();
    for (std::size_t i = F.size(); i-- > 0;) {
        if (F[i] <= starts[k]) {
            j = i;
            break;
        }
    }
    if (j == F.size()) return 0.0;
    // The last payment date closes the final reset interval, so that each fixing date has a
    // successor.
    std::vector<Date> G = F;
    G.push_back(m_paymentSchedule.Dates().back());
    std::vector<double> rates, weights;
    for (std::size_t idx = j; idx + 1 < G.size(); ++idx) {
        // The interval holding the reference date is weighted up to that date only, and ends the
        // walk. Earlier intervals count in full. A reference date equal to the next fixing date
        // still belongs to the interval before it.
        if (G[idx] <= ref && ref <= G[idx + 1]) {
            rates.push_back(m_resetRates.at(idx));
            weights.push_back(m_accrualDayCounter.YearFraction(G[idx], ref));
            break;
        }
        rates.push_back(m_resetRates.at(idx));
        weights.push_back(m_accrualDayCounter.YearFraction(G[idx], G[idx + 1]));
    }
    if (rates.empty()) return 0.0;
    // Interest accrues on the notional outstanding over period k.
    return AverageRate(m_averagingMethod, rates, weights, Date(), Date(), DayCounter(DayCounter::Act365Fixed)) *
           m_faceValues.at(k) * m_accrualDayCounter.YearFraction(starts[k], ref);
}

// ------------------------------------------------------------------------------------------------
// Constructor from a payment schedule

FloatingLeg::FloatingLeg(const Date& referenceDate, const Schedule& paymentSchedule, int payReceiveType,
                         const std::vector<double>& notionals, const DayCounter& dayCounter,
                         const std::vector<double>& margins, bool useIndexEstimation,
                         const boost::shared_ptr<Calendar>& fixingCalendar, const std::vector<Period>& tenorSchedule,
                         int paymentType, double firstFixing, double secondFixing, bool notionalExchange,
                         int compoundingFrequency, int eomRule, const std::vector<double>& leverages, int frequency,
                         bool lastOpenday, bool fixingInAdvance, int daysBackward, int daysForward,
                         const boost::shared_ptr<Calendar>& calendarBackward,
                         const boost::shared_ptr<Calendar>& calendarForward, bool hasInitialExchange,
                         bool hasFinalExchange, CompoundingType compoundingMethod, RateStub stubType,
                         RateStubMethod stubMethod, DateAdjusterRule stubAdjusterRule, bool useAverageRate,
                         bool indexCompounded, Frequency indexCompoundingFrequency, const DayCounter& indexDayCounter)
    : SwapLeg(referenceDate, paymentSchedule, payReceiveType, notionals, dayCounter, paymentType, frequency) {
    m_margins = margins;
    // Without a calendar from the caller, the one the leg already has stays in place.
    if (fixingCalendar) m_fixingCalendar = fixingCalendar;
    m_useIndexEstimation = useIndexEstimation;
    m_tenorSchedule = tenorSchedule;
    m_compoundingFrequency = compoundingFrequency;
    m_eomRule = eomRule;
    m_lastOpenday = lastOpenday;
    m_fixingInAdvance = fixingInAdvance;
    m_compoundingMethod = compoundingMethod;
    m_stubType = stubType;
    m_stubMethod = stubMethod;
    m_stubAdjusterRule = stubAdjusterRule;
    m_useAverageRate = useAverageRate;
    m_indexCompounded = indexCompounded;
    m_indexCompoundingFrequency = indexCompoundingFrequency;
    m_indexDayCounter = indexDayCounter;
    m_indexTenor = Period();
    m_fixingSpread = 0.0;
    m_fixingWeight = 1.0;
    m_rateFixings = false;
    m_referenceDate = referenceDate;
    m_notionalExchange = notionalExchange;
    m_hasInitialExchange = hasInitialExchange;
    m_hasFinalExchange = hasFinalExchange;
    // With no leverages given, there is a leverage of 1 for each margin.
    m_leverages = leverages.empty() ? std::vector<double>(m_margins.size(), 1.0) : leverages;
    // A NaN compares false, so it means "no fixing" like -99.
    m_useFirstFixing = firstFixing > -99.0;
    m_firstFixing = m_useFirstFixing ? firstFixing : 0.0;
    // The same test as for the first fixing. A negative rate such as -0.005 is above -99 and so
    // counts as a fixing.
    m_useSecondFixing = secondFixing > -99.0;
    m_secondFixing = m_useSecondFixing ? secondFixing : 0.0;

    const std::vector<Date>& P = m_paymentSchedule.Dates();
    // The payment schedule must hold at least one date here; n + 1 dates bound n periods.
    const std::size_t n = P.size() - 1;
    m_fixingDates = Schedule(std::vector<Date>(n));
    m_rateEndDates = Schedule(std::vector<Date>(n));
    if (m_useIndexEstimation) ComputeFixingDates(fixingInAdvance, daysBackward, daysForward, calendarBackward,
                                                 calendarForward);
    else m_fixingDates = Schedule(std::vector<Date>(P.begin(), P.end() - 1));
    // Runs last because the rate end dates are derived from the fixing dates set just above.
    ComputeRateEndDates();
}

void FloatingLeg::ComputeFixingDates(bool inAdvance, int daysBackward, int daysForward,
                                     const boost::shared_ptr<Calendar>& calendarBackward,
                                     const boost::shared_ptr<Calendar>& calendarForward) {
    const std::vector<Date>& P = m_paymentSchedule.Dates();
    // Fewer than two payment dates bound no period, so there is nothing to fix.
    if (P.size() < 2) {
        m_fixingDates = Schedule(std::vector<Date>());
        return;
    }
    // In advance takes the start of each period, in arrears its end; both give one date per
    // period.
    std::vector<Date> dates = inAdvance ? std::vector<Date>(P.begin(), P.end() - 1)
                                        : std::vector<Date>(P.begin() + 1, P.end());
    if (calendarBackward && daysBackward == std::numeric_limits<int>::min())
        KEZ_FAIL("The days backward are out of range: ", daysBackward);
    // The steps run in a set order: back on one calendar, forward on the other, then a roll on the
    // fixing calendar. When neither calendar is given the dates stay as they are, without a roll.
    for (Date& d : dates) {
        if (calendarBackward) {
            // A shift of zero days still moves a holiday to a business day of that calendar.
            const Date x = daysBackward != 0 ? calendarBackward->AddBusinessDays(d, -daysBackward)
                                             : calendarBackward->Adjust(d, Preceding);
            if (calendarForward) {
                const Date y = daysForward != 0 ? calendarForward->AddBusinessDays(x, daysForward)
                                                : calendarForward->Adjust(x, Following);
                // The final roll keeps the direction of the last step: Following after a forward
                // step, Preceding after a backward one.
                d = m_fixingCalendar->Adjust(y, Following);
            } else {
                d = m_fixingCalendar->Adjust(x, Preceding);
            }
        } else if (calendarForward) {
            const Date y = daysForward != 0 ? calendarForward->AddBusinessDays(d, daysForward)
                                            : calendarForward->Adjust(d, Following);
            d = m_fixingCalendar->Adjust(y, Following);
        }
    }
    m_fixingDates = Schedule(dates);
}

void FloatingLeg::ComputeRateEndDates() {
    const std::vector<Date>& P = m_paymentSchedule.Dates();
    const std::vector<Date>& f = m_fixingDates.Dates();
    const std::size_t n = f.size();
    std::vector<Date> r(n);
    if (m_useIndexEstimation) {
        for (std::size_t i = 0; i < n; ++i) {
            // The rate runs for the index tenor from its fixing date. A tenor is needed for each
            // fixing date, since at() throws when there are too few.
            r[i] = m_fixingCalendar->AddPeriod(f[i], m_tenorSchedule.at(i), m_eomRule != 0, m_lastOpenday);
            if (m_eomRule != 0 && i + 1 < P.size()) {
                // A front stub longer than the tenor stretches the first rate to the first
                // period's end: a fixing on 1 January with a three-month tenor and a payment on 1
                // May ends on 1 May, not 1 April. If a single period has a stub at both ends, this
                // branch handles it.
                if (stubAtFront(m_stubType) && i == 0 && r[0] < P[1]) r[0] = P[1];
                else if (stubAtBack(m_stubType) && i + 1 == n && r[i] < P[i + 1]) r[i] = P[i + 1];
            }
        }
        m_lastRateEndDate = n > 0 ? r[n - 1] : Date();
    } else {
        // Without index estimation the rate period ends on the payment date that closes the
        // period.
        for (std::size_t i = 0; i < n && i + 1 < P.size(); ++i) r[i] = P[i + 1];
        m_lastRateEndDate = P.empty() ? Date() : P.back();
    }
    m_rateEndDates = Schedule(r);
}

// ------------------------------------------------------------------------------------------------
// Reset helpers

double FloatingLeg::LookupFixing(const Date& date, const std::map<Date, double>& fixings, bool allowEarlier) {
    // NaN stands for "no fixing" throughout; callers test for it with std::isnan before using the
    // result.
    if (fixings.empty()) return kNaN;
    const auto it = fixings.lower_bound(date);
    if (it != fixings.end() && it->first == date) return it->second;
    // With fixings on 3 and 5 March, asking for 4 March gives the one of the 3rd if earlier dates
    // are allowed and NaN if not. Asking for 2 March gives NaN either way.
    if (!allowEarlier || it == fixings.begin()) return kNaN;
    return std::prev(it)->second;
}

Date FloatingLeg::IndexEndDate(Calendar& calendar, const Date& start, const Period& tenor, DateAdjusterRule rule) {
    // An overnight rate ends on the next business day, whatever the rule passed in.
    if (tenor == Period(1, Days)) return calendar.AddBusinessDays(start, 1);
    // Both spellings of a week are tested. A week rolls by Following with both flags off; longer
    // tenors use the caller's rule with both flags on.
    if (tenor == Period(7, Days) || tenor == Period(1, Weeks))
        return calendar.AddPeriod(start, tenor, Following, false, false, "");
    return calendar.AddPeriod(start, tenor, rule, true, true, "");
}

// Returns one pair of rate and source mark per fixing date, in the order given; callers match the
// pairs to their dates and weights by index.
std::vector<std::pair<double, char>> FloatingLeg::ProjectResetRates(const Date& referenceDate,
                                                                    const std::vector<Date>& fixingDates,
                                                                    const Period& tenor, int lag, Calendar& calendar,
                                                                    const YieldCurve& curve,
                                                                    const DayCounter& dayCounter, DateAdjusterRule rule,
                                                                    const std::map<Date, double>& fixings) const {
    // Must be the same valuation date as in computeResets, so that both draw the line between past
    // and future fixings at the same day.
    const Date V = calendar.Adjust(referenceDate, rule);
    // Overnight resets compounded over a period grow by (1 + r tau) each: the rate that gives the
    // curve's own one-day growth DF(a) / DF(b) is the simple one, whatever compounding the index
    // quotes its term forwards in. Quoted compounded and then accrued simple, the days would fall
    // short of the curve's ratio over the period.
    const bool dailyGrowth = m_averagingMethod == AVG_COMPOUNDING && tenor == Period(1, Days);
    const auto projected = [&](const Date& a, const Date& b) {
        if (!dailyGrowth) return forward(curve, a, b, dayCounter);
        const double tau = dayCounter.YearFraction(a, b);
        // If the curve grows by 1.0001 over a day with tau = 1/360, the rate is 0.0001 * 360 =
        // 0.036, and 1 + 0.036/360 gives the 1.0001 back. A zero year fraction returns 0 instead
        // of dividing by it.
        return tau == 0.0 ? 0.0 : (curve.DiscountFactor(a) / curve.DiscountFactor(b) - 1.0) / tau;
    };
    std::vector<std::pair<double, char>> out;
    out.reserve(fixingDates.size());
    for (const Date& f : fixingDates) {
        if (f < V || f < referenceDate) {
            // A past date without its own fixing takes the latest earlier one, and is marked as a
            // known rate.
            double r = LookupFixing(f, fixings, true);
            char source = 'H';
            if (std::isnan(r)) {
                // Steps forward by the lag to get from the fixing date back to the start of the
                // rate period.
                const Date a = calendar.AddBusinessDays(f, lag);
                const Date b = IndexEndDate(calendar, a, tenor, Following);
                r = projected(a, b);
                source = 'P';
            }
            out.emplace_back(r, source);
        } else {
            const Date b = IndexEndDate(calendar, f, tenor, m_fixingAdjusterRule);
            out.emplace_back(projected(f, b), 'P');
        }
    }
    return out;
}

double FloatingLeg::AverageRate(AveragingMethod method, const std::vector<double>& rates,
                                const std::vector<double>& weights, const Date& start, const Date& end,
                                const DayCounter& dayCounter) {
    const std::size_t k = rates.size();
    // Every rate needs a weight: at() throws if there are fewer weights than rates.
    const auto sumOfWeights = [&] {
        double s = 0.0;
        for (std::size_t j = 0; j < k; ++j) s += weights.at(j);
        return s;
    };
    switch (method) {
    case AVG_COMPOUNDING: {
        double P = 1.0;
        // Rates of 4 % and 5 % with weights of 0.25 give 1.01 * 1.0125 = 1.022625, which over half
        // a year is a rate of 0.04525.
        for (std::size_t j = 0; j < k; ++j) P *= 1.0 + rates[j] * weights.at(j);
        // A null start means no period is given, as for accrued interest, and the weights
        // themselves supply the length.
        return start.IsNull() ? (P - 1.0) / sumOfWeights() : (P - 1.0) / dayCounter.YearFraction(start, end);
    }
    case AVG_SIMPLE_AVERAGE: {
        if (k == 0) KEZ_FAIL("AverageRate: no rates to average");
        double s = 0.0;
        for (double r : rates) s += r;
        // The plain mean ignores the weights, so a reset over a weekend counts the same as one
        // over a single day.
        return s / static_cast<double>(k);
    }
    case AVG_CALCULATE_AVERAGE: {
        // The weighted rates over the length of the period under the day counter (over the
        // weights themselves when no period is given).
        double s = 0.0;
        // The same two rates without compounding: 0.01 + 0.0125 = 0.0225, over half a year 0.045.
        for (std::size_t j = 0; j < k; ++j) s += rates[j] * weights.at(j);
        const double length = start.IsNull() || end.IsNull() ? sumOfWeights() : dayCounter.YearFraction(start, end);
        return k == 0 ? 0.0 : s / length;
    }
    case AVG_RESETRATE_MAX:
        if (k == 0) KEZ_FAIL("AverageRate: no rates to average");
        return *std::max_element(rates.begin(), rates.end());
    case AVG_RESETRATE_MIN:
        if (k == 0) KEZ_FAIL("AverageRate: no rates to average");
        return *std::min_element(rates.begin(), rates.end());
    // This and the next two cases compare the first rate with the last and ignore those between.
    // For 0.04 and 0.05 they give -0.01, 0.8 and 1.25. An empty vector makes at() throw.
    case AVG_ADV_MINUS_ARR: return rates.at(0) - rates.at(k - 1);
    case AVG_ADV_DIVIDE_ARR: return rates.at(0) / rates.at(k - 1);
    case AVG_ARR_DIVIDE_ADV: return rates.at(k - 1) / rates.at(0);
    default: KEZ_FAIL("Unknown averaging method: ", static_cast<int>(method));
    }
}

double FloatingLeg::CalResetRate(const Date& start, const std::vector<Date>& resetDates,
                                 const std::vector<double>& rates, AveragingMethod method) const {
    // Checked first because the last reset date is read below as the end of the period.
    if (resetDates.empty()) KEZ_FAIL("CalResetRate: no reset dates given");
    if (rates.size() != resetDates.size())
        KEZ_FAIL("CalResetRate: ", rates.size(), " rates for ", resetDates.size(), " reset dates");
    std::vector<double> weights(resetDates.size());
    double previous = 0.0;
    for (std::size_t j = 0; j < resetDates.size(); ++j) {
        const double t = m_accrualDayCounter.YearFraction(start, resetDates[j]);
        // The weight is the growth of the year fraction since the previous reset date, so rate j
        // covers the stretch that ends on reset date j. Dates at 0.25, 0.5 and 0.75 years from the
        // start give 0.25 each.
        weights[j] = t - previous;
        previous = t;
    }
    // The weights add up to the year fraction from the start to the last reset date, the same
    // length AverageRate divides by.
    return AverageRate(method, rates, weights, start, resetDates.back(), m_accrualDayCounter);
}

} // namespace kez
