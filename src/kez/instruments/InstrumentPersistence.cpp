// The two persistence forms of the priceable-object and calibration-instrument bases, of the
// short-end instruments (bills, overnight rates, bill futures) and of forward-rate agreements.
//
// Flat key map: each level writes under its own prefix and hands its base the prefix followed by
// the base's suffix ("bi" -> "bi_se" -> "bi_se_ci" -> "bi_se_ci_po").
// Property tree: all levels share one node. A derived level whose label has the base level's
// child name appends a second "m_label" child instead of overwriting the base's: the first
// child is the base label, the last one the instrument's own (a document with a single child
// gives both labels its text).
//
// Reading: each level first reads all of its own values aside, then lets its base read (which
// changes the base only when the base's read succeeded), and only then sets its own members, so
// a failed read leaves the instrument as it was.

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/ptree.hpp>

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/instruments/CalibrationInstrument.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/instruments/PriceableObject.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/persistence/Persistence.hpp"

// Each class is registered under its qualified name as text. The text is a literal of its own, so
// renaming a class in C++ does not change the registered name.
KEZ_REGISTER_PERSISTENT_CLASS("kez::PriceableObject", kez::PriceableObject)
KEZ_REGISTER_PERSISTENT_CLASS("kez::CalibrationInstrument", kez::CalibrationInstrument)
KEZ_REGISTER_PERSISTENT_CLASS("kez::ShortEndInstrument", kez::ShortEndInstrument)
KEZ_REGISTER_PERSISTENT_CLASS("kez::Diro", kez::Diro)
KEZ_REGISTER_PERSISTENT_CLASS("kez::OvernightRate", kez::OvernightRate)
KEZ_REGISTER_PERSISTENT_CLASS("kez::DiroFuture", kez::DiroFuture)
KEZ_REGISTER_PERSISTENT_CLASS("kez::ForwardRateAgreement", kez::ForwardRateAgreement)

