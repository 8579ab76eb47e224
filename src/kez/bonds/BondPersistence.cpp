// The two persistence forms of the cash-flow strip and the fixed-rate bond.
//
// Flat key map: the bond writes its calibration-instrument part under "<prefix>_ci", its calendar
// as a member object under "<prefix>_ca", its schedules under "<prefix>_s1" to "<prefix>_s4",
// its coupon strip under "<prefix>_st", its own values under "<prefix>:m_<name>" and its
// rounders under "<prefix>_r1" to "<prefix>_r5" (default prefix "fb"). The strip writes its
// priceable-object part under "<prefix>_po" and its flows as one list date, amount, date, ...
// (default prefix "st").
// Property tree: the bond's calibration-instrument part on its own node, then the schedules, the
// strip, the calendar, the redemption flow, the values and the rounders as children. The strip's
// flows are children named by their dates, in order; flows on one date are separate children
// and all come back.
//
// The amortising bond stores its fixed-rate part only, in the flat map; its principal and coupon
// schedules stay its own, and it refuses the tree form.
//
// The coupon type, issue price, value date and unadjusted previous coupon date are written after
// the other values: a bond without them (a bullet or discount bond above all) would not answer as
// before saving. A document without them reads as before they were written.
//
// Reading: every value is read aside (into a copy of the object, so that a key the flat map does
// not hold keeps its value), then the base part reads, and only then the object takes what was
// read; a failure leaves it as it was. The calendar is the only optional child of the tree: a
// calendar node that does not read is an error like any other.

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kez/bonds/AmortizingBond.hpp"
#include "kez/bonds/CashFlowStrip.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/BondPersistenceReading.hpp"
#include "kez/core/Error.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/CalibrationSetCollections.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/persistence/Persistence.hpp"
#include "kez/persistence/RounderPersistence.hpp"

KEZ_REGISTER_PERSISTENT_CLASS("kez::CashFlowStrip", kez::CashFlowStrip)
KEZ_REGISTER_PERSISTENT_CLASS("kez::FixedRateBond", kez::FixedRateBond)

