/*
 * Turns a swap leg's schedule into calculation periods, works out the notional outstanding in
 * each, and values the resulting flows. SetSchedule fixes the period dates and fractions, and
 * ResetNotionalsAmortRelatedVariables then derives face values, amortisation and exchange flags.
 * From there two routes run side by side. BuildCashFlows writes rows from the accrual rates and
 * the leg's own discount curve, and Premium and MarketValue sum them; PresentValue and
 * DatedCashFlows work from the computed rates, the first on a curve the caller hands in. Periods
 * are matched to rates, fractions and faces by index, so those vectors have to stay aligned.
 */
#include "kez/swaps/SwapLeg.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kez/swaps/DatedAmount.hpp"
#include "kez/core/Enumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"

namespace kez {

namespace {

// Thrown as a plain character pointer, so a handler for std::exception does not see it; a caller
// has to catch const char* or everything.
const char* const kPriceFailure = "Error in SwapLeg::Price(): swap could not be priced";

// Two times closer than this are the same time to a curve.
constexpr double kSameTime = 1e-10;

} // namespace

// Halves go towards plus infinity, so a negative amount is not the mirror of a positive one: to
// one digit 0.25 becomes 0.3, but -0.25 becomes -0.2.
double roundToDigits(double value, int digits) {
    // From 15 digits on the value comes back untouched, which is how rateBasisPointValue switches
    // rounding off.
    if (digits >= 15) return value;
    const double scale = std::pow(10.0, digits);
    return std::floor(scale * value + 0.5) / scale;
}

SwapLeg::SwapLeg() = default;

SwapLeg::SwapLeg(const SwapLeg& other) = default;

SwapLeg::SwapLeg(const YieldCurve& discountCurve, const YieldCurve& estimationCurve)
    : m_discountCurve(discountCurve), m_estimationCurve(estimationCurve) {}

SwapLeg::SwapLeg(const Date& settlementDate, const Schedule& schedule, int payReceiveType,
                 const std::vector<double>& faceValues, const DayCounter& dayCounter, int paymentType, int frequency) {
    // Two dates are the least that make one period. The test comes before any member is set.
    if (schedule.Size() < 2)
        KEZ_FAIL("Can't create a swap leg with less than 2 dates (", schedule.Size(), "in the schedule.");
    m_settlementDate = settlementDate;
    m_payReceiveType = payReceiveType;
    m_faceValues = faceValues;
    m_dayCounter = dayCounter;
    m_paymentType = paymentType;
    m_frequency = frequency;
    // Has to come last: it computes the year fractions with m_dayCounter, which must already be
    // the caller's.
    SetSchedule(schedule);
}

SwapLeg::~SwapLeg() = default;

// Throws whatever the lattice holds; a kind of leg that can be priced on one has to bring its own
// version.
double SwapLeg::LatticePrice(const boost::shared_ptr<SRLattice>&) {
    KEZ_FAIL("Lattice pricing not implemented for that kind of leg");
}

// A constant that looks at no curve or rate; the sensitivity to the leg's rates comes from
// rateBasisPointValue.
double SwapLeg::DV01() { return 0.0; }

// ------------------------------------------------------------------------------------------------
// Building blocks

std::vector<Date> SwapLeg::RollDates(const Date& rollDate, const Date& effectiveDate, const Date& maturityDate,
                                     Frequency frequency, const Calendar& calendar, DateAdjusterRule rule,
                                     bool endOfMonth, bool longStub, bool forwardGeneration, bool adjustFirstDate,
                                     bool adjustLastDate) {
    // The roll date may equal the effective date, which means there is no front stub, but it must
    // lie strictly before maturity so that the back part has a period.
    if (!(effectiveDate < maturityDate && rollDate < maturityDate && rollDate >= effectiveDate))
        KEZ_FAIL("MUST: Maturity Date > Roll Date >= Effect Date!");
    if (rollDate == effectiveDate) {
        Schedule one(effectiveDate, maturityDate, frequency, calendar, rule, endOfMonth, longStub, forwardGeneration,
                     false, adjustFirstDate, adjustLastDate, Date(), false);
        return one.Dates();
    }
    // The stub lies before the roll date, so the first part is rolled backwards from it.
    Schedule front(effectiveDate, rollDate, frequency, calendar, rule, endOfMonth, longStub, false, false,
                   adjustFirstDate, adjustLastDate, Date(), false);
    Schedule back(rollDate, maturityDate, frequency, calendar, rule, endOfMonth, longStub, forwardGeneration, false,
                  adjustFirstDate, adjustLastDate, Date(), false);
    std::vector<Date> dates = front.Dates();
    const std::vector<Date>& tail = back.Dates();
    auto from = tail.begin();
    // Both parts contain the roll date, so the second copy is dropped to avoid a period of zero
    // length. Front 10 Jan, 15 Mar and back 15 Mar, 15 Jun join to 10 Jan, 15 Mar, 15 Jun.
    if (!dates.empty() && from != tail.end() && *from == dates.back()) ++from;
    dates.insert(dates.end(), from, tail.end());
    return dates;
}

// Follows the same steps as RollDates, but has each part generated under both adjustment rules in
// one go and returns the two date lists as a pair.
std::pair<std::vector<Date>, std::vector<Date>>
SwapLeg::rollDatesUnderTwoRules(const Date& rollDate, const Date& effectiveDate, const Date& maturityDate,
                                Frequency frequency, const Calendar& calendar, DateAdjusterRule rule,
                                DateAdjusterRule otherRule, bool endOfMonth, bool longStub, bool forwardGeneration,
                                bool adjustFirstDate, bool adjustLastDate) {
    if (!(effectiveDate < maturityDate && rollDate < maturityDate && rollDate >= effectiveDate))
        KEZ_FAIL("MUST: Maturity Date > Roll Date >= Effect Date!");
    if (rollDate == effectiveDate) {
        std::pair<Schedule, Schedule> one =
            Schedule::UnderTwoRules(effectiveDate, maturityDate, frequency, calendar, rule, otherRule, endOfMonth,
                                    longStub, forwardGeneration, false, adjustFirstDate, adjustLastDate, Date());
        return {one.first.Dates(), one.second.Dates()};
    }
    const std::pair<Schedule, Schedule> front =
        Schedule::UnderTwoRules(effectiveDate, rollDate, frequency, calendar, rule, otherRule, endOfMonth, longStub,
                                false, false, adjustFirstDate, adjustLastDate, Date());
    const std::pair<Schedule, Schedule> back =
        Schedule::UnderTwoRules(rollDate, maturityDate, frequency, calendar, rule, otherRule, endOfMonth, longStub,
                                forwardGeneration, false, adjustFirstDate, adjustLastDate, Date());
    // The repeated roll date is looked for within one rule's dates, because the two rules may move
    // that date differently.
    const auto join = [](const Schedule& head, const Schedule& tail) {
        std::vector<Date> dates;
        dates.reserve(head.Size() + tail.Size());
        dates = head.Dates();
        auto from = tail.Dates().begin();
        if (!dates.empty() && from != tail.Dates().end() && *from == dates.back()) ++from;
        dates.insert(dates.end(), from, tail.Dates().end());
        return dates;
    };
    // First goes with first and second with second, so neither list mixes dates of the two rules.
    return {join(front.first, back.first), join(front.second, back.second)};
}

// Period k runs from date k to date k + 1, so four dates give three periods. Fewer than two dates
// give empty period lists instead of an error.
void SwapLeg::SetSchedule(const Schedule& schedule) {
    m_paymentSchedule = schedule;
    const std::vector<Date>& dates = schedule.Dates();
    const std::size_t n = dates.size();
    if (n >= 2) {
        m_calculationStartDates = Schedule(std::vector<Date>(dates.begin(), dates.end() - 1));
        m_calculationEndDates = Schedule(std::vector<Date>(dates.begin() + 1, dates.end()));
    } else {
        m_calculationStartDates = Schedule(std::vector<Date>());
        m_calculationEndDates = Schedule(std::vector<Date>());
    }
    // An existing entry keeps its value and only added ones start at zero, so spread flows set
    // earlier survive a new schedule. The test on n keeps the unsigned n - 1 from wrapping round
    // on an empty schedule.
    m_multiCurveSpreadAdjFlows.resize(n >= 1 ? n - 1 : 0, 0.0);
    m_calcPeriodYearFractions = m_dayCounter.YearFraction(m_calculationStartDates, m_calculationEndDates);
}

// Moves a payment up to its period's accrual end when it would fall earlier: paid on the 28th for
// a period ending on the 30th, it becomes the 30th. If the accrual end is no business day the
// earlier payment stays, since nothing could be paid on that end. Entry 0 is left alone because no
// period ends there, and lists of different length are left unchanged.
void SwapLeg::payNoPeriodBeforeItEnds(std::vector<Date>& payments, const std::vector<Date>& accruals,
                                      const Calendar& calendar) {
    if (payments.size() != accruals.size()) return;
    for (std::size_t k = 1; k < payments.size(); ++k)
        if (payments[k] < accruals[k] && calendar.IsBusinessDay(accruals[k])) payments[k] = accruals[k];
}

// A leg whose accrual dates take another roll than its payment dates (unadjusted accrual paid on
// business days) priced its periods between the payment dates: other forwards and fractions than
// its rows pay, and a stub the payment roll merged into the last payment worth nothing.
void SwapLeg::AccrueOverPeriods(const std::vector<Date>& starts, const std::vector<Date>& ends) {
    const std::size_t n = m_calculationStartDates.Size();
    // All three sizes must match the current periods, otherwise the leg goes on accruing between
    // its payment dates. This also covers a leg whose accrual fractions have not been filled yet.
    if (starts.size() != n || ends.size() != n || m_accrualYearFractions.size() != n) return;
    m_calculationStartDates = Schedule(starts);
    m_calculationEndDates = Schedule(ends);
    // The fractions change together with the dates, because the present value and the dated flows
    // read these and not the dates.
    m_calcPeriodYearFractions = m_accrualYearFractions;
}

// Rebuilds all that depends on the notional: one face value per schedule date, the amortisation
// per exchange date, the residuals and the exchange flags. BuildCashFlows reads the results, so
// this has to run before it and again after a change of notional, amortisation or exchange type.
void SwapLeg::ResetNotionalsAmortRelatedVariables() {
    const std::size_t n0 = m_paymentSchedule.Size();
    const bool startCounts = m_exchangePrincipalType == EXCHANGE_BOTH || m_exchangePrincipalType == EXCHANGE_INITIAL;
    // c is the number of exchange dates: with five schedule dates it is 5 when the start date
    // counts and 4 when it does not. It is taken before custom dates replace the schedule, so a
    // custom list should hold c dates for the sizes to agree.
    const std::size_t c = startCounts ? n0 : (n0 >= 1 ? n0 - 1 : 0);

    if (!m_customPaymentDates.empty()) {
        std::vector<Date> dates;
        // A custom list without an initial exchange has no start date, yet the schedule needs it
        // to open the first period.
        if (!startCounts) dates.push_back(m_startDate);
        dates.insert(dates.end(), m_customPaymentDates.begin(), m_customPaymentDates.end());
        m_paymentSchedule = Schedule(dates);
    }
    const std::vector<Date>& schedule = m_paymentSchedule.Dates();
    const std::size_t n = schedule.size();
    // The last entry starts no period; it holds what is left after the last date, and the present
    // value relies on its being there.
    m_faceValues.assign(n, m_notional);

    if (m_amortizationType == AMRT_GIVEN) {
        // Given amounts are matched to exchange dates by position, so a list one short or one long
        // is refused rather than shifted.
        if (m_inputAmortizationAmounts.size() != c) KEZ_FAIL("input amortization size not corect!");
        m_amortizationAmounts = m_inputAmortizationAmounts;
    } else if (m_amortizationType == AMRT_NONE) {
        m_amortizationAmounts.assign(c, 0.0);
        m_residualNotionals.assign(c, m_notional);
    } else {
        const std::vector<Date> ends(schedule.size() > 1 ? schedule.begin() + 1 : schedule.end(), schedule.end());
        m_amortizationAmounts = CalculateAmortizationAmount(ends, m_notional, m_amortizationType,
                                                            m_firstAmortizationDate, m_balloonAmount,
                                                            m_balloonIsRatio);
        // The calculated amounts fall on the period ends; when the start date is an exchange date
        // too, nothing amortises on it.
        if (startCounts) m_amortizationAmounts.insert(m_amortizationAmounts.begin(), 0.0);
    }
    if (m_amortizationType != AMRT_NONE) {
        // Exchange date j is schedule date j when the start date counts, else date j + 1. The
        // notional left after it is the face value of the period that starts there, the last
        // one included.
        const std::size_t offset = startCounts ? 0 : 1;
        m_residualNotionals.clear();
        double before = m_notional;
        for (std::size_t j = 0; j < c && j < m_amortizationAmounts.size(); ++j) {
            const double residual = before - m_amortizationAmounts[j];
            m_residualNotionals.push_back(residual);
            // Notional 100 with four amounts of 25 and no initial exchange leaves residuals 75,
            // 50, 25, 0 and face values 100, 75, 50, 25, 0. With an initial exchange the amounts
            // are 0, 25, 25, 25, 25 and the offset 0 gives the same face values.
            if (j + offset < m_faceValues.size()) m_faceValues[j + offset] = residual;
            before = residual;
        }
    }

    switch (m_exchangePrincipalType) {
    case EXCHANGE_BOTH: m_notionalExchange = m_hasInitialExchange = m_hasFinalExchange = true; break;
    case EXCHANGE_INITIAL:
        m_notionalExchange = m_hasInitialExchange = true;
        m_hasFinalExchange = false;
        break;
    case EXCHANGE_FINAL:
        m_notionalExchange = m_hasFinalExchange = true;
        m_hasInitialExchange = false;
        break;
    case EXCHANGE_NONE: m_notionalExchange = m_hasInitialExchange = m_hasFinalExchange = false; break;
    default: break;
    }
    // The final exchange repays what is outstanding over the last period: the last amortisation
    // and whatever is left after it.
    m_finalPrincipal = m_faceValues.size() >= 2 ? m_faceValues[m_faceValues.size() - 2]
                                                : (m_faceValues.empty() ? 0.0 : m_faceValues.back());
    // Comes after the residuals and face values are derived, so they keep the real amortisation.
    // With both exchanges 0, 25, 25, 25, 25 turns into 100, 25, 25, 25, 100. BuildCashFlows does
    // not read the overwritten ends: it skips the first and uses m_finalPrincipal for the last.
    if (!m_amortizationAmounts.empty()) {
        switch (m_exchangePrincipalType) {
        case EXCHANGE_BOTH:
            m_amortizationAmounts.front() = m_notional;
            m_amortizationAmounts.back() = m_notional;
            break;
        case EXCHANGE_INITIAL: m_amortizationAmounts.front() = m_notional; break;
        case EXCHANGE_FINAL: m_amortizationAmounts.back() = m_notional; break;
        default: break;
        }
    }
    // The range test leans on EXCHANGE_BOTH being the lowest and EXCHANGE_NONE the highest value;
    // a new type has to fit between them and get a case in the switches above.
    if (m_exchangePrincipalType < EXCHANGE_BOTH || m_exchangePrincipalType > EXCHANGE_NONE)
        KEZ_FAIL("Unknown ExchangePrincipal type!");
}

// Spreads the notional less the balloon evenly from the first amortisation date to the last date
// and puts the balloon on top of the last share. Notional 1000, balloon 100 and four dates with
// amortisation from the second give 900 / 3 = 300 each, so the amounts are 0, 300, 300, 400 and
// add up to 1000. A balloon of 0.1 flagged as a ratio comes to the same.
std::vector<double> SwapLeg::CalculateAmortizationAmount(const std::vector<Date>& dates, double notional, int type,
                                                         const Date& firstAmortizationDate, double balloon,
                                                         int balloonIsRatio) {
    const double b = balloonIsRatio == 1 ? notional * balloon : balloon;
    const std::size_t m = dates.size();
    std::size_t k = 0;
    if (!firstAmortizationDate.IsNull()) {
        // The match is exact, so the date must have been adjusted like the period ends; one that
        // is a few days off is an error. A null date means amortisation starts at the first period
        // end.
        const auto it = std::find(dates.begin(), dates.end(), firstAmortizationDate);
        if (it == dates.end()) KEZ_FAIL("First amortisation date not found in payment dates.");
        k = static_cast<std::size_t>(it - dates.begin());
    }
    // Kept on the leg as a side result: the number of dates that amortise, the last one included.
    m_amortizingPeriods = static_cast<std::int32_t>(m - k);
    double g = 0.0;
    switch (type) {
    case AMRT_NONE:
    case AMRT_GIVEN: break;
    case AMRT_EQUAL:
    case AMRT_EQUAL_AMOUNTS: g = (notional - b) / static_cast<double>(m - k); break;
    case AMRT_LINEAR_RT: KEZ_FAIL("AMRT_LINEAR_RT not support!");
    case AMRT_CONST_ANNU: KEZ_FAIL("AMRT_CONST_ANNU not support!");
    case AMRT_CPN_REINVEST: KEZ_FAIL("AMRT_CPN_REINVEST not support!");
    default: KEZ_FAIL("Invalid amortisation type.");
    }
    std::vector<double> amounts(m, 0.0);
    for (std::size_t i = k; i < m; ++i) amounts[i] = g;
    if (m > 0) amounts[m - 1] = g + b;
    return amounts;
}

void SwapLeg::BuildCashFlows() {
    const double s = m_payReceiveType;
    const std::vector<Date>& D = m_paymentSchedule.Dates();
    const std::size_t n = D.size();
    // Checked before any row is touched, so a mismatch leaves the earlier rows intact. The faces
    // may outnumber the periods, as they carry one entry per date.
    if (n >= 2 && (m_accrualRates.size() < n - 1 || m_accrualYearFractions.size() < n - 1 ||
                   m_faceValues.size() < n - 1))
        KEZ_FAIL("The payment dates (", n, ") do not match the accrual periods (", m_accrualYearFractions.size(),
                 ")");

    m_cfDates.clear();
    m_cfAmounts.clear();
    m_cfTypes.clear();
    m_paymentDates.clear();
    // One row per period, one more for each exchange.
    const std::size_t rows = n + 2;
    m_cfDates.reserve(rows);
    m_cfAmounts.reserve(rows);
    m_cfTypes.reserve(rows);
    // These three vectors are added to, not cleared like the ones above. What they already hold
    // stays in front and counts in Premium(), so a caller that wants only this leg's rows starts
    // with them empty.
    m_payments.reserve(m_payments.size() + rows);
    m_discountFactors.reserve(m_discountFactors.size() + rows);
    m_presentValues.reserve(m_presentValues.size() + rows);
    // The discount factors of the rows paid after the reference date, in row order, read as one run.
    std::vector<Date> paid;
    paid.reserve(rows);
    if (m_hasInitialExchange && m_referenceDate < m_startDate) paid.push_back(m_startDate);
    for (std::size_t k = 0; k + 1 < n; ++k)
        if (m_referenceDate < D[k + 1]) paid.push_back(D[k + 1]);
    std::vector<double> paidFactors(paid.size());
    m_discountCurve.DiscountFactors(paid.data(), paid.size(), paidFactors.data());
    std::size_t next = 0;
    // Hands out the factors by position, not by date. It must be called once per row, in the order
    // in which paid was filled and with the same date test; one extra call would shift the factors
    // of the rows after it. A row on or before the reference date gets 0 and takes nothing from
    // the run.
    const auto df = [&](const Date& d) { return m_referenceDate < d ? paidFactors[next++] : 0.0; };
    std::size_t e = 0;
    if (m_hasInitialExchange) {
        m_paymentDates = D;
        // The initial exchange runs against the leg's direction: with s = 1 and a notional of 100
        // the row is -100, and principal comes back with a plus sign later.
        const double amount = -s * m_notional;
        m_cfDates.push_back(m_startDate);
        m_cfAmounts.push_back(amount);
        m_cfTypes.push_back("P");
        const double factor = df(m_startDate);
        m_payments.push_back(amount);
        m_discountFactors.push_back(factor);
        m_presentValues.push_back(factor * amount);
        e = 1;
    } else if (n >= 1) {
        m_paymentDates.assign(D.begin() + 1, D.end());
    }
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double interest = s * m_faceValues[k] * m_accrualRates[k] * m_accrualYearFractions[k];
        double amount;
        // With a final exchange the last period writes two flow rows, interest and principal, but
        // one payment, factor and present value. The m_cf vectors are then one longer than those
        // three when all started empty.
        if (k + 2 == n && m_hasFinalExchange) {
            // Face values 100, 75, 50, 25, 0 repay 25 here, the notional that ran over the last
            // period, not the original 100.
            const double principal = s * m_finalPrincipal;
            m_cfDates.push_back(m_endDate);
            m_cfAmounts.push_back(interest);
            m_cfTypes.push_back("I");
            m_cfDates.push_back(m_endDate);
            m_cfAmounts.push_back(principal);
            m_cfTypes.push_back("P");
            amount = interest + principal;
        } else {
            // With an initial exchange, amount 0 belongs to the start date, so e = 1 moves period
            // k on to the amount at its own end.
            amount = interest + s * m_amortizationAmounts.at(k + e);
            m_cfDates.push_back(D[k + 1]);
            m_cfAmounts.push_back(amount);
            m_cfTypes.push_back("I");
        }
        const double factor = df(D[k + 1]);
        m_payments.push_back(amount);
        m_discountFactors.push_back(factor);
        m_presentValues.push_back(factor * amount);
    }
}

