/*
 * Builds and values a swap of two floating legs in different currencies, in which the term leg's
 * notional may be reset to forward FX at each period. The constructor settles the calendars first,
 * then rolls the schedules, tenors and reset dates, and builds the legs last. The pricing
 * overloads that take a curve set look up keys and a spot, then hand over to those taking explicit
 * curves. For a resettable swap, Price and FairValue overwrite the term leg's face values in
 * place, and the indexation risk reads those values later. Price before asking for that risk, and
 * do not share one swap between threads that price it.
 */
#include "kez/swaps/CrossCurrencySwap.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/MarketCurveSet.hpp"
#include "kez/swaps/SwapTables.hpp"
#include "kez/swaps/TwoLegSwapCopies.hpp"

namespace kez {

namespace {

const char* const kCcsCtor = "kez::CrossCurrencySwap::CrossCurrencySwap";
const char* const kCcsCurvesNotSet = "Error: Not all required valuation curves have been set for basis swap object";

// Rolls one leg's dates. At least two are required, because a period needs a start and an end and
// xccyLeg sizes its margins from the count less one.
Schedule xccySchedule(const Date& start, const Date& end, Frequency frequency, const Calendar& calendar,
                      DateAdjusterRule rule, int eomRule, bool lastOpenday) {
    Schedule s(start, end, frequency, calendar, rule, eomRule != 0, false, false, lastOpenday, true, true, Date(),
               false);
    if (s.Size() < 2) KEZ_FAIL_IN(kCcsCtor, "Cannot build a swap with a one date schedule");
    return s;
}

// Both legs exchange their notionals at start and end and keep no frequency of their own.
FloatingLegPtr xccyLeg(const Date& settlement, const Schedule& schedule, const std::vector<Period>& tenors,
                       int payReceive, double notional, const DayCounter& dayCounter, double margin,
                       const boost::shared_ptr<Calendar>& fixingCalendar, int eomRule, double firstFixing,
                       double secondFixing, bool lastOpenday, bool inAdvance, int daysBackward, int daysForward,
                       const boost::shared_ptr<Calendar>& calendarBackward,
                       const boost::shared_ptr<Calendar>& calendarForward) {
    // xccySchedule has already refused fewer than two dates. With an empty schedule the unsigned n
    // - 1 below would wrap round to a huge count.
    const std::size_t n = schedule.Size();
    // Notionals go one per date and margins one per period, so a schedule of five dates gives five
    // notionals and four margins. The arguments are positional and many share a type, so a swapped
    // pair would still compile.
    return boost::make_shared<FloatingLeg>(
        settlement, schedule, payReceive, std::vector<double>(n, notional), dayCounter,
        std::vector<double>(n - 1, margin), true, fixingCalendar, tenors, 0, firstFixing, secondFixing, true, 0,
        eomRule, std::vector<double>(), static_cast<int>(NoFrequency), lastOpenday, inAdvance, daysBackward,
        daysForward, calendarBackward, calendarForward, true, true, static_cast<CompoundingType>(5), STUB_NONE,
        STUBRATE_CLOSEST, ModifiedFollowing, false, true, Continuous, DayCounter(DayCounter::Act360));
}

} // namespace

// Legs and calendars start as empty objects rather than null pointers, because the methods below
// dereference them without a check.
CrossCurrencySwap::CrossCurrencySwap()
    : m_baseLeg(boost::make_shared<FloatingLeg>()), m_termLeg(boost::make_shared<FloatingLeg>()),
      m_basepaymentCalendar(boost::make_shared<Calendar>()), m_basefloatingCalendar(boost::make_shared<Calendar>()),
      m_termpaymentCalendar(boost::make_shared<Calendar>()), m_termfloatingCalendar(boost::make_shared<Calendar>()),
      m_resettable_calendarBackward(boost::make_shared<Calendar>()),
      m_resettable_calendarBaseForward(boost::make_shared<Calendar>()),
      m_resettable_calendarExternalForward(boost::make_shared<Calendar>()) {}

// Copies the leg pointers, not the legs, so pricing or quoting the copy also changes the original.
// Clone is the way to get a swap with legs of its own.
CrossCurrencySwap::CrossCurrencySwap(const CrossCurrencySwap& other) = default;

CrossCurrencySwap::~CrossCurrencySwap() = default;

// Null calendars are allowed for payment, floating and reset dates, and each is replaced before
// the first use. The reset settings must be stored before BuildResetSchedule runs, since it reads
// them from the members.
CrossCurrencySwap::CrossCurrencySwap(
    const Date& settlementDate, const Date& startDate, const Date& endDate,
    const boost::shared_ptr<Calendar>& basePaymentCalendar, const kez::DayCounter& baseDayCounter, double baseMargin,
    double fxRate, Frequency baseFrequency, Frequency termFrequency,
    const boost::shared_ptr<Calendar>& termPaymentCalendar, const boost::shared_ptr<Calendar>& termFloatingCalendar,
    const boost::shared_ptr<Calendar>& baseFloatingCalendar, double notional, int resettable, int daysBackward,
    int daysBaseCcyForward, const boost::shared_ptr<Calendar>& calendarBackward,
    const boost::shared_ptr<Calendar>& calendarBaseForward,
    const boost::shared_ptr<Calendar>& calendarExternalForward, int baseEomRule, int termEomRule,
    double baseFirstFixing, double baseSecondFixing, double termFirstFixing, double termSecondFixing,
    DateAdjusterRule baseRollRule, DateAdjusterRule termRollRule, bool baseLastOpenday, bool termLastOpenday,
    bool baseFixingInAdvance, int baseDaysBackward, int baseDaysForward,
    const boost::shared_ptr<Calendar>& baseCalendarBackward, const boost::shared_ptr<Calendar>& baseCalendarForward,
    bool termFixingInAdvance, int termDaysBackward, int termDaysForward,
    const boost::shared_ptr<Calendar>& termCalendarBackward, const boost::shared_ptr<Calendar>& termCalendarForward,
    const kez::DayCounter& termDayCounter) {
    m_baseFrequency = baseFrequency;
    m_termFrequency = termFrequency;
    m_basepaymentCalendar = basePaymentCalendar ? basePaymentCalendar : boost::make_shared<Calendar>();
    m_settlementDate = settlementDate;
    m_baseLegEomRule = baseEomRule;
    m_termLegEomRule = termEomRule;
    m_baseLastOpenday = baseLastOpenday;
    m_termLastOpenday = termLastOpenday;
    m_resettable = resettable;
    m_resettable_daysBackward = daysBackward;
    m_resettable_daysBaseCcyForward = daysBaseCcyForward;
    // Remembers that no settlement date was given. Price applies its extra discounting only if
    // this is set and a settlement date has been filled in since.
    m_bValueAtRefDate = settlementDate.IsNull();

    m_resettable_calendarBackward = calendarBackward;
    m_resettable_calendarBaseForward = calendarBaseForward;
    m_resettable_calendarExternalForward = calendarExternalForward;
    // A missing floating calendar falls back to the payment calendar of the same leg, so the
    // payment calendar has to be settled first.
    m_basefloatingCalendar = baseFloatingCalendar ? baseFloatingCalendar : m_basepaymentCalendar;
    if (termPaymentCalendar) {
        m_termpaymentCalendar = termPaymentCalendar;
    } else {
        m_termpaymentCalendar = boost::make_shared<Calendar>();
        m_termpaymentCalendar->AddCentre("NYB");
    }
    m_termfloatingCalendar = termFloatingCalendar ? termFloatingCalendar : m_termpaymentCalendar;
    // BuildResetSchedule calls these three directly, so none may stay null.
    if (!m_resettable_calendarBackward) m_resettable_calendarBackward = boost::make_shared<Calendar>();
    if (!m_resettable_calendarBaseForward) m_resettable_calendarBaseForward = boost::make_shared<Calendar>();
    if (!m_resettable_calendarExternalForward) m_resettable_calendarExternalForward = boost::make_shared<Calendar>();

    const Schedule baseSchedule = xccySchedule(startDate, endDate, m_baseFrequency, Calendar(*m_basepaymentCalendar),
                                               baseRollRule, m_baseLegEomRule, m_baseLastOpenday);
    const Schedule termSchedule = xccySchedule(startDate, endDate, m_termFrequency, Calendar(*m_termpaymentCalendar),
                                               termRollRule, m_termLegEomRule, m_termLastOpenday);
    // Each leg gets its tenors from its own schedule, frequency and floating calendar, so the two
    // legs may fix on different tenors.
    const std::vector<Period> termTenors = GenerateTenorSchedule(termSchedule, m_termFrequency, m_termfloatingCalendar,
                                                                 m_termLegEomRule != 0, 0, false);
    const std::vector<Period> baseTenors = GenerateTenorSchedule(baseSchedule, m_baseFrequency, m_basefloatingCalendar,
                                                                 m_baseLegEomRule != 0, 0, false);
    // Reset dates follow the term schedule because it is the term notional that is reset.
    BuildResetSchedule(termSchedule);
    // The base leg pays (-1) and carries the margin. Quote, Bump and FairValue all work on this
    // margin.
    m_baseLeg = xccyLeg(settlementDate, baseSchedule, baseTenors, -1, notional, baseDayCounter, baseMargin,
                        m_basefloatingCalendar, m_baseLegEomRule, baseFirstFixing, baseSecondFixing, m_baseLastOpenday,
                        baseFixingInAdvance, baseDaysBackward, baseDaysForward, baseCalendarBackward,
                        baseCalendarForward);
    // The term leg receives (1) with no margin. Its notional is fxRate units of term currency per
    // unit of base: 100 million at 1.10 gives 110 million.
    m_termLeg = xccyLeg(settlementDate, termSchedule, termTenors, 1, fxRate * notional, termDayCounter, 0.0,
                        m_termfloatingCalendar, m_termLegEomRule, termFirstFixing, termSecondFixing, m_termLastOpenday,
                        termFixingInAdvance, termDaysBackward, termDaysForward, termCalendarBackward,
                        termCalendarForward);
}

const std::type_info& CrossCurrencySwap::GetTypeInfo() const { return typeid(CrossCurrencySwap); }

std::string CrossCurrencySwap::className(bool shortForm) const {
    return shortForm ? "CrossCurrencySwap" : "class kez::CrossCurrencySwap";
}

// Derives one reset date per term date. Mode 0 or below means no resets, mode 1 takes the term
// dates themselves, and mode 2 applies a lag in business days.
void CrossCurrencySwap::BuildResetSchedule(const Schedule& termSchedule) {
    if (m_resettable <= 0) return;
    // The lag is stepped backwards by its negation, which the smallest int has none of.
    if (m_resettable == 2 && m_resettable_daysBackward == std::numeric_limits<std::int32_t>::min())
        KEZ_FAIL("The resettable notional's days backward are out of range: ", m_resettable_daysBackward);
    const std::vector<Date>& t = termSchedule.Dates();
    std::vector<Date> r(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (m_resettable == 1) {
            r[i] = t[i];
        } else if (m_resettable == 2) {
            // The lag is applied in three steps on three calendars. With 2 days back and 1
            // forward, a Friday goes to Wednesday and then Thursday; if Thursday is a holiday in
            // the external calendar, the loop below moves on to Friday.
            const Date back = m_resettable_calendarBackward->AddBusinessDays(t[i], -m_resettable_daysBackward);
            r[i] = m_resettable_calendarBaseForward->AddBusinessDays(back, m_resettable_daysBaseCcyForward);
            while (!m_resettable_calendarExternalForward->IsBusinessDay(r[i]))
                r[i] = m_resettable_calendarExternalForward->AddBusinessDays(r[i], 1);
        }
    }
    // The first and last dates are kept so that indices match those of the term schedule, although
    // resetNotionals resets neither.
    m_resetSchedule = Schedule(r);
}

// ------------------------------------------------------------------------------------------------
// Notional reset and prices

void CrossCurrencySwap::resetNotionals(std::vector<double>& n, const Curve& baseFx, const Curve& termFx) const {
    const std::vector<Date>& r = m_resetSchedule.Dates();
    // With fewer than three dates there is a single period and no reset in between, so the FX
    // curves are not needed and may be null.
    if (r.size() >= 3 && !n.empty()) {
        if (!baseFx || !termFx) KEZ_FAIL("Resetting notionals needs both FX curves");
        // Each reset starts from the first notional, which is never overwritten. Running this
        // again with other curves therefore does not build on earlier resets.
        const double n0 = n[0];
        // Reset dates beyond the leg's notionals have nothing to reset.
        const std::size_t last = std::min(r.size() - 1, n.size());
        // Scales the first notional by the forward FX move since settlement. With a first notional
        // of 110, a base factor of 0.98 and a term factor of 0.96 the result is 110 * 0.98 / 0.96
        // = 112.29. Dates on or before settlement keep the first notional.
        for (std::size_t i = 1; i < last; ++i)
            n[i] = r[i] > m_settlementDate ? baseFx->DiscountFactor(m_settlementDate, r[i]) * n0 /
                                                 termFx->DiscountFactor(m_settlementDate, r[i])
                                           : n0;
    }
    // The final date starts no period, so its entry repeats the notional of the last period, which
    // is the amount handed back at maturity.
    if (n.size() >= 2) n.back() = n[n.size() - 2];
}

// Gives the reset notionals as a copy and leaves the leg as it was, unlike Price. The result is
// empty when the swap does not reset.
std::vector<double> CrossCurrencySwap::ResetNotionals(const Curve& baseFx, const Curve& termFx) {
    if (m_resettable < 1) return {};
    std::vector<double> n = m_termLeg->m_faceValues;
    resetNotionals(n, baseFx, termFx);
    return n;
}

// Spot is in units of term currency per unit of base, and the result is in base currency.
double CrossCurrencySwap::Price(const Curve& be, const Curve& bd, const Curve& te, const Curve& td, double spot,
                                const Curve& baseFx, const Curve& termFx) {
    // Done outside the try block, so a missing settlement date or FX curve is reported in its own
    // words and not under the general message below.
    if (m_resettable > 0) {
        if (m_settlementDate.IsNull()) KEZ_FAIL_IN("kez::CrossCurrencySwap::Price", "Invalid settlement date");
        resetNotionals(m_termLeg->m_faceValues, baseFx, termFx);
    }
    // Any failure from here on, a missing curve included, reaches the caller as the same
    // runtime_error; the original cause is dropped.
    try {
        if (!be || !bd || !te || !td) throw std::runtime_error("missing curve");
        double vb = m_baseLeg->Price(be, bd, DIRECT_PROJECTION);
        double vt = m_termLeg->Price(te, td, DIRECT_PROJECTION) / spot;
        // Applies only to a swap built without a settlement date and given one later. Each leg is
        // then multiplied by its own discount curve's factor from the curve's reference date to
        // settlement.
        if (m_bValueAtRefDate && !m_settlementDate.IsNull()) {
            vb *= bd->DiscountFactor(bd->m_referenceDate, m_settlementDate);
            vt *= td->DiscountFactor(td->m_referenceDate, m_settlementDate);
        }
        // The legs are added, not subtracted, because their pay and receive signs were set when
        // they were built.
        return vb + vt;
    } catch (...) {
        throw std::runtime_error("Error: cross currency swap could not be priced");
    }
}

// Without separate FX curves, the two discount curves also drive the notional resets.
double CrossCurrencySwap::Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double spot) {
    return Price(c0, c1, c2, c3, spot, c1, c3);
}