namespace kez {

using boost::property_tree::ptree;
using namespace persistence_reading;
using namespace bond_persistence;

namespace {

[[noreturn]] void failOutOfRange(const std::string& key) {
    throw std::out_of_range("invalid vector subscript (" + key + ")");
}

double childAmount(const ptree::value_type& child, const std::string& where) {
    try {
        return ReadTreeNumber(child.second.data());
    } catch (const boost::property_tree::ptree_bad_data& e) {
        throw boost::property_tree::ptree_bad_data(std::string(e.what()) + " (" + where + "." + child.first + ")",
                                                   child.second.data());
    }
}

// --- strip ------------------------------------------------------------------------------------

std::vector<std::string> stripTexts(const std::vector<DatedAmount>& strip) {
    std::vector<std::string> texts;
    texts.reserve(2 * strip.size());
    for (const auto& flow : strip) {
        texts.push_back(dateText(flow.GetDate()));
        texts.push_back(NumberToText(flow.GetAmount()));
    }
    return texts;
}

std::vector<DatedAmount> stripFromTexts(const std::vector<std::string>& texts, const std::string& key) {
    if (texts.size() % 2 != 0) failOutOfRange(key);
    std::vector<DatedAmount> strip;
    strip.reserve(texts.size() / 2);
    for (std::size_t i = 0; i < texts.size(); i += 2)
        strip.emplace_back(flatDate(texts[i], key), flatNumber(texts[i + 1], key));
    return strip;
}

// --- bond values ------------------------------------------------------------------------------

// The stored schedules in key order (flat map suffix, tree child).
struct ScheduleSlot {
    const char* suffix;
    const char* child;
    Schedule FixedRateBond::*member;
};
const ScheduleSlot kSchedules[] = {
    {"_s1", "m_paymentSchedule", &FixedRateBond::m_paymentSchedule},
    {"_s2", "m_calculationStartSchedule", &FixedRateBond::m_calculationStartSchedule},
    {"_s3", "m_calculationEndSchedule", &FixedRateBond::m_calculationEndSchedule},
    {"_s4", "m_unadjustedEndSchedule", &FixedRateBond::m_unadjustedEndSchedule},
};

struct RounderSlot {
    const char* suffix;
    const char* child;
    FixedRateBond::RounderPtr FixedRateBond::*member;
};
const RounderSlot kRounders[] = {
    {"_r1", "m_dirtyPriceRounder", &FixedRateBond::m_dirtyPriceRounder},
    {"_r2", "m_cleanPriceRounder", &FixedRateBond::m_cleanPriceRounder},
    {"_r3", "m_accruedInterestRounder", &FixedRateBond::m_accruedInterestRounder},
    {"_r4", "m_cashFlowsRounder", &FixedRateBond::m_cashFlowsRounder},
    {"_r5", "m_redemptionRounder", &FixedRateBond::m_redemptionRounder},
};

const Rounder& rounderOf(const FixedRateBond::RounderPtr& rounder) {
    static const Rounder none;
    return rounder ? *rounder : none;
}

// A rounder of its own for the bond read: bonds copied from one another share theirs.
FixedRateBond::RounderPtr readRounderFromMap(const FixedRateBond::RounderPtr& current, const FlatMap& map,
                                             const std::string& prefix) {
    auto rounder = boost::make_shared<Rounder>(rounderOf(current));
    std::int32_t value = 0;
    if (const auto* texts = findEntry(map, prefix + ":m_direction")) {
        value = flatInteger(firstText(*texts, prefix + ":m_direction"), prefix + ":m_direction");
        rounder->m_direction = static_cast<Rounder::Direction>(value);
    }
    if (const auto* texts = findEntry(map, prefix + ":m_precision"))
        rounder->m_precision = flatInteger(firstText(*texts, prefix + ":m_precision"), prefix + ":m_precision");
    return rounder;
}

FixedRateBond::RounderPtr readRounderFromPtree(const ptree& tree, const std::string& name) {
    const ptree& node = child(tree, name);
    auto rounder = boost::make_shared<Rounder>();
    rounder->m_direction = static_cast<Rounder::Direction>(treeInteger(node, "m_direction"));
    rounder->m_precision = treeInteger(node, "m_precision");
    return rounder;
}

// The unadjusted accrual starts: the unadjusted start of the current period, then each
// unadjusted period end but the last.
Schedule unadjustedStarts(const Date& first, const Schedule& ends) {
    const std::vector<Date>& e = ends.Dates();
    if (e.empty()) return Schedule();
    std::vector<Date> starts;
    starts.reserve(e.size());
    starts.push_back(first);
    starts.insert(starts.end(), e.begin(), e.end() - 1);
    return Schedule(std::move(starts));
}

int exInterestDaysFrom(double value, const std::string& name) {
    if (!std::isfinite(value) || value <= static_cast<double>(std::numeric_limits<int>::min()) - 1.0 ||
        value >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0)
        KEZ_FAIL("Entry ", name, ": ", NumberToText(value), " is not a number of days");
    return static_cast<int>(value); // truncated towards zero, as stored integers are
}

// A bond's face as stored: a face below 0 or no number would value a short as a long (a short is a
// negative position quantity), so it is refused as the constructors refuse it. A face of 0 reads as
// stored: the prices per 100 refuse it where they are asked.
double storedFaceValue(double value, const std::string& name) {
    if (!std::isfinite(value) || value < 0.0)
        throw std::invalid_argument("Entry " + name + " (faceValue): expected a finite face value above 0 (a short " +
                                    "position is a negative BondAdapter.setBondQuantityForMetrics), got " +
                                    NumberToText(value));
    return value;
}

// --- the bond and credit rows of a calibration set ---------------------------------------------

// The set writes each element through the element's own operations: bonds have their forms, and a
// credit default swap, which has none, refuses with the default text of its class.
template <typename T>
CalibrationSet::CollectionPersistence<T> bondCollectionPersistence() {
    CalibrationSet::CollectionPersistence<T> io;
    io.toMap = &calibration_set_collections::writeCollection<T>;
    io.fromMap = &calibration_set_collections::readCollection<T>;
    io.toPtree = &calibration_set_collections::writeCollectionTree<T>;
    io.fromPtree = &calibration_set_collections::readCollectionTree<T>;
    return io;
}

// A credit default swap has no stored form: the set hands each one to its own operations, which
// refuse, before it writes anything of it.
CalibrationSet::CollectionPersistence<CreditDefaultSwap> creditDefaultSwapPersistence() {
    auto io = bondCollectionPersistence<CreditDefaultSwap>();
    io.toMap = [](FlatMap&, const std::string& prefix, const char*, const char* suffix,
                  const std::vector<boost::shared_ptr<CreditDefaultSwap>>& items, WrittenObjectList& list) {
        for (std::size_t k = 1; k <= items.size(); ++k)
            if (items[k - 1]) items[k - 1]->toMap(list, prefix + suffix + std::to_string(k));
    };
    io.toPtree = [](ptree&, const char*, const std::vector<boost::shared_ptr<CreditDefaultSwap>>& items,
                    WrittenObjectList& list) {
        for (const auto& item : items)
            if (item) item->toPtree(list);
    };
    return io;
}

const bool kBondCollectionsRegistered = [] {
    CalibrationSet::RegisterCollectionPersistence(bondCollectionPersistence<FixedRateBond>());
    CalibrationSet::RegisterCollectionPersistence(creditDefaultSwapPersistence());
    return true;
}();

} // namespace

// --- CashFlowStrip ----------------------------------------------------------------------------

FlatMap CashFlowStrip::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "st");
    FlatMap map = PriceableObject::toMap(list, prefix + "_po");
    map[prefix + ":m_strip"] = stripTexts(m_strip);
    map[prefix + ":m_discBaseCurveKey"] = {m_discBaseCurveKey};
    return map;
}

