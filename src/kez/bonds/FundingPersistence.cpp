// The two persistence forms of the bond future and of loans and deposits.
//
// Bond future: its priceable-object part under "<prefix>_po", then the contract's terms and
// derived dates under "<prefix>:m_<name>" (default prefix "bnf"); in the tree, the same names as
// children after the priceable-object part. The calendar, day counter and deliverable basket are
// left to the receiving future. Every key is optional in both forms.
// Loan or deposit: its priceable-object part under "<prefix>_po", the calendar as a member object
// under "<prefix>_ca", the calculation schedule under "<prefix>_sc", then its values (default
// prefix "ld"); in the tree every child but the calendar is required. The calendar may be left out
// only when the loan read into holds one.
//
// Reading: every value is read aside, then the priceable-object part reads, and only then the
// object takes what was read; a failure leaves it as it was. A number that does not read is an
// error naming its key, never 0.

#include <boost/property_tree/ptree.hpp>

#include <string>
#include <utility>
#include <vector>

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/bonds/BondPersistenceReading.hpp"
#include "kez/core/Error.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/persistence/Persistence.hpp"

KEZ_REGISTER_PERSISTENT_CLASS("kez::BondFuture", kez::BondFuture)
KEZ_REGISTER_PERSISTENT_CLASS("kez::LoanAndDepos", kez::LoanAndDepos)

namespace kez {

using boost::property_tree::ptree;
using namespace persistence_reading;
using namespace bond_persistence;

namespace {

// The first text of a future's entry; null for a key that is absent or holds no text, both of
// which leave the member as it was.
const std::string* futureText(const FlatMap& map, const std::string& key) {
    // The emptiness test must come before front(), which is undefined on an empty vector. The
    // result points into the list found under the key, so it is good only while that list is left
    // unchanged.
    const auto* texts = findEntry(map, key);
    return texts && !texts->empty() ? &texts->front() : nullptr;
}

// Asks only whether the node exists, not whether it holds text. A child with empty text therefore
// counts as there and goes on to its reader, unlike an empty list in the flat form, which
// futureText passes over.
bool hasChild(const ptree& tree, const char* name) { return static_cast<bool>(tree.get_child_optional(exact(name))); }

// Keeps the order of the texts and gives an empty vector for an empty list. The key is not looked
// up here; it goes to readPeriod with every text so that an error can name its source.
std::vector<Period> periodsFrom(const std::vector<std::string>& texts, const std::string& key) {
    std::vector<Period> periods;
    periods.reserve(texts.size());
    for (const auto& text : texts) periods.push_back(readPeriod(text, key));
    return periods;
}

std::vector<std::string> periodTexts(const std::vector<Period>& periods) {
    std::vector<std::string> texts;
    texts.reserve(periods.size());
    for (const auto& period : periods) texts.push_back(period.ToString());
    return texts;
}

// The terms of a future, read aside.
struct FutureTerms {
    // Starts from the future's present values, so a term the input does not mention goes back
    // unchanged. With a tick size of 0.005 and no m_tickSize in the input, tickSize stays 0.005
    // here and moveInto assigns the same 0.005 again.
    explicit FutureTerms(const BondFuture& f)
        : settlementDate(f.m_settlementDate), tenor(f.m_tenor), contractMonth(f.m_contractMonth),
          standardCoupon(f.m_standardCoupon), frequency(f.m_frequency), contractSize(f.m_contractSize),
          deliveryDate(f.m_deliveryDate), lastTradingDate(f.m_lastTradingDate), tickSize(f.m_tickSize),
          notionalPerContract(f.m_notionalPerContract) {}

    // Meant to run once, as the last step of a reading, since the tenor is moved out. Assigns the
    // ten terms and nothing else, so what the future holds besides them stays. A new term needs
    // its line here, in the constructor, and in both the reading and the writing functions of
    // BondFuture; missing here, it would be read and then dropped.
    void moveInto(BondFuture& f) {
        f.m_settlementDate = settlementDate;
        f.m_tenor = std::move(tenor);
        f.m_contractMonth = contractMonth;
        f.m_standardCoupon = standardCoupon;
        f.m_frequency = frequency;
        f.m_contractSize = contractSize;
        f.m_deliveryDate = deliveryDate;
        f.m_lastTradingDate = lastTradingDate;
        f.m_tickSize = tickSize;
        f.m_notionalPerContract = notionalPerContract;
    }

