// The two persistence forms of the two-leg swaps: the general-swap part and the vanilla, basis and
// cross-currency swaps, which share one scheme.
//
// A swap writes, in order: its general-swap part (the priceable-object part and the six curve
// keys with the value-at-reference-date flag), its calibration-instrument part, its legs, its
// calendars and its own members.
//   flat key map  parts under "<P>_gs" and "<P>_ci", legs and calendars under sub-prefixes of
//                 their own ("<P>_fi", "<P>_vi", "<P>_vb", "<P>_vt"; "<P>_c2" ... "<P>_c8"), own
//                 members "<P>:m_<field>"
//   tree          one node: the general-swap part, then the calibration-instrument part (so the
//                 priceable-object children stand twice, a reader takes the first), one child
//                 per leg holding the leg's own tree, one member node per calendar, the members
// A calendar that the object store holds is written in full once per save and by reference after
// that, so a calendar shared by a curve, its swaps and their legs comes back as one object.
//
// Reading changes nothing unless the whole swap was read: legs are read into copies and calendars
// into fresh objects that replace the held ones only at the end; the base parts, which their own
// readers set, are put back when a later step fails; and every object the read registered in the
// store is taken out again. Only an absent calendar child (or, in the tree, an absent payment lag,
// which reads as 0) is tolerated; everything else that is missing or does not read raises an error
// naming its key. Flat integers are read whole, never by their leading digits.

#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/CalibrationSetCollections.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/persistence/Persistence.hpp"
#include "kez/swaps/BasisSwap.hpp"
#include "kez/swaps/CrossCurrencySwap.hpp"
#include "kez/swaps/GeneralSwap.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/time/DateAdjusterRule.hpp"

KEZ_REGISTER_PERSISTENT_CLASS("kez::GeneralSwap", kez::GeneralSwap)
KEZ_REGISTER_PERSISTENT_CLASS("kez::VanillaSwap", kez::VanillaSwap)
KEZ_REGISTER_PERSISTENT_CLASS("kez::BasisSwap", kez::BasisSwap)
KEZ_REGISTER_PERSISTENT_CLASS("kez::CrossCurrencySwap", kez::CrossCurrencySwap)