void CashFlowStrip::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "st");
    const std::string stripKey = prefix + ":m_strip";
    const auto* stripEntry = findEntry(map, stripKey);
    std::vector<DatedAmount> strip = stripEntry ? stripFromTexts(*stripEntry, stripKey) : m_strip;
    std::string key = m_discBaseCurveKey;
    readFlatText(map, prefix + ":m_discBaseCurveKey", key);
    PriceableObject::fromMap(map, list, prefix + "_po");
    m_strip = std::move(strip);
    m_discBaseCurveKey = std::move(key);
}

ptree CashFlowStrip::toPtree(WrittenObjectList& list) const {
    ptree tree = PriceableObject::toPtree(list);
    ptree flows;
    for (const auto& flow : m_strip) appendText(flows, dateText(flow.GetDate()), NumberToText(flow.GetAmount()));
    AppendTree(tree, "m_strip", std::move(flows));
    putText(tree, "m_discBaseCurveKey", m_discBaseCurveKey);
    return tree;
}

void CashFlowStrip::fromPtree(const ptree& tree, WrittenObjectList& list) {
    std::vector<DatedAmount> strip;
    const ptree& flows = child(tree, "m_strip");
    strip.reserve(flows.size());
    for (const auto& flow : flows)
        strip.emplace_back(flatDate(flow.first, "m_strip"), childAmount(flow, "m_strip"));
    std::string key = treeText(tree, "m_discBaseCurveKey");
    PriceableObject::fromPtree(tree, list);
    m_strip = std::move(strip);
    m_discBaseCurveKey = std::move(key);
}

// --- FixedRateBond ----------------------------------------------------------------------------