    Date settlementDate;
    Period tenor;
    Date contractMonth;
    double standardCoupon;
    int frequency;
    double contractSize;
    Date deliveryDate;
    Date lastTradingDate;
    double tickSize;
    double notionalPerContract;
};

// The values of a loan, read aside.
struct LoanTerms {
    // Copies the loan's present values, the calendar included. That copy is what lets a reading
    // without a calendar pass the null test later on, when the loan already has one.
    explicit LoanTerms(const LoanAndDepos& l)
        : calendar(l.m_calendar), schedule(l.m_calculationSchedule), fixingRate(l.m_fixingRate),
          rateOrMargin(l.m_rateOrMargin), notional(l.m_notional), valueDate(l.m_valueDate),
          settlement(l.m_settlement), startDate(l.m_startDate), endDate(l.m_endDate),
          prevCouponDate(l.m_prevCouponDate), nextCouponDate(l.m_nextCouponDate), isLoan(l.m_isLoan),
          isFloatingRate(l.m_isFloatingRate), dayCounter(l.m_dayCounter), frequency(l.m_frequency),
          fixingPeriods(l.m_fixingPeriods) {}

    // Hands over the calendar, schedule and fixing periods by move, so this object is spent
    // afterwards. Nothing is parsed here: a text that cannot be read has already failed before
    // this call, while the loan's own values were still untouched.
    void moveInto(LoanAndDepos& l) {
        l.m_calendar = std::move(calendar);
        l.m_calculationSchedule = std::move(schedule);
        l.m_fixingRate = fixingRate;
        l.m_rateOrMargin = rateOrMargin;
        l.m_notional = notional;
        l.m_valueDate = valueDate;
        l.m_settlement = settlement;
        l.m_startDate = startDate;
        l.m_endDate = endDate;
        l.m_prevCouponDate = prevCouponDate;
        l.m_nextCouponDate = nextCouponDate;
        l.m_isLoan = isLoan;
        l.m_isFloatingRate = isFloatingRate;
        l.m_dayCounter = dayCounter;
        l.m_frequency = frequency;
        l.m_fixingPeriods = std::move(fixingPeriods);
    }

