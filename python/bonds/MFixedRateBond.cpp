/*
 * Turns plain Python arguments (date texts, numbers, raw handles) into core fixed-rate and
 * amortizing bonds, and asks those bonds for accounting figures and schedules. Constructors check
 * their numbers, copy what the handles point at, parse the dates, and only then fill m_bond, the
 * shared pointer the other methods work through. Both long constructors meet in build, and the
 * accounting methods meet in one helper that fills a single input record. Amortization schedules
 * arrive as text, are parsed leniently into date and number pairs, and can be written back in the
 * same shape. Texts returned to Python go through GlobHandler.
 */
#include "bonds/MFixedRateBond.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

#include "kez/bonds/AmortizingBond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/Ifrs9.hpp"
#include "kez/core/Error.hpp"
#include "kez/time/DayCounter.hpp"
#include "BindingHelpers.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "bonds/BondHandles.hpp"
#include "time/CalendarOwners.hpp"
#include "time/kezTime.hpp"

namespace kez {

namespace {

using bindinghelpers::calendarHandleOf;

// Reported as the failing function by the fixed-rate constructors here, including the one that
// goes through chnBond, so messages name what the Python caller invoked.
const char* const kFixedRateBondConstructor = "MFixedRateBond::MFixedRateBond";

// A copy of the calendar behind a handle that must be recorded as Calendar.
boost::shared_ptr<Calendar> fixedRateBondCalendarCopy(void* handle) {
    // A void pointer carries no type, so the record is consulted before the handle is used as a
    // Calendar. This test has to stay ahead of the clone.
    if (!recordedAs(handle, typeid(Calendar)))
        KEZ_FAIL_IN(kFixedRateBondConstructor, "MFixedRateBond: calendar type error! Expected Calendar*");
    // The bond gets its own calendar, so it depends neither on the lifetime of the Python calendar
    // nor on later changes to it.
    return cloneCalendarFromHandle(handle, "MFixedRateBond::MFixedRateBond (calendar)");
}

// A NaN coupon builds a bond whose every price is NaN while its yield solves to a number.
void requireFiniteCoupon(const char* function, const char* argument, double coupon) {
    // Rejects NaN and both infinities. Zero and negative coupons pass, so 0.0 or -0.001 still
    // builds a bond.
    if (!std::isfinite(coupon))
        throw std::invalid_argument(std::string(function) + " (" + argument +
                                    "): expected a finite decimal rate, got " + std::to_string(coupon));
}

// None is no rounding; anything else must be the handle of a live MRounder.
FixedRateBond::RounderPtr rounderOf(void* handle) {
    // A default Rounder stands in for None, so the core constructor receives a real object in each
    // of its five rounder positions and never a null pointer.
    if (handle == nullptr) return FixedRateBond::RounderPtr(new Rounder());
    const Rounder* rounder = resolveAs<Rounder>(handle);
    if (rounder == nullptr) throw std::invalid_argument("rounder handle is not a Rounder");
    // Copied rather than shared: the Python rounder may be collected while the bond is still in
    // use.
    return FixedRateBond::RounderPtr(new Rounder(*rounder));
}

// Writes entries as date:number joined by semicolons, for example 2026-06-30:0.4;2027-06-30:0.6, a
// form parseAmortizationSchedule can read back. An empty list gives empty text.
std::string fixedRateBondScheduleText(const std::vector<std::pair<Date, double>>& entries) {
    std::ostringstream out;
    // The classic locale fixes the decimal point and leaves out digit grouping, whatever global
    // locale the host process has set.
    out.imbue(std::locale::classic());
    // Six significant digits, not six decimals: 0.12345678 is written as 0.123457. Text read back
    // can therefore differ slightly from the stored number.
    out.precision(6);
    bool first = true;
    for (const auto& entry : entries) {
        if (!first) out << ';';
        first = false;
        out << entry.first.ToISOString() << ':' << entry.second;
    }
    return out.str();
}

// One token "date:number"; false when it is to be skipped.
bool parseScheduleEntry(const std::string& token, std::pair<Date, double>& entry) {
    // The first colon divides date from number. A token without a colon, or with nothing after it
    // such as "2027-06-30:", is skipped.
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos || colon + 1 == token.size()) return false;
    const std::string number = token.substr(colon + 1);
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE from
    // earlier code would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // An unmoved end pointer means no digits were read; ERANGE means the number was too large or
    // too small for a double.
    if (end == number.c_str() || errno == ERANGE) return false;
    // Numbers are decimals above 0 and up to 1: 0.05 is kept, while 5 and 0 are skipped. Written
    // as a negated test so that NaN, which strtod accepts as text, fails it too.
    if (!(value > 0.0 && value <= 1.0)) return false;
    // An unreadable date drops this one entry instead of aborting the whole schedule, so the
    // exception must not leave this function.
    try {
        entry.first = Date(token.substr(0, colon));
    } catch (const std::exception&) {
        return false;
    } catch (const char*) {
        // The date reader's bare format failure.
        return false;
    }
    // The number is stored last, after the date has been accepted. On every false return the
    // caller's entry is left as it was.
    entry.second = value;
    return true;
}

} // namespace