void FixedRateBond::adoptStored(FixedRateBond& read) {
    for (const auto& slot : kSchedules) this->*slot.member = std::move(read.*slot.member);
    m_interestCashFlows = std::move(read.m_interestCashFlows);
    m_calendar = std::move(read.m_calendar);
    m_redemptionCashFlow = read.m_redemptionCashFlow;
    m_issuer = std::move(read.m_issuer);
    m_settlement = read.m_settlement;
    m_maturity = read.m_maturity;
    m_unadjustedMaturity = read.m_unadjustedMaturity;
    m_prevCpnDate = read.m_prevCpnDate;
    m_lastCpnDate = read.m_lastCpnDate;
    m_issueDate = read.m_issueDate;
    m_firstCouponDate = read.m_firstCouponDate;
    m_nextCallDate = read.m_nextCallDate;
    m_coupon = read.m_coupon;
    m_faceValue = read.m_faceValue;
    m_dirtyPriceForNewton = read.m_dirtyPriceForNewton;
    m_ZeroRateSpread = read.m_ZeroRateSpread;
    m_exInterestDays = read.m_exInterestDays;
    m_isExInterestDays = read.m_isExInterestDays;
    m_EndToEnd = read.m_EndToEnd;
    m_ApplyDayCount = read.m_ApplyDayCount;
    m_indexationToObjectReport = read.m_indexationToObjectReport;
    m_dayCounter = read.m_dayCounter;
    m_frequency = read.m_frequency;
    for (const auto& slot : kRounders) this->*slot.member = std::move(read.*slot.member);
    m_couponType = read.m_couponType;
    m_issuePrice = read.m_issuePrice;
    m_valueDate = read.m_valueDate;
    m_unadjustedPrevCpnDate = read.m_unadjustedPrevCpnDate;
    // Not stored, but fixed by what is: the accrual-day and CHN paths read the unadjusted starts.
    if (!m_unadjustedPrevCpnDate.IsNull())
        m_unadjustedStartSchedule = unadjustedStarts(m_unadjustedPrevCpnDate, m_unadjustedEndSchedule);
    m_matured = !m_settlement.IsNull() && !m_unadjustedMaturity.IsNull() && m_settlement >= m_unadjustedMaturity;
    dropCaches();
}

FlatMap FixedRateBond::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "fb");
    FlatMap map = saveBaseToMap(list, prefix + "_ci");
    mergeFlatMap(map, saveMemberObjectToMap(m_calendar, list, prefix + "_ca"));
    for (const auto& slot : kSchedules) mergeFlatMap(map, (this->*slot.member).toMap(list, prefix + slot.suffix));
    mergeFlatMap(map, m_interestCashFlows.toMap(list, prefix + "_st"));
    const std::string p = prefix + ":";
    map[p + "m_redemptionCashFlow"] = {dateText(m_redemptionCashFlow.GetDate()),
                                       NumberToText(m_redemptionCashFlow.GetAmount())};
    map[p + "m_issuer"] = {m_issuer};
    map[p + "m_settlement"] = {dateText(m_settlement)};
    map[p + "m_maturity"] = {dateText(m_maturity)};
    map[p + "m_unadjustedMaturity"] = {dateText(m_unadjustedMaturity)};
    map[p + "m_prevCpnDate"] = {dateText(m_prevCpnDate)};
    map[p + "m_lastCpnDate"] = {dateText(m_lastCpnDate)};
    map[p + "m_issueDate"] = {dateText(m_issueDate)};
    map[p + "m_firstCouponDate"] = {dateText(m_firstCouponDate)};
    map[p + "m_nextCallDate"] = {dateText(m_nextCallDate)};
    map[p + "m_coupon"] = {NumberToText(m_coupon)};
    map[p + "m_faceValue"] = {NumberToText(m_faceValue)};
    map[p + "m_dirtyPriceForNewton"] = {NumberToText(m_dirtyPriceForNewton)};
    map[p + "m_ZeroRateSpread"] = {NumberToText(m_ZeroRateSpread)};
    map[p + "m_exInterestDays"] = {IntegerToText(m_exInterestDays)};
    map[p + "m_isExInterestDays"] = {BooleanToFlatText(m_isExInterestDays)};
    map[p + "m_EndToEnd"] = {BooleanToFlatText(m_EndToEnd)};
    map[p + "m_ApplyDayCount"] = {BooleanToFlatText(m_ApplyDayCount)};
    map[p + "m_indexationToObjectReport"] = {BooleanToFlatText(m_indexationToObjectReport)};
    map[p + "m_dayCounter"] = {m_dayCounter.ToString()};
    map[p + "m_frequency"] = {FrequencyToString(m_frequency)};
    for (const auto& slot : kRounders) RounderToMap(rounderOf(this->*slot.member), map, prefix + slot.suffix);
    map[p + "m_couponType"] = {IntegerToText(static_cast<std::int32_t>(m_couponType))};
    map[p + "m_issuePrice"] = {NumberToText(m_issuePrice)};
    map[p + "m_valueDate"] = {dateText(m_valueDate)};
    map[p + "m_unadjustedPrevCpnDate"] = {dateText(m_unadjustedPrevCpnDate)};
    return map;
}

