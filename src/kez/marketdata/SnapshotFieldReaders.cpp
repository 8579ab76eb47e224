/*
 * Turns loosely typed snapshot JSON into dates, calendars, enum codes and pillar vectors, and
 * writes a few fields back for export. Member lookups in the readers go through snapshotMember,
 * which hands back a pointer into the entry, so absence shows as a null pointer and a JSON null as
 * a present member. The pillar readers pick the time or tenor axis first, and its length then
 * decides which value arrays qualify. The functions share no state; results travel through return
 * values and reference arguments.
 */
#include "kez/marketdata/SnapshotFieldReaders.hpp"

#include <nlohmann/json.hpp>

#include <cctype>

#include "kez/core/CurveEnumerations.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/raw/RawLoaderSupport.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez::valuation {

namespace {

// The pointer refers into the entry itself and holds only while the entry lives and is not
// modified.
const nlohmann::json* snapshotMember(const nlohmann::json& entry, const char* name) {
    if (!entry.is_object()) return nullptr;
    const auto it = entry.find(name);
    return it == entry.end() ? nullptr : &*it;
}

std::string lowerAscii(std::string text) {
    // std::tolower is undefined for negative values other than EOF, so each char passes through
    // unsigned char; bytes of UTF-8 text can be negative as plain char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::vector<double> snapshotNumbers(const nlohmann::json& array) {
    std::vector<double> values;
    values.reserve(array.size());
    // An element that is not a number raises the JSON library's type error, so a list is converted
    // whole or not at all.
    for (const auto& element : array) values.push_back(element.get<double>());
    return values;
}

// The value lists of an entry with n pillars, one kept: zero rates, else par yields, else
// discount factors. False when none has n values.
bool snapshotValueLists(const nlohmann::json& entry, std::size_t n, SnapshotPillars& pillars) {
    // All three lists are read before one is chosen, so a non-number in a list that would be
    // dropped still raises. An empty result stands for "not found", which works because both
    // callers reject an axis of length zero.
    pillars.zeroRates = readNumberArray(entry, n, {"ZeroRates", "zero_rates", "zeroRates"});
    pillars.discountFactors = readNumberArray(entry, n, {"DiscountFactors", "discount_factors", "discountFactors"});
    pillars.parYields = readNumberArray(entry, n, {"ParYields", "par_yields", "parYields"});
    if (!pillars.zeroRates.empty()) {
        pillars.discountFactors.clear();
        pillars.parYields.clear();
        return true;
    }
    // On false all three lists are empty, whatever the caller's struct held before.
    if (pillars.discountFactors.empty() && pillars.parYields.empty()) return false;
    if (!pillars.parYields.empty()) pillars.discountFactors.clear();
    return true;
}

} // namespace

std::string readCurveType(const nlohmann::json& entry) {
    const auto* type = snapshotMember(entry, "type");
    return type != nullptr && type->is_string() ? lowerAscii(type->get<std::string>()) : std::string();
}

std::string firstStringField(const nlohmann::json& entry, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const auto* value = snapshotMember(entry, name);
        // get_ref looks at the stored text without copying it; the copy is made only for the name
        // that wins.
        if (value != nullptr && value->is_string() && !value->get_ref<const std::string&>().empty())
            return value->get<std::string>();
    }
    return std::string();
}

Calendar readCalendar(const nlohmann::json& entry) {
    std::string text;
    // An empty "calendar" text counts as absent and lets "Calendar" be tried, while a JSON null
    // here raises. "Calendar" itself is passed over when it is not a text.
    if (const auto* lower = snapshotMember(entry, "calendar")) text = lower->get<std::string>();
    if (text.empty()) {
        const auto* upper = snapshotMember(entry, "Calendar");
        if (upper != nullptr && upper->is_string()) text = upper->get<std::string>();
    }
    if (text.empty()) text = "China.IB";
    Calendar calendar;
    for (const auto& code : MUtilsText::splitString(text)) calendar.AddCentre(code);
    return calendar;
}

