/*
 * Finds the yield curve behind an id, and builds the kind of yield curve that is implied by FX
 * forward points and a second curve. The two methods call each other: resolveYieldCurveDependency
 * tries the implied form for a yield-curve entry, and buildImpliedYieldCurve resolves its second
 * curve the same way, so implied curves can rest on one another. One build context is passed down
 * the whole chain. A null pointer means not found, not of this form, or failed.
 */
#include <boost/make_shared.hpp>

#include "kez/bonds/BondCurve.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/raw/RawBuildContext.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"

namespace kez {

using raw::Json;
using raw::RawCurveKind;

boost::shared_ptr<YieldCurve> RawMarketDataLoader::resolveYieldCurveDependency(const raw::RawMarketDataIndex* index,
                                                                               const std::string& id,
                                                                               raw::BuildContext* context) const {
    if (index == nullptr || id.empty()) return {};
    const Json* entry = nullptr;
    RawCurveKind kind = RawCurveKind::YieldCurve;
    // The order settles an id that exists under several kinds: a yield curve wins over a swap
    // curve, and that over a bond curve.
    for (RawCurveKind candidate : {RawCurveKind::YieldCurve, RawCurveKind::SwapCurve, RawCurveKind::BondCurve}) {
        entry = index->findCurve(id, candidate);
        if (entry != nullptr) {
            kind = candidate;
            break;
        }
    }
    if (entry == nullptr) return {};
    raw::BuildContext local;
    raw::BuildContext& ctx = context != nullptr ? *context : local;
    return ctx.resolve<YieldCurve>("YieldCurveDependency", kind, id, [&]() -> boost::shared_ptr<YieldCurve> {
        switch (kind) {
        case RawCurveKind::YieldCurve: {
            // The implied build returns null both for an ordinary entry and for a failed one;
            // either way the entry goes on to the plain builder.
            boost::shared_ptr<YieldCurve> curve = buildImpliedYieldCurve(*entry, index, &ctx);
            if (!curve) curve = buildYieldCurve(*entry, index);
            return curve;
        }
        case RawCurveKind::SwapCurve: return buildSwapCurve(*entry);
        default: return buildBondCurve(*entry);
        }
    });
}

boost::shared_ptr<YieldCurve> RawMarketDataLoader::buildImpliedYieldCurve(const Json& entry,
                                                                          const raw::RawMarketDataIndex* index,
                                                                          raw::BuildContext* context) const {
    // Entries of other forms are declined before anything that can fail is read.
    if (index == nullptr || !entry.is_object()) return {};
    if (raw::firstStringValue(entry, {"FXForwardPointsCurve", "fx_forward_points_curve"}).empty()) return {};
    if (raw::firstStringValue(entry, {"YieldCurve", "yield_curve"}).empty()) return {};
    if (!entry.contains("IsCCY2") && !entry.contains("isCCY2")) return {};
    return raw::withBuildContext<YieldCurve>(context, RawCurveKind::YieldCurve, entry, [&](raw::BuildContext& ctx) {
        return raw::guardedBuild<YieldCurve>("buildImpliedYieldCurve", [&]() -> boost::shared_ptr<YieldCurve> {
            const std::optional<Json> checked = applyQualityCheck(entry, RawCurveKind::YieldCurve);
            if (!checked) return {};
            const Json& e = *checked;
            // Read again from the checked entry, since the tests above looked only at the entry as
            // it came in.
            const std::string fxId = raw::firstStringValue(e, {"FXForwardPointsCurve", "fx_forward_points_curve"});
            const std::string curveId = raw::firstStringValue(e, {"YieldCurve", "yield_curve"});
            if (fxId.empty() || curveId.empty()) return {};
            const auto flag = e.contains("IsCCY2") ? e.find("IsCCY2") : e.find("isCCY2");
            // Presence was enough above, but here only a JSON true or false counts: 1 or "true"
            // ends in a null pointer.
            if (flag == e.end() || !flag->is_boolean()) return {};
            const bool isCcy2 = flag->get<bool>();
            const boost::shared_ptr<FXForwardPointsCurve> points =
                resolveFXForwardPointsCurve(fxId, index, nullptr, &ctx);
            // The second curve is resolved only when the points exist, which spares a whole chain
            // of builds after a failure.
            const boost::shared_ptr<YieldCurve> other = points ? resolveYieldCurveDependency(index, curveId, &ctx)
                                                               : boost::shared_ptr<YieldCurve>();
            if (!points || !other) return {};
            const Calendar calendar = raw::calendarFromKey(e.value("Calendar", e.value("calendar", std::string("USDCNH"))));
            return boost::make_shared<YieldCurve>(points, other, isCcy2, calendar);
        });
    });
}

} // namespace kez