// ------------------------------------------------------------------------------------------------
// Queries

std::vector<double> SwapLeg::InterestPayments() const {
    std::vector<double> out;
    out.reserve(m_accrualYearFractions.size());
    for (std::size_t i = 0; i < m_accrualYearFractions.size(); ++i) {
        // A face list shorter than the periods carries its last value on, and an empty one gives
        // zero interest.
        const double face =
            i < m_faceValues.size() ? m_faceValues[i] : (m_faceValues.empty() ? 0.0 : m_faceValues.back());
        out.push_back(m_payReceiveType * face * m_accrualRates.at(i) * m_accrualYearFractions[i]);
    }
    return out;
}

// Adds the whole notional, at the last row's factor and signed by the leg's direction, to the sum
// of the rows. It is zero while no rows have been built, and no principal is added if the last row
// is already paid, as its factor is 0.
double SwapLeg::MarketValue() const {
    double value = Premium();
    if (!m_discountFactors.empty()) {
        const double principal = m_discountFactors.back() * m_notional;
        value += m_payReceiveType == -1 ? -principal : principal;
    }
    return value;
}

double SwapLeg::Premium() const {
    double sum = 0.0;
    for (double pv : m_presentValues) sum += pv;
    return sum;
}

double SwapLeg::PeriodAmount(const Date& date) {
    const std::vector<Date>& D = m_paymentSchedule.Dates();
    // Picks the first period ending on or after the date, so an end date belongs to the period it
    // closes. With dates 1 Jan, 1 Apr, 1 Jul, 1 Apr falls in the first period and 2 Apr in the
    // second. A date before the start also gets the first period, one after the end gives 0. The
    // amount is undiscounted and carries no pay or receive sign.
    for (std::size_t i = 1; i < D.size(); ++i)
        if (date <= D[i]) return m_calcPeriodYearFractions.at(i - 1) * m_faceValues.at(i - 1) * m_computedRates.at(i - 1);
    return 0.0;
}