// Looks for the pair as base-term first and otherwise reads term-base and inverts it. If only the
// reverse pair is quoted, at 0.80, the spot returned is 1.25.
double CrossCurrencySwap::SpotFromQuotes(const std::string& base, const std::string& term,
                                         CurrencyPairQuotes& quotes) {
    std::string pair = base + "-" + term;
    bool inverted = false;
    if (!quotes.HasCurrencyPair(pair)) {
        pair = term + "-" + base;
        inverted = true;
    }
    const std::vector<double> values = quotes.MarketValues({pair}, "SPOT");
    // An empty answer becomes 0 so that the check below rejects it too. That check is written as a
    // negated comparison because NaN compares false with everything and would slip past a plain
    // test for zero or less.
    const double spot = values.empty() ? 0.0 : values.front();
    // An unknown pair is answered with 0; dividing the term leg by it would be a silent infinity.
    if (!(spot > 0.0) || !std::isfinite(spot)) KEZ_FAIL("No usable FX spot for ", pair);
    return inverted ? 1.0 / spot : spot;
}

// The order matters: Price picks the keys by position. The first four are required and the last
// two, for FX, may be empty.
std::vector<std::string> CrossCurrencySwap::ValuationCurveKeys() {
    return {GetAttribute("yc_baseest"), GetAttribute("yc_basedisc"), GetAttribute("yc_termest"),
            GetAttribute("yc_termdisc"), GetAttribute("yc_basefx"),  GetAttribute("yc_termfx")};
}

