#pragma once

// Reading and writing pieces shared by the market-object JSON forms. Every reader names the key it
// was reading when a value has the wrong kind, so that a refused document says where.

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kez/core/Currency.hpp"
#include "kez/curves/GenericCurve.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace market_json {

using json = nlohmann::json;

// Refuses a value nested deeper than kMaxMarketObjectJsonDepth (without recursion).
void checkDepth(const json& value);
// Refuses a value that is not an object, as the defaulted reads would.
void requireObject(const json& value, const char* what);

[[noreturn]] void wrongKind(const char* expected, const json& value, const std::string& key);

// Reads of a value found under key (the key only names it in messages).
double numberOf(const json& value, const std::string& key);
// Integers: any number (a floating one truncated) or a boolean; out-of-range values raise.
int integerOf(const json& value, const std::string& key);
bool booleanOf(const json& value, const std::string& key);
const std::string& textOf(const json& value, const std::string& key);
Date dateOf(const json& value, const std::string& key);
Period tenorOf(const json& value, const std::string& key);
std::vector<double> numbersOf(const json& value, const std::string& key);
std::vector<int> integersOf(const json& value, const std::string& key);

// Defaulted reads of object members; a null member counts as absent only where stated.
const json* member(const json& object, const char* key);
double numberOr(const json& object, const char* key, double fallback);
int integerOr(const json& object, const char* key, int fallback);
bool booleanOr(const json& object, const char* key, bool fallback);
std::string textOr(const json& object, const char* key, const std::string& fallback);
Date dateOr(const json& object, const char* key);
// The list is emptied; an array under the key fills it.
void readDates(const json& object, const char* key, std::vector<Date>& dates);
void readNumbers(const json& object, const char* key, std::vector<double>& numbers);
void readTenors(const json& object, const char* key, std::vector<Period>& tenors);

// Sets a member of an object. Members put in byte order of their keys go in at the end without a
// search; any other order still works, at the cost of one.
template <typename T>
void put(json::object_t& object, const char* key, T&& value) {
    object.insert_or_assign(object.end(), key, std::forward<T>(value));
}

// nlohmann's converting constructor runs to_json on the value it is building: a writer that throws
// after giving that value members leaves them with no destructor to free them. Writers therefore
// build into a local value and hand it over only once it is complete.
template <typename Write>
void writeThenHandOver(json& out, Write&& write) {
    json built;
    write(built);
    out = std::move(built);
}

// The outputs a writer is written once over, so that the value and the text of a form cannot
// drift apart: TreeOutput builds the JSON value, TextOutput prints the text marketObjectJsonText
// gives for that value (two blanks per level, members in byte order of their keys, the JSON
// library's shortest round-trip doubles) without building it. Both take the same calls: a key
// before each member value, begin/end around objects and arrays. A member whose key was already
// set in its object replaces it. Numbers must be finite; the name goes into the refusal.
class TreeOutput {
public:
    explicit TreeOutput(json& root) : m_root(root) {}
    void beginObject() { open(json(json::value_t::object)); }
    void beginArray() { open(json(json::value_t::array)); }
    void endObject() { m_open.pop_back(); }
    void endArray() { m_open.pop_back(); }
    void key(std::string_view key) { m_key = key; }
    void number(double value, const char* name);
    void integer(std::int64_t value) { place(json(value)); }
    void boolean(bool value) { place(json(value)); }
    void text(std::string_view value) { place(json(std::string(value))); }

private:
    json& place(json&& value);
    void open(json&& value) { m_open.push_back(&place(std::move(value))); }

    json& m_root;
    // The containers being filled, outermost first: a child is placed only when it is complete,
    // so the parents' storage does not move under these.
    std::vector<json*> m_open;
    std::string_view m_key;
};

class TextOutput {
public:
    TextOutput() { m_text.reserve(4096); }
    void beginObject() { open(true); }
    void beginArray() { open(false); }
    void endObject();
    void endArray() { close(']'); }
    // The key must stay alive until its object ends.
    void key(std::string_view key);
    void number(double value, const char* name);
    void integer(std::int64_t value);
    void boolean(bool value);
    void text(std::string_view value);
    std::string take() { return std::move(m_text); }

private:
    struct Level {
        bool object;
        std::size_t count;
        std::size_t firstMember; // index into m_members
        bool ordered;            // keys so far strictly increasing
    };
    struct Member {
        std::size_t start; // the line break that begins the member
        std::string_view key;
    };
    void beforeValue();
    void open(bool object);
    void close(char bracket);
    void newLine(std::size_t depth);
    void escaped(std::string_view text);
    void orderMembers(const Level& level);

    std::string m_text;
    std::vector<Level> m_levels;
    std::vector<Member> m_members;
};

std::string jsonDateText(const Date& date);

template <typename Output>
void numbersMember(Output& out, const char* key, const std::vector<double>& values) {
    out.key(key);
    out.beginArray();
    for (double v : values) out.number(v, key);
    out.endArray();
}

template <typename Output>
void textMember(Output& out, const char* key, std::string_view value) {
    out.key(key);
    out.text(value);
}