namespace kez {

using boost::property_tree::ptree;
using namespace persistence_reading;

namespace {

// --- General-swap part -------------------------------------------------------------------------

struct GeneralValues {
    std::string keys[6];
    bool valueAtRefDate = false;
};

const char* const kCurveKeys[6] = {"m_discBaseCurveKey", "m_discTermCurveKey", "m_estBaseCurveKey",
                                   "m_estTermCurveKey",  "m_fxBaseCurveKey",   "m_fxTermCurveKey"};

std::string GeneralSwap::*const kCurveKeyMembers[6] = {
    &GeneralSwap::m_discBaseCurveKey, &GeneralSwap::m_discTermCurveKey, &GeneralSwap::m_estBaseCurveKey,
    &GeneralSwap::m_estTermCurveKey,  &GeneralSwap::m_fxBaseCurveKey,   &GeneralSwap::m_fxTermCurveKey};

GeneralValues swapCurrentValues(const GeneralSwap& swap) {
    GeneralValues v;
    for (int i = 0; i < 6; ++i) v.keys[i] = swap.*kCurveKeyMembers[i];
    v.valueAtRefDate = swap.m_bValueAtRefDate;
    return v;
}

void setSwapValues(GeneralSwap& swap, GeneralValues&& v) {
    for (int i = 0; i < 6; ++i) swap.*kCurveKeyMembers[i] = std::move(v.keys[i]);
    swap.m_bValueAtRefDate = v.valueAtRefDate;
}

// --- The swap scheme ---------------------------------------------------------------------------

using ScalarMember = std::variant<Date*, bool*, int*, Frequency*, DateAdjusterRule*>;

struct Scalar {
    const char* name;
    ScalarMember member;
    // In the tree an absent payment lag reads as 0.
    bool absentIsZero = false;
};

struct Leg {
    const char* key;
    const char* suffix;
    FixedLegPtr* fixed;       // exactly one of the two is set
    FloatingLegPtr* floating;
};

struct CalendarSlot {
    const char* key;
    const char* suffix;
    boost::shared_ptr<Calendar>* member;
};

struct Scheme {
    std::vector<Leg> legs;
    std::vector<CalendarSlot> calendars;
    std::vector<Scalar> scalars;
};

// The writers take the swap as read-only; the scheme only names its members.
template <typename Swap>
Swap& mutableSwap(const Swap& swap) {
    return const_cast<Swap&>(swap);
}

Scheme schemeOf(VanillaSwap& s) {
    return {{{"m_fixedLeg", "_fi", &s.m_fixedLeg, nullptr}, {"m_floatingLeg", "_vi", nullptr, &s.m_floatingLeg}},
            {{"m_paymentCalendar", "_c2", &s.m_paymentCalendar}, {"m_floatingCalendar", "_c3", &s.m_floatingCalendar}},
            {{"m_SettlementDate", &s.m_SettlementDate},
             {"m_UnadjustedEndDate", &s.m_UnadjustedEndDate},
             {"m_IndexEstimation", &s.m_IndexEstimation},
             {"m_FixedLastOpenday", &s.m_FixedLastOpenday},
             {"m_FloatLastOpenday", &s.m_FloatLastOpenday},
             {"m_eomRule", &s.m_eomRule},
             {"m_SwapStartLag", &s.m_SwapStartLag},
             {"m_fixedPaymentLag", &s.m_fixedPaymentLag, true},
             {"m_floatPaymentLag", &s.m_floatPaymentLag, true},
             {"m_FixedFrequency", &s.m_FixedFrequency},
             {"m_FloatingFrequency", &s.m_FloatingFrequency},
             {"m_FixedAdjusterRule", &s.m_FixedAdjusterRule},
             {"m_FloatAdjusterRule", &s.m_FloatAdjusterRule}}};
}

Scheme schemeOf(BasisSwap& s) {
    return {{{"m_baseLeg", "_vb", nullptr, &s.m_baseLeg}, {"m_termLeg", "_vt", nullptr, &s.m_termLeg}},
            {{"m_paymentCalendar", "_c2", &s.m_paymentCalendar}, {"m_floatingCalendar", "_c3", &s.m_floatingCalendar}},
            {{"m_settlementDate", &s.m_settlementDate},
             {"m_baseLastOpenday", &s.m_baseLastOpenday},
             {"m_termLastOpenday", &s.m_termLastOpenday},
             {"m_eomRule", &s.m_eomRule}}};
}

Scheme schemeOf(CrossCurrencySwap& s) {
    return {{{"m_baseLeg", "_vb", nullptr, &s.m_baseLeg}, {"m_termLeg", "_vt", nullptr, &s.m_termLeg}},
            {{"m_basepaymentCalendar", "_c2", &s.m_basepaymentCalendar},
             {"m_basefloatingCalendar", "_c3", &s.m_basefloatingCalendar},
             {"m_termpaymentCalendar", "_c4", &s.m_termpaymentCalendar},
             {"m_termfloatingCalendar", "_c5", &s.m_termfloatingCalendar},
             {"m_resettable_calendarBackward", "_c6", &s.m_resettable_calendarBackward},
             {"m_resettable_calendarBaseForward", "_c7", &s.m_resettable_calendarBaseForward},
             {"m_resettable_calendarExternalForward", "_c8", &s.m_resettable_calendarExternalForward}},
            {{"m_settlementDate", &s.m_settlementDate},
             {"m_baseLastOpenday", &s.m_baseLastOpenday},
             {"m_termLastOpenday", &s.m_termLastOpenday},
             {"m_baseLegEomRule", &s.m_baseLegEomRule},
             {"m_termLegEomRule", &s.m_termLegEomRule},
             {"m_resettable", &s.m_resettable},
             {"m_resettable_daysBackward", &s.m_resettable_daysBackward},
             {"m_resettable_daysBaseCcyForward", &s.m_resettable_daysBaseCcyForward},
             {"m_baseFrequency", &s.m_baseFrequency},
             {"m_termFrequency", &s.m_termFrequency}}};
}

// The text of a scalar; flags differ between the forms.
std::string scalarText(const ScalarMember& member, bool tree) {
    struct Visit {
        bool tree;
        std::string operator()(Date* d) const { return d->ToString("-"); }
        std::string operator()(bool* b) const { return tree ? (*b ? "true" : "false") : BooleanToFlatText(*b); }
        std::string operator()(int* i) const { return IntegerToText(*i); }
        std::string operator()(Frequency* f) const { return FrequencyToString(*f); }
        std::string operator()(DateAdjusterRule* r) const { return DateAdjusterRuleToString(*r); }
    };
    return std::visit(Visit{tree}, member);
}

// A scalar's value, read aside and set only when the whole swap was read.
using ScalarValue = std::variant<Date, bool, int, Frequency, DateAdjusterRule>;

bool writable(const ScalarValue& value) {
    try {
        if (const auto* frequency = std::get_if<Frequency>(&value)) FrequencyToString(*frequency);
        if (const auto* rule = std::get_if<DateAdjusterRule>(&value)) DateAdjusterRuleToString(*rule);
        return true;
    } catch (const Error&) {
        return false;
    }
}

ScalarValue parseScalar(const ScalarMember& member, const std::string& text, const std::string& key, bool tree) {
    struct Visit {
        const std::string& text;
        const std::string& key;
        bool tree;
        ScalarValue operator()(Date*) const { return flatDate(text, key); }
        ScalarValue operator()(bool*) const {
            if (!tree) return text == "Y";
            return readNamed(text, key, [](const std::string& t) { return ReadTreeBoolean(t); });
        }
        ScalarValue operator()(int*) const {
            if (!tree) return static_cast<int>(flatInteger(text, key));
            return readNamed(text, key, [](const std::string& t) { return static_cast<int>(ReadTreeInteger(t)); });
        }
        ScalarValue operator()(Frequency*) const {
            return readNamed(text, key, [](const std::string& t) { return stringToFrequency(t); });
        }
        ScalarValue operator()(DateAdjusterRule*) const {
            return readNamed(text, key, [](const std::string& t) { return Calendar::stringToDateAdjusterRule(t); });
        }
    };
    return std::visit(Visit{text, key, tree}, member);
}

void setScalar(const ScalarMember& member, const ScalarValue& value) {
    std::visit(
        [&value](auto* target) {
            using T = std::remove_pointer_t<decltype(target)>;
            *target = std::get<T>(value);
        },
        member);
}

// A copy of a leg of the leg's own class, which a read fills in place of the held leg.
template <typename LegType>
boost::shared_ptr<LegType> copyOfLeg(const boost::shared_ptr<LegType>& leg, const std::string& key) {
    if (!leg) KEZ_FAIL("Swap leg ", key, " is empty: a swap is read into one that holds both legs");
    const ObjectInterface& held = *leg;
    if (held.GetTypeInfo() == typeid(LegType)) return boost::make_shared<LegType>(*leg);
    boost::shared_ptr<LegType> copy = boost::dynamic_pointer_cast<LegType>(createPersistentObject(held.GetTypeInfo()));
    if (!copy) KEZ_FAIL("Swap leg ", key, ": ", classNameText(held), " can not be copied");
    assignPersistentObject(*copy, held);
    return copy;
}

// The legs read aside.
struct ReadLegs {
    std::vector<FixedLegPtr> fixed;
    std::vector<FloatingLegPtr> floating;
};

// The state a failed read puts back: the parts whose own readers set the swap as they go.
class PartsGuard {
public:
    explicit PartsGuard(CalibrationInstrument& swap)
        : m_swap(swap), m_currency(swap.m_currency), m_flows(swap.m_additionalFlows),
          m_referenceData(swap.m_referenceData), m_valuationData(swap.m_valuationData), m_tenor(swap.m_tenor),
          m_label(swap.m_label), m_risktype(swap.m_risktype),
          m_general(swapCurrentValues(dynamic_cast<const GeneralSwap&>(swap))) {}
    PartsGuard(const PartsGuard&) = delete;
    PartsGuard& operator=(const PartsGuard&) = delete;
    ~PartsGuard() {
        if (m_committed) return;
        m_swap.m_currency = std::move(m_currency);
        m_swap.m_additionalFlows = std::move(m_flows);
        m_swap.m_referenceData = std::move(m_referenceData);
        m_swap.m_valuationData = std::move(m_valuationData);
        m_swap.m_tenor = m_tenor;
        m_swap.m_label = m_label;
        m_swap.m_risktype = m_risktype;
        setSwapValues(dynamic_cast<GeneralSwap&>(m_swap), std::move(m_general));
    }
    void commit() noexcept { m_committed = true; }

private:
    CalibrationInstrument& m_swap;
    std::string m_currency;
    decltype(PriceableObject::m_additionalFlows) m_flows;
    decltype(PriceableObject::m_referenceData) m_referenceData;
    decltype(PriceableObject::m_valuationData) m_valuationData;
    Period m_tenor;
    std::string m_label, m_risktype;
    GeneralValues m_general;
    bool m_committed = false;
};

struct ReadState {
    ReadLegs legs;
    std::vector<boost::shared_ptr<Calendar>> calendars;
    std::vector<ScalarValue> scalars;
};

void applyRead(const Scheme& scheme, ReadState&& read) {
    std::size_t fixed = 0, floating = 0;
    for (const Leg& leg : scheme.legs) {
        if (leg.fixed)
            *leg.fixed = std::move(read.legs.fixed[fixed++]);
        else
            *leg.floating = std::move(read.legs.floating[floating++]);
    }
    for (std::size_t i = 0; i < scheme.calendars.size(); ++i) *scheme.calendars[i].member = std::move(read.calendars[i]);
    for (std::size_t i = 0; i < scheme.scalars.size(); ++i) setScalar(scheme.scalars[i].member, read.scalars[i]);
}

// --- Flat key map ------------------------------------------------------------------------------

FlatMap schemeToMap(const CalibrationInstrument& swap, const Scheme& scheme, WrittenObjectList& list,
                    const std::string& prefix) {
    FlatMap map = dynamic_cast<const GeneralSwap&>(swap).GeneralSwap::toMap(list, prefix + "_gs");
    mergeFlatMap(map, swap.saveBaseToMap(list, prefix + "_ci"));
    // The writer is the one of the leg member's class.
    for (const Leg& leg : scheme.legs) {
        if (leg.fixed && *leg.fixed)
            mergeFlatMap(map, (*leg.fixed)->FixedLeg::toMap(list, prefix + leg.suffix));
        else if (leg.floating && *leg.floating)
            mergeFlatMap(map, (*leg.floating)->FloatingLeg::toMap(list, prefix + leg.suffix));
    }
    for (const CalendarSlot& calendar : scheme.calendars)
        mergeFlatMap(map, saveMemberObjectToMap(*calendar.member, list, prefix + calendar.suffix));
    for (const Scalar& scalar : scheme.scalars) map[prefix + ":" + scalar.name] = {scalarText(scalar.member, false)};
    return map;
}

// Reads everything but the two base parts aside.
ReadState schemeFromMap(const Scheme& scheme, const FlatMap& map, WrittenObjectList& list, const std::string& prefix) {
    ReadState read;
    for (const Leg& leg : scheme.legs) {
        const std::string key = prefix + leg.suffix;
        if (leg.fixed) {
            FixedLegPtr copy = copyOfLeg(*leg.fixed, key);
            copy->FixedLeg::fromMap(map, list, key);
            read.legs.fixed.push_back(std::move(copy));
        } else {
            FloatingLegPtr copy = copyOfLeg(*leg.floating, key);
            copy->FloatingLeg::fromMap(map, list, key);
            read.legs.floating.push_back(std::move(copy));
        }
    }
    for (const CalendarSlot& calendar : scheme.calendars) {
        boost::shared_ptr<Calendar> held = *calendar.member;
        loadMemberObjectFromMap(held, map, list, prefix + calendar.suffix);
        read.calendars.push_back(std::move(held));
    }
    for (const Scalar& scalar : scheme.scalars) {
        const std::string key = prefix + ":" + scalar.name;
        const auto* texts = findEntry(map, key);
        // An absent key keeps the member's value, which the read then sets again; a swap never
        // built may hold a frequency or roll rule that it could not write, which the map must give.
        read.scalars.push_back(texts ? parseScalar(scalar.member, firstText(*texts, key), key, false)
                                     : std::visit([](auto* m) { return ScalarValue(*m); }, scalar.member));
        if (!texts) requireValidMember(writable(read.scalars.back()), key);
    }
    return read;
}

// --- Property tree -----------------------------------------------------------------------------

ptree schemeToPtree(const CalibrationInstrument& swap, const Scheme& scheme, WrittenObjectList& list) {
    ptree tree = dynamic_cast<const GeneralSwap&>(swap).GeneralSwap::toPtree(list);
    ptree base = swap.saveBaseToPtree(list);
    for (auto& child : base) AppendTree(tree, child.first, std::move(child.second));
    for (const Leg& leg : scheme.legs) {
        const SwapLeg* held = leg.fixed ? static_cast<const SwapLeg*>(leg.fixed->get())
                                        : static_cast<const SwapLeg*>(leg.floating->get());
        if (!held) KEZ_FAIL("Swap leg ", leg.key, " is empty and can not be written");
        AppendTree(tree, leg.key, held->toPtree(list));
    }
    for (const CalendarSlot& calendar : scheme.calendars)
        addMemberObjectToPtree(tree, calendar.key, *calendar.member, list);
    for (const Scalar& scalar : scheme.scalars) putText(tree, scalar.name, scalarText(scalar.member, true));
    return tree;
}

ReadState schemeFromPtree(const Scheme& scheme, const ptree& tree, WrittenObjectList& list) {
    ReadState read;
    for (const Leg& leg : scheme.legs) {
        const ptree& node = child(tree, leg.key);
        if (leg.fixed) {
            FixedLegPtr copy = copyOfLeg(*leg.fixed, leg.key);
            static_cast<ObjectInterface&>(*copy).fromPtree(node, list);
            read.legs.fixed.push_back(std::move(copy));
        } else {
            FloatingLegPtr copy = copyOfLeg(*leg.floating, leg.key);
            static_cast<ObjectInterface&>(*copy).fromPtree(node, list);
            read.legs.floating.push_back(std::move(copy));
        }
    }
    // A calendar that the tree does not hold keeps the swap's own.
    for (const CalendarSlot& calendar : scheme.calendars) {
        boost::shared_ptr<Calendar> held = *calendar.member;
        readMemberObjectFromPtree(held, tree, calendar.key, list, false);
        read.calendars.push_back(std::move(held));
    }
    for (const Scalar& scalar : scheme.scalars) {
        if (scalar.absentIsZero && !tree.get_child_optional(exact(scalar.name))) {
            read.scalars.push_back(0);
            continue;
        }
        read.scalars.push_back(parseScalar(scalar.member, treeText(tree, scalar.name), scalar.name, true));
    }
    return read;
}

// --- One whole swap ----------------------------------------------------------------------------

template <typename Swap>
FlatMap swapToMap(const Swap& swap, WrittenObjectList& list, const std::string& prefix, const char* defaultPrefix) {
    return schemeToMap(swap, schemeOf(mutableSwap(swap)), list, effectivePrefix(prefix, defaultPrefix));
}

// `extra` reads further members aside and returns the step that sets them.
template <typename Swap, typename Extra>
void swapFromMap(Swap& swap, const FlatMap& map, WrittenObjectList& list, std::string prefix,
                 const char* defaultPrefix, Extra extra) {
    prefix = effectivePrefix(prefix, defaultPrefix);
    LoadScope scope(&list);
    PartsGuard guard(swap);
    static_cast<GeneralSwap&>(swap).GeneralSwap::fromMap(map, list, prefix + "_gs");
    swap.loadBaseFromMap(map, list, prefix + "_ci");
    const Scheme scheme = schemeOf(swap);
    ReadState read = schemeFromMap(scheme, map, list, prefix);
    auto setExtra = extra(prefix);
    applyRead(scheme, std::move(read));
    setExtra();
    guard.commit();
    scope.commit();
}

template <typename Swap>
ptree swapToPtree(const Swap& swap, WrittenObjectList& list) {
    return schemeToPtree(swap, schemeOf(mutableSwap(swap)), list);
}

template <typename Swap, typename Extra>
void swapFromPtree(Swap& swap, const ptree& tree, WrittenObjectList& list, Extra extra) {
    LoadScope scope(&list);
    PartsGuard guard(swap);
    static_cast<GeneralSwap&>(swap).GeneralSwap::fromPtree(tree, list);
    swap.loadBaseFromPtree(tree, list);
    const Scheme scheme = schemeOf(swap);
    ReadState read = schemeFromPtree(scheme, tree, list);
    auto setExtra = extra();
    applyRead(scheme, std::move(read));
    setExtra();
    guard.commit();
    scope.commit();
}

auto nothingMore() {
    return [] {};
}

// --- The swaps' collections in a calibration set ---------------------------------------------

template <typename Swap>
CalibrationSet::CollectionPersistence<Swap> collectionPersistence() {
    CalibrationSet::CollectionPersistence<Swap> io;
    io.toMap = &calibration_set_collections::writeCollection<Swap>;
    io.fromMap = &calibration_set_collections::readCollection<Swap>;
    io.toPtree = &calibration_set_collections::writeCollectionTree<Swap>;
    io.fromPtree = &calibration_set_collections::readCollectionTree<Swap>;
    return io;
}

const bool kCollectionsRegistered = [] {
    CalibrationSet::RegisterCollectionPersistence(collectionPersistence<VanillaSwap>());
    CalibrationSet::RegisterCollectionPersistence(collectionPersistence<BasisSwap>());
    CalibrationSet::RegisterCollectionPersistence(collectionPersistence<CrossCurrencySwap>());
    return true;
}();

} // namespace

// --- GeneralSwap -------------------------------------------------------------------------------

FlatMap GeneralSwap::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "gs");
    FlatMap map = PriceableObject::toMap(list, prefix + "_po");
    for (int i = 0; i < 6; ++i) map[prefix + ":" + kCurveKeys[i]] = {this->*kCurveKeyMembers[i]};
    map[prefix + ":m_bValueAtRefDate"] = {BooleanToFlatText(m_bValueAtRefDate)};
    return map;
}