bool SwapLeg::SetParameter(const std::string& name, const std::vector<double>& values, int start) {
    if (trimBlanks(toLower(name)) != "notionals") return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Signed and wide, so a negative start can be tested without wrapping: start -1 with
        // values 5, 6 drops the 5 and sets face value 0 to 6. Positions outside the face values
        // are skipped, and the residuals and amortisation amounts are not recalculated.
        const long long index = static_cast<long long>(start) + static_cast<long long>(i);
        if (index >= 0 && index < static_cast<long long>(m_faceValues.size()))
            m_faceValues[static_cast<std::size_t>(index)] = values[i];
    }
    return true;
}

// ------------------------------------------------------------------------------------------------
// Present value

void SwapLeg::leavePaidPeriodsOut(const Date& date, bool spreadFlowsToo) {
    // Clears the leg's own rates, so the periods stay at zero until the rates are computed or set
    // again.
    leavePaidPeriodsOut(date, m_computedRates, spreadFlowsToo ? &m_multiCurveSpreadAdjFlows : nullptr);
}

void SwapLeg::leavePaidPeriodsOut(const Date& date, std::vector<double>& rates,
                                  std::vector<double>* spreadFlows) const {
    const std::vector<Date>& pay = m_paymentSchedule.Dates();
    // In arrears period j is paid at the end of its period, otherwise at its start.
    const std::size_t k = m_paymentType == 0 ? 1 : 0;
    // Stops at the first later date, which relies on ascending payment dates. For dates Jan, Apr,
    // Jul and a cut-off in Apr, a leg in arrears loses period 0, while one paid at the start loses
    // periods 0 and 1. A payment on the cut-off date itself counts as paid.
    for (std::size_t j = 0; j + k < pay.size() && pay[j + k] <= date && j < rates.size(); ++j) {
        rates[j] = 0.0;
        if (spreadFlows && j < spreadFlows->size()) (*spreadFlows)[j] = 0.0;
    }
}

