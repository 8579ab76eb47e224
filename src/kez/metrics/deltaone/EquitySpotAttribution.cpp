// The equity spot adapter's P&L attribution: day, mark-to-market, holding window and benchmark
// excess, one-sector Brinson effects over the day, the horizons and the holding period, style-factor
// P&L and the unified records.

#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"

#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/SnapshotAttribution.hpp"
#include "kez/options/EquitySpot.hpp"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kez {
namespace metrics {

namespace {
namespace equity_spot_attribution {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only direction 1 counts as long; 0 or another code takes the short sign, so the P&L formulas
// below never drop a position because of an odd direction.
double directionSign(int direction) { return direction == 1 ? 1.0 : -1.0; }

// A record of `metric` declared where it stays: `fill` lays it out in the sink with the value NaN
// (the attribution's records are many and cheap to compute: none is built only to be moved in).
template <class Fill>
struct InPlace {
    Metric metric;
    Fill fill;
    // The record is added first and filled in place, so `fill` runs against the sink's own entry
    // and may overwrite the currency unit given here. Whatever `fill` captured by reference must
    // still be alive when this is called.
    MetricResult& into(MetricRecordSink& sink) const {
        MetricResult& r = sink.add(metric, kNaN, std::string(), UnitCode::CCY);
        fill(r);
        return r;
    }
};
// Deduces `Fill`, since a lambda's type cannot be spelled out at the call site.
template <class Fill>
InPlace<Fill> inPlace(Metric metric, Fill fill) {
    return InPlace<Fill>{metric, std::move(fill)};
}

// A missing key and a stored value equal to the fallback look the same to the caller; the sector
// code passes 0, so an unlisted sector has weight 0 and return 0.
double valueOr(const std::map<std::string, double>& map, const std::string& key, double fallback) {
    const auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

// Replaces the whole bucket, so it has to run after fillEquitySpotMetric, which sets one of its
// own.
void setHorizonBucket(MetricResult& r, const std::string& label) {
    r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", label);
}

struct FactorName {
    const char* name;
    Metric metric;
};
// Names are matched exactly, including case: an exposure called "market" finds no row and produces
// no record. A new style factor needs a row here, and its placeholder in
// calculateAttributionMetrics.
const FactorName kFactors[] = {{"Market", Metric::EQUITY_MARKET_FACTOR_PNL},
                               {"Size", Metric::EQUITY_SIZE_FACTOR_PNL},
                               {"Value", Metric::EQUITY_VALUE_FACTOR_PNL},
                               {"Momentum", Metric::EQUITY_MOMENTUM_FACTOR_PNL},
                               {"Quality", Metric::EQUITY_QUALITY_FACTOR_PNL},
                               {"Volatility", Metric::EQUITY_VOLATILITY_FACTOR_PNL}};

} // namespace equity_spot_attribution
} // namespace

// ---- sector and factor steps ----

void EquitySpotAdapter::appendBrinson(std::vector<MetricResult>& out, const std::string& label, double rb, double rp,
                                      const std::string& horizon) const {
    const std::string& k = m_sector;
    const double wp = m_portfolioWeight;
    // A sector the benchmark does not hold gets weight 0. Selection is then 0, and the result is
    // split between allocation (wp rb) and interaction (wp (rp - rb)).
    const double wb = equity_spot_attribution::valueOr(m_benchmarkSectorWeights, k, 0.0);
    const std::string suffix = label.empty() ? std::string() : " (" + label + ")";
    // Builds the declaration of one effect. The inner lambda outlives this call, so it copies the
    // three parameters; the sector, suffix and horizon belong to appendBrinson and can be held by
    // reference.
    auto effect = [&](Metric metric, const char* word, const char* factorKind) {
        return equity_spot_attribution::inPlace(metric, [&, metric, word, factorKind](MetricResult& r) {
            fillEquitySpotMetric(r, metric, equity_spot_attribution::kNaN, std::string(word) + ": " + k + suffix,
                                 "currency", k);
            // Overrides the position's spot risk factor with one for the effect and sector, such
            // as "EQ:SELECTION:Banks" for a sector named Banks. It must follow the fill, which
            // would otherwise put the spot factor back.
            r.risk_factor_id = std::string("EQ:") + factorKind + ":" + k;
            r.risk_class = "EQUITY";
            if (!horizon.empty()) equity_spot_attribution::setHorizonBucket(r, horizon);
        });
    };
    // Brinson with the benchmark weight in the selection term: the three add up to wp rp - wb rb.
    Figures figures(out);
    // With wp 0.10, wb 0.06, rp 0.03 and rb 0.01, allocation is 0.04 x 0.01 = 0.0004, selection
    // 0.02 x 0.06 = 0.0012 and interaction 0.04 x 0.02 = 0.0008. They sum to 0.0024, which is
    // 0.0030 - 0.0006.
    figures.add(effect(Metric::EQUITY_ALLOCATION_EFFECT, "Allocation Effect", "ALLOCATION"),
                [&] { return (wp - wb) * rb; });
    figures.add(effect(Metric::EQUITY_SELECTION_EFFECT, "Selection Effect", "SELECTION"),
                [&] { return (rp - rb) * wb; });
    figures.add(effect(Metric::EQUITY_INTERACTION_EFFECT, "Interaction Effect", "INTERACTION"),
                [&] { return (wp - wb) * (rp - rb); });
}

void EquitySpotAdapter::appendSectorAttribution(std::vector<MetricResult>& out, const std::string& horizon) const {
    // Without both benchmark maps, a sector and a position, nothing is appended: the caller sees
    // no records rather than zeros.
    if (m_benchmarkSectorWeights.empty() || m_benchmarkSectorReturns.empty() || m_sector.empty() || !m_product) return;
    const double rb = equity_spot_attribution::valueOr(m_benchmarkSectorReturns, m_sector, 0.0);
    // The sector's own return is the position's change in value since the stored previous market
    // value: 100000 then and 103000 now give 0.03. Without a stored value it is 0, which also
    // avoids dividing by zero.
    const double rp =
        m_hasPrevState && m_prevState3 != 0.0 ? (m_product->FairValue() - m_prevState3) / m_prevState3 : 0.0;
    appendBrinson(out, std::string(), rb, rp, horizon);
}

void EquitySpotAdapter::appendSnapshotSectorAttribution(std::vector<MetricResult>& out, const std::string& label,
                                                        const EquityMarketSnapshot* start,
                                                        const EquityMarketSnapshot* end) const {
    // The adapter's own benchmark maps are required even though the snapshot's returns are tried
    // first, because the benchmark weight is read from the adapter and its returns are the
    // fallback. Null snapshots end here, so callers may pass them unchecked.
    if (!start || !end || m_benchmarkSectorWeights.empty() || m_benchmarkSectorReturns.empty() || m_sector.empty() ||
        !m_product)
        return;
    double rb = equity_spot_attribution::valueOr(end->benchmark_sector_returns, m_sector, 0.0);
    // A zero return counts as not given: a snapshot that lacks the sector, or holds exactly 0 for
    // it, yields to the return set through setBenchmarkData.
    if (rb == 0.0) rb = equity_spot_attribution::valueOr(m_benchmarkSectorReturns, m_sector, 0.0);
    const double rp =
        m_hasPrevState && m_prevState3 > 0.0 ? (m_product->FairValue() - m_prevState3) / m_prevState3 : 0.0;
    // The label serves twice, as the suffix of the description, as in "Allocation Effect: Banks
    // (DAILY)", and as the horizon of the bucket.
    appendBrinson(out, label, rb, rp, label);
}

std::vector<MetricResult> EquitySpotAdapter::calculateSectorAttribution() const {
    std::vector<MetricResult> out;
    // The empty horizon keeps the bucket laid out by the fill; the full attribution passes "DAILY"
    // for the same figures.
    appendSectorAttribution(out, std::string());
    return out;
}

std::vector<MetricResult>
EquitySpotAdapter::calculateSnapshotSectorAttribution(const std::string& label,
                                                      const std::shared_ptr<EquityMarketSnapshot>& start,
                                                      const std::shared_ptr<EquityMarketSnapshot>& end) const {
    std::vector<MetricResult> out;
    appendSnapshotSectorAttribution(out, label, start.get(), end.get());
    return out;
}

std::vector<MetricResult> EquitySpotAdapter::calculateHoldingPeriodSectorAttribution() const {
    std::vector<MetricResult> out;
    // The dates are tested for presence alone and are not parsed here. The same conditions guard
    // the holding-period step in appendSectorSection, so the two should change together.
    if (m_tradeDate.empty() || m_valuationDate.empty() || !m_previousSnapshot || !m_currentSnapshot) return out;
    appendSnapshotSectorAttribution(out, "HOLDING_PERIOD", m_previousSnapshot.get(), m_currentSnapshot.get());
    return out;
}

void EquitySpotAdapter::appendFactorAttribution(std::vector<MetricResult>& out) const {
    // Factor P&L is scaled by the previous market value, so without a stored non-zero one there is
    // nothing to scale and no record is appended.
    if (m_factorExposures.empty() || m_factorReturns.empty() || !m_hasPrevState || m_prevState3 == 0.0) return;
    Figures figures(out);
    for (const auto& [name, exposure] : m_factorExposures) {
        const auto r = m_factorReturns.find(name);
        // An exposure without a matching return is skipped rather than reported as 0. A return
        // without an exposure is never looked at, since the loop runs over the exposures.
        if (r == m_factorReturns.end()) continue;
        for (const auto& factor : equity_spot_attribution::kFactors) {
            if (name != factor.name) continue;
            // A plain reference to the structured binding, because C++17 lambdas cannot capture a
            // binding itself; the value lambda gets round the same limit with `e = exposure`.
            const std::string& factorName = name;
            figures.add(equity_spot_attribution::inPlace(factor.metric,
                                                         [&](MetricResult& record) {
                                                             fillEquitySpotMetric(
                                                                 record, factor.metric, equity_spot_attribution::kNaN,
                                                                 factorName + " Factor PnL", "currency", factorName);
                                                             // Replaces the spot risk factor set by the fill with
                                                             // the style factor's, for example "EQ:FACTOR:Size".
                                                             record.risk_factor_id = "EQ:FACTOR:" + factorName;
                                                             record.risk_class = "EQUITY";
                                                         }),
                        [&, e = exposure] { return e * m_prevState3 * r->second; });
            break;
        }
    }
}

std::vector<MetricResult> EquitySpotAdapter::calculateFactorAttribution() const {
    std::vector<MetricResult> out;
    appendFactorAttribution(out);
    return out;
}

void EquitySpotAdapter::appendSectorSection(std::vector<MetricResult>& out) const {
    // The day's effects come from the snapshot pair when both are set, otherwise from the
    // adapter's own benchmark data. One branch runs, so the DAILY bucket is filled once here.
    if (m_previousSnapshot && m_currentSnapshot)
        appendSnapshotSectorAttribution(out, "DAILY", m_previousSnapshot.get(), m_currentSnapshot.get());
    else
        appendSectorAttribution(out, "DAILY");

    // Each horizon ends at the current snapshot, so without it the keyed ones are not used at all.
    if (m_marketSnapshots && !m_marketSnapshots->empty() && m_currentSnapshot) {
        const SnapshotMap& map = *m_marketSnapshots;
        // An unreadable trade date leaves every keyed snapshot in place.
        const std::optional<Date> trade = readDateText(m_tradeDate);
        for (const auto& [label, key] : getHorizonSnapshotKeys()) {
            const auto it = map.find(key);
            // A horizon whose key is absent, or present with a null snapshot, is left out; the
            // remaining horizons still run.
            if (it == map.end() || !it->second) continue;
            const EquityMarketSnapshot* start = it->second.get();
            // A snapshot without a date skips the checks below and is used as it stands, unlike
            // one whose date cannot be read, which is dropped.
            if (!start->snapshot_date.empty()) {
                const std::optional<Date> startDate = readDateText(start->snapshot_date);
                if (!startDate) continue; // a start that cannot be dated starts no period
                // A horizon may not start before the trade. With a trade on 2024-03-15, a YTD
                // snapshot of 2024-01-02 is replaced by the one the nearest-snapshot search picks
                // for the trade date. The version number goes along so that a newly set map is
                // told apart from an earlier one.
                if (trade && *startDate < *trade) {
                    const std::optional<std::string> nearest = nearestSnapshotKey(
                        map, m_marketSnapshotsVersion, m_tradeDate, *trade,
                        [](const EquityMarketSnapshot& s) -> const std::string& { return s.snapshot_date; });
                    if (!nearest) continue;
                    // The result of find is dereferenced unchecked, which relies on the search
                    // returning a key of this same map. A null snapshot under that key is dropped
                    // by the null check in appendSnapshotSectorAttribution.
                    start = map.find(*nearest)->second.get();
                }
            }
            appendSnapshotSectorAttribution(out, label, start, m_currentSnapshot.get());
        }
    }

    if (!m_tradeDate.empty() && !m_valuationDate.empty() && m_previousSnapshot && m_currentSnapshot)
        appendSnapshotSectorAttribution(out, "HOLDING_PERIOD", m_previousSnapshot.get(), m_currentSnapshot.get());
}

// ---- the attribution ----

std::vector<MetricResult> EquitySpotAdapter::calculateAttributionMetrics() const {
    using equity_spot_attribution::kNaN;
    std::vector<MetricResult> out;
    Figures figures(out);
    // A record of the position, value not yet known, bucketed by the horizon when one is given.
    auto declared = [this](Metric metric, const char* description, const char* unit = "currency",
                           const char* horizon = nullptr) {
        // Captures by value, since the returned declaration is used after this lambda has
        // returned. The text pointers are kept, not copied, so they must point to storage that
        // lasts, such as literals.
        return equity_spot_attribution::inPlace(metric, [this, metric, description, unit, horizon](MetricResult& r) {
            fillEquitySpotMetric(r, metric, kNaN, description, unit, std::string());
            if (horizon != nullptr) equity_spot_attribution::setHorizonBucket(r, horizon);
        });
    };
    // Effects whose data are not set: 0, flagged PLACEHOLDER with the reason.
    const auto placeholders = [&](std::initializer_list<std::pair<Metric, const char*>> rows, const char* reason,
                                  const char* horizon) {
        for (const auto& [metric, description] : rows)
            figures.add(declared(metric, description, "currency", horizon),
                        [reason] { return FigureValue(0.0, MetricProvenance::PLACEHOLDER, reason); });
    };
    // Must come before the price and value lookups, which dereference the position.
    if (!m_product) {
        placeholders({{Metric::DAILY_PNL, "Daily PnL (no pricing object)"},
                      {Metric::MTM_PNL, "MTM PnL (PV - Cost Basis)"},
                      {Metric::EQUITY_ALLOCATION_EFFECT, "Allocation Effect (no pricing object)"},
                      {Metric::EQUITY_SELECTION_EFFECT, "Selection Effect (no pricing object)"},
                      {Metric::EQUITY_INTERACTION_EFFECT, "Interaction Effect (no pricing object)"}},
                     "the adapter holds no position", nullptr);
        return out;
    }
    figures.reserve(48);
    const std::string code = getUnderlying();
    const double q = getNotional();
    const double p = getSpotPrice();
    // Direction enters the price P&L through this factor, while the formulas below expect a
    // positive quantity.
    const double s = equity_spot_attribution::directionSign(m_product->getDirection());
    const double mv = m_product->FairValue();
    const bool isLong = m_product->getDirection() == 1;

    // Previous close: the stored one, else the snapshot's or the provider's close of the day before.
    double k = 0.0;
    // A stored close of 0 or less is treated as not stored and falls through to the lookups.
    if (m_hasPrevState && m_prevState1 > 0.0) {
        k = m_prevState1;
    } else {
        std::optional<std::string> previousDay;
        // Works out the previous day on first use and keeps it for both sources. A stored close
        // therefore never needs the valuation date parsed here, a step that can throw.
        auto dayBefore = [&]() -> const std::string& {
            if (!previousDay) previousDay = previousDayText(m_valuationDate);
            return *previousDay;
        };
        if (m_marketDataSnapshot && !m_valuationDate.empty() && !code.empty()) {
            const std::string& d = dayBefore();
            // For a valuation date of 20240301 the close asked for is that of 2024-02-29. A date
            // of another shape gives an empty text and leaves the close at 0.
            k = d.empty() ? 0.0 : m_marketDataSnapshot->getClosePrice(code, d);
        }
        // Written as a negation so that a NaN close also goes on to the provider; `k <= 0.0` would
        // let it through.
        if (!(k > 0.0) && m_priceDataProvider && !code.empty()) {
            const std::string& d = dayBefore();
            if (!d.empty()) {
                const std::optional<double> price = m_priceDataProvider->getPrice(code, "EQUITYSPOT", d);
                if (price && *price > 0.0) k = *price;
            }
        }
    }

    // Start price: the recorded trade price, the position's own, else the close of the buy date.
    double n = 0.0;
    // The first positive source wins. If none is found, n is not positive: the mark-to-market P&L
    // then uses the trade PV, and the holding window the buy-date close.
    if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0) n = trade_state_.trade_price;
    else if (getTradePrice() > 0.0) n = getTradePrice();
    else if (m_marketDataSnapshot && !m_buyDate.empty()) n = m_marketDataSnapshot->getClosePrice(code, m_buyDate);