double CrossCurrencySwap::Price(const CurveSet& curveSet) {
    if (!curveSet) KEZ_FAIL("No curve set to resolve the valuation curves");
    // The set must also implement the currency pair interface, as the spot comes from the same
    // object as the curves.
    auto* quotes = dynamic_cast<CurrencyPairQuotes*>(curveSet.get());
    if (!quotes) KEZ_FAIL("The curve set quotes no currency pairs");
    const double spot = SpotFromQuotes(GetAttribute("currency"), GetAttribute("othercurrency"), *quotes);
    const std::vector<std::string> keys = ValuationCurveKeys();
    for (int i = 0; i < 4; ++i)
        if (keys[i].empty()) throw std::runtime_error(kCcsCurvesNotSet);
    const Curve c0 = curveSet->GetCurve(keys[0]);
    const Curve c1 = curveSet->GetCurve(keys[1]);
    const Curve c2 = curveSet->GetCurve(keys[2]);
    const Curve c3 = curveSet->GetCurve(keys[3]);
    // An empty FX key falls back to the discount curve of the same currency, matching the overload
    // without FX curves.
    const Curve baseFx = curveSet->GetCurve(keys[4].empty() ? keys[1] : keys[4]);
    const Curve termFx = curveSet->GetCurve(keys[5].empty() ? keys[3] : keys[5]);
    return Price(c0, c1, c2, c3, spot, baseFx, termFx);
}

