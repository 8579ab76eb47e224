/*
 * Sets up one bond with its curves and horizon snapshots, runs the adapter's attribution and
 * returns the records as text. The set-up number changes the product type, the rates or the curve
 * keys, while the bond, the previous curve and the snapshot dates stay the same. Two helpers build
 * the curves and snapshots, and a third prints the figures so that they compare exactly.
 */
#include "BondAttributionCrossCheckHooks.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace {

using kez::Date;
using namespace kez::metrics;

// Zero rates sit at 365 and 7300 days from ref. A NaN rate is passed on as it is, which set-up 4
// relies on.
boost::shared_ptr<kez::YieldCurve> zeroCurve(double rate1y, double rate20y, const Date& ref) {
    return boost::make_shared<kez::YieldCurve>(ref, std::vector<Date>{ref + 365, ref + 20 * 365},
                                               std::vector<double>{rate1y, rate20y}, kez::Continuous,
                                               kez::CV_CONTINUOUS_ZERO_RATES, kez::INTERP_LINEAR);
}

// The 20Y rate lies 0.004 above the 1Y rate: 0.026 gives 0.026 and 0.030. A NaN rate makes both
// NaN.
boost::shared_ptr<kez::valuation::MarketDataSnapshot> snapshotOn(const std::string& date, double rate) {
    auto s = boost::make_shared<kez::valuation::MarketDataSnapshot>();
    s->valuation_date_ = date;
    s->yield_curves_["CNY_BOND"] = {{"Tenors", {"1Y", "20Y"}}, {"ZeroRates", {rate, rate + 0.004}}};
    return s;
}

// Seventeen significant digits let a double be read back unchanged. NaN is spelled out because its
// printf text can differ between platforms, for instance by a sign.
std::string number(double v) {
    if (std::isnan(v)) return "nan";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

} // namespace

std::vector<std::vector<std::string>> bondSnapshotAttributionRecords(int setUp) {
    if (setUp < 0 || setUp > 4) throw std::invalid_argument("setUp: 0 to 4");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Date settle(16, 6, 2025);
    auto bond = boost::make_shared<kez::FixedRateBond>(settle, Date(15, 1, 2032), kez::Annual, 0.035, kez::INTEREST,
                                                       Date(), 100.0, kez::DayCounter(kez::DayCounter::Act365Fixed));
    bond->SetFaceValue(1e6);
    // Set-ups 1 to 3 take the corporate credit type and the extra market data below; 0 and 4 stay
    // with cash rates.
    const bool campisi = setUp >= 1 && setUp <= 3;
    BondAdapter adapter(bond, "B", "T", campisi ? ProductType::CORPORATE_CREDIT : ProductType::CASH_RATES);
    adapter.setValuationCurve(setUp == 4 ? zeroCurve(nan, nan, settle) : zeroCurve(0.028, 0.036, settle));
    // Against this curve of the day before, today's 1Y rate is 0.002 lower and the 20Y rate 0.002
    // higher, so the curve changes shape and not just level.
    adapter.SetPreviousCurve(zeroCurve(0.030, 0.034, settle - 1));
    // The YTD snapshot is dated 20 June, four days after the settlement date of 16 June, to cover
    // a window that starts too late.
    auto snapshots = boost::make_shared<BondAdapter::SnapshotMap>();
    (*snapshots)["MTD"] = snapshotOn("2025-05-30", setUp == 3 ? nan : 0.026);
    (*snapshots)["QTD"] = snapshotOn("2025-03-31", 0.027);
    (*snapshots)["YTD"] = snapshotOn("2025-06-20", 0.026);
    adapter.setBucketSnapshots(snapshots);
    adapter.setMarketDataConverter(boost::make_shared<kez::valuation::MarketDataConverter>(), "CNY_BOND");
    if (campisi) {
        adapter.setPreviousMarketData(zeroCurve(0.03, 0.034, settle - 1), zeroCurve(0.029, 0.033, settle - 1));
        adapter.setBenchmarkCurveKey("CNY_BOND");
        adapter.setAttributionHorizons({"MTD", "QTD"});
        if (setUp == 2) {
            // A spread curve over a curve entry that cannot be read.
            adapter.addClassification("spread_curve_key", "CNY_SPREAD");
            adapter.addClassification("underlying_curve_key", "CNY_BROKEN");
            // The map holds pointers, so the snapshots are changed in place. CNY_BROKEN has two
            // tenors but one rate, which is what makes it unreadable.
            for (const auto& s : *snapshots) {
                s.second->bond_spread_curves_["CNY_SPREAD"] = {{"Tenors", {"1Y", "20Y"}}, {"Spreads", {0.01, 0.01}}};
                s.second->yield_curves_["CNY_BROKEN"] = {{"Tenors", {"1Y", "20Y"}}, {"ZeroRates", {0.02}}};
            }
        }
    }
    std::vector<std::vector<std::string>> rows;
    for (const MetricResult& r : adapter.calculateAttributionMetrics())
        rows.push_back({std::to_string(static_cast<int>(r.metric_)), number(r.value), number(r.value_measure_ccy),
                        r.currency, r.measure_currency, r.description, r.unit_raw,
                        std::to_string(static_cast<int>(r.unit_code)), r.risk_class,
                        std::to_string(static_cast<int>(r.provenance)), r.provenance_detail,
                        r.bucket_spec.bucket_schema, r.bucket_spec.bucket_type, r.bucket_spec.bucket_value});
    return rows;
}