    LoanAndDepos::CalendarPtr calendar;
    Schedule schedule;
    double fixingRate, rateOrMargin, notional;
    Date valueDate, settlement, startDate, endDate, prevCouponDate, nextCouponDate;
    bool isLoan, isFloatingRate;
    kez::DayCounter dayCounter;
    Frequency frequency;
    std::vector<Period> fixingPeriods;
};

} // namespace

// --- BondFuture -------------------------------------------------------------------------------

FlatMap BondFuture::toMap(WrittenObjectList& list, std::string prefix) const {
    // The default here must match the one in fromMap, or a future saved without a prefix would not
    // be found again. With "bnf" the base part goes under "bnf_po" and the tenor under
    // "bnf:m_tenor".
    prefix = effectivePrefix(prefix, "bnf");
    FlatMap map = PriceableObject::toMap(list, prefix + "_po");
    const std::string p = prefix + ":";
    map[p + "m_settlementDate"] = {dateText(m_settlementDate)};
    map[p + "m_tenor"] = {m_tenor.ToString()};
    map[p + "m_contractMonth"] = {dateText(m_contractMonth)};
    map[p + "m_standardCoupon"] = {NumberToText(m_standardCoupon)};
    map[p + "m_frequency"] = {IntegerToText(m_frequency)};
    map[p + "m_contractSize"] = {NumberToText(m_contractSize)};
    map[p + "m_deliveryDate"] = {dateText(m_deliveryDate)};
    map[p + "m_lastTradingDate"] = {dateText(m_lastTradingDate)};
    map[p + "m_tickSize"] = {NumberToText(m_tickSize)};
    map[p + "m_notionalPerContract"] = {NumberToText(m_notionalPerContract)};
    return map;
}

void BondFuture::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "bnf");
    const std::string p = prefix + ":";
    FutureTerms read(*this);
    // Both helpers write to value only when futureText finds a text, and pass the full key, such
    // as "bnf:m_tickSize", to the parser for its error.
    auto date = [&](const char* name, Date& value) {
        if (const auto* text = futureText(map, p + name)) value = flatDate(*text, p + name);
    };
    auto number = [&](const char* name, double& value) {
        if (const auto* text = futureText(map, p + name)) value = flatNumber(*text, p + name);
    };
    date("m_settlementDate", read.settlementDate);
    // The tenor and, further down, the frequency are read on their own, because their types,
    // Period and int, fit neither helper.
    if (const auto* text = futureText(map, p + "m_tenor")) read.tenor = readPeriod(*text, p + "m_tenor");
    date("m_contractMonth", read.contractMonth);
    number("m_standardCoupon", read.standardCoupon);
    if (const auto* text = futureText(map, p + "m_frequency")) read.frequency = flatInteger(*text, p + "m_frequency");
    number("m_contractSize", read.contractSize);
    date("m_deliveryDate", read.deliveryDate);
    date("m_lastTradingDate", read.lastTradingDate);
    number("m_tickSize", read.tickSize);
    number("m_notionalPerContract", read.notionalPerContract);
    // This is the first step that may change the object, so it follows the parsing of all ten
    // terms: a bad number further up throws with nothing changed. Moving it to the top would leave
    // the base part new and the terms old after such an error.
    PriceableObject::fromMap(map, list, prefix + "_po");
    read.moveInto(*this);
}

ptree BondFuture::toPtree(WrittenObjectList& list) const {
    // The base tree itself is the root, not a child of it, so the terms become siblings of the
    // base part's children. fromPtree relies on this when it passes the whole tree to the base
    // class.
    ptree tree = PriceableObject::toPtree(list);
    putText(tree, "m_settlementDate", dateText(m_settlementDate));
    putText(tree, "m_tenor", m_tenor.ToString());
    putText(tree, "m_contractMonth", dateText(m_contractMonth));
    PutNumber(tree, "m_standardCoupon", m_standardCoupon);
    putText(tree, "m_frequency", IntegerToText(m_frequency));
    PutNumber(tree, "m_contractSize", m_contractSize);
    putText(tree, "m_deliveryDate", dateText(m_deliveryDate));
    putText(tree, "m_lastTradingDate", dateText(m_lastTradingDate));
    PutNumber(tree, "m_tickSize", m_tickSize);
    PutNumber(tree, "m_notionalPerContract", m_notionalPerContract);
    return tree;
}

void BondFuture::fromPtree(const ptree& tree, WrittenObjectList& list) {
    FutureTerms read(*this);
    // The test for the child comes first in both helpers because treeDate and treeNumber, which
    // the loan uses for its required children, expect one to be there.
    auto date = [&](const char* name, Date& value) {
        if (hasChild(tree, name)) value = treeDate(tree, name);
    };
    auto number = [&](const char* name, double& value) {
        if (hasChild(tree, name)) value = treeNumber(tree, name);
    };
    date("m_settlementDate", read.settlementDate);
    if (hasChild(tree, "m_tenor")) read.tenor = readPeriod(treeText(tree, "m_tenor"), "m_tenor");
    date("m_contractMonth", read.contractMonth);
    number("m_standardCoupon", read.standardCoupon);
    if (hasChild(tree, "m_frequency")) read.frequency = treeInteger(tree, "m_frequency");
    number("m_contractSize", read.contractSize);
    date("m_deliveryDate", read.deliveryDate);
    date("m_lastTradingDate", read.lastTradingDate);
    number("m_tickSize", read.tickSize);
    number("m_notionalPerContract", read.notionalPerContract);
    PriceableObject::fromPtree(tree, list);
    read.moveInto(*this);
}