// Reads entries separated by ; or | and keeps them in text order, without sorting or merging
// duplicate dates. "2026-06-30:0.4; 2027-06-30:0.6|x" gives two entries, since x has no colon.
// Null or empty text gives an empty list. Bad tokens are skipped without an error, so a caller who
// needs them all must compare counts.
std::vector<std::pair<Date, double>> parseAmortizationSchedule(const char* text) {
    std::vector<std::pair<Date, double>> entries;
    if (text == nullptr) return entries;
    std::string token;
    // Ends the current token. The token is cleared whether or not it parsed, so a rejected entry
    // cannot run into the next one.
    const auto flush = [&]() {
        std::pair<Date, double> entry;
        if (!token.empty() && parseScheduleEntry(token, entry)) entries.push_back(entry);
        token.clear();
    };
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        // Blanks are dropped even inside a token, so "2027-06-30 : 0.5" is read normally. They do
        // not separate entries; only ; and | do.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == ';' || c == '|') {
            flush();
            continue;
        }
        token.push_back(c);
    }
    // The last entry usually has no separator after it and would be lost without this call.
    flush();
    return entries;
}

// Builds a bond from settlement, maturity and issue terms without a calendar. The function
// argument is the name that errors report, so each caller passes its own. Settlement must fall
// strictly before maturity: with maturity 2030-01-01, settling on 2029-12-31 is accepted and on
// 2030-01-01 is refused.
boost::shared_ptr<FixedRateBond> chnBond(const char* function, const std::string& settlementDate,
                                         const std::string& maturityDate, int frequency, double couponRate,
                                         int bondType, const std::string& issueDate, double issuePrice,
                                         int dayCounter) {
    requireFiniteCoupon(function, "couponRate", couponRate);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    const Date issue(issueDate);
    const Date maturity(maturityDate);
    const Date settlement(settlementDate);
    // The core bond takes a matured bond quietly; a wrapper of one would answer nothing useful.
    if (settlement >= maturity)
        KEZ_FAIL_IN(function, "Bond has matured. Settlement: ", settlement, " >= to maturity: ", maturity, ".");
    // frequency and bondType are cast directly, so callers must pass the numeric values of the
    // core enums.
    return boost::shared_ptr<FixedRateBond>(new FixedRateBond(settlement, maturity, static_cast<Frequency>(frequency),
                                                              couponRate, static_cast<BondCouponType>(bondType),
                                                              issue, issuePrice, counter));
}

// ---------------------------------------------------------------- MFixedRateBond

MFixedRateBond::MFixedRateBond() : MBondBase("MFixedRateBond") {}