void GeneralSwap::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    prefix = effectivePrefix(prefix, "gs");
    GeneralValues v = swapCurrentValues(*this);
    for (int i = 0; i < 6; ++i) readFlatText(map, prefix + ":" + kCurveKeys[i], v.keys[i]);
    readFlatFlag(map, prefix + ":m_bValueAtRefDate", v.valueAtRefDate);
    PriceableObject::fromMap(map, list, prefix + "_po");
    setSwapValues(*this, std::move(v));
}

ptree GeneralSwap::toPtree(WrittenObjectList& list) const {
    ptree tree = PriceableObject::toPtree(list);
    for (int i = 0; i < 6; ++i) putText(tree, kCurveKeys[i], this->*kCurveKeyMembers[i]);
    putFlag(tree, "m_bValueAtRefDate", m_bValueAtRefDate);
    return tree;
}

void GeneralSwap::fromPtree(const ptree& tree, WrittenObjectList& list) {
    GeneralValues v;
    for (int i = 0; i < 6; ++i) v.keys[i] = treeText(tree, kCurveKeys[i]);
    v.valueAtRefDate = treeFlag(tree, "m_bValueAtRefDate");
    PriceableObject::fromPtree(tree, list);
    setSwapValues(*this, std::move(v));
}

// --- VanillaSwap -------------------------------------------------------------------------------

