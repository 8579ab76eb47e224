// The stored forms of the overnight-rate-linked leg and swap.
//
// Flat key map: the swap's values under "<prefix>:<member>", its parts under the prefix and a
// suffix ("_gs" two-leg swap keys, "_ci" calibration base, "_vb"/"_vt" the legs, "_c1".."_c7" the
// calendars, "_e1", "_e2", "_d1", "_d2", "_f1", "_f2" the margin-solver curves). The flat map does
// not name a leg's class: a leg whose entries hold its own ":m_compounding" was written as an
// overnight-rate-linked leg and is read as one.

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <boost/property_tree/ptree.hpp>

#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/overnight/OvernightRateLinkedLeg.hpp"
#include "kez/overnight/OvernightRateLinkedSwap.hpp"
#include "kez/persistence/Persistence.hpp"

KEZ_REGISTER_PERSISTENT_CLASS("kez::OvernightRateLinkedSwap", kez::OvernightRateLinkedSwap)
KEZ_REGISTER_PERSISTENT_CLASS("kez::OvernightRateLinkedLeg", kez::OvernightRateLinkedLeg)
// The two basis swaps have no stored form: made by name, they refuse to be read.
KEZ_REGISTER_PERSISTENT_CLASS("kez::OvernightRateLiborBasisSwap", kez::OvernightRateLiborBasisSwap)
KEZ_REGISTER_PERSISTENT_CLASS("kez::CrossCurrencyOvernightRateBasisSwap", kez::CrossCurrencyOvernightRateBasisSwap)

