/*
 * Converts volatility surfaces and local volatility models to JSON objects, and reads VolSurface
 * and LocalVol back from them. The to_json and from_json functions at the end are the entry points
 * the JSON library finds, and they pass the work to MarketObjectJsonAccess. The readers check
 * depth and kind first, then fill the object member by member, so a failure part way leaves the
 * earlier members already changed. Optional curves are written only when held, apart from the
 * forward curve of a LocalVol, and an absent curve leaves the one the target already has.
 */
#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/marketdata/MarketObjectJsonDetail.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/ForwardCurve2.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"
#include "kez/vol/VolSurface2.hpp"

namespace kez {

using namespace market_json;

// Gives each alternative name its member name, in place, so that readVolSurface needs to know one
// spelling only. A member name already present is not overwritten, and a value that is not an
// object is left alone.
void normalizeVolSurfaceJson(nlohmann::json& j) {
    if (!j.is_object()) return;
    copyAliasKey(j, "ReferenceDate", "m_referenceDate");
    copyAliasKey(j, "SpotDate", "m_spotDate");
    copyAliasKey(j, "ExpiryDates", "m_expiryDates");
    copyAliasKey(j, "Strikes", "m_strikes");
    copyAliasKey(j, "Premiums", "m_premiums");
    copyAliasKey(j, "ImpVols", "m_impVols");
    copyAliasKey(j, "UsingImpVols", "m_usingImpVols");
    copyAliasKey(j, "VolParallelMultiplier", "m_parallelVolMultiplier");
    copyAliasKey(j, "RiskFreeRate", "m_riskFreeRate");
    copyAliasKey(j, "Dividend", "m_dividend");
    copyAliasKey(j, "SpotPx", "m_spot");
    copyAliasKey(j, "miniStrikeSize", "m_miniStrikeSize");
    // A text choice is turned into the numeric code only when no code is given. SmileInterp as a
    // string decides first: exactly LINEARINTERPOLATION gives 0 and other text gives 2. Failing
    // that, any string under SmileInterpolation gives 2. With neither, the key stays absent and
    // the reader's default of 2 applies.
    if (!j.contains("m_smileInterp")) {
        const json* interp = member(j, "SmileInterp");
        const json* interpolation = member(j, "SmileInterpolation");
        if (interp != nullptr && interp->is_string())
            j["m_smileInterp"] = interp->get<std::string>() == "LINEARINTERPOLATION" ? 0 : 2;
        else if (interpolation != nullptr && interpolation->is_string())
            j["m_smileInterp"] = 2;
    }
}

namespace {

std::vector<int> volOptionTypesOf(const json& value, const char* key) { return integersOf(value, key); }

} // namespace

// Starts from a fresh object, so whatever j held is dropped. Members left out here are ones whose
// absence the reader turns back into the same state, such as an empty list of expiry dates.
void MarketObjectJsonAccess::writeVolSurface(nlohmann::json& j, const VolSurface& s) {
    j = json::object();
    j["m_referenceDate"] = jsonDateText(s.m_referenceDate);
    j["m_spotDate"] = jsonDateText(s.m_spotDate);
    if (!s.m_expiryDates.empty()) j["m_expiryDates"] = datesArray(s.m_expiryDates);
    j["m_strikes"] = numbersArray(s.m_strikes, "m_strikes");
    j["m_premiums"] = numbersArray(s.m_premiums, "m_premiums");
    j["m_impVols"] = numbersArray(s.m_impVols, "m_impVols");
    j["m_usingImpVols"] = s.m_usingImpVols;
    // A multiplier of 1.0 is not written; readVolSurface uses 1.0 when the key is absent, so both
    // sides must keep the same default.
    if (s.m_parallelVolMultiplier != 1.0)
        j["m_parallelVolMultiplier"] = finite(s.m_parallelVolMultiplier, "m_parallelVolMultiplier");
    j["m_miniStrikeSize"] = s.m_miniStrikeSize;
    j["option_types"] = s.m_optionTypes;
    // Both the flag and the pointer must be set: the flag alone would lead to a null dereference,
    // and a curve held without the flag is not written.
    if (s.m_hasRiskFreeRateCurve && s.m_riskFreeRateCurve) j["risk_free_rate_curve"] = json(*s.m_riskFreeRateCurve);
    if (s.HasForwardCurve()) to_json(j["forward_curve"], s.m_forwardCurve);
    j["m_riskFreeRate"] = finite(s.m_riskFreeRate, "m_riskFreeRate");
    j["m_dividend"] = finite(s.m_dividend, "m_dividend");
    j["m_spot"] = finite(s.m_spot, "m_spot");
    j["m_smileInterp"] = s.m_smileInterp;
    // The numeric m_forwardType goes under asset_class, where the reader looks for it. The word
    // under type is for other users of the document; readVolSurface does not read it.
    j["asset_class"] = s.m_forwardType;
    j["type"] = s.HasForwardCurve() ? "COMMODITY" : "EQUITY";
    j["underlying"] = "";
}

void MarketObjectJsonAccess::readVolSurface(const nlohmann::json& source, VolSurface& s) {
    // Runs before the copy below, since copying a JSON value recurses into its nested values.
    checkDepth(source);
    requireObject(source, "volatility surface");
    // The aliases are resolved on a copy, as the caller's document is const. Pointers obtained
    // from member below refer into this copy.
    json j = source;
    normalizeVolSurfaceJson(j);
    s.m_referenceDate = dateOr(j, "m_referenceDate");
    s.m_spotDate = dateOr(j, "m_spotDate");
    readDates(j, "m_expiryDates", s.m_expiryDates);
    readNumbers(j, "m_strikes", s.m_strikes);
    readNumbers(j, "m_premiums", s.m_premiums);
    readNumbers(j, "m_impVols", s.m_impVols);
    s.m_usingImpVols = booleanOr(j, "m_usingImpVols", false);
    s.m_parallelVolMultiplier = numberOr(j, "m_parallelVolMultiplier", 1.0);
    s.m_miniStrikeSize = integerOr(j, "m_miniStrikeSize", 3);
    if (const json* v = member(j, "option_types"); v != nullptr && v->is_array())
        s.m_optionTypes = volOptionTypesOf(*v, "option_types");
    // The worded list is used only if no types are held after the step above. Exactly "Put" or
    // "PUT" becomes 1, any other string 0, and entries that are not strings are passed over, so
    // the result can be shorter than the list.
    if (const json* v = member(j, "OptionTypes"); s.m_optionTypes.empty() && v != nullptr && v->is_array()) {
        for (const json& e : *v)
            if (e.is_string()) {
                const std::string& t = e.get_ref<const std::string&>();
                s.m_optionTypes.push_back(t == "Put" || t == "PUT" ? 1 : 0);
            }
    }
    s.m_riskFreeRate = numberOr(j, "m_riskFreeRate", 0.0);
    s.m_dividend = numberOr(j, "m_dividend", 0.0);
    s.m_spot = numberOr(j, "m_spot", 0.0);
    s.m_smileInterp = integerOr(j, "m_smileInterp", 2);
    const json* forward = member(j, "forward_curve");
    const bool forwardObject = forward != nullptr && forward->is_object();
    const json* assetClass = member(j, "asset_class");
    // An explicit asset_class wins. Without it the kind follows from the document: 3 when a
    // forward_curve object is present, otherwise 2.
    s.m_forwardType = assetClass ? integerOf(*assetClass, "asset_class") : forwardObject ? 3 : 2;
    // A value that is not an object, null included, is treated as no curve. The curve is read into
    // a new object and assigned only when complete, so a failure does not leave a half-read curve
    // on the surface.
    if (const json* v = member(j, "risk_free_rate_curve"); v != nullptr && v->is_object()) {
        auto curve = boost::make_shared<YieldCurve>();
        from_json(*v, *curve);
        s.m_riskFreeRateCurve = curve;
        s.m_hasRiskFreeRateCurve = true;
    }
    if (forwardObject) {
        ForwardCurve curve;
        readForwardCurve(*forward, curve);
        s.m_forwardCurve = curve;
    }
    // Decides whether vols are the quotes in use when the flag is false, whether given so or by
    // default. With 5 strikes and 5 vols, no premiums turns the flag on, 3 premiums also do
    // because only the vols match the strikes, and 5 premiums leave it off. Without any vols the
    // flag stays as read.
    if (!s.m_usingImpVols && !s.m_impVols.empty()) {
        s.m_usingImpVols = s.m_premiums.empty() || (!s.m_strikes.empty() && s.m_strikes.size() == s.m_impVols.size() &&
                                                     s.m_premiums.size() != s.m_strikes.size());
    }
}

// Both sides are written as complete surfaces with their own dates and curves, next to the dates
// and curves of the pair. Here type holds the numeric m_forwardType, whereas in a single surface
// it holds a word.
void MarketObjectJsonAccess::writeVolSurface2(nlohmann::json& j, const VolSurface2& s) {
    j = json::object();
    j["m_referenceDate"] = jsonDateText(s.m_referenceDate);
    j["m_spotDate"] = jsonDateText(s.m_spotDate);
    writeVolSurface(j["bid_vol_surface"], s.m_bidVolSurface);
    writeVolSurface(j["ask_vol_surface"], s.m_askVolSurface);
    if (s.m_riskFreeRateCurve2) j["risk_free_rate_curve2"] = json(*s.m_riskFreeRateCurve2);
    if (s.m_forwardCurve2) to_json(j["forward_curve2"], *s.m_forwardCurve2);
    j["type"] = s.m_forwardType;
    j["underlying"] = "";
}

void MarketObjectJsonAccess::writeLocalVol(nlohmann::json& j, const LocalVol& m) {
    j = json::object();
    j["m_referenceDate"] = jsonDateText(m.m_referenceDate);
    j["m_spotDate"] = jsonDateText(m.m_spotDate);
    // Written even when empty, unlike in writeVolSurface.
    j["m_expiryDates"] = datesArray(m.m_expiryDates);
    j["m_strikes"] = numbersArray(m.m_strikes, "m_strikes");
    j["m_premiums"] = numbersArray(m.m_premiums, "m_premiums");
    j["m_impVols"] = numbersArray(m.m_impVols, "m_impVols");
    j["m_parameters"] = numbersArray(m.m_parameters, "m_parameters");
    j["m_spot"] = finite(m.m_spot, "m_spot");
    j["m_dividend"] = finite(m.m_dividend, "m_dividend");
    j["m_riskFreeRate"] = finite(m.m_riskFreeRate, "m_riskFreeRate");
    j["m_underlyingRate"] = finite(m.m_underlyingRate, "m_underlyingRate");
    j["m_usingImpVols"] = m.m_usingImpVols;
    j["m_miniStrikeSize"] = m.m_miniStrikeSize;
    j["m_premiumAdjusted"] = m.m_premiumAdjusted;
    j["m_useSingleRiskFreeRate"] = m.m_useSingleRiskFreeRate;
    j["m_useSingleUnderlyingRate"] = m.m_useSingleUnderlyingRate;
    j["option_types"] = m.m_optionTypes;
    j["model_type"] = m.m_modelType;
    j["asset_class"] = m.m_assetClass;
    if (m.m_riskFreeRateCurve) j["risk_free_rate_curve"] = json(*m.m_riskFreeRateCurve);
    if (m.m_underlyingCurve) j["underlying_curve"] = json(*m.m_underlyingCurve);
    if (m.m_fxForwardPointsCurve) j["fx_forward_points_curve"] = json(*m.m_fxForwardPointsCurve);
    to_json(j["forward_curve"], m.m_forwardCurve);
    j["type"] = "LOCAL_VOL";
    j["underlying"] = "";
    // A readable form of model_type: 3 is HESTON and 4 is DUPIRE. readLocalVol takes the model
    // from the number and does not look at this text.
    j["model_type_str"] = m.m_modelType == 3 ? "HESTON" : m.m_modelType == 4 ? "DUPIRE" : "UNKNOWN";
}

// Reads member names only, without the aliases VolSurface accepts. The model is rebuilt as the
// last step because it has to see the quotes, rates and curves of this document together.
void MarketObjectJsonAccess::readLocalVol(const nlohmann::json& j, LocalVol& m) {
    checkDepth(j);
    requireObject(j, "local volatility");
    m.m_referenceDate = dateOr(j, "m_referenceDate");
    m.m_spotDate = dateOr(j, "m_spotDate");
    readDates(j, "m_expiryDates", m.m_expiryDates);
    readNumbers(j, "m_strikes", m.m_strikes);
    readNumbers(j, "m_premiums", m.m_premiums);
    readNumbers(j, "m_impVols", m.m_impVols);
    readNumbers(j, "m_parameters", m.m_parameters);
    m.m_spot = numberOr(j, "m_spot", 0.0);
    m.m_dividend = numberOr(j, "m_dividend", 0.0);
    m.m_riskFreeRate = numberOr(j, "m_riskFreeRate", 0.0);
    m.m_underlyingRate = numberOr(j, "m_underlyingRate", 0.0);
    // Defaults to true here but to false in readVolSurface, so a document without the flag means
    // different things for the two types.
    m.m_usingImpVols = booleanOr(j, "m_usingImpVols", true);
    m.m_miniStrikeSize = integerOr(j, "m_miniStrikeSize", 3);
    m.m_premiumAdjusted = booleanOr(j, "m_premiumAdjusted", false);
    m.m_useSingleRiskFreeRate = booleanOr(j, "m_useSingleRiskFreeRate", false);
    m.m_useSingleUnderlyingRate = booleanOr(j, "m_useSingleUnderlyingRate", false);
    // For this list, the two codes and the curves, an absent key keeps what m already holds,
    // whereas the members above are reset to a default.
    if (const json* v = member(j, "option_types"); v != nullptr && v->is_array())
        m.m_optionTypes = integersOf(*v, "option_types");
    if (const json* v = member(j, "model_type")) m.m_modelType = integerOf(*v, "model_type");
    if (const json* v = member(j, "asset_class")) m.m_assetClass = integerOf(*v, "asset_class");
    // Any value present is handed to the curve reader, null too; readVolSurface would pass over
    // one that is not an object.
    if (const json* v = member(j, "forward_curve")) {
        ForwardCurve curve;
        readForwardCurve(*v, curve);
        m.m_forwardCurve = curve;
    }
    if (const json* v = member(j, "risk_free_rate_curve")) {
        auto curve = boost::make_shared<YieldCurve>();
        from_json(*v, *curve);
        m.m_riskFreeRateCurve = curve;
    }
    if (const json* v = member(j, "underlying_curve")) {
        auto curve = boost::make_shared<YieldCurve>();
        from_json(*v, *curve);
        m.m_underlyingCurve = curve;
    }
    if (const json* v = member(j, "fx_forward_points_curve")) {
        auto curve = boost::make_shared<FXForwardPointsCurve>();
        from_json(*v, *curve);
        m.m_fxForwardPointsCurve = curve;
    }
    // The template's model was calibrated on the template's quotes: the one read answers from its own.
    m.RebuildModelFromState();
}

// Found by argument-dependent lookup when json(object) is built, which is how the
// marketObjectJsonTextOf functions below reach the writers.
void to_json(nlohmann::json& out, const VolSurface& s) {
    writeThenHandOver(out, [&](json& j) { MarketObjectJsonAccess::writeVolSurface(j, s); });
}
void from_json(const nlohmann::json& j, VolSurface& s) { MarketObjectJsonAccess::readVolSurface(j, s); }
void to_json(nlohmann::json& out, const VolSurface2& s) {
    writeThenHandOver(out, [&](json& j) { MarketObjectJsonAccess::writeVolSurface2(j, s); });
}
void to_json(nlohmann::json& out, const LocalVol& m) {
    writeThenHandOver(out, [&](json& j) { MarketObjectJsonAccess::writeLocalVol(j, m); });
}
void from_json(const nlohmann::json& j, LocalVol& m) { MarketObjectJsonAccess::readLocalVol(j, m); }

// The surfaces print through their JSON value: their text is not on a hot path.
std::string marketObjectJsonTextOf(const VolSurface& object) { return marketObjectJsonText(json(object)); }
std::string marketObjectJsonTextOf(const VolSurface2& object) { return marketObjectJsonText(json(object)); }
std::string marketObjectJsonTextOf(const LocalVol& object) { return marketObjectJsonText(json(object)); }

} // namespace kez