FlatMap VanillaSwap::toMap(WrittenObjectList& list, std::string prefix) const {
    return swapToMap(*this, list, prefix, "vs");
}

namespace {

// The legs read are the swap now: it prices them rather than legs rebuilt from the terms it was
// built from, and answers its quote and notional from its fixed leg (the forms do not carry those
// terms; a quote moves every fixed rate alike, so the first is the quote).
void takeTermsFromLegs(VanillaSwap& swap) {
    swap.m_rebuildLegsOnCurves = false;
    if (!swap.m_fixedLeg->m_rates.empty()) swap.m_fixedRate = swap.m_fixedLeg->m_rates.front();
    if (!swap.m_fixedLeg->m_faceValues.empty()) swap.m_notional = std::fabs(swap.m_fixedLeg->m_faceValues.front());
    swap.ResetCaches();
}

} // namespace

void VanillaSwap::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    swapFromMap(*this, map, list, std::move(prefix), "vs", [](const std::string&) { return nothingMore(); });
    takeTermsFromLegs(*this);
    dropFixedRateCaches();
}

ptree VanillaSwap::toPtree(WrittenObjectList& list) const { return swapToPtree(*this, list); }

void VanillaSwap::fromPtree(const ptree& tree, WrittenObjectList& list) {
    swapFromPtree(*this, tree, list, [] { return nothingMore(); });
    takeTermsFromLegs(*this);
    dropFixedRateCaches();
}