namespace kez {

using namespace persistence_reading;

namespace {

using boost::property_tree::ptree;

std::vector<std::string> linkedDateMapToList(const std::map<Date, double>& map) {
    std::vector<std::string> texts;
    texts.reserve(2 * map.size());
    for (const auto& [date, value] : map) {
        texts.push_back(date.ToISOString());
        texts.push_back(NumberToText(value));
    }
    return texts;
}

// Pairs (date, number) in list order into the map, which keeps its other entries. A list of odd
// length stores its complete pairs, then fails on the date left without its number.
void readLinkedDateMap(const FlatMap& map, const std::string& key, std::map<Date, double>& target) {
    const auto* texts = findEntry(map, key);
    if (!texts || texts->size() < 2) return;
    for (std::size_t i = 0; i < texts->size(); i += 2) {
        if (i + 1 >= texts->size())
            throw std::out_of_range("invalid vector subscript (" + key + ": the date " + (*texts)[i] +
                                    " has no number)");
        target.insert_or_assign(flatDate((*texts)[i], key), flatNumber((*texts)[i + 1], key));
    }
}

void addLinkedDateMap(ptree& tree, const std::string& name, const std::map<Date, double>& map) {
    ptree node;
    for (const auto& [date, value] : map)
        node.push_back(ptree::value_type(date.ToISOString(), ptree()))->second.data() = NumberToText(value);
    auto found = tree.find(name);
    if (found != tree.not_found())
        found->second = std::move(node);
    else
        tree.push_back(ptree::value_type(name, node));
}

// An optional date-map child: absent gives an empty map; a child that does not read raises.
std::map<Date, double> linkedPtreeToDateMap(const ptree& tree, const std::string& name) {
    std::map<Date, double> map;
    const auto node = tree.get_child_optional(exact(name));
    if (!node) return map;
    for (const auto& entry : *node)
        map.insert_or_assign(flatDate(entry.first, name), flatNumber(entry.second.data(), name + "." + entry.first));
    return map;
}

struct LinkedCalendarSlot {
    const char* key;
    const char* suffix;
    boost::shared_ptr<Calendar> OvernightRateLinkedSwap::*member;
};
const LinkedCalendarSlot kCalendars[] = {
    {"m_basepaymentCalendar", "_c1", &OvernightRateLinkedSwap::m_basepaymentCalendar},
    {"m_basefloatingCalendar", "_c2", &OvernightRateLinkedSwap::m_basefloatingCalendar},
    {"m_termpaymentCalendar", "_c3", &OvernightRateLinkedSwap::m_termpaymentCalendar},
    {"m_termfloatingCalendar", "_c4", &OvernightRateLinkedSwap::m_termfloatingCalendar},
    {"m_resettable_calendarBackward", "_c5", &OvernightRateLinkedSwap::m_resettable_calendarBackward},
    {"m_resettable_calendarBaseForward", "_c6", &OvernightRateLinkedSwap::m_resettable_calendarBaseForward},
    {"m_resettable_calendarExternalForward", "_c7", &OvernightRateLinkedSwap::m_resettable_calendarExternalForward},
};

struct CurveSlot {
    const char* key;
    const char* suffix;
    YieldCurvePtr OvernightRateLinkedSwap::*member;
};
const CurveSlot kCurves[] = {
    {"m_estimationCurveBaseForMarginSolver", "_e1", &OvernightRateLinkedSwap::m_estimationCurveBaseForMarginSolver},
    {"m_estimationCurveTermForMarginSolver", "_e2", &OvernightRateLinkedSwap::m_estimationCurveTermForMarginSolver},
    {"m_discountingCurveBaseForMarginSolver", "_d1", &OvernightRateLinkedSwap::m_discountingCurveBaseForMarginSolver},
    {"m_discountingCurveTermForMarginSolver", "_d2", &OvernightRateLinkedSwap::m_discountingCurveTermForMarginSolver},
    {"m_fxCurveBaseForMarginSolver", "_f1", &OvernightRateLinkedSwap::m_fxCurveBaseForMarginSolver},
    {"m_fxCurveTermForMarginSolver", "_f2", &OvernightRateLinkedSwap::m_fxCurveTermForMarginSolver},
};

FlatMap legToMap(const FloatingLegPtr& leg, WrittenObjectList& list, const std::string& prefix) {
    if (!leg) KEZ_FAIL("The overnight-rate-linked swap has no leg to write under '", prefix, "'");
    return leg->toMap(list, prefix); // an overnight-rate-linked leg writes its own form
}

// A leg written as an overnight-rate-linked leg carries its own ":m_compounding"; it is read as
// one, anything else as a floating leg. Either is read into a copy of the current leg (its values
// stay where the map has none) and handed back whole.
FloatingLegPtr legFromMap(const FloatingLegPtr& current, const FlatMap& map, WrittenObjectList& list,
                          const std::string& prefix) {
    const FloatingLeg empty;
    const FloatingLeg& base = current ? *current : empty;
    if (findEntry(map, prefix + ":m_compounding")) {
        auto linkedCurrent = boost::dynamic_pointer_cast<OvernightRateLinkedLeg>(current);
        auto leg = linkedCurrent ? boost::make_shared<OvernightRateLinkedLeg>(*linkedCurrent)
                                 : boost::make_shared<OvernightRateLinkedLeg>(base, false, 0, std::map<Date, double>());
        leg->fromMap(map, list, prefix);
        return leg;
    }
    auto leg = boost::make_shared<FloatingLeg>(base);
    leg->FloatingLeg::fromMap(map, list, prefix);
    return leg;
}

} // namespace

// --- OvernightRateLinkedLeg --------------------------------------------------------------------

FlatMap OvernightRateLinkedLeg::toMap(WrittenObjectList& list, std::string prefix) const {
    const std::string P = effectivePrefix(prefix, "li");
    FlatMap map = FloatingLeg::toMap(list, P + "_vi");
    map[P + ":m_compounding"] = {BooleanToFlatText(m_compounding)};
    map[P + ":m_rateCutOff"] = {IntegerToText(m_rateCutOff)};
    map[P + ":m_pastFixings"] = linkedDateMapToList(m_pastFixings);
    return map;
}

void OvernightRateLinkedLeg::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    const std::string P = effectivePrefix(prefix, "li");
    // The leg's own values are read aside first; the floating part changes the leg only when it
    // read whole, and the own values are set after it.
    bool compounding = m_compounding;
    int cutOff = m_rateCutOff;
    std::map<Date, double> fixings = m_pastFixings;
    readFlatFlag(map, P + ":m_compounding", compounding);
    readFlatInteger(map, P + ":m_rateCutOff", cutOff);
    readLinkedDateMap(map, P + ":m_pastFixings", fixings);
    FloatingLeg::fromMap(map, list, P + "_vi");
    m_compounding = compounding;
    m_rateCutOff = cutOff;
    m_pastFixings = std::move(fixings);
}

ptree OvernightRateLinkedLeg::toPtree(WrittenObjectList& list) const {
    ptree tree = FloatingLeg::toPtree(list);
    putFlag(tree, "m_compounding", m_compounding);
    putText(tree, "m_rateCutOff", IntegerToText(m_rateCutOff));
    // The floating part wrote its own fixings under this key: the leg's own map takes its place.
    addLinkedDateMap(tree, "m_pastFixings", m_pastFixings);
    return tree;
}