// --- LoanAndDepos -----------------------------------------------------------------------------

FlatMap LoanAndDepos::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "ld");
    FlatMap map = PriceableObject::toMap(list, prefix + "_po");
    // Four groups of keys share one map and are kept apart by what follows the prefix: with "ld"
    // they begin "ld_po", "ld_ca", "ld_sc" and "ld:". fromMap must use the same endings.
    mergeFlatMap(map, saveMemberObjectToMap(m_calendar, list, prefix + "_ca"));
    mergeFlatMap(map, m_calculationSchedule.toMap(list, prefix + "_sc"));
    const std::string p = prefix + ":";
    map[p + "m_fixingRate"] = {NumberToText(m_fixingRate)};
    map[p + "m_rateOrMargin"] = {NumberToText(m_rateOrMargin)};
    map[p + "m_notional"] = {NumberToText(m_notional)};
    map[p + "m_valueDate"] = {dateText(m_valueDate)};
    map[p + "m_settlement"] = {dateText(m_settlement)};
    map[p + "m_startDate"] = {dateText(m_startDate)};
    map[p + "m_endDate"] = {dateText(m_endDate)};
    map[p + "m_prevCouponDate"] = {dateText(m_prevCouponDate)};
    map[p + "m_nextCouponDate"] = {dateText(m_nextCouponDate)};
    map[p + "m_isLoan"] = {BooleanToFlatText(m_isLoan)};
    map[p + "m_isFloatingRate"] = {BooleanToFlatText(m_isFloatingRate)};
    map[p + "m_dayCounter"] = {m_dayCounter.ToString()};
    map[p + "m_frequency"] = {FrequencyToString(m_frequency)};
    // The one value here that may hold several texts, or none. An empty vector is still written,
    // as an entry with an empty list, and reads back as no periods; leaving the key out would keep
    // the periods of the loan read into.
    map[p + "m_fixingPeriods"] = periodTexts(m_fixingPeriods);
    return map;
}

void LoanAndDepos::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "ld");
    LoanTerms read(*this);
    // The load gets read.calendar, not m_calendar, so a bad value found later leaves the loan with
    // the calendar it had. The null test follows at once, before any other value is parsed.
    readMember(prefix + "_ca", [&] { loadMemberObjectFromMap(read.calendar, map, list, prefix + "_ca"); });
    // Every date step of a loan needs its calendar, which one never built does not hold.
    requireValidMember(read.calendar != nullptr, prefix + "_ca");
    // The schedule is replaced only if the map holds entries for it. It is read into a new
    // Schedule rather than over the copied one, so that nothing of the old schedule can remain in
    // parts the map does not give.
    if (hasMemberEntries(map, prefix + "_sc")) {
        Schedule schedule;
        schedule.fromMap(map, list, prefix + "_sc");
        read.schedule = std::move(schedule);
    }
    const std::string p = prefix + ":";
    readFlatNumber(map, p + "m_fixingRate", read.fixingRate);
    readFlatNumber(map, p + "m_rateOrMargin", read.rateOrMargin);
    readFlatNumber(map, p + "m_notional", read.notional);
    readFlatDate(map, p + "m_valueDate", read.valueDate);
    readFlatDate(map, p + "m_settlement", read.settlement);
    readFlatDate(map, p + "m_startDate", read.startDate);
    readFlatDate(map, p + "m_endDate", read.endDate);
    readFlatDate(map, p + "m_prevCouponDate", read.prevCouponDate);
    readFlatDate(map, p + "m_nextCouponDate", read.nextCouponDate);
    readFlatFlag(map, p + "m_isLoan", read.isLoan);
    readFlatFlag(map, p + "m_isFloatingRate", read.isFloatingRate);
    // An absent key keeps the copied value. An entry that is there goes to firstText with its key
    // even if its list is empty, whereas futureText treats an empty list as absent.
    if (const auto* texts = findEntry(map, p + "m_dayCounter"))
        read.dayCounter = readDayCounter(firstText(*texts, p + "m_dayCounter"), p + "m_dayCounter");
    if (const auto* texts = findEntry(map, p + "m_frequency"))
        read.frequency = readFrequency(firstText(*texts, p + "m_frequency"), p + "m_frequency");
    if (const auto* texts = findEntry(map, p + "m_fixingPeriods"))
        read.fixingPeriods = periodsFrom(*texts, p + "m_fixingPeriods");
    // Comes after the calendar check and every parse, for the same reason as in
    // BondFuture::fromMap.
    PriceableObject::fromMap(map, list, prefix + "_po");
    read.moveInto(*this);
}