// Only converts the calendar object to its handle and delegates, which keeps the checks in the
// handle form.
MFixedRateBond::MFixedRateBond(MCalendar* calendar, const std::string& settlementDate, const std::string& maturityDate,
                               int frequency, double coupon, int dayCounter)
    : MFixedRateBond(calendarHandleOf(calendar), settlementDate, maturityDate, frequency, coupon, dayCounter) {}

// The short form: either a complete bond is stored or, for a None calendar, m_bond stays empty.
MFixedRateBond::MFixedRateBond(void* calendar, const std::string& settlementDate, const std::string& maturityDate,
                               int frequency, double coupon, int dayCounter)
    : MBondBase("MFixedRateBond") {
    // Comes before the None test, so a non-finite coupon raises even when no calendar was given.
    requireFiniteCoupon(kFixedRateBondConstructor, "coupon", coupon);
    // Returns before the dates are parsed, so with a None calendar even malformed date text raises
    // nothing.
    if (calendar == nullptr) return;
    const boost::shared_ptr<Calendar> copy = fixedRateBondCalendarCopy(calendar);
    const Date settlement(settlementDate);
    const Date maturity(maturityDate);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    m_bond.reset(new FixedRateBond(copy, settlement, maturity, static_cast<Frequency>(frequency), coupon, counter));
}

MFixedRateBond::MFixedRateBond(MCalendar* calendar, const std::string& settlementDate,
                               const std::string& maturityDate, int frequency, double coupon, int dayCounter,
                               int exInterestDays, double faceValue, const std::string& prevCpnDate,
                               const std::string& lastCpnDate, const char* issuer, void* dirtyPriceRounder,
                               void* cleanPriceRounder, void* accruedInterestRounder, void* cashFlowsRounder,
                               void* redemptionRounder, const std::string& issueDate,
                               const std::string& firstCouponDate, const std::string& nextCallDate, bool endToEnd,
                               bool scheduleFlag1, bool scheduleFlag2, bool applyDayCount, int rollRule)
    : MBondBase("MFixedRateBond") {
    // The order here is a contract with build, which resolves the array by position and hands it
    // to the core constructor in the same order: dirty price, clean price, accrued interest, cash
    // flows, redemption.
    void* const rounders[5] = {dirtyPriceRounder, cleanPriceRounder, accruedInterestRounder, cashFlowsRounder,
                               redemptionRounder};
    build(calendarHandleOf(calendar), settlementDate, maturityDate, frequency, coupon, dayCounter, exInterestDays,
          faceValue, prevCpnDate, lastCpnDate, issuer, rounders, issueDate, firstCouponDate, nextCallDate, endToEnd,
          scheduleFlag1, scheduleFlag2, applyDayCount, rollRule);
}

MFixedRateBond::MFixedRateBond(void* calendar, const std::string& settlementDate, const std::string& maturityDate,
                               int frequency, double coupon, int dayCounter, int exInterestDays, double faceValue,
                               const std::string& prevCpnDate, const std::string& lastCpnDate, const char* issuer,
                               void* dirtyPriceRounder, void* cleanPriceRounder, void* accruedInterestRounder,
                               void* cashFlowsRounder, void* redemptionRounder, const std::string& issueDate,
                               const std::string& firstCouponDate, const std::string& nextCallDate, bool endToEnd,
                               bool scheduleFlag1, bool scheduleFlag2, bool applyDayCount, int rollRule)
    : MBondBase("MFixedRateBond") {
    // Same order as in the object form above. The five handles share one type, so the compiler
    // would not notice a swap.
    void* const rounders[5] = {dirtyPriceRounder, cleanPriceRounder, accruedInterestRounder, cashFlowsRounder,
                               redemptionRounder};
    build(calendar, settlementDate, maturityDate, frequency, coupon, dayCounter, exInterestDays, faceValue,
          prevCpnDate, lastCpnDate, issuer, rounders, issueDate, firstCouponDate, nextCallDate, endToEnd,
          scheduleFlag1, scheduleFlag2, applyDayCount, rollRule);
}

