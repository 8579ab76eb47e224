/*
 * Turns one record of historical changes into a market scenario by moving numbers inside a JSON
 * document and then rebuilding curves from it. The shock functions look up entries by curve id,
 * match the record's labels with the entry's labels as text, and write the new numbers in place:
 * differences are added, ratios multiplied. indexDocument then copies the moved entries into the
 * tables of a snapshot, so document shocks have to come before it and price shocks after it.
 * buildScenario runs these steps in that order, hands the snapshot to the converter, and
 * afterwards fills gaps among the yield curves from the base day and from a short alias list.
 */
#include "kez/marketdata/HistoricalScenarioBuilder.hpp"

#include <spdlog/spdlog.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <utility>

#include "kez/marketdata/HistoricalRiskFactorStore.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ScenarioPriceShocks.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"

namespace kez {

namespace historical_scenario_builder {

// A rejected curve, or one with no points of the kind the caller reads, moves nothing. The flag
// picks the list: vol_points for FX volatility surfaces, points for the other curves.
bool takesPart(const CurveDelta& delta, bool volatility) {
    return delta.valid && !(volatility ? delta.vol_points.empty() : delta.points.empty());
}

// Keys are label texts, so a label matches only when spelled the same in the record and in the
// document. If a record repeats a label, the last change wins.
std::map<std::string, double> changesByLabel(const CurveDelta& delta) {
    std::map<std::string, double> changes;
    for (const auto& point : delta.points) changes[point.label] = point.change;
    return changes;
}

// Every entry of the section whose "curve_id" is the id. A change record names a curve once; a
// day document that carries the id twice must have both copies moved, whichever the index keeps.
std::vector<nlohmann::json*> entriesWithId(nlohmann::json& document, const char* section, const std::string& id) {
    // The pointers lead into the document's own array, so they hold only while no element is added
    // or removed. The shock functions keep to this by overwriting numbers alone.
    std::vector<nlohmann::json*> found;
    if (!document.is_object()) return found;
    const auto it = document.find(section);
    if (it == document.end() || !it->is_array()) return found;
    for (auto& element : *it)
        if (element.is_object() && element.contains("curve_id") && element["curve_id"].get<std::string>() == id)
            found.push_back(&element);
    return found;
}

// A value that is not a number, such as null or a string, raises the JSON type error here instead
// of being skipped. An integer value becomes a floating-point one.
void addToNumber(nlohmann::json& value, double change) { value = value.get<double>() + change; }

// Returns a pointer into the entry so that the caller changes the document itself, or null when no
// known layout holds an array. ZeroRates wins over Yields, and both win over the block nested
// under CalibrationSet.
nlohmann::json* rateValues(nlohmann::json& entry) {
    if (entry.contains("ZeroRates") && entry["ZeroRates"].is_array()) return &entry["ZeroRates"];
    if (entry.contains("Yields") && entry["Yields"].is_array()) return &entry["Yields"];
    if (entry.contains("CalibrationSet") && entry["CalibrationSet"].is_object()) {
        auto& set = entry["CalibrationSet"];
        if (set.contains("VanillaSwapCurveData") && set["VanillaSwapCurveData"].is_object()) {
            auto& block = set["VanillaSwapCurveData"];
            if (block.contains("Yields") && block["Yields"].is_array()) return &block["Yields"];
        }
    }
    return nullptr;
}

// Gives a numeric time the shortest fixed notation, so that it can be compared as text: 0.5 prints
// as "0.5000000000" and becomes "0.5", while 10 prints as "10.0000000000" and becomes "10".
std::string timeLabel(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10f", value);
    std::string text = buffer;
    // The ten decimals put a point into the text, and the trimming stops there at the latest.
    // Zeros before the point therefore survive, and a point left at the end is dropped next.
    const auto last = text.find_last_not_of('0');
    text.erase(last + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Files a copy of each entry under its id and under each of its aliases. Since these are copies, a
// later change to the document does not reach the table.
void indexSection(const nlohmann::json& document, const char* section, std::map<std::string, nlohmann::json>& table) {
    if (!document.is_object()) return;
    const auto it = document.find(section);
    if (it == document.end() || !it->is_array()) return;
    for (const auto& element : *it) {
        if (!element.is_object() || !element.contains("curve_id")) continue;
        const std::string id = element["curve_id"].get<std::string>();
        // Assignment replaces what is there: a later element with the same id, or an alias equal
        // to an earlier id, takes over the key. This also holds across sections that are indexed
        // into one table.
        table[id] = element;
        const auto aliases = element.find("aliases");
        if (aliases == element.end() || !aliases->is_array()) continue;
        for (const auto& alias : *aliases)
            if (alias.is_string() && !alias.get_ref<const std::string&>().empty() && alias.get<std::string>() != id)
                table[alias.get<std::string>()] = element;
    }
}

} // namespace historical_scenario_builder

using namespace historical_scenario_builder;

// A null converter is accepted here and is refused only when buildScenario is called.
HistoricalScenarioBuilder::HistoricalScenarioBuilder(nlohmann::json document,
                                                     std::shared_ptr<valuation::MarketDataConverter> converter)
    : m_document(std::move(document)), m_converter(std::move(converter)) {}

// The position of a label in the result is the index of its value in the rate array, so order
// matters. The top-level Tenors come first, then the nested swap block, then Times; an entry with
// none of them gives an empty list, which the rate shock skips.
std::vector<std::string> HistoricalScenarioBuilder::curveTenorLabels(const nlohmann::json& entry) {
    if (entry.contains("Tenors") && entry["Tenors"].is_array()) return entry["Tenors"].get<std::vector<std::string>>();
    if (entry.contains("CalibrationSet") && entry["CalibrationSet"].is_object()) {
        const auto& set = entry["CalibrationSet"];
        if (set.contains("VanillaSwapCurveData") && set["VanillaSwapCurveData"].is_object() &&
            set["VanillaSwapCurveData"].contains("Tenors") && set["VanillaSwapCurveData"]["Tenors"].is_array())
            return set["VanillaSwapCurveData"]["Tenors"].get<std::vector<std::string>>();
    }
    std::vector<std::string> labels;
    if (entry.contains("Times") && entry["Times"].is_array())
        for (const auto& time : entry["Times"]) {
            // Times may be texts or numbers. Numbers go through timeLabel because the changes are
            // looked up by text, so 0.25 is searched as "0.25".
            if (time.is_string())
                labels.push_back(time.get<std::string>());
            else if (time.is_number())
                labels.push_back(timeLabel(time.get<double>()));
        }
    return labels;
}

// Compares without regard to case and drops slashes from the first argument only: "usd/cny"
// matches "USDCNY". The exact comparison beforehand lets an id that itself contains a slash match
// an identical pair. Empty texts match nothing.
bool HistoricalScenarioBuilder::pairMatches(const std::string& pair, const std::string& id) {
    if (pair.empty() || id.empty()) return false;
    if (pair == id) return true;
    std::string plain, wanted;
    // The cast to unsigned char is required, because std::toupper is undefined for negative char
    // values other than EOF.
    for (char c : pair)
        if (c != '/') plain.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    for (char c : id) wanted.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return plain == wanted;
}

void HistoricalScenarioBuilder::shockRateCurves(nlohmann::json& document, const std::vector<CurveDelta>& deltas,
                                                std::vector<std::string>* duplicates) {
    for (const auto& delta : deltas) {
        if (!takesPart(delta, false)) continue;
        const auto changes = changesByLabel(delta);
        std::vector<nlohmann::json*> entries;
        for (const char* section : {"YieldCurve", "SwapCurve", "BondCurve"}) {
            const auto found = entriesWithId(document, section, delta.curve_id);
            entries.insert(entries.end(), found.begin(), found.end());
        }
        if (entries.size() > 1) {
            spdlog::warn("[HistoricalScenarioBuilder::buildScenario] curve_id={} is carried by {} entries; all are "
                         "shocked",
                         delta.curve_id.str(), entries.size());
            // The id is reported once per change record, however many entries carry it.
            if (duplicates != nullptr) duplicates->push_back(delta.curve_id);
        }
        for (nlohmann::json* entry : entries) {
            const auto labels = curveTenorLabels(*entry);
            if (labels.empty()) continue;
            nlohmann::json* values = rateValues(*entry);
            if (values == nullptr) continue;
            // Stops at the shorter of the two lists, so a surplus label or value is left alone. A
            // label without a change in the record keeps its base value.
            for (std::size_t i = 0; i < labels.size() && i < values->size(); ++i) {
                const auto change = changes.find(labels[i]);
                if (change != changes.end()) addToNumber((*values)[i], change->second);
            }
        }
    }
}

// Spread changes are added in the unit the document uses, with no scaling to basis points. Entries
// lacking either array are skipped.
void HistoricalScenarioBuilder::shockCreditCurves(nlohmann::json& document, const std::vector<CurveDelta>& deltas) {
    for (const auto& delta : deltas) {
        if (!takesPart(delta, false)) continue;
        const auto changes = changesByLabel(delta);
        for (nlohmann::json* entry : entriesWithId(document, "CreditCurve", delta.curve_id)) {
            if (!entry->contains("Spreads") || !entry->contains("Tenors")) continue;
            const auto labels = (*entry)["Tenors"].get<std::vector<std::string>>();
            auto& spreads = (*entry)["Spreads"];
            for (std::size_t i = 0; i < labels.size() && i < spreads.size(); ++i) {
                const auto change = changes.find(labels[i]);
                if (change != changes.end()) addToNumber(spreads[i], change->second);
            }
        }
    }
}

void HistoricalScenarioBuilder::shockFxVolSurfaces(nlohmann::json& document, const std::vector<CurveDelta>& deltas) {
    for (const auto& delta : deltas) {
        if (!takesPart(delta, true)) continue;
        // A volatility is identified by tenor and delta label together, since either one alone
        // repeats across the surface.
        std::map<std::pair<std::string, std::string>, double> changes;
        for (const auto& point : delta.vol_points) changes[{point.tenor, point.delta_label}] = point.change;
        for (nlohmann::json* entry : entriesWithId(document, "FXVolSurface", delta.curve_id)) {
            if (!entry->contains("Tenors") || !entry->contains("DeltaStrings") || !entry->contains("Volatilities"))
                continue;
            const auto tenors = (*entry)["Tenors"].get<std::vector<std::string>>();
            const auto deltaLabels = (*entry)["DeltaStrings"].get<std::vector<std::string>>();
            auto& rows = (*entry)["Volatilities"];
            // Rows follow the tenors and columns the delta labels, so rows[i][j] belongs to
            // tenors[i] and deltaLabels[j]. Each row's own length is checked, which lets rows
            // differ in length.
            for (std::size_t i = 0; i < tenors.size() && i < rows.size(); ++i)
                for (std::size_t j = 0; j < deltaLabels.size() && j < rows[i].size(); ++j) {
                    const auto change = changes.find({tenors[i], deltaLabels[j]});
                    if (change != changes.end()) addToNumber(rows[i][j], change->second);
                }
        }
    }
}

// Forward changes are ratios of current over previous, so they multiply: a price of 100 with a
// ratio of 1.02 becomes 102. Adding them as the other curve shocks do would give 101.02.
void HistoricalScenarioBuilder::shockForwardCurves(nlohmann::json& document, const std::vector<CurveDelta>& deltas) {
    for (const auto& delta : deltas) {
        if (!takesPart(delta, false)) continue;
        const auto ratios = changesByLabel(delta);
        for (nlohmann::json* entry : entriesWithId(document, "ForwardCurve", delta.curve_id)) {
            if (!entry->contains("ExpiryDates")) continue;
            const auto labels = (*entry)["ExpiryDates"].get<std::vector<std::string>>();
            // UnderlyingRates takes precedence; Prices is moved only when the entry has no
            // UnderlyingRates, so never both.
            nlohmann::json* values = entry->contains("UnderlyingRates") ? &(*entry)["UnderlyingRates"]
                                     : entry->contains("Prices")        ? &(*entry)["Prices"]
                                                                        : nullptr;
            if (values == nullptr) continue;
            for (std::size_t i = 0; i < labels.size() && i < values->size(); ++i) {
                const auto ratio = ratios.find(labels[i]);
                if (ratio != ratios.end()) (*values)[i] = (*values)[i].get<double>() * ratio->second;
            }
        }
    }
}

// Scales the spot rate stored inside the forward-points entries, so that the curves indexed from
// the document later carry the moved spot. Every entry of a matching pair is scaled, and a spot
// rate that is not a number is left as it is.
void HistoricalScenarioBuilder::shockFxForwardSpots(nlohmann::json& document, const RiskFactorDelta& delta) {
    if (!document.is_object() || !document.contains("FXForwardPointsCurve") ||
        !document["FXForwardPointsCurve"].is_array())
        return;
    for (const auto& r : delta.fx_spot_returns) {
        if (!r.valid) continue;
        for (auto& element : document["FXForwardPointsCurve"]) {
            if (!element.is_object() || !element.contains("Pair")) continue;
            if (!pairMatches(element["Pair"].get<std::string>(), r.id)) continue;
            if (element.contains("FXSpotRate") && element["FXSpotRate"].is_number())
                element["FXSpotRate"] = element["FXSpotRate"].get<double>() * r.ratio;
        }
    }
}

// Replaces the curve and volatility tables but leaves prices and FX spots alone, so a snapshot
// copied from the base keeps its prices. Without the clearing, base entries absent from the
// document would stay beside the shocked ones.
void HistoricalScenarioBuilder::indexDocument(const nlohmann::json& document, valuation::MarketDataSnapshot& snapshot) {
    snapshot.yield_curves_.clear();
    snapshot.credit_curves_.clear();
    snapshot.bond_spread_curves_.clear();
    snapshot.fx_forward_points_curves_.clear();
    snapshot.forward_curves_.clear();
    snapshot.vol_surfaces_.clear();
    snapshot.fx_vol_surfaces_.clear();
    snapshot.local_vols_.clear();
    // Three sections share the yield table, and the later call wins: an id found in both
    // YieldCurve and BondCurve ends up with the BondCurve entry.
    indexSection(document, "YieldCurve", snapshot.yield_curves_);
    indexSection(document, "SwapCurve", snapshot.yield_curves_);
    indexSection(document, "BondCurve", snapshot.yield_curves_);
    indexSection(document, "CreditCurve", snapshot.credit_curves_);
    indexSection(document, "BondSpreadCurve", snapshot.bond_spread_curves_);
    indexSection(document, "FXForwardPointsCurve", snapshot.fx_forward_points_curves_);
    indexSection(document, "ForwardCurve", snapshot.forward_curves_);
    indexSection(document, "VolSurface", snapshot.vol_surfaces_);
    indexSection(document, "FXVolSurface", snapshot.fx_vol_surfaces_);
    indexSection(document, "LocalVol", snapshot.local_vols_);
    // Shares its table with VolSurface and runs after it, so a HistVol entry replaces a VolSurface
    // entry of the same key.
    indexSection(document, "HistVol", snapshot.vol_surfaces_);
}

metrics::UnifiedMarketScenario HistoricalScenarioBuilder::buildScenario(const RiskFactorDelta& delta,
                                                                        const valuation::MarketDataSnapshot& base,
                                                                        HistoricalScenarioBuildReport* report) const {
    if (!m_converter) throw std::invalid_argument("HistoricalScenarioBuilder::buildScenario: converter is null");
    HistoricalScenarioBuildReport local;
    // With no report given, the results go to a local one, so the code below needs no null checks.
    // A caller's report is emptied first and does not accumulate over builds.
    HistoricalScenarioBuildReport& out = report != nullptr ? *report : local;
    out = HistoricalScenarioBuildReport();

    // Each build shocks a fresh copy; shocking the member would pile one record's changes on top
    // of another's.
    nlohmann::json document = m_document;
    shockRateCurves(document, delta.rate_curves, &out.duplicate_ids);
    shockCreditCurves(document, delta.credit_curves);
    shockFxVolSurfaces(document, delta.fx_vol_surfaces);
    shockForwardCurves(document, delta.forward_curves);
    shockFxForwardSpots(document, delta);

    // The copy brings the base prices and FX spots, which the document shocks do not touch. They
    // are moved on the snapshot itself by the calls below.
    valuation::MarketDataSnapshot shocked = base;
    indexDocument(document, shocked);
    valuation::shockSpotPrices(shocked, delta.spot_returns);
    valuation::shockFxSpots(shocked, delta.fx_spot_returns);
    // An instrument without a price on either side of the pair has no known move: NaN, so that a
    // position reading it fails this scenario instead of showing no loss.
    valuation::shockSpotPrices(shocked, delta.missing_prices);
    valuation::shockFxSpots(shocked, delta.missing_prices);
    // Runs last, once both the indexed forward-points entries and the snapshot's own spots have
    // moved.
    valuation::deriveFxSpotsFromForwardPoints(shocked);

    metrics::UnifiedMarketScenario scenario = m_converter->toUnifiedMarketScenario(shocked);
    scenario.scenario_date = delta.current_date;

    // Walks the base snapshot's keys, aliases included, to find yield curves the shocked build did
    // not deliver. A failure on one key is logged and recorded, and the loop goes on, so one curve
    // cannot stop the whole scenario.
    for (const auto& item : base.yield_curves_) {
        const std::string& key = item.first;
        if (scenario.yield_curves.count(key) != 0) continue;
        try {
            // The shocked entry did not build: the base-day curve stands in, which hides the
            // scenario's move on this curve, so the key is reported.
            if (auto curve = m_converter->createYieldCurve(base, key)) {
                scenario.yield_curves[key] = curve;
                out.substituted_keys.push_back(key);
            } else {
                out.missing_keys.push_back(key);
                spdlog::error("[HistoricalScenarioBuilder::buildScenario] YieldCurve fallback build failed, "
                              "curve_key={}, valuation_date={}, reason={}",
                              key, base.valuation_date_, m_converter->lastError());
            }
        } catch (...) {
            out.missing_keys.push_back(key);
            spdlog::error("[HistoricalScenarioBuilder::buildScenario] YieldCurve fallback build threw unknown "
                          "exception, curve_key={}, valuation_date={}",
                          key, base.valuation_date_);
        }
    }
    // Pairs of missing key and source key, tried in order. CNY_ZERO prefers CNY_BOND_TREASURY and
    // falls back to CNY_BOND. If only CNY_BOND_TREASURY exists, the first pair fills CNY_ZERO, the
    // second finds it present and the third fills CNY_BOND.
    static const std::pair<const char*, const char*> kCnyAliases[] = {
        {"CNY_ZERO", "CNY_BOND_TREASURY"}, {"CNY_ZERO", "CNY_BOND"}, {"CNY_BOND", "CNY_BOND_TREASURY"}};
    for (const auto& [missing, source] : kCnyAliases) {
        if (scenario.yield_curves.count(missing) != 0) continue;
        const auto found = scenario.yield_curves.find(source);
        // The source can be a base-day curve put in by the loop above. Keys filled here are not
        // added to the report.
        if (found != scenario.yield_curves.end() && found->second) scenario.yield_curves[missing] = found->second;
    }
    return scenario;
}

} // namespace kez