// Finds the base margin at which the swap is worth zero. The value is linear in that margin, so
// one valuation at zero margin and one unit-rate value are enough. A term value of 50,000, a base
// value of -48,000 and an annuity of -4,000,000 give 0.0005.
double CrossCurrencySwap::FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx,
                                    const Curve& fxBase, const Curve& fxTerm) {
    // Overwrites the term leg's face values just as Price does.
    if (m_resettable > 0) resetNotionals(m_termLeg->m_faceValues, fxBase, fxTerm);
    const double term = m_termLeg->Price(c3, c4, DIRECT_PROJECTION) / fx;
    const double baseAtZero = m_baseLeg->PriceWithVariableEquals0(c1, c2, DIRECT_PROJECTION);
    const double annuity = m_baseLeg->UnitRateValue(c1, c2);
    return -(term + baseAtZero) / annuity;
}

double CrossCurrencySwap::FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx) {
    return FairValue(c1, c2, c3, c4, fx, c2, c4);
}

// ------------------------------------------------------------------------------------------------
// Cash flows

CashFlowTable CrossCurrencySwap::CashFlows(const Curve& be, const Curve& te, const Curve& baseFx,
                                           const Curve& termFx) {
    CashFlowTable table;
    // The first row holds the headings, with zeros as numbers. The 1 and 2 passed to
    // MergeDatedFlows below are the base and term columns of this row.
    table.rows.push_back(
        {{"CashFlows", 0.0}, {GetAttribute("currency") + "_BASE", 0.0}, {GetAttribute("othercurrency") + "_TERM", 0.0}});
    const std::vector<double> notionals = ResetNotionals(baseFx, termFx);
    MergeDatedFlows(table, m_baseLeg->DatedCashFlows(be, {}), 1);
    MergeDatedFlows(table, m_termLeg->DatedCashFlows(te, notionals), 2);
    return table;
}

