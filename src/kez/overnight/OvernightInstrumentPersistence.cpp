// The flat key map forms of the overnight index swap and the interbank future.
//
// Each writes its values under "<prefix>:<member>" and its parts under the prefix followed by a
// suffix: "_gs" the two-leg swap keys, "_ci" the calibration-instrument base, "_ca" the
// calendar, "_s1" and "_s2" the schedules. Readers leave a member whose key is absent as it was.

#include <boost/property_tree/ptree.hpp>

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/core/Enumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/overnight/IBFuture.hpp"
#include "kez/overnight/OvernightIndexSwap.hpp"
#include "kez/persistence/Persistence.hpp"

// The registrations stand outside namespace kez, hence the qualified class names. The quoted names
// equal the long form returned by className without its leading "class ".
KEZ_REGISTER_PERSISTENT_CLASS("kez::OvernightIndexSwap", kez::OvernightIndexSwap)
KEZ_REGISTER_PERSISTENT_CLASS("kez::IBFuture", kez::IBFuture)

namespace kez {

using namespace persistence_reading;

namespace {

using boost::property_tree::ptree;

// Fixings come by the hundred: the plain forms ("2024-12-31", "0.050000000000000003") are read
// directly; anything else goes through the general readers, which know every form and name the
// key on failure.
double fastNumber(const std::string& text, const std::string& key) {
    // std::from_chars does not depend on the locale and stops at the first character it cannot
    // use, so ptr must reach the end: "0.05" is taken here, while "0.05x" goes to flatNumber. It
    // also accepts "inf" and "nan", which the isfinite test passes on to the general reader.
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc() && ptr == end && std::isfinite(value) && !text.empty() && text[0] != '+') return value;
    return flatNumber(text, key);
}

Date fastDate(const std::string& text, const std::string& key) {
    // Reads a fixed-width run of digits into out and refuses signs and blanks, which a general
    // integer parser might accept. It indexes the text without a bounds check, so the length must
    // be tested first.
    const auto digits = [&](std::size_t from, std::size_t count, int& out) {
        out = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int y, m, d;
    // The order of the tests carries the logic. The length comes first because the later tests
    // index the text, the digit groups fill y, m and d before these are compared, and the month is
    // checked before monthLength uses it. "2024-02-29" passes as a leap day; "2023-02-29" fails
    // the day test and is left to flatDate.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-' && digits(0, 4, y) && digits(5, 2, m) &&
        digits(8, 2, d) && m >= 1 && m <= 12 && d >= 1 && d <= Date::monthLength(m, Date::isLeapYear(y)) &&
        y >= 1901 && y <= 2199)
        return Date(d, m, y);
    return flatDate(text, key);
}

// Same quick path as fastNumber, but the fallback is the property-tree number reader, whose
// failures are ptree_bad_data exceptions.
double overnightChildNumber(const std::string& text, const std::string& key) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc() && ptr == end && std::isfinite(value) && !text.empty() && text[0] != '+') return value;
    try {
        return ReadTreeNumber(text);
    } catch (const boost::property_tree::ptree_bad_data& e) {
        // The exception is rebuilt with the key added, so that among hundreds of fixings the
        // message points to one, for example "m_historicalFixings.2024-12-31". The offending text
        // stays attached as the exception's data.
        throw boost::property_tree::ptree_bad_data(std::string(e.what()) + " (" + key + ")", text);
    }
}

