// The two persistence forms of the swap legs: the common leg part, fixed legs and floating legs.
//
// Flat key map: each level writes under its own prefix and hands its base the prefix followed by
// the base's suffix: a fixed leg "fi" -> "fi_sl" -> "fi_sl_po", a floating leg "vi" -> "vi_sl" ->
// "vi_sl_po"; the schedules of the common part stand under "<sl>_s1" to "<sl>_s3", the floating
// leg's fixing calendar under "<vi>_c1" and its fixing and rate-end schedules under "<vi>_s4" and
// "<vi>_s5".
// Property tree: all levels share one node; the priceable-object children come first, then the
// common leg part, then the derived leg's own children.
//
// The floating leg shares its fixing calendar (with its swap, and through it with the curve the
// swap calibrates), so the calendar is a member object like any other: a calendar that the object
// store holds is written in full once and by reference after that, and read back shared; one the
// store does not hold is written inline (in the flat key map its entries alone, without a marker).
//
// Reading: each level reads all of its own values aside, then lets its base read (which changes
// the base only when its own read succeeded), and only then sets its own members, so a failed
// read leaves the leg as it was. Every value is required in the tree but for the fixing calendar;
// in the flat key map a missing key leaves its member as it is.

#include <boost/make_shared.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/persistence/Persistence.hpp"
#include "kez/swaps/FixedLeg.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/swaps/SwapLeg.hpp"
#include "kez/time/DateAdjusterRule.hpp"

KEZ_REGISTER_PERSISTENT_CLASS("kez::SwapLeg", kez::SwapLeg)
KEZ_REGISTER_PERSISTENT_CLASS("kez::FixedLeg", kez::FixedLeg)
KEZ_REGISTER_PERSISTENT_CLASS("kez::FloatingLeg", kez::FloatingLeg)

