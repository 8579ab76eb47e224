/*
 * Builds a VolSurface from one raw JSON entry. The fields shared by every surface are read and
 * checked first; then the presence of the curve ids, spot, dividend and fixed rate picks one of
 * three constructor shapes. Curves are looked up only once a shape has been picked, through the
 * index and the build context. Each failure found here leaves a message in the caller's error text
 * and yields an empty pointer.
 */
#include <boost/make_shared.hpp>

#include <cctype>
#include <stdexcept>

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/raw/EntryElementChecks.hpp"
#include "kez/marketdata/raw/RawBuildContext.hpp"
#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/VolSurface.hpp"

namespace kez {

using raw::Json;
using raw::RawCurveKind;

namespace {

// The cast to unsigned char is needed because toupper is undefined for negative char values, which
// bytes of non-ASCII text can be.
std::string volSurfaceBuilderUpper(const std::string& text) {
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

} // namespace

namespace raw {

// Gives 0 for a call and 1 for a put. The whole text has to match apart from case, so "put" is
// accepted while "P" or "put " throws.
int parseOptionType(std::string_view text) {
    // Letters of the two names are ASCII: only ASCII lower case folds onto them.
    const auto is = [text](std::string_view upper) {
        if (text.size() != upper.size()) return false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Unsigned on purpose: the range test below relies on wrap-around. 'c' (99) gives 99 -
            // 97 = 2, within 25, and folds to 'C' (67); 'C' itself wraps to a huge number and
            // stays as it is.
            const unsigned c = static_cast<unsigned char>(text[i]);
            if ((c - 'a' <= 'z' - 'a' ? c - ('a' - 'A') : c) != static_cast<unsigned char>(upper[i])) return false;
        }
        return true;
    };
    if (is("CALL")) return 0;
    if (is("PUT")) return 1;
    throw std::invalid_argument("unknown option type \"" + std::string(text) + "\" (Call or Put)");
}

} // namespace raw

// The index may be null, but no surface can then be built. That is tested only after the entry's
// own fields have been read, so a fault in those is met first.
boost::shared_ptr<VolSurface> RawMarketDataLoader::buildVolSurface(const Json& entry,
                                                                   const raw::RawMarketDataIndex* index,
                                                                   std::string* errorText,
                                                                   raw::BuildContext* context) const {
    using Ptr = boost::shared_ptr<VolSurface>;
    // Drops the text of an earlier call, so that whatever is there afterwards belongs to this
    // build.
    if (errorText != nullptr) errorText->clear();
    // Returns an empty pointer so that a branch can record its message and leave in one statement.
    const auto fail = [errorText](const std::string& message) {
        if (errorText != nullptr) *errorText = message;
        return Ptr();
    };
    return raw::withBuildContext<VolSurface>(context, RawCurveKind::VolSurface, entry, [&](raw::BuildContext& ctx) {
        return raw::guardedBuildWithText<VolSurface>(
            "buildVolSurface", "VolSurface", "VolSurface: 未知异常", errorText, [&]() -> Ptr {
                raw::refuseBadEntryElements(RawCurveKind::VolSurface, entry);
                const Json& e = entry;
                const std::string referenceText = e.value("ReferenceDate", e.value("referenceDate", std::string()));
                if (referenceText.empty()) return fail("VolSurface: ReferenceDate/referenceDate 为空");
                const Date reference = *raw::readEntryDate(referenceText);
                const auto expiries = e.value("ExpiryDates", std::vector<std::string>());
                const auto types = e.value("OptionTypes", std::vector<std::string>());
                const auto strikes = raw::readNumberList(e, "Strikes");
                const auto premiums = raw::readNumberList(e, "Premiums");
                // The four lists are parallel: position i of each describes the same quote. As the
                // expiries are not empty and the sizes agree, none of the lists is empty past this
                // point. They are handed on in the entry's order, without sorting or merging.
                if (expiries.empty() || types.size() != expiries.size() || strikes.size() != expiries.size() ||
                    premiums.size() != expiries.size())
                    return fail("VolSurface: ExpiryDates/OptionTypes/Strikes/Premiums 缺失或长度不一致");
                std::vector<Date> dates;
                for (const std::string& text : expiries) dates.emplace_back(raw::toSlashedDate(text));
                std::vector<int> codes;
                for (const std::string& text : types) codes.push_back(raw::parseOptionType(text));
                // An absent "SpotDate" takes the reference text, while one that is present but
                // empty falls to the reference date on the next line.
                const std::string spotText = e.value("SpotDate", referenceText);
                const Date spotDate = spotText.empty() ? reference : Date(raw::toSlashedDate(spotText));
                const int smile = raw::parseSmileInterpolation(
                    e.value("SmileInterpolation", e.value("SmileInterp", std::string("CUBICSPLINE"))));
                const Calendar calendar = raw::calendarFromKey(e.value("calendar", std::string("China.IB")));
                // The second spelling is tried when the first is absent and also when it is
                // present but empty.
                std::string rollText = e.value("DateAdjusterRule", std::string());
                if (rollText.empty()) rollText = e.value("dateAdjusterRule", std::string());
                // Only this one word, in either case, selects ModifiedFollowing. Any other text,
                // the empty one included, means Following.
                const int roll = volSurfaceBuilderUpper(rollText) == "MODIFIEDFOLLOWING" ? ModifiedFollowing : Following;
                const auto impVols = raw::readNumberList(e, "ImpVols");
                const bool usingImpVols = e.value("UsingImpVols", false);
                const int miniStrikeSize = e.value("MiniStrikeSize", 3);
                if (index == nullptr) return fail("VolSurface: RawMarketDataIndex 为空（无法解析依赖曲线）");
                const std::string riskFreeId = e.value("risk_free_rate_curve", std::string());
                const std::string forwardId = e.value("forward_curve", std::string());
                // A spot counts only as a JSON number: "Spot": "100" as text does not qualify for
                // the spot shape below. For the dividend and the fixed rate the mere presence of
                // the key decides.
                const bool spotNumber = e.contains("Spot") && e["Spot"].is_number();
                const bool spotPxNumber = e.contains("SpotPx") && e["SpotPx"].is_number();
                const bool hasDividend = e.contains("Dividend");
                const bool hasRiskFreeRate = e.contains("RiskFreeRate");
                // Kept as a lambda so that the forward curve is looked up and built only in the
                // two shapes that use it. An id the index does not know gives an empty pointer,
                // which the callers turn into their own message.
                const auto forwardCurve = [&]() -> boost::shared_ptr<ForwardCurve> {
                    const Json* forwardEntry = index->findCurve(forwardId, RawCurveKind::ForwardCurve);
                    if (forwardEntry == nullptr) return {};
                    return ctx.resolve<ForwardCurve>("ForwardCurve", RawCurveKind::ForwardCurve, forwardId,
                                                     [&] { return buildForwardCurve(*forwardEntry); });
                };
                // The three conditions exclude one another, so their order does not affect the
                // result: this one needs an empty forward id, the other two a filled one, and
                // those differ by the presence of "RiskFreeRate". An entry with both curve ids and
                // a "RiskFreeRate" therefore takes the third shape, and its risk-free curve is not
                // consulted.
                if (!riskFreeId.empty() && hasDividend && (spotNumber || spotPxNumber) && forwardId.empty()) {
                    const boost::shared_ptr<YieldCurve> riskFree = resolveYieldCurveDependency(index, riskFreeId, &ctx);
                    if (!riskFree) return fail("VolSurface(股指): 无法解析 risk_free_rate_curve='" + riskFreeId + "'");
                    // "Spot" wins when both are numbers. Otherwise the branch condition guarantees
                    // a numeric "SpotPx", so the 0.0 default is not reached.
                    const double spot = spotNumber ? e["Spot"].get<double>() : e.value("SpotPx", 0.0);
                    const double dividend = e.value("Dividend", 0.0);
                    return boost::make_shared<VolSurface>(reference, spot, dates, codes, strikes, premiums, *riskFree,
                                                          dividend, smile, calendar, roll, spotDate, impVols,
                                                          miniStrikeSize, usingImpVols);
                }
                if (!riskFreeId.empty() && !forwardId.empty() && !hasRiskFreeRate) {
                    const boost::shared_ptr<YieldCurve> riskFree = resolveYieldCurveDependency(index, riskFreeId, &ctx);
                    const boost::shared_ptr<ForwardCurve> forward = forwardCurve();
                    // Both curves have been tried by now; when neither resolves, the risk-free one
                    // is reported.
                    if (!riskFree)
                        return fail("VolSurface(收益率+远期): 无法解析 risk_free_rate_curve='" + riskFreeId + "'");
                    if (!forward) return fail("VolSurface(收益率+远期): 无法解析 forward_curve='" + forwardId + "'");
                    return boost::make_shared<VolSurface>(reference, dates, codes, strikes, premiums, *riskFree, *forward,
                                                          smile, calendar, roll, spotDate, impVols, miniStrikeSize,
                                                          usingImpVols);
                }
                if (!forwardId.empty() && hasRiskFreeRate) {
                    const boost::shared_ptr<ForwardCurve> forward = forwardCurve();
                    if (!forward) return fail("VolSurface(固定利率+远期): 无法解析 forward_curve='" + forwardId + "'");
                    const double rate = e.value("RiskFreeRate", 0.0);
                    return boost::make_shared<VolSurface>(reference, dates, codes, strikes, premiums, rate, *forward,
                                                          smile, calendar, roll, spotDate, impVols, miniStrikeSize,
                                                          usingImpVols);
                }
                // Reached, for example, by a risk-free curve with a spot but no dividend, or by a
                // forward curve with no rate of either kind.
                return fail("VolSurface: JSON 无法匹配任一构造签名。股指: risk_free_rate_curve + (Spot|SpotPx) + "
                            "Dividend，且不要 forward_curve；双曲线: risk_free_rate_curve + forward_curve，且不要 "
                            "RiskFreeRate 字段；期货: forward_curve + RiskFreeRate。");
            });
    });
}

} // namespace kez