// Flattens the map to date, number, date, number, in ascending date order. Two fixings give four
// texts, and readDateMap relies on this alternation.
std::vector<std::string> dateMapToList(const std::map<Date, double>& map) {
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
void readDateMap(const FlatMap& map, const std::string& key, std::map<Date, double>& target) {
    const auto* texts = findEntry(map, key);
    // An absent key or a list with fewer than two texts leaves the target untouched, so loading an
    // empty list does not clear fixings the target already holds.
    if (!texts || texts->size() < 2) return;
    for (std::size_t i = 0; i < texts->size(); i += 2) {
        if (i + 1 >= texts->size())
            throw std::out_of_range("invalid vector subscript (" + key + ": the date " + (*texts)[i] +
                                    " has no number)");
        // The end hint makes insertion cheap when the list is in date order and the target holds
        // nothing later, as with a list from dateMapToList read into an empty map. Other orders
        // still give a correct map, and for a repeated date the later number wins.
        target.insert_or_assign(target.end(), fastDate((*texts)[i], key), fastNumber((*texts)[i + 1], key));
    }
}

// The type is written by name, but the precision as one character whose code is the precision: 2
// becomes the character with code 2, not the digit "2". roundingRuleFromTexts takes the code of
// the first character back, so both functions must change together.
std::vector<std::string> roundingRuleToList(const OvernightRoundingRule& rule) {
    return {RoundingTypeToString(static_cast<RoundingType>(rule.type)),
            std::string(1, static_cast<char>(rule.precision))};
}

// Declared ahead because readRoundingRule uses it, while the definition stands further down, next
// to the tree helpers.
OvernightRoundingRule roundingRuleFromTexts(const std::vector<std::string>& texts, const std::string& key);

void readRoundingRule(const FlatMap& map, const std::string& key, OvernightRoundingRule& rule) {
    if (const auto* texts = findEntry(map, key)) rule = roundingRuleFromTexts(*texts, key);
}

// Appends a child named `name` and hands it the node, without copying it (this property tree has
// no move construction: push_back of a built node copies it twice).
ptree& adopt(ptree& tree, const std::string& name, ptree& node) {
    // An empty child is appended first and the contents are then exchanged by swap, so the subtree
    // itself is not copied. Afterwards the caller's node holds the empty tree and must not be used
    // as if it still had its data.
    ptree& child = tree.push_back(ptree::value_type(name, ptree()))->second;
    child.swap(node);
    return child;
}

// A date map as a node: one child per date ("YYYY-MM-DD") holding its number.
void addDateMap(ptree& tree, const std::string& name, const std::map<Date, double>& map) {
    // The child is created in the tree first and filled through a reference, which avoids copying
    // a finished map of dates. An empty map still leaves an empty child behind.
    ptree& node = tree.push_back(ptree::value_type(name, ptree()))->second;
    for (const auto& [date, value] : map)
        node.push_back(ptree::value_type(date.ToISOString(), ptree()))->second.data() = NumberToText(value);
}

// The map of an optional child: no child gives an empty map; a child that does not read raises.
std::map<Date, double> ptreeToDateMap(const ptree& tree, const std::string& name) {
    std::map<Date, double> map;
    const auto node = tree.get_child_optional(exact(name));
    if (!node) return map;
    for (const auto& entry : *node) {
        // The path built here goes into the message for a bad number; a bad date is reported under
        // the name of the map.
        const std::string key = name + "." + entry.first;
        // Children written by addDateMap come in ascending order, which the end hint exploits. If
        // a date occurs twice, the later child replaces the earlier one.
        map.insert_or_assign(map.end(), fastDate(entry.first, name), overnightChildNumber(entry.second.data(), key));
    }
    return map;
}

// Shared by the flat and the tree readers. Fewer than two texts raise an error that names the key,
// and texts after the second are ignored.
OvernightRoundingRule roundingRuleFromTexts(const std::vector<std::string>& texts, const std::string& key) {
    if (texts.size() < 2)
        throw std::out_of_range("invalid vector subscript (" + key + ": a rounding rule needs a type and a precision)");
    OvernightRoundingRule rule;
    rule.type = static_cast<std::int32_t>(stringToRoundingType(texts[0]));
    rule.precision = static_cast<std::uint8_t>(texts[1].empty() ? '0' : texts[1][0]);
    return rule;
}

} // namespace

// --- OvernightIndexSwap ----------------------------------------------------------------------