void FixedRateBond::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "fb");
    FixedRateBond read(*this);
    readMember(prefix + "_ca", [&] { loadMemberObjectFromMap(read.m_calendar, map, list, prefix + "_ca"); });
    for (const auto& slot : kSchedules) {
        if (!hasMemberEntries(map, prefix + slot.suffix)) continue;
        Schedule schedule;
        schedule.fromMap(map, list, prefix + slot.suffix);
        read.*slot.member = std::move(schedule);
    }
    if (hasMemberEntries(map, prefix + "_st")) read.m_interestCashFlows.fromMap(map, list, prefix + "_st");

    const std::string p = prefix + ":";
    const std::string redemptionKey = p + "m_redemptionCashFlow";
    if (const auto* texts = findEntry(map, redemptionKey)) {
        if (texts->size() < 2) failOutOfRange(redemptionKey);
        read.m_redemptionCashFlow =
            DatedAmount(flatDate((*texts)[0], redemptionKey), flatNumber((*texts)[1], redemptionKey));
    }
    readFlatText(map, p + "m_issuer", read.m_issuer);
    readFlatDate(map, p + "m_settlement", read.m_settlement);
    readFlatDate(map, p + "m_maturity", read.m_maturity);
    readFlatDate(map, p + "m_unadjustedMaturity", read.m_unadjustedMaturity);
    readFlatDate(map, p + "m_prevCpnDate", read.m_prevCpnDate);
    readFlatDate(map, p + "m_lastCpnDate", read.m_lastCpnDate);
    readFlatDate(map, p + "m_issueDate", read.m_issueDate);
    readFlatDate(map, p + "m_firstCouponDate", read.m_firstCouponDate);
    readFlatDate(map, p + "m_nextCallDate", read.m_nextCallDate);
    readFlatNumber(map, p + "m_coupon", read.m_coupon);
    readFlatNumber(map, p + "m_faceValue", read.m_faceValue);
    storedFaceValue(read.m_faceValue, p + "m_faceValue");
    readFlatNumber(map, p + "m_dirtyPriceForNewton", read.m_dirtyPriceForNewton);
    readFlatNumber(map, p + "m_ZeroRateSpread", read.m_ZeroRateSpread);
    readFlatInteger(map, p + "m_exInterestDays", read.m_exInterestDays);
    readFlatFlag(map, p + "m_isExInterestDays", read.m_isExInterestDays);
    readFlatFlag(map, p + "m_EndToEnd", read.m_EndToEnd);
    readFlatFlag(map, p + "m_ApplyDayCount", read.m_ApplyDayCount);
    readFlatFlag(map, p + "m_indexationToObjectReport", read.m_indexationToObjectReport);
    if (const auto* texts = findEntry(map, p + "m_dayCounter"))
        read.m_dayCounter = readDayCounter(firstText(*texts, p + "m_dayCounter"), p + "m_dayCounter");
    if (const auto* texts = findEntry(map, p + "m_frequency"))
        read.m_frequency = readFrequency(firstText(*texts, p + "m_frequency"), p + "m_frequency");
    for (const auto& slot : kRounders)
        read.*slot.member = readRounderFromMap(read.*slot.member, map, prefix + slot.suffix);
    int couponType = static_cast<int>(read.m_couponType);
    if (readFlatInteger(map, p + "m_couponType", couponType)) read.m_couponType = static_cast<BondCouponType>(couponType);
    readFlatNumber(map, p + "m_issuePrice", read.m_issuePrice);
    readFlatDate(map, p + "m_valueDate", read.m_valueDate);
    readFlatDate(map, p + "m_unadjustedPrevCpnDate", read.m_unadjustedPrevCpnDate);

    loadBaseFromMap(map, list, prefix + "_ci");
    adoptStored(read);
}

