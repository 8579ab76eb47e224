/*
 * Builds a swap's premium schedule from its trade, maturity and valuation dates, hands it to a fee
 * leg and a contingent leg, and values the swap as the second minus the first. The constructor
 * that takes dates does the schedule work, so pricing works from the legs and the two curves.
 * Convention 0 prices by Simpson's rule; convention 1 goes through CreditDefaultSwapRevaluation,
 * which fixes the date grid and discounting at construction and rereads only survival afterwards.
 * Legs are held by shared pointer and the fee leg carries its own spread, so a plain copy and its
 * source see each other's bumps.
 */
#include "kez/bonds/CreditDefaultSwap.hpp"

#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <stdexcept>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"

namespace kez {

namespace {

// Marked noreturn so that the Date methods at the end can finish in it without returning a value.
[[noreturn]] void refuse(const char* operation) {
    KEZ_FAIL_IN(std::string("CreditDefaultSwap::") + operation, operation,
                "() not implemented for class CreditDefaultSwap.");
}

// The set reaches credit default swaps through these, registered when the library loads.
const bool kCreditRowRegistered = [] {
    CalibrationSet::CreditDefaultSwapRow row;
    row.cast = [](const CalibrationInstrumentPtr& i) { return boost::dynamic_pointer_cast<CreditDefaultSwap>(i); };
    row.asInstrument = [](const CreditDefaultSwapPtr& s) { return CalibrationInstrumentPtr(s); };
    // Goes through CloneWithLegs because the copy constructor shares the legs, and a bump of the
    // copy would then reach the source.
    row.deepCopy = [](const CreditDefaultSwapPtr& s) { return CalibrationInstrumentPtr(s->CloneWithLegs()); };
    CalibrationSet::RegisterCreditDefaultSwapRow(row);
    return true;
}();

} // namespace

// A trade on 10 January gets 20 March under both conventions; a trade on 10 March gets 20 June
// under convention 0 and 20 March under convention 1.
Date CreditDefaultSwap::FirstPremiumDate(const Date& tradeDate, int convention) {
    const Date t1 = tradeDate + 1;
    const int m = t1.Month();
    const int d = t1.DayOfMonth();
    int year = t1.Year();
    // The quarter month on or after m; convention 0 skips the quarter month of t1 itself and,
    // from the 20th on, the quarter month right after t1's month; convention 1 moves on from
    // a quarter month only from its 20th.
    int month;
    if (convention == 0) {
        month = (m / 3 + 1) * 3; // the first quarter month after m
        // With t1 on 20 February the line above gives 3 and this one makes it 6, so the first
        // premium falls on 20 June.
        if (m % 3 == 2 && d >= 20) month += 3;
    } else {
        month = ((m + 2) / 3) * 3; // the quarter month on or after m
        // A t1 of 20 March moves from 3 to 6, while 19 March stays at 3 and has its first premium
        // the next day.
        if (m % 3 == 0 && d >= 20) month += 3;
    }
    // The month is at most 15 here, so taking off 12 once is enough: a t1 of 20 December gives 15,
    // which is March of the next year.
    if (month > 12) {
        month -= 12;
        ++year;
    }
    return Date(20, month, year);
}

CreditDefaultSwap::CreditDefaultSwap() = default;

CreditDefaultSwap::CreditDefaultSwap(double notional, const Date& tradeDate, const Date& maturityDate,
                                     const Date& valuationDate, double spread, double recoveryRate,
                                     const boost::shared_ptr<Calendar>& calendar, const kez::DayCounter& dayCounter,
                                     int convention, const std::string& name)
    : m_notional(notional), m_tradeDate(tradeDate), m_maturityDate(maturityDate), m_valuationDate(valuationDate),
      m_spread(spread), m_recoveryRate(recoveryRate), m_dayCounter(dayCounter), m_calendar(calendar),
      m_cdsConvention(convention), m_name(name) {
    if (convention != 0 && convention != 1) KEZ_FAIL("CDS convention must be 0 or 1");
    if (!std::isfinite(notional)) KEZ_FAIL("CDS '", name, "': notional must be a number: ", notional);
    // The negated comparison also refuses NaN, for which >= is false; the second test catches
    // infinity.
    if (!(spread >= 0.0) || !std::isfinite(spread))
        KEZ_FAIL("CDS '", name, "': spread must be a number >= 0: ", spread);
    if (!(recoveryRate >= 0.0 && recoveryRate <= 1.0))
        KEZ_FAIL("CDS '", name, "': recovery rate must lie in [0, 1]: ", recoveryRate);
    // The schedule and the first accrual start both dereference m_calendar, so a null argument has
    // to be replaced before them.
    if (!m_calendar) m_calendar.reset(new Calendar());
    const Date first = FirstPremiumDate(tradeDate, convention);

    std::vector<Date> dates;
    // A swap that matures on or before its first premium date has a single period, paid at
    // maturity.
    if (first < maturityDate)
        dates = Schedule(first, maturityDate, m_frequency, *m_calendar, m_rollRule, false, false, true, false, true,
                         true, Date(), false)
                    .Dates();
    else
        dates = {maturityDate};

    // Has to come before the loop below, which could otherwise pass over every date and leave no
    // payments and no starts to take front() of.
    if (valuationDate > maturityDate) throw "Valuation date is after the maturity date - the CDS has matured!";

    // Counts the payments already past. One that falls on the valuation date itself is kept and
    // still valued.
    std::size_t i = 0;
    while (i < dates.size() && dates[i] < valuationDate)
        ++i;
    // The maturity is the last date of the list and not before the valuation date.
    const std::vector<Date> payments(dates.begin() + static_cast<std::ptrdiff_t>(i), dates.end());

    std::vector<Date> starts;
    // The running period started at the last payment passed over. With dates in March, June and
    // September and a valuation in May, i is 1, the payments are June and September, and the
    // starts are March and June.
    if (i > 0) {
        starts.assign(dates.begin() + static_cast<std::ptrdiff_t>(i - 1), dates.end() - 1);
    } else {
        // No payment has passed, so the first start is not in the list. Convention 1 goes back to
        // the quarter date before the first premium date, which makes the first coupon a full one
        // however late in the quarter the trade was done.
        Date start = convention == 0 ? tradeDate + 1 : m_calendar->Adjust(first.Advance(-3, Months), Following);
        // A trade dated after the valuation date is neither protected nor charged before its step-in day.
        if (tradeDate > valuationDate && start < tradeDate + 1) start = tradeDate + 1;
        starts.push_back(start);
        // Each later period starts on the payment date of the one before it, which keeps starts
        // and payments equal in number.
        starts.insert(starts.end(), dates.begin(), dates.end() - 1);
    }
    std::vector<Date> ends;
    // A period ends the day before its payment date, since the next one starts on that date; the
    // last period takes in the maturity itself.
    for (std::size_t k = 0; k + 1 < payments.size(); ++k)
        ends.push_back(payments[k] - 1);
    ends.push_back(maturityDate);

    m_paymentSchedule = Schedule(payments);
    m_accrualStartSchedule = Schedule(starts);
    m_accrualEndSchedule = Schedule(ends);

    const Date w = valuationDate + 1;
    // Counts the valuation day, hence the end at w, and is zero when the first period starts after
    // the valuation date.
    m_accruedPremium = starts.front() < w ? m_dayCounter.YearFraction(starts.front(), w) * m_spread * m_notional : 0.0;

    m_contingentLeg.reset(new CreditDefaultSwapContingentLeg(notional, tradeDate, maturityDate, valuationDate,
                                                             recoveryRate, dayCounter, convention, m_paymentSchedule,
                                                             m_accrualStartSchedule, m_accrualEndSchedule));
    m_feeLeg.reset(new CreditDefaultSwapFeeLeg(notional, tradeDate, maturityDate, valuationDate, spread, m_calendar,
                                               dayCounter, convention, m_paymentSchedule, m_accrualStartSchedule,
                                               m_accrualEndSchedule));
}

CreditDefaultSwap::CreditDefaultSwap(const CreditDefaultSwap& other) = default;

CreditDefaultSwap::~CreditDefaultSwap() = default;

boost::shared_ptr<CreditDefaultSwap> CreditDefaultSwap::CloneWithLegs() const {
    boost::shared_ptr<CreditDefaultSwap> copy(new CreditDefaultSwap(*this));
    // The copy made above still points to the source's legs. A default-constructed swap has none,
    // so each is replaced only where it exists.
    if (m_feeLeg) copy->m_feeLeg.reset(new CreditDefaultSwapFeeLeg(*m_feeLeg));
    if (m_contingentLeg) copy->m_contingentLeg.reset(new CreditDefaultSwapContingentLeg(*m_contingentLeg));
    return copy;
}

double CreditDefaultSwap::Price(const boost::shared_ptr<CreditCurve>& credit,
                                const boost::shared_ptr<YieldCurve>& discount) const {
    if (!m_feeLeg || !m_contingentLeg)
        throw std::runtime_error(
            "CreditDefaultSwap::Price: internal legs not initialized. Ensure TradeDate/MaturityDate/ValuationDate "
            "are valid, ValuationDate <= MaturityDate, and CDS was constructed successfully.");
    if (m_cdsConvention != 0) {
        if (!credit || !discount) return m_contingentLeg->ExactPV(credit, discount); // refuses
        // Used for a single call, so Value works on the survival that the constructor has just
        // read.
        return CreditDefaultSwapRevaluation(*this, *credit, *discount).Value(*credit);
    }
    if (!credit || !discount) return m_contingentLeg->SimpsonPV(credit, discount); // refuses
    // Both legs integrate the same pieces over the same periods: work them out once.
    const std::vector<double> pieces = m_contingentLeg->SimpsonPieces(*credit, *discount);
    return m_contingentLeg->SimpsonPV(pieces) - m_feeLeg->SimpsonPV(*credit, *discount, pieces);
}

// Keeps a reference to the swap, which must therefore outlive this object. Premiums and discount
// factors are read here once; a later change to the spread or the discount curve needs a new
// object.
CreditDefaultSwapRevaluation::CreditDefaultSwapRevaluation(const CreditDefaultSwap& cds, const CreditCurve& credit,
                                                           const YieldCurve& discount)
    : m_cds(cds) {
    if (!cds.m_feeLeg || !cds.m_contingentLeg || cds.m_cdsConvention == 0)
        KEZ_FAIL("CreditDefaultSwapRevaluation: swap '", cds.m_name, "' has no legs of convention 1");
    // The protection leg's grid is the premium leg's without the accrual ends: read once.
    m_grid = cds.m_feeLeg->ExactGrid(credit, discount, true);
    cds.m_feeLeg->PrepareExact(credit, discount, m_grid, m_terms);
    // Both legs write into the same terms but to separate fields: premiums and accruals from the
    // fee leg, protections from this one.
    cds.m_contingentLeg->PrepareExact(credit, discount, m_grid, m_terms);
}

// The first call uses the survival read on construction, so the curve must not have moved in
// between. Later calls reread the grid dates after keptUpTo, so a date may be passed only if
// survival up to and including it is unchanged since the last call.
double CreditDefaultSwapRevaluation::Value(const CreditCurve& credit, const Date& keptUpTo) {
    if (!m_fresh) {
        const bool all = keptUpTo == Date();
        for (std::size_t k = 0; k < m_grid.dates.size(); ++k)
            if (all || m_grid.dates[k] > keptUpTo) m_grid.q[k] = credit.NoDefaultProbability(m_grid.dates[k]);
    }
    m_fresh = false;
    // The fee leg's step still takes the curve, for accrual ends that are not on the grid.
    return m_cds.m_contingentLeg->ExactPV(m_terms, m_grid) - CreditDefaultSwapFeeLeg::ExactPV(credit, m_terms, m_grid);
}

const std::type_info& CreditDefaultSwap::GetTypeInfo() const { return typeid(*this); }

std::string CreditDefaultSwap::className(bool shortForm) const {
    return shortForm ? "CreditDefaultSwap" : "class kez::CreditDefaultSwap";
}

ReportTable CreditDefaultSwap::Report() const {
    ReportTable table;
    table["1-Contract spread"] = {Any(m_spread)};
    // Parts from the contract spread once Bump has been called.
    table["2-Leg spread"] = {Any(m_feeLeg ? m_feeLeg->m_spread : m_spread)};
    return table;
}

FlatMap CreditDefaultSwap::toMap(WrittenObjectList&, std::string) const { throw kNotImplementedForClass; }
void CreditDefaultSwap::fromMap(const FlatMap&, WrittenObjectList&, std::string) { throw kNotImplementedForClass; }
boost::property_tree::ptree CreditDefaultSwap::toPtree(WrittenObjectList&) const { throw kNotImplementedForClass; }
void CreditDefaultSwap::fromPtree(const boost::property_tree::ptree&, WrittenObjectList&) {
    throw kNotImplementedForClass;
}

// Moves the premium the fee leg charges but not the contract spread, so Quote and m_accruedPremium
// stay as they were. A revaluation built earlier keeps the premiums it has prepared.
void CreditDefaultSwap::Bump(double size) {
    if (m_feeLeg) m_feeLeg->m_spread += size;
}

Date CreditDefaultSwap::EndDate() { return m_maturityDate; }

std::string CreditDefaultSwap::Label() {
    // A label "A!B!5Y" gives "5Y", and one that ends in '!' gives an empty string.
    const std::size_t bang = m_label.rfind('!');
    if (bang == std::string::npos) return "";
    return m_label.substr(bang + 1);
}

double CreditDefaultSwap::Quote() { return m_spread; }

std::string CreditDefaultSwap::RiskType() { return "CS01"; }

boost::shared_ptr<CalibrationInstrument> CreditDefaultSwap::clone() { return CloneWithLegs(); }

Date CreditDefaultSwap::LastRelevantDate(bool, bool, bool, bool) { refuse("LastRelevantDate"); }
Date CreditDefaultSwap::BaseLegMaturity() { refuse("BaseLegMaturity"); }
Date CreditDefaultSwap::TermLegMaturity() { refuse("TermLegMaturity"); }
Date CreditDefaultSwap::BaseLegLastRateEndDate() { refuse("BaseLegLastRateEndDate"); }
Date CreditDefaultSwap::TermLegLastRateEndDate() { refuse("TermLegLastRateEndDate"); }

} // namespace kez