void OvernightRateLinkedLeg::fromPtree(const ptree& tree, WrittenObjectList& list) {
    // The leg's own values are read first, so that a tree missing them leaves the leg unchanged
    // (the floating part reads aside and changes the leg only when it read whole).
    const bool compounding = treeFlag(tree, "m_compounding");
    const std::int32_t cutOff = treeInteger(tree, "m_rateCutOff");
    FloatingLeg::fromPtree(tree, list);
    m_compounding = compounding;
    m_rateCutOff = cutOff;
}

// --- OvernightRateLinkedSwap -------------------------------------------------------------------

FlatMap OvernightRateLinkedSwap::toMap(WrittenObjectList& list, std::string prefix) const {
    const std::string P = effectivePrefix(prefix, "ls");
    FlatMap map = GeneralSwap::toMap(list, P + "_gs");
    mergeFlatMap(map, saveBaseToMap(list, P + "_ci"));
    mergeFlatMap(map, legToMap(m_baseLeg, list, P + "_vb"));
    mergeFlatMap(map, legToMap(m_termLeg, list, P + "_vt"));
    for (const LinkedCalendarSlot& slot : kCalendars)
        mergeFlatMap(map, saveMemberObjectToMap(this->*slot.member, list, P + slot.suffix));
    for (const CurveSlot& slot : kCurves)
        mergeFlatMap(map, saveMemberObjectToMap(this->*slot.member, list, P + slot.suffix));
    const std::string k = P + ":";
    map[k + "m_settlementDate"] = {m_settlementDate.ToString("-")};
    map[k + "m_baseMargin"] = {BooleanToFlatText(m_baseMargin)};
    map[k + "m_baseInitialReset"] = {BooleanToFlatText(m_baseInitialReset)};
    map[k + "m_bothPrincipalsGiven"] = {BooleanToFlatText(m_bothPrincipalsGiven)};
    map[k + "m_notional"] = {NumberToText(m_notional)};
    map[k + "m_resettable"] = {IntegerToText(m_resettable)};
    map[k + "m_resettable_daysBackward"] = {IntegerToText(m_resettable_daysBackward)};
    map[k + "m_resettable_daysBaseCcyForward"] = {IntegerToText(m_resettable_daysBaseCcyForward)};
    map[k + "m_baseLegEomRule"] = {std::to_string(m_baseLegEomRule)};
    map[k + "m_termLegEomRule"] = {std::to_string(m_termLegEomRule)};
    map[k + "m_fxRateForMarginSolver"] = {NumberToText(m_fxRateForMarginSolver)};
    map[k + "m_priceToSolveFor"] = {NumberToText(m_priceToSolveFor)};
    map[k + "m_baseLegPrice"] = {NumberToText(m_baseLegPrice)};
    map[k + "m_termLegPrice"] = {NumberToText(m_termLegPrice)};
    map[k + "m_baseFrequency"] = {FrequencyToString(m_baseFrequency)};
    map[k + "m_termFrequency"] = {FrequencyToString(m_termFrequency)};
    map[k + "m_pastFixings"] = linkedDateMapToList(m_pastFixings);
    return map;
}

void OvernightRateLinkedSwap::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    const std::string P = effectivePrefix(prefix, "ls");
    // Read into a copy and taken over only when the whole map read, as the tree reader does.
    LoadScope scope(&list);
    OvernightRateLinkedSwap read(*this);
    read.readFromMap(map, list, P);
    OvernightRateLinkedSwap::operator=(read);
    scope.commit();
}