template <typename Output>
void integerMember(Output& out, const char* key, std::int64_t value) {
    out.key(key);
    out.integer(value);
}

template <typename Output>
void booleanMember(Output& out, const char* key, bool value) {
    out.key(key);
    out.boolean(value);
}

template <typename Output>
void numberMember(Output& out, const char* key, double value) {
    out.key(key);
    out.number(value, key);
}

// Refuses the first non-finite number of the list.
void checkFinite(const std::vector<double>& values, const char* key);

// A writer run over a TreeOutput into out (handed over complete), or over a TextOutput.
template <typename Write>
void writeTree(json& out, Write&& write) {
    writeThenHandOver(out, [&](json& j) {
        TreeOutput tree(j);
        write(tree);
    });
}
template <typename Write>
std::string writeText(Write&& write) {
    TextOutput text;
    write(text);
    return text.take();
}

// Writers. Numbers must be finite: a JSON document has no NaN or infinity, and a value written as
// null would not read back.
double finite(double value, const char* key);
json numbersArray(const std::vector<double>& values, const char* key);
json datesArray(const std::vector<Date>& dates);
std::string jsonDateText(const Date& date);
// The calendar's centre codes joined by "," (its pseudo-centres left out); "" for none.
std::string calendarText(const Calendar& calendar);
// The calendar of a centre-code text read under key; a centre the holiday table does not hold
// raises Error "unknown calendar centre "<code>" in "<text>" under "<key>"".
Calendar knownCalendarOf(const std::string& text, const char* key);
// A currency text as written; "NOTSET" reads as the unset currency.
Currency currencyOf(const json& value, const std::string& key);

// The generic-curve part (every curve built on GenericCurve), as members of the open object, in
// byte order of their keys; membersAfterMethod(out) writes the caller's members that sort between
// "m_interpolationMethod" and "m_label". The interpolated variable and method written are the
// given ones, where a form fixes them. checkGenericCurveNumbers goes first, so that a refusal
// names the first bad list in the order times, variables, bids, offers.
void checkGenericCurveNumbers(const GenericCurve& curve);
template <typename Output, typename Members>
void writeGenericCurve(Output& out, const GenericCurve& curve, int variable, int method, Members&& membersAfterMethod) {
    numbersMember(out, "m_bids", curve.m_bids);
    out.key("m_dates");
    out.beginArray();
    for (const Date& d : curve.m_dates) out.text(jsonDateText(d));
    out.endArray();
    integerMember(out, "m_dayCounter", static_cast<int>(curve.m_dayCounter.convention()));
    integerMember(out, "m_interpolatedVariable", variable);
    integerMember(out, "m_interpolationMethod", method);
    membersAfterMethod(out);
    textMember(out, "m_label", curve.m_label);
    numbersMember(out, "m_offers", curve.m_offers);
    textMember(out, "m_referenceDate", jsonDateText(curve.m_referenceDate));
    numbersMember(out, "m_times", curve.m_times);
    textMember(out, "m_valueDate", jsonDateText(curve.m_valueDate));
    numbersMember(out, "m_variables", curve.m_variables);
}
template <typename Output>
void writeGenericCurve(Output& out, const GenericCurve& curve) {
    writeGenericCurve(out, curve, curve.m_interpolatedVariable, curve.m_interpolationMethod, [](Output&) {});
}
// Reads the keys of the part (step 1 of the reader); the interpolation choice is the caller's.
void readGenericCurveMembers(const json& j, GenericCurve& curve);
// Refuses two lists of one curve, both given, of unequal length, naming both keys.
void checkSameLength(const std::vector<double>& values, const char* key, const std::vector<double>& nodes,
                     const char* nodesKey);
// The interpolation choice of a spread-capable curve on any generic curve; throws the bare texts
// "Lagrange polynomials is not available" and "Wrong spread interpolation method".
void chooseSpreadInterpolation(GenericCurve& curve);
// Hands equal-length non-empty times and values to the interpolator (clamped ends for method 8).
void loadInterpolator(GenericCurve& curve);

} // namespace market_json
} // namespace kez

namespace kez {

class ForwardCurve;
class ForwardCurve2;
class CreditCurve;
class VolSurface;
class VolSurface2;
class LocalVol;

// The one door to the members the JSON forms read and write that their classes keep private.
struct MarketObjectJsonAccess {
    template <typename Output>
    static void writeForwardCurve(Output& out, const ForwardCurve& curve);
    static void readForwardCurve(const nlohmann::json& j, ForwardCurve& curve);
    template <typename Output>
    static void writeForwardCurve2(Output& out, const ForwardCurve2& curve);
    // The credit curve's own interpolation set-up over its hazard rates or survival probabilities.
    static void loadCreditInterpolation(CreditCurve& curve);
    static void writeVolSurface(nlohmann::json& j, const VolSurface& surface);
    static void readVolSurface(const nlohmann::json& j, VolSurface& surface);
    static void writeVolSurface2(nlohmann::json& j, const VolSurface2& surface);
    static void writeLocalVol(nlohmann::json& j, const LocalVol& model);
    static void readLocalVol(const nlohmann::json& j, LocalVol& model);
};

} // namespace kez