// Takes no calendar, so there is no empty outcome: construction ends with a bond in m_bond or with
// an exception.
MFixedRateBond::MFixedRateBond(const std::string& settlementDate, const std::string& maturityDate, int frequency,
                               double couponRate, int bondType, const std::string& issueDate, double issuePrice,
                               int dayCounter)
    : MBondBase("MFixedRateBond") {
    m_bond = chnBond(kFixedRateBondConstructor, settlementDate, maturityDate, frequency, couponRate, bondType,
                     issueDate, issuePrice, dayCounter);
}

MFixedRateBond::~MFixedRateBond() = default;

// Common body of the two long constructors. Numbers are checked first, then the calendar, dates
// and rounders are resolved, and m_bond is set in the last statement, so a failure at any step
// stores nothing.
void MFixedRateBond::build(void* calendar, const std::string& settlementDate, const std::string& maturityDate,
                           int frequency, double coupon, int dayCounter, int exInterestDays, double faceValue,
                           const std::string& prevCpnDate, const std::string& lastCpnDate, const char* issuer,
                           void* const (&rounders)[5], const std::string& issueDate,
                           const std::string& firstCouponDate, const std::string& nextCallDate, bool endToEnd,
                           bool scheduleFlag1, bool scheduleFlag2, bool applyDayCount, int rollRule) {
    requireFiniteCoupon(kFixedRateBondConstructor, "coupon", coupon);
    // Every price and accrual is in units of the face, and per 100 of it divides by it. A negative
    // face would be a short whose prices and DV01 disagree in sign: a short is a negative quantity.
    if (!std::isfinite(faceValue) || !(faceValue > 0.0))
        throw std::invalid_argument(std::string(kFixedRateBondConstructor) +
                                    " (faceValue): expected a finite face value above 0 (a short position is a "
                                    "negative BondAdapter.setBondQuantityForMetrics), got " +
                                    std::to_string(faceValue));
    // Sits after the number checks and before everything else: a None calendar still raises on a
    // bad coupon or face value, but dates and rounder handles are not looked at.
    if (calendar == nullptr) return;
    const boost::shared_ptr<Calendar> copy = fixedRateBondCalendarCopy(calendar);
    const Date settlement(settlementDate);
    const Date maturity(maturityDate);
    const Date previous(prevCpnDate);
    const Date last(lastCpnDate);
    const Date issue(issueDate);
    const Date firstCoupon(firstCouponDate);
    const Date nextCall(nextCallDate);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    FixedRateBond::RounderPtr rules[5];
    // All five handles are resolved before the bond is created, so one wrong rounder stops the
    // construction.
    for (int i = 0; i < 5; ++i) rules[i] = rounderOf(rounders[i]);
    // A null issuer is replaced by empty text because building a std::string from a null pointer
    // is undefined behaviour.
    m_bond.reset(new FixedRateBond(copy, settlement, maturity, static_cast<Frequency>(frequency), coupon, counter,
                                   exInterestDays, faceValue, previous, last, issuer == nullptr ? "" : issuer,
                                   rules[0], rules[1], rules[2], rules[3], rules[4], issue, firstCoupon, nextCall,
                                   endToEnd, scheduleFlag1, scheduleFlag2, applyDayCount,
                                   static_cast<DateAdjusterRule>(rollRule)));
}

