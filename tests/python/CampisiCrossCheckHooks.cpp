/*
 * Runs the Campisi attribution on a portfolio of annual bonds and returns its values together with
 * the inputs needed to recompute them. The bonds, their adapters and the two benchmark curves are
 * built first, then the attribution runs, and afterwards the same adapters and curves supply the
 * figures for each bond. The result is one flat list, so a reader must know the number of bonds
 * and key tenors to split it.
 */
#include "CampisiCrossCheckHooks.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/bonds/CampisiAttribution.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"
#include "cpp/support/FixedRateBondPosition.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <map>
#include <stdexcept>

std::vector<double> campisiPortfolioFigures(const std::vector<double>& coupons, const std::vector<int>& years,
                                            const std::vector<double>& ownRates,
                                            const std::vector<double>& marketValues,
                                            const std::vector<std::string>& buckets, double r0, double r1,
                                            const std::vector<std::string>& keyTenors) {
    using namespace kez::metrics;
    const std::size_t n = coupons.size();
    if (years.size() != n || ownRates.size() != n || marketValues.size() != n || buckets.size() != n)
        throw std::invalid_argument("coupons, years, ownRates, marketValues, buckets: one entry per bond");
    // Key-rate durations are switched off by default; this hook wants the curve-shape term.
    struct KrdSwitch {
        // The member initialiser reads the old setting before the constructor body changes it. The
        // destructor puts it back on an exception too, which matters because the switch is static
        // and would affect later tests. The object has to live until the last calculateKRDMetrics
        // call below.
        bool was = BondAdapter::isKrdCalculationEnabled();
        KrdSwitch() { BondAdapter::setKrdCalculationEnabled(true); }
        ~KrdSwitch() { BondAdapter::setKrdCalculationEnabled(was); }
    } krdOn;
    const kez::Date val(15, 1, 2025);
    CampisiMarketDataSnapshot start, end;
    // Both benchmark curves start on the same date, so they differ by rate and not by the passing
    // of time.
    start.benchmark_curve = kezsupport::flatScenarioCurve(val, r0);
    end.benchmark_curve = kezsupport::flatScenarioCurve(val, r1);
    std::vector<BondPosition> positions;
    for (std::size_t i = 0; i < n; ++i) {
        auto bond = boost::make_shared<kez::FixedRateBond>(val, val.Advance(years[i], kez::Years), kez::Annual,
                                                           coupons[i], kez::INTEREST, kez::Date(), 100.0,
                                                           kez::DayCounter(kez::DayCounter::Act365Fixed));
        auto adapter = boost::make_shared<BondAdapter>(bond, "B" + std::to_string(i));
        adapter->setValuationCurve(kezsupport::flatScenarioCurve(val, ownRates[i]));
        positions.push_back({adapter, marketValues[i], 100.0, "", "", buckets[i]});
    }
    std::vector<double> out;
    for (const MetricResult& r : calculateCampisiPortfolioAttribution(positions, {}, start, end, keyTenors))
        out.push_back(r.value);
    for (const std::string& tenor : keyTenors) {
        // The tenor text is turned into a date counted from the valuation date, and both curves
        // are read at that date.
        const kez::Period p(tenor);
        const kez::Date d = val.Advance(p.length(), p.units());
        out.push_back(end.benchmark_curve->ParRate(d) - start.benchmark_curve->ParRate(d));
    }
    // A bond adds five figures plus one per key tenor: two bonds and three tenors give 2 x 8 = 16
    // entries after the three par-rate changes.
    for (const BondPosition& p : positions) {
        auto bond = boost::dynamic_pointer_cast<kez::FixedRateBond>(p.adapter->getBond());
        out.push_back(bond->Price(start.benchmark_curve));
        out.push_back(bond->Price(end.benchmark_curve));
        out.push_back(bond->MDuration(start.benchmark_curve));
        out.push_back(bond->MDuration(p.adapter->getValuationCurve()));
        // The first total record is taken, and the coupon stays 0 when there is none.
        double coupon = 0.0;
        for (const MetricResult& r : p.adapter->calculateCarryMetrics())
            if (r.metric_ == Metric::COUPON_INCOME && r.bucket_spec.isTotal()) {
                coupon = r.value;
                break;
            }
        out.push_back(coupon);
        std::map<std::string, double> krd;
        // Records without a bucket value are left out, since they belong to no tenor.
        for (const MetricResult& r : p.adapter->calculateKRDMetrics())
            if (!r.bucket_spec.bucket_value.empty()) krd[r.bucket_spec.bucket_value] = r.value;
        for (const std::string& tenor : keyTenors) {
            const auto it = krd.find(tenor);
            // NaN holds the place of a missing tenor, so the figures of the following bonds keep
            // their positions.
            out.push_back(it == krd.end() ? std::nan("") : it->second);
        }
    }
    return out;
}
