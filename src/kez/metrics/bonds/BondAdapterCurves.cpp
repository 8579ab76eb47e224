// The bond adapter's lookups: which curve prices, carries key-rate shocks and scenario shocks;
// curves from snapshots; attribution horizons and their snapshots; classifications and tax rules.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace kez {
namespace metrics {

namespace {

// An explicitly set m_bondCurve wins over the calibrated one. The result can still be null, so
// callers test it before use.
boost::shared_ptr<YieldCurve> bondCurvesBondCurveOf(const BondSpreadCurve& spread) {
    if (spread.m_bondCurve) return spread.m_bondCurve;
    return spread.m_calibratedBondCurve;
}

std::string bondCurvesUpper(std::string text) {
    // Without the cast to unsigned char, a byte above 127 could reach toupper as a negative
    // number, which is undefined behaviour.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The search of one thread for the bucket snapshot that stands for the trade date. The key names
// the bucket map itself besides the trade date and the map's size: two adapters whose maps differ
// but have as many entries must not share a result.
struct BondHorizonMemo {
    // Held for address comparison only; the memo neither owns nor dereferences the map.
    const void* map = nullptr;
    std::string key;
    boost::shared_ptr<valuation::MarketDataSnapshot> snapshot;
    // Tells "searched and nothing found" from "not searched yet", so that a null result is
    // remembered too.
    bool searched = false;
};

thread_local BondHorizonMemo bondHorizonMemo;

// "ALL" and "GENERAL" are also the values that getBondTaxCategory and getInvestorType fall back
// on.
bool bondCurvesHasGeneralTaxRule(const valuation::MarketDataSnapshot* snapshot) {
    return snapshot != nullptr && snapshot->findTaxRule("*", "ALL", "GENERAL") != nullptr;
}

} // namespace

boost::shared_ptr<YieldCurve> BondAdapter::getValuationCurve() const {
    if (valuation_curve_) return valuation_curve_;
    if (bond_spread_curve_) {
        const boost::shared_ptr<YieldCurve> c = bondCurvesBondCurveOf(*bond_spread_curve_);
        if (c) return c;
    }
    return benchmark_curve_;
}

// Uses the same three sources as getValuationCurve, but the spread curve's bond curve comes before
// the valuation curve. With both set, the curve that is shocked can differ from the one that
// prices.
boost::shared_ptr<YieldCurve> BondAdapter::getCurveForKeyRateRisk() const {
    if (bond_spread_curve_) {
        const boost::shared_ptr<YieldCurve> c = bondCurvesBondCurveOf(*bond_spread_curve_);
        if (c) return c;
    }
    if (valuation_curve_) return valuation_curve_;
    return benchmark_curve_;
}

// The spread curve is not consulted here. The result is null when all three curves are unset,
// which appendMonteCarloRiskRecords reports as an error.
boost::shared_ptr<YieldCurve> BondAdapter::getCurveForRateScenarios() const {
    if (benchmark_curve_) return benchmark_curve_;
    if (swap_curve_) return swap_curve_;
    return valuation_curve_;
}

std::vector<std::string> BondAdapter::getDefaultKrdTenors() const {
    return {"O/N", "1M", "2M", "3M", "6M", "9M", "1Y", "2Y", "3Y", "4Y",
            "5Y",  "6Y", "7Y", "8Y", "9Y", "10Y", "15Y", "20Y", "30Y"};
}

boost::shared_ptr<YieldCurve>
BondAdapter::createYieldCurveFromSnapshot(const valuation::MarketDataSnapshot& snapshot) const {
    // A missing converter gives a null curve, not an exception.
    if (!market_data_converter_) return boost::shared_ptr<YieldCurve>();
    // A snapshot that cannot give its curves is an error for the caller to report, never a curve
    // silently taken from another key or none at all.
    const std::string spreadKey = getClassification("spread_curve_key");
    std::string underlyingKey = getClassification("underlying_curve_key");
    if (underlyingKey.empty()) underlyingKey = benchmark_curve_key_;
    if (!spreadKey.empty() && !underlyingKey.empty()) {
        const boost::shared_ptr<YieldCurve> c = snapshotSpreadBondCurve(snapshot, spreadKey, underlyingKey);
        if (c) return c;
    }
    return snapshotYieldCurve(snapshot, valuation_curve_key_);
}

std::vector<std::pair<std::string, std::string>> BondAdapter::getHorizonSnapshotKeys() const {
    std::vector<std::pair<std::string, std::string>> keys;
    // Configured labels replace the six defaults rather than add to them; a list that was set but
    // is empty still gives the defaults. Each label serves as both members of its pair.
    if (attribution_horizons_set_ && !attribution_horizons_.empty()) {
        for (const std::string& label : attribution_horizons_)
            keys.emplace_back(label, label);
        return keys;
    }
    for (const char* label : {"DAILY", "WTD", "MTD", "QTD", "YTD", "SINCE_TRADE"})
        keys.emplace_back(label, label);
    return keys;
}

boost::shared_ptr<valuation::MarketDataSnapshot>
BondAdapter::resolveHorizonSnapshot(const boost::shared_ptr<valuation::MarketDataSnapshot>& snap) const {
    if (!snap || trade_date_.empty() || snap->valuation_date_.empty()) return snap;
    BondHorizonMemo& memo = bondHorizonMemo;
    const void* map = bucket_snapshots_.get();
    const std::string memoKey =
        trade_date_ + "_" + std::to_string(bucket_snapshots_ ? bucket_snapshots_->size() : std::size_t(0));
    // A changed trade date, map or map size discards the thread's earlier result; otherwise a
    // snapshot found for another adapter could be returned.
    if (memoKey != memo.key || map != memo.map) {
        memo.snapshot.reset();
        memo.searched = false;
        memo.key = memoKey;
        memo.map = map;
    }
    {
        // A snapshot or trade date that does not parse is an error naming it.
        const Date d(snap->valuation_date_);
        const Date t(trade_date_);
        // Only a snapshot dated strictly before the trade date is replaced; one on the trade date
        // passes through unchanged.
        if (!(d < t)) return snap;
        if (!memo.searched && bucket_snapshots_) {
            memo.searched = true;
            long best = LONG_MAX;
            for (const auto& entry : *bucket_snapshots_) {
                if (!entry.second || entry.second->valuation_date_.empty()) continue;
                const long delta = std::labs(static_cast<long>(Date(entry.second->valuation_date_) - t));
                // The distance counts equally before and after the trade date. With entries 3 days
                // before, 2 after and 2 before, visited in that order, the second replaces the
                // first and the third loses the tie; an entry 4 days away is never taken.
                if (delta <= 3 && delta < best) {
                    memo.snapshot = entry.second;
                    best = delta;
                }
            }
        }
        // Null when no bucket snapshot lies within 3 days, so a non-null argument can still give a
        // null result.
        return memo.snapshot;
    }
}

std::string BondAdapter::getInvestorType() const {
    std::string v = getClassification("investor_type");
    if (v.empty()) v = getClassification("InvestorType");
    if (v.empty()) return "GENERAL";
    return bondCurvesUpper(v);
}

// The bond_type text decides first, in any letter case: "corp" gives "CREDIT". The product type
// counts only when that text is empty or not listed.
std::string BondAdapter::getBondTaxCategory() const {
    const std::string v = bondCurvesUpper(getClassification("bond_type"));
    if (v == "GOVERNMENT" || v == "GOVT" || v == "TREASURY") return "TREASURY";
    if (v == "LOCALGOV" || v == "LOCAL_GOV" || v == "MUNICIPAL") return "LOCAL_GOV";
    if (v == "POLICY" || v == "POLICY_BANK" || v == "CDB" || v == "ADBC") return "POLICY";
    if (v == "CONVERT" || v == "CONVERTIBLE") return "CONVERT";
    if (v == "CORPORATE" || v == "CREDIT" || v == "CORP") return "CREDIT";
    if (product_type_ == ProductType::CASH_RATES) return "TREASURY";
    if (product_type_ == ProductType::CORPORATE_CREDIT) return "CREDIT";
    return "ALL";
}

// The returned pointer is not owning: it stays valid only while something, such as the map, keeps
// that snapshot alive.
const valuation::MarketDataSnapshot*
BondAdapter::selectTaxRuleSnapshot(const boost::shared_ptr<SnapshotMap>& snapshots) const {
    if (!snapshots || snapshots->empty()) return nullptr;
    const valuation::MarketDataSnapshot* fallback = nullptr;
    // A general tax rule outweighs the key order: if DAILY lacks one and BASE has one, BASE is
    // returned and DAILY remains merely the fallback.
    for (const char* key : {"DAILY", "CURRENT", "BASE"}) {
        const auto it = snapshots->find(key);
        if (it == snapshots->end() || !it->second) continue;
        if (bondCurvesHasGeneralTaxRule(it->second.get())) return it->second.get();
        if (fallback == nullptr) fallback = it->second.get();
    }
    // This pass meets the preferred keys again, but a fallback already chosen from them is kept,
    // so map order decides only when none of them held a snapshot.
    for (const auto& entry : *snapshots) {
        if (!entry.second) continue;
        if (bondCurvesHasGeneralTaxRule(entry.second.get())) return entry.second.get();
        if (fallback == nullptr) fallback = entry.second.get();
    }
    return fallback;
}

} // namespace metrics
} // namespace kez