double SwapLeg::PresentValue(YieldCurvePtr discountCurve, bool notionalExchange, int roundingDigits,
                             bool initialExchange, bool finalExchange) {
    if (!discountCurve) throw kPriceFailure;
    // Takes the rates as they stand. Interest of periods already paid is not filtered further
    // down, so leavePaidPeriodsOut has to have zeroed it first.
    return PresentValueOf(*discountCurve, m_computedRates, m_multiCurveSpreadAdjFlows, notionalExchange,
                          roundingDigits, initialExchange, finalExchange);
}

// Values rates handed in from outside and leaves the leg unchanged, so trial rates can be priced
// without disturbing the computed ones.
double SwapLeg::PresentValueOf(const YieldCurve& curve, const std::vector<double>& rates,
                               const std::vector<double>& spreadFlows, bool notionalExchange, int roundingDigits,
                               bool initialExchange, bool finalExchange) const {
    std::vector<double> factors;
    paymentFactors(curve, factors);
    return presentValueOnFactors(curve.m_referenceDate, factors, rates, spreadFlows, notionalExchange, roundingDigits,
                                 initialExchange, finalExchange);
}

// Any failure, an unknown payment type first, is the leg's pricing failure.
void SwapLeg::paymentFactors(const YieldCurve& curve, std::vector<double>& factors) const {
    if (m_paymentType < IN_ARREARS || m_paymentType > IN_DISCOUNT) throw kPriceFailure;
    try {
        const std::vector<Date>& D = m_paymentSchedule.Dates();
        const std::size_t n = D.size();
        factors.resize(n);
        if (n == 0) return;
        const Date T = curve.m_referenceDate;
        // Values are as of settlement; without a settlement date they are as of the curve's
        // reference date.
        const Date S = m_settlementDate.IsNull() ? T : m_settlementDate;
        // The factor from S to D_i is the ratio of the curve's factors at their times (the inverse
        // ratio for a date before S comes to the same); S's factor is taken once.
        const DayCounter& dc = curve.m_dayCounter;
        const double tS = dc.YearFraction(T, S);
        const double dfS = curve.DiscountFactor(tS);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = dc.YearFraction(T, D[i]);
            // With a curve factor of 0.98 at settlement and 0.931 at the payment date, the result
            // is 0.931 / 0.98 = 0.95. A date that coincides with settlement gets exactly 1, free
            // of division noise.
            factors[i] = std::fabs(t - tS) <= kSameTime ? 1.0 : curve.DiscountFactorAt(D[i], t) / dfS;
        }
    } catch (...) {
        throw kPriceFailure;
    }
}

