/*
 * Splits an equity portfolio's excess return over a benchmark into allocation, selection and
 * interaction effects by sector, with totals and a residual. A first pass reads the spots and
 * forms the portfolio return, a second groups the same spots by sector, and a third compares each
 * sector with the benchmark figures of the end snapshot. The benchmark total comes from the
 * separate benchmark list. All records go through one local helper, so a stock whose spot failed
 * is named on every figure.
 */
#include "kez/metrics/portfolio/EquityAttributionCalculator.hpp"

#include "kez/metrics/deltaone/EquitySpotAdapter.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/UnifiedAttributionCalculator.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

namespace kez {
namespace metrics {

// A const at namespace scope is local to its source file by default; the extern declaration in the
// header is what makes this one visible elsewhere.
const char* const kBrinsonPreviousPriceDetail = "previous price assumed 0.95 x spot";

namespace {

// A Brinson record, DEGRADED as each is: its previous price is assumed, never observed.
MetricResult makeBrinsonRecord(Metric metric, double value, const std::string& description, const char* unit) {
    return makePortfolioMetricResult(
        metric, value, description, unit,
        MetricRecordSpec().currency(kDefaultCurrency).riskClass("EQUITY").measureCurrency(kDefaultCurrency),
        MetricProvenance::DEGRADED, kBrinsonPreviousPriceDetail);
}

// The declared record of one sector's effect (its value NaN).
MetricResult makeBrinsonSectorRecord(Metric metric, const std::string& label, const std::string& factor,
                                     const std::string& sector) {
    MetricResult record =
        makeBrinsonRecord(metric, std::numeric_limits<double>::quiet_NaN(), label + ": " + sector, "currency");
    // The sector goes into both the factor and the bucket, for example "EQ:ALLOCATION:Tech" for a
    // sector named Tech.
    record.risk_factor_id = factor + sector;
    record.bucket_spec = BucketSpec("TOTAL", std::string(), sector);
    return record;
}

// Running sums for one sector, both as shares of the whole portfolio: weightedReturn must be
// divided by weight to give the sector's own return.
struct BrinsonSector {
    double weight = 0.0;
    double weightedReturn = 0.0;
};

// A sector the benchmark does not list counts as zero weight or zero return.
double benchmarkFigure(const std::map<std::string, double>& figures, const std::string& sector) {
    const auto it = figures.find(sector);
    return it == figures.end() ? 0.0 : it->second;
}

} // namespace

std::vector<MetricResult> calculateBrinsonPortfolioAttribution(const std::vector<EquityPosition>& positions,
                                                               const std::vector<EquityBenchmarkPosition>& benchmark,
                                                               const EquityMarketSnapshot& /*start*/,
                                                               const EquityMarketSnapshot& end) {
    std::vector<MetricResult> records;
    if (positions.empty() || benchmark.empty()) return records;
    double total = 0.0;
    for (const EquityPosition& p : positions) total += p.market_value;
    // Must come before the test below, which a NaN total would also fail, giving an empty list
    // instead of an error.
    if (std::isnan(total)) throw std::invalid_argument("calculateBrinsonPortfolioAttribution: market value is NaN");
    if (!(total > 0.0)) return records;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each spot is read once: the sector pass reuses it, and a stock whose spot throws is left out of
    // both returns (it still weighs in its sector).
    std::vector<double> spots(positions.size(), nan);
    // Kept apart from spots because a NaN there has two meanings: a spot that threw is left out,
    // while a spot that was read as NaN must carry into the figures.
    std::vector<char> priced(positions.size(), 0);
    std::string unpriced;
    double portfolioReturn = 0.0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const EquityPosition& p = positions[i];
        if (!p.adapter) continue;
        try {
            spots[i] = p.adapter->getSpotPrice();
            priced[i] = 1;
        } catch (...) {
            unpriced += (unpriced.empty() ? "" : "; ") + std::string("position ") + std::to_string(i) + ": " +
                        currentExceptionText();
            continue;
        }
        // No position holds its start price: the previous price is placed so that the return is
        // 1 % of the position's market-value share.
        const double previous = spots[i] / (1.0 + 0.01 * p.weight);
        // NaN is assigned explicitly because the comparison below would be false for it and drop
        // the stock silently. Later additions leave the sum NaN.
        if (std::isnan(previous))
            portfolioReturn = nan;
        else if (previous > 0.0)
            portfolioReturn += (p.market_value / total) * (spots[i] - previous) / previous;
    }
    double benchmarkReturn = 0.0;
    for (const EquityBenchmarkPosition& b : benchmark) benchmarkReturn += b.weight * b.return_rate;
    const double excess = portfolioReturn - benchmarkReturn;