CashFlowTable CrossCurrencySwap::CashFlows(const CurveSet& curveSet) {
    const std::string baseKey = GetAttribute("yc_baseest");
    const std::string termKey = GetAttribute("yc_termest");
    // Only the estimation curves are mandatory, as the flows are listed undiscounted.
    if (baseKey.empty() || termKey.empty()) throw std::runtime_error(kCcsCurvesNotSet);
    if (!curveSet) KEZ_FAIL("No curve set to resolve the valuation curves");
    const Curve base = curveSet->GetCurve(baseKey);
    const Curve term = curveSet->GetCurve(termKey);
    // An empty key would resolve to whatever the set looked up last: fall back to the discount
    // curves as Price does, and to no curve at all when those are not named either.
    const auto fxCurve = [&](const char* fxKey, const char* discountKey) {
        std::string key = GetAttribute(fxKey);
        if (key.empty()) key = GetAttribute(discountKey);
        // A null curve does no harm to a swap without resets. If notionals do have to be reset,
        // resetNotionals refuses it.
        return key.empty() ? Curve() : curveSet->GetCurve(key);
    };
    const Curve baseFx = fxCurve("yc_basefx", "yc_basedisc");
    const Curve termFx = fxCurve("yc_termfx", "yc_termdisc");
    return CashFlows(base, term, baseFx, termFx);
}