namespace kez {

using boost::property_tree::ptree;
using namespace persistence_reading;

namespace {

// This reader and the six after it differ only in the conversion they hand to readNamed. Both
// persistence forms use them; the key is the full flat key or the tree child's name.
PayReceiveType readPayReceive(const std::string& text, const std::string& key) {
    return readNamed(text, key, [](const std::string& t) { return stringToPayReceiveType(t); });
}
PaymentType readPaymentType(const std::string& text, const std::string& key) {
    return readNamed(text, key, [](const std::string& t) { return stringToPaymentType(t); });
}
// Serves the common part's payment frequency as well as the floating leg's index compounding
// frequency.
Frequency readLegFrequency(const std::string& text, const std::string& key) {
    return readNamed(text, key, [](const std::string& t) { return stringToFrequency(t); });
}
CompoundingType readCompounding(const std::string& text, const std::string& key) {
    return readNamed(text, key, [](const std::string& t) { return stringToCompoundingType(t); });
}
DateAdjusterRule readRule(const std::string& text, const std::string& key) {
    return readNamed(text, key, [](const std::string& t) { return Calendar::stringToDateAdjusterRule(t); });
}
RateStub readStub(const std::string& text, const std::string& key) {
    return readNamed(text, key, [](const std::string& t) { return stringToRateStub(t); });
}
RateStubMethod readStubMethod(const std::string& text, const std::string& key) {
    return readNamed(text, key, [](const std::string& t) { return stringToRateStubMethod(t); });
}

// The texts of the enumerated members; a value outside the enumeration fails as Error.
std::string payReceiveText(std::int32_t value) {
    // The leg stores this member as a plain integer, hence the cast. Besides writing, the function
    // serves SwapLeg::fromMap as a probe of whether a staged value has a name at all.
    return printedName([value] { return PayReceiveTypeToString(static_cast<PayReceiveType>(value)); });
}
std::string paymentTypeText(std::int32_t value) {
    return printedName([value] { return PaymentTypeToString(static_cast<PaymentType>(value)); });
}
std::string compoundingText(CompoundingType value) {
    return printedName([value] { return CompoundingTypeToString(value); });
}
std::string stubText(RateStub value) {
    return printedName([value] { return RateStubToString(value); });
}
std::string stubMethodText(RateStubMethod value) {
    return printedName([value] { return RateStubMethodToString(value); });
}

// Whether a member that a read leaves can be written again.
template <typename Print>
bool printable(Print print) {
    // The text itself is dropped; only success counts. Two kinds of failure mean "no": a thrown
    // std::string, and an Error such as the text helpers above raise. Both are needed because some
    // callers pass a bare conversion like FrequencyToString instead of a helper that goes through
    // printedName. Any other exception, for instance a failed allocation, passes through to the
    // caller.
    try {
        print();
        return true;
    } catch (const std::string&) {
        return false;
    } catch (const Error&) {
        return false;
    }
}

// A default period has the empty text; it is written so and read back as a default period.
Period periodFromText(const std::string& text, const std::string& key) {
    return text.empty() ? Period() : readPeriod(text, key);
}

// Gives one text per number, in order. An empty vector gives an entry without texts, which is not
// the same as no entry: a missing key keeps the reading leg's current numbers.
std::vector<std::string> numberTexts(const std::vector<double>& values) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (double value : values) texts.push_back(NumberToText(value));
    return texts;
}

// Each element is appended together with its index, and treeVector places the values by the
// position in the child's name. An empty vector becomes a node without children, which reads back
// as an empty vector.
ptree numberVectorNode(const std::vector<double>& values) {
    ptree node;
    for (std::size_t i = 0; i < values.size(); ++i) AppendElement(node, i, NumberToText(values[i]));
    return node;
}

// The position an element child names. Positions are bounded by the children present, so that no
// document makes the reader allocate more than it holds.
std::size_t elementPosition(const std::string& name, std::size_t count, const std::string& key) {
    // Accepts plain decimal digits only, so an empty name, "-1" and "1a" fail. At most 18 digits
    // are allowed because any such number fits an unsigned long long, so std::stoull below cannot
    // throw for range. The lambda takes unsigned char because std::isdigit is undefined for
    // negative character values.
    const bool digits = !name.empty() && name.size() <= 18 &&
                        std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (!digits) KEZ_FAIL("Child ", key, ".", name, ": the name is not an element position");
    const std::size_t position = static_cast<std::size_t>(std::stoull(name));
    // With three children the positions 0, 1 and 2 are valid and a child named "3" fails, however
    // large the number it names.
    if (position >= count)
        KEZ_FAIL("Child ", key, ".", name, ": the position lies beyond the ", count, " elements present");
    return position;
}

// Reads a list whose children may stand in any order, since the name and not the place in the
// document decides the index. When all names differ in value, the bound in elementPosition means
// that n children fill exactly the positions 0 to n - 1. Two children naming the same position
// leave the later value there.
template <typename T, typename Read>
std::vector<T> treeVector(const ptree& tree, const std::string& key, Read read) {
    const ptree& node = child(tree, key);
    std::vector<T> values;
    for (const auto& element : node) {
        const std::size_t position = elementPosition(element.first, node.size(), key);
        // Grows only as far as the highest position seen. Children named "2", "0", "1" resize the
        // vector to 3 at the first child, and the other two then fill slots that already exist.
        if (position >= values.size()) values.resize(position + 1);
        // The element is handed to the reader with its full place, for example "m_rates.2", so
        // that a failure can point to one element instead of the whole list.
        values[position] = read(element.second.data(), key + "." + element.first);
    }
    return values;
}

double treeElementNumber(const std::string& text, const std::string& where) {
    try {
        // A bad number is rethrown as the same exception type with the place added to the message,
        // so a handler for ptree_bad_data further up still catches it and can now tell which
        // element was meant.
        return ReadTreeNumber(text);
    } catch (const boost::property_tree::ptree_bad_data& e) {
        throw boost::property_tree::ptree_bad_data(std::string(e.what()) + " (" + where + ")", text);
    }
}

std::vector<double> treeNumbers(const ptree& tree, const std::string& key) {
    return treeVector<double>(tree, key, treeElementNumber);
}

// Goes through periodFromText, not readPeriod directly, because an empty element is a legitimate
// default period and has to keep its slot; the tenors are matched to the leg's periods by index.
std::vector<Period> treePeriods(const ptree& tree, const std::string& key) {
    return treeVector<Period>(tree, key, periodFromText);
}

// The numbers under a flat key, or `current` when the map has none.
std::vector<double> flatNumbersOr(const FlatMap& map, const std::string& key, const std::vector<double>& current) {
    // Only a missing entry falls back to the current numbers. An entry that is present replaces
    // them as a whole; the two lists are not merged element by element.
    const auto* texts = findEntry(map, key);
    return texts ? flatNumbers(*texts, key) : current;
}

// A schedule written under `key`. A schedule's own reader appends the dates it reads, so it reads
// into a fresh schedule: the entries under `key`, and the current schedule's for those absent.
Schedule flatScheduleOr(const FlatMap& map, WrittenObjectList& list, const std::string& key, const Schedule& current) {
    // Without this early return an absent schedule would be rebuilt from its own written form;
    // returning the current one keeps it as it is.
    if (!hasMemberEntries(map, key)) return current;
    // The colon ends the prefix, so the entries of a longer prefix that merely starts with the
    // same characters are not picked up: "fi_sl_s1:" does not match a key under "fi_sl_s10:". The
    // map is ordered by key, so all matching keys stand next to each other from lower_bound on and
    // the loop can stop at the first that differs.
    const std::string own = key + ":";
    FlatMap entries;
    for (auto it = map.lower_bound(own); it != map.end() && it->first.compare(0, own.size(), own) == 0; ++it)
        entries.insert(*it);
    // The entries read from the map have to be in place before this merge, since the current
    // schedule is only meant to fill the gaps they leave.
    mergeFlatMap(entries, current.toMap(list, key));
    Schedule schedule;
    schedule.fromMap(entries, list, key);
    return schedule;
}

// The reader gets a fresh schedule here too, because it appends to whatever dates the schedule
// already holds.
Schedule treeSchedule(const ptree& tree, WrittenObjectList& list, const std::string& key) {
    Schedule schedule;
    schedule.fromPtree(child(tree, key), list);
    return schedule;
}

// --- The common leg part ---------------------------------------------------------------------

struct LegValues {
    // Holds the members that SwapLeg itself reads, aside from the leg, until nothing more can
    // fail. The priceable-object members are not among them, as that base reads and sets its own.
    // A new persistent member of the common part needs a field here, a line in currentValues and
    // in setValues, and its reading and writing in both forms.
    Schedule calculationStartDates, calculationEndDates, paymentSchedule;
    Date settlementDate, maturityDate;
    DayCounter dayCounter;
    // Kept as integers, like the leg's members. The zeros are mere starting values: reading a map
    // replaces them with the leg's own, and reading a tree replaces them with the document's.
    std::int32_t payReceiveType = 0, paymentType = 0, frequency = 0;
    std::vector<double> faceValues, computedRates, multiCurveSpreadAdjFlows, calcPeriodYearFractions;
};

// The starting point for reading a flat map, where an absent key has to leave the member alone.
// The schedules and vectors are copied, so changing the staged values does not touch the leg.
LegValues currentValues(const SwapLeg& leg) {
    LegValues v;
    v.calculationStartDates = leg.m_calculationStartDates;
    v.calculationEndDates = leg.m_calculationEndDates;
    v.paymentSchedule = leg.m_paymentSchedule;
    v.settlementDate = leg.m_settlementDate;
    v.maturityDate = leg.m_maturityDate;
    v.dayCounter = leg.m_dayCounter;
    v.payReceiveType = leg.m_payReceiveType;
    v.paymentType = leg.m_paymentType;
    v.frequency = leg.m_frequency;
    v.faceValues = leg.m_faceValues;
    v.computedRates = leg.m_computedRates;
    v.multiCurveSpreadAdjFlows = leg.m_multiCurveSpreadAdjFlows;
    v.calcPeriodYearFractions = leg.m_calcPeriodYearFractions;
    return v;
}

// Runs as the last step of a read, after all parsing and checking, so it should stay free of
// conversions and lookups that might fail. The lists and schedules are moved out, which leaves v
// spent; callers pass it with std::move and do not use it again.
void setValues(SwapLeg& leg, LegValues&& v) {
    leg.m_calculationStartDates = std::move(v.calculationStartDates);
    leg.m_calculationEndDates = std::move(v.calculationEndDates);
    leg.m_paymentSchedule = std::move(v.paymentSchedule);
    leg.m_settlementDate = v.settlementDate;
    leg.m_maturityDate = v.maturityDate;
    leg.m_dayCounter = v.dayCounter;
    leg.m_payReceiveType = v.payReceiveType;
    leg.m_paymentType = v.paymentType;
    leg.m_frequency = v.frequency;
    leg.m_faceValues = std::move(v.faceValues);
    leg.m_computedRates = std::move(v.computedRates);
    leg.m_multiCurveSpreadAdjFlows = std::move(v.multiCurveSpreadAdjFlows);
    leg.m_calcPeriodYearFractions = std::move(v.calcPeriodYearFractions);
}

} // namespace