Date readReferenceDate(const nlohmann::json& entry, const std::string& fallback) {
    std::string text;
    // The flag, not the text, ends the search: a "SettlementDate" of "" counts as found, skips
    // both reference date names and goes on to the fallback.
    bool found = false;
    if (const auto* settlement = snapshotMember(entry, "SettlementDate")) {
        if (settlement->is_string()) {
            text = settlement->get<std::string>();
            found = true;
        } else if (settlement->is_number_integer()) {
            // is_number_integer holds for signed and unsigned values alike, so the unsigned ones
            // are read at their own width. The number 20240315 becomes "20240315" and later
            // "2024-03-15".
            text = settlement->is_number_unsigned() ? std::to_string(settlement->get<std::uint64_t>())
                                                    : std::to_string(settlement->get<std::int64_t>());
            found = true;
        }
    }
    for (const char* name : {"referenceDate", "reference_date"}) {
        if (found) break;
        const auto* value = snapshotMember(entry, name);
        if (value != nullptr && value->is_string()) {
            text = value->get<std::string>();
            found = true;
        }
    }
    if (text.empty()) text = fallback;
    if (text.empty()) return Date();
    // The fallback passes through the same conversion, so it may be given in either form.
    return Date(isoDateFromDigits(text));
}

DayCounter readDayCounter(const nlohmann::json& entry) {
    // Read as the day files read it, so that one text gives one convention on every route.
    return raw::readDayCounter(snapshotMember(entry, "DayCounter"), "Act365Fixed");
}

int readInterpolatedVariable(const nlohmann::json& entry) {
    const auto* value = snapshotMember(entry, "InterpolatedVariable");
    // Absence selects the default, but a member that is present and not a text raises, JSON null
    // included.
    const std::string text = value != nullptr ? value->get<std::string>() : std::string("ZERORATES");
    const std::string lower = lowerAscii(text);
    if (lower == "zerorates" || lower == "zero_rates" || lower == "zero rates") return -1;
    // The text goes on in its original case; the lower-cased copy serves only the zero-rate test.
    return static_cast<int>(stringToCurveVariable(text));
}

int readInterpolationMethod(const nlohmann::json& entry) {
    const auto* value = snapshotMember(entry, "InterpolationMethod");
    return static_cast<int>(
        stringToInterpolationMethod(value != nullptr ? value->get<std::string>() : std::string("LINEARINTERPOLATION")));
}

std::string isoDateFromDigits(const std::string& text) {
    if (text.size() != 8) return text;
    // Only the shape is tested, not the calendar: "20240315" gives "2024-03-15", and eight digits
    // with a month of 13 are split just the same.
    for (char c : text)
        if (c < '0' || c > '9') return text;
    return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
}

std::string digitsOnlyDate(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits.push_back(c);
    // Separators vanish, so "2024-03-15" gives "20240315". With a time attached, as in "2024-03-15
    // 10:30", there are twelve digits and the text comes back whole.
    return digits.size() == 8 ? digits : text;
}

bool hasCalibrationSet(const nlohmann::json& entry) {
    const auto* set = snapshotMember(entry, "CalibrationSet");
    if (set == nullptr || !set->is_object()) return false;
    // One section holding an object is enough; its contents are not examined here.
    for (const char* section : {"OvernightRateCurveData", "VanillaSwapCurveData", "DiroFutureCurveData", "DiroCurveData"}) {
        const auto* value = snapshotMember(*set, section);
        if (value != nullptr && value->is_object()) return true;
    }
    return false;
}

std::vector<double> readNumberArray(const nlohmann::json& entry, std::size_t count,
                                    std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const auto* value = snapshotMember(entry, name);
        // An array of the wrong length does not end the search, so a later spelling with the right
        // length can still be taken.
        if (value != nullptr && value->is_array() && value->size() == count) return snapshotNumbers(*value);
    }
    return {};
}

bool readTimePillars(const nlohmann::json& entry, SnapshotPillars& pillars) {
    const nlohmann::json* times = snapshotMember(entry, "Times");
    // The second spelling is tried only when the first is absent or no array; an empty "Times"
    // array ends in false without looking at "times".
    if (times == nullptr || !times->is_array()) times = snapshotMember(entry, "times");
    if (times == nullptr || !times->is_array() || times->empty()) return false;
    if (!snapshotValueLists(entry, times->size(), pillars)) return false;
    // The axis is stored after the value lists are accepted, so a false result leaves the caller's
    // times as they were.
    pillars.times = snapshotNumbers(*times);
    return true;
}