// ------------------------------------------------------------------------------------------------
// Dates and calibration answers

namespace {

// Calling back() on an empty vector is undefined, so a leg without dates fails here with its name
// in the message.
Date ccsLastOf(const FloatingLeg& leg, const char* which) {
    const std::vector<Date>& d = leg.m_paymentSchedule.Dates();
    if (d.empty()) KEZ_FAIL("The ", which, " leg has no payment schedule");
    return d.back();
}

} // namespace

// Frequencies are answered from the swap's own members, because the legs are built with
// NoFrequency.
int CrossCurrencySwap::TermLegFrequency() { return m_termFrequency; }
int CrossCurrencySwap::BaseLegFrequency() { return m_baseFrequency; }
Date CrossCurrencySwap::BaseLegMaturity() { return ccsLastOf(*m_baseLeg, "base"); }
Date CrossCurrencySwap::TermLegMaturity() { return ccsLastOf(*m_termLeg, "term"); }
Date CrossCurrencySwap::BaseLegLastRateEndDate() { return m_baseLeg->m_lastRateEndDate; }
Date CrossCurrencySwap::TermLegLastRateEndDate() { return m_termLeg->m_lastRateEndDate; }

// The flags say which of the four curves is being bootstrapped; with none set there is no date to
// look for.
Date CrossCurrencySwap::LastRelevantDate(bool be, bool bd, bool te, bool td) {
    if (!be && !bd && !te && !td)
        KEZ_FAIL_IN("kez::CrossCurrencySwap::LastRelevantDate",
                    "Can't retreive a last relevant date for Xccy basis swap if no curve is being bootstrapped.");
    return SwapLastRelevantDate(*this, be, bd, te, td);
}

Date CrossCurrencySwap::NextPaymentDate(int leg) {
    if (leg != 0 && leg != 1)
        KEZ_FAIL_IN("kez::CrossCurrencySwap::NextPaymentDate", "Leg Index is invalid, must be 0 or 1.");
    // The check above leaves only 0 and 1, so anything but 0 here means the term leg.
    return NextDateAfter((leg == 0 ? m_baseLeg : m_termLeg)->m_paymentSchedule.Dates(), m_settlementDate,
                         "kez::CrossCurrencySwap::NextPaymentDate");
}

double CrossCurrencySwap::NextPayment(int leg, const Date& date) {
    if (leg == 0) return -m_baseLeg->PeriodAmount(date);
    if (leg == 1) return m_termLeg->PeriodAmount(date);
    KEZ_FAIL_IN("kez::CrossCurrencySwap::NextPayment", "Leg Index is invalid, must be 0 or 1.");
}