FlatMap OvernightIndexSwap::toMap(WrittenObjectList& list, std::string prefix) const {
    // The fallback "oi" must be the same one fromMap passes, or a swap written under the default
    // prefix would be looked for under another.
    const std::string P = effectivePrefix(prefix, "oi");
    // The qualified call runs the two-leg writer itself instead of dispatching back to this
    // override. Its result becomes the map that the other parts are merged into, and the distinct
    // suffixes keep their keys apart.
    FlatMap map = GeneralSwap::toMap(list, P + "_gs");
    mergeFlatMap(map, saveBaseToMap(list, P + "_ci"));
    mergeFlatMap(map, saveMemberObjectToMap(m_businessDayCalendar, list, P + "_ca"));
    mergeFlatMap(map, m_baseDates.toMap(list, P + "_s1"));
    mergeFlatMap(map, m_paymentDates.toMap(list, P + "_s2"));
    // The swap's own values sit directly under the prefix: with P equal to "oi" the notional is
    // stored as "oi:m_notional".
    const std::string k = P + ":";
    map[k + "m_settlementDate"] = {m_settlementDate.ToString("-")};
    map[k + "m_valueDate"] = {m_valueDate.ToString("-")};
    map[k + "m_dayCount"] = {m_dayCount.ToString()};
    map[k + "m_tenor"] = {m_tenor.ToString()};
    map[k + "m_notional"] = {NumberToText(m_notional)};
    map[k + "m_fixedRate"] = {NumberToText(m_fixedRate)};
    map[k + "m_currency"] = {m_currency};
    map[k + "m_priceWithHistoricalFixings"] = {BooleanToFlatText(m_priceWithHistoricalFixings)};
    map[k + "m_keepOvernightRates"] = {BooleanToFlatText(m_keepOvernightRates)};
    map[k + "m_bValueAtRefDate"] = {BooleanToFlatText(m_bValueAtRefDate)};
    map[k + "m_adjusterRule"] = {DateAdjusterRuleToString(m_adjusterRule)};
    map[k + "m_pastFixingsInterpMethod"] = {InterpolationTypeToString(m_pastFixingsInterpMethod)};
    map[k + "m_computedRates"] = VectorToFlatList(m_computedRates);
    // The two rounding rules have separate keys. FloatLegPrice applies m_roundingRuleFinalRate;
    // m_roundingRule is carried along so that it survives a save and load.
    map[k + "m_roundingRule"] = roundingRuleToList(m_roundingRule);
    map[k + "m_roundingRuleFinalRate"] = roundingRuleToList(m_roundingRuleFinalRate);
    map[k + "m_historicalFixings"] = dateMapToList(m_historicalFixings);
    map[k + "m_overnightRates"] = dateMapToList(m_overnightRates);
    map[k + "m_pastFixings"] = dateMapToList(m_pastFixings);
    return map;
}

// Values absent from the map keep what this swap holds, because the copy starts from it. An
// exception in readMap leaves before the assignment and before commit, so the swap remains as it
// was.
void OvernightIndexSwap::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    const std::string P = effectivePrefix(prefix, "oi");
    // Read into a copy, which the swap takes only when everything read: the base parts read
    // first and would otherwise be changed by a load that fails on a later key.
    LoadScope scope(&list);
    OvernightIndexSwap read(*this);
    read.readMap(map, list, P);
    *this = read;
    scope.commit();
}

// Overwrites members one after another and can stop halfway with an exception. It is therefore
// meant to run on the temporary that fromMap creates, not on a live swap.
void OvernightIndexSwap::readMap(const FlatMap& map, WrittenObjectList& list, const std::string& P) {
    GeneralSwap::fromMap(map, list, P + "_gs");
    loadBaseFromMap(map, list, P + "_ci");
    loadMemberObjectFromMap(m_businessDayCalendar, map, list, P + "_ca");
    // The schedule readers append to the dates they hold: read each into an empty schedule.
    if (hasMemberEntries(map, P + "_s1")) {
        // The fresh schedule is built only when the map has entries for it. Without that condition
        // a map lacking the schedule would replace the existing dates with an empty list.
        Schedule dates;
        dates.fromMap(map, list, P + "_s1");
        m_baseDates = std::move(dates);
    }
    if (hasMemberEntries(map, P + "_s2")) {
        // Payment dates are handled separately from calculation dates, so a map may supply one
        // schedule and not the other. Their lengths are not compared here; checkSchedules does
        // that when the swap is priced.
        Schedule dates;
        dates.fromMap(map, list, P + "_s2");
        m_paymentDates = std::move(dates);
    }
    const std::string k = P + ":";
    readFlatDate(map, k + "m_settlementDate", m_settlementDate);
    readFlatDate(map, k + "m_valueDate", m_valueDate);
    // Values that need a conversion are looked up first, so that an absent key skips the
    // conversion and leaves the member alone. The key is passed along as well, for use by the
    // reading helpers.
    if (const auto* texts = findEntry(map, k + "m_dayCount"))
        m_dayCount = readDayCounter(firstText(*texts, k + "m_dayCount"), k + "m_dayCount");
    if (const auto* texts = findEntry(map, k + "m_tenor"))
        m_tenor = readPeriod(firstText(*texts, k + "m_tenor"), k + "m_tenor");
    readFlatNumber(map, k + "m_notional", m_notional);
    readFlatNumber(map, k + "m_fixedRate", m_fixedRate);
    readFlatText(map, k + "m_currency", m_currency);
    readFlatFlag(map, k + "m_priceWithHistoricalFixings", m_priceWithHistoricalFixings);
    readFlatFlag(map, k + "m_keepOvernightRates", m_keepOvernightRates);
    readFlatFlag(map, k + "m_bValueAtRefDate", m_bValueAtRefDate);
    if (const auto* texts = findEntry(map, k + "m_adjusterRule"))
        m_adjusterRule = Calendar::stringToDateAdjusterRule(firstText(*texts, k + "m_adjusterRule"));
    if (const auto* texts = findEntry(map, k + "m_pastFixingsInterpMethod"))
        m_pastFixingsInterpMethod = stringToInterpolationType(firstText(*texts, k + "m_pastFixingsInterpMethod"));
    if (const auto* texts = findEntry(map, k + "m_computedRates"))
        m_computedRates = flatNumbers(*texts, k + "m_computedRates");
    readRoundingRule(map, k + "m_roundingRule", m_roundingRule);
    readRoundingRule(map, k + "m_roundingRuleFinalRate", m_roundingRuleFinalRate);
    // The three date maps are merged, not replaced: with a fixing held for the 3rd and a list
    // giving the 4th, both remain afterwards. A date present in both takes the loaded number.
    readDateMap(map, k + "m_historicalFixings", m_historicalFixings);
    readDateMap(map, k + "m_overnightRates", m_overnightRates);
    readDateMap(map, k + "m_pastFixings", m_pastFixings);
}