FlatMap SwapLeg::toMap(WrittenObjectList& list, std::string prefix) const {
    // fromMap passes the same "sl" to effectivePrefix. The two must agree, as must every suffix
    // below, or the reader would look under keys that were never written and silently keep the old
    // members.
    prefix = effectivePrefix(prefix, "sl");
    // Called for a fixed leg under "fi", this level works with "fi_sl": the priceable object goes
    // under "fi_sl_po", the first schedule under "fi_sl_s1", and the frequency becomes
    // "fi_sl:m_frequency". An underscore leads to a nested object and a colon to a member of this
    // level.
    FlatMap map = PriceableObject::toMap(list, prefix + "_po");
    mergeFlatMap(map, m_calculationStartDates.toMap(list, prefix + "_s1"));
    mergeFlatMap(map, m_calculationEndDates.toMap(list, prefix + "_s2"));
    mergeFlatMap(map, m_paymentSchedule.toMap(list, prefix + "_s3"));
    map[prefix + ":m_settlementDate"] = {m_settlementDate.ToString("-")};
    map[prefix + ":m_maturityDate"] = {m_maturityDate.ToString("-")};
    map[prefix + ":m_dayCounter"] = {m_dayCounter.ToString()};
    // Throws when the leg holds a number that no enumerator has, so a leg whose type was never set
    // cannot be written.
    map[prefix + ":m_payReceiveType"] = {payReceiveText(m_payReceiveType)};
    map[prefix + ":m_paymentType"] = {paymentTypeText(m_paymentType)};
    map[prefix + ":m_frequency"] = {FrequencyToString(static_cast<Frequency>(m_frequency))};
    map[prefix + ":m_faceValues"] = numberTexts(m_faceValues);
    map[prefix + ":m_computedRates"] = numberTexts(m_computedRates);
    map[prefix + ":m_multiCurveSpreadAdjFlows"] = numberTexts(m_multiCurveSpreadAdjFlows);
    map[prefix + ":m_calcPeriodYearFractions"] = numberTexts(m_calcPeriodYearFractions);
    return map;
}

void SwapLeg::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "sl");
    // The schedules below are read with the shared object list, so the scope opens before the
    // first of them. It is committed in the last line only; an exception on the way leaves it
    // uncommitted.
    LoadScope scope(&list);
    LegValues v = currentValues(*this);
    // For each member the staged value is both the fallback and the target, so a missing key
    // assigns the member to itself.
    v.calculationStartDates = flatScheduleOr(map, list, prefix + "_s1", v.calculationStartDates);
    v.calculationEndDates = flatScheduleOr(map, list, prefix + "_s2", v.calculationEndDates);
    v.paymentSchedule = flatScheduleOr(map, list, prefix + "_s3", v.paymentSchedule);
    readFlatDate(map, prefix + ":m_settlementDate", v.settlementDate);
    readFlatDate(map, prefix + ":m_maturityDate", v.maturityDate);
    std::string text;
    // The one text variable is reused for all named members. That works because it is looked at
    // only after readFlatText has reported an entry.
    if (readFlatText(map, prefix + ":m_dayCounter", text))
        v.dayCounter = readDayCounter(text, prefix + ":m_dayCounter");
    if (readFlatText(map, prefix + ":m_payReceiveType", text))
        v.payReceiveType = readPayReceive(text, prefix + ":m_payReceiveType");
    if (readFlatText(map, prefix + ":m_paymentType", text))
        v.paymentType = readPaymentType(text, prefix + ":m_paymentType");
    if (readFlatText(map, prefix + ":m_frequency", text)) v.frequency = readLegFrequency(text, prefix + ":m_frequency");
    v.faceValues = flatNumbersOr(map, prefix + ":m_faceValues", v.faceValues);
    v.computedRates = flatNumbersOr(map, prefix + ":m_computedRates", v.computedRates);
    v.multiCurveSpreadAdjFlows = flatNumbersOr(map, prefix + ":m_multiCurveSpreadAdjFlows", v.multiCurveSpreadAdjFlows);
    v.calcPeriodYearFractions = flatNumbersOr(map, prefix + ":m_calcPeriodYearFractions", v.calcPeriodYearFractions);
    // A leg that was never built holds no pay/receive type (nor, perhaps, payment type or
    // frequency): a map may leave those out only when the leg read into has them.
    requireValidMember(printable([&] { return payReceiveText(v.payReceiveType); }), prefix + ":m_payReceiveType");
    // A value taken from the map has already been parsed, so these checks matter for values that
    // were left over from the leg. They look at the staged copy and run ahead of the base's read,
    // while a failure can still leave the whole object unchanged.
    requireValidMember(printable([&] { return paymentTypeText(v.paymentType); }), prefix + ":m_paymentType");
    // The cast is needed because the leg keeps the frequency as an integer, which may hold a
    // number without a name.
    requireValidMember(printable([&] { return FrequencyToString(static_cast<Frequency>(v.frequency)); }),
                       prefix + ":m_frequency");
    // This call may still fail, which is why the leg's own members are set after it and not
    // before. Once it has returned, only plain assignments and the commit remain.
    PriceableObject::fromMap(map, list, prefix + "_po");
    setValues(*this, std::move(v));
    scope.commit();
}