// Collects principal and interest per payment date and adds them up from the receiver's side,
// turning the sign once at the end. The factors must come from paymentFactors on the same
// schedule, one per date; a vector that is too short surfaces as the pricing failure.
double SwapLeg::presentValueOnFactors(const Date& T, const std::vector<double>& factors,
                                      const std::vector<double>& rates, const std::vector<double>& spreadFlows,
                                      bool notionalExchange, int roundingDigits, bool initialExchange,
                                      bool finalExchange) const {
    if (m_paymentType < IN_ARREARS || m_paymentType > IN_DISCOUNT) throw kPriceFailure;
    try {
        const std::vector<Date>& D = m_paymentSchedule.Dates();
        const std::size_t n = D.size();
        if (n == 0) return 0.0;
        const std::vector<double>& F = m_faceValues;
        const std::size_t faces = F.size();
        std::vector<double> values(n, 0.0);

        if (notionalExchange && faces > 0) {
            // Principal dated on T itself still counts, whereas leavePaidPeriodsOut drops interest
            // paid that day.
            if (D[0] >= T && initialExchange) values[0] = -F[0] * factors.at(0);
            const std::size_t last = std::min(n, faces) - 1;
            // Each drop in face value is a repayment. Faces 100, 75, 50 give -100, 25, 25 and then
            // the final 50 on the last date, so undiscounted principal nets to zero when both
            // exchanges are on.
            for (std::size_t i = 1; i <= last; ++i)
                if (D[i] >= T) values[i] += (F[i - 1] - F[i]) * factors.at(i);
            if (D[n - 1] >= T && finalExchange) values[n - 1] += F[last] * factors.at(n - 1);
        }

        const std::size_t m = m_calculationStartDates.Size();
        const bool arrears = m_paymentType == IN_ARREARS;
        for (std::size_t k = 0; k < m; ++k) {
            // A period needs a face value after its own, since the last entry is only what remains
            // at the end; periods beyond that count as zero.
            const double face = k + 1 < faces ? F[k] : 0.0;
            double amount = face * rates.at(k) * m_calcPeriodYearFractions.at(k);
            // The spread flow is an amount per unit of face for the whole period, so no year
            // fraction is applied.
            if (face != 0.0) amount += face * spreadFlows.at(k);
            // Rounds the flow itself before discounting, as the amount actually paid would be.
            amount = roundToDigits(amount, roundingDigits);
            // Interest in arrears belongs to the date that ends the period; the two other payment
            // types use the date that starts it.
            const std::size_t at = arrears ? k + 1 : k;
            values.at(at) += amount * factors.at(at);
        }
        double sum = 0.0;
        for (double v : values) sum += v;
        return m_payReceiveType == -1 ? -sum : sum;
    } catch (...) {
        throw kPriceFailure;
    }
}