// --- IBFuture --------------------------------------------------------------------------------

FlatMap IBFuture::toMap(WrittenObjectList& list, std::string prefix) const {
    // The fallback prefix "ib" differs from the swap's "oi", which keeps the two instruments'
    // default keys apart.
    const std::string P = effectivePrefix(prefix, "ib");
    // The calibration base supplies the starting map, and the future's own values are added under
    // "<prefix>:", where they cannot meet the "_ci" keys.
    FlatMap map = saveBaseToMap(list, P + "_ci");
    const std::string k = P + ":";
    map[k + "m_startDate"] = {m_startDate.ToString("-")};
    map[k + "m_meetingDateInMaturityMonth"] = {m_meetingDateInMaturityMonth.ToString("-")};
    map[k + "m_firstBusinessDayOfNextMonth"] = {m_firstBusinessDayOfNextMonth.ToString("-")};
    map[k + "m_lastTradingDate"] = {m_lastTradingDate.ToString("-")};
    map[k + "m_finalSettlementDate"] = {m_finalSettlementDate.ToString("-")};
    map[k + "m_yield"] = {NumberToText(m_yield)};
    map[k + "m_price"] = {NumberToText(m_price)};
    map[k + "m_cashRateAtStartOfMonth"] = {NumberToText(m_cashRateAtStartOfMonth)};
    map[k + "m_changeInCashRateAtMeetingDate"] = {NumberToText(m_changeInCashRateAtMeetingDate)};
    map[k + "m_notional"] = {NumberToText(m_notional)};
    map[k + "m_yearFracFor30Days"] = {NumberToText(m_yearFracFor30Days)};
    map[k + "m_lagLastTradingToFinalSettlement"] = {IntegerToText(m_lagLastTradingToFinalSettlement)};
    map[k + "m_currency"] = {m_currency};
    return map;
}

// Follows the same pattern as the swap: read into a copy, assign, then commit. A date that does
// not parse halfway through therefore leaves this future with all its former values.
void IBFuture::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    const std::string P = effectivePrefix(prefix, "ib");
    LoadScope scope(&list);
    IBFuture read(*this);
    read.readMap(map, list, P);
    *this = read;
    scope.commit();
}