namespace kez {

using boost::property_tree::ptree;
using namespace persistence_reading;

namespace {

using FlowList = std::list<std::pair<Date, double>>;
using PairList = std::list<std::pair<std::string, double>>;
using ValuationData = std::map<std::string, std::map<std::string, PairList>>;

// Writes two texts per flow, date then amount, in list order: three flows give six texts. Position
// alone tells dates from amounts, so flatListToFlows has to read them back in the same order.
std::vector<std::string> flowsToFlatList(const FlowList& flows) {
    std::vector<std::string> texts;
    texts.reserve(2 * flows.size());
    for (const auto& [date, amount] : flows) {
        texts.push_back(date.ToString("-"));
        texts.push_back(NumberToText(amount));
    }
    return texts;
}

FlowList flatListToFlows(const std::vector<std::string>& texts, const std::string& key) {
    // The check for an even count comes before the loop because the loop reads texts[i + 1]; with
    // five texts the last step would run past the end.
    if (texts.size() % 2 != 0) KEZ_FAIL("Entry ", key, ": a flow date without its amount");
    FlowList flows;
    for (std::size_t i = 0; i < texts.size(); i += 2)
        flows.emplace_back(flatDate(texts[i], key), flatNumber(texts[i + 1], key));
    return flows;
}

// Parses into the map type that FlatListToMap fills, then copies the pairs into the lists that the
// instrument holds. The key serves only the error messages.
ValuationData flatListToValuation(const std::vector<std::string>& texts, const std::string& key) {
    NamedNumberListMapMap read;
    try {
        read = FlatListToMap<NamedNumberListMapMap>(texts);
    } catch (const boost::bad_lexical_cast&) {
        KEZ_FAIL("Entry ", key, ": a value is not a number");
    } catch (const std::invalid_argument& e) {
        KEZ_FAIL("Entry ", key, ": ", e.what());
    }
    ValuationData data;
    for (auto& [outer, inner] : read) {
        // Fetching the outer element before the inner loop creates it even when it has no inner
        // names, so an empty group is kept.
        auto& target = data[outer];
        for (auto& [name, pairs] : inner) target[name] = PairList(pairs.begin(), pairs.end());
    }
    return data;
}

std::vector<std::string> valuationToFlatList(const ValuationData& data) {
    // The copy only changes the container type to the one that flatListToValuation reads back;
    // like there, empty outer groups are kept.
    NamedNumberListMapMap copy;
    for (const auto& [outer, inner] : data) {
        auto& target = copy[outer];
        for (const auto& [name, pairs] : inner) target[name] = NamedNumberList(pairs.begin(), pairs.end());
    }
    return MapToFlatList(copy);
}

// Named values as children in order; a name may repeat (flows on one date, repeated pair names).
template <typename Name, typename Pairs>
ptree pairsToPtree(const Pairs& pairs, Name name) {
    // The name argument turns the first half of a pair into the child's name, so dated flows and
    // text-named pairs share this code. Children are appended because setting by name would
    // overwrite an earlier child of the same name.
    ptree node;
    for (const auto& pair : pairs) appendText(node, name(pair.first), NumberToText(pair.second));
    return node;
}

double childNumber(const ptree::value_type& child, const std::string& where) {
    try {
        return ReadTreeNumber(child.second.data());
    } catch (const boost::property_tree::ptree_bad_data& e) {
        // Throws the same exception type again, so handlers for ptree_bad_data still match, but
        // adds where the bad number was: a child "a" under "m_valuationData.x.y" is reported as
        // "m_valuationData.x.y.a".
        throw boost::property_tree::ptree_bad_data(std::string(e.what()) + " (" + where + "." + child.first + ")",
                                                   child.second.data());
    }
}

PairList ptreeToPairs(const ptree& node, const std::string& where) {
    PairList pairs;
    // Walks the children instead of looking them up by name, which keeps their order and any
    // repeated names.
    for (const auto& child : node) pairs.emplace_back(child.first, childNumber(child, where));
    return pairs;
}

} // namespace

// --- PriceableObject -------------------------------------------------------------------------

FlatMap PriceableObject::toMap(WrittenObjectList&, std::string prefix) const {
    // fromMap has to pass the same "po" text and build the same key names, or it would look for
    // entries under keys that were not written.
    prefix = effectivePrefix(prefix, "po");
    FlatMap map;
    // A flat map holds a list of texts under each key, so a single value is written as a list of
    // one.
    map[prefix + ":m_currency"] = {m_currency};
    map[prefix + ":m_additionalFlows"] = flowsToFlatList(m_additionalFlows);
    map[prefix + ":m_referenceData"] = MapToFlatList(m_referenceData);
    map[prefix + ":m_valuationData"] = valuationToFlatList(m_valuationData);
    return map;
}

void PriceableObject::fromMap(const FlatMap& map, WrittenObjectList&, std::string prefix) {
    prefix = effectivePrefix(prefix, "po");
    // Each local starts as a copy of the member, so a list that findEntry does not find leaves the
    // current value in place. A flat map may therefore update only part of an object, unlike the
    // tree form, whose locals start empty.
    std::string currency = m_currency;
    readFlatText(map, prefix + ":m_currency", currency);
    FlowList flows = m_additionalFlows;
    if (const auto* list = findEntry(map, prefix + ":m_additionalFlows"))
        flows = flatListToFlows(*list, prefix + ":m_additionalFlows");
    std::map<std::string, std::string> reference = m_referenceData;
    if (const auto* list = findEntry(map, prefix + ":m_referenceData")) {
        // An odd count is refused first, since the loop below reads the value at i + 1.
        if (list->size() % 2 != 0) KEZ_FAIL("Entry ", prefix, ":m_referenceData: a key without its value");
        // An entry that is present replaces the old data as a whole and is not merged into it.
        // Within the entry the last of two equal keys wins: a, 1, a, 2 gives a = 2.
        reference.clear();
        for (std::size_t i = 0; i < list->size(); i += 2) reference[(*list)[i]] = (*list)[i + 1];
    }
    ValuationData valuation = m_valuationData;
    if (const auto* list = findEntry(map, prefix + ":m_valuationData"))
        valuation = flatListToValuation(*list, prefix + ":m_valuationData");
    m_currency = std::move(currency);
    m_additionalFlows = std::move(flows);
    m_referenceData = std::move(reference);
    m_valuationData = std::move(valuation);
}

ptree PriceableObject::toPtree(WrittenObjectList&) const {
    ptree tree;
    // With '\0' as the separator the name is taken as one child name; the default separator would
    // split a name at its dots.
    tree.put(ptree::path_type("m_currency", '\0'), m_currency);
    AppendTree(tree, "m_additionalFlows", pairsToPtree(m_additionalFlows, [](const Date& d) { return d.ToString("-"); }));
    AppendTree(tree, "m_referenceData", MapToPtree(m_referenceData));
    ptree valuation;
    for (const auto& [outer, inner] : m_valuationData) {
        ptree innerNode;
        // push_back takes the name as it stands, so a name from the data that contains a dot still
        // becomes one child and not a nested path.
        for (const auto& [name, pairs] : inner)
            innerNode.push_back(
                ptree::value_type(name, pairsToPtree(pairs, [](const std::string& s) { return s; })));
        AppendTree(valuation, outer, std::move(innerNode));
    }
    AppendTree(tree, "m_valuationData", std::move(valuation));
    return tree;
}

void PriceableObject::fromPtree(const ptree& tree, WrittenObjectList&) {
    std::string currency = treeText(tree, "m_currency");
    FlowList flows;
    // The loop variable hides the function child only inside the body; the range expression still
    // calls the function.
    for (const auto& child : child(tree, "m_additionalFlows"))
        flows.emplace_back(flatDate(child.first, "m_additionalFlows"), childNumber(child, "m_additionalFlows"));
    std::map<std::string, std::string> reference = PtreeToMap<std::map<std::string, std::string>>(
        child(tree, "m_referenceData"));
    ValuationData valuation;
    for (const auto& outer : child(tree, "m_valuationData")) {
        // Outer nodes that repeat a name are merged into one group, while a repeated inner name
        // replaces the pairs read before it.
        auto& inner = valuation[outer.first];
        for (const auto& entry : outer.second)
            inner[entry.first] = ptreeToPairs(entry.second, "m_valuationData." + outer.first + "." + entry.first);
    }
    m_currency = std::move(currency);
    m_additionalFlows = std::move(flows);
    m_referenceData = std::move(reference);
    m_valuationData = std::move(valuation);
}

// --- CalibrationInstrument -------------------------------------------------------------------

ptree CalibrationInstrument::saveBaseToPtree(WrittenObjectList& list) const {
    // The qualified call is needed: an unqualified toPtree would dispatch to the derived class,
    // which calls saveBaseToPtree again and would never end.
    ptree tree = PriceableObject::toPtree(list);
    // Runs before a derived class adds its label, so this child comes first. Calling put once the
    // derived label was in the tree would overwrite that label.
    tree.put(ptree::path_type("m_label", '\0'), m_label);
    tree.put(ptree::path_type("m_risktype", '\0'), m_risktype);
    tree.put(ptree::path_type("m_tenor", '\0'), m_tenor.ToString());
    return tree;
}

FlatMap CalibrationInstrument::saveBaseToMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "ci");
    // Qualified for the same reason as in saveBaseToPtree. With the prefix "x" the tenor goes
    // under "x:m_tenor" and the base values under "x_po".
    FlatMap map = PriceableObject::toMap(list, prefix + "_po");
    map[prefix + ":m_tenor"] = {m_tenor.ToString()};
    map[prefix + ":m_label"] = {m_label};
    map[prefix + ":m_risktype"] = {m_risktype};
    return map;
}

