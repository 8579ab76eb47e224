#include <boost/make_shared.hpp>

#include <cctype>
#include <cstring>
#include <string_view>

#include "kez/core/Currency.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/marketdata/raw/RawBuildContext.hpp"
#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"
#include "kez/time/Period.hpp"

namespace kez {

using raw::Json;
using raw::RawCurveKind;

namespace {

// Keeps the strictly increasing run of tenors (with the points at the same positions): a tenor
// that repeats or goes back is dropped. The quality gate has normally ordered and merged them.
std::vector<Period> fxPointsBuilderTenors(const std::vector<std::string>& texts,
                                          std::initializer_list<std::vector<double>*> points) {
    std::vector<Period> kept;
    kept.reserve(texts.size());
    std::vector<std::vector<double>> keptPoints(points.size());
    for (auto& side : keptPoints) side.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Period period(raw::normalizeTenorText(texts[i]));
        if (!kept.empty() && !(kept.back() < period)) continue;
        kept.push_back(period);
        std::size_t k = 0;
        for (std::vector<double>* side : points) keptPoints[k++].push_back((*side)[i]);
    }
    std::size_t k = 0;
    for (std::vector<double>* side : points) *side = std::move(keptPoints[k++]);
    return kept;
}

bool fxPointsBuilderIsCross(const std::string& leg1, const std::string& leg2, const std::string& construction) {
    return (!leg1.empty() && !leg2.empty()) || construction == "Cross" || construction == "cross";
}

bool fxPointsBuilderHasJpy(const std::string& pair) {
    return MUtilsText::baseCurrency(pair) == "JPY" || MUtilsText::quoteCurrency(pair) == "JPY";
}

} // namespace

namespace raw {

std::string normalizeTenorText(const std::string& text) {
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return text;
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::string_view overnight : {"ON", "O/N", "TN", "T/N", "SN", "S/N", "SW", "S/W", "TOM", "TODAY"})
        if (std::string_view(upper) == overnight) return text;
    std::size_t i = 0;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i])) &&
           std::strchr("OoTtSs", text[i]) == nullptr)
        ++i;
    if (i > 0 && i < text.size()) return text.substr(i);
    return text;
}

bool readBoolByKeys(const Json& entry, std::initializer_list<const char*> keys, bool& flag) {
    if (!entry.is_object()) return false;
    for (const char* key : keys) {
        const auto it = entry.find(key);
        if (it != entry.end() && it->is_boolean()) {
            flag = it->get<bool>();
            return true;
        }
    }
    return false;
}

std::optional<CrossDirections> deriveCrossDirections(const std::string& pair1, const std::string& pair2,
                                                     const std::string& cross) {
    if (pair1.empty() || pair2.empty() || cross.empty()) return std::nullopt;
    const std::string x = MUtilsText::baseCurrency(cross), y = MUtilsText::quoteCurrency(cross);
    const std::string b1 = MUtilsText::baseCurrency(pair1), q1 = MUtilsText::quoteCurrency(pair1);
    const std::string b2 = MUtilsText::baseCurrency(pair2), q2 = MUtilsText::quoteCurrency(pair2);
    CrossDirections d;
    if (!x.empty() && x == q1) d.leg1Direct = true;
    else if (!x.empty() && x == b1) d.leg1Direct = false;
    else return std::nullopt;
    if (!y.empty() && y == q2) d.leg2Direct = true;
    else if (!y.empty() && y == b2) d.leg2Direct = false;
    else return std::nullopt;
    return d;
}

} // namespace raw

boost::shared_ptr<FXForwardPointsCurve2> RawMarketDataLoader::resolveFXForwardPointsCurve2(
    const std::string& id, const raw::RawMarketDataIndex* index, const raw::ExtraEntries* extraEntries,
    raw::BuildContext* context) const {
    if (id.empty()) return {};
    raw::BuildContext local;
    raw::BuildContext& ctx = context != nullptr ? *context : local;
    return ctx.resolve<FXForwardPointsCurve2>(
        "FXForwardPointsCurve2", RawCurveKind::FXForwardPointsCurve2, id,
        [&]() -> boost::shared_ptr<FXForwardPointsCurve2> {
            const Json* entry = index != nullptr ? index->findCurve(id, RawCurveKind::FXForwardPointsCurve2) : nullptr;
            if (entry == nullptr && extraEntries != nullptr) {
                const auto it = extraEntries->find(id);
                if (it != extraEntries->end()) entry = &it->second;
            }
            if (entry == nullptr || entry->is_null()) return {};
            return buildFXForwardPointsCurve2(*entry, index, extraEntries, &ctx);
        });
}