void IBFuture::readMap(const FlatMap& map, WrittenObjectList& list, const std::string& P) {
    loadBaseFromMap(map, list, P + "_ci");
    const std::string k = P + ":";
    readFlatDate(map, k + "m_startDate", m_startDate);
    readFlatDate(map, k + "m_meetingDateInMaturityMonth", m_meetingDateInMaturityMonth);
    readFlatDate(map, k + "m_firstBusinessDayOfNextMonth", m_firstBusinessDayOfNextMonth);
    readFlatDate(map, k + "m_lastTradingDate", m_lastTradingDate);
    readFlatDate(map, k + "m_finalSettlementDate", m_finalSettlementDate);
    readFlatNumber(map, k + "m_yield", m_yield);
    readFlatNumber(map, k + "m_price", m_price);
    readFlatNumber(map, k + "m_cashRateAtStartOfMonth", m_cashRateAtStartOfMonth);
    readFlatNumber(map, k + "m_changeInCashRateAtMeetingDate", m_changeInCashRateAtMeetingDate);
    readFlatNumber(map, k + "m_notional", m_notional);
    readFlatNumber(map, k + "m_yearFracFor30Days", m_yearFracFor30Days);
    // The lag is read through a plain int that starts at the present value, and the member is
    // assigned only when the reader reports that it found an entry.
    int lag = m_lagLastTradingToFinalSettlement;
    if (readFlatInteger(map, k + "m_lagLastTradingToFinalSettlement", lag)) m_lagLastTradingToFinalSettlement = lag;
    // The currency lives in the base but also has a key of its own here. It is read after the base
    // part, so this key decides when both are present.
    readFlatText(map, k + "m_currency", m_currency);
}

} // namespace kez