// The base creates the node and this level appends to it. As a derived leg later adds its children
// to the same node, a child name may be used by one level only.
ptree SwapLeg::toPtree(WrittenObjectList& list) const {
    ptree tree = PriceableObject::toPtree(list);
    AppendTree(tree, "m_calculationStartDates", m_calculationStartDates.toPtree(list));
    AppendTree(tree, "m_calculationEndDates", m_calculationEndDates.toPtree(list));
    AppendTree(tree, "m_paymentSchedule", m_paymentSchedule.toPtree(list));
    putText(tree, "m_settlementDate", m_settlementDate.ToString("-"));
    putText(tree, "m_maturityDate", m_maturityDate.ToString("-"));
    putText(tree, "m_dayCounter", m_dayCounter.ToString());
    // The enumerated members are written by name, as in the flat map, so both forms share the same
    // readers and neither depends on the enumerators' numbers.
    putText(tree, "m_payReceiveType", payReceiveText(m_payReceiveType));
    putText(tree, "m_paymentType", paymentTypeText(m_paymentType));
    putText(tree, "m_frequency", FrequencyToString(static_cast<Frequency>(m_frequency)));
    AppendTree(tree, "m_faceValues", numberVectorNode(m_faceValues));
    AppendTree(tree, "m_computedRates", numberVectorNode(m_computedRates));
    AppendTree(tree, "m_multiCurveSpreadAdjFlows", numberVectorNode(m_multiCurveSpreadAdjFlows));
    AppendTree(tree, "m_calcPeriodYearFractions", numberVectorNode(m_calcPeriodYearFractions));
    return tree;
}

// Unlike fromMap, this starts from blank values instead of the leg's own: every child is required
// here, so nothing of the old state can be left over, and no check for unprintable leftovers is
// needed.
void SwapLeg::fromPtree(const ptree& tree, WrittenObjectList& list) {
    LoadScope scope(&list);
    LegValues v;
    v.calculationStartDates = treeSchedule(tree, list, "m_calculationStartDates");
    v.calculationEndDates = treeSchedule(tree, list, "m_calculationEndDates");
    v.paymentSchedule = treeSchedule(tree, list, "m_paymentSchedule");
    v.settlementDate = treeDate(tree, "m_settlementDate");
    v.maturityDate = treeDate(tree, "m_maturityDate");
    v.dayCounter = readDayCounter(treeText(tree, "m_dayCounter"), "m_dayCounter");
    v.payReceiveType = readPayReceive(treeText(tree, "m_payReceiveType"), "m_payReceiveType");
    v.paymentType = readPaymentType(treeText(tree, "m_paymentType"), "m_paymentType");
    v.frequency = readLegFrequency(treeText(tree, "m_frequency"), "m_frequency");
    v.faceValues = treeNumbers(tree, "m_faceValues");
    v.computedRates = treeNumbers(tree, "m_computedRates");
    v.multiCurveSpreadAdjFlows = treeNumbers(tree, "m_multiCurveSpreadAdjFlows");
    v.calcPeriodYearFractions = treeNumbers(tree, "m_calcPeriodYearFractions");
    // The base reads from the very same node, not from a child of it. It comes after all of this
    // level's parsing because it is the first call that changes the object.
    PriceableObject::fromPtree(tree, list);
    setValues(*this, std::move(v));
    scope.commit();
}

// --- FixedLeg --------------------------------------------------------------------------------

FlatMap FixedLeg::toMap(WrittenObjectList& list, std::string prefix) const {
    // The "fi" here and in fromMap must stay the same, as must the "_sl" that is added for the
    // base.
    prefix = effectivePrefix(prefix, "fi");
    FlatMap map = SwapLeg::toMap(list, prefix + "_sl");
    map[prefix + ":m_notionalExchange"] = {BooleanToFlatText(m_notionalExchange)};
    map[prefix + ":m_hasInitialExchange"] = {BooleanToFlatText(m_hasInitialExchange)};
    map[prefix + ":m_hasFinalExchange"] = {BooleanToFlatText(m_hasFinalExchange)};
    map[prefix + ":m_rates"] = numberTexts(m_rates);
    return map;
}

// Opens no LoadScope of its own: this level reads only flags and numbers and does not use the
// object list. The scope inside SwapLeg::fromMap covers everything that does.
void FixedLeg::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "fi");
    // The locals start with the leg's values, so a flag whose key is missing is simply written
    // back unchanged.
    bool notionalExchange = m_notionalExchange, initial = m_hasInitialExchange, finalExchange = m_hasFinalExchange;
    readFlatFlag(map, prefix + ":m_notionalExchange", notionalExchange);
    readFlatFlag(map, prefix + ":m_hasInitialExchange", initial);
    readFlatFlag(map, prefix + ":m_hasFinalExchange", finalExchange);
    std::vector<double> rates = flatNumbersOr(map, prefix + ":m_rates", m_rates);
    // Everything of this level has been parsed by now, so a bad rate stops the read before the
    // base is touched; if the base fails instead, the four assignments below do not run.
    SwapLeg::fromMap(map, list, prefix + "_sl");
    m_notionalExchange = notionalExchange;
    m_hasInitialExchange = initial;
    m_hasFinalExchange = finalExchange;
    m_rates = std::move(rates);
}

// The flags and rates follow the common part's children in the same node. The rates are written as
// stored, without comparing their number with that of the periods.
ptree FixedLeg::toPtree(WrittenObjectList& list) const {
    ptree tree = SwapLeg::toPtree(list);
    putFlag(tree, "m_notionalExchange", m_notionalExchange);
    putFlag(tree, "m_hasInitialExchange", m_hasInitialExchange);
    putFlag(tree, "m_hasFinalExchange", m_hasFinalExchange);
    AppendTree(tree, "m_rates", numberVectorNode(m_rates));
    return tree;
}