bool readTenorPillars(const nlohmann::json& entry, SnapshotPillars& pillars) {
    const nlohmann::json* tenors = snapshotMember(entry, "Tenors");
    if (tenors == nullptr || !tenors->is_array()) tenors = snapshotMember(entry, "tenors");
    // Only the first element is tested for text. It tells a tenor axis from a numeric one; a
    // non-text further on raises in the loop below.
    if (tenors == nullptr || !tenors->is_array() || tenors->empty() || !(*tenors)[0].is_string()) return false;
    if (!snapshotValueLists(entry, tenors->size(), pillars)) return false;
    // Tenors are appended one by one, so those from an earlier read must go first.
    pillars.tenors.clear();
    for (const auto& tenor : *tenors) pillars.tenors.push_back(tenor.get<std::string>());
    return true;
}

bool hasTimePillars(const nlohmann::json& entry) {
    // Running the real reader on a scratch struct keeps the test in step with readTimePillars,
    // including the errors it raises.
    SnapshotPillars pillars;
    return readTimePillars(entry, pillars);
}

bool hasTenorPillars(const nlohmann::json& entry) {
    SnapshotPillars pillars;
    return readTenorPillars(entry, pillars);
}

void collectQuotePillars(const nlohmann::json& calibrationSet, const char* section, bool alwaysPercent,
                         std::map<std::string, double>& pillars) {
    const auto* block = snapshotMember(calibrationSet, section);
    if (block == nullptr || !block->is_object()) return;
    const auto* tenors = snapshotMember(*block, "Tenors");
    const auto* yields = snapshotMember(*block, "Yields");
    if (tenors == nullptr || yields == nullptr || !tenors->is_array() || !yields->is_array() || tenors->empty() ||
        tenors->size() != yields->size())
        return;
    // Quotes are held back until the section has been read, because the last one may still decide
    // the unit. Yields 0.9 and 1.8 make the section percent and are stored as 0.009 and 0.018.
    std::vector<std::pair<std::string, double>> quotes;
    bool percent = alwaysPercent;
    for (std::size_t i = 0; i < tenors->size(); ++i) {
        // A pillar without a text tenor is dropped before its yield is read, so that yield has no
        // say in the unit.
        if (!(*tenors)[i].is_string()) continue;
        const double value = (*yields)[i].get<double>();
        if (value > 1.0) percent = true;
        quotes.emplace_back((*tenors)[i].get<std::string>(), value);
    }
    // Assignment replaces a quote already in the map, so for a shared tenor the section collected
    // last wins.
    for (const auto& [tenor, value] : quotes) pillars[tenor] = percent ? value / 100.0 : value;
}

void stampSettlementDate(nlohmann::json& entry, const std::string& valuationDate) {
    const std::string digits = digitsOnlyDate(valuationDate);
    if (digits.size() != 8 || !entry.is_object()) return;
    // Each spelling is written, whether or not the entry had it, so no older date survives under
    // another of these names. readReferenceDate will find "SettlementDate" first.
    for (const char* name : {"SettlementDate", "settlementDate", "referenceDate", "ReferenceDate"}) entry[name] = digits;
}

void exportSection(nlohmann::json& document, const char* section, const std::map<std::string, nlohmann::json>& entries) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& [id, entry] : entries) {
        // Work is done on a copy, so the caller's entries do not gain a "curve_id". One that is
        // already a text is kept even if it differs from the map key.
        nlohmann::json copy = entry;
        if (copy.is_null() || (copy.is_object() && !(copy.contains("curve_id") && copy["curve_id"].is_string())))
            copy["curve_id"] = id;
        else if (!copy.is_object())
            copy["curve_id"] = id; // the JSON library raises its type error for this kind
        array.push_back(std::move(copy));
    }
    // The section is assigned after the whole array is built: an entry that raises leaves the
    // document unchanged, and an earlier section of that name is replaced, not extended.
    document[section] = std::move(array);
}

void appendUnique(std::vector<std::string>& list, const std::string& text) {
    if (text.empty()) return;
    // The linear scan keeps the order of first appearance.
    for (const auto& item : list)
        if (item == text) return;
    list.push_back(text);
}

void fillReferenceDate(YieldCurve& curve, const std::string& text) {
    // Only the reference date is tested. When it is null, the value date is overwritten too, even
    // if it was set.
    if (text.empty() || !curve.m_referenceDate.IsNull()) return;
    const Date date(text);
    if (date.IsNull()) return;
    curve.m_referenceDate = date;
    curve.m_valueDate = date;
}

} // namespace kez::valuation