void CalibrationInstrument::loadBaseFromPtree(const ptree& tree, WrittenObjectList& list) {
    // This is the base label; the derived classes fetch theirs from the same node through
    // ownLabel.
    std::string label = treeText(tree, "m_label");
    std::string risktype = treeText(tree, "m_risktype");
    Period tenor = readPeriod(treeText(tree, "m_tenor"), "m_tenor");
    // The base is loaded before the three assignments, so if it throws, label, risk type and tenor
    // still hold their old values.
    PriceableObject::fromPtree(tree, list);
    m_label = std::move(label);
    m_risktype = std::move(risktype);
    m_tenor = std::move(tenor);
}

void CalibrationInstrument::loadBaseFromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "ci");
    Period tenor = m_tenor;
    if (const auto* texts = findEntry(map, prefix + ":m_tenor"))
        tenor = readPeriod(firstText(*texts, prefix + ":m_tenor"), prefix + ":m_tenor");
    std::string label = m_label;
    readFlatText(map, prefix + ":m_label", label);
    std::string risktype = m_risktype;
    readFlatText(map, prefix + ":m_risktype", risktype);
    // The "_po" suffix has to match the one in saveBaseToMap, or the base values would not be
    // found.
    PriceableObject::fromMap(map, list, prefix + "_po");
    m_tenor = std::move(tenor);
    m_label = std::move(label);
    m_risktype = std::move(risktype);
}