// The locals need no starting values from the leg, since each of the four children must be
// present. They are read ahead of the base for the same reason as in fromMap.
void FixedLeg::fromPtree(const ptree& tree, WrittenObjectList& list) {
    const bool notionalExchange = treeFlag(tree, "m_notionalExchange");
    const bool initial = treeFlag(tree, "m_hasInitialExchange");
    const bool finalExchange = treeFlag(tree, "m_hasFinalExchange");
    std::vector<double> rates = treeNumbers(tree, "m_rates");
    SwapLeg::fromPtree(tree, list);
    m_notionalExchange = notionalExchange;
    m_hasInitialExchange = initial;
    m_hasFinalExchange = finalExchange;
    m_rates = std::move(rates);
}

// --- FloatingLeg -----------------------------------------------------------------------------

namespace {

// The floating leg's counterpart of LegValues, limited to what this level reads; the common part
// is staged separately inside SwapLeg's own read. Both readers fill it from the leg first, so the
// initial values below do not reach a leg.
struct FloatValues {
    // A shared pointer, so staging it copies the reference and not the calendar. A leg whose read
    // brings no calendar goes on sharing the one it had.
    boost::shared_ptr<Calendar> fixingCalendar;
    Schedule fixingDates, rateEndDates;
    bool useFirstFixing = false, useSecondFixing = false, notionalExchange = false, rateFixings = false,
         useIndexEstimation = false, lastOpenday = false, hasInitialExchange = false, hasFinalExchange = false;
    double firstFixing = 0.0, secondFixing = 0.0, fixingSpread = 0.0, fixingWeight = 0.0;
    std::int32_t compoundingFrequency = 0, eomRule = 0;
    Date lastRateEndDate;
    CompoundingType compoundingMethod = COMP_IM_AT_IM;
    RateStub stubType = STUB_NONE;
    RateStubMethod stubMethod = STUBRATE_CLOSEST;
    std::vector<double> margins, leverages;
    // One tenor per floating period when the index is estimated; a default period is a valid
    // element, so the list's length and order have to survive both forms.
    std::vector<Period> tenorSchedule;
    std::map<Date, double> pastFixings;
    // Read by the leg's rate projection but outside the layout's members: written after them and
    // optional on reading, so that a restored leg projects the rates the saved one did.
    bool indexCompounded = true, useAverageRate = false;
    Frequency indexCompoundingFrequency = Continuous;
    DateAdjusterRule stubAdjusterRule = Following;
    std::map<Date, double> knownFixings;
};

// Overloads the function for SwapLeg. Inside FloatingLeg's methods *this is a FloatingLeg and
// picks this one; inside SwapLeg's methods it is a SwapLeg and picks the other, even when the
// object is in fact a floating leg. Each level therefore stages its own members only.
FloatValues currentValues(const FloatingLeg& leg) {
    FloatValues v;
    v.fixingCalendar = leg.m_fixingCalendar;
    v.fixingDates = leg.m_fixingDates;
    v.rateEndDates = leg.m_rateEndDates;
    v.useFirstFixing = leg.m_useFirstFixing;
    v.useSecondFixing = leg.m_useSecondFixing;
    v.notionalExchange = leg.m_notionalExchange;
    v.rateFixings = leg.m_rateFixings;
    v.useIndexEstimation = leg.m_useIndexEstimation;
    v.lastOpenday = leg.m_lastOpenday;
    v.hasInitialExchange = leg.m_hasInitialExchange;
    v.hasFinalExchange = leg.m_hasFinalExchange;
    v.firstFixing = leg.m_firstFixing;
    v.secondFixing = leg.m_secondFixing;
    v.fixingSpread = leg.m_fixingSpread;
    v.fixingWeight = leg.m_fixingWeight;
    v.compoundingFrequency = leg.m_compoundingFrequency;
    v.eomRule = leg.m_eomRule;
    v.lastRateEndDate = leg.m_lastRateEndDate;
    v.compoundingMethod = leg.m_compoundingMethod;
    v.stubType = leg.m_stubType;
    v.stubMethod = leg.m_stubMethod;
    v.margins = leg.m_margins;
    v.leverages = leg.m_leverages;
    v.tenorSchedule = leg.m_tenorSchedule;
    v.pastFixings = leg.m_pastFixings;
    v.indexCompounded = leg.m_indexCompounded;
    v.useAverageRate = leg.m_useAverageRate;
    v.indexCompoundingFrequency = leg.m_indexCompoundingFrequency;
    v.stubAdjusterRule = leg.m_stubAdjusterRule;
    v.knownFixings = leg.m_knownFixings;
    return v;
}

// Chosen by the type of the staged values as well as the leg. As with the common part, it must run
// after the base's read, and v is spent afterwards. A field that is staged but forgotten here
// would be read without effect.
void setValues(FloatingLeg& leg, FloatValues&& v) {
    leg.m_fixingCalendar = std::move(v.fixingCalendar);
    leg.m_fixingDates = std::move(v.fixingDates);
    leg.m_rateEndDates = std::move(v.rateEndDates);
    leg.m_useFirstFixing = v.useFirstFixing;
    leg.m_useSecondFixing = v.useSecondFixing;
    leg.m_notionalExchange = v.notionalExchange;
    leg.m_rateFixings = v.rateFixings;
    leg.m_useIndexEstimation = v.useIndexEstimation;
    leg.m_lastOpenday = v.lastOpenday;
    leg.m_hasInitialExchange = v.hasInitialExchange;
    leg.m_hasFinalExchange = v.hasFinalExchange;
    leg.m_firstFixing = v.firstFixing;
    leg.m_secondFixing = v.secondFixing;
    leg.m_fixingSpread = v.fixingSpread;
    leg.m_fixingWeight = v.fixingWeight;
    leg.m_compoundingFrequency = v.compoundingFrequency;
    leg.m_eomRule = v.eomRule;
    leg.m_lastRateEndDate = v.lastRateEndDate;
    leg.m_compoundingMethod = v.compoundingMethod;
    leg.m_stubType = v.stubType;
    leg.m_stubMethod = v.stubMethod;
    leg.m_margins = std::move(v.margins);
    leg.m_leverages = std::move(v.leverages);
    leg.m_tenorSchedule = std::move(v.tenorSchedule);
    leg.m_pastFixings = std::move(v.pastFixings);
    leg.m_indexCompounded = v.indexCompounded;
    leg.m_useAverageRate = v.useAverageRate;
    leg.m_indexCompoundingFrequency = v.indexCompoundingFrequency;
    leg.m_stubAdjusterRule = v.stubAdjusterRule;
    leg.m_knownFixings = std::move(v.knownFixings);
}

// The flags of a floating leg in the order of both forms.
struct FlagField {
    // The name is both the tree child's name and the part of the flat key after the colon, so
    // changing it breaks the reading of stored legs in both forms.
    const char* name;
    // Two pointers to members tie the staged flag to the leg's flag: the readers go through value,
    // the writers through member. Both must name the same flag in every row, which the compiler
    // cannot check.
    bool FloatValues::*value;
    bool FloatingLeg::*member;
};
// All four methods loop over this table, so a new row is written and read in both forms at once.
// The tree reader requires each row's child, however, so a flag that stored trees may lack cannot
// simply be added here; m_indexCompounded and m_useAverageRate are handled separately because they
// are optional there.
const FlagField kFlags[] = {
    {"m_useFirstFixing", &FloatValues::useFirstFixing, &FloatingLeg::m_useFirstFixing},
    {"m_useSecondFixing", &FloatValues::useSecondFixing, &FloatingLeg::m_useSecondFixing},
    {"m_notionalExchange", &FloatValues::notionalExchange, &FloatingLeg::m_notionalExchange},
    {"m_rateFixings", &FloatValues::rateFixings, &FloatingLeg::m_rateFixings},
    {"m_useIndexEstimation", &FloatValues::useIndexEstimation, &FloatingLeg::m_useIndexEstimation},
    {"m_lastOpenday", &FloatValues::lastOpenday, &FloatingLeg::m_lastOpenday},
    {"m_hasInitialExchange", &FloatValues::hasInitialExchange, &FloatingLeg::m_hasInitialExchange},
    {"m_hasFinalExchange", &FloatValues::hasFinalExchange, &FloatingLeg::m_hasFinalExchange}};

// A flat entry is a plain list of texts, so the pairs are laid out in turn: first date, first
// rate, second date, second rate. Two fixings give four texts, in ascending order of date as the
// map holds them.
std::vector<std::string> pastFixingTexts(const std::map<Date, double>& fixings) {
    std::vector<std::string> texts;
    texts.reserve(2 * fixings.size());
    for (const auto& [date, rate] : fixings) {
        texts.push_back(date.ToISOString());
        texts.push_back(NumberToText(rate));
    }
    return texts;
}

// The whole list is read before any fixing is kept; an empty list means no past fixings.
std::map<Date, double> flatPastFixings(const std::vector<std::string>& texts, const std::string& key) {
    // The loop below reads texts[i + 1] for every even i, which an odd count would push past the
    // end: with three texts, i = 2 would ask for index 3.
    if (texts.size() % 2 != 0) KEZ_FAIL("Entry ", key, ": a fixing date without its rate");
    std::map<Date, double> fixings;
    for (std::size_t i = 0; i < texts.size(); i += 2)
        fixings[flatDate(texts[i], key)] = flatNumber(texts[i + 1], key);
    return fixings;
}

// Here a fixing is one child, its name the date and its data the rate, so no pairing check is
// needed. Should a date occur twice, the later child replaces the earlier one, as a later pair
// does in the flat form.
std::map<Date, double> treePastFixings(const ptree& tree, const std::string& key) {
    std::map<Date, double> fixings;
    for (const auto& entry : child(tree, key))
        fixings[flatDate(entry.first, key)] = treeElementNumber(entry.second.data(), key + "." + entry.first);
    return fixings;
}

// Returns as many periods as there are texts. An empty text becomes a default period and is not
// dropped, since dropping it would shift all later tenors by one period.
std::vector<Period> flatPeriods(const std::vector<std::string>& texts, const std::string& key) {
    std::vector<Period> periods;
    periods.reserve(texts.size());
    for (const auto& text : texts) periods.push_back(periodFromText(text, key));
    return periods;
}

} // namespace