    // No figure is a market result: every record is declared DEGRADED, its previous price assumed.
    // The stocks whose spot failed are left out of the returns, and then every figure says which.
    const std::string why =
        std::string(kBrinsonPreviousPriceDetail) + "; spot prices missing from the returns: " + unpriced;
    Figures figures(records);
    // The callbacks refer to this call's own value parameter, so they must not be run after the
    // call ends.
    auto add = [&](MetricResult declared, double value) {
        if (unpriced.empty())
            figures.add(std::move(declared), [&] { return value; });
        else
            figures.add(std::move(declared), [&] { return FigureValue::degraded(value, why); });
    };
    // Room for the three returns here and the four totals at the end.
    figures.reserve(7);
    add(makeBrinsonRecord(Metric::PORTFOLIO_RETURN, nan, "Portfolio Total Return", "fraction"), portfolioReturn);
    add(makeBrinsonRecord(Metric::BENCHMARK_RETURN, nan, "Benchmark Total Return", "fraction"), benchmarkReturn);
    add(makeBrinsonRecord(Metric::EXCESS_RETURN, nan, "Excess Return", "fraction"), excess);

    std::map<std::string, BrinsonSector> sectors;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const EquityPosition& p = positions[i];
        // A stock without a sector counts in the portfolio return but in no sector effect, so its
        // part ends up in the residual.
        if (p.sector.empty()) continue;
        BrinsonSector& s = sectors[p.sector];
        // Added before the priced check: an unpriced stock keeps its share of the sector and pulls
        // the sector return towards zero.
        s.weight += p.market_value / total;
        if (!priced[i]) continue;
        const double spot = spots[i];
        // Any positive spot gives the same return, 0.05 / 0.95 or about 5.26 %, so a fully priced
        // sector of long positions returns that as well.
        const double previous = 0.95 * spot;
        if (std::isnan(previous))
            s.weightedReturn = nan;
        else if (previous > 0.0)
            s.weightedReturn += ((spot - previous) / previous) * (p.market_value / total);
    }

    figures.reserve(3 * sectors.size() + 4);
    double allocationTotal = 0.0, selectionTotal = 0.0, interactionTotal = 0.0;
    // The loop covers sectors held by the portfolio. A benchmark sector with no position gets no
    // records.
    for (const auto& entry : sectors) {
        const std::string& name = entry.first;
        const double wp = entry.second.weight;
        // A sector whose net weight is zero or short takes a return of 0, which avoids dividing by
        // zero or by a negative share.
        const double rp = wp > 0.0 ? entry.second.weightedReturn / wp : 0.0;
        const double wb = benchmarkFigure(end.benchmark_sector_weights, name);
        const double rb = benchmarkFigure(end.benchmark_sector_returns, name);
        // With wp 0.4, rp 0.05, wb 0.3 and rb 0.02, allocation is 0.1 * 0.02 = 0.002, selection
        // 0.03 * 0.3 = 0.009 and interaction 0.03 * 0.1 = 0.003. Their sum, 0.014, equals 0.4 *
        // 0.05 - 0.3 * 0.02.
        const double allocation = (wp - wb) * rb;
        const double selection = (rp - rb) * wb;
        const double interaction = (rp - rb) * (wp - wb);
        allocationTotal += allocation;
        selectionTotal += selection;
        interactionTotal += interaction;
        add(makeBrinsonSectorRecord(Metric::EQUITY_ALLOCATION_EFFECT, "Allocation Effect", "EQ:ALLOCATION:", name),
            allocation);
        add(makeBrinsonSectorRecord(Metric::EQUITY_SELECTION_EFFECT, "Selection Effect", "EQ:SELECTION:", name),
            selection);
        add(makeBrinsonSectorRecord(Metric::EQUITY_INTERACTION_EFFECT, "Interaction Effect", "EQ:INTERACTION:", name),
            interaction);
    }
    add(makeBrinsonRecord(Metric::ALLOCATION_EFFECT, nan, "Total Allocation Effect", "currency"), allocationTotal);
    add(makeBrinsonRecord(Metric::SELECTION_EFFECT, nan, "Total Selection Effect", "currency"), selectionTotal);
    // The total has the same metric as the sector records, so a reader must tell them apart by
    // risk factor or bucket.
    add(makeBrinsonRecord(Metric::EQUITY_INTERACTION_EFFECT, nan, "Total Interaction Effect", "currency"),
        interactionTotal);
    // Whatever the sector effects do not explain lands here, including any gap between the
    // benchmark list and the end snapshot's sector figures.
    add(makeBrinsonRecord(Metric::RESIDUAL_EFFECT, nan, "Residual Effect", "currency"),
        excess - (selectionTotal + allocationTotal + interactionTotal));
    return records;
}

std::vector<MetricResult> EquityAttributionCalculator::calculateStockAttribution(
    const boost::shared_ptr<EquitySpotAdapter>& /*stock*/, const EquityMarketSnapshot& /*start*/,
    const EquityMarketSnapshot& /*end*/) {
    return {};
}

// Fixes the product type to EQUITY_SPOT and leaves the summary to the unified calculator.
SimplifiedAttributionResult EquityAttributionCalculator::summarizeToSimpleFramework(
    const std::vector<MetricResult>& records, const std::string& instrumentId) {
    return UnifiedAttributionCalculator::summarizeToSimpleFramework(records, ProductType::EQUITY_SPOT, instrumentId);
}

} // namespace metrics
} // namespace kez