// --- BasisSwap ---------------------------------------------------------------------------------

FlatMap BasisSwap::toMap(WrittenObjectList& list, std::string prefix) const {
    return swapToMap(*this, list, prefix, "bs");
}

void BasisSwap::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    swapFromMap(*this, map, list, std::move(prefix), "bs", [](const std::string&) { return nothingMore(); });
}

ptree BasisSwap::toPtree(WrittenObjectList& list) const { return swapToPtree(*this, list); }

void BasisSwap::fromPtree(const ptree& tree, WrittenObjectList& list) {
    swapFromPtree(*this, tree, list, [] { return nothingMore(); });
}

// --- CrossCurrencySwap -------------------------------------------------------------------------
//
// A resettable swap resets its notionals on its reset schedule, so the schedule is written too,
// after the members: "<P>_s6" in the flat key map, "m_resetSchedule" in the tree. Documents
// without it keep the swap's schedule.

FlatMap CrossCurrencySwap::toMap(WrittenObjectList& list, std::string prefix) const {
    prefix = effectivePrefix(prefix, "xs");
    FlatMap map = swapToMap(*this, list, prefix, "xs");
    mergeFlatMap(map, m_resetSchedule.toMap(list, prefix + "_s6"));
    return map;
}

void CrossCurrencySwap::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    swapFromMap(*this, map, list, std::move(prefix), "xs", [&](const std::string& p) {
        Schedule schedule = m_resetSchedule;
        if (hasMemberEntries(map, p + "_s6")) {
            schedule = Schedule();
            schedule.fromMap(map, list, p + "_s6");
        }
        return [this, schedule = std::move(schedule)]() mutable { m_resetSchedule = std::move(schedule); };
    });
}

ptree CrossCurrencySwap::toPtree(WrittenObjectList& list) const {
    ptree tree = swapToPtree(*this, list);
    AppendTree(tree, "m_resetSchedule", m_resetSchedule.toPtree(list));
    return tree;
}

void CrossCurrencySwap::fromPtree(const ptree& tree, WrittenObjectList& list) {
    swapFromPtree(*this, tree, list, [&] {
        Schedule schedule = m_resetSchedule;
        if (const auto node = tree.get_child_optional(exact("m_resetSchedule"))) {
            schedule = Schedule();
            schedule.fromPtree(*node, list);
        }
        return [this, schedule = std::move(schedule)]() mutable { m_resetSchedule = std::move(schedule); };
    });
}

} // namespace kez