FlatMap FloatingLeg::toMap(WrittenObjectList& list, std::string prefix) const {
    // Must match the "vi" in fromMap. The common part then stands under "vi_sl" and this level's
    // own members under "vi:".
    prefix = effectivePrefix(prefix, "vi");
    FlatMap map = SwapLeg::toMap(list, prefix + "_sl");
    // Applies the row's member pointer to this leg, giving keys such as "vi:m_useFirstFixing". The
    // writing order does not matter in the flat map, which is sorted by key.
    for (const auto& flag : kFlags) map[prefix + ":" + flag.name] = {BooleanToFlatText(this->*flag.member)};
    map[prefix + ":m_firstFixing"] = {NumberToText(m_firstFixing)};
    map[prefix + ":m_secondFixing"] = {NumberToText(m_secondFixing)};
    map[prefix + ":m_compoundingFrequency"] = {IntegerToText(m_compoundingFrequency)};
    map[prefix + ":m_eomRule"] = {IntegerToText(m_eomRule)};
    map[prefix + ":m_fixingSpread"] = {NumberToText(m_fixingSpread)};
    map[prefix + ":m_fixingWeight"] = {NumberToText(m_fixingWeight)};
    map[prefix + ":m_lastRateEndDate"] = {m_lastRateEndDate.ToString("-")};
    map[prefix + ":m_compoundingMethod"] = {compoundingText(m_compoundingMethod)};
    map[prefix + ":m_stubType"] = {stubText(m_stubType)};
    map[prefix + ":m_stubMethod"] = {stubMethodText(m_stubMethod)};
    // The calendar goes through the member-object helper and not its own toMap, because the helper
    // works with the object list that decides between the full form and a reference. The schedules
    // belong to this leg alone and are written directly.
    mergeFlatMap(map, saveMemberObjectToMap(m_fixingCalendar, list, prefix + "_c1"));
    mergeFlatMap(map, m_fixingDates.toMap(list, prefix + "_s4"));
    mergeFlatMap(map, m_rateEndDates.toMap(list, prefix + "_s5"));
    map[prefix + ":m_margins"] = numberTexts(m_margins);
    map[prefix + ":m_leverages"] = numberTexts(m_leverages);
    map[prefix + ":m_tenorSchedule"] = periodsToStrings(m_tenorSchedule);
    map[prefix + ":m_pastFixings"] = pastFixingTexts(m_pastFixings);
    map[prefix + ":m_indexCompounded"] = {BooleanToFlatText(m_indexCompounded)};
    map[prefix + ":m_indexCompoundingFrequency"] = {FrequencyToString(m_indexCompoundingFrequency)};
    map[prefix + ":m_useAverageRate"] = {BooleanToFlatText(m_useAverageRate)};
    map[prefix + ":m_stubAdjusterRule"] = {DateAdjusterRuleToString(m_stubAdjusterRule)};
    // Known and past fixings have the same layout but separate keys, so each is restored into its
    // own map.
    map[prefix + ":m_knownFixings"] = pastFixingTexts(m_knownFixings);
    return map;
}

