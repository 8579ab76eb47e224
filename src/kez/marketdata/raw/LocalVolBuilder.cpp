/*
 * Builds a LocalVol from one JSON entry: option quotes, dates and settings are read first, then
 * the members that are present decide which of four constructor forms is used. The forms are tried
 * in a fixed order (two rate curves with FX points, risk-free curve with spot and dividend,
 * risk-free curve with forward curve, fixed rate with forward curve), and the first match settles
 * the outcome. Curves named by id are resolved through the index and the shared build context. The
 * enum, the key table and the member lookup depend on one common order.
 */
#include <boost/make_shared.hpp>

#include <array>
#include <cctype>
#include <string_view>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/raw/EntryElementChecks.hpp"
#include "kez/marketdata/raw/RawBuildContext.hpp"
#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"

namespace kez {

using raw::Json;
using raw::RawCurveKind;

namespace {

std::string localVolBuilderUpper(const std::string& text) {
    std::string upper = text;
    // The cast to unsigned char is needed because toupper is undefined for most negative values,
    // which a plain char can hold for non-ASCII bytes.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// Letter case does not matter, and an unknown or empty name is not refused: it gives 4, as the
// default "Dupire" does.
int localVolBuilderModel(const std::string& text) {
    const std::string upper = localVolBuilderUpper(text);
    if (upper == "HESTON") return 3;
    if (upper == "DUPIRENLSF") return 5;
    return 4;
}

// The members the local-volatility builder reads, in ascending byte order.
enum LocalVolBuilderKey : std::size_t {
    // Each constant is the position of its text in kLocalVolBuilderKeys. Byte order puts capitals
    // before small letters, so "calendar" follows "UsingImpVols" and "referenceDate" stands far
    // from "ReferenceDate". A new member goes in at the same place in both lists.
    kLvCalculatedTarget,
    kLvDateAdjusterRule,
    kLvDividend,
    kLvExpiryDates,
    kLvImpVols,
    kLvMiniStrikeSize,
    kLvModel,
    kLvOptionTypes,
    kLvPremiumAdjusted,
    kLvPremiums,
    kLvReferenceDate,
    kLvRiskFreeRate,
    kLvSpot,
    kLvSpotDate,
    kLvSpotPx,
    kLvStrikes,
    kLvUsingImpVols,
    kLvCalendar,
    kLvDomesticRateCurve,
    kLvForeignRateCurve,
    kLvForwardCurve,
    kLvFxForwardPointsCurve,
    kLvReferenceDateLower,
    kLvRiskFreeRateCurve,
    kLvKeyCount
};
constexpr std::array<std::string_view, kLvKeyCount> kLocalVolBuilderKeys = {
    "CalculatedTarget", "DateAdjusterRule", "Dividend", "ExpiryDates", "ImpVols", "MiniStrikeSize", "Model",
    "OptionTypes", "PremiumAdjusted", "Premiums", "ReferenceDate", "RiskFreeRate", "Spot", "SpotDate", "SpotPx",
    "Strikes", "UsingImpVols", "calendar", "domestic_rate_curve", "foreign_rate_curve", "forward_curve",
    "fx_forward_points_curve", "referenceDate", "risk_free_rate_curve"};
// Catches a misplaced text at compile time, but not a constant whose place differs from that of
// its text.
static_assert(raw::keysAscending(kLocalVolBuilderKeys), "keys in the order of an object's members");
constexpr raw::MemberKeys<kLvKeyCount> kLocalVolBuilderMembers(kLocalVolBuilderKeys);

// An absent member (null pointer) or one that is no array fails, while an empty array passes; the
// length check in buildLocalVol then refuses it.
bool localVolBuilderAllOf(const Json* array, bool (Json::*test)() const noexcept) {
    if (array == nullptr || !array->is_array()) return false;
    for (const Json& item : array->get_ref<const Json::array_t&>())
        if (!(item.*test)()) return false;
    return true;
}

// Callers must have checked that the value is an array of numbers, as localVolBuilderAllOf does;
// otherwise get_ref and get raise the JSON type error.
std::vector<double> localVolBuilderNumbers(const Json& array) {
    std::vector<double> out;
    out.reserve(array.size());
    for (const Json& item : array.get_ref<const Json::array_t&>()) out.push_back(item.get<double>());
    return out;
}

} // namespace

// Refusals made here go through fail, which sets errorText and returns null; exceptions are left
// to guardedBuildWithText, which is given the same errorText. The order of the reads fixes which
// problem is named when an entry has several: elements, reference date, quotes, spot date, then
// the index and the curves.
boost::shared_ptr<LocalVol> RawMarketDataLoader::buildLocalVol(const Json& entry, const raw::RawMarketDataIndex* index,
                                                               std::string* errorText,
                                                               raw::BuildContext* context) const {
    using Ptr = boost::shared_ptr<LocalVol>;
    if (errorText != nullptr) errorText->clear();
    const auto fail = [errorText](const std::string& message) {
        if (errorText != nullptr) *errorText = message;
        return Ptr();
    };
    return raw::withBuildContext<LocalVol>(context, RawCurveKind::LocalVol, entry, [&](raw::BuildContext& ctx) {
        return raw::guardedBuildWithText<LocalVol>(
            "buildLocalVol", "LocalVol", "LocalVol: 未知异常", errorText, [&]() -> Ptr {
                raw::refuseBadEntryElements(RawCurveKind::LocalVol, entry);
                const Json& e = entry;
                raw::requireMembers(e);
                const raw::EntryMembers<kLvKeyCount> m(e, kLocalVolBuilderMembers);
                using raw::memberText;
                using raw::memberValue;
                // "ReferenceDate" wins over "referenceDate". The result is a view that owns no
                // text, so it must not outlive the entry.
                const std::string_view referenceText =
                    memberText(m[kLvReferenceDate], memberText(m[kLvReferenceDateLower], {}));
                if (referenceText.empty()) return fail("LocalVol: ReferenceDate/referenceDate 为空");
                const Date reference = *raw::readEntryDateView(referenceText);
                const char* const sizeMessage = "LocalVol: ExpiryDates/OptionTypes/Strikes/Premiums 缺失或长度不一致";
                std::vector<Date> dates;
                std::vector<std::int32_t> codes;
                std::vector<double> strikes, premiums;
                // Two ways to the same four lists: arrays whose elements all have the expected
                // kind are read in place, anything else goes through the converting readers below.
                // A single number written as a text in "Strikes" sends all four lists there.
                if (localVolBuilderAllOf(m[kLvExpiryDates], &Json::is_string) &&
                    localVolBuilderAllOf(m[kLvOptionTypes], &Json::is_string) &&
                    localVolBuilderAllOf(m[kLvStrikes], &Json::is_number) &&
                    localVolBuilderAllOf(m[kLvPremiums], &Json::is_number)) {
                    // The quotes read in place: texts are not copied out first.
                    const Json::array_t& expiries = m[kLvExpiryDates]->get_ref<const Json::array_t&>();
                    const Json::array_t& types = m[kLvOptionTypes]->get_ref<const Json::array_t&>();
                    strikes = localVolBuilderNumbers(*m[kLvStrikes]);
                    premiums = localVolBuilderNumbers(*m[kLvPremiums]);
                    // The four lists run in parallel, one option per position, so three expiries
                    // with two strikes are refused, as are empty lists.
                    if (expiries.empty() || types.size() != expiries.size() || strikes.size() != expiries.size() ||
                        premiums.size() != expiries.size())
                        return fail(sizeMessage);
                    dates.reserve(expiries.size());
                    for (const Json& text : expiries) {
                        const std::string& t = text.get_ref<const std::string&>();
                        // ISO dates, the usual form, are read in place; an empty text is the null date.
                        dates.push_back(t.empty() ? Date() : *raw::readEntryDateView(t));
                    }
                    codes.reserve(types.size());
                    for (const Json& text : types)
                        codes.push_back(raw::parseOptionType(text.get_ref<const std::string&>()));
                } else {
                    const auto expiries = memberValue(m[kLvExpiryDates], std::vector<std::string>());
                    const auto types = memberValue(m[kLvOptionTypes], std::vector<std::string>());
                    strikes = raw::readNumberList(m[kLvStrikes], "Strikes");
                    premiums = raw::readNumberList(m[kLvPremiums], "Premiums");
                    if (expiries.empty() || types.size() != expiries.size() || strikes.size() != expiries.size() ||
                        premiums.size() != expiries.size())
                        return fail(sizeMessage);
                    for (const std::string& text : expiries) dates.emplace_back(raw::toSlashedDate(text));
                    for (const std::string& text : types) codes.push_back(raw::parseOptionType(text));
                }
                const std::string_view spotText = memberText(m[kLvSpotDate], referenceText);
                // Without a spot date, or with the same text as the reference date, the parsed
                // reference is reused and nothing is parsed twice.
                const Date spotDate = spotText.empty()           ? reference
                                      : spotText == referenceText ? reference
                                                                  : Date(raw::toSlashedDate(std::string(spotText)));
                const Calendar calendar = raw::calendarFromKey(std::string(memberText(m[kLvCalendar], "China.IB")));
                // "ModifiedFollowing" is accepted in any letter case; an absent or unknown rule
                // means Following, without an error.
                const int roll =
                    localVolBuilderUpper(std::string(memberText(m[kLvDateAdjusterRule], {}))) == "MODIFIEDFOLLOWING"
                        ? ModifiedFollowing
                        : Following;
                const auto impVols = raw::readNumberList(m[kLvImpVols], "ImpVols");
                const bool usingImpVols = memberValue(m[kLvUsingImpVols], true);
                const int miniStrikeSize = memberValue(m[kLvMiniStrikeSize], 3);
                const int model = localVolBuilderModel(std::string(memberText(m[kLvModel], "Dupire")));
                // The quotes need no index, so their errors come first; from here on each form
                // looks its curves up in it.
                if (index == nullptr) return fail("LocalVol: RawMarketDataIndex 为空");
                const std::string riskFreeId(memberText(m[kLvRiskFreeRateCurve], {}));
                const std::string forwardId(memberText(m[kLvForwardCurve], {}));
                const bool spotNumber = m[kLvSpot] != nullptr && m[kLvSpot]->is_number();
                const bool spotPxNumber = m[kLvSpotPx] != nullptr && m[kLvSpotPx]->is_number();
                // For the dividend and the risk-free rate presence alone counts: a "Dividend" of 0
                // can still select the spot-and-dividend form, and a "RiskFreeRate" of 0 the
                // fixed-rate form.
                const bool hasDividend = m[kLvDividend] != nullptr;
                const bool hasRiskFreeRate = m[kLvRiskFreeRate] != nullptr;
                const std::string domesticId(memberText(m[kLvDomesticRateCurve], {}));
                const std::string foreignId(memberText(m[kLvForeignRateCurve], {}));
                const std::string pointsId(memberText(m[kLvFxForwardPointsCurve], {}));
                const LocalVol::Guesses guesses;
                const std::string trace;
                // "Spot" wins when it is a number; otherwise "SpotPx" is read, with 0 as the
                // default when that is absent.
                const auto spotValue = [&] { return spotNumber ? m[kLvSpot]->get<double>() : memberValue(m[kLvSpotPx], 0.0); };
                const auto forwardCurve = [&](const Json& forwardEntry) {
                    return ctx.resolve<ForwardCurve>("ForwardCurve", RawCurveKind::ForwardCurve, forwardId,
                                                     [&] { return buildForwardCurve(forwardEntry); });
                };
                // Tested first, so an entry that names all three ids takes this form even if it
                // also names a risk-free or forward curve.
                if (!domesticId.empty() && !foreignId.empty() && !pointsId.empty()) {
                    const boost::shared_ptr<YieldCurve> domestic = resolveYieldCurveDependency(index, domesticId, &ctx);
                    const boost::shared_ptr<YieldCurve> foreign = resolveYieldCurveDependency(index, foreignId, &ctx);
                    if (!domestic) return fail("LocalVol(外汇): 无法解析 domestic_rate_curve='" + domesticId + "'");
                    if (!foreign) return fail("LocalVol(外汇): 无法解析 foreign_rate_curve='" + foreignId + "'");
                    boost::shared_ptr<FXForwardPointsCurve> points;
                    // The points id must be given but need not lead to a curve: without an index
                    // entry, or when resolving gives null, the default-constructed curve is passed
                    // on. The two rate curves have no such default, and a null there refuses the
                    // entry.
                    if (index->findCurve(pointsId, RawCurveKind::FXForwardPointsCurve) != nullptr)
                        points = resolveFXForwardPointsCurve(pointsId, index, nullptr, &ctx);
                    const FXForwardPointsCurve none;
                    const double spot = spotValue();
                    const bool premiumAdjusted = memberValue(m[kLvPremiumAdjusted], true);
                    const int target =
                        raw::parseCalculatedTarget(std::string(memberText(m[kLvCalculatedTarget], "CCY1")));
                    return boost::make_shared<LocalVol>(reference, spot, dates, codes, strikes, premiums,
                                                        premiumAdjusted, *domestic, *foreign, points ? *points : none,
                                                        target, model, 6, trace, calendar, roll, spotDate, impVols,
                                                        miniStrikeSize, usingImpVols, guesses);
                }
                // A forward curve id rules this form out: an entry with risk-free curve, spot,
                // dividend and forward curve falls through to one of the next two forms, which use
                // neither spot nor dividend.
                if (!riskFreeId.empty() && hasDividend && (spotNumber || spotPxNumber) && forwardId.empty()) {
                    const boost::shared_ptr<YieldCurve> riskFree = resolveYieldCurveDependency(index, riskFreeId, &ctx);
                    if (!riskFree) return fail("LocalVol(股指): 无法解析 risk_free_rate_curve='" + riskFreeId + "'");
                    const double spot = spotValue();
                    const double dividend = memberValue(m[kLvDividend], 0.0);
                    return boost::make_shared<LocalVol>(reference, spot, dates, codes, strikes, premiums, *riskFree,
                                                        dividend, model, 6, trace, calendar, roll, spotDate, impVols,
                                                        miniStrikeSize, usingImpVols, false, guesses);
                }
                // The absence of "RiskFreeRate" separates this form from the next: when a forward
                // curve comes with both a risk-free curve id and a fixed rate, the fixed rate wins
                // and the risk-free curve is not resolved.
                if (!riskFreeId.empty() && !forwardId.empty() && !hasRiskFreeRate) {
                    const boost::shared_ptr<YieldCurve> riskFree = resolveYieldCurveDependency(index, riskFreeId, &ctx);
                    const Json* forwardEntry = index->findCurve(forwardId, RawCurveKind::ForwardCurve);
                    if (!riskFree || forwardEntry == nullptr)
                        return fail("LocalVol(收益率+远期): risk_free_rate_curve 或 forward_curve 无效");
                    const boost::shared_ptr<ForwardCurve> forward = forwardCurve(*forwardEntry);
                    if (!forward) return fail("LocalVol(收益率+远期): 无法解析 forward_curve='" + forwardId + "'");
                    return boost::make_shared<LocalVol>(reference, dates, codes, strikes, premiums, *riskFree, *forward,
                                                        model, 6, trace, calendar, roll, spotDate, impVols,
                                                        miniStrikeSize, usingImpVols, guesses);
                }
                if (!forwardId.empty() && hasRiskFreeRate) {
                    const Json* forwardEntry = index->findCurve(forwardId, RawCurveKind::ForwardCurve);
                    // The entry has to be found before forwardCurve is called, because that lambda
                    // takes it by reference and cannot work from a null pointer.
                    if (forwardEntry == nullptr)
                        return fail("LocalVol(固定利率+远期): forward_curve 无索引条目 '" + forwardId + "'");
                    const boost::shared_ptr<ForwardCurve> forward = forwardCurve(*forwardEntry);
                    if (!forward) return fail("LocalVol(固定利率+远期): 无法解析 forward_curve='" + forwardId + "'");
                    const double rate = memberValue(m[kLvRiskFreeRate], 0.0);
                    return boost::make_shared<LocalVol>(reference, dates, codes, strikes, premiums, rate, *forward,
                                                        model, 6, trace, calendar, roll, spotDate, impVols,
                                                        miniStrikeSize, usingImpVols, guesses);
                }
                // Reached when the members fit no form, for instance a risk-free curve and a spot
                // with neither dividend nor forward curve.
                return fail("LocalVol: JSON 无法匹配任一构造签名。外汇: domestic_rate_curve + foreign_rate_curve + "
                            "fx_forward_points_curve；股指: risk_free_rate_curve + (Spot|SpotPx) + Dividend，且不要 "
                            "forward_curve；收益率+远期: risk_free_rate_curve + forward_curve，且不要 RiskFreeRate；"
                            "期货: forward_curve + RiskFreeRate。");
            });
    });
}

} // namespace kez
