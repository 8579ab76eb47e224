/*
 * Turns JSON values into typed market data fields and back, failing with a message that names the
 * key when a value does not fit. Reading starts at member, which finds a key, and goes through the
 * fallback helpers to converters that check the JSON kind before converting. On the writing side
 * doubles pass finite, then land either in a tree (TreeOutput) or in text built directly
 * (TextOutput), and both end with members in the same order. For curves, loadInterpolator tests
 * the method that chooseSpreadInterpolation stores, so it has to come after it. Nesting depth is
 * bounded before a document is parsed or printed.
 */
#include "kez/marketdata/MarketObjectJson.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/curves/GenericCurve.hpp"
#include "kez/marketdata/MarketObjectJsonDetail.hpp"
#include "kez/math/XMatrix.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/HolidayTable.hpp"

namespace kez {
namespace market_json {

// The root counts as level 1 and only arrays and objects add a level, so [[1]] has depth 2.
// Scalars are never pushed, except a scalar root, which is popped and skipped.
void checkDepth(const json& value) {
    // An explicit stack: a recursive walk would overflow on exactly the documents it refuses.
    std::vector<std::pair<const json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node->is_structured()) continue;
        if (depth > kMaxMarketObjectJsonDepth)
            KEZ_FAIL("JSON document nested deeper than ", kMaxMarketObjectJsonDepth, " levels");
        for (const json& child : *node)
            if (child.is_structured()) pending.emplace_back(&child, depth + 1);
    }
}

// Called before members are looked up: the library's find answers end() on a non-object, so
// without this check an array or null would read as a document in which every key is absent and
// every fallback applies.
void requireObject(const json& value, const char* what) {
    if (!value.is_object()) KEZ_FAIL("cannot use value() with ", value.type_name(), " (", what, " document)");
}

// integerOf ends in this call with no return after it, so this function must never return
// normally.
void wrongKind(const char* expected, const json& value, const std::string& key) {
    KEZ_FAIL("type must be ", expected, ", but is ", value.type_name(), " (key \"", key, "\")");
}

// Takes integers as well as floating numbers, but not booleans, which integerOf does accept.
double numberOf(const json& value, const std::string& key) {
    if (!value.is_number()) wrongKind("number", value, key);
    return value.get<double>();
}

// Booleans become 0 or 1 and fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
// Whatever does not fit an int fails instead of wrapping.
int integerOf(const json& value, const std::string& key) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    // Has to come before the signed test, since is_number_integer is also true for unsigned
    // values, and one above the int64 range would change sign if read as signed.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            KEZ_FAIL("integer out of range under \"", key, "\": ", u);
        return static_cast<int>(u);
    }
    if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            KEZ_FAIL("integer out of range under \"", key, "\": ", i);
        return static_cast<int>(i);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The bounds are open and one beyond the int limits because the cast truncates:
        // 2147483647.9 is accepted and gives 2147483647, while 2147483648.0 is refused. Written as
        // a negated test so that NaN, which fails both comparisons, is refused too.
        if (!(d > -2147483649.0 && d < 2147483648.0)) KEZ_FAIL("integer out of range under \"", key, "\": ", d);
        return static_cast<int>(d);
    }
    wrongKind("number", value, key);
}

bool booleanOf(const json& value, const std::string& key) {
    if (!value.is_boolean()) wrongKind("boolean", value, key);
    return value.get<bool>();
}

// The reference points into the JSON value, so it is valid only as long as that value lives
// unchanged.
const std::string& textOf(const json& value, const std::string& key) {
    if (!value.is_string()) wrongKind("string", value, key);
    return value.get_ref<const std::string&>();
}

// Empty text stands for the null date, the counterpart of jsonDateText. Other text goes to the
// Date constructor, and both exceptions and thrown string literals are turned into a failure
// naming the text and the key.
Date dateOf(const json& value, const std::string& key) {
    const std::string& text = textOf(value, key);
    if (text.empty()) return Date();
    try {
        return Date(text);
    } catch (const std::exception& e) {
        KEZ_FAIL("bad date \"", text, "\" under \"", key, "\": ", e.what());
    } catch (const char* reason) {
        KEZ_FAIL("bad date \"", text, "\" under \"", key, "\": ", reason);
    }
}

// Unlike dateOf, empty text has no special meaning here and goes to the Period constructor like
// any other.
Period tenorOf(const json& value, const std::string& key) {
    const std::string& text = textOf(value, key);
    try {
        return Period(text);
    } catch (const std::exception& e) {
        KEZ_FAIL("bad tenor \"", text, "\" under \"", key, "\": ", e.what());
    } catch (const char* reason) {
        KEZ_FAIL("bad tenor \"", text, "\" under \"", key, "\": ", reason);
    }
}