void FloatingLeg::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "vi");
    // This scope encloses the one that SwapLeg::fromMap opens. It is needed because the calendar
    // and the two schedules are read with the object list before the base's scope begins, and a
    // later failure has to cover them as well.
    LoadScope scope(&list);
    FloatValues v = currentValues(*this);
    // Writes into the staged flags through the row's value pointer; a flag without an entry keeps
    // what currentValues put there.
    for (const auto& flag : kFlags) readFlatFlag(map, prefix + ":" + flag.name, v.*flag.value);
    readFlatNumber(map, prefix + ":m_firstFixing", v.firstFixing);
    readFlatNumber(map, prefix + ":m_secondFixing", v.secondFixing);
    // A temporary shared by the two integer members. It is copied over only when its entry was
    // found, so the first member's number cannot slip into the second.
    int integer = 0;
    if (readFlatInteger(map, prefix + ":m_compoundingFrequency", integer)) v.compoundingFrequency = integer;
    if (readFlatInteger(map, prefix + ":m_eomRule", integer)) v.eomRule = integer;
    readFlatNumber(map, prefix + ":m_fixingSpread", v.fixingSpread);
    readFlatNumber(map, prefix + ":m_fixingWeight", v.fixingWeight);
    readFlatDate(map, prefix + ":m_lastRateEndDate", v.lastRateEndDate);
    std::string text;
    if (readFlatText(map, prefix + ":m_compoundingMethod", text))
        v.compoundingMethod = readCompounding(text, prefix + ":m_compoundingMethod");
    if (readFlatText(map, prefix + ":m_stubType", text)) v.stubType = readStub(text, prefix + ":m_stubType");
    if (readFlatText(map, prefix + ":m_stubMethod", text))
        v.stubMethod = readStubMethod(text, prefix + ":m_stubMethod");
    // Loads into the staged pointer, which holds the leg's current calendar at this point. The
    // leg's own pointer changes in setValues, together with the rest.
    loadMemberObjectFromMap(v.fixingCalendar, map, list, prefix + "_c1");
    v.fixingDates = flatScheduleOr(map, list, prefix + "_s4", v.fixingDates);
    v.rateEndDates = flatScheduleOr(map, list, prefix + "_s5", v.rateEndDates);
    v.margins = flatNumbersOr(map, prefix + ":m_margins", v.margins);
    v.leverages = flatNumbersOr(map, prefix + ":m_leverages", v.leverages);
    // Missing and empty differ here: without an entry the leg keeps its tenors, while an entry
    // without texts clears them. The two fixing maps further down behave the same way.
    if (const auto* texts = findEntry(map, prefix + ":m_tenorSchedule"))
        v.tenorSchedule = flatPeriods(*texts, prefix + ":m_tenorSchedule");
    if (const auto* texts = findEntry(map, prefix + ":m_pastFixings"))
        v.pastFixings = flatPastFixings(*texts, prefix + ":m_pastFixings");
    readFlatFlag(map, prefix + ":m_indexCompounded", v.indexCompounded);
    if (readFlatText(map, prefix + ":m_indexCompoundingFrequency", text))
        v.indexCompoundingFrequency = readLegFrequency(text, prefix + ":m_indexCompoundingFrequency");
    readFlatFlag(map, prefix + ":m_useAverageRate", v.useAverageRate);
    if (readFlatText(map, prefix + ":m_stubAdjusterRule", text))
        v.stubAdjusterRule = readRule(text, prefix + ":m_stubAdjusterRule");
    if (const auto* texts = findEntry(map, prefix + ":m_knownFixings"))
        v.knownFixings = flatPastFixings(*texts, prefix + ":m_knownFixings");
    // The same check as for the common part: a value that came from the leg and not from the map
    // may have no name, and it would make the next write fail. All five named members of this
    // level are tested before the base's read changes anything.
    requireValidMember(printable([&] { return compoundingText(v.compoundingMethod); }), prefix + ":m_compoundingMethod");
    requireValidMember(printable([&] { return stubText(v.stubType); }), prefix + ":m_stubType");
    requireValidMember(printable([&] { return stubMethodText(v.stubMethod); }), prefix + ":m_stubMethod");
    requireValidMember(printable([&] { return FrequencyToString(v.indexCompoundingFrequency); }),
                       prefix + ":m_indexCompoundingFrequency");
    requireValidMember(printable([&] { return DateAdjusterRuleToString(v.stubAdjusterRule); }),
                       prefix + ":m_stubAdjusterRule");
    // The common part has its own staging and checks. If they fail, the exception passes through
    // here before setValues, so neither level has changed and the outer scope stays uncommitted.
    SwapLeg::fromMap(map, list, prefix + "_sl");
    setValues(*this, std::move(v));
    scope.commit();
}