boost::shared_ptr<FXForwardPointsCurve> RawMarketDataLoader::resolveFXForwardPointsCurve(
    const std::string& id, const raw::RawMarketDataIndex* index, const raw::ExtraEntries* extraEntries,
    raw::BuildContext* context) const {
    if (id.empty()) return {};
    raw::BuildContext local;
    raw::BuildContext& ctx = context != nullptr ? *context : local;
    return ctx.resolve<FXForwardPointsCurve>(
        "FXForwardPointsCurve", RawCurveKind::FXForwardPointsCurve, id,
        [&]() -> boost::shared_ptr<FXForwardPointsCurve> {
            const Json* entry = index != nullptr ? index->findCurve(id, RawCurveKind::FXForwardPointsCurve) : nullptr;
            if (entry == nullptr && extraEntries != nullptr) {
                const auto it = extraEntries->find(id);
                if (it != extraEntries->end()) entry = &it->second;
            }
            if (entry == nullptr || entry->is_null()) return {};
            return buildFXForwardPointsCurve(*entry, index, extraEntries, &ctx);
        });
}

boost::shared_ptr<FXForwardPointsCurve2> RawMarketDataLoader::buildFXForwardPointsCurve2(
    const Json& entry, const raw::RawMarketDataIndex* index, const raw::ExtraEntries* extraEntries,
    raw::BuildContext* context) const {
    using Ptr = boost::shared_ptr<FXForwardPointsCurve2>;
    return raw::withBuildContext<FXForwardPointsCurve2>(
        context, RawCurveKind::FXForwardPointsCurve2, entry, [&](raw::BuildContext& ctx) {
            return raw::guardedBuild<FXForwardPointsCurve2>("buildFXForwardPointsCurve2", [&]() -> Ptr {
                const std::optional<Json> checked = applyQualityCheck(entry, RawCurveKind::FXForwardPointsCurve2);
                if (!checked) return {};
                const Json& e = *checked;
                const std::string leg1 =
                    raw::firstNonEmptyString(e, {"Leg1", "leg1", "FxForwardPointsCurve2_1", "fx_forward_points_curve2_1"})
                        .value_or(std::string());
                const std::string leg2 =
                    raw::firstNonEmptyString(e, {"Leg2", "leg2", "FxForwardPointsCurve2_2", "fx_forward_points_curve2_2"})
                        .value_or(std::string());
                const std::string construction = e.value("Construction", e.value("construction", std::string()));
                if (fxPointsBuilderIsCross(leg1, leg2, construction)) {
                    if (leg1.empty() || leg2.empty()) return {};
                    const Ptr first = resolveFXForwardPointsCurve2(leg1, index, extraEntries, &ctx);
                    // A leg that failed stops the build: its failure is already reported once.
                    const Ptr second =
                        first ? resolveFXForwardPointsCurve2(leg2, index, extraEntries, &ctx) : Ptr();
                    if (!first || !second) return {};
                    const std::string referenceText = e.value("ReferenceDate", e.value("referenceDate", std::string()));
                    const Date reference =
                        referenceText.empty() ? first->GetReferenceDate() : *raw::readEntryDate(referenceText);
                    const std::string crossPair =
                        e.value("CrossPair", e.value("Pair", e.value("pair", std::string())));
                    bool leg1Direct = true, leg2Direct = true;
                    const bool found1 = raw::readBoolByKeys(e, {"IsCur1Direct", "isCur1Direct"}, leg1Direct);
                    const bool found2 = raw::readBoolByKeys(e, {"IsCur2Direct", "isCur2Direct"}, leg2Direct);
                    if (!found1 || !found2) {
                        const auto derived = raw::deriveCrossDirections(first->m_pair, second->m_pair, crossPair);
                        if (!derived) return {};
                        if (!found1) leg1Direct = derived->leg1Direct;
                        if (!found2) leg2Direct = derived->leg2Direct;
                    }
                    double bid = e.value("BidFXSpotRate", 0.0);
                    double ask = e.value("AskFXSpotRate", 0.0);
                    const double spot = e.value("SpotRate", e.value("FXSpotRate", 0.0));
                    if (spot > 0.0) {
                        if (!(bid > 0.0)) bid = spot;
                        if (!(ask > 0.0)) ask = spot;
                    }
                    bool spotFromLegs = !(bid > 0.0) || !(ask > 0.0);
                    raw::readBoolByKeys(e, {"CrossFXSpot", "corssFXSpot", "crossFXSpot"}, spotFromLegs);
                    const std::string calendarKey = e.value("calendar", std::string());
                    const Calendar calendar =
                        calendarKey.empty() ? first->GetCalendar() : raw::calendarFromKey(calendarKey);
                    const std::string spotText = e.value("SpotDate", e.value("spotDate", std::string()));
                    const Date spotDate =
                        spotText.empty() ? calendar.ValueDate(reference, true, "") : *raw::readEntryDate(spotText);
                    double scale = e.value("ScaleFactor", 0.0);
                    // A factor of 0 would give zero points on every date: take the cross pair's.
                    if (!(scale > 0.0)) {
                        const Currency& base = leg1Direct ? first->m_termCurrency : first->m_baseCurrency;
                        const Currency& term = leg2Direct ? second->m_termCurrency : second->m_baseCurrency;
                        scale = forwardPointsFactor(base, term);
                    }
                    const double quoteUnit = e.value("QuoteUnit", 1.0);
                    const double quoteUnit1 = e.value("QuoteUnit1", first->m_quoteUnit);
                    const double quoteUnit2 = e.value("QuoteUnit2", second->m_quoteUnit);
                    return boost::make_shared<FXForwardPointsCurve2>(reference, *first, *second, leg1Direct,
                                                                     leg2Direct, bid, ask, spotFromLegs, calendar,
                                                                     spotDate, scale, quoteUnit, quoteUnit1, quoteUnit2);
                }
                const std::string referenceText = e.value("ReferenceDate", e.value("referenceDate", std::string()));
                if (referenceText.empty()) return {};
                const Date reference = *raw::readEntryDate(referenceText);
                const auto tenors = e.value("Tenors", std::vector<std::string>());
                auto bidPoints = e.value("BidForwardPoints", std::vector<double>());
                auto askPoints = e.value("AskForwardPoints", std::vector<double>());
                const double bidSpot = e.value("BidFXSpotRate", 0.0);
                const double askSpot = e.value("AskFXSpotRate", 0.0);
                if (tenors.empty() || bidPoints.size() != tenors.size() || askPoints.size() != tenors.size() ||
                    !(bidSpot > 0.0) || !(askSpot > 0.0))
                    return {};
                const std::vector<Period> periods = fxPointsBuilderTenors(tenors, {&bidPoints, &askPoints});
                if (periods.empty()) return {};
                const double scale = e.value("ScaleFactor", 0.0);
                const double quoteUnit = e.value("QuoteUnit", 0.0);
                const std::string pair = e.value("Pair", e.value("pair", std::string("USD/CNY")));
                const Calendar calendar = raw::calendarFromKey(e.value("calendar", std::string("China.IB")));
                const int method =
                    raw::parseInterpolationMethod(e.value("InterpolationMethod", std::string("LINEARINTERPOLATION")));
                return boost::make_shared<FXForwardPointsCurve2>(reference, bidSpot, bidPoints, askSpot, askPoints,
                                                                 periods, method, calendar, pair, scale, quoteUnit);
            });
        });
}