// Elements are reported under the key of the array, without their position. One bad element fails
// the whole list.
std::vector<double> numbersOf(const json& value, const std::string& key) {
    if (!value.is_array()) wrongKind("array", value, key);
    std::vector<double> out;
    out.reserve(value.size());
    for (const json& element : value) out.push_back(numberOf(element, key));
    return out;
}

std::vector<int> integersOf(const json& value, const std::string& key) {
    if (!value.is_array()) wrongKind("array", value, key);
    std::vector<int> out;
    out.reserve(value.size());
    for (const json& element : value) out.push_back(integerOf(element, key));
    return out;
}

// Gives nullptr only when the key is absent. A member holding an explicit null is found, so the
// fallback helpers below do not use their fallback for it: {"m_spot": null} fails in numberOf. The
// pointer refers into the object and must not outlive it.
const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

double numberOr(const json& object, const char* key, double fallback) {
    const json* v = member(object, key);
    return v ? numberOf(*v, key) : fallback;
}

int integerOr(const json& object, const char* key, int fallback) {
    const json* v = member(object, key);
    return v ? integerOf(*v, key) : fallback;
}

bool booleanOr(const json& object, const char* key, bool fallback) {
    const json* v = member(object, key);
    return v ? booleanOf(*v, key) : fallback;
}

std::string textOr(const json& object, const char* key, const std::string& fallback) {
    const json* v = member(object, key);
    return v ? textOf(*v, key) : fallback;
}

Date dateOr(const json& object, const char* key) {
    const json* v = member(object, key);
    return v ? dateOf(*v, key) : Date();
}

// An absent key or a value that is not an array leaves the list empty, but a bad element inside an
// array still fails. The list is cleared first, so old dates never survive the call.
void readDates(const json& object, const char* key, std::vector<Date>& dates) {
    dates.clear();
    const json* v = member(object, key);
    if (v == nullptr || !v->is_array()) return;
    dates.reserve(v->size());
    for (const json& element : *v) dates.push_back(dateOf(element, key));
}

// Stricter than readDates: a value that is present but not an array fails. The new list is
// complete before it is assigned, so a failure leaves the old numbers in place.
void readNumbers(const json& object, const char* key, std::vector<double>& numbers) {
    const json* v = member(object, key);
    numbers = v ? numbersOf(*v, key) : std::vector<double>();
}

void readTenors(const json& object, const char* key, std::vector<Period>& tenors) {
    tenors.clear();
    const json* v = member(object, key);
    if (v == nullptr || !v->is_array()) return;
    tenors.reserve(v->size());
    for (const json& element : *v) tenors.push_back(tenorOf(element, key));
}

// JSON has no form for NaN or infinity, and the library would print them as null, which numberOf
// then refuses on reading. Failing here names the key while it is still known.
double finite(double value, const char* key) {
    if (!std::isfinite(value)) KEZ_FAIL("cannot write the non-finite number ", value, " under \"", key, "\"");
    return value;
}

json numbersArray(const std::vector<double>& values, const char* key) {
    json::array_t out;
    out.reserve(values.size());
    for (double v : values) out.emplace_back(finite(v, key));
    return json(std::move(out));
}

// The null date becomes empty text, which dateOf reads back as the null date.
std::string jsonDateText(const Date& date) { return date.IsNull() ? std::string() : date.ToISOString(); }

std::string calendarText(const Calendar& calendar) {
    std::string text;
    for (const std::string& code : calendar.CentreCodes()) {
        // These codes are left out of the text; knownCalendarOf passes over the same ones, so the
        // two lists belong together.
        if (code.empty() || code == "Added" || code == "NONUSD") continue;
        if (!text.empty()) text += ',';
        text += code;
    }
    return text;
}

Calendar knownCalendarOf(const std::string& text, const char* key) {
    Calendar calendar(text);
    // The constructor takes any text, cutting a six-letter one in two ("TARGET" would read as the
    // centres "TAR" and "GET"); a centre the holiday table does not hold is a misspelt document.
    auto& table = HolidayTable::instance();
    for (const std::string& code : calendar.CentreCodes()) {
        // Entries that calendarText would not write are not looked up in the holiday table either.
        if (code.empty() || code == "Added" || code == "NONUSD") continue;
        if (!table.hasCentre(code))
            KEZ_FAIL("unknown calendar centre \"", code, "\" in \"", text, "\" under \"", key, "\"");
    }
    return calendar;
}