ptree FloatingLeg::toPtree(WrittenObjectList& list) const {
    ptree tree = SwapLeg::toPtree(list);
    // The calendar is written under this level's node with the object list at hand, so a calendar
    // already written for the swap or its curve can be referred to. The reader treats this child
    // as optional.
    addMemberObjectToPtree(tree, "m_fixingCalendar", m_fixingCalendar, list);
    AppendTree(tree, "m_fixingDates", m_fixingDates.toPtree(list));
    AppendTree(tree, "m_rateEndDates", m_rateEndDates.toPtree(list));
    // Appends the flags in the table's order, which fixes their order in the document; the reader
    // finds them by name.
    for (const auto& flag : kFlags) putFlag(tree, flag.name, this->*flag.member);
    PutNumber(tree, "m_firstFixing", m_firstFixing);
    PutNumber(tree, "m_secondFixing", m_secondFixing);
    PutNumber(tree, "m_fixingSpread", m_fixingSpread);
    PutNumber(tree, "m_fixingWeight", m_fixingWeight);
    putText(tree, "m_compoundingFrequency", IntegerToText(m_compoundingFrequency));
    putText(tree, "m_eomRule", IntegerToText(m_eomRule));
    putText(tree, "m_lastRateEndDate", m_lastRateEndDate.ToString("-"));
    putText(tree, "m_compoundingMethod", compoundingText(m_compoundingMethod));
    putText(tree, "m_stubType", stubText(m_stubType));
    putText(tree, "m_stubMethod", stubMethodText(m_stubMethod));
    AppendTree(tree, "m_margins", numberVectorNode(m_margins));
    AppendTree(tree, "m_leverages", numberVectorNode(m_leverages));
    // Every period gets its child, a default period's empty text included.
    AppendTree(tree, "m_tenorSchedule", textVectorNode(periodsToStrings(m_tenorSchedule)));
    // Each fixing becomes a child named by its date. Without fixings the node stays empty but is
    // still appended, which it must be, because the reader requires m_pastFixings.
    ptree fixings;
    for (const auto& [date, rate] : m_pastFixings) appendText(fixings, date.ToISOString(), NumberToText(rate));
    AppendTree(tree, "m_pastFixings", std::move(fixings));
    putFlag(tree, "m_indexCompounded", m_indexCompounded);
    putText(tree, "m_indexCompoundingFrequency", FrequencyToString(m_indexCompoundingFrequency));
    putFlag(tree, "m_useAverageRate", m_useAverageRate);
    putText(tree, "m_stubAdjusterRule", DateAdjusterRuleToString(m_stubAdjusterRule));
    // Built like the past fixings. The node is handed over with std::move, as it is not needed
    // again.
    ptree known;
    for (const auto& [date, rate] : m_knownFixings) appendText(known, date.ToISOString(), NumberToText(rate));
    AppendTree(tree, "m_knownFixings", std::move(known));
    return tree;
}

void FloatingLeg::fromPtree(const ptree& tree, WrittenObjectList& list) {
    LoadScope scope(&list);
    // Starts from the leg's values, unlike the common part's tree reader, because the calendar and
    // the five projection members may be absent and then have to stay as they are. The required
    // children overwrite everything else.
    FloatValues v = currentValues(*this);
    // The one optional child: a leg written without a fixing calendar keeps its own.
    if (const auto node = tree.get_child_optional(exact("m_fixingCalendar")))
        loadMemberObjectFromPtree(v.fixingCalendar, *node, list, "m_fixingCalendar");
    v.fixingDates = treeSchedule(tree, list, "m_fixingDates");
    v.rateEndDates = treeSchedule(tree, list, "m_rateEndDates");
    // Every flag in the table is required, so a tree that lacks one of them fails here, before the
    // leg has changed.
    for (const auto& flag : kFlags) v.*flag.value = treeFlag(tree, flag.name);
    v.firstFixing = treeNumber(tree, "m_firstFixing");
    v.secondFixing = treeNumber(tree, "m_secondFixing");
    v.fixingSpread = treeNumber(tree, "m_fixingSpread");
    v.fixingWeight = treeNumber(tree, "m_fixingWeight");
    v.compoundingFrequency = treeInteger(tree, "m_compoundingFrequency");
    v.eomRule = treeInteger(tree, "m_eomRule");
    v.lastRateEndDate = treeDate(tree, "m_lastRateEndDate");
    v.compoundingMethod = readCompounding(treeText(tree, "m_compoundingMethod"), "m_compoundingMethod");
    v.stubType = readStub(treeText(tree, "m_stubType"), "m_stubType");
    v.stubMethod = readStubMethod(treeText(tree, "m_stubMethod"), "m_stubMethod");
    v.margins = treeNumbers(tree, "m_margins");
    v.leverages = treeNumbers(tree, "m_leverages");
    v.tenorSchedule = treePeriods(tree, "m_tenorSchedule");
    // An empty node yields an empty map, so past fixings that the leg held before do not survive
    // the read.
    v.pastFixings = treePastFixings(tree, "m_pastFixings");
    // Documents written without the projection members keep the leg's own.
    const auto present = [&tree](const char* name) { return tree.get_child_optional(exact(name)).has_value(); };
    // Each of the five members is tested by itself, so a document may bring some and leave out
    // others. A child that is present must still be readable: a bad value fails the read and does
    // not fall back to the leg's own.
    if (present("m_indexCompounded")) v.indexCompounded = treeFlag(tree, "m_indexCompounded");
    if (present("m_indexCompoundingFrequency"))
        v.indexCompoundingFrequency =
            readLegFrequency(treeText(tree, "m_indexCompoundingFrequency"), "m_indexCompoundingFrequency");
    if (present("m_useAverageRate")) v.useAverageRate = treeFlag(tree, "m_useAverageRate");
    if (present("m_stubAdjusterRule"))
        v.stubAdjusterRule = readRule(treeText(tree, "m_stubAdjusterRule"), "m_stubAdjusterRule");
    // When the child is there, its fixings replace the leg's known fixings altogether; the two
    // maps are not merged.
    if (present("m_knownFixings")) v.knownFixings = treePastFixings(tree, "m_knownFixings");
    // Reads the common part from the same node. As in fromMap, it stands between the last parsing
    // of this level and setValues, so a failure on either level leaves the floating leg's members
    // alone.
    SwapLeg::fromPtree(tree, list);
    setValues(*this, std::move(v));
    scope.commit();
}

} // namespace kez