// These four methods add nothing of their own. The work sits in the save and load functions
// because ShortEndInstrument and ForwardRateAgreement call those directly as their base step.
FlatMap CalibrationInstrument::toMap(WrittenObjectList& list, std::string prefix) const {
    return saveBaseToMap(list, std::move(prefix));
}
void CalibrationInstrument::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    loadBaseFromMap(map, list, std::move(prefix));
}
ptree CalibrationInstrument::toPtree(WrittenObjectList& list) const { return saveBaseToPtree(list); }
void CalibrationInstrument::fromPtree(const ptree& tree, WrittenObjectList& list) { loadBaseFromPtree(tree, list); }

// --- ShortEndInstrument and its classes ------------------------------------------------------

FlatMap ShortEndInstrument::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "se");
    FlatMap map = saveBaseToMap(list, prefix + "_ci");
    map[prefix + ":m_dayCounter"] = {m_dayCounter.ToString()};
    map[prefix + ":m_yield"] = {NumberToText(m_yield)};
    map[prefix + ":m_notional"] = {NumberToText(m_notional)};
    // This is the instrument's own label. The base label goes under the "_ci" prefix, so in the
    // flat form the two have different keys and neither overwrites the other.
    map[prefix + ":m_label"] = {m_label};
    // The schedule writes its own entries under "_sh"; the reader tests for that prefix to tell
    // whether a schedule was stored.
    mergeFlatMap(map, m_schedule.toMap(list, prefix + "_sh"));
    return map;
}

void ShortEndInstrument::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "se");
    kez::DayCounter dayCounter = m_dayCounter;
    if (const auto* texts = findEntry(map, prefix + ":m_dayCounter"))
        dayCounter = readDayCounter(firstText(*texts, prefix + ":m_dayCounter"), prefix + ":m_dayCounter");
    double yield = m_yield, notional = m_notional;
    readFlatNumber(map, prefix + ":m_yield", yield);
    readFlatNumber(map, prefix + ":m_notional", notional);
    std::string label = m_label;
    readFlatText(map, prefix + ":m_label", label);
    Schedule schedule = m_schedule;
    // Without schedule entries the current schedule stays. With them, reading starts from a new
    // Schedule, so values missing from the map do not fall back on those of the old one.
    if (hasMemberEntries(map, prefix + "_sh")) {
        schedule = Schedule();
        schedule.fromMap(map, list, prefix + "_sh");
    }
    loadBaseFromMap(map, list, prefix + "_ci");
    m_dayCounter = dayCounter;
    m_yield = yield;
    m_notional = notional;
    m_label = std::move(label);
    m_schedule = std::move(schedule);
}

ptree ShortEndInstrument::toPtree(WrittenObjectList& list) const {
    ptree tree = saveBaseToPtree(list);
    AppendTree(tree, "m_schedule", m_schedule.toPtree(list));
    PutNumber(tree, "m_yield", m_yield);
    PutNumber(tree, "m_notional", m_notional);
    // The tree already holds the base label from saveBaseToPtree, so this one is appended after
    // it; put would overwrite the base label instead.
    appendText(tree, "m_label", m_label);
    tree.put(ptree::path_type("m_dayCounter", '\0'), m_dayCounter.ToString());
    return tree;
}