// The word NOTSET stands for a default-constructed Currency and is not passed on as a code.
Currency currencyOf(const json& value, const std::string& key) {
    const std::string& text = textOf(value, key);
    return text == "NOTSET" ? Currency() : Currency(text);
}

json datesArray(const std::vector<Date>& dates) {
    json::array_t out;
    out.reserve(dates.size());
    for (const Date& d : dates) out.emplace_back(jsonDateText(d));
    return json(std::move(out));
}

void checkFinite(const std::vector<double>& values, const char* key) {
    for (double v : values) finite(v, key);
}

// Checks the four number lists of a curve ahead of writing, so that a failure names the list which
// holds the bad value.
void checkGenericCurveNumbers(const GenericCurve& curve) {
    checkFinite(curve.m_times, "m_times");
    checkFinite(curve.m_variables, "m_variables");
    checkFinite(curve.m_bids, "m_bids");
    checkFinite(curve.m_offers, "m_offers");
}

// ---------------------------------------------------------------- outputs

void TreeOutput::number(double value, const char* name) { place(json(finite(value, name))); }

// Stores a finished value where the output currently stands: as the root when no container is
// open, otherwise at the end of the innermost open array or under m_key in the innermost open
// object. The returned reference is to the stored value; in an array it holds only until the next
// element is added, since the vector may then move its elements.
json& TreeOutput::place(json&& value) {
    if (m_open.empty()) {
        m_root = std::move(value);
        return m_root;
    }
    json& parent = *m_open.back();
    if (parent.is_array()) {
        json::array_t& a = parent.get_ref<json::array_t&>();
        a.push_back(std::move(value));
        return a.back();
    }
    json::object_t& o = parent.get_ref<json::object_t&>();
    // The hint at the end makes insertion cheap when keys arrive in ascending order. A repeated
    // key replaces the earlier value, which orderMembers reproduces for text.
    return o.insert_or_assign(o.end(), std::string(m_key), std::move(value))->second;
}

void TextOutput::newLine(std::size_t depth) {
    m_text += '\n';
    m_text.append(2 * depth, ' ');
}

// Writes the separator and line break an array element needs. At the root nothing is written, and
// in an object key has already written them.
void TextOutput::beforeValue() {
    if (m_levels.empty() || m_levels.back().object) return; // a member value follows its key
    Level& level = m_levels.back();
    if (level.count++ > 0) m_text += ',';
    newLine(m_levels.size());
}

void TextOutput::open(bool object) {
    // Must run before the new level is pushed, so that the container counts as an element of its
    // parent and is indented at the parent's depth.
    beforeValue();
    m_text += object ? '{' : '[';
    // The members of all open objects share one stack; firstMember marks where those of this
    // object begin.
    m_levels.push_back(Level{object, 0, m_members.size(), true});
}

void TextOutput::close(char bracket) {
    const Level level = m_levels.back();
    m_levels.pop_back();
    if (level.object) {
        // Reordering has to happen before the closing line break and bracket are added, because
        // orderMembers takes the last member to run to the end of the text.
        if (!level.ordered) orderMembers(level);
        m_members.resize(level.firstMember);
    }
    // The level is already popped, so the bracket lines up with the parent. An empty container
    // gets no line break and stays {} or [].
    if (level.count > 0) newLine(m_levels.size());
    m_text += bracket;
}

void TextOutput::endObject() { close('}'); }

void TextOutput::key(std::string_view key) {
    Level& level = m_levels.back();
    if (level.count > 0) {
        m_text += ',';
        // Closing an object drops its entries from m_members, so back() is the previous member of
        // this same object even after a nested one. An equal key also clears the flag, which sends
        // duplicates through orderMembers.
        if (level.ordered && !(m_members.back().key < key)) level.ordered = false;
    }
    ++level.count;
    // The start is taken after the comma and before the line break, so each piece carries its own
    // indentation and can be moved without its separator.
    m_members.push_back(Member{m_text.size(), key});
    newLine(m_levels.size());
    escaped(key);
    m_text += ": ";
}

