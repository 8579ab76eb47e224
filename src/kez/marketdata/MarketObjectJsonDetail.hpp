#pragma once

// Reading and writing pieces shared by the market-object JSON forms. Every reader names the key it
// was reading when a value has the wrong kind, so that a refused document says where.

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "kez/core/Currency.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

namespace kez {

class GenericCurve;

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

// Writers. Numbers must be finite: a JSON document has no NaN or infinity, and a value written as
// null would not read back.
double finite(double value, const char* key);
json numbersArray(const std::vector<double>& values, const char* key);
json datesArray(const std::vector<Date>& dates);
std::string dateText(const Date& date);
// The calendar's centre codes joined by "," (its pseudo-centres left out); "" for none.
std::string calendarText(const Calendar& calendar);
// A currency text as written; "NOTSET" reads as the unset currency.
Currency currencyOf(const json& value, const std::string& key);

// The generic-curve part (every curve built on GenericCurve), into an object.
void writeGenericCurve(json& j, const GenericCurve& curve);
// Reads the keys of the part (step 1 of the reader); the interpolation choice is the caller's.
void readGenericCurveMembers(const json& j, GenericCurve& curve);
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
    static void writeForwardCurve(nlohmann::json& j, const ForwardCurve& curve);
    static void readForwardCurve(const nlohmann::json& j, ForwardCurve& curve);
    static void writeForwardCurve2(nlohmann::json& j, const ForwardCurve2& curve);
    // The credit curve's own interpolation set-up over its hazard rates or survival probabilities.
    static void loadCreditInterpolation(CreditCurve& curve);
    static void writeVolSurface(nlohmann::json& j, const VolSurface& surface);
    static void readVolSurface(const nlohmann::json& j, VolSurface& surface);
    static void writeVolSurface2(nlohmann::json& j, const VolSurface2& surface);
    static void writeLocalVol(nlohmann::json& j, const LocalVol& model);
    static void readLocalVol(const nlohmann::json& j, LocalVol& model);
};

} // namespace kez
