// The flat key map forms of the overnight index swap and the interbank future.
//
// Each writes its values under "<prefix>:<member>" and its parts under the prefix followed by a
// suffix: "_gs" the two-leg swap keys, "_ci" the calibration-instrument base, "_ca" the
// calendar, "_s1" and "_s2" the schedules. Readers leave a member whose key is absent as it was.

#include <boost/property_tree/ptree.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "kez/core/Enumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/overnight/IBFuture.hpp"
#include "kez/overnight/OvernightIndexSwap.hpp"
#include "kez/persistence/Persistence.hpp"

namespace kez {

using namespace persistence_reading;

namespace {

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
    if (!texts || texts->size() < 2) return;
    for (std::size_t i = 0; i < texts->size(); i += 2) {
        if (i + 1 >= texts->size())
            throw std::out_of_range("invalid vector subscript (" + key + ": the date " + (*texts)[i] +
                                    " has no number)");
        target[flatDate((*texts)[i], key)] = flatNumber((*texts)[i + 1], key);
    }
}

std::vector<std::string> roundingRuleToList(const OvernightRoundingRule& rule) {
    return {RoundingTypeToString(static_cast<RoundingType>(rule.type)),
            std::string(1, static_cast<char>(rule.precision))};
}

void readRoundingRule(const FlatMap& map, const std::string& key, OvernightRoundingRule& rule) {
    const auto* texts = findEntry(map, key);
    if (!texts) return;
    if (texts->size() < 2)
        throw std::out_of_range("invalid vector subscript (" + key + ": a rounding rule needs a type and a precision)");
    const std::int32_t type = static_cast<std::int32_t>(stringToRoundingType((*texts)[0]));
    const std::string& precision = (*texts)[1];
    rule.type = type;
    rule.precision = static_cast<std::uint8_t>(precision.empty() ? '0' : precision[0]);
}

// The keys of the two-leg swap part and its priceable part.
FlatMap generalSwapToMap(const GeneralSwap& swap, WrittenObjectList& list, const std::string& prefix) {
    FlatMap map = swap.PriceableObject::toMap(list, prefix + "_po");
    map[prefix + ":m_discBaseCurveKey"] = {swap.m_discBaseCurveKey};
    map[prefix + ":m_discTermCurveKey"] = {swap.m_discTermCurveKey};
    map[prefix + ":m_estBaseCurveKey"] = {swap.m_estBaseCurveKey};
    map[prefix + ":m_estTermCurveKey"] = {swap.m_estTermCurveKey};
    map[prefix + ":m_fxBaseCurveKey"] = {swap.m_fxBaseCurveKey};
    map[prefix + ":m_fxTermCurveKey"] = {swap.m_fxTermCurveKey};
    map[prefix + ":m_bValueAtRefDate"] = {BooleanToFlatText(swap.m_bValueAtRefDate)};
    return map;
}

void generalSwapFromMap(GeneralSwap& swap, const FlatMap& map, WrittenObjectList& list, const std::string& prefix) {
    readFlatText(map, prefix + ":m_discBaseCurveKey", swap.m_discBaseCurveKey);
    readFlatText(map, prefix + ":m_discTermCurveKey", swap.m_discTermCurveKey);
    readFlatText(map, prefix + ":m_estBaseCurveKey", swap.m_estBaseCurveKey);
    readFlatText(map, prefix + ":m_estTermCurveKey", swap.m_estTermCurveKey);
    readFlatText(map, prefix + ":m_fxBaseCurveKey", swap.m_fxBaseCurveKey);
    readFlatText(map, prefix + ":m_fxTermCurveKey", swap.m_fxTermCurveKey);
    readFlatFlag(map, prefix + ":m_bValueAtRefDate", swap.m_bValueAtRefDate);
    swap.PriceableObject::fromMap(map, list, prefix + "_po");
}

} // namespace

// --- OvernightIndexSwap ----------------------------------------------------------------------

FlatMap OvernightIndexSwap::toMap(WrittenObjectList& list, std::string prefix) const {
    const std::string P = effectivePrefix(prefix, "oi");
    FlatMap map = generalSwapToMap(*this, list, P + "_gs");
    mergeFlatMap(map, saveBaseToMap(list, P + "_ci"));
    mergeFlatMap(map, saveMemberObjectToMap(m_businessDayCalendar, list, P + "_ca"));
    mergeFlatMap(map, m_baseDates.toMap(list, P + "_s1"));
    mergeFlatMap(map, m_paymentDates.toMap(list, P + "_s2"));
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
    map[k + "m_roundingRule"] = roundingRuleToList(m_roundingRule);
    map[k + "m_roundingRuleFinalRate"] = roundingRuleToList(m_roundingRuleFinalRate);
    map[k + "m_historicalFixings"] = dateMapToList(m_historicalFixings);
    map[k + "m_overnightRates"] = dateMapToList(m_overnightRates);
    map[k + "m_pastFixings"] = dateMapToList(m_pastFixings);
    return map;
}

void OvernightIndexSwap::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    const std::string P = effectivePrefix(prefix, "oi");
    generalSwapFromMap(*this, map, list, P + "_gs");
    loadBaseFromMap(map, list, P + "_ci");
    loadMemberObjectFromMap(m_businessDayCalendar, map, list, P + "_ca");
    // The schedule readers append to the dates they hold: read each into an empty schedule.
    if (hasMemberEntries(map, P + "_s1")) {
        Schedule dates;
        dates.fromMap(map, list, P + "_s1");
        m_baseDates = std::move(dates);
    }
    if (hasMemberEntries(map, P + "_s2")) {
        Schedule dates;
        dates.fromMap(map, list, P + "_s2");
        m_paymentDates = std::move(dates);
    }
    const std::string k = P + ":";
    readFlatDate(map, k + "m_settlementDate", m_settlementDate);
    readFlatDate(map, k + "m_valueDate", m_valueDate);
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
    readDateMap(map, k + "m_historicalFixings", m_historicalFixings);
    readDateMap(map, k + "m_overnightRates", m_overnightRates);
    readDateMap(map, k + "m_pastFixings", m_pastFixings);
}

boost::property_tree::ptree OvernightIndexSwap::toPtree(WrittenObjectList&) const {
    throw "Function not implemented for this class";
}
void OvernightIndexSwap::fromPtree(const boost::property_tree::ptree&, WrittenObjectList&) {
    throw "Function not implemented for this class";
}
boost::property_tree::ptree IBFuture::toPtree(WrittenObjectList&) const {
    throw "Function not implemented for this class";
}
void IBFuture::fromPtree(const boost::property_tree::ptree&, WrittenObjectList&) {
    throw "Function not implemented for this class";
}

// --- IBFuture --------------------------------------------------------------------------------

FlatMap IBFuture::toMap(WrittenObjectList& list, std::string prefix) const {
    const std::string P = effectivePrefix(prefix, "ib");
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

void IBFuture::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    const std::string P = effectivePrefix(prefix, "ib");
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
    int lag = m_lagLastTradingToFinalSettlement;
    if (readFlatInteger(map, k + "m_lagLastTradingToFinalSettlement", lag)) m_lagLastTradingToFinalSettlement = lag;
    readFlatText(map, k + "m_currency", m_currency);
}

} // namespace kez