ptree FixedRateBond::toPtree(WrittenObjectList& list) const {
    ptree tree = saveBaseToPtree(list);
    for (const auto& slot : kSchedules)
        AppendTree(tree, slot.child, (this->*slot.member).toPtree(list));
    AppendTree(tree, "m_interestCashFlows", m_interestCashFlows.toPtree(list));
    addMemberObjectToPtree(tree, "m_calendar", m_calendar, list);
    AppendTree(tree, "m_redemptionCashFlow",
               textVectorNode({dateText(m_redemptionCashFlow.GetDate()), NumberToText(m_redemptionCashFlow.GetAmount())}));
    putText(tree, "m_issuer", m_issuer);
    PutNumber(tree, "m_coupon", m_coupon);
    PutNumber(tree, "m_faceValue", m_faceValue);
    PutNumber(tree, "m_dirtyPriceForNewton", m_dirtyPriceForNewton);
    PutNumber(tree, "m_ZeroRateSpread", m_ZeroRateSpread);
    putText(tree, "m_exInterestDays", IntegerToText(m_exInterestDays));
    putText(tree, "m_settlement", dateText(m_settlement));
    putText(tree, "m_maturity", dateText(m_maturity));
    putText(tree, "m_unadjustedMaturity", dateText(m_unadjustedMaturity));
    putText(tree, "m_prevCpnDate", dateText(m_prevCpnDate));
    putText(tree, "m_lastCpnDate", dateText(m_lastCpnDate));
    putText(tree, "m_issueDate", dateText(m_issueDate));
    putText(tree, "m_firstCouponDate", dateText(m_firstCouponDate));
    putText(tree, "m_nextCallDate", dateText(m_nextCallDate));
    putText(tree, "m_dayCounter", m_dayCounter.ToString());
    putText(tree, "m_frequency", FrequencyToString(m_frequency));
    putFlag(tree, "m_isExInterestDays", m_isExInterestDays);
    putFlag(tree, "m_EndToEnd", m_EndToEnd);
    putFlag(tree, "m_ApplyDayCount", m_ApplyDayCount);
    putFlag(tree, "m_indexationToObjectReport", m_indexationToObjectReport);
    for (const auto& slot : kRounders)
        AppendTree(tree, slot.child, RounderToPtree(rounderOf(this->*slot.member)));
    putText(tree, "m_couponType", IntegerToText(static_cast<std::int32_t>(m_couponType)));
    PutNumber(tree, "m_issuePrice", m_issuePrice);
    putText(tree, "m_valueDate", dateText(m_valueDate));
    putText(tree, "m_unadjustedPrevCpnDate", dateText(m_unadjustedPrevCpnDate));
    return tree;
}