void OvernightRateLinkedSwap::readFromMap(const FlatMap& map, WrittenObjectList& list, const std::string& P) {
    GeneralSwap::fromMap(map, list, P + "_gs");
    loadBaseFromMap(map, list, P + "_ci");
    // Each leg is read aside and taken only when it read whole; the overnight side is recorded.
    if (hasMemberEntries(map, P + "_vb")) {
        FloatingLegPtr leg = legFromMap(m_baseLeg, map, list, P + "_vb");
        if (boost::dynamic_pointer_cast<OvernightRateLinkedLeg>(leg)) m_baseLegIsOIS = true;
        m_baseLeg = leg;
    }
    if (hasMemberEntries(map, P + "_vt")) {
        FloatingLegPtr leg = legFromMap(m_termLeg, map, list, P + "_vt");
        if (boost::dynamic_pointer_cast<OvernightRateLinkedLeg>(leg)) m_baseLegIsOIS = false;
        m_termLeg = leg;
    }
    for (const LinkedCalendarSlot& slot : kCalendars) {
        boost::shared_ptr<Calendar>& calendar = this->*slot.member;
        if (!calendar) calendar = boost::make_shared<Calendar>();
        loadMemberObjectFromMap(calendar, map, list, P + slot.suffix);
    }
    // The flat map does not name a curve's class: a curve written inline is read only into a curve
    // the swap already holds (a stored curve comes back by its reference).
    for (const CurveSlot& slot : kCurves) {
        YieldCurvePtr& curve = this->*slot.member;
        if (curve || findEntry(map, P + slot.suffix + kByReferenceMarker))
            loadMemberObjectFromMap(curve, map, list, P + slot.suffix);
    }
    const std::string k = P + ":";
    readFlatDate(map, k + "m_settlementDate", m_settlementDate);
    readFlatFlag(map, k + "m_baseMargin", m_baseMargin);
    readFlatFlag(map, k + "m_baseInitialReset", m_baseInitialReset);
    readFlatFlag(map, k + "m_bothPrincipalsGiven", m_bothPrincipalsGiven);
    readFlatNumber(map, k + "m_notional", m_notional);
    int integer = 0;
    if (readFlatInteger(map, k + "m_resettable", integer)) m_resettable = integer;
    if (readFlatInteger(map, k + "m_resettable_daysBackward", integer)) m_resettable_daysBackward = integer;
    if (readFlatInteger(map, k + "m_resettable_daysBaseCcyForward", integer))
        m_resettable_daysBaseCcyForward = integer;
    if (readFlatInteger(map, k + "m_baseLegEomRule", integer)) m_baseLegEomRule = static_cast<std::uint32_t>(integer);
    if (readFlatInteger(map, k + "m_termLegEomRule", integer)) m_termLegEomRule = static_cast<std::uint32_t>(integer);
    readFlatNumber(map, k + "m_fxRateForMarginSolver", m_fxRateForMarginSolver);
    readFlatNumber(map, k + "m_priceToSolveFor", m_priceToSolveFor);
    readFlatNumber(map, k + "m_baseLegPrice", m_baseLegPrice);
    readFlatNumber(map, k + "m_termLegPrice", m_termLegPrice);
    if (const auto* texts = findEntry(map, k + "m_baseFrequency"))
        m_baseFrequency = stringToFrequency(firstText(*texts, k + "m_baseFrequency"));
    if (const auto* texts = findEntry(map, k + "m_termFrequency"))
        m_termFrequency = stringToFrequency(firstText(*texts, k + "m_termFrequency"));
    readLinkedDateMap(map, k + "m_pastFixings", m_pastFixings);
}

ptree OvernightRateLinkedSwap::toPtree(WrittenObjectList& list) const {
    if (!m_baseLeg || !m_termLeg) KEZ_FAIL("The overnight-rate-linked swap has no base or term leg to write");
    ptree tree = GeneralSwap::toPtree(list);
    ptree base = saveBaseToPtree(list);
    for (auto& c : base) tree.push_back(c);
    tree.push_back(ptree::value_type("m_baseLeg", m_baseLeg->toPtree(list)));
    tree.push_back(ptree::value_type("m_termLeg", m_termLeg->toPtree(list)));
    for (const LinkedCalendarSlot& slot : kCalendars)
        if (this->*slot.member) addMemberObjectToPtree(tree, slot.key, this->*slot.member, list);
    for (const CurveSlot& slot : kCurves)
        if (this->*slot.member) addMemberObjectToPtree(tree, slot.key, this->*slot.member, list);
    putText(tree, "m_settlementDate", m_settlementDate.ToString("-"));
    putFlag(tree, "m_baseMargin", m_baseMargin);
    putFlag(tree, "m_baseInitialReset", m_baseInitialReset);
    putFlag(tree, "m_bothPrincipalsGiven", m_bothPrincipalsGiven);
    putFlag(tree, "m_baseLegIsOIS", m_baseLegIsOIS);
    PutNumber(tree, "m_notional", m_notional);
    putText(tree, "m_resettable", IntegerToText(m_resettable));
    putText(tree, "m_resettable_daysBackward", IntegerToText(m_resettable_daysBackward));
    putText(tree, "m_resettable_daysBaseCcyForward", IntegerToText(m_resettable_daysBaseCcyForward));
    putText(tree, "m_baseLegEomRule", std::to_string(m_baseLegEomRule));
    putText(tree, "m_termLegEomRule", std::to_string(m_termLegEomRule));
    PutNumber(tree, "m_fxRateForMarginSolver", m_fxRateForMarginSolver);
    PutNumber(tree, "m_priceToSolveFor", m_priceToSolveFor);
    PutNumber(tree, "m_baseLegPrice", m_baseLegPrice);
    PutNumber(tree, "m_termLegPrice", m_termLegPrice);
    putText(tree, "m_baseFrequency", FrequencyToString(m_baseFrequency));
    putText(tree, "m_termFrequency", FrequencyToString(m_termFrequency));
    addLinkedDateMap(tree, "m_pastFixings", m_pastFixings);
    return tree;
}

