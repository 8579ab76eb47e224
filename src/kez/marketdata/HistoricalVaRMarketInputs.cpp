/*
 * Prepares everything a run of historical scenarios shares, then produces the scenarios one at a
 * time by index. The loader reads the price histories, lets the store turn them and the dated
 * documents into change records, trims these to the lookback, and builds an unshocked base
 * scenario from the valuation date's document and prices. A record without curve entries is then
 * applied by multiplying prices in a copy of that base scenario, while any other record goes
 * through the full builder.
 */
#include "kez/marketdata/HistoricalVaRMarketInputs.hpp"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kez/core/RegularFile.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/PriceHistory.hpp"

namespace kez {

// The second text is the category under which the rows are kept in the store's price history; the
// loader looks prices up by the same texts, so both places must change together.
const std::vector<std::pair<std::string, std::string>>& historicalVaRPriceFiles() {
    static const std::vector<std::pair<std::string, std::string>> files = {
        {"EQUITY_SPOT_PRICES_HIST.csv", "EQUITYSPOT"},
        {"FUND_PRICES_HIST.csv", "FUND"},
        {"COMMODITYFUTURE_PRICES_HIST.csv", "COMMODITYFUTURE"},
        {"EQUITYFUTURE_PRICES_HIST.csv", "EQUITYFUTURE"},
        {"BONDFUTURE_PRICES_HIST.csv", "BONDFUTURE"},
        {"FX_RATES_TO_CNY_HIST.csv", "FX"},
        {"PRECIOUSMETALS_SPOT_PRICES_HIST.csv", "PRECIOUSMETALSPOT"}};
    return files;
}

// Takes each code's latest positive price on or before the date, however old it is. For a code
// priced 10 on Monday, 11 on Wednesday and 12 on Friday, asking as of Thursday gives 11. An empty
// date sets no upper limit.
std::map<std::string, double> pricesAsOf(const HistoricalRiskFactorStore& store, const std::string& productType,
                                         const std::string& date) {
    std::map<std::string, double> out;
    const auto type = store.price_history.find(productType);
    if (type == store.price_history.end()) return out;
    // Dates written as YYYY-MM-DD sort as text in calendar order, so the reverse walk meets the
    // newest first and the first price found for a code stays. Zero, negative and NaN prices are
    // passed over in favour of an earlier one.
    for (auto it = type->second.rbegin(); it != type->second.rend(); ++it) {
        if (!date.empty() && it->first > date) continue;
        for (const auto& [code, price] : it->second)
            if (price > 0.0 && out.count(code) == 0) out[code] = price;
    }
    return out;
}

HistoricalVaRMarketInputs loadHistoricalVaRMarketInputs(const HistoricalVaRMarketSettings& settings,
                                                        std::int32_t* retained) {
    if (settings.valuation_date.empty()) throw std::runtime_error("No market data date available");
    if (settings.root.empty()) throw std::runtime_error("MRawMarketManager root is empty");
    HistoricalVaRMarketInputs inputs;
    inputs.valuation_date = settings.valuation_date;
    inputs.root = settings.root;

    HistoricalRiskFactorStore store;
    store.root_dir = settings.root;
    store.calendar_code = settings.calendar_code;
    const std::string start = "2000-01-01";
    // The histories must be in the store before load, which uses them for the price part of the
    // records.
    for (const auto& [file, type] : historicalVaRPriceFiles())
        valuation::readPriceHistoryFile(store, settings.root + "/" + file, type, start, settings.valuation_date);
    if (!store.load(start, settings.valuation_date, settings.delta_horizon_days))
        throw std::runtime_error("Failed to load historical data from: " + settings.root);
    // Only the records are moved out; the store's price history is still read further down.
    std::vector<RiskFactorDelta> deltas = std::move(store.deltas);
    // Zero or a negative lookback keeps nothing and so ends in the exception below. Otherwise the
    // tail of the list stays: with 600 records and a lookback of 250, the first 350 are erased.
    const std::size_t keep = settings.lookback_days <= 0 ? 0 : static_cast<std::size_t>(settings.lookback_days);
    if (deltas.size() > keep) deltas.erase(deltas.begin(), deltas.end() - static_cast<std::ptrdiff_t>(keep));
    inputs.deltas = std::move(deltas);
    // Written before the emptiness check, so the caller sees the zero even when the exception
    // follows.
    if (retained != nullptr) *retained = static_cast<std::int32_t>(inputs.deltas.size());
    if (inputs.deltas.empty()) throw std::runtime_error("No historical deltas after lookback trim");

    std::string compact;
    for (char c : settings.valuation_date)
        if (c != '-') compact.push_back(c);
    const std::string path = settings.root + "/KEZ_MARKET_DATA_" + compact + ".json";
    std::string text;
    const RegularFileRead outcome = readRegularFile(path, valuation::kPriceHistoryMaxFileBytes, text);
    if (outcome == RegularFileRead::OpenFailed) throw std::runtime_error("Cannot open: " + path);
    if (outcome != RegularFileRead::Ok) throw std::runtime_error(regularFileReadMessage(outcome, path));
    // Malformed text leaves as the JSON library's parse error.
    nlohmann::json document = nlohmann::json::parse(text);

    auto& snapshot = inputs.base_snapshot;
    snapshot.valuation_date_ = settings.valuation_date;
    // emplace does not overwrite, so the order of this list is a priority: a code priced under
    // both EQUITYSPOT and FUND keeps the EQUITYSPOT price.
    for (const char* type : {"EQUITYSPOT", "FUND", "EQUITYFUTURE", "BONDFUTURE"})
        for (const auto& [code, price] : pricesAsOf(store, type, settings.valuation_date))
            if (price > 0.0) snapshot.equity_prices_.emplace(code, price);
    for (const auto& [code, price] : pricesAsOf(store, "COMMODITYFUTURE", settings.valuation_date))
        if (price > 0.0) snapshot.commodity_prices_.emplace(code, price);
    for (const auto& [code, rate] : pricesAsOf(store, "FX", settings.valuation_date))
        if (rate > 0.0) snapshot.fx_spots_[code] = rate;

    inputs.builder = std::make_unique<HistoricalScenarioBuilder>(std::move(document),
                                                                 std::make_shared<valuation::MarketDataConverter>());
    // An empty record shocks nothing, so this is the plain base market made by the same steps as a
    // shocked one. Its scenario date is empty until a copy receives a record's date.
    inputs.base_scenario = inputs.builder->buildScenario(RiskFactorDelta(), snapshot);
    return inputs;
}

// NaN is let through on purpose so that an unknown move turns the price into NaN; zero, negative
// and invalid ratios change nothing. Only the first table holding the id is moved, in the order
// equity, fund, commodity.
void applyPriceRelative(metrics::UnifiedMarketScenario& scenario, const SpotReturn& relative) {
    if (!relative.valid || !(relative.ratio > 0.0 || std::isnan(relative.ratio))) return;
    for (auto* table : {&scenario.equity_prices, &scenario.fund_prices, &scenario.commodity_prices}) {
        const auto it = table->find(relative.id);
        if (it == table->end()) continue;
        it->second *= relative.ratio;
        return;
    }
}

void applyFxRelative(metrics::UnifiedMarketScenario& scenario, const SpotReturn& relative) {
    if (!relative.valid || !(relative.ratio > 0.0 || std::isnan(relative.ratio))) return;
    const auto it = scenario.fx_spots.find(relative.id);
    if (it != scenario.fx_spots.end()) it->second *= relative.ratio;
}

// An index past the last record raises std::out_of_range.
metrics::UnifiedMarketScenario buildHistoricalVaRScenario(const HistoricalVaRMarketInputs& inputs, std::size_t i,
                                                          bool* fastPath, HistoricalScenarioBuildReport* report) {
    const RiskFactorDelta& delta = inputs.deltas.at(i);
    // The test is whether the curve lists are empty, not whether their curves are valid, so a
    // record holding nothing but rejected curves still takes the full build.
    const bool fast = delta.rate_curves.empty() && delta.credit_curves.empty() && delta.fx_vol_surfaces.empty() &&
                      delta.forward_curves.empty();
    if (fastPath != nullptr) *fastPath = fast;
    // Emptied here because the fast path rebuilds no curves and would otherwise leave the previous
    // scenario's entries in it.
    if (report != nullptr) *report = HistoricalScenarioBuildReport();
    if (!fast) return inputs.builder->buildScenario(delta, inputs.base_snapshot, report);
    metrics::UnifiedMarketScenario scenario = inputs.base_scenario;
    scenario.scenario_date = delta.current_date;
    for (const auto& relative : delta.spot_returns) applyPriceRelative(scenario, relative);
    for (const auto& relative : delta.fx_spot_returns) applyFxRelative(scenario, relative);
    // Unknown moves (ratio NaN): a position that reads one fails the scenario.
    for (const auto& relative : delta.missing_prices) {
        // The id is tried in the price tables and in the FX spots; a table without it is left
        // unchanged.
        applyPriceRelative(scenario, relative);
        applyFxRelative(scenario, relative);
    }
    return scenario;
}

} // namespace kez
