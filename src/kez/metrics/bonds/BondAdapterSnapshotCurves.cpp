// Curves of a valuation snapshot, as the bond adapter's converter builds them.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"

namespace kez {
namespace metrics {

// Both lookups go through the market data converter and give a null pointer when none is set, so
// callers must test the result. The yield curve lookup replaces a key it cannot find, while the
// spread lookup passes its two keys on unchanged.
boost::shared_ptr<YieldCurve> BondAdapter::snapshotYieldCurve(const valuation::MarketDataSnapshot& snapshot,
                                                              const std::string& wanted) const {
    if (!market_data_converter_ || snapshot.yield_curves_.empty()) return boost::shared_ptr<YieldCurve>();
    std::string key = wanted;
    // With curves A and B held, a request for C builds whichever begin() gives; the emptiness test
    // above keeps that dereference valid.
    if (key.empty() || snapshot.yield_curves_.find(key) == snapshot.yield_curves_.end())
        key = snapshot.yield_curves_.begin()->first;
    return market_data_converter_->createYieldCurve(snapshot, key);
}

boost::shared_ptr<YieldCurve> BondAdapter::snapshotSpreadBondCurve(const valuation::MarketDataSnapshot& snapshot,
                                                                   const std::string& spreadKey,
                                                                   const std::string& underlyingKey) const {
    if (!market_data_converter_) return boost::shared_ptr<YieldCurve>();
    const boost::shared_ptr<BondSpreadCurve> spread =
        market_data_converter_->getBondSpreadCurveCached(snapshot, spreadKey, underlyingKey);
    if (!spread) return boost::shared_ptr<YieldCurve>();
    // Same preference as bondValuationSpreadBondCurve, so change both together; null when neither
    // curve is set.
    if (spread->m_bondCurve) return spread->m_bondCurve;
    return spread->m_calibratedBondCurve;
}

} // namespace metrics
} // namespace kez
