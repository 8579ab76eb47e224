/*
 * Fills a risk-factor store with settings and price histories, runs its load once and flattens the
 * deltas and counters into JSON. The order matters: settings first, then the price files, then the
 * load that works on both. Two helpers write the curve and return lists, which every delta carries
 * in several kinds. Nothing is filtered on the way out, so invalid entries appear with their flag.
 */
#include "HistoryCrossCheckHooks.hpp"

#include <nlohmann/json.hpp>

#include "kez/marketdata/HistoricalRiskFactorStore.hpp"
#include "kez/marketdata/PriceHistory.hpp"

namespace {

// Each curve becomes an object, but its points become positional rows: [label, change] for plain
// points and [tenor, delta label, change] for volatility points. Readers depend on that order. A
// curve without points of one kind gets an empty array there.
nlohmann::json historyHookCurves(const std::vector<kez::CurveDelta>& curves) {
    nlohmann::json out = nlohmann::json::array();
    for (const kez::CurveDelta& curve : curves) {
        nlohmann::json points = nlohmann::json::array(), volPoints = nlohmann::json::array();
        for (const kez::DeltaPoint& p : curve.points) points.push_back({p.label, p.change});
        for (const kez::VolDeltaPoint& p : curve.vol_points) volPoints.push_back({p.tenor, p.delta_label, p.change});
        out.push_back({{"curve_id", curve.curve_id}, {"type", curve.type}, {"valid", curve.valid},
                       {"coverage", curve.coverage}, {"points", points}, {"vol_points", volPoints}});
    }
    return out;
}

// Rows are positional too: id, category, ratio, valid.
nlohmann::json historyHookReturns(const std::vector<kez::SpotReturn>& returns) {
    nlohmann::json out = nlohmann::json::array();
    for (const kez::SpotReturn& r : returns) out.push_back({r.id, r.category, r.ratio, r.valid});
    return out;
}

} // namespace

std::string historyStoreLoad(const std::string& root, const std::string& start, const std::string& end, int horizon,
                             bool forwardFill, int maxStaleDays, bool filterByCalendar, const std::string& calendarCode,
                             const std::vector<std::string>& priceFiles, const std::string& anomalyLog) {
    kez::HistoricalRiskFactorStore store;
    store.root_dir = root;
    store.forward_fill = forwardFill;
    store.max_stale_days = maxStaleDays;
    store.filter_by_calendar = filterByCalendar;
    store.calendar_code = calendarCode;
    store.anomaly_log_path = anomalyLog;
    for (const std::string& entry : priceFiles) {
        // The split is at the last bar, so a path may contain bars itself: "a|b.csv|X" gives the
        // path "a|b.csv" and the category "X". Without a bar, npos + 1 wraps to 0 and both parts
        // are the whole entry.
        const auto bar = entry.rfind('|');
        kez::valuation::readPriceHistoryFile(store, entry.substr(0, bar), entry.substr(bar + 1), "2000-01-01", end);
    }
    // The outcome is kept as a field and does not end the function, so counters and messages are
    // returned for an unsuccessful load as well.
    const bool ok = store.load(start, end, horizon);
    nlohmann::json deltas = nlohmann::json::array();
    for (const kez::RiskFactorDelta& d : store.deltas)
        deltas.push_back({{"current_date", d.current_date},
                          {"previous_date", d.previous_date},
                          {"rate_curves", historyHookCurves(d.rate_curves)},
                          {"credit_curves", historyHookCurves(d.credit_curves)},
                          {"fx_vol_surfaces", historyHookCurves(d.fx_vol_surfaces)},
                          {"forward_curves", historyHookCurves(d.forward_curves)},
                          {"spot_returns", historyHookReturns(d.spot_returns)},
                          {"fx_spot_returns", historyHookReturns(d.fx_spot_returns)},
                          {"valid_curves", d.valid_curves},
                          {"rejected_curves", d.rejected_curves},
                          {"spot_anomaly_count", d.spot_anomaly_count}});
    const nlohmann::json result = {{"ok", ok},
                                   {"deltas", deltas},
                                   {"expected_returns", store.expected_returns},
                                   {"pairs_processed", store.pairs_processed},
                                   {"curves_compared", store.curves_compared},
                                   {"curves_rejected", store.curves_rejected},
                                   {"spot_anomalies", store.spot_anomalies},
                                   {"curves_filled", store.curves_filled},
                                   {"dates_filled", store.dates_filled},
                                   {"messages", store.messages}};
    // Compact output. Bytes that are not valid UTF-8, for instance in a message, are replaced; the
    // default handler would throw and lose the whole result.
    return result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