void FixedRateBond::fromPtree(const ptree& tree, WrittenObjectList& list) {
    FixedRateBond read(*this);
    for (const auto& slot : kSchedules) {
        Schedule schedule;
        schedule.fromPtree(child(tree, slot.child), list);
        read.*slot.member = std::move(schedule);
    }
    {
        CashFlowStrip strip;
        strip.fromPtree(child(tree, "m_interestCashFlows"), list);
        read.m_interestCashFlows = std::move(strip);
    }
    // The calendar is the one optional child; a node that is there must read.
    if (const auto node = tree.get_child_optional(exact("m_calendar")))
        readMember("m_calendar", [&] { loadMemberObjectFromPtree(read.m_calendar, *node, list, "m_calendar"); });

    const std::vector<std::string> redemption = PtreeToVector<std::string>(child(tree, "m_redemptionCashFlow"));
    if (redemption.size() != 2) failOutOfRange("m_redemptionCashFlow");
    read.m_redemptionCashFlow = DatedAmount(flatDate(redemption[0], "m_redemptionCashFlow"),
                                            flatNumber(redemption[1], "m_redemptionCashFlow"));
    read.m_issuer = treeText(tree, "m_issuer");
    read.m_coupon = treeNumber(tree, "m_coupon");
    read.m_faceValue = storedFaceValue(treeNumber(tree, "m_faceValue"), "m_faceValue");
    read.m_dirtyPriceForNewton = treeNumber(tree, "m_dirtyPriceForNewton");
    read.m_ZeroRateSpread = treeNumber(tree, "m_ZeroRateSpread");
    read.m_exInterestDays = exInterestDaysFrom(treeNumber(tree, "m_exInterestDays"), "m_exInterestDays");
    read.m_settlement = treeDate(tree, "m_settlement");
    read.m_maturity = treeDate(tree, "m_maturity");
    read.m_unadjustedMaturity = treeDate(tree, "m_unadjustedMaturity");
    read.m_prevCpnDate = treeDate(tree, "m_prevCpnDate");
    read.m_lastCpnDate = treeDate(tree, "m_lastCpnDate");
    read.m_issueDate = treeDate(tree, "m_issueDate");
    read.m_firstCouponDate = treeDate(tree, "m_firstCouponDate");
    read.m_nextCallDate = treeDate(tree, "m_nextCallDate");
    read.m_dayCounter = readDayCounter(treeText(tree, "m_dayCounter"), "m_dayCounter");
    read.m_frequency = readFrequency(treeText(tree, "m_frequency"), "m_frequency");
    read.m_isExInterestDays = treeFlag(tree, "m_isExInterestDays");
    read.m_EndToEnd = treeFlag(tree, "m_EndToEnd");
    read.m_ApplyDayCount = treeFlag(tree, "m_ApplyDayCount");
    read.m_indexationToObjectReport = treeFlag(tree, "m_indexationToObjectReport");
    for (const auto& slot : kRounders) read.*slot.member = readRounderFromPtree(tree, slot.child);
    // Written since; a document without them reads as before.
    if (tree.get_child_optional(exact("m_couponType")))
        read.m_couponType = static_cast<BondCouponType>(treeInteger(tree, "m_couponType"));
    if (tree.get_child_optional(exact("m_issuePrice"))) read.m_issuePrice = treeNumber(tree, "m_issuePrice");
    if (tree.get_child_optional(exact("m_valueDate"))) read.m_valueDate = treeDate(tree, "m_valueDate");
    if (tree.get_child_optional(exact("m_unadjustedPrevCpnDate")))
        read.m_unadjustedPrevCpnDate = treeDate(tree, "m_unadjustedPrevCpnDate");

    loadBaseFromPtree(tree, list);
    adoptStored(read);
}

// --- AmortizingBond ---------------------------------------------------------------------------

// The instalments are not stored: they follow from the bond's own principal schedule and the
// settlement, face value and payment dates just read. Left as they were, a bond read with a later
// settlement or another face would price instalments it no longer pays, or at the old face.
void AmortizingBond::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    FixedRateBond::fromMap(map, list, std::move(prefix));
    buildPrincipalFlows();
    dropAmortizingCaches();
}

ptree AmortizingBond::toPtree(WrittenObjectList&) const { throw "getMemberTree not implemented for AmortizingBond"; }

void AmortizingBond::fromPtree(const ptree&, WrittenObjectList&) {
    throw "setMemberTree not implemented for AmortizingBond";
}

} // namespace kez