// Unlike fromMap, this takes no defaults from the current members: schedule, yield, notional,
// label and day counter are all read from the tree.
void ShortEndInstrument::fromPtree(const ptree& tree, WrittenObjectList& list) {
    Schedule schedule;
    schedule.fromPtree(child(tree, "m_schedule"), list);
    const double yield = treeNumber(tree, "m_yield");
    const double notional = treeNumber(tree, "m_notional");
    std::string label = ownLabel(tree);
    const kez::DayCounter dayCounter = readDayCounter(treeText(tree, "m_dayCounter"), "m_dayCounter");
    loadBaseFromPtree(tree, list);
    m_schedule = std::move(schedule);
    m_yield = yield;
    m_notional = notional;
    m_label = std::move(label);
    m_dayCounter = dayCounter;
}

// A Diro adds no values here, only one more prefix level: under the prefix "bi" the yield goes to
// "bi_se:m_yield".
FlatMap Diro::toMap(WrittenObjectList& list, std::string prefix) const {
    return ShortEndInstrument::toMap(list, effectivePrefix(prefix, "bi") + "_se");
}
void Diro::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    ShortEndInstrument::fromMap(map, list, effectivePrefix(prefix, "bi") + "_se");
}

// Same values as a Diro under another prefix: "on_se:m_yield" for the prefix "on". The prefix
// alone tells the two flat forms apart.
FlatMap OvernightRate::toMap(WrittenObjectList& list, std::string prefix) const {
    return ShortEndInstrument::toMap(list, effectivePrefix(prefix, "on") + "_se");
}
void OvernightRate::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    ShortEndInstrument::fromMap(map, list, effectivePrefix(prefix, "on") + "_se");
}

FlatMap DiroFuture::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "bf");
    // The base fills the map first, under "_se"; the two values of the future are then added under
    // its own prefix, so the keys do not meet.
    FlatMap map = ShortEndInstrument::toMap(list, prefix + "_se");
    map[prefix + ":m_lastTradingDate"] = {m_lastTradingDate.ToString("-")};
    map[prefix + ":m_convexity"] = {NumberToText(m_convexity)};
    return map;
}

void DiroFuture::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "bf");
    // The current date and convexity serve as starting values, and both members are set only after
    // the base has loaded.
    Date lastTradingDate = m_lastTradingDate;
    readFlatDate(map, prefix + ":m_lastTradingDate", lastTradingDate);
    double convexity = m_convexity;
    readFlatNumber(map, prefix + ":m_convexity", convexity);
    ShortEndInstrument::fromMap(map, list, prefix + "_se");
    m_lastTradingDate = lastTradingDate;
    m_convexity = convexity;
}

ptree DiroFuture::toPtree(WrittenObjectList& list) const {
    ptree tree = ShortEndInstrument::toPtree(list);
    PutNumber(tree, "m_convexity", m_convexity);
    tree.put(ptree::path_type("m_lastTradingDate", '\0'), m_lastTradingDate.ToString("-"));
    return tree;
}

void DiroFuture::fromPtree(const ptree& tree, WrittenObjectList& list) {
    // Both values are read before the base call. In the reverse order a bad trading date would
    // throw after the base had already taken over its new values.
    const double convexity = treeNumber(tree, "m_convexity");
    const Date lastTradingDate = treeDate(tree, "m_lastTradingDate");
    ShortEndInstrument::fromPtree(tree, list);
    m_convexity = convexity;
    m_lastTradingDate = lastTradingDate;
}

// --- ForwardRateAgreement --------------------------------------------------------------------