// Types 1 and 2 give the base leg's risk, types 0 and 3 the term leg's. Types 2 and 3 add the
// effect of the curve on the reset notionals.
std::map<Date, double> CrossCurrencySwap::dNPVdZ(const Curve& c1, const Curve& c2, const Curve& c3,
                                                 const Curve& c4, double fx, int riskType) {
    if (riskType < 0 || riskType > 3) KEZ_FAIL_IN("kez::CrossCurrencySwap::dNPVdZ", "Invalid risk type");
    std::map<Date, double> out;
    if (riskType == 1 || riskType == 2) {
        AddSensitivities(out, m_baseLeg->dNPVdZ(c1, c2, true, 1, true));
        if (riskType == 2) AddSensitivities(out, IndexationdNPVdZ(true, c2, c4, fx));
        return out;
    }
    if (!c2 || !c4) KEZ_FAIL_IN("kez::CrossCurrencySwap::dNPVdZ", "Term risk needs both discount curves");
    // Turns the rate quoted for settlement into one for today, so that dividing by it converts the
    // term risk to base currency. With fx 1.10 and factors of 0.9998 for term and 0.9999 for base,
    // K is about 1.0999.
    const double K =
        m_settlementDate.IsNull() ? fx : fx * c4->DiscountFactor(m_settlementDate) / c2->DiscountFactor(m_settlementDate);
    AddSensitivities(out, m_termLeg->dNPVdZ(c3, c4, true, 1, true), 1.0 / K);
    if (riskType == 3) AddSensitivities(out, IndexationdNPVdZ(false, c2, c4, fx));
    return out;
}

// Risk from the notionals alone: moving a zero rate at a reset date moves the forward FX and so
// that period's notional. Face values and computed rates are read from the term leg as the last
// pricing left them.
std::map<Date, double> CrossCurrencySwap::IndexationdNPVdZ(bool baseLeg, const Curve& B, const Curve& T, double fx) {
    std::map<Date, double> out;
    const std::vector<Date>& r = m_resetSchedule.Dates();
    if (m_resettable <= 0 || r.size() < 3) return out;
    const Date& S = m_settlementDate;
    if (S.IsNull()) KEZ_FAIL_IN("kez::CrossCurrencySwap::IndexationdNPVdZ", "Invalid settlement date");
    if (!B || !T) KEZ_FAIL_IN("kez::CrossCurrencySwap::IndexationdNPVdZ", "Indexation risk needs both curves");
    const FloatingLeg& leg = *m_termLeg;
    const std::vector<Date>& pay = leg.m_paymentSchedule.Dates();
    const std::vector<double>& N = leg.m_faceValues;
    // One reset date per term payment date; a shorter schedule would read past its end.
    if (r.size() < pay.size() || N.size() < pay.size() || pay.size() < 2)
        KEZ_FAIL_IN("kez::CrossCurrencySwap::IndexationdNPVdZ",
                    "The notional-reset schedule does not cover the term leg's payment dates");
    const bool termPays = leg.m_payReceiveType == -1;
    // A higher base rate lowers the base factor and with it the notional, while a higher term rate
    // raises it. For a received term leg that gives -1 for the base curve and 1 for the term
    // curve; a paying leg flips both.
    const double e = (termPays && !baseLeg) || (!termPays && baseLeg) ? -1.0 : 1.0;
    const Date R0 = B->m_referenceDate;
    const double gamma = B->DiscountFactor(R0, S);
    // Converts to base currency and turns days into years in one division.
    const double scale = fx * 365.0;
    const auto days = [&R0](const Date& d) {
        return static_cast<double>(d.SerialNumber()) - static_cast<double>(R0.SerialNumber());
    };
    const std::size_t m = r.size();
    // The last period's notional comes back at maturity. The loop books a repayment one step after
    // its period, so this one has no later step and is booked here.
    if (r[m - 2] > S)
        out[r[m - 2]] += e * N.back() * days(r[m - 2]) / scale * gamma * T->DiscountFactor(S, pay.back());
    bool first = true;
    double previous = 0.0;
    // Period k runs from pay[k] to pay[i]. It starts at 1 because the first notional is never
    // reset.
    for (std::size_t i = 2; i < pay.size(); ++i) {
        const std::size_t k = i - 1;
        if (!(r[k] > S)) continue;
        // The start factor of a period is the end factor of the one before, so it is carried over.
        // Only the first live period has to ask the curve.
        const double q = first ? T->DiscountFactor(S, pay[k]) * gamma : previous;
        const double p = T->DiscountFactor(S, pay[i]) * gamma;
        const double tau = k < leg.m_calcPeriodYearFractions.size() ? leg.m_calcPeriodYearFractions[k] : 0.0;
        const double rate = k < leg.m_computedRates.size() ? leg.m_computedRates[k] : 0.0;
        // Interest received less notional paid out at the start. With e = -1, 365 days, fx 1.12,
        // notional 112, tau 0.25, rate 0.04, p 0.97 and q 0.98 this adds (-1.0864 + 109.76) / 1.12
        // = 97.03.
        out[r[k]] += days(r[k]) * (e * tau * p * rate * N[k] - N[k] * e * q) / scale;
        // Repayment of the previous period's notional, which falls on this period's start. From i
        // = 3 on, since at i = 2 it would be the first notional, which does not reset.
        if (i >= 3 && r[i - 2] > S) out[r[i - 2]] += e * N[i - 2] * q * days(r[i - 2]) / scale;
        previous = p;
        first = false;
    }
    return out;
}