ptree LoanAndDepos::toPtree(WrittenObjectList& list) const {
    ptree tree = PriceableObject::toPtree(list);
    AppendTree(tree, "m_calculationSchedule", m_calculationSchedule.toPtree(list));
    addMemberObjectToPtree(tree, "m_calendar", m_calendar, list);
    PutNumber(tree, "m_fixingRate", m_fixingRate);
    PutNumber(tree, "m_rateOrMargin", m_rateOrMargin);
    PutNumber(tree, "m_notional", m_notional);
    putText(tree, "m_valueDate", dateText(m_valueDate));
    putText(tree, "m_settlement", dateText(m_settlement));
    putText(tree, "m_startDate", dateText(m_startDate));
    putText(tree, "m_endDate", dateText(m_endDate));
    putText(tree, "m_prevCouponDate", dateText(m_prevCouponDate));
    putText(tree, "m_nextCouponDate", dateText(m_nextCouponDate));
    putText(tree, "m_dayCounter", m_dayCounter.ToString());
    putText(tree, "m_frequency", FrequencyToString(m_frequency));
    putFlag(tree, "m_isLoan", m_isLoan);
    putFlag(tree, "m_isFloatingRate", m_isFloatingRate);
    // The periods get a node of their own, built from a list of texts; fromPtree goes the other
    // way, from node to texts to periods.
    AppendTree(tree, "m_fixingPeriods", textVectorNode(periodTexts(m_fixingPeriods)));
    return tree;
}

void LoanAndDepos::fromPtree(const ptree& tree, WrittenObjectList& list) {
    // Every other child is required and overwrites its copy, so the calendar is the only copied
    // value that can last until moveInto.
    LoanTerms read(*this);
    {
        Schedule schedule;
        schedule.fromPtree(child(tree, "m_calculationSchedule"), list);
        read.schedule = std::move(schedule);
    }
    // The calendar is the one optional child; a node that is there must read.
    if (const auto node = tree.get_child_optional(exact("m_calendar")))
        readMember("m_calendar", [&] { loadMemberObjectFromPtree(read.calendar, *node, list, "m_calendar"); });
    requireValidMember(read.calendar != nullptr, "m_calendar");
    read.fixingRate = treeNumber(tree, "m_fixingRate");
    read.rateOrMargin = treeNumber(tree, "m_rateOrMargin");
    read.notional = treeNumber(tree, "m_notional");
    read.valueDate = treeDate(tree, "m_valueDate");
    read.settlement = treeDate(tree, "m_settlement");
    read.startDate = treeDate(tree, "m_startDate");
    read.endDate = treeDate(tree, "m_endDate");
    read.prevCouponDate = treeDate(tree, "m_prevCouponDate");
    read.nextCouponDate = treeDate(tree, "m_nextCouponDate");
    read.dayCounter = readDayCounter(treeText(tree, "m_dayCounter"), "m_dayCounter");
    read.frequency = readFrequency(treeText(tree, "m_frequency"), "m_frequency");
    read.isLoan = treeFlag(tree, "m_isLoan");
    read.isFloatingRate = treeFlag(tree, "m_isFloatingRate");
    read.fixingPeriods = periodsFrom(PtreeToVector<std::string>(child(tree, "m_fixingPeriods")), "m_fixingPeriods");
    PriceableObject::fromPtree(tree, list);
    read.moveInto(*this);
}

} // namespace kez