namespace {

// Holds the agreement's own values except the calendar, so that a load can collect them before it
// touches the instrument. The calendar is read through a separate pointer because it is an object
// of its own with its own entries.
struct FraValues {
    Date settlement, payment, calculationStart, calculationEnd, rateEnd;
    Period rateTenor;
    kez::DayCounter dayCounter;
    double mid = 0.0, notional = 0.0;
    bool upfront = false;
    std::string label;
};

FraValues fraCurrentValues(const ForwardRateAgreement& fra) {
    // Values are matched to the struct by position, so this order has to follow the declaration
    // order in FraValues. Swapping two of the five dates would still compile.
    return FraValues{fra.m_settlementDate, fra.m_paymentDate, fra.m_calculationStartDate, fra.m_calculationEndDate,
                     fra.m_rateEndDate,    fra.m_rateTenor,   fra.m_dayCounter,           fra.m_mid,
                     fra.m_notional,       fra.m_isUpfrontPayment, fra.m_label};
}

// Moves the tenor and the label out of v, so v should not be used afterwards. Both loaders call
// this after their last read.
void setFraValues(ForwardRateAgreement& fra, FraValues&& v) {
    fra.m_settlementDate = v.settlement;
    fra.m_paymentDate = v.payment;
    fra.m_calculationStartDate = v.calculationStart;
    fra.m_calculationEndDate = v.calculationEnd;
    fra.m_rateEndDate = v.rateEnd;
    fra.m_rateTenor = std::move(v.rateTenor);
    fra.m_dayCounter = v.dayCounter;
    fra.m_mid = v.mid;
    fra.m_notional = v.notional;
    fra.m_isUpfrontPayment = v.upfront;
    fra.m_label = std::move(v.label);
}

} // namespace

FlatMap ForwardRateAgreement::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "fr");
    // With the prefix "fr" the agreement's own values go under "fr", the base's under "fr_ci" and
    // "fr_ci_po", and the calendar's under "fr_ca".
    FlatMap map = saveBaseToMap(list, prefix + "_ci");
    mergeFlatMap(map, saveMemberObjectToMap(m_paymentCalendar, list, prefix + "_ca"));
    map[prefix + ":m_settlementDate"] = {m_settlementDate.ToString("-")};
    map[prefix + ":m_paymentDate"] = {m_paymentDate.ToString("-")};
    map[prefix + ":m_calculationStartDate"] = {m_calculationStartDate.ToString("-")};
    map[prefix + ":m_calculationEndDate"] = {m_calculationEndDate.ToString("-")};
    map[prefix + ":m_rateEndDate"] = {m_rateEndDate.ToString("-")};
    map[prefix + ":m_rateTenor"] = {m_rateTenor.ToString()};
    map[prefix + ":m_dayCounter"] = {m_dayCounter.ToString()};
    map[prefix + ":m_mid"] = {NumberToText(m_mid)};
    map[prefix + ":m_notional"] = {NumberToText(m_notional)};
    // The flat form writes flags through BooleanToFlatText and reads them with readFlatFlag; the
    // tree form writes "true" or "false" and reads them with treeFlag. A change to one form does
    // not carry over to the other.
    map[prefix + ":m_isUpfrontPayment"] = {BooleanToFlatText(m_isUpfrontPayment)};
    map[prefix + ":m_label"] = {m_label};
    return map;
}

