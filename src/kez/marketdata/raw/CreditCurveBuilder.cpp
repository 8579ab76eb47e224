/*
 * Turns raw JSON entries into bond spread curves and credit curves. Both builders read the
 * reference date, resolve the curves the entry names through the index, and construct the result
 * from them. The work runs in a lambda handed to raw::guardedBuild inside raw::withBuildContext,
 * and dependencies are resolved with the context that lambda receives. An entry that lacks a
 * required input yields a null pointer, so callers have to test the result.
 */
#include <boost/make_shared.hpp>

#include <map>

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/raw/EntryElementChecks.hpp"
#include "kez/marketdata/raw/RawBuildContext.hpp"
#include "kez/marketdata/raw/RawLoaderSupport.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

using raw::Json;
using raw::RawCurveKind;

boost::shared_ptr<BondSpreadCurve> RawMarketDataLoader::buildBondSpreadCurve(const Json& entry,
                                                                             const raw::RawMarketDataIndex* index,
                                                                             raw::BuildContext* context) const {
    using Ptr = boost::shared_ptr<BondSpreadCurve>;
    return raw::withBuildContext<BondSpreadCurve>(
        context, RawCurveKind::BondSpreadCurve, entry, [&](raw::BuildContext& ctx) {
            return raw::guardedBuild<BondSpreadCurve>("buildBondSpreadCurve", [&]() -> Ptr {
                const Json& e = entry;
                if (e.value("data_source", std::string("two_curves")) != "two_curves" || index == nullptr) return {};
                // Either spelling of the key is read, and "referenceDate" wins when both are
                // there. Only absence triggers the fallback: an empty "referenceDate" hides a
                // filled "ReferenceDate", and the build returns null.
                const std::string referenceText = e.value("referenceDate", e.value("ReferenceDate", std::string()));
                if (referenceText.empty()) return {};
                const Date reference = *raw::readEntryDate(referenceText);
                const std::string benchmarkId = e.value("benchmark_curve", std::string());
                const std::string adjustedId = e.value("spread_adjusted_curve", std::string());
                if (benchmarkId.empty() || adjustedId.empty()) return {};
                // Looked up before any dependency is resolved, because the lambda passed to
                // ctx.resolve below dereferences this pointer.
                const Json* adjustedEntry = index->findCurve(adjustedId, RawCurveKind::BondCurve);
                if (adjustedEntry == nullptr) return {};
                const boost::shared_ptr<YieldCurve> benchmark = resolveYieldCurveDependency(index, benchmarkId, &ctx);
                const boost::shared_ptr<BondCurve> adjusted = ctx.resolve<BondCurve>(
                    "BondCurve", RawCurveKind::BondCurve, adjustedId, [&] { return buildBondCurve(*adjustedEntry); });
                if (!benchmark || !adjusted) return {};
                return boost::make_shared<BondSpreadCurve>(*benchmark, reference, *adjusted);
            });
        });
}

boost::shared_ptr<CreditCurve> RawMarketDataLoader::buildCreditCurve(const Json& entry,
                                                                     const raw::RawMarketDataIndex* index,
                                                                     raw::BuildContext* context) const {
    using Ptr = boost::shared_ptr<CreditCurve>;
    return raw::withBuildContext<CreditCurve>(context, RawCurveKind::CreditCurve, entry, [&](raw::BuildContext& ctx) {
        return raw::guardedBuild<CreditCurve>(
            "buildCreditCurve", [&]() -> Ptr {
                // Raises for a date or tenor that cannot be read, before the quality check sees
                // the entry. Elements of "Spreads" are not covered here: a null among them raises
                // the JSON type error when the vector is converted below.
                raw::refuseBadEntryElements(RawCurveKind::CreditCurve, entry);
                // From here on the fields are read from the entry that applyQualityCheck returned,
                // not from the raw one. e refers into checked, so checked must live until the
                // curve is made.
                const std::optional<Json> checked = applyQualityCheck(entry, RawCurveKind::CreditCurve);
                const Json& e = *checked;
                if (e.value("data_source", std::string("spreads")) != "spreads") return {};
                const std::string referenceText = e.value("referenceDate", e.value("ReferenceDate", std::string()));
                if (referenceText.empty()) return {};
                const Date reference = *raw::readEntryDate(referenceText);
                const std::string discountId = e.value("yield_curve", std::string());
                if (discountId.empty() || index == nullptr) return {};
                const boost::shared_ptr<YieldCurve> discount = resolveYieldCurveDependency(index, discountId, &ctx);
                if (!discount) return {};
                const auto tenors = e.value("Tenors", std::vector<std::string>());
                const auto spreads = e.value("Spreads", std::vector<double>());
                // Equal lengths are what make spreads[i] valid in the loop below: three tenors
                // with two spreads give null, not a partly filled curve.
                if (tenors.empty() || spreads.size() != tenors.size()) return {};
                std::map<std::string, double> byTenor;
                // A repeated tenor keeps its last spread: 1Y, 5Y, 1Y with 0.01, 0.02, 0.03 leaves
                // 1Y at 0.03 and 5Y at 0.02. The map sorts by text, not by length of time, so
                // "10Y" comes before "1Y".
                for (std::size_t i = 0; i < tenors.size(); ++i) byTenor[tenors[i]] = spreads[i];
                const double recovery = e.value("RecoveryRate", 0.4);
                const int method =
                    raw::parseInterpolationMethod(e.value("InterpolationMethod", std::string("LINEARINTERPOLATION")));
                // DayCounter is the premium day count of the quote CDSs, so that a CDS of that count marks
                // at par on its own quote; an absent key keeps Act/Act ISDA, as stored days rely on. The
                // calendar has no centres whatever the entry says.
                const DayCounter premiumDayCounter = raw::readDayCounter(e, "DayCounter", "ActActISDA");
                return boost::make_shared<CreditCurve>(reference, byTenor, discount, recovery, 3, method,
                                                       boost::make_shared<Calendar>(),
                                                       static_cast<int>(premiumDayCounter.convention()), 1);
            });
    });
}

} // namespace kez