namespace {

// Fills one accounting input from six unnamed numbers, by position: purchase price, previous clean
// price, clean price, position face, daily coupon accrual, realized result. The input borrows the
// bond as a raw pointer, so the caller's shared pointer must stay alive during the call. The
// pointer is not tested for null here.
BondAccountingResult accounting(const boost::shared_ptr<FixedRateBond>& bond, const char* classification,
                                const std::string& startDate, const std::string& endDate, const double (&numbers)[6]) {
    BondAccountingInput input;
    input.classification = Ifrs9ClassificationFromString(classification == nullptr ? "" : classification);
    input.bond = bond.get();
    input.startDate = Date(startDate);
    input.endDate = Date(endDate);
    // The purchase price fills both the average cost and the amortized cost balance; a purchase at
    // 98.5 sets both to 98.5.
    input.averageCost = numbers[0];
    input.amortizedCostBalance = numbers[0];
    input.previousCleanPrice = numbers[1];
    input.cleanPrice = numbers[2];
    input.positionFace = numbers[3];
    input.dailyCouponAccrual = numbers[4];
    input.realizedPnl = numbers[5];
    return ComputeBondAccounting(input);
}

} // namespace

double MFixedRateBond::BondAcctAmCost(const std::string& startDate, const std::string& endDate, double price) {
    // The results of bond() and getHandler() are dropped: they are called for their effect, ahead
    // of the direct use of m_bond, which accounting does not check itself.
    bond();
    getHandler();
    // The one price serves as cost, previous price and current price, so no market move enters.
    // With price 98.5 the numbers are 98.5, 98.5, 98.5, a face of 100, and zero accrual and
    // realized result.
    return accounting(m_bond, "AC", startDate, endDate, {price, price, price, 100.0, 0.0, 0.0}).amortizedCostPer100;
}

double MFixedRateBond::BondAcctEIR(const std::string& startDate, const std::string& endDate, double price) {
    bond();
    getHandler();
    // Feeds exactly the inputs of BondAcctAmCost and reads another field, so the two answers
    // belong together for equal dates and price. Change both lists or neither.
    return accounting(m_bond, "AC", startDate, endDate, {price, price, price, 100.0, 0.0, 0.0}).eir;
}

double MFixedRateBond::BondAcctAccountingPnl(const char* classification, const std::string& startDate,
                                             const std::string& endDate, double purchasePrice,
                                             double previousCleanPrice, double cleanPrice, double positionFace,
                                             double dailyCouponAccrual, double realizedPnl) {
    bond();
    getHandler();
    // Here the caller chooses the classification and supplies all six numbers. Their order must
    // match the positions accounting reads: exchanging the two clean prices would still compile.
    return accounting(m_bond, classification, startDate, endDate,
                      {purchasePrice, previousCleanPrice, cleanPrice, positionFace, dailyCouponAccrual, realizedPnl})
        .accountingPnl;
}

double MFixedRateBond::BondAcctPandlImpact(const char* classification, const std::string& startDate,
                                           const std::string& endDate, double purchasePrice,
                                           double previousCleanPrice, double cleanPrice, double positionFace,
                                           double dailyCouponAccrual, double realizedPnl) {
    bond();
    getHandler();
    // Same inputs as BondAcctAccountingPnl with a different field returned. Nothing is kept
    // between calls, so asking for several figures repeats the whole computation.
    return accounting(m_bond, classification, startDate, endDate,
                      {purchasePrice, previousCleanPrice, cleanPrice, positionFace, dailyCouponAccrual, realizedPnl})
        .pnlImpact;
}

double MFixedRateBond::BondAcctOciImpact(const char* classification, const std::string& startDate,
                                         const std::string& endDate, double purchasePrice, double previousCleanPrice,
                                         double cleanPrice, double positionFace, double dailyCouponAccrual,
                                         double realizedPnl) {
    bond();
    getHandler();
    // Reads the OCI field of the same computation; with identical arguments it is consistent with
    // the two methods above.
    return accounting(m_bond, classification, startDate, endDate,
                      {purchasePrice, previousCleanPrice, cleanPrice, positionFace, dailyCouponAccrual, realizedPnl})
        .ociImpact;
}

// ---------------------------------------------------------------- MAmortizingBond