// Read into a copy and taken over only when every required part read: a failure leaves the swap
// as it was. Only an absent optional child (a calendar, a solver curve, the fixings) is passed over.
void OvernightRateLinkedSwap::fromPtree(const ptree& tree, WrittenObjectList& list) {
    LoadScope scope(&list);
    OvernightRateLinkedSwap read(*this);
    read.GeneralSwap::fromPtree(tree, list);
    read.loadBaseFromPtree(tree, list);
    for (const LinkedCalendarSlot& slot : kCalendars) {
        boost::shared_ptr<Calendar> calendar = boost::make_shared<Calendar>();
        if (readMemberObjectFromPtree(calendar, tree, slot.key, list, false)) read.*slot.member = calendar;
    }
    // A curve is made by the class its node names.
    for (const CurveSlot& slot : kCurves) {
        const auto node = tree.get_child_optional(exact(slot.key));
        if (!node) continue;
        YieldCurvePtr curve;
        loadPolymorphicMemberFromPtree(curve, *node, list, slot.key);
        read.*slot.member = curve;
    }
    read.m_settlementDate = treeDate(tree, "m_settlementDate");
    read.m_baseMargin = treeFlag(tree, "m_baseMargin");
    read.m_baseInitialReset = treeFlag(tree, "m_baseInitialReset");
    read.m_bothPrincipalsGiven = treeFlag(tree, "m_bothPrincipalsGiven");
    read.m_baseLegIsOIS = treeFlag(tree, "m_baseLegIsOIS");
    read.m_notional = treeNumber(tree, "m_notional");
    read.m_resettable = treeInteger(tree, "m_resettable");
    read.m_resettable_daysBackward = treeInteger(tree, "m_resettable_daysBackward");
    read.m_resettable_daysBaseCcyForward = treeInteger(tree, "m_resettable_daysBaseCcyForward");
    read.m_baseLegEomRule = static_cast<std::uint32_t>(treeInteger(tree, "m_baseLegEomRule"));
    read.m_termLegEomRule = static_cast<std::uint32_t>(treeInteger(tree, "m_termLegEomRule"));
    read.m_fxRateForMarginSolver = treeNumber(tree, "m_fxRateForMarginSolver");
    read.m_priceToSolveFor = treeNumber(tree, "m_priceToSolveFor");
    read.m_baseLegPrice = treeNumber(tree, "m_baseLegPrice");
    read.m_termLegPrice = treeNumber(tree, "m_termLegPrice");
    read.m_baseFrequency = stringToFrequency(treeText(tree, "m_baseFrequency"));
    read.m_termFrequency = stringToFrequency(treeText(tree, "m_termFrequency"));
    read.m_pastFixings = linkedPtreeToDateMap(tree, "m_pastFixings");
    // The overnight side is a new overnight-rate-linked leg holding the swap's fixings.
    auto overnight = boost::make_shared<OvernightRateLinkedLeg>();
    overnight->fromPtree(child(tree, read.m_baseLegIsOIS ? "m_baseLeg" : "m_termLeg"), list);
    overnight->m_pastFixings = read.m_pastFixings;
    auto other = boost::make_shared<FloatingLeg>();
    other->FloatingLeg::fromPtree(child(tree, read.m_baseLegIsOIS ? "m_termLeg" : "m_baseLeg"), list);
    read.m_baseLeg = read.m_baseLegIsOIS ? FloatingLegPtr(overnight) : FloatingLegPtr(other);
    read.m_termLeg = read.m_baseLegIsOIS ? FloatingLegPtr(other) : FloatingLegPtr(overnight);
    OvernightRateLinkedSwap::operator=(read);
    scope.commit();
}

} // namespace kez