void CrossCurrencySwap::Bump(double size) { m_baseLeg->ShiftRates(size); }
kez::DayCounter CrossCurrencySwap::DayCounter() { return m_baseLeg->m_dayCounter; }
// Throws for every swap, so callers that loop over calibration instruments must not ask this one
// for a yield.
double CrossCurrencySwap::yield() { throw std::runtime_error("not implemented"); }

// The first face value of the base leg, in base currency; resets touch only the term leg.
double CrossCurrencySwap::Notional() {
    if (m_baseLeg->m_faceValues.empty()) KEZ_FAIL("The base leg has no face value");
    return m_baseLeg->m_faceValues[0];
}

Schedule CrossCurrencySwap::FixingDates() { return m_termLeg->m_fixingDates; }

Date CrossCurrencySwap::StartDate() {
    const std::vector<Date>& d = m_baseLeg->m_paymentSchedule.Dates();
    if (d.empty()) KEZ_FAIL("The base leg has no payment schedule");
    return d.front();
}

Date CrossCurrencySwap::EndDate() { return BaseLegMaturity(); }
void CrossCurrencySwap::Quote(double quote) { m_baseLeg->SetRates(quote); }

// The base margin is the quote unless it is exactly zero, in which case the term margin is
// returned: 0 and 0.001 give 0.001.
double CrossCurrencySwap::Quote() {
    const double base = m_baseLeg->m_margins.empty() ? 0.0 : m_baseLeg->m_margins[0];
    if (base != 0.0) return base; // a NaN margin is reported as it stands
    if (m_termLeg->m_margins.empty()) KEZ_FAIL("The term leg has no margin");
    return m_termLeg->m_margins[0];
}

Period CrossCurrencySwap::Tenor() { return m_tenor; }
std::string CrossCurrencySwap::Label() { return m_tenor.text(); }
std::string CrossCurrencySwap::RiskType() { return "XS01"; }

CrossCurrencySwap* CrossCurrencySwap::Clone() const { return two_leg_swap::CloneWithOwnLegs(*this); }

// ------------------------------------------------------------------------------------------------
// The calibration set's row for this swap

namespace {

// The constant exists for its initialiser, which registers the row builder while static objects
// are being set up. No function here has to be called for it.
const bool kCcsRowRegistered = [] {
    CalibrationSet::RegisterCrossCurrencySwapRow(two_leg_swap::CalibrationRow<CrossCurrencySwap>());
    return true;
}();

} // namespace

} // namespace kez