void ForwardRateAgreement::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "fr");
    // Opened before the first read and committed in the last statement, so an exception anywhere
    // between leaves the scope uncommitted.
    LoadScope scope(&list);
    // Starts from the current values, so a tenor or day counter without an entry keeps what the
    // agreement holds.
    FraValues v = fraCurrentValues(*this);
    readFlatDate(map, prefix + ":m_settlementDate", v.settlement);
    readFlatDate(map, prefix + ":m_paymentDate", v.payment);
    readFlatDate(map, prefix + ":m_calculationStartDate", v.calculationStart);
    readFlatDate(map, prefix + ":m_calculationEndDate", v.calculationEnd);
    readFlatDate(map, prefix + ":m_rateEndDate", v.rateEnd);
    if (const auto* texts = findEntry(map, prefix + ":m_rateTenor"))
        v.rateTenor = readPeriod(firstText(*texts, prefix + ":m_rateTenor"), prefix + ":m_rateTenor");
    if (const auto* texts = findEntry(map, prefix + ":m_dayCounter"))
        v.dayCounter = readDayCounter(firstText(*texts, prefix + ":m_dayCounter"), prefix + ":m_dayCounter");
    readFlatNumber(map, prefix + ":m_mid", v.mid);
    readFlatNumber(map, prefix + ":m_notional", v.notional);
    readFlatFlag(map, prefix + ":m_isUpfrontPayment", v.upfront);
    readFlatText(map, prefix + ":m_label", v.label);
    // A calendar that the store did not hold was written inline, without a marker: it is read
    // from its entries all the same.
    boost::shared_ptr<Calendar> calendar = m_paymentCalendar;
    // Loads through a local pointer, so m_paymentCalendar keeps pointing to its old calendar if
    // this call or the base load throws.
    loadMemberObjectFromMap(calendar, map, list, prefix + "_ca");
    loadBaseFromMap(map, list, prefix + "_ci");
    m_paymentCalendar = std::move(calendar);
    setFraValues(*this, std::move(v));
    scope.commit();
}

ptree ForwardRateAgreement::toPtree(WrittenObjectList& list) const {
    // The base comes first, as its label has to be the first "m_label" child.
    ptree tree = saveBaseToPtree(list);
    addMemberObjectToPtree(tree, "m_paymentCalendar", m_paymentCalendar, list);
    // Sets a child by name and so suits only names that occur once in this tree. The label occurs
    // twice and goes through appendText below.
    const auto put = [&tree](const char* name, const std::string& text) {
        tree.put(exact(name), text);
    };
    put("m_settlementDate", m_settlementDate.ToString("-"));
    put("m_paymentDate", m_paymentDate.ToString("-"));
    put("m_calculationStartDate", m_calculationStartDate.ToString("-"));
    put("m_calculationEndDate", m_calculationEndDate.ToString("-"));
    put("m_rateEndDate", m_rateEndDate.ToString("-"));
    put("m_rateTenor", m_rateTenor.ToString());
    put("m_dayCounter", m_dayCounter.ToString());
    PutNumber(tree, "m_mid", m_mid);
    PutNumber(tree, "m_notional", m_notional);
    put("m_isUpfrontPayment", m_isUpfrontPayment ? "true" : "false");
    appendText(tree, "m_label", m_label);
    return tree;
}

void ForwardRateAgreement::fromPtree(const ptree& tree, WrittenObjectList& list) {
    LoadScope scope(&list);
    // Starts from empty values, not from the agreement's current ones as fromMap does; each field
    // of v is then filled from the tree.
    FraValues v;
    v.settlement = treeDate(tree, "m_settlementDate");
    v.payment = treeDate(tree, "m_paymentDate");
    v.calculationStart = treeDate(tree, "m_calculationStartDate");
    v.calculationEnd = treeDate(tree, "m_calculationEndDate");
    v.rateEnd = treeDate(tree, "m_rateEndDate");
    v.rateTenor = readPeriod(treeText(tree, "m_rateTenor"), "m_rateTenor");
    v.dayCounter = readDayCounter(treeText(tree, "m_dayCounter"), "m_dayCounter");
    v.mid = treeNumber(tree, "m_mid");
    v.notional = treeNumber(tree, "m_notional");
    v.upfront = treeFlag(tree, "m_isUpfrontPayment");
    // Takes the agreement's own label, while loadBaseFromPtree reads the base label from the same
    // node.
    v.label = ownLabel(tree);
    // An agreement written without a calendar keeps the one it holds.
    boost::shared_ptr<Calendar> calendar = m_paymentCalendar;
    readMemberObjectFromPtree(calendar, tree, "m_paymentCalendar", list, false);
    // Stands after the agreement's own reads and before its members change, so a failure in the
    // base leaves the calendar pointer and the values in v unused.
    loadBaseFromPtree(tree, list);
    m_paymentCalendar = std::move(calendar);
    setFraValues(*this, std::move(v));
    scope.commit();
}

} // namespace kez