// Members written out of key order are put in order, a later member replacing an earlier one of
// the same key, as the object of TreeOutput holds them.
void TextOutput::orderMembers(const Level& level) {
    const std::size_t first = level.firstMember, n = m_members.size() - first;
    std::vector<std::pair<std::string_view, std::string_view>> pieces;
    pieces.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t start = m_members[first + i].start;
        // Each later member starts after the comma that ends this one.
        const std::size_t end = i + 1 < n ? m_members[first + i + 1].start - 1 : m_text.size();
        pieces.emplace_back(m_members[first + i].key, std::string_view(m_text).substr(start, end - start));
    }
    // Stability keeps equal keys in writing order, so the last of a run is the latest. Members
    // b:1, a:2, b:3 sort to a:2, b:1, b:3; the loop below skips b:1 and leaves a:2, b:3.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string ordered;
    ordered.reserve(m_text.size() - m_members[first].start);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 < n && pieces[i + 1].first == pieces[i].first) continue;
        if (kept++ > 0) ordered += ',';
        ordered.append(pieces[i].second);
    }
    // The pieces are views into m_text, so the new order is built in a separate string before the
    // text is replaced. Starts recorded for enclosing objects lie before this range and stay
    // correct.
    m_text.replace(m_members[first].start, std::string::npos, ordered);
}

void TextOutput::escaped(std::string_view text) {
    // Plain printable ASCII stands as it is; anything else takes the JSON library's own escaping
    // and its refusal of invalid UTF-8, so that the text is the one its printer gives.
    bool plain = true;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') {
            plain = false;
            break;
        }
    }
    if (plain) {
        m_text += '"';
        m_text.append(text);
        m_text += '"';
    } else {
        m_text += json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::strict);
    }
}

void TextOutput::number(double value, const char* name) {
    beforeValue();
    char digits[64];
    // The library's own shortest round-trip conversion, used by its printer too, so 1 is written
    // as 1.0 in both outputs. It expects a finite value.
    const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, finite(value, name));
    m_text.append(digits, static_cast<std::size_t>(end - digits));
}

void TextOutput::integer(std::int64_t value) {
    beforeValue();
    // The longest 64-bit value, sign included, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

void TextOutput::boolean(bool value) {
    beforeValue();
    m_text += value ? "true" : "false";
}

void TextOutput::text(std::string_view value) {
    beforeValue();
    escaped(value);
}

void readGenericCurveMembers(const json& j, GenericCurve& curve) {
    requireObject(j, "curve");
    curve.m_referenceDate = dateOr(j, "m_referenceDate");
    readDates(j, "m_dates", curve.m_dates);
    readNumbers(j, "m_times", curve.m_times);
    readNumbers(j, "m_variables", curve.m_variables);
    readNumbers(j, "m_bids", curve.m_bids);
    readNumbers(j, "m_offers", curve.m_offers);
    curve.m_label = textOr(j, "m_label", "");
    const int variable = integerOr(j, "m_interpolatedVariable", 0);
    // Values outside -1 to 21 fall back to 0, so 22 reads as 0. Values inside that range but
    // unknown to chooseSpreadInterpolation, such as 3, are kept here and refused there.
    curve.m_interpolatedVariable = variable < -1 || variable > 21 ? 0 : variable;
    curve.m_interpolationMethod = integerOr(j, "m_interpolationMethod", 2);
    curve.m_dayCounter = DayCounter(integerOr(j, "m_dayCounter", 0));
    const json* valueDate = member(j, "m_valueDate");
    // Only an absent key falls back to the reference date, which must therefore be read first;
    // empty text gives the null date.
    curve.m_valueDate = valueDate ? dateOf(*valueDate, "m_valueDate") : curve.m_referenceDate;
    // Nodes without their values (or values without nodes) would leave the interpolator as it was:
    // a template's figures, or none, under the lists the document shows.
    checkSameLength(curve.m_variables, "m_variables", curve.m_times, "m_times");
}

void checkSameLength(const std::vector<double>& values, const char* key, const std::vector<double>& nodes,
                     const char* nodesKey) {
    // An empty list on either side passes. Three values against four nodes fail, while none
    // against four are accepted.
    if (values.empty() || nodes.empty() || values.size() == nodes.size()) return;
    KEZ_FAIL("\"", key, "\" holds ", values.size(), " values where \"", nodesKey, "\" holds ", nodes.size());
}

void chooseSpreadInterpolation(GenericCurve& curve) {
    if (curve.m_interpolationMethod == 5) throw "Lagrange polynomials is not available";
    // Must precede the switch: method 7 fixes the variable at 2, so a curve holding variable 3
    // gets kind 2 instead of the throw below.
    if (curve.m_interpolationMethod == 7) curve.m_interpolatedVariable = 2;
    int kind;
    switch (curve.m_interpolatedVariable) {
    case -1: case 0: case 1: case 21: kind = 1; break;
    case 2: case 5: case 7: case 20: kind = 2; break;
    default: throw "Wrong spread interpolation method";
    }
    curve.m_interpolation.m_method = static_cast<InterpolationMethod>(curve.m_interpolationMethod);
    curve.m_interpolation.m_extrapolation = static_cast<ExtrapolationMethod>(kind);
}

void loadInterpolator(GenericCurve& curve) {
    // With no nodes, or with lists of different length, the interpolator keeps the X and Y it had.
    if (curve.m_times.empty() || curve.m_times.size() != curve.m_variables.size()) return;
    curve.m_interpolation.X = curve.m_times;
    curve.m_interpolation.Y = curve.m_variables;
    if (curve.m_interpolation.m_method == 8) curve.m_interpolation.autoSetBoundaryDerivatives();
}

} // namespace market_json

