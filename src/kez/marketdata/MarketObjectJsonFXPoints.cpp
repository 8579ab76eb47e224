/*
 * Turns FX forward points curves into JSON and reads one of the two curve classes back. A template
 * writer for each class is run against either a JSON tree or a text output, so both forms come
 * from the same sequence of calls. Reading works on a copy of the document: alias keys are copied
 * to member names, the members are filled, and pillars are rebuilt from tenors when dates or times
 * are absent. The interpolator is loaded last, because it needs the final pillars.
 */
#include <algorithm>

#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/marketdata/MarketObjectJsonDetail.hpp"

namespace kez {

using namespace market_json;

namespace {

// Keeps a method from 0 to 20 and turns anything else into 2: -1 and 21 both give 2, while 20
// stays 20. The writer and the reader share this rule, so an out-of-range method is written as the
// number the reader would settle on.
int fxPointsWrittenMethod(int method) { return method < 0 || method > 20 ? 2 : method; }

// The points curve's interpolation set-up: the spread-curve choice on the points variable, with
// the flat extrapolation every points curve of the class is built with, so that a curve read back
// answers beyond its last pillar as the one written.
void setUpFXPointsInterpolation(FXForwardPointsCurve& curve) {
    // The method is brought into range first because the next call is handed the curve itself and
    // would otherwise see the raw number.
    curve.m_interpolationMethod = fxPointsWrittenMethod(curve.m_interpolationMethod);
    chooseSpreadInterpolation(curve);
    // Set after the choice above, so that nothing done there can replace it.
    curve.m_interpolation.m_extrapolation = static_cast<ExtrapolationMethod>(1);
}

// Repeats the set-up before loading, so it does not depend on an earlier call having done it. Call
// it once dates, times and points are final.
void loadFXPointsInterpolation(FXForwardPointsCurve& curve) {
    try {
        setUpFXPointsInterpolation(curve);
        loadInterpolator(curve);
    } catch (const std::exception&) {
        // Points the interpolator cannot take leave the curve without an interpolation; a
        // refusal in bare text (method 5) is a bad document and passes out.
    }
}

// Matches whole texts with case respected, so "cny" is not caught here and goes on to the general
// lookup.
Calendar fxPointsCalendarOf(const std::string& text) {
    if (text == "China.IB" || text == "China" || text == "CNY" || text == "China.SSE" || text.empty())
        return Calendar("CNY");
    if (text == "UnitedStates" || text == "US") return Calendar("USD");
    return knownCalendarOf(text, "calendar");
}

} // namespace

namespace market_json_fx_points {

// The keys named here come in ascending order, which is also how a default nlohmann object keeps
// them. A new key should go in at its sorted place if text and tree are to list members alike.
template <typename Output>
void writeFXPointsCurve(Output& out, const FXForwardPointsCurve& curve) {
    // Both checks come before the first output call, so a number refused here is refused before
    // anything has been written.
    checkGenericCurveNumbers(curve);
    for (const auto& entry : curve.m_FXSpotRates) finite(entry.second, "m_FXSpotRates");
    out.beginObject();
    const std::string base = curve.m_baseCurrency.ToString(), term = curve.m_termCurrency.ToString();
    textMember(out, "base_currency", base);
    // The reader takes "" for centre CNY, so a calendar without centres is written as no key.
    if (curve.m_calendar) {
        const std::string calendar = calendarText(*curve.m_calendar);
        if (!calendar.empty()) textMember(out, "calendar", calendar);
    }
    // Pillars are counted from the end: a curve rebuilt from tenors starts with its spot pillar.
    const auto mid = curve.m_FXSpotRates.find("MID");
    // One mid rate serves all the entries of the array below; a curve without a "MID" rate writes
    // 0.
    const double spot = mid == curve.m_FXSpotRates.end() ? 0.0 : mid->second;
    const std::size_t tenorCount = curve.m_tenors.size(), pointCount = curve.m_variables.size();
    // With 4 points and 3 tenors the offset is 1, so tenor 0 takes point 1 and the spot pillar is
    // passed over. With equal counts it is 0. With fewer points than tenors it is also 0, and the
    // loop ends at the last point, leaving the remaining tenors out.
    const std::size_t offset = pointCount > tenorCount ? pointCount - tenorCount : 0;
    out.key("forward_points");
    out.beginArray();
    for (std::size_t i = 0; i < tenorCount && offset + i < pointCount; ++i) {
        out.beginObject();
        numberMember(out, "forward_points", curve.m_variables[offset + i]);
        numberMember(out, "spot_rate", spot);
        textMember(out, "tenor", curve.m_tenors[i].text());
        out.endObject();
    }
    out.endArray();
    out.key("m_FXSpotRates");
    out.beginObject();
    for (const auto& entry : curve.m_FXSpotRates) {
        out.key(entry.first);
        out.number(entry.second, "m_FXSpotRates");
    }
    out.endObject();
    // The form always carries the points variable and a known method; the curve keeps its own.
    writeGenericCurve(out, curve, 20, fxPointsWrittenMethod(curve.m_interpolationMethod), [&](Output& o) {
        o.key("m_labels");
        o.beginArray();
        for (const std::string& label : curve.m_labels) o.text(label);
        o.endArray();
    });
    numberMember(out, "m_scaleFactor", curve.m_scaleFactor);
    textMember(out, "m_spotDate", jsonDateText(curve.m_spotDate));
    out.key("m_tenors");
    out.beginArray();
    for (const Period& tenor : curve.m_tenors) out.text(tenor.text());
    out.endArray();
    // Built from the two currencies, not from m_pair, so it cannot disagree with base_currency and
    // term_currency.
    textMember(out, "pair", base + "/" + term);
    textMember(out, "term_currency", term);
    textMember(out, "type", "FX_FORWARD");
    out.endObject();
}

// The tenor list is taken from the bid side, and the ask points follow the ask curve's own tenors.
// Pairing by position therefore relies on both sides holding the same tenors in the same order. A
// side that is null writes no key.
template <typename Output>
void writeFXPointsCurve2(Output& out, const FXForwardPointsCurve2& curve) {
    out.beginObject();
    textMember(out, "ReferenceDate", jsonDateText(curve.m_referenceDate));
    textMember(out, "SpotDate", jsonDateText(curve.m_spotDate));
    textMember(out, "Pair", curve.m_pair);
    numberMember(out, "ScaleFactor", curve.m_scaleFactor);
    numberMember(out, "QuoteUnit", curve.m_quoteUnit);
    numberMember(out, "BidFXSpotRate", curve.m_bidFXSpotRate);
    numberMember(out, "AskFXSpotRate", curve.m_askFXSpotRate);
    textMember(out, "InterpolationMethod", "LINEARINTERPOLATION");
    // Points are looked up by tenor text instead of being copied from m_variables, so a spot
    // pillar, which has no tenor, does not appear in the array.
    const auto sidePoints = [&](const FXForwardPointsCurve& side, const char* key) {
        out.key(key);
        out.beginArray();
        for (const Period& tenor : side.m_tenors) out.number(side.PillarQuote(tenor.text(), "MID"), key);
        out.endArray();
    };
    if (curve.m_bidCurve) {
        out.key("Tenors");
        out.beginArray();
        for (const Period& tenor : curve.m_bidCurve->m_tenors) out.text(tenor.text());
        out.endArray();
        sidePoints(*curve.m_bidCurve, "BidForwardPoints");
    }
    if (curve.m_askCurve) sidePoints(*curve.m_askCurve, "AskForwardPoints");
    out.endObject();
}

} // namespace market_json_fx_points

void to_json(nlohmann::json& out, const FXForwardPointsCurve& curve) {
    writeTree(out, [&](auto& o) { market_json_fx_points::writeFXPointsCurve(o, curve); });
}
std::string marketObjectJsonTextOf(const FXForwardPointsCurve& curve) {
    return writeText([&](auto& o) { market_json_fx_points::writeFXPointsCurve(o, curve); });
}

void from_json(const nlohmann::json& source, FXForwardPointsCurve& curve) {
    checkDepth(source);
    requireObject(source, "FX forward points curve");
    // The aliases below add keys, and the caller's document is const, so the work is done on a
    // copy.
    json j = source;
    copyAliasKey(j, "ScaleFactor", "m_scaleFactor");
    copyAliasKey(j, "ForwardPoints", "m_variables");
    copyAliasKey(j, "Tenors", "m_tenors");
    // A single rate stands for all three sides: 7.1 under "FXSpotRate" becomes BID, MID and ASK of
    // 7.1. It is looked at only when the document has no m_FXSpotRates key.
    if (!j.contains("m_FXSpotRates")) {
        if (const json* spot = member(j, "FXSpotRate")) {
            const double x = numberOf(*spot, "FXSpotRate");
            j["m_FXSpotRates"] = json{{"BID", x}, {"MID", x}, {"ASK", x}};
        }
    }
    readGenericCurveMembers(j, curve);
    // Overrides whatever variable the generic read left, and must come before the set-up, whose
    // choice is made for the points variable. It is the same 20 the writer passes.
    curve.m_interpolatedVariable = 20;
    setUpFXPointsInterpolation(curve);
    curve.m_spotDate = dateOr(j, "m_spotDate");
    curve.m_FXSpotRates.clear();
    if (const json* spots = member(j, "m_FXSpotRates")) {
        if (!spots->is_object()) wrongKind("object", *spots, "m_FXSpotRates");
        for (auto it = spots->begin(); it != spots->end(); ++it)
            curve.m_FXSpotRates[it.key()] = numberOf(it.value(), "m_FXSpotRates");
    }
    curve.m_scaleFactor = numberOr(j, "m_scaleFactor", 10000.0);
    readTenors(j, "m_tenors", curve.m_tenors);
    curve.m_labels.clear();
    if (const json* labels = member(j, "m_labels")) {
        if (!labels->is_array()) wrongKind("array", *labels, "m_labels");
        for (const json& label : *labels) curve.m_labels.push_back(textOf(label, "m_labels"));
    }
    // Second source for the spot: the first entry that carries a spot_rate decides, and later
    // entries are not compared with it. If none does, the three sides are still created with 0, so
    // the keys exist.
    if (curve.m_FXSpotRates.empty()) {
        if (const json* list = member(j, "forward_points"); list != nullptr && list->is_array()) {
            for (const json& entry : *list) {
                if (!entry.is_object() || !entry.contains("spot_rate")) continue;
                const double x = numberOf(entry["spot_rate"], "spot_rate");
                curve.m_FXSpotRates = {{"BID", x}, {"MID", x}, {"ASK", x}};
                break;
            }
        }
        if (curve.m_FXSpotRates.empty()) curve.m_FXSpotRates = {{"BID", 0.0}, {"MID", 0.0}, {"ASK", 0.0}};
    }
    const json* base = member(j, "base_currency");
    const json* term = member(j, "term_currency");
    // The explicit currencies count only as a pair; if one is absent, both are taken from the pair
    // text.
    if (base != nullptr && term != nullptr) {
        curve.m_baseCurrency = currencyOf(*base, "base_currency");
        curve.m_termCurrency = currencyOf(*term, "term_currency");
    } else {
        std::string pair;
        if (const json* p = member(j, "Pair"); p != nullptr && p->is_string()) pair = p->get<std::string>();
        else if (const json* q = member(j, "pair"); q != nullptr && q->is_string()) pair = q->get<std::string>();
        const std::size_t slash = pair.find('/');
        // Both halves must be non-empty: "EUR/USD" splits into EUR and USD, whereas "EUR/", "/USD"
        // and a text without a slash fall back to USD and CNY.
        if (slash != std::string::npos && slash != 0 && slash + 1 != pair.size()) {
            curve.m_baseCurrency = Currency(pair.substr(0, slash));
            curve.m_termCurrency = Currency(pair.substr(slash + 1));
        } else {
            curve.m_baseCurrency = Currency("USD");
            curve.m_termCurrency = Currency("CNY");
        }
    }
    curve.m_pair = curve.m_baseCurrency.ToString() + "/" + curve.m_termCurrency.ToString();
    const json* calendarKey = member(j, "calendar");
    // Pillars are derived only if dates or times are missing and there is exactly one point per
    // tenor. A document that gives both dates and times keeps its pillars as read.
    const bool rebuild = (curve.m_dates.empty() || curve.m_times.empty()) && !curve.m_tenors.empty() &&
                         curve.m_tenors.size() == curve.m_variables.size();
    if (rebuild) {
        Calendar calendar = calendarKey ? fxPointsCalendarOf(textOf(*calendarKey, "calendar"))
                            : curve.m_calendar ? *curve.m_calendar
                                               : Calendar();
        // Needed before the vectors below, since the spot date is their first pillar.
        if (curve.m_spotDate.IsNull()) curve.m_spotDate = calendar.ValueDate(curve.m_referenceDate, true, "");
        const std::int32_t reference = curve.m_referenceDate.SerialNumber();
        std::vector<Date> dates{curve.m_spotDate};
        // Times are calendar days from the reference date over 365, so a spot date two days out
        // gives 2/365, about 0.0055.
        std::vector<double> times{(curve.m_spotDate.SerialNumber() - reference) / 365.0};
        std::vector<double> values{0.0};
        // The tenors move with their points, so that the i-th tenor stays the pillar i after the
        // spot pillar (the writer pairs them so).
        std::vector<Period> tenors;
        std::vector<std::string> labels;
        for (std::size_t i = 0; i < curve.m_tenors.size(); ++i) {
            const Date date = calendar.ValueDate(curve.m_referenceDate, curve.m_tenors[i], "", true);
            const double t = (date.SerialNumber() - reference) / 365.0;
            // Insertion sort by time. The search starts at 1 so that the spot pillar stays first.
            // If 1M stands at 1 and 1W comes next, 1M's time is greater, so 1W goes in at 1 and 1M
            // moves to 2. Equal times are passed over, which keeps document order among them.
            std::size_t at = 1;
            while (at < times.size() && !(times[at] > t)) ++at;
            dates.insert(dates.begin() + static_cast<std::ptrdiff_t>(at), date);
            times.insert(times.begin() + static_cast<std::ptrdiff_t>(at), t);
            values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), curve.m_variables[i]);
            // One place lower than in the pillar vectors, because the spot pillar has no tenor;
            // the labels shift the same way.
            tenors.insert(tenors.begin() + static_cast<std::ptrdiff_t>(at - 1), curve.m_tenors[i]);
            if (curve.m_labels.size() == curve.m_tenors.size())
                labels.insert(labels.begin() + static_cast<std::ptrdiff_t>(at - 1), curve.m_labels[i]);
        }
        // Replaced only after the loop, which reads its count, points and tenors from the curve's
        // old members.
        curve.m_tenors = std::move(tenors);
        // Labels that do not match the tenors one to one are left as read.
        if (curve.m_labels.size() == curve.m_tenors.size()) curve.m_labels = std::move(labels);
        curve.m_dates = std::move(dates);
        curve.m_times = std::move(times);
        curve.m_variables = std::move(values);
        if (!curve.m_calendar) curve.m_calendar = boost::make_shared<Calendar>(calendar);
    } else if (calendarKey != nullptr && !curve.m_calendar) {
        curve.m_calendar = boost::make_shared<Calendar>(fxPointsCalendarOf(textOf(*calendarKey, "calendar")));
    }
    loadFXPointsInterpolation(curve);
}

void to_json(nlohmann::json& out, const FXForwardPointsCurve2& curve) {
    writeTree(out, [&](auto& o) { market_json_fx_points::writeFXPointsCurve2(o, curve); });
}
std::string marketObjectJsonTextOf(const FXForwardPointsCurve2& curve) {
    return writeText([&](auto& o) { market_json_fx_points::writeFXPointsCurve2(o, curve); });
}

} // namespace kez