// Change in present value when the rates of the unpaid periods rise by one basis point, with the
// discount curve held still. A face of 100 over half a year at a factor of 0.98 contributes 100 *
// 0.0001 * 0.5 * 0.98 = 0.0049.
double SwapLeg::rateBasisPointValue(const YieldCurve& curve, bool notionalExchange, bool initialExchange,
                                    bool finalExchange) {
    // Both values discount on the same dates: the factors are found once for the two.
    const Date& R = curve.m_referenceDate;
    // The spread flows can stay, as they enter both values equally and cancel in the difference.
    leavePaidPeriodsOut(R, false);
    std::vector<double> factors;
    paymentFactors(curve, factors);
    const double base = presentValueOnFactors(R, factors, m_computedRates, m_multiCurveSpreadAdjFlows, notionalExchange,
                                              15, initialExchange, finalExchange);
    // Raises the leg's own rates, and they stay raised after the return; a caller that needs the
    // former rates has to set them again.
    for (double& r : m_computedRates) r += 0.0001;
    // The rise also reached the periods zeroed above, so they are cleared again; otherwise
    // interest already paid would show up as sensitivity.
    leavePaidPeriodsOut(R, false);
    return presentValueOnFactors(R, factors, m_computedRates, m_multiCurveSpreadAdjFlows, notionalExchange, 15,
                                 initialExchange, finalExchange) -
           base;
}