// The depth check comes first because dump recurses once per level. Two spaces of indent match
// TextOutput::newLine, and invalid UTF-8 throws instead of being replaced.
std::string marketObjectJsonText(const nlohmann::json& value) {
    market_json::checkDepth(value);
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
}

nlohmann::json parseMarketObjectJson(const std::string& text) {
    // The parser and the printer recurse once per level: the depth is bounded on the raw text.
    int depth = 0;
    // Brackets inside strings are not levels, so strings are tracked along with their backslash
    // escapes: {"a":"\"["} has depth 1. Unbalanced brackets are left for the parser to refuse.
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxMarketObjectJsonDepth)
                KEZ_FAIL("JSON document nested deeper than ", kMaxMarketObjectJsonDepth, " levels");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    // The flags ask for an exception on malformed text and for comments to be refused.
    return nlohmann::json::parse(text, nullptr, true, false);
}

void copyAliasKey(nlohmann::json& object, const char* userKey, const char* memberKey) {
    // The member name wins over the alias, even when it holds null. The alias stays in the object
    // beside the copy.
    if (!object.is_object() || object.contains(memberKey)) return;
    const auto it = object.find(userKey);
    if (it != object.end()) object[memberKey] = *it;
}

namespace {

std::string lettersAndDigitsUpper(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

// Any non-zero integer is true. Text is compared without case, blanks or punctuation, so " yes "
// is true. Floating numbers, null and unknown words give the default.
bool jsonToBool(const nlohmann::json& value, bool defaultValue) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer() || value.is_number_unsigned()) return value.get<std::int64_t>() != 0;
    if (value.is_string()) {
        const std::string t = lettersAndDigitsUpper(value.get_ref<const std::string&>());
        if (t == "TRUE" || t == "YES" || t == "Y" || t == "1") return true;
        if (t == "FALSE" || t == "NO" || t == "N" || t == "0") return false;
    }
    return defaultValue;
}

// The order of the keys is their priority. Unlike member, a null value counts as absent and the
// search moves on to the next key.
const nlohmann::json* findFirstPresentKey(const nlohmann::json& value, const std::vector<std::string>& keys) {
    if (!value.is_object()) return nullptr;
    for (const std::string& key : keys) {
        const auto it = value.find(key);
        if (it != value.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

std::vector<std::vector<double>> matrixToRows(const XMatrix& matrix) {
    std::vector<std::vector<double>> rows(matrix.rows());
    for (std::uint64_t j = 0; j < matrix.rows(); ++j) {
        rows[j].resize(matrix.cols());
        for (std::uint64_t k = 0; k < matrix.cols(); ++k) rows[j][k] = matrix.at(j, k);
    }
    return rows;
}

// Gives 0 for spot and 1 for forward, from a code or from text: "Spot Delta" becomes SPOTDELTA and
// gives 0. Spot is tested first, so text naming both gives 0. Other codes, such as 2, and other
// kinds of value give the default.
int parseDeltaType(const nlohmann::json& value, int defaultCode) {
    if (value.is_string()) {
        const std::string t = lettersAndDigitsUpper(value.get_ref<const std::string&>());
        if (t == "0" || (t.size() >= 4 && t.find("SPOT") != std::string::npos)) return 0;
        if (t == "1" || (t.size() >= 7 && t.find("FORWARD") != std::string::npos)) return 1;
        return defaultCode;
    }
    if (value.is_number_integer() || value.is_number_unsigned()) {
        const std::int64_t code = value.get<std::int64_t>();
        if (code == 0 || code == 1) return static_cast<int>(code);
    }
    return defaultCode;
}

} // namespace kez