namespace kez {

// --- Property trees --------------------------------------------------------------------------
//
// Both instruments write their calibration-instrument base (with its priceable part) on their own
// node; the swap puts its two-leg keys first. Readers read every value aside and change the
// instrument only when the whole node was read; an absent optional child (the calendar, a date
// map) is the only thing they pass over.

ptree OvernightIndexSwap::toPtree(WrittenObjectList& list) const {
    // Everything is written on one node: the curve keys of the two-leg swap come first, then the
    // children of the calibration base, then the swap's own members. A member name must therefore
    // not clash with one the bases use.
    ptree tree;
    putText(tree, "m_discBaseCurveKey", m_discBaseCurveKey);
    putText(tree, "m_discTermCurveKey", m_discTermCurveKey);
    putText(tree, "m_estBaseCurveKey", m_estBaseCurveKey);
    putText(tree, "m_estTermCurveKey", m_estTermCurveKey);
    putText(tree, "m_fxBaseCurveKey", m_fxBaseCurveKey);
    putText(tree, "m_fxTermCurveKey", m_fxTermCurveKey);
    putFlag(tree, "m_bValueAtRefDate", m_bValueAtRefDate);
    ptree base = saveBaseToPtree(list);
    // Moves the base's children up onto the swap's node one by one, in their order, instead of
    // nesting them under a child. The emptied base tree is not used again.
    for (auto& child : base) adopt(tree, child.first, child.second);
    // A swap without a calendar writes no such child. fromPtree treats the child as optional and
    // then goes on with the calendar the swap already has, or a default one.
    if (m_businessDayCalendar) addMemberObjectToPtree(tree, "m_businessDayCalendar", m_businessDayCalendar, list);
    // The trees need names because adopt takes its node by non-const reference, which a temporary
    // cannot bind to.
    ptree baseDates = m_baseDates.toPtree(list), paymentDates = m_paymentDates.toPtree(list);
    adopt(tree, "m_baseDates", baseDates);
    adopt(tree, "m_paymentDates", paymentDates);
    putText(tree, "m_settlementDate", m_settlementDate.ToString("-"));
    putText(tree, "m_valueDate", m_valueDate.ToString("-"));
    putText(tree, "m_dayCount", m_dayCount.ToString());
    putText(tree, "m_tenor", m_tenor.ToString());
    PutNumber(tree, "m_notional", m_notional);
    PutNumber(tree, "m_fixedRate", m_fixedRate);
    putText(tree, "m_currency", m_currency);
    putFlag(tree, "m_priceWithHistoricalFixings", m_priceWithHistoricalFixings);
    putFlag(tree, "m_keepOvernightRates", m_keepOvernightRates);
    putFlag(tree, "m_bValueAtRefDate", m_bValueAtRefDate);
    putText(tree, "m_adjusterRule", DateAdjusterRuleToString(m_adjusterRule));
    putText(tree, "m_pastFixingsInterpMethod", InterpolationTypeToString(m_pastFixingsInterpMethod));
    ptree computed = VectorToPtree(m_computedRates);
    adopt(tree, "m_computedRates", computed);
    ptree rounding = textVectorNode(roundingRuleToList(m_roundingRule));
    adopt(tree, "m_roundingRule", rounding);
    ptree finalRounding = textVectorNode(roundingRuleToList(m_roundingRuleFinalRate));
    adopt(tree, "m_roundingRuleFinalRate", finalRounding);
    // The date maps are written even when empty, so a tree written here has all three children and
    // reading it back restores empty maps as empty.
    addDateMap(tree, "m_historicalFixings", m_historicalFixings);
    addDateMap(tree, "m_overnightRates", m_overnightRates);
    addDateMap(tree, "m_pastFixings", m_pastFixings);
    return tree;
}

// Works in two phases: first everything is parsed into locals, then the members are assigned. An
// exception while parsing leaves the swap's own members as they were. A new member needs a line in
// both phases and one in toPtree.
void OvernightIndexSwap::fromPtree(const ptree& tree, WrittenObjectList& list) {
    LoadScope scope(&list);
    // The array order is repeated by index in the assignments below: 0 and 1 are the discount
    // keys, 2 and 3 the estimation keys, 4 and 5 the FX keys, base before term in each pair.
    const std::string keys[6] = {treeText(tree, "m_discBaseCurveKey"), treeText(tree, "m_discTermCurveKey"),
                                 treeText(tree, "m_estBaseCurveKey"),  treeText(tree, "m_estTermCurveKey"),
                                 treeText(tree, "m_fxBaseCurveKey"),   treeText(tree, "m_fxTermCurveKey")};
    // A calendar that is written must read; one that is not leaves the swap's own.
    boost::shared_ptr<Calendar> calendar = m_businessDayCalendar ? m_businessDayCalendar : boost::make_shared<Calendar>();
    readMemberObjectFromPtree(calendar, tree, "m_businessDayCalendar", list, false);
    // Fresh schedules are needed because the schedule reader appends: filling the members directly
    // would put the loaded dates after the old ones.
    Schedule baseDates, paymentDates;
    baseDates.fromPtree(child(tree, "m_baseDates"), list);
    paymentDates.fromPtree(child(tree, "m_paymentDates"), list);
    const Date settlementDate = treeDate(tree, "m_settlementDate");
    const Date valueDate = treeDate(tree, "m_valueDate");
    const kez::DayCounter dayCount = readDayCounter(treeText(tree, "m_dayCount"), "m_dayCount");
    const Period tenor = readPeriod(treeText(tree, "m_tenor"), "m_tenor");
    const double notional = treeNumber(tree, "m_notional");
    const double fixedRate = treeNumber(tree, "m_fixedRate");
    const std::string currency = treeText(tree, "m_currency");
    const bool historical = treeFlag(tree, "m_priceWithHistoricalFixings");
    const bool keepRates = treeFlag(tree, "m_keepOvernightRates");
    const bool valueAtReference = treeFlag(tree, "m_bValueAtRefDate");
    const DateAdjusterRule adjusterRule = Calendar::stringToDateAdjusterRule(treeText(tree, "m_adjusterRule"));
    const InterpolationType fillMethod = stringToInterpolationType(treeText(tree, "m_pastFixingsInterpMethod"));
    // Left non-const, like the schedules and the date maps, so that the second phase can move it
    // into the member instead of copying it.
    std::vector<double> computedRates = PtreeToVector<double>(child(tree, "m_computedRates"));
    const OvernightRoundingRule rounding =
        roundingRuleFromTexts(PtreeToVector<std::string>(child(tree, "m_roundingRule")), "m_roundingRule");
    const OvernightRoundingRule finalRounding = roundingRuleFromTexts(
        PtreeToVector<std::string>(child(tree, "m_roundingRuleFinalRate")), "m_roundingRuleFinalRate");
    // Here the maps are replaced as a whole. An absent child yields an empty map, so the swap's
    // former fixings are dropped, whereas the flat reader keeps them.
    std::map<Date, double> historicalFixings = ptreeToDateMap(tree, "m_historicalFixings");
    std::map<Date, double> overnightRates = ptreeToDateMap(tree, "m_overnightRates");
    std::map<Date, double> pastFixings = ptreeToDateMap(tree, "m_pastFixings");
    // The base reader changes the base only when its whole part read.
    loadBaseFromPtree(tree, list);

    // From here on nothing is parsed any more; the values already read are just put in place.
    m_discBaseCurveKey = keys[0];
    m_discTermCurveKey = keys[1];
    m_estBaseCurveKey = keys[2];
    m_estTermCurveKey = keys[3];
    m_fxBaseCurveKey = keys[4];
    m_fxTermCurveKey = keys[5];
    m_businessDayCalendar = std::move(calendar);
    m_baseDates = std::move(baseDates);
    m_paymentDates = std::move(paymentDates);
    m_settlementDate = settlementDate;
    m_valueDate = valueDate;
    m_dayCount = dayCount;
    m_tenor = tenor;
    m_notional = notional;
    m_fixedRate = fixedRate;
    m_currency = currency;
    m_priceWithHistoricalFixings = historical;
    m_keepOvernightRates = keepRates;
    m_bValueAtRefDate = valueAtReference;
    m_adjusterRule = adjusterRule;
    m_pastFixingsInterpMethod = fillMethod;
    m_computedRates = std::move(computedRates);
    m_roundingRule = rounding;
    m_roundingRuleFinalRate = finalRounding;
    m_historicalFixings = std::move(historicalFixings);
    m_overnightRates = std::move(overnightRates);
    m_pastFixings = std::move(pastFixings);
    // Commit follows the last assignment, so an exception anywhere above leaves the scope
    // uncommitted.
    scope.commit();
}

ptree IBFuture::toPtree(WrittenObjectList& list) const {
    // The base's node itself serves as the root, so its children need no moving as they do for the
    // swap, whose curve keys have to come first.
    ptree tree = saveBaseToPtree(list);
    putText(tree, "m_startDate", m_startDate.ToString("-"));
    putText(tree, "m_meetingDateInMaturityMonth", m_meetingDateInMaturityMonth.ToString("-"));
    putText(tree, "m_firstBusinessDayOfNextMonth", m_firstBusinessDayOfNextMonth.ToString("-"));
    putText(tree, "m_lastTradingDate", m_lastTradingDate.ToString("-"));
    putText(tree, "m_finalSettlementDate", m_finalSettlementDate.ToString("-"));
    PutNumber(tree, "m_yield", m_yield);
    PutNumber(tree, "m_price", m_price);
    PutNumber(tree, "m_cashRateAtStartOfMonth", m_cashRateAtStartOfMonth);
    PutNumber(tree, "m_changeInCashRateAtMeetingDate", m_changeInCashRateAtMeetingDate);
    PutNumber(tree, "m_notional", m_notional);
    PutNumber(tree, "m_yearFracFor30Days", m_yearFracFor30Days);
    // The lag is written as integer text, to match treeInteger in fromPtree.
    putText(tree, "m_lagLastTradingToFinalSettlement", IntegerToText(m_lagLastTradingToFinalSettlement));
    putText(tree, "m_currency", m_currency);
    return tree;
}

// The values go straight into a copy, and the single assignment at the end makes them visible
// together. If one child fails to read, this future keeps its former state, base part included.
void IBFuture::fromPtree(const ptree& tree, WrittenObjectList& list) {
    IBFuture read(*this);
    read.loadBaseFromPtree(tree, list);
    read.m_startDate = treeDate(tree, "m_startDate");
    read.m_meetingDateInMaturityMonth = treeDate(tree, "m_meetingDateInMaturityMonth");
    read.m_firstBusinessDayOfNextMonth = treeDate(tree, "m_firstBusinessDayOfNextMonth");
    read.m_lastTradingDate = treeDate(tree, "m_lastTradingDate");
    read.m_finalSettlementDate = treeDate(tree, "m_finalSettlementDate");
    read.m_yield = treeNumber(tree, "m_yield");
    read.m_price = treeNumber(tree, "m_price");
    read.m_cashRateAtStartOfMonth = treeNumber(tree, "m_cashRateAtStartOfMonth");
    read.m_changeInCashRateAtMeetingDate = treeNumber(tree, "m_changeInCashRateAtMeetingDate");
    read.m_notional = treeNumber(tree, "m_notional");
    read.m_yearFracFor30Days = treeNumber(tree, "m_yearFracFor30Days");
    read.m_lagLastTradingToFinalSettlement = treeInteger(tree, "m_lagLastTradingToFinalSettlement");
    // Read after the base part, so the currency on this node has the last word over whatever the
    // base reader set.
    read.m_currency = treeText(tree, "m_currency");
    *this = read;
}

} // namespace kez
