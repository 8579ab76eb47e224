/*
 * Turns FX volatility surfaces into JSON and reads the one-sided surface back. Reading first
 * copies user-style keys to member names, then refuses a document that lacks an essential part,
 * then fills the surface. What the document leaves out is finally derived: deltas and put flags
 * from the quote labels, dates from the tenors, and per-expiry types from single settings. Order
 * matters throughout, since the matrix check needs deltas and expiries, and the date derivation
 * needs the calendar and spot date. Text output is printed from the same JSON value.
 */
#include <cstdlib>

#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/marketdata/MarketObjectJsonDetail.hpp"
#include "kez/math/XMatrix.hpp"
#include "kez/time/DateAdjusterRule.hpp"

namespace kez {

using namespace market_json;

namespace {

json fxVolRows(const XMatrix& matrix, const char* key) {
    json rows = json::array();
    for (const std::vector<double>& row : matrixToRows(matrix)) rows.push_back(numbersArray(row, key));
    return rows;
}

// The number in a quote label before its put or call letter ("25P" 25), 0 when none reads.
double fxVolLabelNumber(const std::string& text) { return std::atof(text.c_str()); }

// The dates a surface is built on: an empty text there would read as no date and move every
// expiry time, so it is refused as a blank one is.
void refuseEmptyDate(const json& value, const std::string& where) {
    if (value.is_string() && value.get_ref<const std::string&>().empty())
        KEZ_FAIL("bad date \"\" under ", where, ": the surface needs a date there");
}

// The matrix is the surface: {}, "" or 0 read as no matrix gave a surface that failed at its first
// query and wrote a text that did not read back. One row per expiry, one column per quote label.
XMatrix fxVolMatrix(const json& vols, const FXVolSurface& s) {
    if (!vols.is_array() || vols.empty())
        wrongKind("matrix of numbers (one row per expiry, one column per quote label)", vols, "volatilities");
    std::vector<std::vector<double>> rows;
    for (const json& row : vols) {
        rows.push_back(numbersOf(row, "volatilities"));
        // Each row is compared with the first, so the first passes against itself and the message
        // comes at the first row that differs.
        if (rows.back().size() != rows.front().size()) KEZ_FAIL("the rows under \"volatilities\" differ in length");
    }
    // Relies on the caller having filled expiry dates, tenors and deltas already. Expiry dates
    // decide the row count when there are any, otherwise the tenors do. With 3 expiries and 5
    // deltas the matrix must be 3 x 5; a count that is zero switches off its half of the check.
    const std::size_t expiries = !s.m_expiryDates.empty() ? s.m_expiryDates.size() : s.m_tenors.size();
    if ((expiries != 0 && rows.size() != expiries) || (!s.m_deltas.empty() && rows.front().size() != s.m_deltas.size()))
        KEZ_FAIL("the matrix under \"volatilities\" is ", rows.size(), " x ", rows.front().size(),
                 " where the surface has ", expiries, " expiries and ", s.m_deltas.size(), " quote labels");
    XMatrix matrix(rows.size(), rows.empty() ? 0 : rows.front().size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) matrix.at(r, c) = rows[r][c];
    return matrix;
}

// The table's reading of a text, the empty and the blank text refused as every reader refuses them;
// the integer code that toJson writes; no member, Act365Fixed.
DayCounter fxVolDayCounter(const json* dc) {
    if (dc == nullptr || dc->is_null()) return DayCounter(DayCounter::Act365Fixed);
    if (dc->is_number_integer() || dc->is_number_unsigned()) return DayCounter(integerOf(*dc, "dayCounter"));
    if (!dc->is_string()) wrongKind("day-count text or integer code", *dc, "dayCounter");
    const std::string& text = dc->get_ref<const std::string&>();
    // The constructor's exception is caught and raised again so that the message names the key and
    // the text that was given.
    try {
        return DayCounter(text);
    } catch (const std::exception& e) {
        KEZ_FAIL("bad day count \"", text, "\" under \"dayCounter\": ", e.what());
    }
}

} // namespace

// Changes the document in place, so a caller that must keep its original passes a copy, as
// from_json does. Anything other than an object is left untouched for the caller to refuse.
void normalizeFXVolSurfaceJson(nlohmann::json& j) {
    if (!j.is_object()) return;
    // Only the user form lists the matrix tenor by tenor; a member-form matrix is read as written.
    const bool userMatrix = !j.contains("volatilities") && j.contains("Volatilities");
    copyAliasKey(j, "ReferenceDate", "m_referenceDate");
    copyAliasKey(j, "SpotDate", "m_spotDate");
    copyAliasKey(j, "Spot", "m_spot");
    copyAliasKey(j, "Tenors", "m_tenors");
    copyAliasKey(j, "DeltaStrings", "m_deltaStrings");
    copyAliasKey(j, "Volatilities", "volatilities");
    copyAliasKey(j, "Pair", "pair");
    copyAliasKey(j, "ForeignRateCurve", "foreign_rate_curve");
    copyAliasKey(j, "DomesticRateCurve", "domestic_rate_curve");
    copyAliasKey(j, "FXForwardPointsCurve", "fx_forward_points_curve");
    copyAliasKey(j, "DayCounter", "dayCounter");
    // Comes after the alias copies, so that both dates are looked for under their member names. A
    // document with no spot date uses its reference date as spot.
    if (!j.contains("m_spotDate") && j.contains("m_referenceDate")) j["m_spotDate"] = j["m_referenceDate"];
    // The text forms count only when the numeric member is absent, and "SmileInterp" is asked
    // before "SmileInterpolation". Linear gives 0 and any other text gives 2. The short text
    // "LINEAR" is recognised under "SmileInterpolation" alone. If neither key holds text, the
    // member stays absent and the reader applies its default.
    if (!j.contains("m_smileInterp")) {
        const json* interp = member(j, "SmileInterp");
        const json* interpolation = member(j, "SmileInterpolation");
        if (interp != nullptr && interp->is_string()) {
            j["m_smileInterp"] = interp->get<std::string>() == "LINEARINTERPOLATION" ? 0 : 2;
        } else if (interpolation != nullptr && interpolation->is_string()) {
            const std::string& t = interpolation->get_ref<const std::string&>();
            j["m_smileInterp"] = t == "LINEAR" || t == "LINEARINTERPOLATION" ? 0 : 2;
        }
    }
    copyAliasKey(j, "PremiumAdjusted", "m_premiumAdjusted");
    copyAliasKey(j, "premiumAdjusted", "m_premiumAdjusted");
    copyAliasKey(j, "CalculatedTarget", "m_calculatedTarget");
    copyAliasKey(j, "DateAdjusterRule", "dateAdjusterRule");
    // Indexing a non-const nlohmann object creates a missing key with a null value. The erase
    // below takes it out again, so that a document without a matrix is still reported as lacking
    // one. The reference is dead after the erase, hence the immediate return.
    json& vols = j["volatilities"];
    if (vols.is_null()) {
        j.erase("volatilities");
        return;
    }
    const json* tenors = member(j, "m_tenors");
    const json* labels = member(j, "m_deltaStrings");
    if (!userMatrix || tenors == nullptr || labels == nullptr || !tenors->is_array() || !labels->is_array() ||
        !vols.is_array() || vols.empty() || !vols[0].is_array() || vols.size() != tenors->size() ||
        vols[0].size() != labels->size())
        return;
    json transposed = json::array();
    for (std::size_t d = 0; d < labels->size(); ++d) {
        json row = json::array();
        for (const json& old : vols) {
            if (!old.is_array() || d >= old.size()) wrongKind("array of one value per quote label", old, "Volatilities");
            row.push_back(old[d]);
        }
        transposed.push_back(std::move(row));
    }
    vols = std::move(transposed);
}

// Writes the member form that from_json reads. Optional lists are left out when empty, and the
// reader then fills them with derived values.
void to_json(nlohmann::json& out, const FXVolSurface& s) {
    writeThenHandOver(out, [&](json& j) {
        j = json::object();
        j["m_referenceDate"] = jsonDateText(s.m_referenceDate);
        j["m_spotDate"] = jsonDateText(s.m_spotDate);
        j["m_spot"] = finite(s.m_spot, "m_spot");
        json tenors = json::array();
        for (const Period& tenor : s.m_tenors) tenors.push_back(tenor.text());
        j["m_tenors"] = std::move(tenors);
        j["m_deltaStrings"] = s.m_deltaStrings;
        j["m_deltas"] = numbersArray(s.m_deltas, "m_deltas");
        j["m_expiryDates"] = datesArray(s.m_expiryDates);
        // A surface without rows writes no matrix key, and from_json refuses such a document by
        // naming the key.
        if (s.m_volatilities.rows() > 0) j["volatilities"] = fxVolRows(s.m_volatilities, "volatilities");
        // A missing curve is written as a default-constructed one, so the three curve keys are
        // present in every document. The price is that a null pointer does not read back as null,
        // since the reader creates a curve for each key it finds.
        j["foreign_rate_curve"] = s.m_foreignRateCurve ? json(*s.m_foreignRateCurve) : json(YieldCurve());
        j["domestic_rate_curve"] = s.m_domesticRateCurve ? json(*s.m_domesticRateCurve) : json(YieldCurve());
        j["fx_forward_points_curve"] =
            s.m_fxForwardPointsCurve ? json(*s.m_fxForwardPointsCurve) : json(FXForwardPointsCurve());
        if (!s.m_deltaTypes.empty()) j["m_deltaTypes"] = s.m_deltaTypes;
        if (!s.m_atmVolTypes.empty()) j["m_atmVolTypes"] = s.m_atmVolTypes;
        if (!s.m_phi.empty()) j["m_phi"] = s.m_phi;
        j["pair"] = s.m_pair;
        j["base_currency"] = s.m_baseCurrency.ToString();
        j["term_currency"] = s.m_termCurrency.ToString();
        j["type"] = "FX";
        // Written as the integer code, which fxVolDayCounter accepts beside the text form.
        j["dayCounter"] = static_cast<int>(s.m_dayCounter.convention());
        j["m_smileInterp"] = s.m_smileInterp;
        j["m_premiumAdjusted"] = s.m_premiumAdjusted;
        // What the surface holds besides the quotes, under the keys the reader takes them from.
        j["calendar"] = calendarText(s.m_calendar);
        j["dateAdjusterRule"] = DateAdjusterRuleToString(static_cast<DateAdjusterRule>(s.m_dateAdjusterRule));
        j["m_calculatedTarget"] = s.m_calculatedTarget;
        // The dates and times the lookups read, which the reader derives only from tenors.
        j["m_deliveryDates"] = datesArray(s.m_deliveryDates);
        j["m_expiryTimes"] = numbersArray(s.m_expiryTimes, "m_expiryTimes");
        j["m_deliveryTimes"] = numbersArray(s.m_deliveryTimes, "m_deliveryTimes");
        j["m_putWingRatios"] = numbersArray(s.m_putWingRatios, "m_putWingRatios");
        j["m_callWingRatios"] = numbersArray(s.m_callWingRatios, "m_callWingRatios");
    });
}

// Overwrites s member by member. Some members have no default and keep what s held before the call
// when the document is silent: the calendar, the three curve pointers, and the currencies when
// neither the two keys nor the pair text supply them. Start from a fresh surface if nothing may
// carry over. A failure part way leaves the members read so far in place.
void from_json(const nlohmann::json& source, FXVolSurface& s) {
    checkDepth(source);
    requireObject(source, "FX volatility surface");
    json j = source;
    normalizeFXVolSurfaceJson(j);
    // A surface is its spot, reference date, expiries and volatility matrix: a document without one
    // of them would read as a surface that fails at its first query (or answers with a spot of 0).
    std::string missing;
    // All gaps are collected before failing, so one message names them together. A document with
    // just a spot reports "m_referenceDate, volatilities, m_expiryDates (or m_tenors)".
    for (const char* key : {"m_spot", "m_referenceDate", "volatilities"})
        if (member(j, key) == nullptr) missing += std::string(missing.empty() ? "" : ", ") + key;
    if (member(j, "m_expiryDates") == nullptr && member(j, "m_tenors") == nullptr)
        missing += std::string(missing.empty() ? "" : ", ") + "m_expiryDates (or m_tenors)";
    if (!missing.empty()) KEZ_FAIL("the FX volatility surface document lacks ", missing);
    for (const char* key : {"m_referenceDate", "m_spotDate"})
        if (const json* v = member(j, key)) refuseEmptyDate(*v, std::string("\"") + key + "\"");
    // Positions in the message count from 0.
    if (const json* v = member(j, "m_expiryDates"); v != nullptr && v->is_array())
        for (std::size_t i = 0; i < v->size(); ++i)
            refuseEmptyDate((*v)[i], "\"m_expiryDates\" at position " + std::to_string(i));
    s.m_referenceDate = dateOr(j, "m_referenceDate");
    s.m_spotDate = dateOr(j, "m_spotDate");
    s.m_spot = numberOr(j, "m_spot", 0.0);
    readTenors(j, "m_tenors", s.m_tenors);
    s.m_deltaStrings.clear();
    if (const json* labels = member(j, "m_deltaStrings")) {
        if (!labels->is_array()) wrongKind("array", *labels, "m_deltaStrings");
        for (const json& label : *labels) s.m_deltaStrings.push_back(textOf(label, "m_deltaStrings"));
    }
    readNumbers(j, "m_deltas", s.m_deltas);
    // Deltas given in the document win; otherwise there is one per label, in label order, which
    // the matrix columns depend on.
    if (s.m_deltas.empty()) {
        for (const std::string& label : s.m_deltaStrings) {
            std::string t;
            // Dropping every 'D' makes "25DP" and "25P" the same label.
            for (char c : label)
                if (c != 'D') t += c;
            const std::size_t p = t.find('P'), c = t.find('C');
            double delta = 0.0;
            // Puts are negative and percentages become fractions. "25DP" is reduced to "25P", the
            // P stands at 2, and the number before it gives -0.25; "10DC" gives 0.1. "ATM" has
            // neither letter and stays 0, as does a label that starts with its letter.
            if (p != std::string::npos && p != 0) delta = -fxVolLabelNumber(t.substr(0, p)) / 100.0;
            else if (c != std::string::npos && c != 0) delta = fxVolLabelNumber(t.substr(0, c)) / 100.0;
            s.m_deltas.push_back(delta);
        }
    }
    readDates(j, "m_expiryDates", s.m_expiryDates);
    // Has to follow the deltas and expiry dates, against which the matrix is checked. Dates
    // derived from tenors come much later, so a document without expiry dates is checked against
    // its tenor count.
    if (const json* vols = member(j, "volatilities")) s.m_volatilities = fxVolMatrix(*vols, s);
    // The curve is read into a new object and attached afterwards. A curve that s already shares
    // with others is not modified, and a failed read leaves the old pointer in place. The next two
    // curves are handled the same way.
    if (const json* v = member(j, "foreign_rate_curve")) {
        auto curve = boost::make_shared<YieldCurve>();
        from_json(*v, *curve);
        s.m_foreignRateCurve = curve;
    }
    if (const json* v = member(j, "domestic_rate_curve")) {
        auto curve = boost::make_shared<YieldCurve>();
        from_json(*v, *curve);
        s.m_domesticRateCurve = curve;
    }
    if (const json* v = member(j, "fx_forward_points_curve")) {
        auto curve = boost::make_shared<FXForwardPointsCurve>();
        from_json(*v, *curve);
        s.m_fxForwardPointsCurve = curve;
    }
    s.m_deltaTypes.clear();
    // A value that is not an array is passed over, leaving the list empty for the defaults at the
    // end. The same holds for the two lists that follow.
    if (const json* v = member(j, "m_deltaTypes"); v != nullptr && v->is_array())
        for (const json& e : *v) s.m_deltaTypes.push_back(parseDeltaType(e, 1));
    s.m_atmVolTypes.clear();
    if (const json* v = member(j, "m_atmVolTypes"); v != nullptr && v->is_array())
        for (const json& e : *v) s.m_atmVolTypes.push_back(integerOf(e, "m_atmVolTypes"));
    s.m_phi.clear();
    if (const json* v = member(j, "m_phi"); v != nullptr && v->is_array())
        for (const json& e : *v) s.m_phi.push_back(integerOf(e, "m_phi"));
    s.m_pair = textOr(j, "pair", "");
    const json* base = member(j, "base_currency");
    const json* term = member(j, "term_currency");
    if (base != nullptr && term != nullptr) {
        s.m_baseCurrency = currencyOf(*base, "base_currency");
        s.m_termCurrency = currencyOf(*term, "term_currency");
    } else {
        // Splits the pair only where both sides of the slash have text. Otherwise the currencies
        // are left alone; no default pair is assumed.
        const std::size_t slash = s.m_pair.find('/');
        if (slash != std::string::npos && slash != 0 && slash + 1 != s.m_pair.size()) {
            s.m_baseCurrency = Currency(s.m_pair.substr(0, slash));
            s.m_termCurrency = Currency(s.m_pair.substr(slash + 1));
        }
    }
    // The fallback 2 is the code the normalising step gives to a text that is not linear.
    s.m_smileInterp = integerOr(j, "m_smileInterp", 2);
    s.m_premiumAdjusted = booleanOr(j, "m_premiumAdjusted", true);
    s.m_dayCounter = fxVolDayCounter(member(j, "dayCounter"));
    // The result is 1, 2 or 3 whatever the document holds. "FXForward" gives 1 and "CCY2" gives 3;
    // other texts, other integers and other kinds of value end as 2.
    s.m_calculatedTarget = 2;
    if (const json* target = member(j, "m_calculatedTarget")) {
        if (target->is_string()) {
            const std::string& t = target->get_ref<const std::string&>();
            s.m_calculatedTarget = t == "FXForward" ? 1 : t == "CCY2" ? 3 : 2;
        } else if (target->is_number_integer() || target->is_number_unsigned()) {
            const std::int64_t code = target->get<std::int64_t>();
            s.m_calculatedTarget = code == 1 ? 1 : code == 3 ? 3 : 2;
        }
    }
    // Must be read before the tenors are turned into dates, which uses this calendar. An empty
    // text counts as no calendar and does not reach the lookup.
    if (const json* calendar = member(j, "calendar"); calendar != nullptr && calendar->is_string() &&
                                                       !calendar->get_ref<const std::string&>().empty())
        s.m_calendar = knownCalendarOf(calendar->get<std::string>(), "calendar");
    const json* rule = member(j, "dateAdjusterRule");
    s.m_dateAdjusterRule = rule != nullptr && rule->is_string()
                               ? static_cast<std::int32_t>(Calendar::stringToDateAdjusterRule(rule->get<std::string>()))
                               : 2;
    // These two single settings apply to every expiry. They are held in locals until the end,
    // because the number of expiries may not be known before the tenors are resolved.
    const json* deltaKey = findFirstPresentKey(j, {"deltaType", "DeltaType", "m_deltaType"});
    const int deltaType = deltaKey ? parseDeltaType(*deltaKey, 1) : 1;
    const json* atmKey = findFirstPresentKey(j, {"isATMFwd", "IsATMFwd", "is_atm_fwd"});
    const bool atmFwd = atmKey ? jsonToBool(*atmKey, false) : false;
    readDates(j, "m_deliveryDates", s.m_deliveryDates);
    readNumbers(j, "m_expiryTimes", s.m_expiryTimes);
    readNumbers(j, "m_deliveryTimes", s.m_deliveryTimes);
    readNumbers(j, "m_putWingRatios", s.m_putWingRatios);
    readNumbers(j, "m_callWingRatios", s.m_callWingRatios);
    // Only a document without expiry dates gets here; dates that were given are not recalculated.
    if (s.m_expiryDates.empty() && !s.m_tenors.empty()) {
        // The spot date goes into each tenor's calculation, so it has to be settled before the
        // loop.
        if (s.m_spotDate.IsNull()) s.m_spotDate = s.m_calendar.ValueDate(s.m_referenceDate, true, "");
        // Delivery dates from the document are dropped, because the loop adds to both lists
        // together and they must stay equal in length.
        s.m_deliveryDates.clear();
        for (const Period& tenor : s.m_tenors) {
            // The call that can refuse a tenor comes before both additions, so a refused tenor
            // adds to neither list.
            try {
                const std::pair<Date, Date> dates =
                    s.m_calendar.FXODeliveryExpiryDates(s.m_referenceDate, tenor, s.m_spotDate, "");
                s.m_expiryDates.push_back(dates.first);
                s.m_deliveryDates.push_back(dates.second);
            } catch (const std::exception&) {
                // A tenor without expiry and delivery dates (a spot date before the reference
                // date) takes no part.
            }
        }
    }
    // One flag per label, found with the same letter test as the deltas: "25DP" becomes "25P" and
    // gives 1, while "25DC" and "ATM" give 0.
    if (s.m_phi.empty()) {
        for (const std::string& label : s.m_deltaStrings) {
            std::string t;
            for (char c : label)
                if (c != 'D') t += c;
            const std::size_t p = t.find('P');
            s.m_phi.push_back(p != std::string::npos && p != 0 ? 1 : 0);
        }
    }
    // Runs last because the lists are sized by the final expiry dates. With 3 expiries and no
    // settings in the document, both become {1, 1, 1}; a true forward flag makes the second {2, 2,
    // 2}.
    if (s.m_deltaTypes.empty()) s.m_deltaTypes.assign(s.m_expiryDates.size(), deltaType);
    if (s.m_atmVolTypes.empty()) s.m_atmVolTypes.assign(s.m_expiryDates.size(), atmFwd ? 2 : 1);
}

// Uses the capitalised key style for most members. Unlike the one-sided surface, a curve that is
// null is left out instead of being written as a default one.
void to_json(nlohmann::json& out, const FXVolSurface2& s) {
    writeThenHandOver(out, [&](json& j) {
        j = json::object();
        j["ReferenceDate"] = jsonDateText(s.m_referenceDate);
        j["SpotDate"] = jsonDateText(s.m_spotDate);
        j["Pair"] = s.m_pair;
        json tenors = json::array();
        for (const Period& tenor : s.m_tenors) tenors.push_back(tenor.text());
        j["Tenors"] = std::move(tenors);
        j["DeltaStrings"] = s.m_deltaStrings;
        j["BidVolatilities"] = fxVolRows(s.m_bidVolatilities, "BidVolatilities");
        j["AskVolatilities"] = fxVolRows(s.m_askVolatilities, "AskVolatilities");
        j["CalculatedTarget"] = s.m_calculatedTarget;
        // The values held, not constants.
        j["SmileInterpolation"] = s.m_smileInterpolation == 0 ? "LINEAR" : "CUBICSPLINE";
        j["DateAdjusterRule"] = DateAdjusterRuleToString(static_cast<DateAdjusterRule>(s.m_dateAdjusterRule));
        j["premiumAdjusted"] = s.m_premiumAdjusted;
        // A single ratio stands for the whole list: the first one held, or 0 when the list is
        // empty. The same goes for the call wing.
        j["PutWingRatio"] = s.m_putWingRatios.empty() ? 0.0 : finite(s.m_putWingRatios.front(), "PutWingRatio");
        j["CallWingRatio"] = s.m_callWingRatios.empty() ? 0.0 : finite(s.m_callWingRatios.front(), "CallWingRatio");
        if (s.m_fxForwardPointsCurve2) j["fx_forward_points_curve2"] = json(*s.m_fxForwardPointsCurve2);
        if (s.m_foreignRateCurve2) j["foreign_rate_curve2"] = json(*s.m_foreignRateCurve2);
        if (s.m_domesticRateCurve2) j["domestic_rate_curve2"] = json(*s.m_domesticRateCurve2);
    });
}

// The surfaces print through their JSON value: their text is not on a hot path.
std::string marketObjectJsonTextOf(const FXVolSurface& object) { return marketObjectJsonText(json(object)); }
std::string marketObjectJsonTextOf(const FXVolSurface2& object) { return marketObjectJsonText(json(object)); }

} // namespace kez