MAmortizingBond::MAmortizingBond(const std::string& settlementDate, const std::string& maturityDate,
                                 const std::string& issueDate, int frequency, double coupon, int dayCounter,
                                 double faceValue, const char* principalSchedule, const char* couponSchedule,
                                 int interestOnFullFace) {
    // Both schedules go through the lenient parser, so entries it skips are simply absent from the
    // bond. Null schedule text yields an empty list, not an error.
    std::vector<PrincipalEntry> principal;
    for (const auto& entry : parseAmortizationSchedule(principalSchedule)) principal.push_back({entry.first, entry.second});
    std::vector<CouponReset> resets;
    for (const auto& entry : parseAmortizationSchedule(couponSchedule)) resets.push_back({entry.first, entry.second});
    const Date settlement(settlementDate);
    const Date maturity(maturityDate);
    const Date issue(issueDate);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    // No calendar is accepted from the caller; a default one is created, so there is no None case
    // that leaves the wrapper empty.
    const boost::shared_ptr<Calendar> calendar(new Calendar());
    // Only the exact value 1 selects interest on the full face; 0, 2 or -1 are all passed on as 0.
    m_bond.reset(new AmortizingBond(calendar, settlement, maturity, issue, static_cast<Frequency>(frequency), coupon,
                                    counter, faceValue, principal, resets, interestOnFullFace == 1 ? 1 : 0, 0, true,
                                    false, false, false, Actual));
}

MAmortizingBond::~MAmortizingBond() = default;

// m_bond is held under a more general type, so the amortizing methods come through this checked
// cast. An empty m_bond also casts to null and raises here. The reference is valid only while
// m_bond holds the bond.
AmortizingBond& MAmortizingBond::amortizing() const {
    AmortizingBond* bond = dynamic_cast<AmortizingBond*>(m_bond.get());
    if (bond == nullptr) throw std::runtime_error("MAmortizingBond: underlying is not AmortizingBond");
    return *bond;
}

double MAmortizingBond::CouponRateOn(const std::string& date) {
    // Obtained before the date is parsed, so a missing or wrong bond is reported ahead of a
    // malformed date.
    AmortizingBond& bond = amortizing();
    return bond.CouponRateOn(Date(date));
}

const char* MAmortizingBond::CouponSchedule() {
    std::vector<std::pair<Date, double>> entries;
    // Copied into plain pairs so that coupon resets and principal entries can share one text
    // writer.
    for (const CouponReset& reset : amortizing().CouponSchedule()) entries.emplace_back(reset.date, reset.rate);
    // The text is handed to GlobHandler because a pointer into the local string would dangle once
    // this method returns.
    return GlobHandler::instance().fillStr2k(fixedRateBondScheduleText(entries));
}

const char* MAmortizingBond::PrincipalSchedule() {
    std::vector<std::pair<Date, double>> entries;
    // Lists the fractions held by the bond, not the text given to the constructor, so skipped
    // entries do not reappear.
    for (const PrincipalEntry& entry : amortizing().PrincipalSchedule()) entries.emplace_back(entry.date, entry.fraction);
    return GlobHandler::instance().fillStr2k(fixedRateBondScheduleText(entries));
}

const char* MAmortizingBond::InterestPayments() {
    // A JSON list of numbers only; unlike the schedule texts it carries no dates.
    return GlobHandler::instance().fillStr2k(StaticParse::vecDoubleToJson(amortizing().InterestPayments()));
}

const char* MAmortizingBond::PrincipalPayments() {
    return GlobHandler::instance().fillStr2k(StaticParse::vecDoubleToJson(amortizing().PrincipalPayments()));
}

double MAmortizingBond::RemainingPrincipalFactor(const std::string& date) {
    // Follows CouponRateOn: first the bond, then the date, whose parse errors pass through to the
    // caller.
    AmortizingBond& bond = amortizing();
    return bond.RemainingPrincipalFactor(Date(date));
}

double MAmortizingBond::RemainingPrincipal(const std::string& date) {
    AmortizingBond& bond = amortizing();
    return bond.RemainingPrincipal(Date(date));
}

} // namespace kez