    // A short position of 1000 shares that goes from 10.00 to 10.50 gives 0.50 x 1000 x -1 = -500.
    // A missing price or quantity gives 0 rather than a P&L measured against a zero price.
    figures.add(declared(Metric::DAILY_PNL, "Daily PnL"),
                [&] { return k > 0.0 && p > 0.0 && q > 0.0 ? (p - k) * q * s : 0.0; });
    figures.add(declared(Metric::MTM_PNL, "MTM PnL"), [&] {
        if (n > 0.0 && p > 0.0 && q > 0.0) return (p - n) * q * s;
        // Without usable prices the P&L is the change in value since the recorded trade PV, or 0
        // when none was recorded.
        return trade_state_.has_trade_pv ? mv - trade_state_.trade_pv : 0.0;
    });

    // The holding window from the buy date, priced from the valuation snapshot.
    if (!m_buyDate.empty() && m_marketDataSnapshot) {
        const valuation::MarketDataSnapshot& snapshot = *m_marketDataSnapshot;
        const double b = snapshot.getClosePrice(code, m_buyDate);
        // A positive buy-date close is the condition for the whole window, even when a trade price
        // is known; otherwise none of its records appear.
        if (b > 0.0) {
            // Without a positive spot, the price per share is taken back from the market value.
            // The absolute value removes the direction sign, which `s` applies again in the next
            // step: a value of -5000 over 1000 shares gives 5.
            const double pNow = (p <= 0.0 && q != 0.0) ? std::fabs(mv / q) : p;
            const double nStart = n > 0.0 ? n : b;
            const double y = (pNow - nStart) * q * s;
            const double dividend = snapshot.getDividendPerUnit(code, m_buyDate, m_valuationDate) * q;
            const auto costs = makeTransactionCostPair(m_csvTransactionCost1, m_csvTransactionCost2);
            // The fee callback receives the absolute quantity, with the side passed separately as
            // isLong. The resolved cost `c` then feeds both the start cost and the cost P&L.
            const double c = resolveTransactionCost(costs, isLong, feeCallback(code, std::fabs(q), nStart, isLong));
            const double c0 = resolveStartTransactionCost(costs, isLong, c);
            const double t = transactionCostPnl(c);
            const double r0 = nStart * q;
            // Transaction costs stay out of the return. 1000 shares from 20 to 21 with dividends
            // of 500 give (500 + 1000) / 20000 = 0.075; a start value that is not positive gives
            // 0.
            const double r = r0 > 0.0 ? (dividend + y) / r0 : 0.0;
            // Left unset when there is no index or no positive start level, which keeps "no
            // benchmark" apart from a benchmark return of 0 and suppresses both records that
            // depend on it.
            std::optional<double> benchmark;
            const std::string index = snapshot.getBenchmarkIndex(code);
            if (!index.empty()) {
                const std::string indexCode = snapshot.resolveIndexCode(index);
                const double p0 = snapshot.getClosePrice(indexCode, m_buyDate);
                const double p1 = snapshot.getClosePrice(indexCode, m_valuationDate);
                if (p0 > 0.0) benchmark = (p1 - p0) / p0;
            }
            // The list on its own carries the total price change of the unified records below; the
            // holding window's is given within the unified run.
            figures.add(declared(Metric::PRICE_CHANGE_PNL, "Price Change PnL"), [&]() -> FigureValue {
                if (!in_unified_attribution_) return FigureValue::absent("the unified records carry it");
                return y;
            });
            figures.add(declared(Metric::DIVIDEND_PNL, "Dividend PnL"), [&] { return dividend; });
            figures.add(declared(Metric::TRANSACTION_COST_PNL, "Transaction Cost PnL"), [&] { return t; });
            // Unlike the other cost record, this one appears only for a positive cost.
            if (c0 > 0.0)
                figures.add(declared(Metric::START_TRANSACTION_COST, "Start Transaction Cost"), [&] { return c0; });
            // The cost is already in P&L form in `t`, so it is added, not subtracted.
            figures.add(declared(Metric::TOTAL_PNL, "Total PnL"), [&] { return t + dividend + y; });
            figures.add(declared(Metric::START_MARKET_VALUE, "Start Market Value"), [&] { return r0; });
            figures.add(declared(Metric::INSTRUMENT_RETURN, "Instrument Return", "fraction"), [&] { return r; });
            if (benchmark) {
                figures.add(declared(Metric::BENCHMARK_RETURN, "Benchmark Return", "fraction"),
                            [&] { return *benchmark; });
                // Excess return times start value: 0.075 against a benchmark of 0.05 on 20000
                // gives 500. Costs are excluded here because the return excludes them.
                figures.add(declared(Metric::EXCESS_PNL, "Excess PnL"), [&] { return (r - *benchmark) * r0; });
            }
        }
    }