boost::shared_ptr<FXForwardPointsCurve> RawMarketDataLoader::buildFXForwardPointsCurve(
    const Json& entry, const raw::RawMarketDataIndex* index, const raw::ExtraEntries* extraEntries,
    raw::BuildContext* context) const {
    using Ptr = boost::shared_ptr<FXForwardPointsCurve>;
    return raw::withBuildContext<FXForwardPointsCurve>(
        context, RawCurveKind::FXForwardPointsCurve, entry, [&](raw::BuildContext& ctx) {
            return raw::guardedBuild<FXForwardPointsCurve>("buildFXForwardPointsCurve", [&]() -> Ptr {
                const std::optional<Json> checked = applyQualityCheck(entry, RawCurveKind::FXForwardPointsCurve);
                if (!checked) return {};
                const Json& e = *checked;
                if (raw::isDerivedBidAskEntry(e)) {
                    if (index == nullptr) return {};
                    const std::optional<std::string> source = raw::derivedSourceId(e);
                    const std::optional<std::string> side = raw::derivedSide(e);
                    if (!source || !side) return {};
                    const boost::shared_ptr<FXForwardPointsCurve2> pair =
                        resolveFXForwardPointsCurve2(*source, index, extraEntries, &ctx);
                    if (!pair) return {};
                    return boost::make_shared<FXForwardPointsCurve>(pair->GetCurve(*side));
                }
                const std::string leg1 = e.value("Leg1", e.value("leg1", std::string()));
                const std::string leg2 = e.value("Leg2", e.value("leg2", std::string()));
                const std::string construction = e.value("Construction", e.value("construction", std::string()));
                if (fxPointsBuilderIsCross(leg1, leg2, construction)) {
                    if (leg1.empty() || leg2.empty()) return {};
                    const Ptr first = resolveFXForwardPointsCurve(leg1, index, extraEntries, &ctx);
                    const Ptr second = first ? resolveFXForwardPointsCurve(leg2, index, extraEntries, &ctx) : Ptr();
                    if (!first || !second) return {};
                    const std::string referenceText = e.value("ReferenceDate", e.value("referenceDate", std::string()));
                    const Date reference =
                        referenceText.empty() ? first->m_referenceDate : *raw::readEntryDate(referenceText);
                    const std::string crossPair =
                        e.value("CrossPair", e.value("Pair", e.value("pair", std::string())));
                    const double scale = e.value("ScaleFactor", 0.0);
                    const double spot = e.value("SpotRate", e.value("FXSpotRate", 0.0));
                    CrossOptions options;
                    options.IsCur1Direct.first = raw::readBoolByKeys(e, {"IsCur1Direct", "isCur1Direct"},
                                                                     options.IsCur1Direct.second);
                    options.IsCur2Direct.first = raw::readBoolByKeys(e, {"IsCur2Direct", "isCur2Direct"},
                                                                     options.IsCur2Direct.second);
                    options.CrossFXSpot.first = raw::readBoolByKeys(e, {"CrossFXSpot", "corssFXSpot", "crossFXSpot"},
                                                                    options.CrossFXSpot.second);
                    const std::string calendarKey = e.value("calendar", std::string());
                    const Calendar calendar = calendarKey.empty() ? Calendar() : raw::calendarFromKey(calendarKey);
                    return boost::make_shared<FXForwardPointsCurve>(*first, *second, calendar, reference, crossPair,
                                                                    scale, spot, options);
                }
                const std::string referenceText = e.value("ReferenceDate", e.value("referenceDate", std::string()));
                if (referenceText.empty()) return {};
                const Date reference = *raw::readEntryDate(referenceText);
                const auto tenors = e.value("Tenors", std::vector<std::string>());
                auto points = e.value("ForwardPoints", std::vector<double>());
                const double spot = e.value("FXSpotRate", 0.0);
                const bool scaleGiven = e.contains("ScaleFactor");
                const double scale = e.value("ScaleFactor", 10000.0);
                if (tenors.empty() || points.size() != tenors.size() || !(spot > 0.0)) return {};
                const std::vector<Period> periods = fxPointsBuilderTenors(tenors, {&points});
                if (periods.empty()) return {};
                const Calendar calendar = raw::calendarFromKey(e.value("calendar", std::string("China.IB")));
                const int method =
                    raw::parseInterpolationMethod(e.value("InterpolationMethod", std::string("LINEARINTERPOLATION")));
                const std::string pair = e.value("Pair", e.value("pair", std::string()));
                if (!scaleGiven && fxPointsBuilderHasJpy(pair))
                    raw::logMessage(raw::kRawLogWarn, "RawMarketDataLoader::buildFXForwardPointsCurve",
                                    "FXForwardPointsCurve '" + e.value("curve_id", std::string()) + "' (" + pair +
                                        ") has no \"ScaleFactor\"; 10000 points per unit assumed");
                if (pair.empty())
                    return boost::make_shared<FXForwardPointsCurve>(reference, periods, points, spot, method, calendar,
                                                                    scale);
                return boost::make_shared<FXForwardPointsCurve>(reference, periods, points, spot, method, calendar,
                                                                pair, scale);
            });
        });
}

} // namespace kez
