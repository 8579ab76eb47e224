/*
 * Turns two daily market snapshots into risk factor moves: differences for rates, spreads and
 * volatilities, ratios for forwards and spots. compareSnapshots walks the sections, pairs entries
 * of the two days by curve_id and hands each pair to the comparison for its kind, which aligns
 * points by label through matchLabels. Unusable curves are marked invalid, while large rate,
 * spread and volatility moves are logged and kept. addPriceHistoryReturns runs afterwards on the
 * same RiskFactorDelta, because it needs the dates and the FX spots already found there. Label
 * texts are shared through a pool in the store.
 */
#include "kez/marketdata/HistoricalRiskFactorStore.hpp"

#include "kez/marketdata/HistoryJsonRead.hpp"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace kez {

namespace {

using nlohmann::json;

// The pointer refers into the entry and is valid only while that document lives unchanged. A
// member holding JSON null still gives a non-null pointer; only an absent one, or an entry that is
// no object, gives nullptr.
const json* historyCompareMember(const json& entry, const char* name) {
    if (!entry.is_object()) return nullptr;
    const auto it = entry.find(name);
    return it == entry.end() ? nullptr : &*it;
}

// A member of the wrong type counts as absent, which lets callers fall through to their next
// source.
const json* historyCompareArray(const json& entry, const char* name) {
    const json* member = historyCompareMember(entry, name);
    return member != nullptr && member->is_array() ? member : nullptr;
}

// "CalibrationSet"."VanillaSwapCurveData".<name> when the three are object, object and array.
const json* historyCompareCalibrationArray(const json& entry, const char* name) {
    const json* set = historyCompareMember(entry, "CalibrationSet");
    if (set == nullptr || !set->is_object()) return nullptr;
    const json* data = historyCompareMember(*set, "VanillaSwapCurveData");
    if (data == nullptr || !data->is_object()) return nullptr;
    return historyCompareArray(*data, name);
}

std::vector<std::string> historyCompareTexts(const json& array) {
    // The explicit test is needed because the JSON library lets a scalar be iterated as a single
    // element, so a lone text would otherwise pass as a list of one.
    if (!array.is_array())
        throw json::type_error::create(302, std::string("type must be array, but is ") + array.type_name(), &array);
    std::vector<std::string> texts;
    texts.reserve(array.size());
    for (const json& value : array) texts.push_back(valuation::history_json::historyJsonText(value));
    return texts;
}

std::vector<double> historyCompareNumbers(const json& array) {
    if (!array.is_array())
        throw json::type_error::create(302, std::string("type must be array, but is ") + array.type_name(), &array);
    std::vector<double> numbers;
    numbers.reserve(array.size());
    for (const json& value : array) numbers.push_back(valuation::history_json::historyJsonNumber(value));
    return numbers;
}

// A time pillar as a label: ten decimals, then no trailing zeros or point (0.25, 2).
std::string historyCompareTimeLabel(double time) {
    // The first call only measures: snprintf returns the length without the terminator, hence the
    // extra 1. A fixed buffer could cut off a very large number.
    std::vector<char> buffer(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.10f", time)) + 1);
    std::snprintf(buffer.data(), buffer.size(), "%.10f", time);
    std::string text(buffer.data());
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        // Stripping stops at the point, so 10.0000000000 becomes "10." and then "10", keeping the
        // zero that belongs to the number.
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

// The first source that is an array wins, even when it is empty: direct tenors, then those of the
// calibration set, then times. Labels are matched as text later, so numeric times need one fixed
// format on both days.
std::vector<std::string> historyCompareRateLabels(const json& entry) {
    if (const json* tenors = historyCompareArray(entry, "Tenors")) return historyCompareTexts(*tenors);
    if (const json* tenors = historyCompareCalibrationArray(entry, "Tenors")) return historyCompareTexts(*tenors);
    std::vector<std::string> labels;
    if (const json* times = historyCompareArray(entry, "Times")) {
        for (const json& time : *times) {
            if (time.is_string())
                labels.push_back(time.get<std::string>());
            else if (time.is_number())
                labels.push_back(historyCompareTimeLabel(time.get<double>()));
        }
    }
    return labels;
}

// Zero rates are preferred to yields, and direct yields to those of the calibration set. The
// choice is made apart from that of the labels, so the two lists can differ in length and callers
// must check their indexes.
std::vector<double> historyCompareRateValues(const json& entry) {
    if (const json* values = historyCompareArray(entry, "ZeroRates")) return historyCompareNumbers(*values);
    if (const json* values = historyCompareArray(entry, "Yields")) return historyCompareNumbers(*values);
    if (const json* values = historyCompareCalibrationArray(entry, "Yields")) return historyCompareNumbers(*values);
    return {};
}

std::string historyCompareId(const json& entry) {
    const json* id = historyCompareMember(entry, "curve_id");
    return id == nullptr ? std::string() : valuation::history_json::historyJsonText(*id);
}

// The date text an anomaly line carries; read only when a line is written.
std::string historyCompareReferenceDate(const json& entry, const char* name) {
    const json* date = historyCompareMember(entry, name);
    return date == nullptr ? std::string() : valuation::history_json::historyJsonText(*date);
}

// Finite inputs can still overflow (1e308 against -1e308): such a change is no risk factor, and
// the pair is refused rather than carrying an infinity into the deltas and the anomaly log.
double historyCompareFinite(double value, const std::string& curveId, const std::string& label) {
    // The test also refuses NaN, so a NaN among the inputs stops the comparison here as well.
    if (!std::isfinite(value))
        throw std::overflow_error("change of " + curveId + " at " + label + " is not a finite number");
    return value;
}

} // namespace

// Pairs index positions of equal labels, in the order of the current list. For current 1Y, 2Y, 5Y,
// 10Y against previous 1Y, 5Y, 7Y the pairs are (0,0) and (2,1), and coverage is 2 / 4 = 0.5.
// Labels found only in the previous list do not lower the coverage.
std::vector<std::pair<std::size_t, std::size_t>> HistoricalRiskFactorStore::matchLabels(
    const std::vector<std::string>& current, const std::vector<std::string>& previous, double& coverage) {
    std::unordered_map<std::string, std::size_t> firstIndex;
    firstIndex.reserve(previous.size());
    // emplace leaves an existing key alone, so a label repeated in the previous list keeps its
    // first position.
    for (std::size_t j = 0; j < previous.size(); ++j) firstIndex.emplace(previous[j], j);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0; i < current.size(); ++i) {
        const auto found = firstIndex.find(current[i]);
        if (found != firstIndex.end()) pairs.emplace_back(i, found->second);
    }
    // An empty list gets 0 because 0 / 0 would be NaN, and NaN would slip past the callers' "less
    // than minimum" test.
    coverage = current.empty() ? 0.0 : static_cast<double>(pairs.size()) / static_cast<double>(current.size());
    return pairs;
}

// Returns the pooled text for equal content and adds it on first use, so labels that recur across
// curves and days share one entry. Looking up first avoids building a HistoryText that is already
// there.
HistoryText HistoricalRiskFactorStore::sharedText(const std::string& text) {
    const auto found = m_sharedTexts.find(text);
    if (found != m_sharedTexts.end()) return found->second;
    return m_sharedTexts.emplace(text, HistoryText(text)).first->second;
}

// "eur/usd" and "EURUSD" both become "EURUSD". Only the slash is dropped, and only the letters a
// to z are raised, independent of the locale.
std::string HistoricalRiskFactorStore::normalizePairCode(const std::string& pair) {
    std::string code;
    code.reserve(pair.size());
    for (char c : pair) {
        if (c == '/') continue;
        code.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return code;
}

// Serves the yield, swap and bond sections alike and stamps them with the same type text. Each
// matched label gives current minus previous, so 0.031 against 0.030 is a change of 0.001.
CurveDelta HistoricalRiskFactorStore::compareRateCurve(const json& current, const json& previous) {
    CurveDelta result;
    result.curve_id = sharedText(historyCompareId(current));
    result.type = sharedText("YieldCurve");
    const std::vector<std::string> labels = historyCompareRateLabels(current);
    const std::vector<std::string> previousLabels = historyCompareRateLabels(previous);
    const std::vector<double> values = historyCompareRateValues(current);
    const std::vector<double> previousValues = historyCompareRateValues(previous);
    // Only the current side is tested here; missing labels on the previous side show up as a
    // coverage of 0 in the next check.
    if (labels.empty() || values.empty()) {
        result.valid = false;
        return result;
    }
    const auto pairs = matchLabels(labels, previousLabels, result.coverage);
    if (result.coverage < min_tenor_coverage) {
        result.valid = false;
        return result;
    }
    result.points.reserve(pairs.size());
    for (const auto& [i, j] : pairs) {
        // Coverage counts labels, not values, so a matched label may lie beyond the end of a
        // shorter value list; that point is left out.
        if (i >= values.size() || j >= previousValues.size()) continue;
        const double change = historyCompareFinite(values[i] - previousValues[j], result.curve_id, labels[i]);
        result.points.push_back({sharedText(labels[i]), change});
        // A move above the limit is reported but its point stays in the result, and the curve is
        // not rejected for it.
        if (std::fabs(change) > thresholds.max_yield_delta)
            writeAnomaly(historyCompareReferenceDate(current, "referenceDate"), result.curve_id,
                         "yield_delta_anomaly[" + labels[i] + "]", change);
    }
    return result;
}

CurveDelta HistoricalRiskFactorStore::compareCreditCurve(const json& current, const json& previous) {
    CurveDelta result;
    result.curve_id = sharedText(historyCompareId(current));
    result.type = sharedText("CreditCurve");
    // Credit curves are read from direct members only, without the calibration set or the numeric
    // times that rate curves may use.
    const auto labelsOf = [](const json& entry) {
        const json* tenors = historyCompareArray(entry, "Tenors");
        return tenors == nullptr ? std::vector<std::string>() : historyCompareTexts(*tenors);
    };
    const auto valuesOf = [](const json& entry) {
        const json* spreads = historyCompareArray(entry, "Spreads");
        return spreads == nullptr ? std::vector<double>() : historyCompareNumbers(*spreads);
    };
    const std::vector<std::string> labels = labelsOf(current), previousLabels = labelsOf(previous);
    const std::vector<double> values = valuesOf(current), previousValues = valuesOf(previous);
    if (labels.empty() || values.empty()) {
        result.valid = false;
        return result;
    }
    const auto pairs = matchLabels(labels, previousLabels, result.coverage);
    // Too few shared tenors reject the whole curve before any point is added, though the coverage
    // reached stays in the result.
    if (result.coverage < min_tenor_coverage) {
        result.valid = false;
        return result;
    }
    // Spreads are in basis points, the threshold a fraction.
    const double limit = thresholds.max_spread_delta * 10000.0;
    result.points.reserve(pairs.size());
    for (const auto& [i, j] : pairs) {
        if (i >= values.size() || j >= previousValues.size()) continue;
        const double change = historyCompareFinite(values[i] - previousValues[j], result.curve_id, labels[i]);
        result.points.push_back({sharedText(labels[i]), change});
        // With max_spread_delta at 0.01 the limit is 100, so a widening of 120 basis points is
        // logged and still kept as a point.
        if (std::fabs(change) > limit)
            writeAnomaly(historyCompareReferenceDate(current, "referenceDate"), result.curve_id,
                         "spread_delta_anomaly[" + labels[i] + "]", change);
    }
    return result;
}

// Compares a grid: rows are matched by tenor and columns by delta label, each with its own index
// pairs, so the two days may list either axis in a different order.
CurveDelta HistoricalRiskFactorStore::compareFxVolSurface(const json& current, const json& previous) {
    CurveDelta result;
    result.curve_id = sharedText(historyCompareId(current));
    result.type = sharedText("FXVolSurface");
    // The members must exist before the lookups below, since operator[] on a const JSON object has
    // no defined result for an absent key. An absent member makes the surface invalid, whereas one
    // that is present but no array throws.
    for (const json* entry : {&current, &previous})
        for (const char* member : {"Tenors", "DeltaStrings", "Volatilities"})
            if (historyCompareMember(*entry, member) == nullptr) {
                result.valid = false;
                return result;
            }
    const std::vector<std::string> tenors = historyCompareTexts(current["Tenors"]);
    const std::vector<std::string> previousTenors = historyCompareTexts(previous["Tenors"]);
    const std::vector<std::string> deltas = historyCompareTexts(current["DeltaStrings"]);
    const std::vector<std::string> previousDeltas = historyCompareTexts(previous["DeltaStrings"]);
    // Tenor coverage alone decides whether the surface is usable; the coverage of the delta labels
    // is computed separately and not tested.
    const auto tenorPairs = matchLabels(tenors, previousTenors, result.coverage);
    if (result.coverage < min_tenor_coverage) {
        result.valid = false;
        return result;
    }
    const json& rows = current["Volatilities"];
    const json& previousRows = previous["Volatilities"];
    // Checked before the row loop because size() and indexing below assume arrays.
    for (const json* table : {&rows, &previousRows})
        if (!table->is_array())
            throw json::type_error::create(302, std::string("type must be array, but is ") + table->type_name(), table);
    double deltaCoverage = 0.0;
    const auto deltaPairs = matchLabels(deltas, previousDeltas, deltaCoverage);
    result.vol_points.reserve(tenorPairs.size() * deltaPairs.size());
    // One shared text per delta label for the whole surface, not one look-up per point.
    std::vector<HistoryText> deltaTexts(deltas.size());
    // Slots are indexed by the current position k. Unmatched labels leave theirs unset, and the
    // point loop visits the same pairs, so it does not read those slots.
    for (const auto& [k, l] : deltaPairs) deltaTexts[k] = sharedText(deltas[k]);
    for (const auto& [i, j] : tenorPairs) {
        // There can be fewer rows than tenors, and likewise fewer columns than delta labels, so
        // both levels check their indexes before reading.
        if (i >= rows.size() || j >= previousRows.size()) continue;
        // Rows are converted once per tenor pair, outside the delta loop, as each conversion walks
        // the whole row.
        const std::vector<double> row = historyCompareNumbers(rows[i]);
        const std::vector<double> previousRow = historyCompareNumbers(previousRows[j]);
        const HistoryText tenorText = sharedText(tenors[i]);
        for (const auto& [k, l] : deltaPairs) {
            if (k >= row.size() || l >= previousRow.size()) continue;
            const double change =
                historyCompareFinite(row[k] - previousRow[l], result.curve_id, tenors[i] + "," + deltas[k]);
            result.vol_points.push_back({tenorText, deltaTexts[k], change});
            if (std::fabs(change) > thresholds.max_fxvol_delta)
                writeAnomaly(historyCompareReferenceDate(current, "ReferenceDate"), result.curve_id,
                             "fxvol_anomaly[" + tenors[i] + "," + deltas[k] + "]", change);
        }
    }
    return result;
}

// Forward curves give ratios instead of differences: 102 against 100 is 1.02, and 1 means no move.
// Points are matched by expiry text, so an expiry that dropped out of the current curve simply
// gives no point.
CurveDelta HistoricalRiskFactorStore::compareForwardCurve(const json& current, const json& previous) {
    CurveDelta result;
    result.curve_id = sharedText(historyCompareId(current));
    result.type = sharedText("ForwardCurve");
    const auto labelsOf = [](const json& entry) {
        const json* expiries = historyCompareArray(entry, "ExpiryDates");
        return expiries == nullptr ? std::vector<std::string>() : historyCompareTexts(*expiries);
    };
    const auto valuesOf = [](const json& entry) {
        // Underlying rates are preferred, with prices used when that member is absent or no array.
        // Each day chooses for itself.
        if (const json* rates = historyCompareArray(entry, "UnderlyingRates")) return historyCompareNumbers(*rates);
        if (const json* prices = historyCompareArray(entry, "Prices")) return historyCompareNumbers(*prices);
        return std::vector<double>();
    };
    const std::vector<std::string> labels = labelsOf(current), previousLabels = labelsOf(previous);
    const std::vector<double> values = valuesOf(current), previousValues = valuesOf(previous);
    if (labels.empty() || values.empty()) {
        result.valid = false;
        return result;
    }
    const auto pairs = matchLabels(labels, previousLabels, result.coverage);
    if (result.coverage < min_tenor_coverage) {
        result.valid = false;
        return result;
    }
    result.points.reserve(pairs.size());
    for (const auto& [i, j] : pairs) {
        if (i >= values.size() || j >= previousValues.size()) continue;
        // A previous value that is zero, negative or below 1e-12 cannot serve as a divisor, so the
        // ratio is set to 1, meaning no move. The finite check then covers a quotient that
        // overflows.
        const double ratio = historyCompareFinite(previousValues[j] > 1e-12 ? values[i] / previousValues[j] : 1.0,
                                                  result.curve_id, labels[i]);
        result.points.push_back({sharedText(labels[i]), ratio});
    }
    return result;
}

// Returns false when there is no usable pair or spot, and the result should then be ignored. True
// means only that a ratio was formed; whether it lies within the limits is told by result.valid.
bool HistoricalRiskFactorStore::compareFxSpot(const json& current, const json& previous, SpotReturn& result) const {
    std::string pair;
    if (const json* named = historyCompareMember(current, "Pair"); named != nullptr && named->is_string())
        pair = named->get<std::string>();
    else if (const json* other = historyCompareMember(current, "CurrencyPair"); other != nullptr && other->is_string())
        pair = other->get<std::string>();
    if (pair.empty()) return false;
    const auto spotOf = [](const json& entry) {
        const json* spot = historyCompareMember(entry, "FXSpotRate");
        // A missing spot, or one stored as text, becomes 0 and is refused by the test that
        // follows.
        return spot != nullptr && spot->is_number() ? spot->get<double>() : 0.0;
    };
    const double spot = spotOf(current), previousSpot = spotOf(previous);
    // Written as negated comparisons so that NaN, which fails every comparison, is refused too.
    if (!(spot > 0) || !(previousSpot > 1e-12)) return false;
    result.id = normalizePairCode(pair);
    result.category = "FX";
    result.ratio = historyCompareFinite(spot / previousSpot, result.id, "spot");
    // Both limits are inclusive: with limits of 0.5 and 2, a ratio of exactly 2 is valid and 2.1
    // is not.
    result.valid = thresholds.min_spot_ratio <= result.ratio && result.ratio <= thresholds.max_spot_ratio;
    return true;
}

// Compares one section and appends to out, which the caller picks from the lists inside delta; the
// counters are updated on delta itself. An entry without a partner on the previous day is skipped
// and counted neither as valid nor as rejected.
void HistoricalRiskFactorStore::compareSection(const json& current, const json& previous, const char* type,
                                               bool filtered, std::vector<CurveDelta>& out, RiskFactorDelta& delta) {
    // An empty curve_types means no restriction.
    if (!curve_types.empty() && curve_types.count(type) == 0) return;
    const json* section = historyCompareMember(current, type);
    const json* previousSection = historyCompareMember(previous, type);
    if (section == nullptr || previousSection == nullptr) return;
    // A later entry of one id replaces an earlier one as partner.
    std::unordered_map<std::string, const json*> partners;
    // A section may be an array or an object keyed by name, since iterating a JSON object yields
    // its values. The map keeps pointers into the previous snapshot, which must stay unchanged
    // during the loop.
    if (previousSection->is_array() || previousSection->is_object())
        for (const json& entry : *previousSection)
            if (entry.is_object() && entry.contains("curve_id")) partners[valuation::history_json::historyJsonText(entry["curve_id"])] = &entry;
    if (!section->is_array() && !section->is_object()) return;
    // The records stay for the whole history: room for this section's curves at once, rather than
    // the spare capacity of growing by doubling.
    out.reserve(out.size() + section->size());
    const std::string kind = type;
    for (const json& entry : *section) {
        if (!entry.is_object() || !entry.contains("curve_id")) continue;
        // The filter looks at the current entry only; its partner is taken by id without a test of
        // its own.
        if (filtered && !matchesCurveFilter(entry)) continue;
        const auto partner = partners.find(valuation::history_json::historyJsonText(entry["curve_id"]));
        if (partner == partners.end()) continue;
        CurveDelta result;
        if (kind == "CreditCurve")
            result = compareCreditCurve(entry, *partner->second);
        else if (kind == "FXVolSurface")
            result = compareFxVolSurface(entry, *partner->second);
        else if (kind == "ForwardCurve")
            result = compareForwardCurve(entry, *partner->second);
        else
            result = compareRateCurve(entry, *partner->second);
        // The conditional yields one of the two counters by reference, so exactly one of them goes
        // up for each compared pair.
        ++(result.valid ? delta.valid_curves : delta.rejected_curves);
        // Rejected curves are stored as well, so readers of the list have to check valid before
        // they use the points.
        out.push_back(std::move(result));
    }
}

RiskFactorDelta HistoricalRiskFactorStore::compareSnapshots(const json& current, const json& previous,
                                                            const std::string& current_date,
                                                            const std::string& previous_date) {
    RiskFactorDelta delta;
    delta.current_date = current_date;
    delta.previous_date = previous_date;
    // Yield, swap and bond curves are appended to one list in this order, and only the first two
    // pass through the curve filter.
    compareSection(current, previous, "YieldCurve", true, delta.rate_curves, delta);
    compareSection(current, previous, "SwapCurve", true, delta.rate_curves, delta);
    compareSection(current, previous, "BondCurve", false, delta.rate_curves, delta);
    compareSection(current, previous, "CreditCurve", false, delta.credit_curves, delta);
    compareSection(current, previous, "FXVolSurface", false, delta.fx_vol_surfaces, delta);
    compareSection(current, previous, "ForwardCurve", false, delta.forward_curves, delta);

    // Forward points are handled apart from compareSection because they yield a single spot return
    // per entry instead of a curve of points. The other sections are already in delta, so the
    // early returns hand back a usable result.
    if (!curve_types.empty() && curve_types.count("FXForwardPointsCurve") == 0) return delta;
    const json* section = historyCompareMember(current, "FXForwardPointsCurve");
    const json* previousSection = historyCompareMember(previous, "FXForwardPointsCurve");
    if (section == nullptr || previousSection == nullptr || !section->is_array() || !previousSection->is_array())
        return delta;
    std::unordered_map<std::string, const json*> partners;
    for (const json& entry : *previousSection)
        if (entry.is_object() && entry.contains("curve_id")) partners[valuation::history_json::historyJsonText(entry["curve_id"])] = &entry;
    for (const json& entry : *section) {
        if (!entry.is_object() || !entry.contains("curve_id")) continue;
        const auto partner = partners.find(valuation::history_json::historyJsonText(entry["curve_id"]));
        if (partner == partners.end()) continue;
        SpotReturn spot;
        // Returns outside the ratio limits are added too, with valid set to false.
        if (compareFxSpot(entry, *partner->second, spot)) delta.fx_spot_returns.push_back(std::move(spot));
    }
    return delta;
}

// Adds returns from the stored price history for every category, between the two dates already set
// in delta. Missing prices, filled prices and out-of-range moves are each recorded, so an absent
// quote is told apart from an unchanged one.
void HistoricalRiskFactorStore::addPriceHistoryReturns(RiskFactorDelta& delta) {
    std::set<std::string> fromFiles;
    // Collected before the loop adds anything, so it names only pairs that came from the day
    // files. FX returns appended below do not count as such.
    for (const SpotReturn& spot : delta.fx_spot_returns) fromFiles.insert(normalizePairCode(spot.id));
    const std::int32_t currentSerial = Date(delta.current_date).SerialNumber();
    const std::int32_t previousSerial = Date(delta.previous_date).SerialNumber();
    for (const auto& [category, byDate] : price_history) {
        using Day = std::map<std::string, std::map<std::string, double>>::const_iterator;
        const Day now = byDate.find(delta.current_date);
        const Day before = byDate.find(delta.previous_date);
        // The instrument's price on the date, else its last earlier one within the stale limit (the
        // date it came from in `from`); NaN when there is none.
        const auto priceOn = [&](const std::string& id, const std::string& date, std::int32_t serial, Day exact,
                                 std::string& from) {
            // A price on the date itself wins and leaves the source date empty, which is how the
            // caller tells a real quote from a filled one.
            if (exact != byDate.end()) {
                const auto found = exact->second.find(id);
                if (found != exact->second.end()) return found->second;
            }
            if (forward_fill) {
                // lower_bound finds the first date not before the wanted one, and reversing it
                // starts at the last strictly earlier date. Keys compare as text, so they must be
                // written so that text order is date order, as in 2024-03-01.
                for (auto it = std::make_reverse_iterator(byDate.lower_bound(date)); it != byDate.rend(); ++it) {
                    const std::int32_t gap = serial - Date(it->first).SerialNumber();
                    // The gap only grows further back, so the search can stop here. With a limit
                    // of 5, a price 5 calendar days old is used and one 6 days old is not; a
                    // negative limit allows any age.
                    if (max_stale_days >= 0 && gap > max_stale_days) break;
                    const auto found = it->second.find(id);
                    // That day has prices but none for this instrument, so the search goes on to
                    // an earlier one.
                    if (found == it->second.end()) continue;
                    from = it->first;
                    return found->second;
                }
            }
            return std::numeric_limits<double>::quiet_NaN();
        };
        // Every instrument of the history: one without a price on either date (and none within the
        // stale limit) has an unknown move, not a move of 0. That holds before its first price too:
        // a history that starts late says nothing of the days before it, and a position in it
        // would otherwise count each of them as a loss of 0.
        auto& firstPriced = m_firstPriced[category];
        // Built once per category and reused while it is not empty, so instruments added to
        // price_history later are seen only after it has been cleared. Dates are visited in
        // ascending order and emplace keeps the first, which makes the stored date the earliest.
        if (firstPriced.empty())
            for (const auto& [date, prices] : byDate)
                for (const auto& entry : prices) firstPriced.emplace(entry.first, date);
        std::vector<std::string> ids;
        ids.reserve(firstPriced.size());
        for (const auto& entry : firstPriced) ids.push_back(entry.first);
        const bool fx = category == "FX" || category == "FXSPOT";
        for (const std::string& id : ids) {
            std::string nowFrom, beforeFrom;
            const double price = priceOn(id, delta.current_date, currentSerial, now, nowFrom);
            const double previousPrice = priceOn(id, delta.previous_date, previousSerial, before, beforeFrom);
            SpotReturn spot;
            spot.id = id;
            spot.category = category;
            // A pair the day files give keeps their spots.
            const bool fromDayFiles = fx && fromFiles.count(normalizePairCode(id)) != 0;
            // The NaN ratio marks an unknown move, and valid stays true because no limit was
            // broken. The pair is listed as missing only if the day files did not supply it.
            if (std::isnan(price) || std::isnan(previousPrice)) {
                spot.ratio = std::numeric_limits<double>::quiet_NaN();
                spot.valid = true;
                if (!fromDayFiles) delta.missing_prices.push_back(std::move(spot));
                continue;
            }
            // The note is written only after both prices are known, so a fill whose other side is
            // missing leaves none.
            if (!nowFrom.empty()) delta.filled_prices.push_back(id + " on " + delta.current_date + " from " + nowFrom);
            if (!beforeFrom.empty())
                delta.filled_prices.push_back(id + " on " + delta.previous_date + " from " + beforeFrom);
            spot.ratio =
                historyCompareFinite(previousPrice > 1e-12 ? price / previousPrice : 1.0, id, delta.current_date);
            spot.valid = thresholds.min_spot_ratio <= spot.ratio && spot.ratio <= thresholds.max_spot_ratio;
            // The check precedes the choice of list below, so an FX pair covered by the day files
            // is still logged and counted when its history ratio is out of range.
            if (!spot.valid) {
                writeAnomaly(delta.current_date, id, "spot_return_anomaly", spot.ratio);
                ++delta.spot_anomaly_count;
            }
            // Both FX categories join the list the day files feed, and other categories have their
            // own. Out-of-range returns are kept with valid set to false.
            if (fx) {
                if (!fromDayFiles) delta.fx_spot_returns.push_back(std::move(spot));
            } else {
                delta.spot_returns.push_back(std::move(spot));
            }
        }
    }
}

} // namespace kez