    // Sector effects. Placeholders stand in only when no benchmark data at all are set; they carry
    // no invented figure.
    if (!m_benchmarkSectorWeights.empty() && !m_benchmarkSectorReturns.empty()) {
        // With just one of the two benchmark maps set, neither this branch nor the placeholder
        // branch runs, so no sector record appears.
        appendSectorSection(out);
    } else if (m_benchmarkSectorWeights.empty() && m_benchmarkSectorReturns.empty()) {
        placeholders({{Metric::EQUITY_ALLOCATION_EFFECT, "Allocation Effect (TODO: requires benchmark data)"},
                      {Metric::EQUITY_SELECTION_EFFECT, "Selection Effect (TODO: requires benchmark data)"},
                      {Metric::EQUITY_INTERACTION_EFFECT, "Interaction Effect (TODO: requires benchmark data)"}},
                     "no benchmark sector weights and returns are set (setBenchmarkData)", "DAILY");
    }

    if (!m_factorExposures.empty() && !m_factorReturns.empty()) {
        // Having both maps is not enough for records: the step also needs a stored previous market
        // value and appends nothing without one, not even placeholders.
        appendFactorAttribution(out);
    } else if (m_factorExposures.empty() && m_factorReturns.empty()) {
        placeholders({{Metric::EQUITY_MARKET_FACTOR_PNL, "Market Factor PnL (TODO: requires factor data)"},
                      {Metric::EQUITY_SIZE_FACTOR_PNL, "Size Factor PnL (TODO: requires factor data)"},
                      {Metric::EQUITY_VALUE_FACTOR_PNL, "Value Factor PnL (TODO: requires factor data)"},
                      {Metric::EQUITY_MOMENTUM_FACTOR_PNL, "Momentum Factor PnL (TODO: requires factor data)"},
                      {Metric::EQUITY_QUALITY_FACTOR_PNL, "Quality Factor PnL (TODO: requires factor data)"},
                      {Metric::EQUITY_VOLATILITY_FACTOR_PNL, "Volatility Factor PnL (TODO: requires factor data)"}},
                     "no factor exposures and returns are set (setFactorExposures, setFactorReturns)", nullptr);
    }

    // The unified run's records; its price change is named for the run, so it never doubles the
    // attribution's total "Price Change PnL", which the list above leaves out when it stands alone.
    appendRecords(out, calculateUnifiedAttributionMetrics());
    return out;
}

} // namespace metrics
} // namespace kez
