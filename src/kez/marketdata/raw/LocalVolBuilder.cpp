#include <boost/make_shared.hpp>

#include <cctype>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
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
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

int localVolBuilderModel(const std::string& text) {
    const std::string upper = localVolBuilderUpper(text);
    if (upper == "HESTON") return 3;
    if (upper == "DUPIRENLSF") return 5;
    return 4;
}

} // namespace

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
                const Json& e = entry;
                const std::string referenceText = e.value("ReferenceDate", e.value("referenceDate", std::string()));
                if (referenceText.empty()) return fail("LocalVol: ReferenceDate/referenceDate 为空");
                const Date reference = *raw::readEntryDate(referenceText);
                const auto expiries = e.value("ExpiryDates", std::vector<std::string>());
                const auto types = e.value("OptionTypes", std::vector<std::string>());
                const auto strikes = e.value("Strikes", std::vector<double>());
                const auto premiums = e.value("Premiums", std::vector<double>());
                if (expiries.empty() || types.size() != expiries.size() || strikes.size() != expiries.size() ||
                    premiums.size() != expiries.size())
                    return fail("LocalVol: ExpiryDates/OptionTypes/Strikes/Premiums 缺失或长度不一致");
                std::vector<Date> dates;
                for (const std::string& text : expiries) dates.emplace_back(raw::toSlashedDate(text));
                std::vector<std::int32_t> codes;
                for (const std::string& text : types) codes.push_back(raw::parseOptionType(text));
                const std::string spotText = e.value("SpotDate", referenceText);
                const Date spotDate = spotText.empty() ? reference : Date(raw::toSlashedDate(spotText));
                const Calendar calendar = raw::calendarFromKey(e.value("calendar", std::string("China.IB")));
                const int roll = localVolBuilderUpper(e.value("DateAdjusterRule", std::string())) == "MODIFIEDFOLLOWING"
                                     ? ModifiedFollowing
                                     : Following;
                const auto impVols = e.value("ImpVols", std::vector<double>());
                const bool usingImpVols = e.value("UsingImpVols", true);
                const int miniStrikeSize = e.value("MiniStrikeSize", 3);
                const int model = localVolBuilderModel(e.value("Model", std::string("Dupire")));
                if (index == nullptr) return fail("LocalVol: RawMarketDataIndex 为空");
                const std::string riskFreeId = e.value("risk_free_rate_curve", std::string());
                const std::string forwardId = e.value("forward_curve", std::string());
                const bool spotNumber = e.contains("Spot") && e["Spot"].is_number();
                const bool spotPxNumber = e.contains("SpotPx") && e["SpotPx"].is_number();
                const bool hasDividend = e.contains("Dividend");
                const bool hasRiskFreeRate = e.contains("RiskFreeRate");
                const std::string domesticId = e.value("domestic_rate_curve", std::string());
                const std::string foreignId = e.value("foreign_rate_curve", std::string());
                const std::string pointsId = e.value("fx_forward_points_curve", std::string());
                const LocalVol::Guesses guesses;
                const std::string trace;
                const auto spotValue = [&] { return spotNumber ? e["Spot"].get<double>() : e.value("SpotPx", 0.0); };
                const auto forwardCurve = [&](const Json& forwardEntry) {
                    return ctx.resolve<ForwardCurve>("ForwardCurve", RawCurveKind::ForwardCurve, forwardId,
                                                     [&] { return buildForwardCurve(forwardEntry); });
                };
                if (!domesticId.empty() && !foreignId.empty() && !pointsId.empty()) {
                    const boost::shared_ptr<YieldCurve> domestic = resolveYieldCurveDependency(index, domesticId, &ctx);
                    const boost::shared_ptr<YieldCurve> foreign = resolveYieldCurveDependency(index, foreignId, &ctx);
                    if (!domestic) return fail("LocalVol(外汇): 无法解析 domestic_rate_curve='" + domesticId + "'");
                    if (!foreign) return fail("LocalVol(外汇): 无法解析 foreign_rate_curve='" + foreignId + "'");
                    boost::shared_ptr<FXForwardPointsCurve> points;
                    if (index->findCurve(pointsId, RawCurveKind::FXForwardPointsCurve) != nullptr)
                        points = resolveFXForwardPointsCurve(pointsId, index, nullptr, &ctx);
                    const FXForwardPointsCurve none;
                    const double spot = spotValue();
                    const bool premiumAdjusted = e.value("PremiumAdjusted", true);
                    const int target = raw::parseCalculatedTarget(e.value("CalculatedTarget", std::string("CCY1")));
                    return boost::make_shared<LocalVol>(reference, spot, dates, codes, strikes, premiums,
                                                        premiumAdjusted, *domestic, *foreign, points ? *points : none,
                                                        target, model, 6, trace, calendar, roll, spotDate, impVols,
                                                        miniStrikeSize, usingImpVols, guesses);
                }
                if (!riskFreeId.empty() && hasDividend && (spotNumber || spotPxNumber) && forwardId.empty()) {
                    const boost::shared_ptr<YieldCurve> riskFree = resolveYieldCurveDependency(index, riskFreeId, &ctx);
                    if (!riskFree) return fail("LocalVol(股指): 无法解析 risk_free_rate_curve='" + riskFreeId + "'");
                    const double spot = spotValue();
                    const double dividend = e.value("Dividend", 0.0);
                    return boost::make_shared<LocalVol>(reference, spot, dates, codes, strikes, premiums, *riskFree,
                                                        dividend, model, 6, trace, calendar, roll, spotDate, impVols,
                                                        miniStrikeSize, usingImpVols, false, guesses);
                }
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
                    if (forwardEntry == nullptr)
                        return fail("LocalVol(固定利率+远期): forward_curve 无索引条目 '" + forwardId + "'");
                    const boost::shared_ptr<ForwardCurve> forward = forwardCurve(*forwardEntry);
                    if (!forward) return fail("LocalVol(固定利率+远期): 无法解析 forward_curve='" + forwardId + "'");
                    const double rate = e.value("RiskFreeRate", 0.0);
                    return boost::make_shared<LocalVol>(reference, dates, codes, strikes, premiums, rate, *forward,
                                                        model, 6, trace, calendar, roll, spotDate, impVols,
                                                        miniStrikeSize, usingImpVols, guesses);
                }
                return fail("LocalVol: JSON 无法匹配任一构造签名。外汇: domestic_rate_curve + foreign_rate_curve + "
                            "fx_forward_points_curve；股指: risk_free_rate_curve + (Spot|SpotPx) + Dividend，且不要 "
                            "forward_curve；收益率+远期: risk_free_rate_curve + forward_curve，且不要 RiskFreeRate；"
                            "期货: forward_curve + RiskFreeRate。");
            });
    });
}

} // namespace kez