// ------------------------------------------------------------------------------------------------
// Dated flows

std::vector<DatedAmount> SwapLeg::DatedCashFlows(const std::vector<double>& rates, bool notionalExchange,
                                                 int roundingDigits, bool initialExchange, bool finalExchange,
                                                 const std::vector<double>& notionals) {
    // Rates passed in replace the leg's own and remain for later calls; an empty vector means use
    // those already computed.
    if (!rates.empty()) m_computedRates = rates;
    if (m_computedRates.empty()) throw "Error: interest rates per period have not been calculated";
    // With notional exchange the list needs an entry for each payment date, the last included; a
    // shorter one throws from at().
    const std::vector<double>& N = notionals.empty() ? m_faceValues : notionals;
    const double f = m_payReceiveType == -1 ? -1.0 : 1.0;
    const std::vector<Date>& P = m_paymentSchedule.Dates();
    const std::size_t count = P.size();
    std::vector<DatedAmount> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        double principal = 0.0;
        if (notionalExchange) {
            if (i == 0) {
                if (initialExchange) principal = -f * N.at(0);
            } else {
                // The last date repays its own amortisation too, and with the final exchange the
                // notional still outstanding.
                principal = f * (N.at(i - 1) - N.at(i));
                // Receiving on notionals 100, 100, 50 with both exchanges gives principal of -100,
                // 0 and 50 + 50 = 100.
                if (i + 1 == count && finalExchange) principal += f * N.back();
            }
        }
        double interest = 0.0;
        if (m_paymentType == IN_ARREARS) {
            // The first date closes no period and so pays no interest in arrears; for the other
            // payment types it is the last date that pays none.
            if (i > 0) interest = m_computedRates.at(i - 1) * N.at(i - 1) * m_calcPeriodYearFractions.at(i - 1) * f;
        } else if (m_paymentType == IN_ADVANCE || m_paymentType == IN_DISCOUNT) {
            if (i + 1 < count) interest = m_computedRates.at(i) * N.at(i) * m_calcPeriodYearFractions.at(i) * f;
        }
        interest = roundToDigits(interest, roundingDigits);
        // Each payment date gets an entry, including past dates and zero amounts, so positions
        // match the schedule. Only the interest part has been rounded.
        out.emplace_back(P[i], interest + principal);
    }
    return out;
}

} // namespace kez
